/*
 * Builds chart boxes and the connector lines between them and compares the outcome exactly:
 * attachment points, routes, colours, cross-link numbers, and the drawing on a canvas, in SVG and
 * in PDF. Boxes and connectors come from the fixture's helpers, which put them into one output's
 * rep list. Layout tests then run Calc, which turns two end boxes into a point list, while the
 * drawing tests mostly write that list by hand and go straight to the renderers or to WalkRoute.
 * The tests share one style object in the fixture and change its link style, radius and width
 * between calls, so the order of assignments and calls matters. After a test the output is
 * destroyed and the count of live connectors must be back where it began.
 */
#include "OutputFakes.h"
#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "output/Connector.h"
#include "output/PrintPDF.h"
#include "templates/Layout.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <cmath>

using zolt::test::FakeOutput;
using zolt::test::TreeTest;
using namespace zolt;

namespace
{

// Standard C++ defines no M_PI, so the angle tests bring their own value.
constexpr double kPi = 3.14159265358979323846;

// Holds the style, the output with its reps, and four rows of boxes. Connectors are given the
// address of style, so style has to outlive them; it is declared before output and is therefore
// destroyed after it.
class ConnectorTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // A baseline instead of an assumed zero: connectors alive before the test do not upset the
        // comparison in TearDown.
        connectorsBefore = LiveConnectorCount();
        // Eight different small numbers, so a colour found on a connector tells which setting it
        // was taken from.
        style.linecolorMarried = 1;
        style.linecolorUnmarried = 2;
        style.linecolorDivorced = 3;
        style.linecolorMarriageUnknown = 4;
        style.linecolorMarriageUnsecured = 5;
        style.linecolorChild = 6;
        style.linecolorAdopted = 7;
        style.linecolorChildUnsecured = 8;
        // The default for tests that set no link style: an ordinary line then gets four points,
        // down to hinty, across, and down again.
        style.linkstyle = clHintedY;
    }
    void TearDown() override
    {
        // The reps live as long as the output, so it must go before the count is compared. It also
        // goes before the base class tears down, since the boxes were built from persons and
        // families.
        output.reset();
        EXPECT_EQ(LiveConnectorCount(), connectorsBefore);
        TreeTest::TearDown();
    }

    static TIndividual *person(const char *name)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(name));
        return p;
    }
    // Enters the rep in the output and, if a row is given, at the end of that row. The order of
    // the calls thus decides the index that RepPosition reports: the third box placed in a row is
    // at 2. Positions and sizes are in millimetres, with x and y at the upper left corner.
    template <typename R>
    R *place(R *r, TRepList *row, int generation, double x, double y, double w = 30, double h = 10)
    {
        output->reps.append(r);
        if (row) row->append(r);
        r->generation = generation;
        r->posx = x;
        r->posy = y;
        r->dx = w;
        r->dy = h;
        // A connector between two such boxes is expected to report this page as its own.
        r->page = 1;
        return r;
    }
    // p may be null, which gives a box without a person; the colour test uses that.
    TIndiRep *indi(TIndividual *p, TRepList *row, int gen, double x = 0, double y = 0)
    {
        return place(new TIndiRep(p, nullptr, output.get(), row, nullptr), row, gen, x, y);
    }
    // Either partner box may be null, for a family with one known partner or none.
    TFamRep *fam(TFamily *f, TIndiRep *h, TIndiRep *w, TRepList *row, int gen, double x = 0,
                 double y = 0)
    {
        return place(new TFamRep(f, h, w, nullptr, output.get(), row, nullptr), row, gen, x, y);
    }
    // Creating the connector already enters it in the connector lists of its person and family
    // boxes. A call whose result is dropped therefore still changes what HasSeveralPartnerLinks
    // and its relatives answer. The route stays empty until Calc runs.
    TConnectorRep *conn(TLayoutRep *a, TConnectorHotspot ha, TLayoutRep *b, TConnectorHotspot hb,
                        TConnectorLinkType lt = ltUnknown)
    {
        auto *c = new TConnectorRep(&style, a, ha, b, hb, lt);
        output->reps.append(c);
        return c;
    }
    // A connector through the given points, for the renderers.
    TConnectorRep *route(std::initializer_list<TConnectorPoint> pts)
    {
        // Without end boxes there is nothing for Calc to route, so such a connector goes directly
        // to the renderers, WalkRoute or the hit tests. The two hotspots are mere fillers.
        auto *c = new TConnectorRep(&style, nullptr, chCenter, nullptr, chCenter, ltUnknown);
        output->reps.append(c);
        c->pointlist.assign(pts);
        return c;
    }
    // Writes a route as text that can be compared in one go: "35,30s" is a point where a
    // cross-link breaks off, "65,35e" one where it resumes, and "56,45a100,200" a point with an
    // arc around 100,200. Whole numbers come out without decimals.
    static QString points(const TConnectorRep &c)
    {
        QStringList l;
        for (const TConnectorPoint &p : c.pointlist)
            l << QStringLiteral("%1,%2%3%4%5")
                     .arg(p.x)
                     .arg(p.y)
                     .arg(p.xrefstart ? "s" : "")
                     .arg(p.xrefend ? "e" : "")
                     .arg(p.isarc ? QStringLiteral("a%1,%2").arg(p.arccenterx).arg(p.arccentery)
                                  : QString());
        return l.join(' ');
    }

    TRenderConnector style;
    std::unique_ptr<FakeOutput> output = std::make_unique<FakeOutput>();
    // Rows stand for the lines of boxes in a chart; the index in a row is what the position and
    // neighbour checks work with.
    TRepList row0, row1, row2, row3;
    int connectorsBefore = 0;
};

// s marks the point at which a cross-link stops in its first circle, e the point at which it goes
// on from the second.
TConnectorPoint pt(double x, double y, bool s = false, bool e = false)
{
    TConnectorPoint p;
    p.x = x;
    p.y = y;
    p.xrefstart = s;
    p.xrefend = e;
    return p;
}

// The box turns about its upper left corner, so that corner stays at 10,20 at any angle. A point u
// along the width and v down the height lands at x = 10 + u cos a + v sin a and y = 20 - u sin a +
// v cos a. Bottom left at 90 degrees has u = 0 and v = 10, which gives 20,20.
TEST_F(ConnectorTest, HotspotsOnUprightAndRotatedBoxes)
{
    TIndiRep *r = indi(person("A /B/"), &row0, 0, 10, 20);
    r->dx = 40;
    r->dy = 10;
    // Sine and cosine of 30 degrees, written without trigonometric calls so the expected values do
    // not depend on the same arithmetic as the tested ones.
    const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
    struct {
        double angle;
        TConnectorHotspot h;
        double x, y;
    } cases[] = {
        {0, chBottomLeft, 10, 30},
        {0, chBottomCenter, 30, 30},
        {0, chBottomRight, 50, 30},
        {0, chMidLeft, 10, 25},
        {0, chCenter, 30, 25},
        {0, chMidRight, 50, 25},
        {0, chTopLeft, 10, 20},
        {0, chTopCenter, 30, 20},
        {0, chTopRight, 50, 20},
        // Turned a quarter counter-clockwise: the box's width runs up the page.
        {90, chBottomLeft, 20, 20},
        {90, chBottomCenter, 20, 0},
        {90, chBottomRight, 20, -20},
        {90, chMidLeft, 15, 20},
        {90, chCenter, 15, 0},
        {90, chMidRight, 15, -20},
        {90, chTopLeft, 10, 20},
        {90, chTopCenter, 10, 0},
        {90, chTopRight, 10, -20},
        {30, chTopRight, 10 + 40 * c30, 20 - 40 * s30},
        {30, chBottomLeft, 10 + 10 * s30, 20 + 10 * c30},
        {30, chCenter, 10 + 20 * c30 + 5 * s30, 20 - 20 * s30 + 5 * c30},
        {30, chTopLeft, 10, 20},
        // Outside the nine: the first corner.
        {30, TConnectorHotspot(17), 10, 20},
    };
    for (const auto &c : cases) {
        r->angledeg = c.angle;
        const tdoublepoint p = HotspotPoint(*r, c.h);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.angle << " " << int(c.h);
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.angle << " " << int(c.h);
    }
}

