/*
 * Supplies what all outputs have in common: layout loading, the user condition, the shared
 * relationship search, books made of sections, and the factory that makes outputs. Builders first
 * register a creator per graph type; CreateGraphOutput then looks it up, hands it the persons and
 * events, and stamps the graph type on the result and its layout. A book is assembled by calling
 * the same factory once per section. Making an output from a bookmark goes through the factory
 * too, then loads the saved layout over a standard one. Operations a kind of output does not
 * override end in the defaults here, which log and return nothing.
 */
#include "output/GraphOutput.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesRelation.h"
#include "model/GEDCOMclassesTree.h"
#include "output/GraphReps.h"
#include "templates/Parser.h"

#include <QFileInfo>
#include <QIODevice>
#include <QLoggingCategory>
#include <array>

namespace
{
Q_LOGGING_CATEGORY(lcOutput, "zolt.output")
}

// Hints

void THintList::Add(THint AHint, TIndividual *AObject)
{
    // The search comes first so that a pair is held once, which lets Remove stop after erasing a
    // single entry.
    if (indexof(AHint, AObject) < 0) items.push_back({AHint, AObject});
}

void THintList::Remove(THint AHint, TIndividual *AObject)
{
    const int i = indexof(AHint, AObject);
    if (i >= 0) items.erase(items.begin() + i);
}

// Unlike Remove this needs no hint, since one person can have an entry for each of the two hints.
// The address is compared without reading the person, who may already be partly freed.
void THintList::Forget(const void *person)
{
    std::erase_if(items, [person](const THintObject &h) { return static_cast<const void *>(h.obj) == person; });
}

int THintList::indexof(THint AHint, TIndividual *AObject) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].hint == AHint && items[i].obj == AObject) return int(i);
    return -1;
}

// The output

TGraphOutput::TGraphOutput() : rendersettings(std::make_unique<TRenderSettings>()) {}

// Defined here and not in the header, because the unique_ptr members need complete types to
// delete, and the header merely forward-declares TIndividuals and TRelationSearchTo.
TGraphOutput::~TGraphOutput() = default;

void TGraphOutput::missing(const char *operation) const
{
    qCWarning(lcOutput, "%s: not available for graph type %s", operation,
              qPrintable(GraphTypeName(graphtype)));
}

QString PageNotDrawnText(int page)
{
    return QStringLiteral("Page %1 could not be drawn: the output has no such page.").arg(page);
}

bool TGraphOutput::LoadLayoutFromXML(const QByteArray &ALayoutXML)
{
    QString error;
    // On failure the name and the modified flag keep their earlier values; they change only after
    // a successful read. The two loaders below follow the same order.
    if (!rendersettings->LoadFromXML(ALayoutXML, &error)) {
        qCWarning(lcOutput, "Layout not read: %s", qPrintable(error));
        return false;
    }
    LayoutName.clear();
    LayoutModified = false;
    return true;
}

bool TGraphOutput::LoadLayoutFromXMLFile(const QString &ALayoutName)
{
    QString error;
    if (!rendersettings->LoadFromXMLFile(ALayoutName, &error)) {
        qCWarning(lcOutput, "Layout %s not read: %s", qPrintable(ALayoutName), qPrintable(error));
        return false;
    }
    // Only the last extension goes: "folder/My.v2.ZoltChartLayout" gives "My.v2". LoadLayout
    // afterwards replaces this with the name it was asked for.
    LayoutName = QFileInfo(ALayoutName).completeBaseName();
    LayoutModified = false;
    return true;
}

bool TGraphOutput::LoadLayoutFromXMLResource(const QString &AResourceName)
{
    QString error;
    if (!rendersettings->LoadFromXMLResource(AResourceName, &error)) {
        qCWarning(lcOutput, "Built-in layout %s not read: %s", qPrintable(AResourceName),
                  qPrintable(error));
        return false;
    }
    LayoutName = AResourceName;
    LayoutModified = false;
    return true;
}

namespace
{
struct BuiltInName {
    const char *shown;
    const char *resource; // without the kind's suffix
    bool charts, reports;
};
// The names are matched exactly, including case. The two flags say for which kind a name is built
// in: "Tahiti" is a resource for charts, but for a report it is looked up as a file in the layout
// folder.
constexpr std::array<BuiltInName, 9> builtInNames{{
    {"Standard", "Standard", true, true},
    {"Standard V1.0", "Standard_V1_0", true, true},
    {"Color", "Color", true, true},
    {"Hamburg by Night", "Hamburg_by_Night", true, true},
    {"Tahiti", "Tahiti", true, false},
    {"Glow", "Glow", true, false},
    {"Pinned", "Pinned", true, false},
    {"Quadra", "Quadra", true, false},
    {"Condensed", "Condensed", true, false},
}};

// A name that would leave the layout folder.
bool leavesFolder(const QString &name)
{
    // Two dots are refused anywhere in the name, so "a..b" counts as missing as well.
    return name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral(".."));
}
} // namespace

