/*
 * Builds, measures, sizes and draws a tree chart that takes a single page and keeps its boxes and
 * lines in one list per generation. Boxes and lines are added first; PreparePage then measures the
 * boxes and runs CheckCrosslinks, Balancer and Router, and the four drawing methods call it before
 * they draw. Most loops run from genmin to genmax, so a generation outside that range is neither
 * measured nor drawn. Two indexes over vertical strips of the chart, drawIndex and lineIndex, hold
 * bare pointers and positions and are dropped when boxes are freed, measured again or resized. A
 * cancelled pacer ends the layout early and leaves the chart incomplete.
 */
#include "output/GraphTree.h"

#include "output/Bookmarks.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "output/BlockLayout.h"
#include "output/BlockRender.h"
#include "output/OutputHost.h"
#include "output/ParallelFor.h"
#include "output/PrintPDF.h"
#include "templates/Parser.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <typeinfo>

using namespace zolt;

namespace
{

// Contents and their basic frame may both be missing. Either case gives nil here, which the
// padding and margin helpers below turn into 0, so the layout code needs no tests of its own.
const TRenderFrame *basicFrame(const std::unique_ptr<TRenderContents> &c)
{
    return c ? c->basicframe.get() : nullptr;
}
int paddingLeft(const TRenderFrame *f) { return f ? f->PaddingLeft() : 0; }
int paddingRight(const TRenderFrame *f) { return f ? f->PaddingRight() : 0; }
int paddingBottom(const TRenderFrame *f) { return f ? f->PaddingBottom() : 0; }
int marginBottom(const TRenderFrame *f) { return f ? f->MarginBottom() : 0; }

// The first box of the record in this tree in generation-list order, found through the
// record's own box list. Only when several boxes share the lowest generation is that row
// scanned, from the left up to the first of them.
const void *recordOf(const TIndiRep *r) { return r->indi; }
// Both overloads give the bare address of the record, which lets firstRepOf compare records
// without knowing their kind.
const void *recordOf(const TFamRep *r) { return r->fam; }

// One pass over the record's boxes keeps the lowest generation met and notes in tie whether a
// later box shares it. Boxes in generations 3, 1, 1 leave the first box of generation 1 as best
// with tie set, and only then is the row itself read to find the leftmost. Gives nil when the
// record has no box in this tree.
template <typename R>
R *firstRepOf(const QList<TRep *> *reps, const TGraphTree *tree)
{
    if (!reps) return nullptr;
    R *best = nullptr;
    bool tie = false;
    for (TRep *r : *reps) {
        // The record's list can also hold boxes of other outputs. A box without a list is passed
        // over too, because the row scan below goes through parentlist.
        if (r->parentoutput != tree || !r->parentlist) continue;
        auto *rep = dynamic_cast<R *>(r);
        if (!rep) continue;
        if (!best || rep->generation < best->generation) {
            best = rep;
            // A lower generation makes any tie among the higher ones meaningless.
            tie = false;
        } else if (rep->generation == best->generation) {
            tie = true;
        }
    }
    if (!tie) return best;
    for (TRep *r : *best->parentlist) {
        auto *rep = dynamic_cast<R *>(r);
        if (rep && rep->parentoutput == tree && recordOf(rep) == recordOf(best)) return rep;
    }
    return best;
}

QByteArray svgNumber(double v)
{
    return GeneralNumberText(static_cast<long double>(v)).toUtf8();
}

} // namespace

TGraphTree::TGraphTree() = default;

// A virtual call would not reach a derived class from here, so the call is qualified. It frees the
// boxes while the lists and indexes of this object still exist.
TGraphTree::~TGraphTree()
{
    TGraphTree::Throw();
}

// Returns nil for a missing person, a generation out of range, a spent budget, a cancelled run or
// a rep of another kind, so callers have to test the result. Unlike NewFamilyFrame, it does not
// itself append the box to its row or call UseGeneration.
TIndiRep *TGraphTree::NewPersonBox(TIndividual *indi, int g)
{
    if (!indi || !ValidGeneration(g)) return nullptr;
    // The flag tells a chart cut short by the budget from one that simply ran out of persons; the
    // nil result alone does not.
    if (indiCount >= boxBudget) {
        budgetExhausted = true;
        return nullptr;
    }
    // The tree's persons bound most charts; building is the first fifth of the work.
    const qsizetype persons = indi->Tree() ? indi->Tree()->INDIviduals.Count() : 0;
    // Gives 0 to 20 percent: 250 boxes in a tree of 1000 persons are 250 * 20 / 1000 = 5. The
    // minimum holds the value at 20 when persons appear in several boxes, and a tree without
    // persons reports 0 instead of dividing by zero.
    if (pacer.Tick(persons > 0 ? int(std::min<qsizetype>(indiCount, persons) * 20 / persons) : 0))
        return nullptr;
    TRep *made = indi->createRep(rendersettings->IndiContents.get(), this, &Generation(g), nullptr);
    auto *rep = dynamic_cast<TIndiRep *>(made);
    // The caller never sees a rep of another kind, so it has to be freed here.
    if (!rep) {
        delete made;
        return nullptr;
    }
    rep->generation = g;
    return rep;
}

