#pragma once

// The base of every output (tree charts, paged lists and reports, books): graph type,
// layout with its user condition, start persons, paging state, paper and destination
// canvas. Its virtual operations are what the output window, the book composer and the
// bookmarks call. The factory turns a graph type into the right output; each builder
// registers its creator.

#include "model/EventCodes.h"
#include "model/GEDCOMclassesInfo.h"
#include "platform/Clock.h"
#include "templates/Layout.h"
#include "templates/Parser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QIODevice;
class TIndividual;
class TRelationSearchTo;
class TIndividuals;
class TLayoutRep;
class TParserTree;
class TRenderContents;
class TRenderFont;
class TGraphBookBase;
struct TBookmarkReadContext;
namespace pugi
{
class xml_node;
}
namespace zolt
{
class TCanvas;
class TPrintPDF;
}

enum THint : quint8 { hideAncestorsHint, hideDescendentsHint };

// Persons whose ancestors or descendants the user hid. Each pair at most once.
class THintList
{
public:
    struct THintObject {
        THint hint;
        TIndividual *obj;
    };
    void Add(THint AHint, TIndividual *AObject);
    void Remove(THint AHint, TIndividual *AObject);
    int indexof(THint AHint, TIndividual *AObject) const;
    // Drops the hints of a person that is about to be freed.
    void Forget(const void *person);
    bool HasHint(THint AHint, TIndividual *AObject) const { return indexof(AHint, AObject) >= 0; }
    int Count() const { return int(items.size()); }
    const THintObject &GetItem(int i) const { return items[size_t(i)]; }

private:
    std::vector<THintObject> items;
};

class TBookmark;

class TGraphOutput
{
public:
    // No book, included in the contents, no start person, startkekule 1,
    // startsaragossa "1", an empty layout.
    TGraphOutput();
    virtual ~TGraphOutput();
    TGraphOutput(const TGraphOutput &) = delete;
    TGraphOutput &operator=(const TGraphOutput &) = delete;

    // Layout loading; each clears LayoutModified on success.
    // LayoutName becomes empty.
    virtual bool LoadLayoutFromXML(const QByteArray &ALayoutXML);
    // LayoutName becomes the file name without folder and extension.
    virtual bool LoadLayoutFromXMLFile(const QString &ALayoutName);
    // LayoutName becomes the resource name. A missing resource fails like a missing file.
    virtual bool LoadLayoutFromXMLResource(const QString &AResourceName);
    // By the name the user sees: a built-in name of the output's kind, else the file in
    // ALayoutFolder. A failed load falls back to the kind's standard layout. A name with
    // a folder separator or ".." counts as missing (bookmark files travel between users).
    bool LoadLayout(const QString &ALayoutName, const QString &ALayoutFolder);

    // The operations each kind of output supplies. The bases here do nothing (and say
    // so in the log) for a kind that lacks one.
    virtual void Build();
    virtual void PreparePage(int PreparePage);
    virtual TGraphOutput *PageToSection(int pageno) { (void)pageno; return this; }
    virtual void Throw();
    virtual void ThrowDisplayLists();
    virtual QString caption(int page);
    virtual void Render(double zoom, bool showselection, bool hideshadows);
    virtual void RenderSVG(QIODevice &outstream);
    virtual void RenderHTML(QIODevice &outstream);
    virtual void RenderTXT(QIODevice &outstream);
    virtual void RenderRTF(QIODevice &outstream, const QStringList &fonts, const QStringList &colors);
    virtual void RenderPDF(zolt::TPrintPDF &PDF, const QStringList &fonts);
    // Draws a prepared page into a page writer of PDF on another thread while this
    // thread goes on with other pages; false for outputs that cannot.
    virtual bool RenderPDFPageOnWorker(zolt::TPrintPDF &, int) const { return false; }
    virtual QStringList EnumFontNames(bool seperatestyles);
    virtual void SelectIndi(TIndividual *indi);
    virtual TLayoutRep *RepAt(int pg, double x, double y);
    virtual void RepsIn(int pg, double ax, double ay, double adx, double ady,
                        QList<TLayoutRep *> &repl, QList<TRenderFont *> &fontl,
                        QList<TRenderContents *> &fontcontentsl);
    virtual QList<TRenderContents *> UsedContentsList() { return {}; }
    // nullptr for outputs without an index; the caller owns the list.
    virtual TIndividuals *GetIndexList() { return nullptr; }
    virtual std::unique_ptr<TBookmark> CreateBookmark();

