#pragma once

// The boxes of an output ("reps"): a person, family, event, source, place or task on a
// page, or a header, footer, background, sub-header, contents entry or box of a
// user-defined page. Each knows its page, place and rotation, the layout block that
// formats it and, once measured, its display list. Reps answer the info paths of the
// layout: the names that only exist in an output here, everything else through their
// record.

#include "model/GEDCOMclassesRep.h"
#include "model/InstanceCounts.h"
#include "model/RecordWatch.h"
#include "templates/LayoutStyles.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TEvent;
class TFamily;
class TIndividual;
class TLocation;
class TParserObjects;
class TRecord;
class TRenderContents;
class TRenderFont;
class TSource;
class TTask;
class TFamRep;
enum TChildRelation : quint8;
class TOverflowRep;

ZOLT_COUNTED_NAME(TRenderList)
ZOLT_COUNTED_NAME(TRep)

// Removes the first and the second "_" of the run's text and keeps the call name they
// enclosed as u_start..u_end (1-based). A single "_" is removed without underline.
// Picture runs are left alone.
void CalcUnderLinePositions(TRenderListEntry &entry);

// The measured runs of one box. Owns its entries.
class TRenderList
{
public:
    TRenderList() = default;
    ~TRenderList();
    TRenderList(const TRenderList &) = delete;
    TRenderList &operator=(const TRenderList &) = delete;

    int Count() const { return int(items.size()); }
    TRenderListEntry *GetItem(int i) const { return items[size_t(i)].get(); }
    void SetItem(int i, std::unique_ptr<TRenderListEntry> e) { items[size_t(i)] = std::move(e); }
    TRenderListEntry *Add(std::unique_ptr<TRenderListEntry> e);
    TRenderListEntry *Insert(int i, std::unique_ptr<TRenderListEntry> e);
    // Takes entry i out of the list; the caller owns it.
    std::unique_ptr<TRenderListEntry> Extract(int i);
    void Clear();

private:
    std::vector<std::unique_ptr<TRenderListEntry>> items;
    zolt::TInstanceCounter<zolt::counted_name::TRenderList> counter_;
};

// Live reps, display lists and display-list entries of the process (build log).
int LiveRepCount();
int LiveDisplayListCount();
int LiveDisplayEntryCount();

// The records of boxes are guarded: a record freed while its output is open leaves nil
// in its box and counts in the output's lostrecords (of the book for a section), so
// that the output window knows to build again.
int *RecordLossCounter(TGraphOutput *output);

// What every box of an output has beyond the record model's view: page, geometry in
// millimetres, rotation, display list and continuation. Connector lines derive from it
// too.
class TLayoutRep : public TRep
{
public:
    TLayoutRep(TRenderContents *Acontents, TGraphOutput *AParentOutput, TRepList *AParentList,
               TGraphOutput *AIndexedOutput);
    // Frees the display list and the continuation.
    ~TLayoutRep() override;

    // Only connector lines have another shape than their rotated box.
    virtual bool PtInRep(int _page, double x, double y) const;

    double CenterX() const { return posx + dx / 2; }
    // The extent of the rotated box.
    double MinX() const;
    double MaxX() const;
    double MinY() const;
    double MaxY() const;
    // The unrotated box on that page lies inside (touches or overlaps) the rectangle.
    bool FullyInRect(int _page, double ax, double ay, double adx, double ady) const;
    bool PartiallyInRect(int _page, double ax, double ay, double adx, double ady) const;
    // Forgets measuring and placing: display list, continuation, position and size.
    void ThrowDisplayList();

    double posx = -1, posy = -1;
    double dx = -1, dy = -1;
    double angledeg = 0;
    std::unique_ptr<TRenderList> displaylist;
    TOverflowRep *overflow = nullptr; // owned; clears itself here when freed first
    // Last, so that a kind's small fields fill the space behind it (large trees hold
    // 100,000 boxes and more).
    int page = -1;

protected:
    // The list argument of an info call: the caller's, else the rep's own.
    TRepList *ListOr(TRepList *l) const { return l ? l : parentlist; }

private:
    [[no_unique_address]] zolt::TInstanceCounter<zolt::counted_name::TRep> counter_;
};

// Frees every rep of the list (continuations included, each once) and empties it.
void FreeReps(TRepList &list);

// The rest of a box that did not fit on its page. It belongs to the box it continues
// (its overflowing rep) and may also stand in an output list; freed, it leaves both.
class TOverflowRep : public TLayoutRep
{
public:
    // Takes the list as display list, with every run moved to 0, 0.
    TOverflowRep(TLayoutRep *AoverflowingRep, std::unique_ptr<TRenderList> AOverflowlist);
    ~TOverflowRep() override;

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;

    TLayoutRep *baserep;
    TLayoutRep *overflowingrep;
};

class TIndiRep : public TLayoutRep
{
public:
    // Registers with the person.
    TIndiRep(TIndividual *_indi, TRenderContents *Acontents, TGraphOutput *AParentOutput,
             TRepList *AParentList, TGraphOutput *AIndexedOutput);
    ~TIndiRep() override;

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;

    // The person's relation to the family it is a child of whose husband (wife) is the
    // person of the father (mother) rep; the last such family counts.
    TChildRelation fatherrel() const;
    TChildRelation motherrel() const;