// The frame goes into the family row of its generation at once and belongs to the chart from then
// on; Throw frees it through that list. Frames do not count against the box budget.
TFamRep *TGraphTree::NewFamilyFrame(TFamily *fam, TIndiRep *husb, TIndiRep *wife, int g)
{
    if (!ValidGeneration(g)) return nullptr;
    auto *rep = new TFamRep(fam, husb, wife, rendersettings->MarriageContents.get(), this,
                            &GenerationFam(g), nullptr);
    rep->generation = g;
    GenerationFam(g).append(rep);
    UseGeneration(g);
    return rep;
}

// The range only grows here. With 0 to 2 in use, g = -1 makes it -1 to 2; Throw alone sets it
// back.
void TGraphTree::UseGeneration(int g)
{
    genmin = std::min(genmin, g);
    genmax = std::max(genmax, g);
}

// Frees all boxes and lines and leaves an empty chart that can be built again. The settings stay.
void TGraphTree::Throw()
{
    ForgetRelationSearch();
    // The indexes point at the reps freed below, so they go first.
    drawIndex.reset();
    lineIndex.reset();
    ForgetRepPositions();
    // Lines first: they sit in the connector lists of the boxes they join.
    for (auto &l : connectors) FreeReps(l);
    // Runs over all rows rather than genmin to genmax, so that boxes in a row never reported to
    // UseGeneration are freed as well.
    for (auto &l : generations) FreeReps(l);
    for (auto &l : generationfam) FreeReps(l);
    headerrep.reset();
    footerrep.reset();
    backgroundrep.reset();
    // An empty chart has the range 0 to 0, not a reversed one: loops visit one empty row and the
    // count genmax - genmin + 1 stays at least 1.
    genmin = genmax = 0;
    indiCount = 0;
}

// Keeps boxes, lines and their links but forgets their sizes and places, for a change that affects
// only the layout. Setting preparedpages to 0 is what makes the next PreparePage do its work
// again.
void TGraphTree::ThrowDisplayLists()
{
    ForgetRelationSearch();
    drawIndex.reset();
    lineIndex.reset();
    // These three are nil until CreateHeaderAndFooter has run for the first time.
    for (auto *r : {headerrep.get(), footerrep.get(), backgroundrep.get()})
        if (r) r->ThrowDisplayList();
    for (int g = genmin; g <= genmax; ++g)
        for (TRepList *l : {&Generation(g), &GenerationFam(g), &Connectors(g)})
            for (TRep *r : *l) static_cast<TLayoutRep *>(r)->ThrowDisplayList();
    numpages = -1;
    preparedpages = 0;
    relayout = false;
}

// Starts from the person's own box list, so the cost does not grow with the chart unless two boxes
// tie for the lowest generation.
TIndiRep *TGraphTree::findintree(TIndividual *indi) const
{
    return indi ? firstRepOf<TIndiRep>(indi->Freps.get(), this) : nullptr;
}

TFamRep *TGraphTree::findfamintree(TFamily *fam) const
{
    return fam ? firstRepOf<TFamRep>(fam->Freps.get(), this) : nullptr;
}

// Joins the bottom centre of rep1 to the top centre of rep2, so rep1 is the upper box and swapping
// the two makes a different line. Nil means either an invalid argument or, with CheckForDoubles,
// that the same line already exists.
TConnectorRep *TGraphTree::AddConnector(int generation, TLayoutRep *rep1, TLayoutRep *rep2,
                                        TConnectorLinkType linktype, bool CheckForDoubles)
{
    if (!ValidGeneration(generation) || !rep1 || !rep2) return nullptr;
    TRepList &list = Connectors(generation);
    if (CheckForDoubles) {
        // An equal line is also in the connector lists of both its boxes, of which the
        // shorter is searched: a parent of thousands of children has thousands of lines,
        // the generation's list more still.
        static const TRepList none;
        // Nil and an empty list mean different things here. Nil says that this kind of rep keeps
        // no list of lines, so the generation's list must be searched; an empty list proves that
        // no equal line exists.
        auto linesOf = [](TLayoutRep *r) -> const TRepList * {
            if (auto *ir = dynamic_cast<TIndiRep *>(r)) return ir->connectors ? ir->connectors.get() : &none;
            if (auto *fr = dynamic_cast<TFamRep *>(r)) return fr->connectors ? fr->connectors.get() : &none;
            return nullptr;
        };
        const TRepList *candidates = &list;
        if (const TRepList *upper = linesOf(rep1)) candidates = upper;
        if (const TRepList *lower = linesOf(rep2); lower && lower->size() < candidates->size()) candidates = lower;
        for (TRep *r : *candidates) {
            auto *c = static_cast<TConnectorRep *>(r);
            // A box's list mixes lines of several generations, while a double counts only within
            // this one. Comparing parentlist keeps both ways of searching equal in result.
            if (c->parentlist == &list && c->linktype == linktype && c->rep1 == rep1 &&
                c->rep2 == rep2)
                return nullptr;
        }
    }
    auto *c = new TConnectorRep(rendersettings->ConnectorStyle.get(), rep1, chBottomCenter, rep2,
                                chTopCenter, linktype);
    c->parentoutput = this;
    // The search for doubles recognises the generation of a line by this pointer.
    c->parentlist = &list;
    list.append(c);
    return c;
}