// VectorAngle answers between -pi and pi, PointDirection between 0 and 2 pi with y flipped, so
// straight down is -pi/2 in one convention and 1.5 pi in the other.
TEST_F(ConnectorTest, VectorAngleAndDirections)
{
    // The zero vector must give 0. The row with -0.0 matters because a bare atan2(-0.0, -1) gives
    // -pi, while pi is wanted for both signs of zero.
    struct {
        double x, y, angle;
    } cases[] = {{0, 0, 0},    {1, 0, 0},       {0, 1, kPi / 2}, {0, -1, -kPi / 2},
                 {-1, 0, kPi}, {-1, -0.0, kPi}, {1, 1, kPi / 4}};
    for (const auto &c : cases)
        EXPECT_NEAR(VectorAngle(c.x, c.y), c.angle, 1e-12) << c.x << "," << c.y;
    // Directions count with y up: down the page is 3/2 pi.
    EXPECT_NEAR(PointDirection({0, 0}, {0, 5}), 1.5 * kPi, 1e-12);
    EXPECT_NEAR(PointDirection({0, 0}, {-5, 0}), kPi, 1e-12);
    EXPECT_DOUBLE_EQ(PointDistance({1, 1}, {4, 5}), 5);
}

TEST_F(ConnectorTest, RegistersWithPersonAndFamilyEnds)
{
    TIndiRep *h = indi(person("H /A/"), &row0, 1);
    TIndiRep *other = indi(person("O /A/"), &row0, 1);
    TFamRep *f = fam(addFamily(h->indi, nullptr), h, nullptr, &row0, 1);
    TConnectorRep *c = conn(h, chBottomCenter, f, chTopCenter, ltHusbandFamily);
    // One end is itself a connector. Just the box at the other end may register it, which is why h
    // counts two connectors afterwards.
    auto *loose = new TConnectorRep(&style, c, chCenter, h, chCenter,
                                    ltUnknown); // a connector end: not a box
    output->reps.append(loose);
    EXPECT_EQ(h->connectors->size(), 2);
    EXPECT_EQ(f->connectors->size(), 1);
    // A box that no connector touches has no list at all, so code that walks the connectors must
    // expect null.
    EXPECT_EQ(other->connectors, nullptr);
    EXPECT_EQ(c->contents, nullptr);
    EXPECT_EQ(c->page, 1);
    EXPECT_EQ(c->GetInfo(QStringLiteral("NAME"), nullptr), QString());
    EXPECT_EQ(c->GetInfoCount(QStringLiteral("NAME")), 0);
    EXPECT_EQ(LiveConnectorCount(), connectorsBefore + 2);
    // With no points the limits are inverted, so the first real x replaces both of them. A caller
    // has to expect these huge values for a route that has not been calculated.
    EXPECT_EQ(c->minx(), 1e30);
    EXPECT_EQ(c->maxx(), -1e30);
    c->pointlist = {pt(5, 0), pt(-3, 1), pt(8, 2)};
    EXPECT_EQ(c->minx(), -3);
    EXPECT_EQ(c->maxx(), 8);
}

// The queries read the connectors registered at the boxes, not the families in the tree: Hans and
// Eva have a common family, yet count as sharing it once both lines exist.
TEST_F(ConnectorTest, LinkQueries)
{
    TIndiRep *hans = indi(person("Hans /A/"), &row0, 1);
    TIndiRep *anna = indi(person("Anna /B/"), &row0, 1);
    TIndiRep *eva = indi(person("Eva /C/"), &row0, 1);
    TIndiRep *kid = indi(person("Kid /A/"), &row1, 0);
    TFamRep *f1 = fam(addFamily(hans->indi, anna->indi), hans, anna, &row0, 1);
    TFamRep *f2 = fam(addFamily(hans->indi, eva->indi), hans, eva, &row0, 1);
    conn(hans, chBottomCenter, f1, chTopCenter, ltHusbandFamily);
    conn(anna, chBottomCenter, f1, chTopCenter, ltWifeFamily);
    EXPECT_FALSE(HasSeveralPartnerLinks(hans));
    // Both partners have a line to f1, so the shared family is found through their connectors.
    EXPECT_TRUE(SharePartnerFamily(hans, anna));
    EXPECT_FALSE(SharePartnerFamily(hans, eva));
    conn(hans, chBottomCenter, f2, chTopCenter, ltHusbandFamily);
    EXPECT_TRUE(HasSeveralPartnerLinks(hans));
    EXPECT_FALSE(HasSeveralPartnerLinks(anna));
    EXPECT_FALSE(SharePartnerFamily(hans, eva)); // eva's line to f2 is missing

    conn(f1, chBottomCenter, kid, chTopCenter, ltFamilyChild);
    // The link type says father and child, but the direction decides: kid is the first end here,
    // so this line does not count among its parent links.
    conn(kid, chBottomCenter, eva, chTopCenter, ltFatherChild); // kid is the upper end here
    EXPECT_FALSE(HasSeveralParentLinks(kid));
    // Now kid is the lower end of two lines, one from f1 and one from Eva.
    conn(eva, chBottomCenter, kid, chTopCenter, ltMotherChild);
    EXPECT_TRUE(HasSeveralParentLinks(kid));
    EXPECT_FALSE(HasSeveralParentLinks(nullptr));
    EXPECT_EQ(RepPosition(eva), 2);
    EXPECT_EQ(RepPosition(f2), 4);
    // Numbered positions answer until the row changes; then the row is searched.
    NumberRepPositions(row0);
    EXPECT_EQ(RepPosition(eva), 2);
    // Eva's remembered number is 2, but she now stands at 1. A remembered position may be used
    // only if the row still has that box there.
    row0.removeAt(0);
    EXPECT_EQ(RepPosition(eva), 1);
    EXPECT_EQ(RepPosition(hans), -1);
    row0.insert(0, hans);
    // Drops the remembered numbers, so the answer below has to come from the row as it now stands.
    ForgetRepPositions();
    EXPECT_EQ(RepPosition(eva), 2);
}