bool TGraphOutput::LoadLayout(const QString &ALayoutName, const QString &ALayoutFolder)
{
    // A book passes the name on, and each section picks the chart or report variant by its own
    // graph type. A section falls back to its standard layout by itself, so false means that
    // failed too, or that the section is neither chart nor list. The sections after it are then
    // not loaded. The book's own name stays empty.
    if (IsBookGraphType(graphtype)) {
        bool ok = true;
        if (auto *b = dynamic_cast<TGraphBookBase *>(this))
            for (int i = 0; i < b->SectionCount() && ok; ++i)
                ok = b->Section(i)->LoadLayout(ALayoutName, ALayoutFolder);
        LayoutName.clear();
        LayoutModified = false;
        return ok;
    }
    const bool chart = IsChartGraphType(graphtype);
    if (!chart && !IsListGraphType(graphtype)) return false;
    const QString suffix = chart ? QStringLiteral("_ZoltChartLayout") : QStringLiteral("_ZoltReportLayout");

    bool ok = false;
    bool matched = false;
    for (const BuiltInName &b : builtInNames) {
        if ((chart ? b.charts : b.reports) && ALayoutName == QLatin1String(b.shown)) {
            matched = true;
            // For a chart, "Standard V1.0" becomes the resource "Standard_V1_0_ZoltChartLayout".
            ok = LoadLayoutFromXMLResource(QLatin1String(b.resource) + suffix);
            break;
        }
    }
    // Tested on matched and not on ok: a built-in name whose resource fails goes straight to the
    // standard layout and never picks up a file of the same name.
    if (!matched) {
        if (leavesFolder(ALayoutName)) {
            qCWarning(lcOutput, "Layout name %s names another folder; not loaded",
                      qPrintable(ALayoutName));
        } else {
            const QString file = ALayoutFolder + u'/' + ALayoutName +
                                 (chart ? QStringLiteral(".ZoltChartLayout")
                                        : QStringLiteral(".ZoltReportLayout"));
            ok = LoadLayoutFromXMLFile(file);
        }
    }
    if (ok) {
        // The loaders set the resource or file name, so the name the user chose has to be put back
        // after them.
        LayoutName = ALayoutName;
        LayoutModified = false;
        return true;
    }
    // The result tells whether the fallback loaded, so true does not mean the requested layout was
    // found. LayoutName shows the difference: here it becomes the resource name, such as
    // "Standard_ZoltReportLayout".
    return LoadLayoutFromXMLResource(QStringLiteral("Standard") + suffix);
}

// Callers get no error from these defaults, just an empty or null result, so code that works on
// any output must accept null from RepAt and CreateBookmark.
void TGraphOutput::Build() { missing("Build"); }
void TGraphOutput::PreparePage(int) { missing("PreparePage"); }
void TGraphOutput::Throw() { missing("Throw"); }
void TGraphOutput::ThrowDisplayLists() { missing("ThrowDisplayLists"); }
QString TGraphOutput::caption(int)
{
    missing("caption");
    return {};
}
void TGraphOutput::Render(double, bool, bool) { missing("Render"); }
void TGraphOutput::RenderSVG(QIODevice &) { missing("RenderSVG"); }
void TGraphOutput::RenderHTML(QIODevice &) { missing("RenderHTML"); }
void TGraphOutput::RenderTXT(QIODevice &) { missing("RenderTXT"); }
void TGraphOutput::RenderRTF(QIODevice &, const QStringList &, const QStringList &)
{
    missing("RenderRTF");
}
void TGraphOutput::RenderPDF(zolt::TPrintPDF &, const QStringList &) { missing("RenderPDF"); }
void TGraphOutput::SelectIndi(TIndividual *) { missing("SelectIndi"); }
TLayoutRep *TGraphOutput::RepAt(int, double, double)
{
    missing("RepAt");
    return nullptr;
}
void TGraphOutput::RepsIn(int, double, double, double, double, QList<TLayoutRep *> &,
                          QList<TRenderFont *> &, QList<TRenderContents *> &)
{
    missing("RepsIn");
}
std::unique_ptr<TBookmark> TGraphOutput::CreateBookmark()
{
    missing("CreateBookmark");
    return nullptr;
}

