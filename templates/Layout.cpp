/*
 * Keeps the templates that lists, trees and books are laid out from: settings own blocks, blocks
 * own items, and items own their fonts and frames. To draw a record, a caller asks a block for its
 * frame and an item for its font; the conditions are tried in order, with the basic frame or font
 * as the fallback. The conditions run through a cache of parsed trees, which even the const
 * lookups write to. Loop styles are kept per block by item position, so UpdateLoopStyles has to
 * run after the items are in place and before GetLoopStyle can find an entry for them.
 */
#include "templates/Layout.h"

#include "model/GEDCOMclassesRep.h"
#include "model/Language.h"
#include "templates/Parser.h"

#include <algorithm>

// Rows are indexed by the TGraphType value, so their order must follow that enumeration.
// GraphTypeByName compares against the names here, and a text number of 0 means the type has no
// caption.
const TGraphTypeInfo GraphTypeTable[GraphTypeCount] = {
    {"", 0},
    {"*preview*", 0},
    {"AncestorsTree", 1410},
    {"DescendantsTree", 1411},
    {"AncestorsAndDescendantsTree", 1412},
    {"SingleFamilyTree", 1413},
    {"FullFamilyTree", 1415},
    {"CousinsTree", 1416},
    {"AncestorsPage", 1414},
    {"AncestorsFan", 1417},
    {"AncestorList", 1310},
    {"AhnentafelReport", 1322},
    {"DescendantOutline", 1311},
    {"DescendantList", 1319},
    {"RegisterReport", 1323},
    {"IndividualList", 1312},
    {"FamilyList", 1320},
    {"TopOfLineList", 1313},
    {"FathersLineList", 1317},
    {"MothersLineList", 1318},
    {"Events", 1337},
    {"IndiPages", 1314},
    {"FamilyGroupSheets", 1321},
    {"IndividualGroupList", 1315},
    {"FamilyGroupList", 1316},
    {"RelativesList", 0},
    {"AddressList", 0},
    {"BirthdayList", 1333},
    {"OccupationsList", 1334},
    {"CauseOfDeathList", 0},
    {"SourceList", 1330},
    {"LocationList", 1331},
    {"TaskList", 1332},
    {"TableOfContents", 1335},
    {"WhitePage", 1336},
    {"BookOfAncestors", 1510},
    {"BookOfDescendants", 1520},
    {"BookOfPersons", 1530},
};

// A value past the end of the table gives an empty string instead of reading beyond it.
QString GraphTypeName(TGraphType t)
{
    return int(t) < GraphTypeCount ? QString::fromLatin1(GraphTypeTable[t].name) : QString();
}

// The match is exact, case included: "AncestorsFan" is found, "ancestorsfan" gives nullopt.
std::optional<TGraphType> GraphTypeByName(const QString &name)
{
    if (name.isEmpty()) return std::nullopt;
    // Row 0 has an empty name and stands for no findable type, so the search starts at 1.
    for (int i = 1; i < GraphTypeCount; ++i)
        if (name == QLatin1StringView(GraphTypeTable[i].name)) return TGraphType(i);
    return std::nullopt;
}

QString GraphTypeText(TGraphType t)
{
    // "AncestorsTree" goes on to text 1410, while "AddressList" has text number 0 and gives an
    // empty string.
    if (int(t) >= GraphTypeCount || GraphTypeTable[t].textid == 0) return QString();
    return GetText(GraphTypeTable[t].textid);
}

// Loop style lists

TRenderLoopInfo *TRenderLoopStyleList::Insert(int ABefore, int AStartItem, int AEndItem,
                                              const QString &AInfoStr, const TRenderLoopStyle &AStyle)
{
    auto e = std::make_unique<TRenderLoopInfo>();
    e->startitem = AStartItem;
    e->enditem = AEndItem;
    e->infostr = AInfoStr;
    // The depth is derived from the path and not passed in: "A[ALL].B[ALL]" gives 2.
    // UpdateLoopStyles compares against this value when it looks for an entry to extend.
    e->depth = int(AInfoStr.count(QStringLiteral("[ALL]")));
    e->style = AStyle;
    // An index out of range is moved to the nearest end: with 3 entries, -1 inserts at 0 and 9
    // appends at 3.
    ABefore = std::clamp(ABefore, 0, Count());
    return items.insert(items.begin() + ABefore, std::move(e))->get();
}