// Calc hands the size back through dx and dy, which are then stored in the rep; its position is
// not changed here. A nil prebuilt means that no display list was made in advance.
void TGraphTree::measure(TRenderContents &contents, TLayoutRep *rep, bool removeEmptyLines,
                         TPrebuiltList *prebuilt)
{
    double dx = 0, dy = 0;
    Calc(contents, destcanvas, destHorzDpmm, destVertDpmm, rep, removeEmptyLines, 0, 0, dx, dy, -1, prebuilt);
    rep->dx = dx;
    rep->dy = dy;
}

// Replaces the three page-wide reps with freshly measured ones. The header has to come before the
// background, which starts below it: a top margin of 10 and a header 15 high put the background at
// 25. Positions and sizes are provisional until CalcTreeSize knows the extent of the chart.
void TGraphTree::CreateHeaderAndFooter()
{
    const TRenderSettings &rs = *rendersettings;
    auto make = [&](const std::unique_ptr<TRenderContents> &c) {
        auto rep = std::make_unique<TOutputRep>(this, nullptr, c.get());
        rep->page = 1;
        if (c) measure(*c, rep.get(), true);
        else rep->dx = rep->dy = 0;
        return rep;
    };
    headerrep = make(rs.HeaderContents);
    headerrep->posx = rs.LeftMargin;
    headerrep->posy = rs.TopMargin;
    footerrep = make(rs.FooterContents);
    footerrep->posx = rs.LeftMargin;
    footerrep->posy = rs.TopMargin;
    backgroundrep = make(rs.BackgroundContents);
    backgroundrep->posx = rs.LeftMargin;
    backgroundrep->posy = rs.TopMargin + headerrep->dy;
    // A placeholder; CalcTreeSize stretches the background over the chart.
    backgroundrep->dx = backgroundrep->dy = 1;
}

// Lays out the whole chart in one go, whichever page is asked for, and returns at once when that
// was done before. Measuring comes first, because the later steps work with the box sizes. Here
// the boxes are only lined up from left to right in their rows; no vertical position is set in
// these loops.
void TGraphTree::PreparePage(int PreparePage)
{
    if (preparedpages >= PreparePage) return;
    drawIndex.reset();
    lineIndex.reset();
    const TRenderSettings &rs = *rendersettings;
    zolt::TDateTime t0 = zolt::Clock::now();
    CreateHeaderAndFooter();
    width = 0;
    const TRenderFrame *bg = basicFrame(rs.BackgroundContents);
    const TRenderFrame *indi = basicFrame(rs.IndiContents);
    const double x0 = paddingLeft(bg) + rs.LeftMargin;
    // Neighbours share the larger of the two margins instead of adding them: margins of 3 and 5
    // leave a gap of 5, not 8.
    const double gap = indi ? std::max(indi->MarginLeft(), indi->MarginRight()) : 0;
    ForgetRepPositions();
    qsizetype boxes = 0, measured = 0;
    for (int g = genmin; g <= genmax; ++g) boxes += Generation(g).size() + GenerationFam(g).size();
    const zolt::TLargeWork large(boxes >= AheadMinBoxes);
    // Measuring is the second tenth of the work, after building.
    auto tick = [&] { return pacer.Tick(20 + int(measured++ * 10 / std::max<qsizetype>(boxes, 1))); };
    // The display lists of plain person boxes are built on several threads first, in
    // the order of the loop below; texts the workers could not measure are measured in
    // that loop, as the font measurer serves one thread.
    std::vector<TLayoutRep *> aheadReps;
    std::vector<TPrebuiltList> aheadLists;
    // Below this size aheadReps stays empty and the loop further down measures every box from the
    // start.
    if (boxes >= AheadMinBoxes) {
        TBuildAheadCheck canBuild;
        // From the highest generation down, exactly as in the measuring loop, since the finished
        // lists are taken up in this order.
        for (int g = genmax; g >= genmin; --g)
            for (TRep *r : Generation(g))
                // Kinds derived from the person box answer paths of their own.
                if (r->contents && typeid(*r) == typeid(TIndiRep) && canBuild(r->contents))
                    aheadReps.push_back(static_cast<TLayoutRep *>(r));
        // Sized before the threads start, so the vector does not move while they write, and each
        // index belongs to one box only.
        aheadLists.resize(aheadReps.size());
        // The workers measure what the faces' filled glyph blocks allow.
        const TAheadMeasure measure = MakeAheadMeasure(
            destcanvas, destHorzDpmm, destVertDpmm, std::vector<const TRep *>(aheadReps.cbegin(), aheadReps.cend()));
        // A worker handles the boxes b up to but not including e and writes only to the slots of
        // that range, so the lists need no lock.
        zolt::ParallelFor(qsizetype(aheadReps.size()), 256, [&](qsizetype b, qsizetype e) {
            for (qsizetype k = b; k < e; ++k)
                BuildDisplayListAhead(*aheadReps[size_t(k)]->contents, aheadReps[size_t(k)], false,
                                      aheadLists[size_t(k)], &measure);
        });
    }
    size_t nextAhead = 0;
    for (int g = genmax; g >= genmin; --g) {
        double x = x0;
        for (TRep *r : Generation(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            rep->page = 1;
            rep->posx = x;
            TPrebuiltList *prebuilt = nullptr;
            // The next prepared box either is this one or comes later, so one comparison is
            // enough. The index moves on even if measuring is then skipped, which keeps boxes and
            // lists in step.
            if (nextAhead < aheadReps.size() && aheadReps[nextAhead] == rep) prebuilt = &aheadLists[nextAhead++];
            if (rep->contents && !tick()) measure(*rep->contents, rep, false, prebuilt);
            x += rep->dx + gap;
        }
        x = x0;
        for (TRep *r : GenerationFam(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            rep->page = 1;
            rep->posx = x;
            if (rep->contents && !tick()) measure(*rep->contents, rep, false);
            x += rep->dx + 1;
        }
        NumberRepPositions(Generation(g));
        NumberRepPositions(GenerationFam(g));
    }
    numpages = 1;
    // Set before the test for cancelling, so that a drawing call for page 1 after a cancelled
    // layout does not start it all over.
    preparedpages = 1;
    // A cancelled layout ends here; the caller throws the chart away.
    if (pacer.Cancelled()) return;
    CheckCrosslinks();
    time_layouter = zolt::Clock::now() - t0;
    t0 = zolt::Clock::now();
    Balancer();
    time_balancer = zolt::Clock::now() - t0;
    if (pacer.Cancelled()) return;
    t0 = zolt::Clock::now();
    Router();
    time_router = zolt::Clock::now() - t0;
}

// One counter, declared outside the loops, serves all lines of the chart from the lowest
// generation up. The call needs its namespace because this method hides the free function of the
// same name. The result of Tick is not used, so a cancelled run still finishes this loop.
void TGraphTree::CheckCrosslinks()
{
    int count = 0;
    for (int g = genmin; g <= genmax; ++g)
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            pacer.Tick(30);
            if (c->style) zolt::CheckCrosslinks(*c->style, *c, count);
        }
}

// Passes the same arc centre to every line that has a style; lines without one keep the points
// they have.
void TGraphTree::CalcConnectorPoints(double arccenterx, double arccentery)
{
    for (int g = genmin; g <= genmax; ++g)
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            pacer.Tick(95);
            if (c->style) Calc(*c->style, *c, arccenterx, arccentery);
        }
}