    // The second start person of a cousins tree; nullptr for other outputs.
    virtual TIndividual *SecondStartIndi() const { return nullptr; }
    // The boxes of a paged list in page order (header and sub-header lookups); nullptr
    // for outputs that are not lists.
    virtual const TRepList *PagedReps() const { return nullptr; }

    // Parses the layout's condition; builders call it when they start building.
    void BuildCondition();
    // True without a condition; else true exactly when the condition, read through Info,
    // gives the text "TRUE".
    bool CheckCondition(const TGetInfoFunc &Info) const;
    // A book answers the colours of all its sections.
    virtual QStringList EnumColors() const;
    // The person of the box at that point; nullptr for other boxes.
    TIndividual *WhoIsAt(int pg, double x, double y);
    // The record with this key (model/RecordWatch.h) is about to be freed: the output
    // lets go of it where it names it outside its boxes (selection, start list, hints).
    // True when it is a start person, without which the output cannot be built again.
    virtual bool ForgetRecord(const void *record);
    // The relationship search from startindi that all person boxes share: made when a
    // box first asks, dropped with the boxes, their display lists and any freed record.
    const TRelationSearchTo &RelationSearch();
    void ForgetRelationSearch();

    TGraphType graphtype = gtNone;
    QString LayoutName;
    bool LayoutModified = false;
    double width = 0, height = 0;
    int numpages = -1;
    TGraphBookBase *book = nullptr;
    int bookpageoffset = 0;
    // While a book lays a section out again, the page count of the layout before, so
    // that its page texts need not wait for a count the new layout has not reached.
    int relayoutnumpages = -1;
    bool bookincludeintoc = true;
    TGraphOutput *indexto = nullptr;
    int preparedpages = 0;
    int nextprepare = 0;
    double nextpreparey = 0, nextheaderdy = 0, nextfooterdy = 0, nextlastx = 0, nextlasty = 0;
    TIndividual *startindi = nullptr;
    std::unique_ptr<TIndividuals> startlist;
    TIndividual *selectedindi = nullptr;
    qint64 startkekule = 1;
    QString startsaragossa = QStringLiteral("1");
    std::unique_ptr<TParserTree> parsedcondition;
    bool rebuild = false, relayout = false;
    int lostrecords = 0; // boxes whose record was freed (RecordLossCounter)
    class THintList *hints = nullptr; // not owned
    double paperwidth = 0, paperheight = 0, printwidth = 0, printheight = 0;
    zolt::TCanvas *destcanvas = nullptr;
    double destHorzDpmm = 0, destVertDpmm = 0;
    std::unique_ptr<TRenderSettings> rendersettings;
    TOptionalFields optionalfields;
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
    // While a sheet too large for one PDF page is written in pieces: the part of the
    // sheet (mm, left, top, right, bottom) the page shows, so that a chart writes only
    // what meets it; pdfpiece[2] < pdfpiece[0] when the whole sheet is written.
    double pdfpiece[4] = {0, 0, -1, -1};
    int offx = 0, offy = 0;
    int destpage = 0;
    bool hasRTF = false;
    zolt::TDateTime starttime = 0;
    zolt::TDateTime time_layouter = 0, time_balancer = 0, time_famsum = 0, time_indisum = 0,
                    time_router = 0;

protected:
    // Logs that this kind of output lacks the operation.
    void missing(const char *operation) const;

private:
    std::unique_ptr<TRelationSearchTo> relationsearch;
    std::mutex relationmutex;
};

// A book: its sections are outputs of their own, appended in order. The book owns them.
class TGraphBookBase : public TGraphOutput
{
public:
    // Gives the section this book and appends it.
    TGraphOutput *AddSection(std::unique_ptr<TGraphOutput> section);
    int SectionCount() const { return int(sections.size()); }
    TGraphOutput *Section(int i) const { return sections[size_t(i)].get(); }
    // -1 when the output is no section of this book.
    int IndexOfSection(const TGraphOutput *section) const;
    // Takes the section out of the book, which no longer refers to it; sections that
    // indexed it index nothing. nullptr for an index out of range.
    std::unique_ptr<TGraphOutput> TakeSection(int i);
    // Swaps two sections; indices out of range change nothing.
    void ExchangeSections(int i, int j);
    bool ForgetRecord(const void *record) override;

protected:
    std::vector<std::unique_ptr<TGraphOutput>> sections;
};