QStringList TGraphOutput::EnumFontNames(bool seperatestyles)
{
    QStringList list;
    rendersettings->EnumFontNames(list, seperatestyles);
    return list;
}

QStringList TGraphOutput::EnumColors() const
{
    QStringList list;
    rendersettings->EnumColors(list);
    return list;
}

void TGraphOutput::BuildCondition()
{
    // Dropped first, so that a layout whose condition was emptied no longer filters by the
    // previous one. CheckCondition uses the tree parsed here, so a changed condition has no effect
    // until this runs again.
    parsedcondition.reset();
    if (!rendersettings->Condition.isEmpty())
        parsedcondition = std::make_unique<TParserTree>(rendersettings->Condition);
}

bool TGraphOutput::CheckCondition(const TGetInfoFunc &Info) const
{
    if (!parsedcondition) return true;
    try {
        // Evaluate leaves its result in the tree, where GetValueStr reads it below. The two calls
        // belong together.
        parsedcondition->Evaluate(Info);
    } catch (const std::exception &e) {
        // A condition that throws refuses the box, just like one that gives another text than
        // "TRUE"; the build itself goes on.
        qCWarning(lcOutput, "Condition failed: %s", e.what());
        return false;
    }
    return parsedcondition->GetValueStr() == u"TRUE";
}

const TRelationSearchTo &TGraphOutput::RelationSearch()
{
    // Boxes may ask from several threads, so the check and the making happen under one lock. The
    // returned reference outlives that lock: it is valid until ForgetRelationSearch runs, or until
    // a call finds that startindi has changed and replaces the search.
    const std::lock_guard lock(relationmutex);
    if (!relationsearch || relationsearch->Target() != startindi)
        relationsearch = std::make_unique<TRelationSearchTo>(startindi);
    return *relationsearch;
}

void TGraphOutput::ForgetRelationSearch()
{
    const std::lock_guard lock(relationmutex);
    relationsearch.reset();
}

bool TGraphOutput::ForgetRecord(const void *record)
{
    ForgetRelationSearch();
    // Persons are compared by address only: the record may be half freed.
    auto is = [record](const TIndividual *p) { return p && static_cast<const void *>(p) == record; };
    if (is(selectedindi)) selectedindi = nullptr;
    // Walked from the end, so that removing an entry does not shift those still to be looked at,
    // and a person listed twice is removed twice.
    if (startlist)
        for (qsizetype i = startlist->size() - 1; i >= 0; --i)
            if (is(startlist->at(i))) startlist->removeAt(i);
    if (hints) hints->Forget(record);
    // The start persons are reported but not cleared: startindi still holds the old address after
    // this, so a caller that gets true must not build with it.
    return is(startindi) || is(SecondStartIndi());
}

bool TGraphBookBase::ForgetRecord(const void *record)
{
    bool startGone = TGraphOutput::ForgetRecord(record);
    // Every section has to be told, even once one has lost its start person, so the loop must not
    // stop at the first true.
    for (const auto &section : sections)
        if (section && section->ForgetRecord(record)) startGone = true;
    return startGone;
}

TIndividual *TGraphOutput::WhoIsAt(int pg, double x, double y)
{
    // The cast of a null box gives null, so an empty spot and a box that shows no person end the
    // same way.
    auto *r = dynamic_cast<TIndiRep *>(RepAt(pg, x, y));
    return r ? r->indi : nullptr;
}

// Books

TGraphOutput *TGraphBookBase::AddSection(std::unique_ptr<TGraphOutput> section)
{
    // A null section is passed over, so the result of CreateGraphOutput can be handed in
    // unchecked. The pointer returned stays owned by the book and remains valid when more sections
    // are added.
    if (!section) return nullptr;
    section->book = this;
    sections.push_back(std::move(section));
    return sections.back().get();
}

int TGraphBookBase::IndexOfSection(const TGraphOutput *section) const
{
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].get() == section) return int(i);
    return -1;
}

std::unique_ptr<TGraphOutput> TGraphBookBase::TakeSection(int i)
{
    if (i < 0 || i >= SectionCount()) return nullptr;
    std::unique_ptr<TGraphOutput> s = std::move(sections[size_t(i)]);
    sections.erase(sections.begin() + i);
    // The references are cleared while s still owns the section, as the caller may delete it right
    // after getting it.
    for (auto &other : sections)
        if (other->indexto == s.get()) other->indexto = nullptr;
    s->book = nullptr;
    s->bookpageoffset = 0;
    return s;
}