// Derives the sheet from the placed boxes, with the arguments as lower limits, then fits header,
// footer and background to it. Needs the three page-wide reps, so CreateHeaderAndFooter must have
// run. It may shift all boxes and lines to the right.
void TGraphTree::CalcTreeSize(double minwidth, double minheight)
{
    const TRenderSettings &rs = *rendersettings;
    const TRenderFrame *bg = basicFrame(rs.BackgroundContents);
    const TRenderFrame *fam = basicFrame(rs.MarriageContents);
    float w = float(minwidth);
    for (int g = genmin; g <= genmax; ++g) {
        const TRepList &row = Generation(g);
        // The last person box is taken as the rightmost of its row, so the row has to be ordered
        // from left to right. Family frames are all looked at instead.
        if (!row.isEmpty()) {
            auto *last = static_cast<TLayoutRep *>(row.last());
            w = std::max(w, float(last->posx + last->dx + paddingRight(bg)));
        }
        for (TRep *r : GenerationFam(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            w = std::max(w, float(rep->posx + rep->dx + paddingRight(bg)));
        }
    }
    float h = float(minheight);
    // Only the row of genmin sets the height, as it is taken to be the lowest on the sheet.
    for (TRep *r : Generation(genmin)) {
        auto *rep = static_cast<TLayoutRep *>(r);
        h = std::max(h, float(rep->posy + rep->dy + paddingBottom(bg)));
    }
    for (TRep *r : GenerationFam(genmin)) {
        auto *rep = static_cast<TLayoutRep *>(r);
        h = std::max(h, float(rep->posy + rep->dy + marginBottom(fam) + paddingBottom(bg)));
    }
    // Both indexes store horizontal positions, which may change below.
    drawIndex.reset();
    lineIndex.reset();
    width = w;
    height = h;
    const double headerRight = rs.LeftMargin + headerrep->dx;
    const double footerRight = rs.LeftMargin + footerrep->dx;
    // A header or footer wider than the chart widens the sheet, and the chart is centred in it.
    // From a width of 200, a header ending at 300 gives d = 50, and a footer ending at 340 adds
    // 20: the shift of 70 is half of the 140 gained.
    if (headerRight > width || footerRight > width) {
        double d = 0;
        if (headerRight > width) {
            d = (headerRight - width) / 2;
            width = headerRight;
        }
        if (footerRight > width) {
            d += (footerRight - width) / 2;
            width = footerRight;
        }
        for (int g = genmin; g <= genmax; ++g) {
            for (TRepList *l : {&Generation(g), &GenerationFam(g)})
                for (TRep *r : *l) static_cast<TLayoutRep *>(r)->posx += d;
            for (TRep *r : Connectors(g)) {
                auto *c = static_cast<TConnectorRep *>(r);
                // A line keeps its points and its bounding box apart. Both have to move, or the
                // clipping while drawing would test the old place.
                for (auto &p : c->pointlist) p.x += d;
                c->posx += d;
            }
        }
    }
    for (TOutputRep *r : {headerrep.get(), footerrep.get(), backgroundrep.get()})
        r->dx = width - rs.LeftMargin;
    backgroundrep->dy = height - backgroundrep->posy;
    // The footer starts where the chart ends, and height grows by the footer only afterwards.
    footerrep->posy = height;
    // The widths have just changed, so the texts are arranged again. This comes before the
    // footer's height is added below.
    for (TOutputRep *r : {headerrep.get(), footerrep.get()})
        if (r->contents) Reflow(*r->contents, r, destcanvas, destHorzDpmm);
    height += footerrep->dy + rs.BottomMargin;
    width += rs.RightMargin;
}

// The first hit wins: generations from the lowest up, in each the persons, then the family frames,
// then the lines. Header, footer and background come last, since the background lies under the
// whole chart and would otherwise hide the boxes from the search.
TLayoutRep *TGraphTree::RepAt(int pg, double x, double y)
{
    for (int g = genmin; g <= genmax; ++g)
        for (TRepList *l : {&Generation(g), &GenerationFam(g), &Connectors(g)})
            for (TRep *r : *l) {
                auto *rep = static_cast<TLayoutRep *>(r);
                if (rep->PtInRep(pg, x, y)) return rep;
            }
    for (TOutputRep *r : {headerrep.get(), footerrep.get(), backgroundrep.get()})
        if (r && r->PtInRep(pg, x, y)) return r;
    return nullptr;
}

// Empties the three result lists first, so nothing from an earlier call remains, and visits the
// reps in the same order as RepAt.
void TGraphTree::RepsIn(int pg, double ax, double ay, double adx, double ady,
                        QList<TLayoutRep *> &repl, QList<TRenderFont *> &fontl,
                        QList<TRenderContents *> &fontcontentsl)
{
    repl.clear();
    fontl.clear();
    fontcontentsl.clear();
    for (int g = genmin; g <= genmax; ++g)
        for (TRepList *l : {&Generation(g), &GenerationFam(g), &Connectors(g)})
            for (TRep *r : *l)
                CollectRepInRect(static_cast<TLayoutRep *>(r), pg, ax, ay, adx, ady, repl, fontl,
                                 fontcontentsl);
    for (TOutputRep *r : {headerrep.get(), footerrep.get(), backgroundrep.get()})
        if (r) CollectRepInRect(r, pg, ax, ay, adx, ady, repl, fontl, fontcontentsl);
}

// Entries can be nil where the settings lack such contents, and keep their place in the list.
QList<TRenderContents *> TGraphTree::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    return {rs.HeaderContents.get(),   rs.FooterContents.get(),   rs.BackgroundContents.get(),
            rs.IndiContents.get(),     rs.MarriageContents.get(), rs.SubHeaderContents.get()};
}

