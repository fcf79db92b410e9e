/*
 * Works out the lines that join the boxes of a family chart and draws them on a canvas, in a PDF
 * or as SVG. CheckCrosslinks decides whether a link is too irregular for a plain line. Calc then
 * reads that verdict and turns the two ends and the style into a list of page points in
 * millimetres, plus a bounding box and a colour, so the check has to come before it. WalkRoute
 * turns the points into segments, rounded corners and circles, which the canvas and PDF renderers
 * draw, while RenderSVG builds one path straight from the points. For paged PDF output,
 * JoinConnectorSteps first merges lines that lie on top of each other.
 */
#include "output/Connector.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/PointerIndex.h"
#include "output/DrawHelpers.h"
#include "output/FrameRender.h"
#include "output/PrintPDF.h"
#include "templates/Layout.h"
#include "templates/LayoutText.h"

#include <QIODevice>
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace
{

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kCircleMM = 2; // radius of a cross-link circle and its gap

// Enters the connector in the box's own list, which is created on first use. A null end, or one
// that is neither a person nor a family box, is passed over, so the connector is then known from
// its other end at most.
void attach(TLayoutRep *end, TConnectorRep *c)
{
    std::unique_ptr<TRepList> *list = nullptr;
    if (auto *i = dynamic_cast<TIndiRep *>(end))
        list = &i->connectors;
    else if (auto *f = dynamic_cast<TFamRep *>(end))
        list = &f->connectors;
    if (!list) return;
    if (!*list) *list = std::make_unique<TRepList>();
    (*list)->append(c);
}

bool isPartnerLink(TConnectorLinkType t)
{
    return t == ltHusbandFamily || t == ltWifeFamily;
}
bool isParentLink(TConnectorLinkType t)
{
    return t == ltFamilyChild || t == ltFatherChild || t == ltMotherChild;
}

// Calls f for the connectors in the list. A box that never got a connector has a null list and
// counts as empty; entries of other kinds are skipped.
template <typename F> void forConnectors(const TRepList *list, F f)
{
    if (!list) return;
    for (TRep *r : *list)
        if (auto *c = dynamic_cast<TConnectorRep *>(r)) f(*c);
}

// A shift of 0.0001 mm or less in both x and y counts as the same point, which keeps zero-length
// strokes out of the output.
bool differs(tdoublepoint a, tdoublepoint b)
{
    return std::fabs(a.x - b.x) > 0.0001 || std::fabs(a.y - b.y) > 0.0001;
}

// pt moved 2 mm toward q: along x when the x values differ, else along y.
tdoublepoint toward(tdoublepoint pt, tdoublepoint q)
{
    // The x axis wins even when y differs as well. From (10, 5) toward (30, 5) the result is (12,
    // 5); toward (10, 40) it is (10, 7).
    if (std::fabs(pt.x - q.x) > 0.0001)
        return {q.x > pt.x ? pt.x + kCircleMM : pt.x - kCircleMM, pt.y};
    return {pt.x, q.y > pt.y ? pt.y + kCircleMM : pt.y - kCircleMM};
}

tdoublepoint at(const TConnectorPoint &p)
{
    return {p.x, p.y};
}

// The signed change of direction at pt, brought into -pi .. pi. Page y runs down, so a positive
// turn is clockwise as seen: going right and then down gives +pi/2.
double turnOf(tdoublepoint prevstop, tdoublepoint pt, tdoublepoint nextstart)
{
    double t = zolt::VectorAngle(nextstart.x - pt.x, nextstart.y - pt.y) -
               zolt::VectorAngle(pt.x - prevstop.x, pt.y - prevstop.y);
    while (t > kPi)
        t -= 2 * kPi;
    while (t <= -kPi)
        t += 2 * kPi;
    return t;
}

// A page point in the box's own frame (u right, v down along the box).
tdoublepoint local(const TLayoutRep &rep, double u, double v)
{
    // A positive angle turns the box counter-clockwise about its top-left corner. At 90 degrees, u
    // = 10 and v = 0 lands 10 mm above that corner.
    const double a = rep.angledeg * kDeg;
    return {rep.posx + std::cos(a) * u + std::sin(a) * v,
            rep.posy - std::sin(a) * u + std::cos(a) * v};
}

// Device pixels are ints: a value that does not fit is not drawn.
bool pixel(double v, int &out)
{
    // The range is tested on the double first, because rounding a value that long long can't hold
    // has no defined result. On failure out keeps its old value, which callers rely on for their
    // defaults.
    if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return false;
    const long long r = std::llround(v);
    if (r > INT_MAX || r < INT_MIN) return false;
    out = int(r);
    return true;
}

} // namespace

// Registers the new connector with the boxes at both ends, which is how the link counts and
// SharePartnerFamily below find it. The page comes from the first box and is set again by Calc.
TConnectorRep::TConnectorRep(TRenderConnector *ARenderConnector, TLayoutRep *ARep1,
                             TConnectorHotspot AHotspot1, double Axoff1, double Ayoff1,
                             TLayoutRep *ARep2, TConnectorHotspot AHotspot2, double Axoff2,
                             double Ayoff2, TConnectorLinkType Alinktype)
    : TLayoutRep(nullptr, nullptr, nullptr, nullptr), style(ARenderConnector), linktype(Alinktype),
      rep1(ARep1), rep2(ARep2), hotspot1(AHotspot1), hotspot2(AHotspot2), xoff1(Axoff1),
      yoff1(Ayoff1), xoff2(Axoff2), yoff2(Ayoff2)
{
    if (rep1) page = rep1->page;
    attach(rep1, this);
    // A connector from a box to itself must appear only once in that box's list, or it would be
    // counted twice.
    if (rep2 != rep1) attach(rep2, this);
}