// Box a spans 10 to 40 by 10 to 20, b starts at 50,40 and f at 70,40. Bottom centre of a is
// therefore 25,20, and the top centres of b and f are 65,40 and 85,40.
TEST_F(ConnectorTest, RoutesByStyle)
{
    TIndiRep *a = indi(person("A /A/"), &row1, 1, 10, 10);
    TIndiRep *b = indi(person("B /B/"), &row0, 0, 50, 40);
    TFamRep *f = fam(addFamily(a->indi, nullptr), a, nullptr, &row1, 1, 70, 40);
    // Centred routes bend halfway between the ends: 20 and 40 give 30, 10 and 40 give 25. Side to
    // side they run straight. In the cross-link rows the first circle lies 10 mm toward the
    // target, 25 to 35, or to the left if the target is not further right, 25 to 15. A person is
    // entered from straight above the box, a family by a side step from 75 to 85. clDirect takes
    // this route even when unusual is false.
    struct {
        TConnectorLinkStyle style;
        bool unusual;
        TLayoutRep *to;
        TConnectorHotspot h1, h2;
        const char *route;
    } cases[] = {
        {clHintedY, false, b, chBottomCenter, chTopCenter, "25,20 25,30 65,30 65,40"},
        {clPerpendicularVFirst, false, b, chBottomCenter, chTopCenter, "25,20 25,40 65,40"},
        {clPerpendicularHFirst, false, b, chBottomCenter, chTopCenter, "25,20 65,20 65,40"},
        {clHorizontalCenter, false, b, chBottomCenter, chTopCenter, "25,20 25,30 65,30 65,40"},
        {clHorizontalCenter, false, b, chMidRight, chMidLeft, "40,15 50,45"},
        {clHorizontalCenter, false, b, chTopLeft, chTopCenter, "10,10 10,25 65,25 65,40"},
        {clHorizontalCenter, false, b, TConnectorHotspot(30), chTopCenter, "10,10 65,40"},
        // Cross-links run 10 mm aside at each hint height and stop in circles.
        {clHintedY, true, b, chBottomCenter, chTopCenter, "25,20 25,30 35,30s 65,35e 65,40"},
        {clDirect, false, b, chBottomCenter, chTopCenter, "25,20 25,30 35,30s 65,35e 65,40"},
        {clDirect, true, f, chBottomCenter, chTopCenter, "25,20 25,30 35,30s 75,35e 85,35 85,40"},
        {clDirect, true, a, chBottomCenter, chTopCenter, "25,20 25,30 15,30s 25,35e 25,10"},
    };
    for (const auto &c : cases) {
        style.linkstyle = c.style;
        TConnectorRep *r = conn(a, c.h1, c.to, c.h2);
        r->unusual = c.unusual;
        // Both heights must be set before Calc reads them: hinty is where the line turns at the
        // upper end, hinty2 where a cross-link goes on at the lower end.
        r->hinty = 30;
        r->hinty2 = 35;
        Calc(style, *r);
        EXPECT_EQ(points(*r), c.route) << int(c.style);
    }
    // Equal x values: one straight vertical line, drawn without corners.
    style.linkstyle = clHintedY;
    style.lineradius = 5;
    // Moves the top centre of b to x = 25, exactly below the start. The two middle points then
    // coincide and the segment between them has no length, which the renderer must pass without an
    // arc although the radius is 5.
    b->posx = 10;
    TConnectorRep *r = conn(a, chBottomCenter, b, chTopCenter);
    r->hinty = 30;
    Calc(style, *r);
    EXPECT_EQ(points(*r), "25,20 25,30 25,30 25,40");
    // Calc also stores the extent of the route in the connector: 20 high and 0 wide.
    EXPECT_EQ(r->posx, 25);
    EXPECT_EQ(r->dx, 0);
    EXPECT_EQ(r->posy, 20);
    EXPECT_EQ(r->dy, 20);
    // 25.4 dots per inch make one pixel per millimetre, so recorded coordinates can be read as
    // page positions.
    TRecordingCanvas canvas(25.4, 25.4);
    Render(style, canvas, 1, 1, 1, 0, 0, *r, true, false, false);
    EXPECT_EQ(canvas.calls.filter(QStringLiteral("arc")).size(), 0);
    // A recorded line reads "line x1 y1 x2 y2"; field 3 after the split is the x of its far end.
    for (const QString &l : canvas.calls.filter(QStringLiteral("line ")))
        EXPECT_TRUE(l.startsWith(QStringLiteral("line 25 ")) &&
                    l.split(' ')[3] == QStringLiteral("25"))
            << l.toStdString();
    // Calc rebuilds the route.
    Calc(style, *r);
    EXPECT_EQ(r->pointlist.size(), 4u);
}

// A fan line first leaves the box by the upper block's bottom margin and enters the other by the
// lower block's top margin, whichever sides are used: 40 + 3 = 43 on the right, 60 - 4 = 56 on the
// left, 40 - 4 = 36 from above. The inner point carries the arc centre handed to Calc. Between two
// bottom centres the line runs directly.
TEST_F(ConnectorTest, FanlinesKeepTheBlocksMargins)
{
    TRenderContents b1(cmIndi), b2(cmIndi);
    b1.basicframe->FMarginBottom = 3;
    b2.basicframe->FMarginTop = 4;
    TIndiRep *a = indi(person("A /A/"), &row1, 1, 10, 10);
    TIndiRep *b = indi(person("B /B/"), &row0, 0, 60, 40);
    a->contents = &b1;
    b->contents = &b2;
    style.linkstyle = clFanline;
    struct {
        TConnectorHotspot h1, h2;
        const char *route;
    } cases[] = {
        {chMidRight, chMidLeft, "40,15 43,15 56,45a100,200 60,45"},
        {chMidLeft, chMidRight, "10,15 7,15 94,45a100,200 90,45"},
        {chMidRight, chTopCenter, "40,15 43,15 75,36a100,200 75,40"},
        {chBottomCenter, chBottomCenter, "25,20 75,50"},
    };
    for (const auto &c : cases) {
        TConnectorRep *r = conn(a, c.h1, b, c.h2);
        Calc(style, *r, 100, 200);
        EXPECT_EQ(points(*r), c.route);
    }
    // A box without block: the route stops after its start.
    b->contents = nullptr;
    TConnectorRep *r = conn(a, chMidRight, b, chMidLeft);
    Calc(style, *r, 100, 200);
    EXPECT_EQ(points(*r), "40,15");
    // The two blocks are locals of this test, while the boxes live on until TearDown. The pointers
    // are cleared so no box is left pointing at a block that is gone.
    a->contents = b->contents = nullptr;
}