// Appends copies behind the entries already present; TRenderContents::Assign clears its list
// before it comes here.
void TRenderLoopStyleList::Assign(const TRenderLoopStyleList &list)
{
    if (&list == this) return;
    for (const auto &e : list.items)
        items.push_back(std::make_unique<TRenderLoopInfo>(*e));
}

// Condition cache

struct TConditionCache::Entry {
    QString text;
    std::unique_ptr<TParserTree> tree;
};

// Defined here because Entry is an incomplete type outside this source file.
TConditionCache::TConditionCache() = default;
TConditionCache::~TConditionCache() = default;

// Gives the condition's value as text for one record. The slot is the condition's position in its
// list, and the parsed tree is kept there, so drawing many records parses each condition once as
// long as its text stays the same.
QString TConditionCache::Evaluate(int slot, const QString &condition, TRep *rep) const
{
    // A negative slot means the caller has no place in the cache, so the expression is evaluated
    // without it.
    if (slot < 0) return EvaluateForRep(rep, condition);
    // Slots appear on demand: asking for slot 3 of an empty cache makes 4 entries, and the first
    // three have no tree until they are asked for.
    if (size_t(slot) >= trees.size()) trees.resize(size_t(slot) + 1);
    Entry &e = trees[size_t(slot)];
    // The text comparison lets conditions be edited, moved or removed without telling the cache.
    // The test for a missing tree is needed too, since a new entry's empty text would equal an
    // empty condition.
    if (!e.tree || e.text != condition) {
        e.tree = std::make_unique<TParserTree>(condition);
        // Stored after the tree is built, so if parsing throws, the entry still holds a matching
        // pair of text and tree.
        e.text = condition;
    }
    try {
        // With a record, names are looked up through its GetInfo and function calls go to its
        // PerformMethod. Without one, the tree runs with no source for either.
        if (rep) {
            e.tree->Evaluate([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); },
                             [rep](TParserTree *call) { rep->PerformMethod(call); });
        } else {
            e.tree->Evaluate();
        }
    } catch (const std::exception &ex) {
        // A failure comes back as text. It differs from "FALSE", so callers that test for that
        // word take it as a condition that holds.
        return QStringLiteral("#ERROR ") + QString::fromUtf8(ex.what());
    }
    return e.tree->GetValueStr();
}

// Items

TRenderContent::TRenderContent(const QString &AInfoStr, TRenderAlignment AAlign, int, int, int)
    : basicfont(std::make_unique<TRenderFont>()), infostr(AInfoStr),
      newline(AInfoStr.contains(QStringLiteral("<NEWLINE>"))), alignment(AAlign)
{
}

TRenderContent::~TRenderContent() = default;

std::unique_ptr<TRenderContent> TRenderContent::CreateNewline()
{
    auto c = std::make_unique<TRenderContent>(QString(), raLeft);
    // The constructor sets this flag from a "<NEWLINE>" in the text; the text is empty here, so it
    // is set by hand.
    c->newline = true;
    return c;
}

// Makes a deep copy, so the two items share no font or frame afterwards. The condition cache is
// not copied; its entries are rebuilt when their text no longer matches.
void TRenderContent::Assign(const TRenderContent &source)
{
    if (&source == this) return;
    // The basic font object stays and takes over the values, so pointers to it remain valid.
    basicfont->Assign(*source.basicfont);
    if (source.conditionalfonts) {
        conditionalfonts = std::make_unique<TConditionalRenderFonts>();
        conditionalfonts->Assign(*source.conditionalfonts);
    } else {
        conditionalfonts.reset();
    }
    infostr = source.infostr;
    newline = source.newline;
    gluetoprevious = source.gluetoprevious;
    alignment = source.alignment;
    tabpos = source.tabpos;
    prefix = source.prefix;
    postfix = source.postfix;
    if (source.frame) {
        frame = std::make_unique<TRenderFrame>();
        frame->Assign(*source.frame);
    } else {
        frame.reset();
    }
}