    int generation = 0;
    bool bloodline = false;
    bool isprimary = false;
    bool IsAncestor = false;   // its ancestors were added
    bool IsDescendent = false; // its descendants were added
    qint64 kekule_nr = 0;
    qint64 kekule_internal = 0;
    QString kekule_prefix, kekule_suffix;
    QString saragossa_nr;
    QString indi_nr;
    TRecordRef<TIndividual> indi;
    std::unique_ptr<TRepList> connectors; // the list only; the output owns the lines
    TIndiRep *point_to = nullptr;
    TFamRep *fam = nullptr;
    TIndiRep *father = nullptr;
    TIndiRep *mother = nullptr;
    std::unique_ptr<TRepList> allparents;
    std::unique_ptr<TRepList> otherfams;

private:
    QString partnerships(int n, const QString &rest, TRepList *l, bool withIndi);
    int partnershipsCount(const TInfoPath &p);
    QList<TIndiRep *> otherReps(bool sameList) const;
};

class TFamRep : public TLayoutRep
{
public:
    // Registers with the family.
    TFamRep(TFamily *_fam, TIndiRep *_husb, TIndiRep *_wife, TRenderContents *Acontents,
            TGraphOutput *AParentOutput, TRepList *AParentList, TGraphOutput *AIndexedOutput);
    ~TFamRep() override;

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    // parentobject: the partner from whose side the family is read, or nil.
    QString GetInfoX(const QString &Info, TRepList *parentlist, TIndividual *parentobject);
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;

    int famno = 0;
    int partnerno = 0;
    int generation = 0;
    double liney = 0, linex1 = 0, linex2 = 0;
    TRecordRef<TFamily> fam;
    TIndiRep *husb;
    TIndiRep *wife;
    std::unique_ptr<TRepList> husbparents, wifeparents, husbpartnerships, wifepartnerships;
    std::unique_ptr<TRepList> connectors;
};

class TEventRep : public TLayoutRep
{
public:
    TEventRep(TRecord *_belongsto, TEvent *_event, TRenderContents *Acontents,
              TGraphOutput *AParentOutput, TRepList *AParentList, TGraphOutput *AIndexedOutput);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;

    TRecordRef<TRecord> belongsto; // the person or family of the event
    TRecordRef<TEvent> event;
};

class TSourceRep : public TLayoutRep
{
public:
    TSourceRep(TSource *_source, TRenderContents *Acontents, TGraphOutput *AParentOutput,
               TRepList *AParentList, TGraphOutput *AIndexedOutput);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;

    TRecordRef<TSource> source;
};

class TLocationRep : public TLayoutRep
{
public:
    // Looks the place up by name in the current tree; nil when there is none.
    TLocationRep(const QString &ALocationName, TRenderContents *Acontents,
                 TGraphOutput *AParentOutput, TRepList *AParentList, TGraphOutput *AIndexedOutput);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;

    QString locationname;
    TRecordRef<TLocation> location;
    int locno = 0;
};

class TTaskRep : public TLayoutRep
{
public:
    TTaskRep(TTask *ATask, TRenderContents *Acontents, TGraphOutput *AParentOutput,
             TRepList *AParentList, TGraphOutput *AIndexedOutput);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;

    TRecordRef<TTask> task;
};

// The boxes that stand for no record answer only their own names; calls to "ZOLT."
// functions go to the program object.
class TNonRecordRep : public TLayoutRep
{
public:
    using TLayoutRep::TLayoutRep;
    int GetInfoCount(const QString &Info) override;
    void PerformMethod(TParserTree *p) override;
};

// Header, footer and background of an output's pages.
class TOutputRep : public TNonRecordRep
{
public:
    TOutputRep(TGraphOutput *_output, TRepList *ARepList, TRenderContents *AContents);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    int GetInfoCount(const QString &Info) override;
    // The names for the layout editor; the caller owns the result.
    static TParserObjects *getProperties();

    TGraphOutput *output;

private:
    QString subHeaders(const QString &rest) const;
};

// One entry of a table of contents.
class TTableOfContentsRep : public TNonRecordRep
{
public:
    TTableOfContentsRep(TGraphOutput *AParentOutput, TGraphOutput *AReferencedOutput,
                        TRepList *ARepList, TRenderContents *AContents);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    static TParserObjects *getProperties();

    TGraphOutput *referencedoutput;
};

// A box of a user-defined page.
class TFreeRep : public TNonRecordRep
{
public:
    TFreeRep(TGraphOutput *AParentOutput, TRepList *ARepList, TRenderContents *AContents);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    static TParserObjects *getProperties();
};

class TSubHeaderRep : public TNonRecordRep
{
public:
    TSubHeaderRep(int Alng_prefix, const QString &Atitle, TRenderContents *AContents,
                  TGraphOutput *AParentOutput, TRepList *AParentList);

    QString GetInfo(const QString &Info, TRepList *parentlist) override;
    static TParserObjects *getProperties();

    int lng_prefix; // UI text id put before the title; 0 for none
    QString title;
    int generation = 0;
};

// Henry number of a descendant number "1.10.12" in one of the three forms
// "HENRY_CLASSIC", "HENRY_MODERN", "HENRY_MODIFIED".
QString HenryNumber(const QString &saragossa, const QString &form);