// One family is changed between calls and a new connector calculated each time, so the colour has
// to come from the family's present data. A parent's own line follows that parent's relation; the
// family line combines both.
TEST_F(ConnectorTest, ColoursByMarriageAndChildRelation)
{
    TIndividual *h = person("H /A/"), *w = person("W /B/"), *c = person("C /A/");
    TFamily *family = addFamily(h, w);
    family->Children->Add(c, csGenetic, csGenetic);
    c->AddParents(family);
    TIndiRep *hr = indi(h, &row1, 1), *wr = indi(w, &row1, 1), *cr = indi(c, &row0, 0);
    TFamRep *fr = fam(family, hr, wr, &row1, 1);

    struct {
        TMarriageStatus status;
        TColor color;
    } marriages[] = {
        {msMarried, 1}, {msUnmarried, 2}, {msDivorced, 3}, {msUnknown, 4}, {msUnsecured, 5}};
    // The husband's and the wife's line take the same colour from the marriage status.
    for (TConnectorLinkType lt : {ltHusbandFamily, ltWifeFamily})
        for (const auto &m : marriages) {
            family->MarriageStatus = m.status;
            TConnectorRep *r =
                conn(lt == ltHusbandFamily ? hr : wr, chBottomCenter, fr, chTopCenter, lt);
            Calc(style, *r);
            EXPECT_EQ(r->color, m.color) << int(lt) << " " << int(m.status);
        }

    // A single relation gives 6 if genetic, 8 if unsecured and 7 for the others, unknown included.
    // On the family line one unsecured relation outweighs the rest, and otherwise one that is not
    // genetic is enough for 7: unsecured with foster gives 8, genetic with adoptive gives 7.
    struct {
        TChildRelation father, mother;
        TColor family, fromFather, fromMother;
    } children[] = {
        {csGenetic, csGenetic, 6, 6, 6},  {csGenetic, csAdoptive, 7, 6, 7},
        {csAdoptive, csGenetic, 7, 7, 6}, {csGenetic, csUnsecured, 8, 6, 8},
        {csUnsecured, csFoster, 8, 8, 7}, {csStep, csFoster, 7, 7, 7},
        {csUnknown, csGenetic, 7, 7, 6},  {csUnsecured, csUnsecured, 8, 8, 8},
    };
    for (const auto &k : children) {
        family->Children->SetFRel(0, k.father);
        family->Children->SetMRel(0, k.mother);
        const std::pair<TLayoutRep *, TConnectorLinkType> ends[] = {
            {fr, ltFamilyChild}, {hr, ltFatherChild}, {wr, ltMotherChild}};
        // In the same order as ends, so that index i fits both.
        const TColor expected[] = {k.family, k.fromFather, k.fromMother};
        for (int i = 0; i < 3; ++i) {
            TConnectorRep *r = conn(ends[i].first, chBottomCenter, cr, chTopCenter, ends[i].second);
            Calc(style, *r);
            EXPECT_EQ(r->color, expected[i])
                << int(k.father) << "/" << int(k.mother) << " end " << i;
        }
    }

    // A family with one partner: only that partner's relation counts.
    family->wife = nullptr;
    // The mother's relation is still unsecured from the last round above. Were it counted without
    // a wife, the colour would be 8 instead of 6.
    family->Children->SetFRel(0, csGenetic);
    TConnectorRep *single = conn(fr, chBottomCenter, cr, chTopCenter, ltFamilyChild);
    Calc(style, *single);
    EXPECT_EQ(single->color, 6u);
    family->wife = w;

    // Ends without a person or family, and unknown links, leave the colour alone.
    TIndiRep *nobody = indi(nullptr, &row0, 0);
    TFamRep *nofam = fam(nullptr, nullptr, nullptr, &row1, 1);
    // Ends that do not fit the link type: a family box without a family, a person where a family
    // is expected, a person box without a person, and a type that says nothing.
    const std::tuple<TLayoutRep *, TLayoutRep *, TConnectorLinkType> keep[] = {
        {hr, nofam, ltHusbandFamily}, {hr, cr, ltHusbandFamily},   {nofam, cr, ltFamilyChild},
        {fr, nobody, ltFamilyChild},  {hr, nobody, ltFatherChild}, {fr, cr, ltUnknown}};
    for (const auto &[from, to, lt] : keep) {
        TConnectorRep *r = conn(from, chBottomCenter, to, chTopCenter, lt);
        // A number that none of the style's colours has, so an unwanted assignment shows. The
        // route itself is still calculated, as the four points prove.
        r->color = 99;
        Calc(style, *r);
        EXPECT_EQ(r->color, 99u) << int(lt);
        EXPECT_EQ(r->pointlist.size(), 4u);
    }
    // A missing end: nothing at all.
    auto *half =
        new TConnectorRep(&style, hr, chBottomCenter, nullptr, chTopCenter, ltHusbandFamily);
    output->reps.append(half);
    Calc(style, *half);
    EXPECT_TRUE(half->pointlist.empty());
}

// A line from parent to child is ordinary if the child is exactly one generation below, and a
// partner line if both ends share a generation. Others become cross-links and take the next
// number.
TEST_F(ConnectorTest, CrosslinksAreNumbered)
{
    TIndiRep *grand = indi(person("G /A/"), &row2, 2);
    TIndiRep *father = indi(person("F /A/"), &row1, 1);
    TIndiRep *child = indi(person("C /A/"), &row0, 0);
    TFamRep *fr = fam(addFamily(father->indi, nullptr), father, nullptr, &row1, 1);
    // Starts at 4 to show that the caller's counter is carried on: it is raised first and then
    // used, so the first cross-link is number 5.
    int count = 4;
    TConnectorRep *normal = conn(father, chBottomCenter, child, chTopCenter, ltFatherChild);
    TConnectorRep *skip = conn(grand, chBottomCenter, child, chTopCenter, ltFatherChild);
    TConnectorRep *famNormal = conn(fr, chBottomCenter, child, chTopCenter, ltFamilyChild);
    TConnectorRep *famSkip = conn(fr, chBottomCenter, grand, chTopCenter, ltFamilyChild);
    TConnectorRep *partner = conn(father, chBottomCenter, fr, chTopCenter, ltHusbandFamily);
    TConnectorRep *partnerAcross = conn(grand, chBottomCenter, fr, chTopCenter, ltHusbandFamily);
    TConnectorRep *stranger = conn(child, chBottomCenter, fr, chTopCenter, ltHusbandFamily);
    // Puts the family into the child's generation for one check. The generations then agree but
    // the child is no partner there, which gives the mismatch text and uses up no number.
    fr->generation = 0;
    CheckCrosslinks(style, *stranger, count); // same generation, not a partner
    fr->generation = 1;
    // Set wrongly on purpose: the check must also clear the flag on an ordinary line.
    normal->unusual = true;
    for (TConnectorRep *c : {normal, skip, famNormal, famSkip, partner, partnerAcross})
        CheckCrosslinks(style, *c, count);
    struct {
        TConnectorRep *c;
        bool unusual;
        const char *info;
    } cases[] = {{normal, false, ""},
                 {skip, true, "5"},
                 {famNormal, false, ""},
                 {famSkip, true, "6"},
                 {partner, false, ""},
                 {partnerAcross, true, "7"},
                 {stranger, true, "CONNECTION-MISMATCH"}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.c->unusual, c.unusual) << c.info;
        EXPECT_EQ(c.c->infostr, QString::fromLatin1(c.info));
    }
    // Three cross-links raise the counter from 4 to 7; the mismatch and the ordinary lines leave
    // it alone.
    EXPECT_EQ(count, 7);

    // A cross-link is drawn in the same circles, with the same number, at both ends.
    skip->hinty = 15;
    // The check above has set unusual, and that makes Calc take the route with two circles, at
    // points 2 and 3. The heights must be in place before it runs.
    skip->hinty2 = 25;
    Calc(style, *skip);
    EXPECT_EQ(skip->pointlist[2].xrefstart, true);
    EXPECT_EQ(skip->pointlist[3].xrefend, true);
}

