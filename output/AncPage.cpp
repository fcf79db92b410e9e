/*
 * Spreads an ancestor chart over pages that each start with one person and hold a fixed number of
 * generations. Build works through a queue of page roots; a person in the last column who has
 * parents to show gets a second box, which is queued as the root of a later page. All boxes and
 * lines sit in one flat list in page order, and FPageStart marks where each page begins. Layout
 * follows page by page on request in PreparePage, and VisitPage hands a finished page to the
 * drawing code. Slots given out in Build decide the vertical places in layoutPage.
 */
#include "output/AncPage.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "output/BlockLayout.h"
#include "output/BlockRender.h"
#include "output/OutputHost.h"
#include "output/PersonLists.h"
#include "output/PrintPDF.h"
#include "templates/Parser.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cmath>

using namespace zolt;

namespace
{

// Kekule numbers stop here so that doubling never overflows a signed 64-bit value.
constexpr qint64 kKekuleMax = 4611686018427387903; // 2^62 - 1
constexpr int txPagesCutShort = 30508;
constexpr double kColumnGap = 2.0;      // mm between columns
constexpr double kSlotGap = 0.5;        // mm between slots
constexpr double kInterleaveIndent = 10; // mm per stacked generation
constexpr double kCornerShift = 5;       // mm: lines that meet a box at its left corners

// Used with plus 0 for the father and 1 for the mother, so 6 leads to 12 and 13. A result of 0
// means no number and passes on to all further ancestors.
qint64 doubled(qint64 v, int plus)
{
    return v > 0 && v <= kKekuleMax ? 2 * v + plus : 0;
}

const TRenderFrame *basicFrame(const TRenderContents *c)
{
    return c ? c->basicframe.get() : nullptr;
}

// The frame the box is drawn with (conditional variants applied) draws something.
bool frameVisible(TLayoutRep *rep)
{
    const TRenderFrame *f = rep && rep->contents ? rep->contents->Frame(rep) : nullptr;
    return f && f->active();
}

// Just the first parent family is followed. With one father and one mother at most, the slots of a
// column can simply double from one generation to the next.
TFamily *firstParents(TIndividual *indi)
{
    return indi && indi->ChildOfFamilies.Count() > 0 ? indi->ChildOfFamilies.GetItem(0) : nullptr;
}

// A family without husband and wife counts as no parents, so that it does not open a page with
// nobody but its root.
bool hasParents(TIndividual *indi)
{
    const TFamily *f = firstParents(indi);
    return f && (f->Husband || f->wife);
}

QByteArray svgNumber(double v)
{
    return GeneralNumberText(static_cast<long double>(v)).toUtf8();
}

} // namespace

TAncPage::TAncPage(TIndividual *_startindi)
{
    startindi = _startindi;
    graphtype = gtAncestorsPage;
}

TAncPage::~TAncPage()
{
    // Frees the boxes while the members of this class still exist; the qualified name spells out
    // that no override is called from a destructor.
    TAncPage::Throw();
}

// The queue owns its boxes until Build takes them out and appends them to replist, so the two
// never delete the same box.
void TAncPage::freeQueue()
{
    qDeleteAll(FQueue);
    FQueue.clear();
}

void TAncPage::Throw()
{
    ForgetRelationSearch();
    ForgetRepPositions();
    FFrames.clear();
    // Lines first: they sit in the connector lists of the boxes they join.
    for (qsizetype i = replist.size() - 1; i >= 0; --i)
        if (dynamic_cast<TConnectorRep *>(replist[i])) {
            delete replist[i];
            // Going from the back, a removal does not shift the entries still to be checked.
            replist.removeAt(i);
        }
    FreeReps(replist);
    freeQueue();
    // Its keys are pointers to the boxes just freed. A stale entry could match a new box at the
    // same address.
    FSlot.clear();
    FPageStart.clear();
    FPageCount = 0;
    preparedpages = 0;
    numpages = -1;
}

// Drops the layout but keeps the boxes and their division into pages, so the next PreparePage
// starts again from page 1 without a new Build.
void TAncPage::ThrowDisplayLists()
{
    ForgetRelationSearch();
    FFrames.clear();
    for (TRep *r : replist) static_cast<TLayoutRep *>(r)->ThrowDisplayList();
    preparedpages = 0;
    numpages = -1;
    relayout = false;
}