// The first condition in list order whose value is not "FALSE" decides, so the order of the
// conditional fonts matters. The item keeps ownership of the returned font.
TRenderFont *TRenderContent::RenderFont(TRep *rep) const
{
    if (conditionalfonts) {
        for (int i = 0; i < conditionalfonts->Count(); ++i) {
            const TConditionalRenderfont *c = conditionalfonts->GetItem(i);
            if (conditioncache.Evaluate(i, c->condition, rep) != u"FALSE") return c->renderfont.get();
        }
    }
    return basicfont.get();
}

// When the item has a frame, the frame's flag alone decides. Otherwise a selected conditional font
// counts if its condition holds for the record, and then the basic font's flag is used.
bool TRenderContent::Selected(TRep *rep) const
{
    if (frame) return frame->selected;
    if (conditionalfonts) {
        for (int i = 0; i < conditionalfonts->Count(); ++i) {
            // Testing the flag first spares evaluating conditions whose answer could not change
            // the result.
            const TConditionalRenderfont *c = conditionalfonts->GetItem(i);
            // A condition that does not hold gives "FALSE", which is not empty either.
            if (!c->renderfont->selected) continue;
            const QString v = conditioncache.Evaluate(i, c->condition, rep);
            if (!v.isEmpty() && v != u"FALSE") return true;
        }
    }
    return basicfont->selected;
}

int TRenderContent::LoopCount() const
{
    return int(infostr.count(QStringLiteral("[ALL]")));
}

// Gives the path up to and including its i-th "[ALL]". For "A[ALL].B[ALL].C", 1 gives "A[ALL]" and
// 2 gives "A[ALL].B[ALL]".
QString TRenderContent::LoopInfoStr(int i) const
{
    if (i < 1) return QString();
    qsizetype end = -1;
    qsizetype from = 0;
    for (int k = 0; k < i; ++k) {
        const qsizetype p = infostr.indexOf(QStringLiteral("[ALL]"), from);
        // With fewer loops than asked for, the path up to the last one found is the answer; with
        // none at all, end stays -1 and the result is empty.
        if (p < 0) break;
        // 5 is the length of "[ALL]". The next search starts behind it, so the same marker is not
        // found twice.
        end = p + 5;
        from = end;
    }
    return end < 0 ? QString() : infostr.left(end);
}

namespace
{
// Visits the basic font and then the conditional ones. The SetAll methods go through it so that a
// change also reaches fonts that no record currently selects.
template <typename F> void forAllFonts(TRenderContent &c, F f)
{
    f(*c.basicfont);
    if (c.conditionalfonts)
        for (int i = 0; i < c.conditionalfonts->Count(); ++i)
            f(*c.conditionalfonts->GetItem(i)->renderfont);
}

// Keeps the order of first appearance, and the comparison is case-sensitive.
void addOnce(QStringList &list, const QString &s)
{
    if (!list.contains(s)) list.append(s);
}
} // namespace

// The prefix and postfix have font names of their own, which stay as they are.
void TRenderContent::SetAllFontNames(const QString &AFontName)
{
    forAllFonts(*this, [&](TRenderFont &f) { f.name = AFontName; });
}

void TRenderContent::SetAllFontSizes(int ASize)
{
    // 0 means no change, which lets SetAllFonts pass on a size that was not chosen.
    if (ASize == 0) return;
    forAllFonts(*this, [&](TRenderFont &f) { f.size = ASize; });
}

void TRenderContent::SetAllFontColors(TColor Acolor)
{
    // clNone means no change, so this method cannot be used to set that value.
    if (Acolor == clNone) return;
    forAllFonts(*this, [&](TRenderFont &f) { f.color = Acolor; });
}