// The caller owns the list. A person with several boxes is entered once, at the lowest generation
// in which it appears.
TIndividuals *TGraphTree::GetIndexList()
{
    auto *list = new TIndividuals;
    for (int g = genmin; g <= genmax; ++g)
        for (TRep *r : Generation(g))
            if (auto *rep = dynamic_cast<TIndiRep *>(r)) list->AddUnique(rep->indi);
    return list;
}

// Records the starting person and the layout settings, not the boxes, so the chart has to be built
// again from the bookmark. The identifiers are given after the person is appended, because that
// call works on the finished list.
std::unique_ptr<TBookmark> TGraphTree::CreateBookmark()
{
    auto bm = std::make_unique<TGraphOutputBookmark>();
    bm->graphtype = graphtype;
    bm->graphindis = std::make_unique<TIndividuals>();
    if (startindi) bm->graphindis->append(startindi);
    GiveBookmarkUIDs(bm->graphindis.get());
    bm->includeintoc = book != nullptr && bookincludeintoc;
    bm->indexto = -1;
    rendersettings->SaveToXMLstring(bm->Layout, true);
    return bm;
}

namespace
{
// Circles and line widths reach this far around the points of a line.
constexpr double kLineMargin = 5;

bool hasArc(const TConnectorRep &c)
{
    for (const TConnectorPoint &p : c.pointlist)
        if (p.isarc) return true;
    return false;
}

// The bounding box of a line is known and holds the whole drawing: arcs bulge beyond
// their points.
bool lineBoxHolds(const TConnectorRep &c)
{
    // A size still at its initial -1 fails the test, so such a line is drawn without clipping
    // rather than lost.
    return c.dx >= 0 && c.dy >= 0 && !hasArc(c);
}
} // namespace

