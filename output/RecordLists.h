/*
 * Declares graph lists that each supply their own caption, most also their own Build and
 * UsedContentsList, so that code holding a TGraphList can drive them alike. Constructors take what
 * a list starts from: a set of individuals, an output to index, or event codes. The two family
 * group lists collect their start families into a member list at each build. The address list is
 * an event list with another caption.
 */
#pragma once

// The lists whose entries are families, events, sources, places or tasks, and the two
// book pages without records (table of contents, user-defined title page).

#include "output/GraphList.h"

// The declaration is enough here because families appear only as pointers.
class TFamily;

class TFamilyList : public TGraphList
{
public:
    // Taking the unique_ptr by value makes the caller give up the individuals, unlike the raw
    // pointers the other constructors accept.
    explicit TFamilyList(std::unique_ptr<TIndividuals> _startindis);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
};

class TFamilyGroupSheets : public TGraphList
{
public:
    explicit TFamilyGroupSheets(TIndividuals *iList);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
    void Throw() override;
    // Plain pointers: clearing or rebuilding the list deletes no family.
    QList<TFamily *> fstartlist;
    // The families of the start persons, made again at each build.
    void collectFamilies();

private:
    TPagedBoxes captionboxes; // the family boxes
};

class TFamilyGroupList : public TGraphList
{
public:
    explicit TFamilyGroupList(TIndividuals *iList);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
    QList<TFamily *> fstartlist;
    // The families of the start persons, made again at each build.
    void collectFamilies();
};

class TListOfEvents : public TGraphList
{
public:
    TListOfEvents(TIndividuals *iList, const TEventCodeSet &evcodes, TGraphOutput *aindexto, int acaptionID);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
    // Returns a copy, so changing the result leaves fstartcodes as it was.
    TEventCodeSet startcodes() const override { return fstartcodes; }

    TEventCodeSet fstartcodes;
    int captionid;
};

// Build and UsedContentsList are inherited, so a change to them in TListOfEvents changes this list
// too. The base has no default constructor, so this constructor must itself choose the event
// codes, index output and caption ID.
class TAddressList : public TListOfEvents
{
public:
    explicit TAddressList(TIndividuals *iList);
    QString caption(int page) override;
};

class TSourceList : public TGraphList
{
public:
    explicit TSourceList(TGraphOutput *aindexto);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
};

class TLocationList : public TGraphList
{
public:
    explicit TLocationList(TGraphOutput *aindexto);
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
};

class TTasksList : public TGraphList
{
public:
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
};

class TTableOfContents : public TGraphList
{
public:
    TTableOfContents();
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
};

class TUserDefinedPage : public TGraphList
{
public:
    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
};

void RegisterRecordLists();