TConnectorRep::TConnectorRep(TRenderConnector *ARenderConnector, TLayoutRep *ARep1,
                             TConnectorHotspot AHotspot1, TLayoutRep *ARep2,
                             TConnectorHotspot AHotspot2, TConnectorLinkType Alinktype)
    : TConnectorRep(ARenderConnector, ARep1, AHotspot1, 0, 0, ARep2, AHotspot2, 0, 0, Alinktype)
{
}

// Hit test for the circles of a cross-link, in page millimetres. It tests a square of 4 x 4 mm
// around each circle's centre, edges included, so the corners just outside the circle hit too.
// Connectors not marked unusual never hit.
bool TConnectorRep::nearCircle(double x, double y, bool startsOnly) const
{
    if (!unusual) return false;
    for (const TConnectorPoint &p : pointlist) {
        if (!(p.xrefstart || (!startsOnly && p.xrefend))) continue;
        if (std::fabs(p.x - x) <= kCircleMM && std::fabs(p.y - y) <= kCircleMM) return true;
    }
    return false;
}

// Only the circles react to a point; the lines between the boxes do not.
bool TConnectorRep::PtInRep(int, double x, double y) const
{
    return nearCircle(x, y, false);
}
// Accepts the circle on the first box's side alone, so a caller can tell which of the two was hit.
bool TConnectorRep::PtInXrefStart(int, double x, double y) const
{
    return nearCircle(x, y, true);
}

// With no points this gives 1e30 and maxx gives -1e30, an inverted range that leaves a running
// minimum or maximum over several connectors unchanged.
double TConnectorRep::minx() const
{
    double m = 1e30;
    for (const TConnectorPoint &p : pointlist)
        m = std::min(m, p.x);
    return m;
}

double TConnectorRep::maxx() const
{
    double m = -1e30;
    for (const TConnectorPoint &p : pointlist)
        m = std::max(m, p.x);
    return m;
}

int LiveConnectorCount()
{
    return zolt::TInstanceCounter<zolt::counted_name::TConnectorRep>::live();
}