void TRenderContent::SetAllFontStyles(TFontStyles Astyles, TCaseConversion ACaseConversion)
{
    forAllFonts(*this, [&](TRenderFont &f) {
        f.style = Astyles;
        f.caseconversion = ACaseConversion;
    });
}

// An empty name, size 0 and clNone each leave their property alone. Styles and case conversion
// have no such value and are replaced on each call.
void TRenderContent::SetAllFonts(const QString &AFontName, int ASize, TColor Acolor,
                                 TFontStyles Astyles, TCaseConversion ACaseConversion)
{
    if (!AFontName.isEmpty()) SetAllFontNames(AFontName);
    SetAllFontSizes(ASize);
    SetAllFontColors(Acolor);
    SetAllFontStyles(Astyles, ACaseConversion);
}

void TRenderContent::AddFontNames(QStringList &fontlist, bool seperatestyles) const
{
    addOnce(fontlist, FontListName(*basicfont, seperatestyles));
    if (conditionalfonts)
        for (int i = 0; i < conditionalfonts->Count(); ++i)
            addOnce(fontlist, FontListName(*conditionalfonts->GetItem(i)->renderfont, seperatestyles));
    // An empty name here is not listed, as it names no font.
    if (!prefix.fontname.isEmpty()) addOnce(fontlist, prefix.fontname);
    if (!postfix.fontname.isEmpty()) addOnce(fontlist, postfix.fontname);
}

void TRenderContent::AddColors(QStringList &colorlist) const
{
    addOnce(colorlist, ColorToHexKey(basicfont->color));
    if (conditionalfonts)
        for (int i = 0; i < conditionalfonts->Count(); ++i)
            addOnce(colorlist, ColorToHexKey(conditionalfonts->GetItem(i)->renderfont->color));
}

// Blocks

TRenderContents::TRenderContents(TDataMode Adatamode)
    : datamode(Adatamode), basicframe(std::make_unique<TRenderFrame>()),
      loopstyles(std::make_unique<TRenderLoopStyleList>())
{
}

TRenderContents::~TRenderContents()
{
    TRenderContents::Clear();
}

// Takes ownership. The returned pointer stays valid when further items are added, because each
// item is an object of its own and the list holds just the pointer to it.
TRenderContent *TRenderContents::Add(std::unique_ptr<TRenderContent> item)
{
    items.push_back(std::move(item));
    return items.back().get();
}

TRenderContent *TRenderContents::Insert(int index, std::unique_ptr<TRenderContent> item)
{
    // Unlike Delete, this accepts an index out of range: a negative one inserts at the front, one
    // that is too large appends.
    index = std::clamp(index, 0, Count());
    return items.insert(items.begin() + index, std::move(item))->get();
}

// The index must lie between 0 and Count() - 1, as it is not checked. The item is destroyed with
// its entry, and pointers to it end here.
void TRenderContents::Delete(int index)
{
    items.erase(items.begin() + index);
}

// The basic frame and the loop style list are emptied but stay allocated, because other methods
// use them without a null test. Data mode and caption are left alone.
void TRenderContents::Clear()
{
    conditionalframes.reset();
    basicframe->Clear();
    loopstyles->Clear();
    items.clear();
}

void TRenderContents::Assign(const TRenderContents &source)
{
    // Without this test, Clear would empty the source before anything was copied.
    if (&source == this) return;
    Clear();
    datamode = source.datamode;
    caption = source.caption;
    captionorientation = source.captionorientation;
    basicframe->Assign(*source.basicframe);
    loopstyles->Assign(*source.loopstyles);
    // No else branch is needed, since Clear has already dropped the old conditional frames.
    if (source.conditionalframes) {
        conditionalframes = std::make_unique<TConditionalRenderFrames>();
        conditionalframes->Assign(*source.conditionalframes);
    }
    for (const auto &s : source.items) {
        auto c = std::make_unique<TRenderContent>(s->infostr, s->alignment);
        c->Assign(*s);
        items.push_back(std::move(c));
    }
}