// Cuts the horizontal extent of the chart into strips of equal width and notes in each the reps
// that touch it. The entries are positions in reps, which is filled in drawing order, all lines
// before all boxes; drawCandidates relies on that to restore the order.
void TGraphTree::makeDrawIndex()
{
    auto index = std::make_unique<TDrawIndex>();
    std::vector<std::pair<double, double>> spans; // x extent of each rep; NaN: always
    for (int g = genmin; g <= genmax; ++g)
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            index->reps.push_back(c);
            spans.push_back(lineBoxHolds(*c) ? std::pair(c->posx - kLineMargin, c->posx + c->dx + kLineMargin)
                                             : std::pair(double(NAN), double(NAN)));
        }
    for (int g = genmin; g <= genmax; ++g)
        for (TRepList *l : {&Generation(g), &GenerationFam(g)})
            for (TRep *r : *l) {
                auto *rep = static_cast<TLayoutRep *>(r);
                index->reps.push_back(rep);
                spans.push_back({rep->MinX(), rep->MaxX()});
            }
    double lo = INFINITY, hi = -INFINITY;
    for (const auto &[a, b] : spans)
        if (std::isfinite(a) && std::isfinite(b)) {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    // With a strip width of 100, an extent from 0 to 1050 gives 11.5, cut to 11 strips, the last
    // of which starts at 1000. The limit of a million bounds the memory for extreme extents.
    const size_t count = std::isfinite(lo) ? size_t(std::min((hi - lo) / index->strip + 1, 1e6)) : 0;
    index->x0 = std::isfinite(lo) ? lo : 0;
    index->strips.resize(count);
    for (size_t i = 0; i < spans.size(); ++i) {
        const auto [a, b] = spans[i];
        // Reps without a usable extent become candidates for every piece, so none is missed.
        if (!std::isfinite(a) || !std::isfinite(b) || !count) {
            index->always.push_back(int(i));
            continue;
        }
        // Clamping keeps a right edge that falls beyond the last strip inside the array. A wide
        // rep is entered in each strip from first to last.
        const size_t first = size_t(std::clamp((a - index->x0) / index->strip, 0.0, double(count - 1)));
        const size_t last = size_t(std::clamp((b - index->x0) / index->strip, 0.0, double(count - 1)));
        for (size_t k = first; k <= last; ++k) index->strips[k].push_back(int(i));
    }
    drawIndex = std::move(index);
}

// Collects the reps whose strips meet the range minx to maxx. False means the index is of no use
// and the caller must take all reps; out is then unchanged. drawIndex must exist.
bool TGraphTree::drawCandidates(std::vector<TLayoutRep *> &out) const
{
    const TDrawIndex &ix = *drawIndex;
    const double n = double(ix.strips.size());
    // Written as a negation so that NaN limits are refused along with an empty range.
    if (!(minx <= maxx)) return false;
    const double a = std::floor((minx - ix.x0) / ix.strip), b = std::floor((maxx - ix.x0) / ix.strip);
    // Once more than half of the strips are wanted, visiting everything is simpler. Of 10 strips,
    // 2 to 6 are five and pass; 2 to 7 are six and do not.
    if (b - a + 1 > n / 2) return false;
    std::vector<int> places = ix.always;
    for (double k = std::max(a, 0.0); k <= std::min(b, n - 1); ++k) {
        const std::vector<int> &s = ix.strips[size_t(k)];
        places.insert(places.end(), s.begin(), s.end());
    }
    // Sorting the positions brings back the drawing order, and removing equal neighbours leaves a
    // rep that spans several strips only once, so it is not drawn twice.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    out.clear();
    out.reserve(places.size());
    for (int i : places) out.push_back(ix.reps[size_t(i)]);
    return true;
}

// Draws the background first, then header and footer, then all lines, then the boxes, so that
// boxes cover the line ends. Without a canvas the layout is still prepared, but nothing is drawn.
void TGraphTree::Render(double zoom, bool showselection, bool hideshadows)
{
    PreparePage(destpage);
    if (!destcanvas) return;
    TCanvas &canvas = *destcanvas;
    for (TOutputRep *r : {backgroundrep.get(), headerrep.get(), footerrep.get()})
        if (r && r->contents)
            ::Render(*r->contents, canvas, destHorzDpmm, destVertDpmm, zoom, offx, offy, r, true,
                     showselection, hideshadows);
    // Lines far outside the visible region are not drawn: a large chart has a hundred
    // thousand of them.
    auto drawLine = [&](TConnectorRep &c) {
        if (c.page != destpage || !c.style) return;
        if (lineBoxHolds(c) && (c.posx - kLineMargin > maxx || c.posx + c.dx + kLineMargin < minx ||
                                c.posy - kLineMargin > maxy || c.posy + c.dy + kLineMargin < miny))
            return;
        zolt::Render(*c.style, canvas, destHorzDpmm, destVertDpmm, zoom, offx, offy, c, true, showselection,
                     false);
    };
    auto drawBox = [&](TLayoutRep &rep) {
        if (!rep.contents || rep.MinX() > maxx || rep.MaxX() < minx || rep.MinY() > maxy || rep.MaxY() < miny)
            return;
        ::Render(*rep.contents, canvas, destHorzDpmm, destVertDpmm, zoom, offx, offy, &rep, false, showselection,
                 hideshadows);
    };
    // A large chart drawn a piece at a time (the preview's tiles) visits only the reps
    // near the piece; the order of drawing stays: all lines, then each row's boxes.
    constexpr qsizetype kIndexFrom = 2000;
    qsizetype reps = 0;
    // Counting stops as soon as the limit is reached, as only that matters.
    for (int g = genmin; g <= genmax && reps < kIndexFrom; ++g)
        reps += Connectors(g).size() + Generation(g).size() + GenerationFam(g).size();
    if (reps >= kIndexFrom) {
        // Built at the first large drawing and kept for the following pieces until the layout
        // changes.
        if (!drawIndex) makeDrawIndex();
        std::vector<TLayoutRep *> near;
        if (drawCandidates(near)) {
            for (TLayoutRep *r : near) {
                if (auto *c = dynamic_cast<TConnectorRep *>(r)) drawLine(*c);
                else drawBox(*r);
            }
            return;
        }
    }
    for (int g = genmin; g <= genmax; ++g)
        for (TRep *r : Connectors(g)) drawLine(*static_cast<TConnectorRep *>(r));
    for (int g = genmin; g <= genmax; ++g)
        for (TRepList *l : {&Generation(g), &GenerationFam(g)})
            for (TRep *r : *l) drawBox(*static_cast<TLayoutRep *>(r));
}