// In row1 Hans is at 0, Otto at 1 and Anna at 2. Once Hans has several partner lines, the boxes
// between him and Anna are examined, and a box that is no partner of his marks the line with a
// text.
TEST_F(ConnectorTest, PartnersFarApartInTheirRow)
{
    TIndiRep *hans = indi(person("Hans /A/"), &row1, 1);
    TIndiRep *between = indi(person("Otto /C/"), &row1, 1);
    TIndiRep *anna = indi(person("Anna /B/"), &row1, 1);
    TIndiRep *eva = indi(person("Eva /D/"), &row1, 1);
    TFamRep *f1 = fam(addFamily(hans->indi, anna->indi), hans, anna, &row1, 1);
    TFamRep *f2 = fam(addFamily(hans->indi, eva->indi), hans, eva, &row1, 1);
    TConnectorRep *toF1 = conn(hans, chBottomCenter, f1, chTopCenter, ltHusbandFamily);
    int count = 0;
    CheckCrosslinks(style, *toF1, count); // one partner line only: nothing to check
    EXPECT_EQ(toF1->infostr, QString());
    // The second partner line makes Hans subject to the check, which had nothing to say before.
    conn(hans, chBottomCenter, f2, chTopCenter, ltHusbandFamily);
    CheckCrosslinks(style, *toF1, count);
    EXPECT_EQ(toF1->infostr, QStringLiteral("WEIRD MARLINK"));
    EXPECT_FALSE(toF1->unusual);
    // Otto turns out to be a partner of Hans too: nothing weird.
    TFamRep *f3 = fam(addFamily(hans->indi, between->indi), hans, between, &row3, 1);
    conn(between, chBottomCenter, f3, chTopCenter, ltWifeFamily);
    // Together with Otto's line this makes SharePartnerFamily true for the two. The next check
    // must also remove the text left by the previous one.
    conn(hans, chBottomCenter, f3, chTopCenter, ltHusbandFamily);
    CheckCrosslinks(style, *toF1, count);
    EXPECT_EQ(toF1->infostr, QString());

    // The partner stands in another row, past the end of Hans's: no read there.
    TRepList shortRow;
    // Solo is alone in his row at 0, while Far is at 3 in another row. Going from 0 to 3 in Solo's
    // row would reach for entries 1 and 2, which it does not have.
    TIndiRep *solo = indi(person("Solo /E/"), &shortRow, 1);
    indi(person("X /X/"), &row3, 1);
    indi(person("Y /Y/"), &row3, 1);
    TIndiRep *far = indi(person("Far /F/"), &row3, 1); // after f3, X and Y
    TFamRep *f4 = fam(addFamily(solo->indi, far->indi), solo, far, &row2, 1);
    TFamRep *f5 = fam(addFamily(solo->indi, nullptr), solo, nullptr, &row2, 1);
    TConnectorRep *toF4 = conn(solo, chBottomCenter, f4, chTopCenter, ltHusbandFamily);
    conn(solo, chBottomCenter, f5, chTopCenter, ltHusbandFamily);
    // Makes sure the position really lies past the end of Solo's row; otherwise the check below
    // would show nothing.
    ASSERT_EQ(RepPosition(far), 3);
    CheckCrosslinks(style, *toF4, count);
    EXPECT_EQ(toF4->infostr, QStringLiteral("WEIRD MARLINK!!"));
    EXPECT_FALSE(toF4->unusual);
    // These texts are no cross-links and take no number.
    EXPECT_EQ(count, 0);
}

// The radius is the style's 5 mm or half the shorter segment, whichever is less: 6 and 20 give 3,
// 20 and 30 stay at 5. The arc leaves the first segment at stop and joins the second at start.
// Where no arc is possible the radius is 0 and the three points fall on the corner.
TEST_F(ConnectorTest, ArcEnds)
{
    style.lineradius = 5;
    struct {
        tdoublepoint a, b, c;
        double radius;
        tdoublepoint stop, start, centre;
    } cases[] = {
        // 6 mm in, 20 mm out: radius 3.
        {{0, 0}, {6, 0}, {6, 20}, 3, {3, 0}, {6, 3}, {3, 3}},
        {{0, 0}, {0, 20}, {30, 20}, 5, {0, 15}, {5, 20}, {5, 15}},
        {{0, 0}, {10, 0}, {20, 0}, 0, {10, 0}, {10, 0}, {10, 0}},    // collinear
        {{0, 0}, {10, 0}, {0, 0}, 0, {10, 0}, {10, 0}, {10, 0}},     // U-turn
        {{0, 0}, {10, 0}, {0, 0.001}, 0, {10, 0}, {10, 0}, {10, 0}}, // nearly
        {{0, 0}, {0, 0}, {10, 10}, 0, {0, 0}, {0, 0}, {0, 0}},       // zero-length segment
    };
    for (const auto &c : cases) {
        // An impossible radius beforehand, so a call that left it unset would not pass for the
        // expected 0.
        double radius = -1;
        tdoublepoint centre, stop, start;
        CalcArcEnds(style, c.a, c.b, c.c, radius, centre, stop, start);
        EXPECT_NEAR(radius, c.radius, 1e-9) << c.c.x << "," << c.c.y;
        for (auto [got, want] : {std::pair{stop, c.stop}, {start, c.start}, {centre, c.centre}}) {
            EXPECT_NEAR(got.x, want.x, 1e-9);
            EXPECT_NEAR(got.y, want.y, 1e-9);
        }
    }
    // A sharp turn that is no U-turn stays finite, its fillet further out.
    double radius;
    tdoublepoint centre, stop, start;
    // The two lines at the corner are about 5.7 degrees apart, against 0.006 in the row called
    // nearly, which already counts as a U-turn.
    CalcArcEnds(style, {0, 0}, {10, 0}, {0, 1}, radius, centre, stop, start);
    EXPECT_GT(radius, 0);
    // One infinite or undefined coordinate makes the sum non-finite, so a single test covers the
    // six values.
    EXPECT_TRUE(std::isfinite(centre.x + centre.y + stop.x + stop.y + start.x + start.y));
}