void TGraphBookBase::ExchangeSections(int i, int j)
{
    if (i < 0 || j < 0 || i >= SectionCount() || j >= SectionCount()) return;
    // Index references between sections are pointers and not positions, so they still hold after
    // the swap.
    std::swap(sections[size_t(i)], sections[size_t(j)]);
}

// Collecting boxes and fonts in a rectangle

namespace
{
void addFont(TRenderFont *font, TRenderContents *block, QList<TRenderFont *> &fontl,
             QList<TRenderContents *> &fontcontentsl)
{
    // A font is listed once, with the first block found using it. Both lists grow together, which
    // keeps their indexes matching.
    if (!font || fontl.contains(font)) return;
    fontl.append(font);
    fontcontentsl.append(block);
}
} // namespace

void CollectRepInRect(TLayoutRep *rep, int pg, double ax, double ay, double adx, double ady,
                      QList<TLayoutRep *> &repl, QList<TRenderFont *> &fontl,
                      QList<TRenderContents *> &fontcontentsl)
{
    if (!rep) return;
    TRenderContents *block = rep->contents;
    // A box wholly inside takes its fonts from the contents, so it needs no display list. The
    // overlapping case below does need one, as only that knows where each run lies.
    if (rep->FullyInRect(pg, ax, ay, adx, ady)) {
        repl.append(rep);
        if (block)
            for (int i = 0; i < block->Count(); ++i)
                addFont(block->GetItem(i)->RenderFont(rep), block, fontl, fontcontentsl);
        return;
    }
    if (!block || !rep->displaylist || !rep->PartiallyInRect(pg, ax, ay, adx, ady)) return;
    for (int i = 0; i < rep->displaylist->Count(); ++i) {
        const TRenderListEntry *e = rep->displaylist->GetItem(i);
        const double x = rep->posx + e->xmm, y = rep->posy + e->ymm;
        // Run positions are relative to the box. With the box at 10 mm and a run at 5 mm, 20 mm
        // wide, the run covers 15 to 35 mm; a rectangle from 12 to 32 mm leaves it out.
        if (x < ax || y < ay || x + e->wmm > ax + adx || y + e->hmm > ay + ady) continue;
        if (e->idx < 0 || e->idx >= block->Count()) continue;
        addFont(block->GetItem(e->idx)->RenderFont(rep), block, fontl, fontcontentsl);
    }
}

// Stream writers

void WriteAnsiLine(QIODevice &stream, const QByteArray &text)
{
    WriteLine(stream, text);
}

void WriteAnsiLine(QIODevice &stream, const QString &text)
{
    WriteAnsiText(stream, text);
    WriteLine(stream, QByteArray());
}

// The factory

namespace
{
std::array<TGraphOutputCreator, GraphTypeCount> &creators()
{
    // Made on the first call, so a builder can register during static initialisation whatever the
    // order of the source files.
    static std::array<TGraphOutputCreator, GraphTypeCount> table;
    return table;
}

TGraphBookCreator &bookCreator()
{
    static TGraphBookCreator creator;
    return creator;
}

std::unique_ptr<TGraphBookBase> newBook()
{
    if (!bookCreator()) {
        qCWarning(lcOutput, "No book made: books are not installed");
        return nullptr;
    }
    // The first pair of brackets fetches the stored function, the second calls it.
    return bookCreator()();
}
} // namespace

void SetGraphOutputCreator(TGraphType graphtype, TGraphOutputCreator creator)
{
    if (graphtype < GraphTypeCount) creators()[graphtype] = std::move(creator);
}

void SetGraphBookCreator(TGraphBookCreator creator)
{
    bookCreator() = std::move(creator);
}