// Draws only what meets the rectangle in pdfpiece, held as left, top, right, bottom. If the lines
// could be joined, it uses the joined pieces and the strips of lineIndex; otherwise it falls back
// on drawIndex and tests each line and box.
void TGraphTree::renderPDFPiece(TPrintPDF &PDF)
{
    const double x0 = pdfpiece[0], y0 = pdfpiece[1], x1 = pdfpiece[2], y1 = pdfpiece[3];
    const zolt::TConnectorClip piece{x0, y0, x1, y1};
    auto lineMeets = [&](const TConnectorRep &c) {
        return !lineBoxHolds(c) || !(c.posx - kLineMargin > x1 || c.posx + c.dx + kLineMargin < x0 ||
                                     c.posy - kLineMargin > y1 || c.posy + c.dy + kLineMargin < y0);
    };
    auto boxMeets = [&](const TLayoutRep &r) {
        return !(r.MinX() > x1 || r.MaxX() < x0 || r.MinY() > y1 || r.MaxY() < y0);
    };
    if (!lineIndex) makeLineIndex();
    if (lineIndex->joined) {
        // The lines joined, then the boxes, each visited only by the pages near it.
        const TLineIndex &ix = *lineIndex;
        // The second argument is taken by value because the strip entries are added to it. Without
        // strips it is returned as it stands, sorted: makeLineIndex has then put every box into
        // always.
        auto near = [&](const std::vector<std::vector<int>> &strips, std::vector<int> places) {
            if (!strips.empty()) {
                // Beyond the reach of PieceMeets (a circle's number, a wide line).
                constexpr double reach = 2 * kLineMargin + 10;
                const double n = double(strips.size());
                const double a = std::max(0.0, std::floor((x0 - reach - ix.x0) / ix.strip));
                const double b = std::min(n - 1, std::floor((x1 + reach - ix.x0) / ix.strip));
                for (double k = a; k <= b; ++k) {
                    const std::vector<int> &strip = strips[size_t(k)];
                    places.insert(places.end(), strip.begin(), strip.end());
                }
            }
            std::sort(places.begin(), places.end());
            places.erase(std::unique(places.begin(), places.end()), places.end());
            return places;
        };
        for (int i : near(ix.strips, {}))
            if (zolt::PieceMeets(ix.pieces[size_t(i)], piece)) zolt::RenderPDF(ix.pieces[size_t(i)], PDF, piece);
        for (int i : near(ix.boxStrips, ix.always)) {
            TLayoutRep *r = ix.boxes[size_t(i)];
            if (r->contents && boxMeets(*r)) ::RenderPDF(*r->contents, PDF, r, false);
        }
        return;
    }
    // Each of the many pages of a large chart visits only the reps near it, in the
    // order of the whole drawing: all lines, then each row's boxes.
    std::vector<TLayoutRep *> near;
    bool indexed = false;
    if (!drawIndex) makeDrawIndex();
    {
        // drawCandidates reads the visible range of the chart, so the piece is put there for the
        // call and the former values are restored straight after.
        const double keep[4] = {minx, miny, maxx, maxy};
        minx = x0, miny = y0, maxx = x1, maxy = y1;
        indexed = drawCandidates(near);
        minx = keep[0], miny = keep[1], maxx = keep[2], maxy = keep[3];
    }
    // A piece too wide for the index takes all reps, which are already in drawing order.
    if (!indexed) near = drawIndex->reps;
    for (TLayoutRep *r : near) {
        if (auto *c = dynamic_cast<TConnectorRep *>(r)) {
            if (c->style && lineMeets(*c)) zolt::RenderPDF(*c->style, PDF, *c, true, &piece);
        } else if (r->contents && boxMeets(*r)) {
            ::RenderPDF(*r->contents, PDF, r, false);
        }
    }
}