// The box is given its list but not inserted into it; the caller appends or deletes it. An object
// of another type is freed and reported as null.
TIndiRep *TAncPage::newIndiRep(TIndividual *indi, TRenderContents *contents, TRepList *list)
{
    if (!indi) return nullptr;
    TRep *made = indi->createRep(contents, this, list, nullptr);
    auto *rep = dynamic_cast<TIndiRep *>(made);
    if (!rep) delete made;
    return rep;
}

void TAncPage::addConnector(int page, qsizetype connectorPos, TLayoutRep *rep1, TConnectorHotspot h1,
                            double xoff1, TLayoutRep *rep2, TConnectorHotspot h2, double xoff2,
                            TConnectorLinkType type)
{
    auto *c = new TConnectorRep(rendersettings->ConnectorStyle.get(), rep1, h1, xoff1, 0, rep2, h2, xoff2, 0,
                                type);
    c->parentoutput = this;
    c->parentlist = &replist;
    c->page = page;
    // Before the page's other boxes, so that they are drawn over the lines.
    replist.insert(connectorPos, c);
}

void TAncPage::Build()
{
    Throw();
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    // Ten generations is what one page's slot numbering holds; fewer than three
    // would open a page per person.
    FGenerationsPerPage =
        std::clamp(rs.GenerationLimitPerPage, MinGenerationsPerPage, MaxGenerationsPerPage);
    rs.GenerationLimitAncestors = std::clamp(rs.GenerationLimitAncestors, 0, 1000);
    const int N = FGenerationsPerPage;
    // With family frames each generation has its own column. Otherwise all but the last two
    // generations after the root's column share the left part of the page, stacked and indented: 5
    // per page give 3 stacked ones.
    FNumInterleaved = rs.CreateFamilyFrames ? 1 : N - 2;
    optionalfields = {ofGeneration, ofKekule};
    budgetExhausted = false;
    if (!startindi) return;

    TRenderContents *indiContents = rs.IndiContents.get();
    TRenderContents *lastColumnContents = rs.IndiContents2 ? rs.IndiContents2.get() : indiContents;
    TIndiRep *start = newIndiRep(startindi, indiContents, &replist);
    if (!start) return;
    start->kekule_nr = startkekule;
    start->kekule_internal = 1;
    start->generation = 0;
    // The start person is queued like any other page root, and the loop below gives it page 1.
    FQueue.append(start);

    auto condition = [this](TIndiRep *rep) {
        return CheckCondition([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); });
    };

    // One pass fills one page, and i is its number. Roots are taken in the order they were queued,
    // so the pages go up generation by generation.
    for (int i = 1; !FQueue.isEmpty(); ++i) {
        if (i > pageBudget) {
            budgetExhausted = true;
            break;
        }
        TIndiRep *root = FQueue.takeFirst();
        root->page = i;
        // Taken when the pages before are complete. Lines are inserted further back in the list
        // than this index, so the starts already stored stay right.
        FPageStart.push_back(replist.size());
        replist.append(root);
        FSlot.insert(root, 0);
        FPageCount = i;
        const qsizetype connectorPos = replist.size();
        const int rootgen = root->generation;
        bool lastAdded = true;
        QList<TIndiRep *> column{root};
        for (int j = 1; j <= N - 1; ++j) {
            // Column j holds generation j + rootgen. With a limit of 4 and a root in generation 3,
            // j = 1 is still filled and j = 2 ends the page. A column without new boxes ends it
            // too.
            if (!lastAdded || j + rootgen - 1 >= rs.GenerationLimitAncestors) break;
            if (rs.CreateGenerationHeaders) {
                auto *h = new TSubHeaderRep(0, QString::number(j + rootgen), rs.SubHeaderContents.get(), this,
                                            &replist);
                h->generation = j + rootgen;
                h->page = i;
                replist.append(h);
            }
            QList<TIndiRep *> next;
            // Children are visited in slot order and the father comes before the mother, so the
            // persons of a column enter the list with rising slots. layoutPage depends on that
            // order.
            for (TIndiRep *child : std::as_const(column)) {
                TFamily *fam = firstParents(child->indi);
                if (!fam) continue;
                const int slot = FSlot.value(child);
                TIndiRep *kept[2] = {nullptr, nullptr};
                TIndividual *parents[2] = {fam->Husband, fam->wife};
                for (int k = 0; k < 2; ++k) {
                    TIndiRep *p = newIndiRep(parents[k], j == N - 1 ? lastColumnContents : indiContents, &replist);
                    if (!p) continue;
                    p->page = i;
                    p->generation = child->generation + 1;
                    p->kekule_nr = doubled(child->kekule_nr, k);
                    p->kekule_internal = doubled(child->kekule_internal, k);
                    // The test needs the numbers and generation set above. A refused box is
                    // deleted, its slot stays empty and nobody beyond it is reached.
                    if (!condition(p)) {
                        delete p;
                        continue;
                    }
                    replist.append(p);
                    // The parents of slot 3 get slots 6 and 7, so a father stands in the upper and
                    // a mother in the lower half of their child's height.
                    FSlot.insert(p, 2 * slot + k);
                    next.append(p);
                    kept[k] = p;
                    (k == 0 ? child->father : child->mother) = p;
                    // In the last column a person whose parents are still within the limit gets a
                    // second box as the root of a later page. Both boxes carry the same numbers
                    // and point to each other; the page of the new one is set when it leaves the
                    // queue.
                    if (j + 1 == N && hasParents(p->indi) && j + rootgen < rs.GenerationLimitAncestors) {
                        TIndiRep *q = newIndiRep(p->indi, indiContents, &replist);
                        if (q) {
                            q->generation = p->generation;
                            q->kekule_nr = p->kekule_nr;
                            q->kekule_internal = p->kekule_internal;
                            q->point_to = p;
                            p->point_to = q;
                            FQueue.append(q);
                        }
                    }
                }
                TIndiRep *father = kept[0], *mother = kept[1];
                if (rs.CreateFamilyFrames && father && mother) {
                    auto *fr = new TFamRep(fam, father, mother, rs.MarriageContents.get(), this, &replist, nullptr);
                    fr->generation = father->generation;
                    fr->page = i;
                    replist.append(fr);
                    // If all three boxes have a drawn frame, the lines meet them in the middle.
                    // Without a frame they are moved to the left corners.
                    if (frameVisible(father) && frameVisible(mother) && frameVisible(fr)) {
                        addConnector(i, connectorPos, father, chBottomCenter, 0, fr, chTopCenter, 0, ltHusbandFamily);
                        addConnector(i, connectorPos, mother, chTopCenter, 0, fr, chBottomCenter, 0, ltWifeFamily);
                    } else {
                        addConnector(i, connectorPos, father, chBottomLeft, kCornerShift, fr, chTopLeft, kCornerShift,
                                     ltHusbandFamily);
                        addConnector(i, connectorPos, mother, chTopLeft, kCornerShift, fr, chBottomLeft, kCornerShift,
                                     ltWifeFamily);
                    }
                    addConnector(i, connectorPos, fr, chMidLeft, 0, child, chMidRight, 0, ltFamilyChild);
                } else {
                    // From column FNumInterleaved on the parents stand in a column to the right,
                    // so their line can go to the middle of the child's box. Between stacked
                    // generations it meets the child near the left corner, at half of the indent.
                    const bool direct = j >= FNumInterleaved && frameVisible(child);
                    if (father)
                        addConnector(i, connectorPos, father, chMidLeft, 0, child, direct ? chTopCenter : chTopLeft,
                                     direct ? 0 : kCornerShift, ltFatherChild);
                    if (mother)
                        addConnector(i, connectorPos, mother, chMidLeft, 0, child,
                                     direct ? chBottomCenter : chBottomLeft, direct ? 0 : kCornerShift, ltMotherChild);
                }
            }
            lastAdded = !next.isEmpty();
            column = next;
        }
        // No header for a generation nobody stands in.
        if (!lastAdded && !replist.isEmpty() && dynamic_cast<TSubHeaderRep *>(replist.last())) {
            // A page stops at the first empty column, so one header at most can be left over, and
            // it is the last entry.
            delete replist.takeLast();
        }
    }
    if (budgetExhausted) {
        // The boxes still waiting belong to no page and are not in replist, so they are freed
        // here.
        freeQueue();
        OutputHost().MessageBox(caption(1),
                                GetText(txPagesCutShort).replace(QStringLiteral("%d"), QString::number(pageBudget)));
    }
    preparedpages = 0;
    numpages = -1;
}