TEST_F(ConnectorTest, CanvasWalkShowsGapsCirclesNumbersAndTips)
{
    style.linewidth = 5; // 0.5 mm
    // Without a radius the corners are plain joints and no arc appears among the expected calls.
    style.lineradius = 0;
    // 1 pixel per mm at zoom 1: the page and the canvas agree.
    TConnectorRep *r =
        route({pt(10, 0), pt(10, 10), pt(20, 10, true), pt(40, 30, false, true), pt(40, 40)});
    r->color = FromRgb(0x10, 0x20, 0x30);
    // Set by hand here, since neither Calc nor CheckCrosslinks runs on a route given as points.
    r->unusual = true;
    r->infostr = QStringLiteral("7");
    TRecordingCanvas canvas(25.4, 25.4);
    Render(style, canvas, 1, 1, 1, 0, 0, *r, true, false, false);
    // Down, across to 2 mm before the start circle; no line to the end circle; the line
    // resumes 2 mm below it. The tips point toward the other circle: down-right from the
    // start, up-left from the end. Text places depend on the font's measures.
    QStringList calls = canvas.calls;
    ASSERT_EQ(calls.filter(QRegularExpression(QStringLiteral("^text \\d+ \\d+ \"7\"$"))).size(), 2)
        << calls.join('\n').toStdString();
    // The two numbers were checked by pattern above. They are taken out because their places
    // depend on the font, while the remaining calls can be compared exactly and in order.
    calls.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("text ")); });
    // The circles have a radius of 2 mm: around 20,10 that is the square 18,8 to 22,12. The line
    // therefore ends at 18 and, below the circle around 40,30, starts again at 32.
    EXPECT_EQ(calls.join('\n').toStdString(), QStringList({
                                                              "pen 102030 1 solid",
                                                              "line 10 0 10 10",
                                                              "line 10 10 18 10",
                                                              "font Arial 9 [] 000000 0",
                                                              "ellipse 18 8 22 12",
                                                              "line 21 12 22 12",
                                                              "line 22 12 22 11",
                                                              "font Arial 9 [] 000000 0",
                                                              "ellipse 38 28 42 32",
                                                              "line 39 28 38 28",
                                                              "line 38 28 38 29",
                                                              "line 40 32 40 40",
                                                          })
                                                  .join('\n')
                                                  .toStdString());

    // Hidden circles keep the numbers and drop circles and tips.
    TRecordingCanvas hidden(25.4, 25.4);
    Render(style, hidden, 1, 1, 1, 0, 0, *r, true, false, true);
    EXPECT_EQ(hidden.calls.filter(QStringLiteral("ellipse")).size(), 0);
    EXPECT_EQ(hidden.calls.filter(QStringLiteral("\"7\"")).size(), 2);
    // The tips are known by their end point, the corner 22,12 or 38,28 of a circle's square.
    EXPECT_EQ(
        hidden.calls.filter(QRegularExpression(QStringLiteral("^line \\d+ \\d+ (22 12|38 28)$")))
            .size(),
        0);
}

TEST_F(ConnectorTest, CanvasCornersAndLimits)
{
    style.lineradius = 5;
    style.linewidth = 2;
    // The segments of 20 and 30 mm leave room for the full 5 mm radius. At 2 pixels per mm the
    // corner is at 0,40, the arc goes from 0,30 to 10,40, and its centre is 10,30.
    TConnectorRep *r = route({pt(0, 0), pt(0, 20), pt(30, 20)});
    TRecordingCanvas canvas(25.4, 25.4);
    // 2 pixels per mm: the corner square is 20 pixels.
    Render(style, canvas, 2, 2, 1, 0, 0, *r, true, false, false);
    EXPECT_TRUE(canvas.calls.contains(QStringLiteral("line 0 0 0 30")));
    EXPECT_TRUE(canvas.calls.contains(QStringLiteral("line 10 40 60 40")));
    // Down then right turns counter-clockwise on the page: from the stop to the start.
    EXPECT_EQ(canvas.calls.filter(QStringLiteral("arc")),
              QStringList{QStringLiteral("arc 0 20 20 40 from 0 30 to 10 40")})
        << canvas.calls.join('\n').toStdString();
    // Tiny on screen: a straight line across the corner.
    TRecordingCanvas small(25.4, 25.4);
    // At half a pixel per mm the radius is 2.5 pixels. The arc's ends, 7.5 down and 2.5 across,
    // are expected at the whole pixels 8 and 2.
    Render(style, small, 0.5, 0.5, 1, 0, 0, *r, true, false, false);
    EXPECT_TRUE(small.calls.filter(QStringLiteral("arc")).isEmpty());
    EXPECT_TRUE(small.calls.contains(QStringLiteral("line 0 8 2 10")))
        << small.calls.join('\n').toStdString();

    // Selection marks at both ends.
    style.selected = true;
    TRecordingCanvas sel(25.4, 25.4);
    Render(style, sel, 2, 2, 1, 0, 0, *r, true, true, false);
    // A mark is a square reaching 2 pixels to each side of the end point, here 0,0 and 60,40 in
    // pixels.
    EXPECT_TRUE(sel.calls.contains(QStringLiteral("line -2 -2 2 -2")));
    EXPECT_TRUE(sel.calls.contains(QStringLiteral("line 58 38 62 38")));

    // Far outside the pixel range: nothing, and no conversion out of range.
    for (double off : {1e12, -1e12, std::nan("")}) {
        TRecordingCanvas far(25.4, 25.4);
        Render(style, far, 2, 2, 1, off, 0, *r, true, true, false);
        EXPECT_TRUE(far.calls.isEmpty()) << off;
    }
    // Only the end out of range: the part that fits is drawn.
    TConnectorRep *huge = route({pt(0, 0), pt(0, 10), pt(1e12, 10)});
    TRecordingCanvas part(25.4, 25.4);
    Render(style, part, 1, 1, 1, 0, 0, *huge, true, false, false);
    // The corner at 0,10 is rounded with 5 mm, so the first segment ends at 5.
    EXPECT_TRUE(part.calls.contains(QStringLiteral("line 0 0 0 5")));
    // An empty route draws nothing.
    TConnectorRep *empty = route({});
    TRecordingCanvas none(25.4, 25.4);
    Render(style, none, 1, 1, 1, 0, 0, *empty, true, true, false);
    // Selection is still switched on at this point, and even so an empty route has no ends to
    // mark.
    EXPECT_TRUE(none.calls.isEmpty());
}

// Half of 25.4 mm is 12.7 mm or 48 pixels, hence the arcs of 48. The sweep flag is 0 for the turn
// from down to right and 1 for the one from right to down. The last point also gets an arc, from
// itself to itself, which SVG leaves undrawn.
TEST_F(ConnectorTest, SvgPathOfARoundedRoute)
{
    // 25.4 mm are 96 SVG pixels; the radius shrinks to half the shorter segment.
    style.lineradius = 100;
    style.linewidth = 0;
    TConnectorRep *r = route({pt(0, 0), pt(0, 25.4), pt(50.8, 25.4), pt(50.8, 50.8)});
    r->color = FromRgb(0x12, 0x34, 0x56);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    RenderSVG(style, buf, *r);
    EXPECT_EQ(
        buf.data().toStdString(),
        std::string("<path fill=\"none\" stroke=\"#123456\" stroke-width=\"0\" d=\"M 0 0 L 0 48 A "
                    "48 48 0 0 0 "
                    "48 96 L 144 96 A 48 48 0 0 1 192 144 L 192 192 A 48 48 0 0 1 192 192 \" />"));

    // Cross-link marks make no gap in SVG; an empty route writes nothing.
    QBuffer cross;
    cross.open(QIODevice::WriteOnly);
    // A zero radius still writes the arc commands; SVG treats them as straight lines, so the
    // corner stays sharp.
    style.lineradius = 0;
    RenderSVG(style, cross, *route({pt(0, 0), pt(25.4, 0, true), pt(25.4, 25.4, false, true)}));
    EXPECT_TRUE(
        cross.data().contains("d=\"M 0 0 L 96 0 A 0 0 0 0 0 96 0 L 96 96 A 0 0 0 0 0 96 96 \""))
        << cross.data().toStdString();
    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    RenderSVG(style, empty, *route({}));
    EXPECT_TRUE(empty.data().isEmpty());
}