namespace zolt
{

// The page position of one of nine anchor points, turned along with the box. For a box at (100,
// 50) of 40 x 20 mm, chBottomCenter is (120, 70) unturned and (120, 30) at 90 degrees. An unlisted
// value falls back to the top-left corner.
tdoublepoint HotspotPoint(const TLayoutRep &rep, TConnectorHotspot hotspot)
{
    const double w = rep.dx, h = rep.dy;
    switch (hotspot) {
    case chBottomLeft:
        return local(rep, 0, h);
    case chBottomCenter:
        return local(rep, w / 2, h);
    case chBottomRight:
        return local(rep, w, h);
    case chMidLeft:
        return local(rep, 0, h / 2);
    case chCenter:
        return local(rep, w / 2, h / 2);
    case chMidRight:
        return local(rep, w, h / 2);
    case chTopLeft:
        return local(rep, 0, 0);
    case chTopCenter:
        return local(rep, w / 2, 0);
    case chTopRight:
        return local(rep, w, 0);
    }
    return local(rep, 0, 0);
}

double PointDistance(tdoublepoint a, tdoublepoint b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The direction from a to b as seen on the page, counter-clockwise from the right, from 0 up to 2
// pi. The y difference is flipped for this, so straight down is 3 pi / 2, whereas VectorAngle on
// raw page differences gives pi / 2. Don't mix the two.
double PointDirection(tdoublepoint a, tdoublepoint b)
{
    double d = VectorAngle(b.x - a.x, a.y - b.y);
    if (d < 0) d += 2 * kPi;
    return d;
}

double VectorAngle(double x, double y)
{
    if (x == 0 && y == 0) return 0;
    // atan2 returns -pi for a negative x with y = -0.0; mapping it to pi gives one direction a
    // single value.
    return std::atan2(y, x) == -kPi ? kPi : std::atan2(y, x);
}

// Counts the links that arrive at this person as a child: the child is the second end, so links to
// the person's own children, where it is rep1, don't count.
bool HasSeveralParentLinks(const TIndiRep *rep)
{
    if (!rep) return false;
    int n = 0;
    forConnectors(rep->connectors.get(), [&](const TConnectorRep &c) {
        if (c.rep2 == rep && isParentLink(c.linktype)) ++n;
    });
    return n > 1;
}

// Unlike the parent count, this ignores which end the person is on, because a partner link belongs
// to the person either way.
bool HasSeveralPartnerLinks(const TIndiRep *rep)
{
    if (!rep) return false;
    int n = 0;
    forConnectors(rep->connectors.get(), [&](const TConnectorRep &c) {
        if (isPartnerLink(c.linktype)) ++n;
    });
    return n > 1;
}

// Goes from a over its partner links to each family, and from there over the family's partner
// links in search of b. forConnectors can't stop early, so the shared flag makes the remaining
// calls return at once.
bool SharePartnerFamily(const TIndiRep *a, const TIndiRep *b)
{
    if (!a || !b) return false;
    bool shared = false;
    forConnectors(a->connectors.get(), [&](const TConnectorRep &c) {
        if (shared || !isPartnerLink(c.linktype)) return;
        auto *fam = dynamic_cast<const TFamRep *>(c.rep1 == a ? c.rep2 : c.rep1);
        if (!fam) return;
        forConnectors(fam->connectors.get(), [&](const TConnectorRep &d) {
            if (isPartnerLink(d.linktype) && (d.rep1 == b || d.rep2 == b)) shared = true;
        });
    });
    return shared;
}

namespace
{
// One index for the whole process, from a box's address to its last known list position. It is
// filled and emptied by the functions below, and its numbers are hints that RepPosition verifies.
TPointerIndex<int> &numbered()
{
    static TPointerIndex<int> positions;
    return positions;
}
} // namespace

// The box's index in its parent list, or -1 without a box or a list. A stored number is trusted
// only if that slot still holds this very box; after an insertion or removal the check fails and
// the list is searched instead. Stale numbers therefore cost time but don't give a wrong position.
int RepPosition(const TLayoutRep *rep)
{
    if (!rep || !rep->parentlist) return -1;
    const TRepList &list = *rep->parentlist;
    if (const int *at = numbered().find(rep)) {
        const int p = *at;
        if (p >= 0 && p < list.size() && list.at(p) == rep) return p;
    }
    return int(list.indexOf(const_cast<TLayoutRep *>(rep)));
}

// Stores the positions of a whole list in one pass, so that later RepPosition calls need no
// search. Numbers from other lists stay, and a box numbered before gets its new position.
void NumberRepPositions(const TRepList &list)
{
    auto &positions = numbered();
    for (int i = 0; i < list.size(); ++i) {
        if (int *at = positions.find(list.at(i))) *at = i;
        else positions.insert(list.at(i), i);
    }
}

// Afterwards RepPosition searches the lists again until they are renumbered.
void ForgetRepPositions()
{
    numbered().clear();
}

// Marks links that can't be drawn as a plain line. A parent is expected exactly one generation
// number above the child: 3 to 2 is ordinary, 3 to 1 becomes a cross-link. Each cross-link takes
// the next value of crosslinkcount as its label, so one counter has to run through all connectors
// of a chart to keep the labels distinct.
void CheckCrosslinks(const TRenderConnector &, TConnectorRep &rep, int &crosslinkcount)
{
    rep.unusual = false;
    auto mark = [&] {
        ++crosslinkcount;
        rep.infostr = QString::number(crosslinkcount);
        rep.unusual = true;
    };
    auto *i1 = dynamic_cast<TIndiRep *>(rep.rep1);
    auto *i2 = dynamic_cast<TIndiRep *>(rep.rep2);
    auto *f1 = dynamic_cast<TFamRep *>(rep.rep1);
    auto *f2 = dynamic_cast<TFamRep *>(rep.rep2);
    if (i1 && i2) {
        if (i1->generation != i2->generation + 1) mark();
    } else if (f1 && i2) {
        if (f1->generation != i2->generation + 1) mark();
    } else if (i1 && f2) {
        // Partners stand in the same generation as their family; any difference makes a numbered
        // cross-link.
        if (i1->generation != f2->generation) {
            mark();
            return;
        }
        // The box is linked as a partner, but the family names someone else. It gets the
        // cross-link route with a fixed text and uses up no number.
        if (f2->husb != i1 && f2->wife != i1) {
            rep.infostr = QStringLiteral("CONNECTION-MISMATCH");
            rep.unusual = true;
            return;
        }
        // A family with one partner has nobody to sit beside.
        TIndiRep *partner = f2->husb == i1 ? f2->wife : f2->husb;
        if (!partner) return;
        const int c = RepPosition(i1), n = RepPosition(partner);
        // Neighbours, and people with a single partner link, need no look at the boxes in between.
        if (std::abs(c - n) <= 1 || !HasSeveralPartnerLinks(i1)) return;
        rep.infostr.clear();
        const int size = i1->parentlist ? int(i1->parentlist->size()) : 0;
        // Checks the boxes strictly between the two partners: for positions 2 and 5 these are 3
        // and 4. Someone who shares a family with i1, such as another spouse, may stand there; any
        // other person leaves a warning in infostr. unusual stays false, so the route keeps the
        // style's own shape.
        for (int p = std::min(c, n) + 1; p < std::max(c, n); ++p) {
            if (p < 0) continue;
            // n is a position in the partner's own list, which may be another and longer one than
            // i1's.
            if (p >= size) {
                rep.infostr = QStringLiteral("WEIRD MARLINK!!");
                break;
            }
            auto *between = dynamic_cast<TIndiRep *>(i1->parentlist->at(p));
            if (between && !SharePartnerFamily(i1, between))
                rep.infostr = QStringLiteral("WEIRD MARLINK");
        }
    }
}

namespace
{

// Any relation besides genetic and unsecured takes the adopted colour.
TColor relationColor(const TRenderConnector &s, TChildRelation r)
{
    switch (r) {
    case csGenetic:
        return s.linecolorChild;
    case csUnsecured:
        return s.linecolorChildUnsecured;
    default:
        return s.linecolorAdopted;
    }
}

// Leaves the colour alone when a person or family behind an end is missing.
void calcColor(const TRenderConnector &s, TConnectorRep &rep)
{
    auto *child = dynamic_cast<TIndiRep *>(rep.rep2);
    switch (rep.linktype) {
    case ltHusbandFamily:
    case ltWifeFamily: {
        auto *f = dynamic_cast<TFamRep *>(rep.rep2);
        if (!f || !f->fam) return;
        switch (f->fam->MarriageStatus) {
        case msMarried:
            rep.color = s.linecolorMarried;
            break;
        case msUnmarried:
            rep.color = s.linecolorUnmarried;
            break;
        case msDivorced:
            rep.color = s.linecolorDivorced;
            break;
        case msUnsecured:
            rep.color = s.linecolorMarriageUnsecured;
            break;
        default:
            rep.color = s.linecolorMarriageUnknown;
            break;
        }
        return;
    }
    case ltFatherChild:
    case ltMotherChild: {
        auto *parent = dynamic_cast<TIndiRep *>(rep.rep1);
        if (!parent || !parent->indi || !child || !child->indi) return;
        rep.color = relationColor(s, child->indi->getparentrel(parent->indi));
        return;
    }
    case ltFamilyChild: {
        auto *f = dynamic_cast<TFamRep *>(rep.rep1);
        if (!f || !f->fam || !child || !child->indi) return;
        const TIndividual *h = f->fam->Husband, *w = f->fam->wife;
        // A missing partner has no say in the relation.
        const TChildRelation rH = child->indi->getparentrel(h ? h : w);
        const TChildRelation rW = child->indi->getparentrel(w ? w : h);
        // Where the two relations differ, unsecured wins over everything and genetic gives way to
        // the other. If neither is genetic or unsecured, the husband's relation stands.
        TChildRelation r = rH;
        if (rW != rH) {
            if (rH == csUnsecured || rW == csUnsecured)
                r = csUnsecured;
            else if (rH == csGenetic)
                r = rW;
        }
        rep.color = relationColor(s, r);
        return;
    }
    case ltUnknown:
        return;
    }
}

} // namespace

// Builds the route from the first box to the second and replaces any earlier one. unusual, and
// hinty and hinty2 for the styles that use them, must be set beforehand. If an end is missing, the
// connector is left exactly as it was.
void Calc(const TRenderConnector &s, TConnectorRep &rep, double arccenterx, double arccentery)
{
    if (!rep.rep1 || !rep.rep2) return;
    TConnectorPointList &pts = rep.pointlist;
    pts.clear();
    const tdoublepoint h1 = HotspotPoint(*rep.rep1, rep.hotspot1),
                       h2 = HotspotPoint(*rep.rep2, rep.hotspot2);
    const tdoublepoint S{h1.x + rep.xoff1, h1.y + rep.yoff1}, E{h2.x + rep.xoff2, h2.y + rep.yoff2};
    // The returned reference serves to set flags at once; don't keep it across another add, which
    // can move the points.
    auto add = [&](double x, double y) -> TConnectorPoint & {
        TConnectorPoint p;
        p.x = x;
        p.y = y;
        pts.push_back(p);
        return pts.back();
    };
    add(S.x, S.y);
    const bool toFamily = dynamic_cast<TFamRep *>(rep.rep2) != nullptr;
    // A cross-link overrides the chosen style with the route that has two circles.
    switch (rep.unusual ? clDirect : s.linkstyle) {
    // A stub at each end with a circle, and a gap between the circles. With S.x = 20 and E.x =
    // 100, the first stub goes to hinty and ends in a circle at x = 30. A person is reached from a
    // circle at x = 100, straight in line with E; a family from a circle at x = 90, with one more
    // corner at x = 100. WalkRoute expects the xrefend point right after the xrefstart point.
    case clDirect:
        add(S.x, rep.hinty);
        add(E.x > S.x ? S.x + 10 : S.x - 10, rep.hinty).xrefstart = true;
        add(toFamily ? (S.x > E.x ? E.x + 10 : E.x - 10) : E.x, rep.hinty2).xrefend = true;
        if (toFamily) add(E.x, rep.hinty2);
        break;
    case clPerpendicularVFirst:
        add(S.x, E.y);
        break;
    case clPerpendicularHFirst:
        add(E.x, S.y);
        break;
    case clHorizontalCenter:
        // The comparisons depend on the order of the enum: the bottom hotspots come first and the
        // top ones lie next to each other. From a top or bottom edge the crossbar runs halfway, at
        // y = 50 for ends at 40 and 60; from the sides or the centre the line goes straight to E.
        if (rep.hotspot1 <= chBottomRight ||
            (rep.hotspot1 >= chTopLeft && rep.hotspot1 <= chTopRight)) {
            const double m = (S.y + E.y) / 2;
            add(S.x, m);
            add(E.x, m);
        }
        break;
    // Connectors given the same hinty share one crossbar, which JoinConnectorSteps can later
    // merge.
    case clHintedY:
        add(S.x, rep.hinty);
        add(E.x, rep.hinty);
        break;
    case clFanline: {
        const TRenderContents *b1 = rep.rep1->contents, *b2 = rep.rep2->contents;
        // Only the start point is in the list by now, so WalkRoute yields no steps. Position,
        // size, page and colour keep their former values.
        if (!b1 || !b1->basicframe || !b2 || !b2->basicframe)
            return; // no block: the route stops here
        // The margins lead the line straight out of the first box and straight into the second
        // before it bends. The first box's bottom margin and the second's top margin are used,
        // whichever sides the hotspots are on.
        const double m1 = b1->basicframe->FMarginBottom, m2 = b2->basicframe->FMarginTop;
        const TLayoutRep &r1 = *rep.rep1, &r2 = *rep.rep2;
        if (rep.hotspot1 == chMidRight) {
            const tdoublepoint p = local(r1, r1.dx + m1, r1.dy / 2);
            add(p.x, p.y);
        } else if (rep.hotspot1 == chMidLeft) {
            const tdoublepoint p = local(r1, -m1, r1.dy / 2);
            add(p.x, p.y);
        }
        tdoublepoint p;
        bool added = true;
        if (rep.hotspot2 == chMidRight)
            p = local(r2, r2.dx + m2, r2.dy / 2);
        else if (rep.hotspot2 == chMidLeft)
            p = local(r2, -m2, r2.dy / 2);
        else if (rep.hotspot2 == chTopCenter)
            p = local(r2, r2.dx / 2, -m2);
        else
            added = false;
        if (added) {
            TConnectorPoint &q = add(p.x, p.y);
            q.isarc = true;
            q.arccenterx = arccenterx;
            q.arccentery = arccentery;
        }
        break;
    }
    }
    add(E.x, E.y);

    // The connector's own box becomes the bounds of its points. A straight horizontal line thus
    // has dy = 0.
    double x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    for (const TConnectorPoint &p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    rep.posx = x0;
    rep.posy = y0;
    rep.dx = x1 - x0;
    rep.dy = y1 - y0;
    rep.page = rep.rep1->page;
    calcColor(s, rep);
}

// Finds the arc that rounds the corner at pt: where the incoming line stops, where the outgoing
// one starts, and the centre. From (0, 0) over (10, 0) to (10, 20) with radius 2, these are (8,
// 0), (10, 2) and (8, 2). Where no arc fits, the radius is 0 and all three points equal pt, which
// gives a sharp corner.
void CalcArcEnds(const TRenderConnector &s, tdoublepoint prevpt, tdoublepoint pt,
                 tdoublepoint nextpt, double &radius, tdoublepoint &arccenter,
                 tdoublepoint &prevstop, tdoublepoint &nextstart)
{
    prevstop = nextstart = arccenter = pt;
    radius = std::isfinite(s.lineradius) ? std::max(0.0, double(s.lineradius)) : 0.0;
    const double l1 = PointDistance(prevpt, pt), l2 = PointDistance(pt, nextpt);
    if (!std::isfinite(l1 + l2)) {
        radius = 0;
        return;
    }
    // The radius is at most half of either segment, so two right-angled corners on one segment
    // can't overlap: a 3 mm segment cuts a radius of 2 to 1.5. A segment of length 0 makes the
    // radius 0, and the test further down then returns before anything is divided by l1 or l2.
    if (l1 < 2 * radius) radius = l1 / 2;
    if (l2 < 2 * radius) radius = l2 / 2;
    const double c = PointDirection(prevpt, pt), d = PointDirection(pt, nextpt);
    double e = d - c;
    // Both directions lie between 0 and 2 pi, so their difference can be a full turn off. From 0
    // to 3 pi / 2 is really a turn of -pi / 2.
    if (e < -kPi) e += 2 * kPi;
    if (e > kPi) e -= 2 * kPi;
    // Nearly straight on, or turning back on itself: the fillet would lie at infinity.
    if (std::fabs(e) < 0.01 || std::fabs(e) > kPi - 0.01 || radius <= 0) {
        radius = 0;
        return;
    }
    // t is the distance from the corner to the points where the arc touches the lines. f is the
    // length of the steps back along the way in and forward along the way out that together reach
    // the centre. At a right angle both equal the radius.
    const double t = std::fabs(radius * std::tan(e / 2)), f = std::fabs(radius / std::sin(e));
    // The page directions in and out, from the segments themselves: exact on the axes.
    const double uix = (pt.x - prevpt.x) / l1, uiy = (pt.y - prevpt.y) / l1;
    const double uox = (nextpt.x - pt.x) / l2, uoy = (nextpt.y - pt.y) / l2;
    prevstop = {pt.x - t * uix, pt.y - t * uiy};
    nextstart = {pt.x + t * uox, pt.y + t * uoy};
    arccenter = {pt.x - f * uix + f * uox, pt.y - f * uiy + f * uoy};
}

// Cuts the route into pieces to draw, in page millimetres. Fewer than two points give none. With a
// clip, pieces clearly outside it are left out, but those that remain are whole and not trimmed. A
// corner comes before the segment that leads up to it.
std::vector<TConnectorStep> WalkRoute(const TRenderConnector &s, const TConnectorRep &rep,
                                      const TConnectorClip *clip)
{
    std::vector<TConnectorStep> steps;
    const TConnectorPointList &p = rep.pointlist;
    if (p.empty()) return steps;
    // What a step draws stays within the box of its points, but for a circle's arrow
    // and number.
    constexpr double margin = 3 * kCircleMM;
    auto meets = [&](std::initializer_list<tdoublepoint> pts) {
        if (!clip) return true;
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const tdoublepoint &q : pts) {
            x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
        return !(x0 - margin > clip->x1 || x1 + margin < clip->x0 || y0 - margin > clip->y1 ||
                 y1 + margin < clip->y0);
    };
    // A box placed at no finite position leaves its pieces out, so that no renderer sees them.
    auto push = [&](const TConnectorStep &st, std::initializer_list<tdoublepoint> box) {
        // One test covers ten values, since a single infinity or NaN makes the sum non-finite.
        // JoinConnectorSteps depends on this: NaN coordinates would break the ordering of its map
        // and set.
        if (std::isfinite(st.a.x + st.a.y + st.b.x + st.b.y + st.pt.x + st.pt.y + st.center.x +
                          st.center.y + st.radius + st.angle) &&
            meets(box))
            steps.push_back(st);
    };
    // cur is where the next segment begins. Each pass sets prevstop, where that segment ends, and
    // nextstart, which becomes cur for the following one.
    tdoublepoint cur = at(p[0]), nextstart = cur, prevstop;
    for (size_t i = 1; i < p.size(); ++i) {
        const tdoublepoint pt = at(p[i]);
        const bool last = i + 1 == p.size();
        // The line stops at the edge of the circle, 2 mm short of its centre.
        if (p[i].xrefstart) {
            prevstop = toward(pt, cur);
        } else if (p[i].xrefend) {
            // Moving cur to the circle suppresses the segment from the first circle, because cur
            // and prevstop are then equal. The line goes on from the circle's edge toward the next
            // point.
            cur = pt;
            prevstop = pt;
            nextstart = last ? pt : toward(pt, at(p[i + 1]));
        } else if (!last && !meets({at(p[i - 1]), pt, at(p[i + 1])})) {
            // Neither segment at this corner meets the clip: its ends are not needed.
            prevstop = nextstart = pt;
        } else if (!last) {
            TConnectorStep corner{TConnectorStep::Corner, {}, {}, pt, {}, 0, 0};
            CalcArcEnds(s, at(p[i - 1]), pt, at(p[i + 1]), corner.radius, corner.center, prevstop,
                        nextstart);
            corner.a = prevstop;
            corner.b = nextstart;
            push(corner, {corner.a, pt, corner.b});
        } else {
            prevstop = nextstart = pt;
        }
        if (differs(cur, prevstop)) push({TConnectorStep::Segment, cur, prevstop, {}, {}, 0, 0}, {cur, prevstop});
        if (p[i].xrefstart || p[i].xrefend) {
            // The arrow tip points toward the other circle.
            const TConnectorPoint *to = p[i].xrefstart ? (last ? nullptr : &p[i + 1]) : &p[i - 1];
            // Measured in page coordinates with y down, so renderers can add the cosine to x and
            // the sine to y directly.
            const double B = to ? VectorAngle(to->x - pt.x, to->y - pt.y) : 0;
            push({TConnectorStep::Circle, {}, {}, pt, {}, 0, B}, {pt});
        }
        cur = nextstart;
    }
    return steps;
}

// Draws on a canvas. A page value becomes a pixel as value * dots per mm * zoom + offset: 50 mm at
// 4 dots per mm, zoom 2 and offset 10 is pixel 410. If the first point doesn't fit an int, nothing
// is drawn; later on only the pieces that don't fit are dropped.
void Render(const TRenderConnector &s, TCanvas &canvas, double horzdpmm, double vertdpmm,
            double zoom, double offx, double offy, TConnectorRep &rep, bool, bool showselection,
            bool hidecircle)
{
    if (rep.pointlist.empty()) return;
    auto px = [&](tdoublepoint p, QPoint &out) {
        int x, y;
        if (!pixel(p.x * horzdpmm * zoom + offx, x) || !pixel(p.y * vertdpmm * zoom + offy, y))
            return false;
        out = QPoint(x, y);
        return true;
    };
    QPoint first;
    if (!px(at(rep.pointlist.front()), first)) return;
    const bool marks = s.selected && showselection;
    if (marks) DrawPositionMark(canvas, first.x(), first.y());
    int width = 0;
    // linewidth counts tenths of a millimetre: 5 at 4 dots per mm and zoom 1 is 2 pixels. A
    // negative or unusable width becomes 0.
    if (!pixel(s.linewidth / 10.0 * zoom * vertdpmm, width) || width < 0) width = 0;
    canvas.setPen(rep.color, width, TPenStyle::Solid);
    auto line = [&](tdoublepoint a, tdoublepoint b) {
        QPoint pa, pb;
        if (!px(a, pa) || !px(b, pb)) return;
        canvas.moveTo(pa.x(), pa.y());
        canvas.lineTo(pb.x(), pb.y());
    };
    auto square = [&](tdoublepoint c, double r, QRect &out) {
        QPoint tl, br;
        if (!px({c.x - r, c.y - r}, tl) || !px({c.x + r, c.y + r}, br)) return false;
        // Built from a size because QRect's two-corner constructor counts both corners as inside
        // and would come out one pixel larger each way.
        out = QRect(tl, QSize(br.x() - tl.x(), br.y() - tl.y()));
        return true;
    };
    // 9 points at zoom 1. When the zoom is so small that this rounds to 0, the numbers are left
    // out.
    int fontSize = 0;
    pixel(zoom * 9, fontSize);
    for (const TConnectorStep &st : WalkRoute(s, rep)) {
        switch (st.kind) {
        case TConnectorStep::Segment:
            line(st.a, st.b);
            break;
        case TConnectorStep::Corner: {
            QRect sq;
            if (!square(st.center, st.radius, sq)) break;
            // Below 7 pixels the arc is replaced by a straight line between its ends.
            if (sq.width() < 7 || sq.height() < 7) {
                if (differs(st.a, st.b)) line(st.a, st.b);
                break;
            }
            QPoint a, b;
            if (!px(st.a, a) || !px(st.b, b)) break;
            // The canvas draws arcs counter-clockwise, so for a clockwise turn the ends are
            // swapped; otherwise the other three quarters of a right-angled corner's circle would
            // appear.
            if (turnOf(st.a, st.pt, st.b) > 0)
                canvas.arc(sq, b, a);
            else
                canvas.arc(sq, a, b);
            break;
        }
        case TConnectorStep::Circle: {
            QPoint c;
            if (!px(st.pt, c)) break;
            TCanvasFont f;
            f.name = QStringLiteral("Arial");
            f.size = fontSize;
            f.style = 0;
            f.color = clBlack;
            canvas.setFont(f);
            QRect sq;
            if (!hidecircle && square(st.pt, kCircleMM, sq)) canvas.ellipse(sq);
            if (fontSize != 0) {
                const QSize te = canvas.textExtent(rep.infostr);
                int tx, ty;
                // Centres the text on the circle. textOut takes the baseline, so it is set below
                // the centre by 0.7 of half the text height, or 7 pixels for a height of 20.
                if (pixel(c.x() - te.width() / 2.0, tx) && pixel(c.y() + 0.7 * te.height() / 2, ty))
                    canvas.textOut(tx, ty, rep.infostr);
            }
            if (!hidecircle) {
                const double B = st.angle;
                QPoint a, tip, b;
                // The arrowhead starts on the circle 10 degrees to either side of the direction
                // and meets 1 mm outside it. The 2 and 3 here go with kCircleMM and must change
                // along with it, also in drawStepPDF. It is drawn only if all three points fit.
                if (px({st.pt.x + 2 * std::cos(B + 10 * kDeg),
                        st.pt.y + 2 * std::sin(B + 10 * kDeg)},
                       a) &&
                    px({st.pt.x + 3 * std::cos(B), st.pt.y + 3 * std::sin(B)}, tip) &&
                    px({st.pt.x + 2 * std::cos(B - 10 * kDeg),
                        st.pt.y + 2 * std::sin(B - 10 * kDeg)},
                       b)) {
                    canvas.moveTo(a.x(), a.y());
                    canvas.lineTo(tip.x(), tip.y());
                    canvas.lineTo(b.x(), b.y());
                }
            }
            break;
        }
        }
    }
    QPoint lastPx;
    if (marks && px(at(rep.pointlist.back()), lastPx))
        DrawPositionMark(canvas, lastPx.x(), lastPx.y());
}

namespace
{
// Draws one step in PDF points, 72 to the inch of 25.4 mm. The line width isn't set here, so
// callers set pdf.LineWidth first.
void drawStepPDF(TPrintPDF &pdf, const TConnectorStep &st, const TConnectorRep &rep)
{
    const double k = 72 / 25.4;
    auto P = [&](double v) { return float(v * k); };
    switch (st.kind) {
    case TConnectorStep::Segment:
        pdf.DrawLine(P(st.a.x), P(st.a.y), P(st.b.x), P(st.b.y), rep.color);
        break;
    case TConnectorStep::Corner:
        // Besides the arc's ends, DrawArc gets the points halfway from each end to the corner: for
        // ends (8, 0) and (10, 2) with the corner at (10, 0) these are (9, 0) and (10, 1).
        pdf.DrawArc(P(st.a.x), P(st.a.y), P(st.b.x), P(st.b.y), P((st.a.x + st.pt.x) / 2), P((st.a.y + st.pt.y) / 2),
                    P((st.b.x + st.pt.x) / 2), P((st.b.y + st.pt.y) / 2), rep.color);
        break;
    case TConnectorStep::Circle: {
        const tdoublepoint c = st.pt;
        const double B = st.angle;
        pdf.DrawCircle(P(c.x), P(c.y), P(kCircleMM), rep.color);
        pdf.TextOut(P(c.x - 0.8), P(c.y + 1.0), rep.infostr, rep.color);
        const double tx = c.x + 3 * std::cos(B), ty = c.y + 3 * std::sin(B);
        pdf.DrawLine(P(c.x + 2 * std::cos(B + 10 * kDeg)), P(c.y + 2 * std::sin(B + 10 * kDeg)), P(tx), P(ty),
                     rep.color);
        pdf.DrawLine(P(tx), P(ty), P(c.x + 2 * std::cos(B - 10 * kDeg)), P(c.y + 2 * std::sin(B - 10 * kDeg)),
                     rep.color);
        break;
    }
    }
}

// A wide line reaches past the piece by half its width.
TConnectorClip widened(const TRenderConnector &s, const TConnectorClip &piece)
{
    // linewidth / 10 is the full width in millimetres, so / 20 is half of it: 0.25 mm for a
    // linewidth of 5.
    const double w = std::max(0.0, s.linewidth / 20.0);
    return {piece.x0 - w, piece.y0 - w, piece.x1 + w, piece.y1 + w};
}
} // namespace

// Draws one connector, either whole or, with a piece given, just the steps that come near that
// part of the page area. A linewidth of 5 becomes about 1.42 points.
void RenderPDF(const TRenderConnector &s, TPrintPDF &pdf, TConnectorRep &rep, bool, const TConnectorClip *piece)
{
    pdf.LineWidth = float(s.linewidth / 10.0 * 72 / 25.4);
    TConnectorClip clip;
    if (piece) clip = widened(s, *piece);
    for (const TConnectorStep &st : WalkRoute(s, rep, piece ? &clip : nullptr)) drawStepPDF(pdf, st, rep);
}

// Gathers the steps of many connectors so that shared lines are drawn once. Horizontal and
// vertical segments of equal colour, width and position are merged where they touch; other
// repeated segments and corners are kept once. Null connectors and those without a style are
// skipped. The pieces point to the connectors, which must outlive them.
std::vector<TLinePiece> JoinConnectorSteps(const std::vector<const TConnectorRep *> &reps)
{
    // Straight runs by their line: colour, width, across (0) or down (1), and where.
    using LineKey = std::tuple<TColor, double, int, double>;
    struct Run {
        double from, to;
        size_t order;
        const TConnectorRep *rep;
    };
    // The keys compare doubles exactly, so two lines a hair apart stay separate.
    std::map<LineKey, std::vector<Run>> lines;
    using StepKey = std::tuple<int, TColor, double, double, double, double, double, double, double, double, double,
                               double>;
    std::set<StepKey> seen;
    std::vector<std::pair<size_t, TLinePiece>> out;
    auto add = [&out](size_t order, const TConnectorStep &st, const TConnectorRep *rep,
                      std::initializer_list<tdoublepoint> pts) {
        TLinePiece p{st, rep, 1e300, 1e300, -1e300, -1e300};
        for (const tdoublepoint &q : pts) {
            p.x0 = std::min(p.x0, q.x), p.y0 = std::min(p.y0, q.y);
            p.x1 = std::max(p.x1, q.x), p.y1 = std::max(p.y1, q.y);
        }
        out.emplace_back(order, p);
    };
    size_t order = 0;
    for (const TConnectorRep *rep : reps) {
        if (!rep || !rep->style) continue;
        const double width = rep->style->linewidth;
        for (const TConnectorStep &st : WalkRoute(*rep->style, *rep)) {
            ++order;
            // Slanted segments fail this test and go through the duplicate check below instead.
            if (st.kind == TConnectorStep::Segment && (st.a.y == st.b.y || st.a.x == st.b.x)) {
                const int axis = st.a.y == st.b.y ? 0 : 1;
                const double a = axis ? st.a.y : st.a.x, b = axis ? st.b.y : st.b.x;
                lines[{rep->color, width, axis, axis ? st.a.x : st.a.y}].push_back(
                    {std::min(a, b), std::max(a, b), order, rep});
            } else if (st.kind == TConnectorStep::Circle) {
                // Circles are always kept, even at the same spot, since each carries its own
                // connector's text and direction.
                add(order, st, rep, {st.pt});
            } else if (seen.insert({int(st.kind), rep->color, width, st.a.x, st.a.y, st.b.x, st.b.y, st.pt.x, st.pt.y,
                                    st.center.x, st.center.y, st.radius})
                           .second) {
                if (st.kind == TConnectorStep::Corner) add(order, st, rep, {st.a, st.pt, st.b});
                else add(order, st, rep, {st.a, st.b});
            }
        }
    }
    for (auto &[key, runs] : lines) {
        std::sort(runs.begin(), runs.end(), [](const Run &x, const Run &y) { return x.from < y.from; });
        const int axis = std::get<2>(key);
        const double where = std::get<3>(key);
        for (size_t i = 0; i < runs.size();) {
            Run joined = runs[i];
            // Runs are sorted by start, so one pass is enough: 0 to 10, 10 to 30 and 35 to 40
            // become 0 to 30 and 35 to 40.
            for (++i; i < runs.size() && runs[i].from <= joined.to; ++i) {
                joined.to = std::max(joined.to, runs[i].to);
                // The joined line takes the place and the connector of its earliest part. Colour
                // and width are in the key, so either connector would draw it alike.
                if (runs[i].order < joined.order) joined.order = runs[i].order, joined.rep = runs[i].rep;
            }
            const tdoublepoint a = axis ? tdoublepoint{where, joined.from} : tdoublepoint{joined.from, where};
            const tdoublepoint b = axis ? tdoublepoint{where, joined.to} : tdoublepoint{joined.to, where};
            add(joined.order, {TConnectorStep::Segment, a, b, {}, {}, 0, 0}, joined.rep, {a, b});
        }
    }
    // The map grouped the lines by colour and position; this restores the order in which the steps
    // were first met, and so what is painted over what.
    std::stable_sort(out.begin(), out.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    std::vector<TLinePiece> pieces;
    pieces.reserve(out.size());
    for (auto &o : out) pieces.push_back(o.second);
    return pieces;
}

// Whether a piece has to be drawn on a page. Merely touching the widened bounds counts.
bool PieceMeets(const TLinePiece &p, const TConnectorClip &clip)
{
    // As WalkRoute's clip: room for a circle's arrow and number, and for a wide line.
    const double margin = 3 * kCircleMM + (p.rep && p.rep->style ? std::max(0.0, p.rep->style->linewidth / 20.0) : 0);
    return !(p.x0 - margin > clip.x1 || p.x1 + margin < clip.x0 || p.y0 - margin > clip.y1 ||
             p.y1 + margin < clip.y0);
}

// Draws a joined piece on one page. Corners, circles and slanted segments are drawn whole; a line
// along an axis is cut to the page, so a long crossbar doesn't reach far beyond each page it
// spans.
void RenderPDF(const TLinePiece &piece, TPrintPDF &pdf, const TConnectorClip &clip)
{
    if (!piece.rep || !piece.rep->style) return;
    const TRenderConnector &s = *piece.rep->style;
    pdf.LineWidth = float(s.linewidth / 10.0 * 72 / 25.4);
    // Trimming works on this copy, so the same piece can be drawn again for the next page.
    TConnectorStep st = piece.step;
    if (st.kind == TConnectorStep::Segment) {
        // Of a straight line along an axis, what lies on the page and its edge.
        const TConnectorClip c = widened(s, clip);
        if (st.a.y == st.b.y) {
            const bool rising = st.a.x <= st.b.x;
            // lo and hi refer to the step's own ends, whichever way it runs, so cutting them
            // shortens the line and keeps its direction. A line from 0 to 500 with bounds 200 to
            // 400 becomes 200 to 400.
            double &lo = rising ? st.a.x : st.b.x, &hi = rising ? st.b.x : st.a.x;
            lo = std::max(lo, c.x0), hi = std::min(hi, c.x1);
            if (lo > hi) return;
        } else if (st.a.x == st.b.x) {
            const bool rising = st.a.y <= st.b.y;
            double &lo = rising ? st.a.y : st.b.y, &hi = rising ? st.b.y : st.a.y;
            lo = std::max(lo, c.y0), hi = std::min(hi, c.y1);
            if (lo > hi) return;
        }
    }
    drawStepPDF(pdf, st, *piece.rep);
}

// Writes the route as a single path element, with a line and an arc for each point after the
// first.
void RenderSVG(const TRenderConnector &s, QIODevice &outstream, TConnectorRep &rep)
{
    const TConnectorPointList &p = rep.pointlist;
    if (p.empty()) return;
    auto xy = [](tdoublepoint q) {
        return MMToSVGPixels(q.x) + QLatin1Char(' ') + MMToSVGPixels(q.y) + QLatin1Char(' ');
    };
    QString d = QStringLiteral("M ") + xy(at(p[0]));
    double radius = 0;
    bool positive = false;
    for (size_t i = 1; i < p.size(); ++i) {
        const tdoublepoint pt = at(p[i]);
        tdoublepoint prevstop = pt, nextstart = pt, center;
        if (i + 1 < p.size()) {
            CalcArcEnds(s, at(p[i - 1]), pt, at(p[i + 1]), radius, center, prevstop, nextstart);
            positive = turnOf(prevstop, pt, nextstart) > 0;
        }
        // The flag before the arc's end point is SVG's sweep flag, where 1 means clockwise on the
        // page, in line with a positive turnOf. A sharp corner and the last point give an arc that
        // ends where it starts, which SVG leaves out, so the radius and flag carried over from the
        // previous corner have no effect there.
        d += QStringLiteral("L ") + xy(prevstop) + QStringLiteral("A ") + MMToSVGPixels(radius) +
             QLatin1Char(' ') + MMToSVGPixels(radius) + QStringLiteral(" 0 0 ") +
             (positive ? QStringLiteral("1 ") : QStringLiteral("0 ")) + xy(nextstart);
    }
    const QString el = QStringLiteral("<path fill=\"none\" stroke=\"#") + ColorToHex(rep.color) +
                       QStringLiteral("\" stroke-width=\"") + MMToSVGPixels(s.linewidth / 10.0) +
                       QStringLiteral("\" d=\"") + d + QStringLiteral("\" />");
    outstream.write(el.toUtf8());
}

} // namespace zolt
