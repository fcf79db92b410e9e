/*
 * Lays out a person's ancestors as half rings on a single page. Build fills the generation rows
 * through the inherited walk, with settings that give each ancestor a separate box, and puts a
 * header at both ends of the outer rows. PreparePage then measures the boxes, works out the ring
 * radii from the inside outwards, turns each box into its sector and finally fixes the ends of the
 * lines. The four ring arrays are shared with SpreadRings, which widens inner rings when a further
 * ring needs a larger radius.
 */
#include "output/AncFanChart.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "output/BlockLayout.h"
#include "output/PersonLists.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

double rad(double deg)
{
    return deg * kPi / 180;
}

// A layout may lack a contents block; callers then get null and count its margins as 0.
const TRenderFrame *frameOf(const std::unique_ptr<TRenderContents> &c)
{
    return c ? c->basicframe.get() : nullptr;
}
} // namespace

TAncFanChart::TAncFanChart(TIndividual *_startindi) : TAncDescTree(_startindi, atAncestors) {}

void TAncFanChart::Build()
{
    BuildCondition();
    preparedpages = 0;
    numpages = -1;
    budgetExhausted = false;
    if (!startindi) return;
    genmin = 0;
    optionalfields = {ofGeneration, ofKekule};
    TIndiRep *start = newIndiRep(startindi, 0, true);
    if (!start) return;
    Generation(0).append(start);
    indiCount = 1;
    start->kekule_nr = startkekule;
    start->kekule_internal = 1;
    TRenderSettings &rs = *rendersettings;
    // Each sector needs a box of its own, even for a person who appears twice, so the implex
    // handling of the layout is overridden before the walk.
    rs.ImplexHandling = ihCopy;
    rs.GenerationLimitAncestors = std::clamp(rs.GenerationLimitAncestors, 0, MaxRings);
    // No family frames, and just the first parent family: a ring has two sectors per box of the
    // ring inside it, with no room for a second pair of parents.
    AddAncestorsOf(start, atAncestors, false, true);
    // Must come before the headers are added, since it changes the contents of everything in the
    // outermost row.
    if (genmax > 1)
        for (TRep *r : Generation(genmax)) r->contents = rs.IndiContents2.get();
    if (rs.CreateGenerationHeaders)
        for (int g = genmin; g <= genmax; ++g) {
            auto header = [&] {
                auto *h = new TSubHeaderRep(0, QString::number(g), rs.SubHeaderContents.get(), this,
                                            &Generation(g));
                h->generation = g;
                h->page = 1;
                return h;
            };
            // The header at the front belongs to the left end of the half ring and the one at the
            // back to the right end. PreparePage tells them apart by this order.
            Generation(g).prepend(header());
            if (g > 0) Generation(g).append(header());
        }
}

// Raises the thinnest rings together until they reach the next thicker one, then goes on with the
// larger group. With thicknesses 10 and 14 and x = 6, ring 1 first grows by 4; the remaining 2 are
// split, and both end at 15. With n = 0 nothing happens.
void TAncFanChart::SpreadRings(int n, double x)
{
    // Thicknesses that differ by less than this count as equal, so that rounding cannot
    // keep the loop going with ever smaller steps.
    constexpr double kSame = 1e-9;
    for (int round = 0; x >= 0.1 && n > 0 && round < 1000; ++round) {
        double m = 1e300;
        for (int k = 1; k <= n; ++k) m = std::min(m, A[size_t(k)]);
        int c = 0;
        double m2 = 1e200;
        for (int k = 1; k <= n; ++k) {
            if (std::abs(A[size_t(k)] - m) <= kSame) ++c;
            else m2 = std::min(m2, A[size_t(k)]);
        }
        // Either the rest is shared out among the c thinnest rings, or they just rise to the next
        // thickness m2.
        const double d = c == n || c * (m2 - m) >= x ? x / c : m2 - m;
        for (int k = 1; k <= n; ++k) {
            if (std::abs(A[size_t(k)] - m) > kSame) continue;
            A[size_t(k)] += d;
            D[size_t(k)] += d;
            // A ring that grows keeps its inner radius and pushes all rings outside it outwards by
            // the same amount.
            for (int j = k + 1; j <= n; ++j) {
                C[size_t(j)] += d;
                D[size_t(j)] += d;
            }
            x -= d;
        }
    }
}