// Goes through the link styles with odd hotspots and boxes of negative size, and sends each route
// through the walk, the canvas and the SVG writer. What counts is that the numbers stay finite,
// not where the lines run.
TEST_F(ConnectorTest, RobustRoutes)
{
    // Boxes never laid out, zero-length segments, a radius larger than the segments,
    // U-turns and hotspots outside the nine: finite points everywhere.
    style.lineradius = 50;
    TIndiRep *a = indi(person("A /A/"), &row1, 1, -1, -1);
    a->dx = a->dy = -1;
    TIndiRep *b = indi(person("B /B/"), &row0, 0, 10, 0);
    for (TConnectorLinkStyle ls : {clDirect, clPerpendicularVFirst, clPerpendicularHFirst,
                                   clHorizontalCenter, clHintedY, clFanline}) {
        style.linkstyle = ls;
        for (TConnectorHotspot h : {chBottomCenter, chMidLeft, TConnectorHotspot(40)}) {
            TConnectorRep *r = conn(a, h, b, TConnectorHotspot(99));
            // Takes the cross-link route into the test as well, with its circles and breaks.
            r->unusual = ls == clDirect;
            r->hinty = r->hinty2 = -1;
            Calc(style, *r);
            for (const TConnectorStep &s : WalkRoute(style, *r))
                for (double v :
                     {s.a.x, s.a.y, s.b.x, s.b.y, s.center.x, s.center.y, s.radius, s.angle})
                    EXPECT_TRUE(std::isfinite(v)) << int(ls);
            TRecordingCanvas canvas;
            Render(style, canvas, 4, 4, 1, 0, 0, *r, true, true, false);
            QBuffer svg;
            svg.open(QIODevice::WriteOnly);
            RenderSVG(style, svg, *r);
            // A non-finite number would turn up in the path text as nan or inf and make the path
            // unreadable.
            EXPECT_FALSE(svg.data().contains("nan") || svg.data().contains("inf"))
                << svg.data().toStdString();
        }
    }
    // A box at no finite place: its pieces are left out.
    TConnectorRep *lost = route({pt(0, 0), pt(0, 10), pt(std::nan(""), 10), pt(20, 20)});
    EXPECT_EQ(WalkRoute(style, *lost).size(), 2u); // the first corner and segment
    // A U-turn route: drawn without an arc.
    TConnectorRep *u = route({pt(0, 0), pt(20, 0), pt(0, 0.0001), pt(0, 20)});
    for (const TConnectorStep &s : WalkRoute(style, *u))
        if (s.kind == TConnectorStep::Corner && s.pt.x == 20) {
            EXPECT_EQ(s.radius, 0);
        }
}

// The hit area is the square around a circle, 2 mm to each side with the edges included: 12,2 is a
// hit although it is 2.8 mm from the centre, 12.01,0 is not. PtInRep accepts both circles,
// PtInXrefStart the first alone.
TEST_F(ConnectorTest, HitsOnlyTheCircles)
{
    TConnectorRep *r = route({pt(0, 0), pt(10, 0, true), pt(30, 30, false, true), pt(30, 40)});
    EXPECT_FALSE(r->PtInRep(1, 10, 0)); // a normal line is never hit
    r->unusual = true;
    struct {
        double x, y;
        bool rep, start;
    } cases[] = {
        {10, 0, true, true},       {12, 2, true, true},       {8, -2, true, true},
        {12.01, 0, false, false},  {10, -2.01, false, false}, {32, 28, true, false},
        {30, 32.01, false, false}, {0, 0, false, false},      {20, 15, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(r->PtInRep(7, c.x, c.y), c.rep) << c.x << "," << c.y;
        EXPECT_EQ(r->PtInXrefStart(7, c.x, c.y), c.start) << c.x << "," << c.y;
    }
}

// Checks the PDF three ways: by its syntax, by a curve operator in its bytes and by the pixels of
// the rendered page. The lines are drawn between BeginDoc and EndDoc, and the file is read after
// that.
TEST_F(ConnectorTest, PdfOfAFewConnectors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.pdf"));
    TPrintPDF pdf;
    pdf.FileName = path;
    // The search for the curve operator below needs the page content as plain text, which
    // compression would hide.
    pdf.Compress = false;
    pdf.SetFontsList({QStringLiteral("Arial")});
    pdf.PageWidth = 200;
    pdf.PageHeight = 200;
    // A width of 1 mm is nearly 3 pixels at 72 dpi, enough for a sampled pixel to lie within the
    // ink.
    style.linewidth = 10;
    style.lineradius = 5;
    TConnectorRep *plain = route({pt(5, 5), pt(5, 30), pt(60, 30), pt(60, 60)});
    plain->color = FromRgb(0xFF, 0, 0);
    TConnectorRep *cross =
        route({pt(10, 5), pt(10, 15), pt(20, 15, true), pt(50, 50, false, true), pt(50, 65)});
    cross->color = FromRgb(0, 0, 0xFF);
    cross->infostr = QStringLiteral("3");
    pdf.BeginDoc();
    RenderPDF(style, pdf, *plain, true);
    RenderPDF(style, pdf, *cross, true);
    pdf.EndDoc();
    ASSERT_TRUE(pdf.ErrorList.isEmpty()) << pdf.ErrorList.join('\n').toStdString();
    EXPECT_QPDF_OK(path);
    const QByteArray bytes = test::readFile(path);
    EXPECT_TRUE(bytes.contains(" c")); // the rounded corners are curves

    // Looked at: red and blue ink where the lines run, none between the cross-link circles.
    const QString png = dir.filePath(QStringLiteral("lines"));
    // pdftoppm appends .png to the name it is given, and with -singlefile it adds no page number,
    // so the path is passed without the ending.
    test::runTool(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                   QStringLiteral("-singlefile"), path, png});
    QImage img(png + QStringLiteral(".png"));
    ASSERT_FALSE(img.isNull());
    // Pixels per millimetre at the 72 dpi asked for above.
    const double k = 72 / 25.4;
    auto ink = [&](double xmm, double ymm) { return img.pixelColor(int(xmm * k), int(ymm * k)); };
    EXPECT_GT(ink(30, 30).red(), 200);
    // White paper has a high red value too; the low blue value is what tells the red line from it.
    EXPECT_LT(ink(30, 30).blue(), 100);
    EXPECT_GT(ink(5, 20).red(), 200);
    EXPECT_GT(ink(10, 10).blue(), 200);
    EXPECT_LT(ink(10, 10).red(), 100);
    // Halfway between the circles at 20,15 and 50,50. White adds up to 765 and pure blue to 255,
    // so a line here would fall below 600. The red line at y = 30 is too thin to reach this point.
    const QColor gap = ink(35, 32.5);
    EXPECT_GT(gap.red() + gap.green() + gap.blue(), 600) << "no line between the circles";
}