// Exchanges the owning pointers without copying, so pointers to items and frames stay valid but
// now belong to the other block. The condition caches can stay where they are because they compare
// the text before using a tree.
void TRenderContents::Swap(TRenderContents &other)
{
    std::swap(basicframe, other.basicframe);
    std::swap(conditionalframes, other.conditionalframes);
    std::swap(loopstyles, other.loopstyles);
    std::swap(caption, other.caption);
    std::swap(captionorientation, other.captionorientation);
    std::swap(items, other.items);
}

TRenderContent *TRenderContents::AddNewline()
{
    return Add(TRenderContent::CreateNewline());
}

// Works like TRenderContent::RenderFont: the first condition whose value is not "FALSE" wins, the
// basic frame is the fallback, and the block keeps ownership.
TRenderFrame *TRenderContents::Frame(TRep *rep) const
{
    if (conditionalframes) {
        for (int i = 0; i < conditionalframes->Count(); ++i) {
            const TConditionalRenderFrame *c = conditionalframes->GetItem(i);
            if (conditioncache.Evaluate(i, c->condition, rep) != u"FALSE") return c->renderframe.get();
        }
    }
    return basicframe.get();
}

namespace
{
// The margin and page break setters go through this, so the basic frame and the conditional ones
// get the same value.
template <typename F> void forAllFrames(TRenderContents &b, F f)
{
    f(*b.basicframe);
    if (b.conditionalframes)
        for (int i = 0; i < b.conditionalframes->Count(); ++i)
            f(*b.conditionalframes->GetItem(i)->renderframe);
}
} // namespace

void TRenderContents::SetAllLeftMargins(int v)
{
    forAllFrames(*this, [v](TRenderFrame &f) { f.FMarginLeft = v; });
}

void TRenderContents::SetAllRightMargins(int v)
{
    forAllFrames(*this, [v](TRenderFrame &f) { f.FMarginRight = v; });
}

void TRenderContents::SetAllTopMargins(int v)
{
    forAllFrames(*this, [v](TRenderFrame &f) { f.FMarginTop = v; });
}

void TRenderContents::SetAllBottomMargins(int v)
{
    forAllFrames(*this, [v](TRenderFrame &f) { f.FMarginBottom = v; });
}

void TRenderContents::SetAllPageBreakBefore(TPageBreakBefore v)
{
    forAllFrames(*this, [v](TRenderFrame &f) { f.pagebreakbefore = v; });
}

void TRenderContents::AddFontNames(QStringList &fontlist, bool seperateStyles) const
{
    for (const auto &c : items)
        c->AddFontNames(fontlist, seperateStyles);
}

// Lists the items' colors first, then those of the frames. All conditional frames are included,
// whether or not their condition holds for some record.
void TRenderContents::AddColors(QStringList &colorlist) const
{
    for (const auto &c : items)
        c->AddColors(colorlist);
    auto frameColors = [&](const TRenderFrame &f) {
        // A color counts as used when its line or fill is switched on.
        if (f.line) addOnce(colorlist, ColorToHexKey(f.linecolor));
        if (f.fill) addOnce(colorlist, ColorToHexKey(f.fillcolor));
    };
    frameColors(*basicframe);
    if (conditionalframes)
        for (int i = 0; i < conditionalframes->Count(); ++i)
            frameColors(*conditionalframes->GetItem(i)->renderframe);
}

// Makes sure each loop in the items' paths has an entry covering the item's position. Existing
// entries are extended or left alone, not shortened or removed, so styles set earlier survive a
// repeated call.
void TRenderContents::UpdateLoopStyles()
{
    for (int i = 0; i < Count(); ++i) {
        const TRenderContent *c = GetItem(i);
        const int loops = c->LoopCount();
        // Each nesting level gets an entry of its own: a path with two "[ALL]" is looked up once
        // by its outer prefix and once by the full one.
        for (int d = 1; d <= loops; ++d) {
            const QString p = c->LoopInfoStr(d);
            TRenderLoopInfo *found = nullptr;
            for (int k = 0; k < loopstyles->Count() && !found; ++k) {
                TRenderLoopInfo *e = loopstyles->GetItem(k);
                // An entry may end right before this item, so neighbours share one. If items 0, 1
                // and 3 loop over the same path, item 0 adds 0 to 0, item 1 extends it to 0 to 1,
                // and item 3 starts a new entry because 1 is less than 3 - 1.
                if (e->infostr == p && e->startitem <= i && e->enditem >= i - 1 && e->depth == d)
                    found = e;
            }
            if (found) {
                if (found->enditem < i) found->enditem = i;
            } else {
                loopstyles->Add(i, i, p, {});
            }
        }
    }
}