void TAncFanChart::PreparePage(int PreparePage)
{
    if (preparedpages >= PreparePage) return;
    zolt::TDateTime t0 = zolt::Clock::now();
    const TRenderSettings &rs = *rendersettings;
    // Needed before the rings are placed, as the height of the page header moves the chart down.
    CreateHeaderAndFooter();
    numpages = 1;
    preparedpages = 1;
    balancingCount = 0;
    const TRenderFrame *indi = frameOf(rs.IndiContents);
    const TRenderFrame *bg = frameOf(rs.BackgroundContents);
    const TRenderFrame *sub = frameOf(rs.SubHeaderContents);
    const double gapH = indi ? std::max(indi->MarginLeft(), indi->MarginRight()) : 0;
    const double gapV = indi ? indi->MarginTop() + indi->MarginBottom() : 0;
    const int rings = std::max(genmax, 0) + 1;
    A.assign(size_t(rings), 0);
    B.assign(size_t(rings), 0);
    C.assign(size_t(rings), 0);
    D.assign(size_t(rings), 0);
    zolt::ForgetRepPositions();
    for (int g = 0; g < rings; ++g) {
        const size_t k = size_t(g);
        for (TRep *r : Generation(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            rep->page = 1;
            rep->angledeg = 0;
            if (rep->contents) measure(*rep->contents, rep, false);
            else rep->dx = rep->dy = 0;
            // Boxes lie along the radius, so their width sets the thickness of the ring and their
            // height the room needed across it.
            A[k] = std::max(A[k], rep->dx);
            B[k] = std::max(B[k], rep->dy);
        }
        if (g == 0) {
            // The start box stands upright with the middle of its bottom edge on the centre, so
            // the radius reaches its upper corners: 60 wide and 40 high gives sqrt(40² + 30²) =
            // 50.
            D[0] = std::sqrt(B[0] * B[0] + A[0] / 2 * (A[0] / 2));
            continue;
        }
        const double rIn = D[k - 1] + gapV;
        const double alpha = 180.0 / std::ldexp(1.0, g);
        // The box height plus the gap must fit as a chord into the sector. In ring 1 the sector
        // has 90 degrees, so 20 mm need a radius of 10 / sin 45°, about 14.1 mm.
        const double rNeeded = (B[k] + gapH) / 2 / std::sin(rad(alpha / 2));
        if (rNeeded > rIn) SpreadRings(g - 1, rNeeded - rIn);
        C[k] = std::max(rIn, rNeeded);
        D[k] = C[k] + A[k];
    }
    for (int g = 0; g < rings; ++g)
        for (TRep *r : Generation(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            // The radii are final now. All boxes of a ring take its common size and their text is
            // set again for that width.
            rep->dx = A[size_t(g)];
            if (!dynamic_cast<TSubHeaderRep *>(rep)) rep->dy = B[size_t(g)];
            if (rep->contents) Reflow(*rep->contents, rep, destcanvas, destHorzDpmm);
        }

    const double top = (bg ? bg->PaddingTop() : 0) + rs.TopMargin + (headerrep ? headerrep->dy : 0);
    const double Dmax = D[size_t(rings - 1)];
    const double cx = (bg ? bg->PaddingLeft() : 0) + Dmax + rs.LeftMargin;
    const double cy = top + Dmax;
    const double headerY =
        cy + std::max(sub ? sub->MarginTop() : 0, indi ? indi->MarginBottom() : 0);
    for (int g = 0; g < rings; ++g) {
        const size_t k = size_t(g);
        const double s = std::ldexp(1.0, g), half = 90 / s, step = 180 / s;
        bool firstHeader = true;
        for (TRep *r : Generation(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            if (dynamic_cast<TSubHeaderRep *>(rep)) {
                if (g == 0) rep->posx = cx - rep->dx / 2;
                else rep->posx = firstHeader ? cx - D[k] : cx + C[k];
                firstHeader = false;
                rep->posy = headerY;
                rep->angledeg = 0;
                continue;
            }
            auto *ir = static_cast<TIndiRep *>(rep);
            if (g == 0) {
                rep->posx = cx - rep->dx / 2;
                rep->posy = cy - rep->dy;
                continue;
            }
            // Ring g holds the internal numbers from 2^g on, so in ring 2 number 6 has place 2.
            // With steps of 45 degrees and half a step of 22.5, its middle lies at 112.5 degrees,
            // counted from the left over the top.
            const double place = std::clamp(double(ir->kekule_internal) - s, 0.0, s - 1);
            const double a = place * step + half;
            const double ca = std::cos(rad(a)), sa = std::sin(rad(a));
            // In the right half a box starts at the inner radius and runs outwards, in the left
            // half it starts at the outer radius and runs inwards. That way no text stands on its
            // head.
            if (place / s >= 0.4999) {
                rep->posx = cx - ca * C[k] - sa * B[k] / 2;
                rep->posy = cy - sa * C[k] + ca * B[k] / 2;
                rep->angledeg = 180 - a;
            } else {
                rep->posx = cx - ca * D[k] + sa * B[k] / 2;
                rep->posy = cy - sa * D[k] - ca * B[k] / 2;
                rep->angledeg = -a;
            }
        }
    }

    // Everything up so that the topmost corner touches the top of the chart area.
    double highest = 1e100;
    for (int g = 0; g < rings; ++g)
        for (TRep *r : Generation(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            const double t = rad(rep->angledeg);
            const double w = rep->dx, h = rep->dy;
            // The four corners of the turned box; a positive angle lifts its right end.
            highest = std::min({highest, rep->posy, rep->posy - std::sin(t) * w,
                                rep->posy + std::cos(t) * h,
                                rep->posy - std::sin(t) * w + std::cos(t) * h});
        }
    if (highest < 1e100)
        for (int g = 0; g < rings; ++g)
            for (TRep *r : Generation(g)) static_cast<TLayoutRep *>(r)->posy -= highest - top;

    if (rs.ConnectorStyle) rs.ConnectorStyle->linkstyle = clFanline;
    for (int g = genmin; g <= genmax; ++g)
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            // Lines run from parent to child. A parent in the right half has its left end towards
            // the centre, one in the left half its right end.
            const bool leftTurned = c->rep1 && c->rep1->angledeg >= 0;
            c->hotspot1 = leftTurned ? chMidLeft : chMidRight;
            c->hotspot2 = leftTurned ? chMidRight : chMidLeft;
            // Lines of ring 1 end at the start box, which is not turned, so they meet it at the
            // top.
            if (g == 1) c->hotspot2 = chTopCenter;
        }
    time_layouter = zolt::Clock::now() - t0;
    t0 = zolt::Clock::now();
    CalcConnectorPoints(cx, cy);
    CalcTreeSize(2 * Dmax + rs.LeftMargin + rs.RightMargin + (bg ? bg->PaddingLeft() : 0) +
                     (bg ? bg->PaddingRight() : 0),
                 0);
    time_router = zolt::Clock::now() - t0;
}

QString TAncFanChart::caption(int page)
{
    (void)page;
    QString name;
    if (startindi)
        name = ListPersonName(startindi);
    return (GetText(10000) + u' ' + name + u' ' + GetText(10001)).trimmed();
}

QList<TRenderContents *> TAncFanChart::UsedContentsList()
{
    // No family frames are made here, so their contents drop out, while the outermost ring adds
    // its own.
    QList<TRenderContents *> l = TGraphTree::UsedContentsList();
    l.removeAll(rendersettings->MarriageContents.get());
    l.append(rendersettings->IndiContents2.get());
    return l;
}

void RegisterAncFanChart()
{
    SetGraphOutputCreator(gtAncestorsFan, [](const TGraphOutputArgs &args) {
        return std::unique_ptr<TGraphOutput>(new TAncFanChart(args.startindi));
    });
}