// Pages count from 1 while FPageStart counts from 0. A page ends where the next one starts, the
// last one at the end of the list; a number out of range gives an empty list.
QList<TLayoutRep *> TAncPage::PageReps(int p) const
{
    QList<TLayoutRep *> out;
    if (p < 1 || p > FPageCount) return out;
    const qsizetype from = FPageStart[size_t(p - 1)];
    const qsizetype to = p < FPageCount ? FPageStart[size_t(p)] : replist.size();
    for (qsizetype i = from; i < to; ++i) out.append(static_cast<TLayoutRep *>(replist[i]));
    return out;
}

// Null until layoutPage has made the frames of page p; the same holds for footer and background.
TOutputRep *TAncPage::PageHeader(int p) const
{
    return p >= 1 && size_t(p) <= FFrames.size() ? FFrames[size_t(p - 1)].header.get() : nullptr;
}
TOutputRep *TAncPage::PageFooter(int p) const
{
    return p >= 1 && size_t(p) <= FFrames.size() ? FFrames[size_t(p - 1)].footer.get() : nullptr;
}
TOutputRep *TAncPage::PageBackground(int p) const
{
    return p >= 1 && size_t(p) <= FFrames.size() ? FFrames[size_t(p - 1)].background.get() : nullptr;
}

void TAncPage::measure(TRenderContents &contents, TLayoutRep *rep, double maxdx, double maxdy,
                       bool removeEmptyLines, double forcedx)
{
    double dx = 0, dy = 0;
    Calc(contents, destcanvas, destHorzDpmm, destVertDpmm, rep, removeEmptyLines, maxdx, maxdy, dx, dy, forcedx);
    // A box is cut at its slot: what does not fit is dropped, never continued, so the
    // page's boxes keep their places in the list.
    delete rep->overflow;
    rep->overflow = nullptr;
    // A negative forcedx leaves the width to the contents, and the measured value is stored.
    if (forcedx < 0) rep->dx = dx;
    rep->dy = dy;
}