// The first entry that covers the position at this depth wins; with none, the result is a default
// style.
TRenderLoopStyle TRenderContents::GetLoopStyle(int index, int depth) const
{
    for (int k = 0; k < loopstyles->Count(); ++k) {
        const TRenderLoopInfo *e = loopstyles->GetItem(k);
        if (e->startitem <= index && index <= e->enditem && e->depth == depth) return e->style;
    }
    return {};
}

// Sort lists

TSortEntry *TSortList::AddSort(const QString &Ainfostr, TSortNullMode ASortNullMode, bool ACreateSubheader)
{
    auto e = std::make_unique<TSortEntry>();
    e->infostr = Ainfostr;
    e->nullhandling = ASortNullMode;
    e->createsubheader = ACreateSubheader;
    // Numbers the subheaders from 1, skipping entries without one. The new entry is not in the
    // list yet, hence the added 1: flags true, false, true give the first entry 1 and the third 2.
    if (ACreateSubheader)
        e->subheadernum = 1 + int(std::count_if(items.begin(), items.end(),
                                                [](const auto &x) { return x->createsubheader; }));
    items.push_back(std::move(e));
    return items.back().get();
}

// Copies the sort rules field by field. The last subheader text belongs to a running pass, so the
// copies start with an empty one.
void TSortList::Assign(const TSortList &source)
{
    if (&source == this) return;
    items.clear();
    for (const auto &s : source.items) {
        auto e = std::make_unique<TSortEntry>();
        e->infostr = s->infostr;
        e->nullhandling = s->nullhandling;
        e->createsubheader = s->createsubheader;
        e->subheadernum = s->subheadernum;
        e->ascending = s->ascending;
        items.push_back(std::move(e));
    }
}

// Forgets the subheader texts remembered from an earlier pass while the sort rules stay.
void TSortList::ClearTemp()
{
    for (auto &e : items)
        e->temp_lastsubheader.clear();
}

// Templates

const TRenderSettings::BlockRef TRenderSettings::FileBlocks[16] = {
    {"background", &TRenderSettings::BackgroundContents},
    {"indi", &TRenderSettings::IndiContents},
    {"indi2", &TRenderSettings::IndiContents2},
    {"partnership", &TRenderSettings::MarriageContents},
    {"event", &TRenderSettings::EventContents},
    {"header", &TRenderSettings::HeaderContents},
    {"subheader", &TRenderSettings::SubHeaderContents},
    {"subheader2", &TRenderSettings::SubHeaderContents2},
    {"subheader3", &TRenderSettings::SubHeaderContents3},
    {"subheader4", &TRenderSettings::SubHeaderContents4},
    {"footer", &TRenderSettings::FooterContents},
    {"source", &TRenderSettings::SourceContents},
    {"location", &TRenderSettings::LocationContents},
    {"task", &TRenderSettings::TaskContents},
    {"toc", &TRenderSettings::TOCcontents},
    {"user", &TRenderSettings::UserDefinedContents},
};