// Joining works only if every line with a style has a known box and no arc. Otherwise joined stays
// false, and the index is stored all the same, so that later pages do not repeat the test.
void TGraphTree::makeLineIndex()
{
    auto index = std::make_unique<TLineIndex>();
    std::vector<const TConnectorRep *> lines;
    bool joinable = true;
    for (int g = genmin; g <= genmax && joinable; ++g)
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            if (!c->style) continue;
            joinable = joinable && lineBoxHolds(*c);
            lines.push_back(c);
        }
    if (joinable) {
        index->joined = true;
        index->pieces = zolt::JoinConnectorSteps(lines);
        std::vector<std::pair<double, double>> boxSpans;
        for (int g = genmin; g <= genmax; ++g)
            for (TRepList *l : {&Generation(g), &GenerationFam(g)})
                for (TRep *r : *l) {
                    auto *rep = static_cast<TLayoutRep *>(r);
                    index->boxes.push_back(rep);
                    boxSpans.push_back({rep->MinX(), rep->MaxX()});
                }
        double lo = INFINITY, hi = -INFINITY;
        for (const zolt::TLinePiece &p : index->pieces) lo = std::min(lo, p.x0), hi = std::max(hi, p.x1);
        for (const auto &[a, b] : boxSpans)
            if (std::isfinite(a) && std::isfinite(b)) lo = std::min(lo, a), hi = std::max(hi, b);
        const size_t count =
            std::isfinite(lo) && std::isfinite(hi) ? size_t(std::min((hi - lo) / index->strip + 1, 1e6)) : 0;
        index->x0 = std::isfinite(lo) ? lo : 0;
        index->strips.resize(count);
        index->boxStrips.resize(count);
        // Enters item i in all strips between a and b. False means that it has no finite extent or
        // that there are no strips; boxes refused this way go into always.
        auto place = [&](std::vector<std::vector<int>> &strips, size_t i, double a, double b) {
            if (!std::isfinite(a) || !std::isfinite(b) || !count) return false;
            const size_t first = size_t(std::clamp((a - index->x0) / index->strip, 0.0, double(count - 1)));
            const size_t last = size_t(std::clamp((b - index->x0) / index->strip, 0.0, double(count - 1)));
            for (size_t k = first; k <= last; ++k) strips[k].push_back(int(i));
            return true;
        };
        for (size_t i = 0; i < index->pieces.size(); ++i)
            place(index->strips, i, index->pieces[i].x0, index->pieces[i].x1);
        for (size_t i = 0; i < boxSpans.size(); ++i)
            if (!place(index->boxStrips, i, boxSpans[i].first, boxSpans[i].second)) index->always.push_back(int(i));
    }
    lineIndex = std::move(index);
}

// Writes the chart as one SVG document. The sheet size goes into the opening tag, so PreparePage
// has to run before that tag is written. A width of 254 mm becomes 254 * 96 / 25.4 = 960 units in
// the view box. Here the lines of a generation come just before its boxes, not all lines first as
// on the canvas.
void TGraphTree::RenderSVG(QIODevice &out)
{
    out.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"
              "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.0//EN\" "
              "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">");
    PreparePage(destpage);
    // The view box is in user units (96 per inch), so that millimetre coordinates of the
    // elements map onto the sheet.
    out.write("<svg width=\"" + svgNumber(width) + "mm\" height=\"" + svgNumber(height) +
              "mm\" xmlns=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 " +
              svgNumber(width * 96 / 25.4) + " " + svgNumber(height * 96 / 25.4) + "\">");
    for (TOutputRep *r : {backgroundrep.get(), headerrep.get(), footerrep.get()})
        if (r && r->contents) ::RenderSVG(*r->contents, out, r);
    for (int g = genmin; g <= genmax; ++g) {
        OutputHost().ProcessPendingEvents();
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            if (c->style) zolt::RenderSVG(*c->style, out, *c);
        }
        for (TRepList *l : {&Generation(g), &GenerationFam(g)})
            for (TRep *r : *l) {
                auto *rep = static_cast<TLayoutRep *>(r);
                if (rep->contents) ::RenderSVG(*rep->contents, out, rep);
            }
    }
    out.write("</svg>");
}

// Writes page-wide parts and boxes only; the connector lines are left out of this format.
void TGraphTree::RenderHTML(QIODevice &out)
{
    PreparePage(destpage);
    for (TOutputRep *r : {backgroundrep.get(), headerrep.get(), footerrep.get()})
        if (r && r->contents) ::RenderHTML(*r->contents, out, r);
    for (int g = genmin; g <= genmax; ++g) {
        OutputHost().ProcessPendingEvents();
        for (TRepList *l : {&Generation(g), &GenerationFam(g)})
            for (TRep *r : *l) {
                auto *rep = static_cast<TLayoutRep *>(r);
                if (rep->contents) ::RenderHTML(*rep->contents, out, rep);
            }
    }
}

// Draws the whole chart, or only one piece of it if pdfpiece is set. The page-wide parts come
// before that choice, so they are drawn for each piece.
void TGraphTree::RenderPDF(TPrintPDF &PDF, const QStringList &)
{
    PreparePage(destpage);
    for (TOutputRep *r : {backgroundrep.get(), headerrep.get(), footerrep.get()})
        if (r && r->contents) ::RenderPDF(*r->contents, PDF, r, true);
    // A right edge left of the left edge stands for no piece.
    if (pdfpiece[2] >= pdfpiece[0]) {
        renderPDFPiece(PDF);
        return;
    }
    for (int g = genmin; g <= genmax; ++g) {
        // Reports the share of generations already finished: in a range of -1 to 3, g = 1 has two
        // of five behind it and shows 40. The divisor is at least 1, and the last generation
        // starts below 100.
        OutputHost().UpdateProgress(
            int(std::lround(double(g - genmin) / double(genmax - genmin + 1) * 100)),
            QString::number(g));
        OutputHost().ProcessPendingEvents();
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            if (c->style) zolt::RenderPDF(*c->style, PDF, *c, true);
        }
        for (TRepList *l : {&Generation(g), &GenerationFam(g)})
            for (TRep *r : *l) {
                auto *rep = static_cast<TLayoutRep *>(r);
                if (rep->contents) ::RenderPDF(*rep->contents, PDF, rep, false);
            }
    }
}