// Lays out the pages in order up to the one asked for. The page count stays at -1 until the last
// page is reached: with 3 pages and a request for 5, the loop ends after page 3 with numpages = 3.
void TAncPage::PreparePage(int PreparePage)
{
    if (PreparePage < preparedpages) return;
    const zolt::TDateTime t0 = zolt::Clock::now();
    while (preparedpages < PreparePage && numpages < 0) {
        const int p = preparedpages + 1;
        layoutPage(p);
        // An empty output still has its one page.
        if (p >= FPageCount) numpages = p;
        preparedpages = p;
    }
    time_layouter = zolt::Clock::now() - t0;
}

// The steps build on each other: page header and footer fix the height, generation headers reduce
// it, then persons take their slots, families go between the partners, and lines come last.
void TAncPage::layoutPage(int p)
{
    const TRenderSettings &rs = *rendersettings;
    width = paperwidth;
    height = paperheight;

    // Header, footer and background of the page.
    if (FFrames.size() < size_t(p)) FFrames.resize(size_t(p));
    // Taken after the resize, which may move the elements.
    PageFrame &frame = FFrames[size_t(p - 1)];
    auto make = [&](const std::unique_ptr<TRenderContents> &c) {
        auto rep = std::make_unique<TOutputRep>(this, nullptr, c.get());
        rep->page = p;
        if (c) measure(*c, rep.get(), printwidth, 0, true);
        else rep->dx = rep->dy = 0;
        return rep;
    };
    frame.header = make(rs.HeaderContents);
    frame.footer = make(rs.FooterContents);
    frame.background = make(rs.BackgroundContents);
    const double headerDY = frame.header->dy, footerDY = frame.footer->dy;
    frame.header->posx = rs.LeftMargin;
    frame.header->posy = rs.TopMargin;
    frame.header->dx = printwidth;
    frame.footer->posx = rs.LeftMargin;
    frame.footer->posy = paperheight - rs.BottomMargin - footerDY;
    frame.footer->dx = printwidth;
    frame.background->posx = rs.LeftMargin;
    frame.background->posy = rs.TopMargin + headerDY;
    frame.background->dx = printwidth;
    // The background fills what header and footer leave between the margins.
    frame.background->dy = paperheight - rs.TopMargin - rs.BottomMargin - headerDY - footerDY;

    const TRenderFrame *bg = basicFrame(rs.BackgroundContents.get());
    const double padL = bg ? bg->PaddingLeft() : 0, padR = bg ? bg->PaddingRight() : 0;
    const double padT = bg ? bg->PaddingTop() : 0, padB = bg ? bg->PaddingBottom() : 0;
    const double top = rs.TopMargin + headerDY + padT;
    const double AW = printwidth - padL - padR;
    const int N = FGenerationsPerPage;
    const int F = std::clamp(FNumInterleaved, 1, N);
    // F stacked generations count as one column, widened by their indents. For 180 mm, N = 5 and F
    // = 3 this is (180 - 20) / 3 - 2, about 51.3 mm.
    const double CW = N > 1 ? (AW - (F - 1) * kInterleaveIndent) / (N - F + 1) - kColumnGap : AW;
    // As the page was always laid out: the available height starts from the print
    // height although the top already counts the top margin. The generation headers'
    // room is taken off below, once they are measured.
    double AH = printheight - top - footerDY - padB;
    // With the same numbers the stacked generations start at 0, 10 and 20 mm, the next columns at
    // about 73.3 and 126.7 mm.
    auto xOffset = [&](int d) {
        return d <= F ? (d - 1) * kInterleaveIndent : (CW + kColumnGap) * (d - F) + (F - 1) * kInterleaveIndent;
    };
    // Column d has 2^(d-1) slots with gaps between them: 200 mm in column 3 give (200 - 1.5) / 4,
    // about 49.6 mm. AH is captured by reference, so calls after the header height is taken off
    // use the smaller value.
    auto slotHeight = [&](int d) {
        const double m = std::ldexp(1.0, std::clamp(d, 1, MaxGenerationsPerPage) - 1);
        return (AH - (m - 1) * kSlotGap) / m;
    };
    // Stacked generations share their space, so a box must not reach the one above or below it.
    // With F = 3 their 7 boxes have centres about an eighth of the height apart, which is the slot
    // height of column 4.
    auto boxLimit = [&](int d) { return d <= F ? slotHeight(F + 1) : slotHeight(d); };
    const double x0 = padL + rs.LeftMargin;

    const QList<TLayoutRep *> reps = PageReps(p);
    int lowest = INT_MAX;
    for (TLayoutRep *r : reps)
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) lowest = std::min(lowest, ir->generation);
    // Without any person on the page the first column stands for generation 0.
    if (lowest == INT_MAX) lowest = 0;
    auto columnOf = [&](int generation) { return std::clamp(generation - lowest + 1, 1, MaxGenerationsPerPage); };

    // Generation headers, from the last to the first; those of stacked columns stack.
    double headerBottom = top;
    double stacked = 0;
    for (qsizetype i = reps.size() - 1; i >= 0; --i) {
        auto *h = dynamic_cast<TSubHeaderRep *>(reps[i]);
        if (!h || !h->contents) continue;
        const int d = columnOf(h->generation);
        h->page = p;
        measure(*h->contents, h, CW, 0, true);
        h->dx = CW;
        h->posx = x0 + xOffset(d);
        h->posy = top;
        // Since the loop runs backwards, the header of the highest stacked generation is on top
        // and the lower ones follow beneath it.
        if (d <= F) {
            h->posy = top + stacked;
            stacked += h->dy;
        }
        headerBottom = std::max(headerBottom, h->posy + h->dy);
    }
    // The boxes start below the lowest header, so that stacked headers stay clear.
    const double HH = headerBottom - top;
    // The slots lie below the headers; without this the last slots would run off
    // the page whenever the headers are taller than the top margin.
    if (HH > 0) AH -= HH + kSlotGap;

    // Persons in slots, families between their partners.
    const double firstY = top + HH + kSlotGap;
    double cursor = firstY;
    int column = 0;
    int lastSlot = -1;
    for (TLayoutRep *r : reps) {
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
            const int d = columnOf(ir->generation);
            // A new generation starts again at the top. This relies on Build listing the persons
            // column by column.
            if (d != column) {
                column = d;
                cursor = firstY;
                lastSlot = -1;
            }
            const double SH = slotHeight(d);
            if (ir->contents) {
                // A box with a drawn frame takes the full column width so that the frames line up;
                // without one it keeps the width of its text.
                measure(*ir->contents, ir, CW, boxLimit(d), false, frameVisible(ir) ? CW : -1);
                ir->dy = std::min(ir->dy, boxLimit(d));
            }
            ir->posx = x0 + xOffset(d);
            const int slot = FSlot.value(ir, lastSlot + 1);
            // Slots without a person still take up room: from slot 1 to slot 4 the cursor skips
            // two slots.
            if (slot > lastSlot + 1) cursor += (SH + kSlotGap) * (slot - lastSlot - 1);
            ir->posy = cursor + (SH - ir->dy) / 2;
            cursor += SH + kSlotGap;
            lastSlot = slot;
        } else if (auto *fr = dynamic_cast<TFamRep *>(r)) {
            // Build appends a family after both partners, so their positions are known here.
            if (!fr->husb || !fr->wife) continue;
            const int d = columnOf(fr->generation);
            if (fr->contents)
                measure(*fr->contents, fr, CW, boxLimit(d), false, frameVisible(fr) ? CW : -1);
            fr->posx = fr->husb->posx;
            const double hc = fr->husb->posy + fr->husb->dy / 2, wc = fr->wife->posy + fr->wife->dy / 2;
            // Centres the frame between the middles of the partners: with middles at 40 and 80 and
            // a height of 10 it starts at 55.
            fr->posy = (hc + wc - fr->dy) / 2;
        }
    }

    // Lines, once the boxes stand.
    int crosslinks = 0;
    // A second pass is needed because the lines stand before most of their boxes in the list. The
    // crosslink count starts anew on each page.
    for (TLayoutRep *r : reps)
        if (auto *c = dynamic_cast<TConnectorRep *>(r); c && c->style) {
            zolt::CheckCrosslinks(*c->style, *c, crosslinks);
            zolt::Calc(*c->style, *c, 0, 0);
            c->page = p;
        }
}