// The boxes collector of RepsIn: a box fully inside the rectangle on that page is
// collected with the fonts of all its items; of a box that only overlaps it, the fonts
// of the runs fully inside. fontcontentsl[i] is the block whose item uses fontl[i].
void CollectRepInRect(TLayoutRep *rep, int pg, double ax, double ay, double adx, double ady,
                      QList<TLayoutRep *> &repl, QList<TRenderFont *> &fontl,
                      QList<TRenderContents *> &fontcontentsl);

// The line a PDF writer's error list gets for a page the output has no boxes for.
QString PageNotDrawnText(int page);

// The bytes followed by CR LF; a string is written in the ANSI code page first.
void WriteAnsiLine(QIODevice &stream, const QByteArray &text);
void WriteAnsiLine(QIODevice &stream, const QString &text);

// What a builder's creator gets from the factory.
struct TGraphOutputArgs {
    TGraphType graphtype = gtNone;
    TIndividual *startindi = nullptr;  // the first of the persons
    TIndividual *secondindi = nullptr; // the second of the persons
    TIndividuals *individuals = nullptr;
    TEventCodeSet events;
    TGraphOutput *indexto = nullptr;
    int captionid = 0; // event lists: the title's text id
};
using TGraphOutputCreator = std::function<std::unique_ptr<TGraphOutput>(const TGraphOutputArgs &)>;
using TGraphBookCreator = std::function<std::unique_ptr<TGraphBookBase>()>;

// The builders register the creator of their graph types; a type without one gives
// no output. An empty creator removes the entry.
void SetGraphOutputCreator(TGraphType graphtype, TGraphOutputCreator creator);
void SetGraphBookCreator(TGraphBookCreator creator);

// Text id of the title of the list of causes of death.
constexpr int CauseOfDeathListCaptionId = 11018;

// A new output of that type over the persons (the first is the start person, the second
// the second start person), with its graph type and its layout's graph type set.
// nullptr for gtNone, unknown values and types no builder registered. Books get their
// four sections: title page (not in the contents), contents, the main part and the
// occupations index of the main part.
std::unique_ptr<TGraphOutput> CreateGraphOutput(TGraphType graphtype, TIndividuals *individuals,
                                                const TEventCodeSet &events,
                                                TGraphOutput *aindexto);

// Bookmarks: how an output was made, to make it again. Reading and writing them is
// in output/Bookmarks.
class TBookmark
{
public:
    virtual ~TBookmark() = default;
    // Appends the bookmark's body, lines ended by CR LF.
    virtual bool SaveToXMLstream(QByteArray &AStream) const = 0;
    QString caption;
};

class TGraphOutputBookmark : public TBookmark
{
public:
    TGraphOutputBookmark();
    ~TGraphOutputBookmark() override;
    // ctx: the persons by UID of the load (see Bookmarks.h); nullptr finds nobody.
    bool LoadFromXMLnode(const pugi::xml_node &node, const TBookmarkReadContext *ctx);
    bool SaveToXMLstream(QByteArray &AStream) const override;
    TGraphType graphtype = gtNone;
    // The type's name as read; written back for a type this version does not know.
    QString graphtypename;
    std::unique_ptr<TIndividuals> graphindis; // may be nullptr
    TEventCodeSet graphevents;
    bool includeintoc = false;
    int indexto = -1; // the position of the book section this one indexes
    QString indexto_secid;
    QByteArray Layout; // the layout as written for a bookmark (UTF-8)
};

class TGraphBookBookmark : public TBookmark
{
public:
    bool LoadFromXMLnode(const pugi::xml_node &node, const TBookmarkReadContext *ctx);
    bool SaveToXMLstream(QByteArray &AStream) const override;
    std::vector<std::unique_ptr<TGraphOutputBookmark>> items;
};

// The output again: lists and charts first load their standard layout, then the
// bookmark's layout over it. Book sections refer to the section at their indexto; an
// index out of range or naming the section itself is ignored. nullptr when no output
// can be made.
std::unique_ptr<TGraphOutput> CreateOutputFromBookmark(const TBookmark &bookmark);

// Icon of a graph type in the main window's image list.
int GraphTypeImageIndex(TGraphType graphtype);