std::unique_ptr<TGraphOutput> CreateGraphOutput(TGraphType graphtype, TIndividuals *individuals,
                                                const TEventCodeSet &events,
                                                TGraphOutput *aindexto)
{
    if (graphtype == gtNone || graphtype >= GraphTypeCount) return nullptr;

    if (IsBookGraphType(graphtype)) {
        std::unique_ptr<TGraphBookBase> book = newBook();
        if (!book) return nullptr;
        book->graphtype = graphtype;
        book->rendersettings->graphtype = graphtype;
        // Any book type other than these two gets the family group list as its main part.
        const TGraphType main = graphtype == gtBookOfAncestors     ? gtAhnentafel
                                : graphtype == gtBookOfDescendants ? gtRegister
                                                                   : gtFamilyGrouplist;
        TEventCodeSet occupations;
        occupations.set(evOCCU);
        // Null when no title page creator is registered; the book then simply has one section
        // fewer.
        if (TGraphOutput *title = book->AddSection(CreateGraphOutput(gtUserDefinedPage, nullptr, {}, nullptr)))
            title->bookincludeintoc = false;
        book->AddSection(CreateGraphOutput(gtTableOfContents, individuals, events, nullptr));
        TGraphOutput *mainpart = book->AddSection(CreateGraphOutput(main, individuals, events, nullptr));
        // The main part must be made before this, as the index refers to it. The events are
        // narrowed to occupations, whatever the caller passed.
        book->AddSection(CreateGraphOutput(gtEvents, individuals, occupations, mainpart));
        return book;
    }

    const TGraphOutputCreator &creator = creators()[graphtype];
    if (!creator) {
        qCWarning(lcOutput, "No output for graph type %s", qPrintable(GraphTypeName(graphtype)));
        return nullptr;
    }
    TGraphOutputArgs args;
    args.graphtype = graphtype;
    args.individuals = individuals;
    // An empty or null list gives no start persons, a list of one gives only the first.
    args.startindi = individuals && individuals->Count() > 0 ? individuals->GetItem(0) : nullptr;
    args.secondindi = individuals && individuals->Count() > 1 ? individuals->GetItem(1) : nullptr;
    args.events = events;
    args.indexto = aindexto;
    // These two types are event lists with a fixed event, so the caller's events are discarded.
    if (graphtype == gtOccupationsList) {
        args.events.reset();
        args.events.set(evOCCU);
        args.captionid = 11014;
    } else if (graphtype == gtCauseOfDeathList) {
        args.events.reset();
        args.events.set(evDEAT);
        args.captionid = CauseOfDeathListCaptionId;
    }
    std::unique_ptr<TGraphOutput> out = creator(args);
    if (!out) return nullptr;
    // Set after the creator has run, so a creator must read the type from its arguments and not
    // from the new output.
    out->graphtype = graphtype;
    out->rendersettings->graphtype = graphtype;
    return out;
}

// Bookmarks

TGraphOutputBookmark::TGraphOutputBookmark() = default;
TGraphOutputBookmark::~TGraphOutputBookmark() = default;

namespace
{
std::unique_ptr<TGraphOutput> outputFromBookmark(const TGraphOutputBookmark &bm)
{
    std::unique_ptr<TGraphOutput> out =
        CreateGraphOutput(bm.graphtype, bm.graphindis.get(), bm.graphevents, nullptr);
    if (!out) return nullptr;
    if (IsListGraphType(bm.graphtype))
        out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
    else if (IsChartGraphType(bm.graphtype))
        out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
    // Comes last so that the bookmark's settings win. A successful read also clears LayoutName;
    // after a failed one the name of the standard resource remains.
    out->LoadLayoutFromXML(bm.Layout);
    out->bookincludeintoc = bm.includeintoc;
    return out;
}
} // namespace

std::unique_ptr<TGraphOutput> CreateOutputFromBookmark(const TBookmark &bookmark)
{
    if (auto *bm = dynamic_cast<const TGraphOutputBookmark *>(&bookmark)) return outputFromBookmark(*bm);
    auto *bb = dynamic_cast<const TGraphBookBookmark *>(&bookmark);
    if (!bb) return nullptr;
    std::unique_ptr<TGraphBookBase> book = newBook();
    if (!book) return nullptr;
    // Sections by item position; an item that gives no output leaves a gap.
    std::vector<TGraphOutput *> byItem;
    // One entry per item, null where no section came out, because indexto counts items and not
    // sections. If item 0 gives no output, item 2 is section 1 but is still found at byItem[2].
    for (const auto &item : bb->items)
        byItem.push_back(item ? book->AddSection(outputFromBookmark(*item)) : nullptr);
    // A second pass, since an item may refer to one that comes after it.
    for (size_t i = 0; i < bb->items.size(); ++i) {
        const TGraphOutputBookmark *item = bb->items[i].get();
        if (!item || !byItem[i] || item->indexto < 0) continue;
        const size_t target = size_t(item->indexto);
        if (target >= byItem.size() || target == i || !byItem[target]) {
            qCWarning(lcOutput, "Book section %d: index target %d ignored", int(i) + 1, item->indexto);
            continue;
        }
        byItem[i]->indexto = byItem[target];
    }
    return book;
}

int GraphTypeImageIndex(TGraphType graphtype)
{
    switch (graphtype) {
    case gtAncestorsPage: return 204;
    case gtDescendantsOutline: return 67;
    case gtEvents:
    case gtBirthdaylist: return 208;
    case gtSources: return 205;
    case gtLocations: return 206;
    case gtTasks: return 207;
    case gtTableOfContents: return 209;
    // Types without an icon of their own, books and tree charts among them unless listed above,
    // share this one.
    default: return 68;
    }
}