QString TAncPage::caption(int page)
{
    (void)page;
    QString name;
    if (startindi) name = ListPersonName(startindi);
    return (GetText(10000) + u' ' + name + u' ' + GetText(10001)).trimmed();
}

bool TAncPage::VisitPage(int pg, const std::function<void(TLayoutRep *)> &fn) const
{
    // Prepared pages only: the frames are made when the page is laid out.
    if (!PageBackground(pg)) return false;
    // The background comes first so that everything after it is drawn on top.
    for (TOutputRep *r : {PageBackground(pg), PageHeader(pg), PageFooter(pg)}) fn(r);
    for (TLayoutRep *rep : PageReps(pg)) fn(rep);
    return true;
}

bool TAncPage::DrawnWithoutEmptyLines(const TLayoutRep *rep) const
{
    // Matches layoutPage, which measures the page header, footer and background with empty lines
    // removed; drawing them otherwise would not fit the measured heights.
    return dynamic_cast<const TOutputRep *>(rep) != nullptr;
}

void TAncPage::RenderSVG(QIODevice &out)
{
    const int page = std::max(destpage, 1);
    PreparePage(page);
    // The picture is collected in a buffer first, because the opening tag is written only when the
    // page proves to exist.
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    const bool known = VisitPage(page, [&](TLayoutRep *rep) {
        if (auto *c = dynamic_cast<TConnectorRep *>(rep)) {
            if (c->style) zolt::RenderSVG(*c->style, body, *c);
        } else if (rep->contents) {
            ::RenderSVG(*rep->contents, body, rep);
        }
    });
    // Nothing for a page the chart does not have: the caller says so, never an empty picture.
    if (!known) return;
    out.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"
              "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.0//EN\" "
              "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">");
    // Size is given in millimetres, the view box in units of 1/96 inch: a width of 210 mm becomes
    // about 793.7.
    out.write("<svg width=\"" + svgNumber(width) + "mm\" height=\"" + svgNumber(height) +
              "mm\" xmlns=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 " +
              svgNumber(width * 96 / 25.4) + " " + svgNumber(height * 96 / 25.4) + "\">");
    out.write(body.data());
    out.write("</svg>");
}

QList<TRenderContents *> TAncPage::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    // The pointers remain owned by the settings, and an entry is null where the layout lacks that
    // block, as Build allows for IndiContents2.
    return {rs.HeaderContents.get(), rs.FooterContents.get(),      rs.BackgroundContents.get(),
            rs.IndiContents.get(),   rs.IndiContents2.get(),       rs.SubHeaderContents.get(),
            rs.MarriageContents.get()};
}

void RegisterAncPage()
{
    SetGraphOutputCreator(gtAncestorsPage, [](const TGraphOutputArgs &args) {
        return std::unique_ptr<TGraphOutput>(new TAncPage(args.startindi));
    });
}