// A page of a chart cut onto paper gets the pieces of a line that lie on it: the same
// pieces the whole walk gives, every one that meets the page and none far from it.
// A family's lines to its children share the line down from the family and the one
// across: drawn together they are one line each, in the order first drawn; a line of
// another colour over the same points stays.
TEST_F(ConnectorTest, LinesOfOneFamilyAreJoined)
{
    // The vertical segments are 10 mm long, so the radius comes down to 5 at each corner. The line
    // across then begins at 45 or 55 next to the family and ends 5 mm before a child.
    style.lineradius = 20;
    std::vector<const TConnectorRep *> reps;
    for (const double x : {10.0, 90.0, 30.0, 70.0})
        reps.push_back(route({pt(50, 0), pt(50, 10), pt(x, 10), pt(x, 20)}));
    TConnectorRep *other = route({pt(50, 0), pt(50, 10), pt(10, 10), pt(10, 20)});
    other->color = 5;
    reps.push_back(other);
    // What separate drawing would take: five routes of three segments and two corners, 25 steps.
    size_t alone = 0;
    for (const TConnectorRep *r : reps) alone += WalkRoute(style, *r).size();
    const std::vector<TLinePiece> joined = JoinConnectorSteps(reps);
    QStringList got;
    for (const TLinePiece &p : joined) {
        const TConnectorStep &st = p.step;
        got << QStringLiteral("%1:%2,%3-%4,%5:%6")
                   .arg(st.kind)
                   .arg(st.a.x)
                   .arg(st.a.y)
                   .arg(st.b.x)
                   .arg(st.b.y)
                   .arg(p.rep->color);
    }
    // Down from the family, a corner each way, across either way from the corners to
    // the children's corners, and down to each child: 13 pieces, and the 5 of the
    // line in another colour.
    EXPECT_EQ(joined.size(), 18u) << got.join(u' ').toStdString();
    EXPECT_LT(joined.size(), alone);
    int across = 0;
    double from = 1e9, to = -1e9;
    // The colour is part of the condition because the line in colour 5 also runs across at y = 10.
    for (const TLinePiece &p : joined)
        if (p.step.kind == TConnectorStep::Segment && p.step.a.y == 10 && p.step.b.y == 10 && p.rep->color == 0) {
            ++across;
            // A piece may run to the left or to the right, so both of its ends are looked at.
            from = std::min({from, p.step.a.x, p.step.b.x});
            to = std::max({to, p.step.a.x, p.step.b.x});
        }
    EXPECT_EQ(across, 2) << got.join(u' ').toStdString();
    // The line to the child at 10 ends at 15 and the one to the child at 90 at 85. The shorter
    // ones to 30 and 70 lie within them and are absorbed.
    EXPECT_EQ(from, 15);
    EXPECT_EQ(to, 85);
    EXPECT_EQ(joined.front().rep, reps.front()); // the first drawn comes first
    EXPECT_EQ(joined.back().rep, other);
    // Takes in the whole height of the lines, so the x range alone decides. With the 6 mm
    // allowance, pieces that reach into 29 to 66 are to be kept.
    const TConnectorClip page{35, -5, 60, 30};
    for (const TLinePiece &p : joined) EXPECT_EQ(PieceMeets(p, page), !(p.x0 > 60 + 6 || p.x1 < 35 - 6)) << p.x0;
}

// Walks the route once in full and once for each clip, and demands that the clipped walk be a part
// of the full one in the same order.
TEST_F(ConnectorTest, ARouteCutToAPieceKeepsThePiecesOnIt)
{
    style.lineradius = 20;
    // A staircase across 2 m with a cross-link in its middle.
    TConnectorRep *r = route({});
    for (int i = 0; i <= 200; ++i) {
        r->pointlist.push_back(pt(i * 10, (i % 2) * 10));
        // Between 1000,0 and 1010,10 the line breaks off at 1005,10 and goes on at 1005,40, so the
        // second clip below has both circles inside.
        if (i == 100) r->pointlist.push_back(pt(i * 10 + 5, 10, true));
        if (i == 100) r->pointlist.push_back(pt(i * 10 + 5, 40, false, true));
    }
    const std::vector<TConnectorStep> whole = WalkRoute(style, *r);
    // Compares without tolerance: clipping may leave steps out but must not change the numbers of
    // those it keeps, or pieces drawn on neighbouring pages would not meet.
    auto same = [](const TConnectorStep &a, const TConnectorStep &b) {
        return a.kind == b.kind && a.a.x == b.a.x && a.a.y == b.a.y && a.b.x == b.b.x && a.b.y == b.b.y &&
               a.pt.x == b.pt.x && a.pt.y == b.pt.y && a.radius == b.radius && a.angle == b.angle;
    };
    // Whether the step's own points lie in the piece.
    auto inside = [](const TConnectorStep &st, const TConnectorClip &c) {
        const tdoublepoint p = st.kind == TConnectorStep::Circle ? st.pt : st.a;
        return p.x >= c.x0 && p.x <= c.x1 && p.y >= c.y0 && p.y <= c.y1;
    };
    // The start of the route, the cross-link, a stretch further on, a thin strip running past the
    // end, and an area well below the line.
    const TConnectorClip pieces[] = {
        {-5, -5, 100, 50}, {995, 0, 1020, 45}, {1500, -20, 1700, 60}, {1990, 5, 2100, 8}, {0, 500, 2000, 900},
    };
    for (const TConnectorClip &c : pieces) {
        SCOPED_TRACE(c.x0);
        const std::vector<TConnectorStep> cut = WalkRoute(style, *r, &c);
        // Moves on only when the next clipped step equals the present full step. A step that is
        // foreign or out of order stops it, and the comparison with the size after the loop then
        // fails.
        size_t at = 0;
        for (const TConnectorStep &st : whole) {
            const bool kept = at < cut.size() && same(st, cut[at]);
            if (kept) ++at;
            if (inside(st, c)) EXPECT_TRUE(kept) << st.kind << " " << st.a.x;
            // Steps more than 20 mm to the right of the clip must be gone. Those in between may be
            // kept or dropped.
            if (st.kind != TConnectorStep::Circle && std::min(st.a.x, st.b.x) > c.x1 + 20) EXPECT_FALSE(kept);
        }
        EXPECT_EQ(at, cut.size()) << "a piece the whole walk does not give, or out of order";
        // A walk that ignored the clip would pass the checks on order; this limit shows that the
        // work really shrinks.
        EXPECT_LT(cut.size(), whole.size() / 4);
        if (c.y0 >= 500) EXPECT_TRUE(cut.empty());
    }
}

} // namespace