// Creates all blocks, each with the data mode it works on, as well as the connector and both sort
// lists. The other methods dereference them without a null test, so a new block must be created
// here and also be listed in FileBlocks to be copied, found by name and enumerated.
TRenderSettings::TRenderSettings()
    : BackgroundContents(std::make_unique<TRenderContents>(cmBackground)),
      IndiContents(std::make_unique<TRenderContents>(cmIndi)),
      IndiContents2(std::make_unique<TRenderContents>(cmIndi)),
      MarriageContents(std::make_unique<TRenderContents>(cmFam)),
      EventContents(std::make_unique<TRenderContents>(cmEvent)),
      HeaderContents(std::make_unique<TRenderContents>(cmBackground)),
      SubHeaderContents(std::make_unique<TRenderContents>(cmSubheader)),
      SubHeaderContents2(std::make_unique<TRenderContents>(cmSubheader)),
      SubHeaderContents3(std::make_unique<TRenderContents>(cmSubheader)),
      SubHeaderContents4(std::make_unique<TRenderContents>(cmSubheader)),
      FooterContents(std::make_unique<TRenderContents>(cmBackground)),
      SourceContents(std::make_unique<TRenderContents>(cmSource)),
      LocationContents(std::make_unique<TRenderContents>(cmLocation)),
      TaskContents(std::make_unique<TRenderContents>(cmTask)),
      TOCcontents(std::make_unique<TRenderContents>(cmTOC)),
      UserDefinedContents(std::make_unique<TRenderContents>(cmUserDef)),
      ConnectorStyle(std::make_unique<TRenderConnector>()), SortList(std::make_unique<TSortList>()),
      SortList2(std::make_unique<TSortList>())
{
}

TRenderSettings::~TRenderSettings() = default;

// Copies into the existing blocks, so pointers to the blocks stay valid, while pointers to their
// items do not, because each block clears its items first.
void TRenderSettings::Assign(const TRenderSettings &source)
{
    if (&source == this) return;
    graphtype = source.graphtype;
    // The table holds member pointers, so one loop applies each entry to both objects.
    for (const BlockRef &b : FileBlocks)
        (this->*b.block)->Assign(*(source.*b.block));
    ConnectorStyle->Assign(*source.ConnectorStyle);
    SortList->Assign(*source.SortList);
    SortList2->Assign(*source.SortList2);
    Condition = source.Condition;
    AutoOrientation = source.AutoOrientation;
    AutoMinMargins = source.AutoMinMargins;
    GenerationLimitPerPage = source.GenerationLimitPerPage;
    GenerationLimitAncestors = source.GenerationLimitAncestors;
    GenerationLimitDescendants = source.GenerationLimitDescendants;
    CreateFamilyFrames = source.CreateFamilyFrames;
    CreateGenerationHeaders = source.CreateGenerationHeaders;
    CreateAssociatedElements = source.CreateAssociatedElements;
    IncludeGeneration0Siblings = source.IncludeGeneration0Siblings;
    ImplexHandling = source.ImplexHandling;
    IndentGenerations = source.IndentGenerations;
    LeftMargin = source.LeftMargin;
    TopMargin = source.TopMargin;
    RightMargin = source.RightMargin;
    BottomMargin = source.BottomMargin;
    Overlap = source.Overlap;
    PaperWidth = source.PaperWidth;
    PaperHeight = source.PaperHeight;
    PrintWidth = source.PrintWidth;
    PrintHeight = source.PrintHeight;
}

// Gives nullptr for an unknown name. The comparison is case-sensitive, and the settings keep
// ownership of the block.
TRenderContents *TRenderSettings::GetContentsbyName(const QString &name) const
{
    // A second name for the block that the table calls "partnership".
    if (name == u"family") return MarriageContents.get();
    for (const BlockRef &b : FileBlocks)
        if (name == QLatin1StringView(b.name)) return (this->*b.block).get();
    return nullptr;
}

// Collects into the caller's list without clearing it, so the names of several templates can be
// gathered in one list without duplicates.
void TRenderSettings::EnumFontNames(QStringList &fontlist, bool seperatestyles) const
{
    for (const BlockRef &b : FileBlocks)
        (this->*b.block)->AddFontNames(fontlist, seperatestyles);
}

// Adds color keys to what the list already holds, each key once, in the order of the block table.
void TRenderSettings::EnumColors(QStringList &colorlist) const
{
    for (const BlockRef &b : FileBlocks)
        (this->*b.block)->AddColors(colorlist);
}
