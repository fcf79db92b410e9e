#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "model/Language.h"
#include "output/AncDescTree.h"
#include "output/AncFanChart.h"
#include "output/Canvas.h"
#include "output/CousinsTree.h"
#include "output/LineRouter.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "output/TreeBalancer.h"

#include <QRandomGenerator>
#include <cmath>

using zolt::test::TreeTest;
using namespace zolt;

namespace
{

class RecordingHost : public TOutputHost
{
public:
    QStringList messages;
    void MessageBox(const QString &, const QString &text) override { messages << text; }
};

// A sheet whose boxes are placed by hand: gap g = 5 mm between boxes, the chart's left
// edge at 10 mm.
class Sheet : public TGraphTree
{
public:
    Sheet()
    {
        rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
        TRenderFrame &indi = *rendersettings->IndiContents->basicframe;
        indi.FMarginLeft = indi.FMarginRight = 5;
        indi.FMarginTop = 4;
        indi.FMarginBottom = 2;
        TRenderFrame &fam = *rendersettings->MarriageContents->basicframe;
        fam.FMarginTop = 1;
        fam.FMarginBottom = 1;
        rendersettings->BackgroundContents->basicframe->SetPadding(0, 0, 0, 0);
        rendersettings->LeftMargin = 10;
        rendersettings->TopMargin = 10;
    }
    TIndiRep *box(int g, double x, double w = 20)
    {
        auto *r = new TIndiRep(new TIndividual, rendersettings->IndiContents.get(), this,
                               &Generation(g), nullptr);
        r->generation = g;
        r->page = 1;
        r->posx = x;
        r->dx = w;
        r->dy = 10;
        Generation(g).append(r);
        UseGeneration(g);
        return r;
    }
    TFamRep *frame(int g, TIndiRep *h, TIndiRep *w, double x = 0)
    {
        auto *f = new TFamRep(nullptr, h, w, rendersettings->MarriageContents.get(), this,
                              &GenerationFam(g), nullptr);
        f->generation = g;
        f->page = 1;
        f->posx = x;
        f->dx = 6;
        f->dy = 4;
        GenerationFam(g).append(f);
        if (h) AddConnector(g, h, f, ltHusbandFamily, false);
        if (w) AddConnector(g, w, f, ltWifeFamily, false);
        return f;
    }
    void child(TFamRep *f, TIndiRep *c) { AddConnector(f->generation, f, c, ltFamilyChild, false); }
    void parent(TIndiRep *p, TIndiRep *c) { AddConnector(p->generation, p, c, ltFatherChild, false); }
    // Header and footer measured on the canvas, lines checked: what the router needs.
    void prepareRouting(TCanvas &canvas)
    {
        destcanvas = &canvas;
        destHorzDpmm = destVertDpmm = 96 / 25.4;
        CreateHeaderAndFooter();
        CheckCrosslinks();
    }
    // The top of the first row of boxes.
    double top() const { return rendersettings->TopMargin + headerrep->dy; }
};

class TreeLayoutTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        SetOutputHost(&host);
    }
    void TearDown() override
    {
        SetOutputHost(nullptr);
        TreeTest::TearDown();
    }
    static TIndividual *person(const char *name, TGender sex = sexunknown)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(name));
        p->Fsex = sex;
        return p;
    }
    static TFamily *family(TIndividual *h, TIndividual *w, std::initializer_list<TIndividual *> kids)
    {
        TFamily *f = addFamily(h, w);
        for (TIndividual *c : kids) {
            f->Children->Add(c, csGenetic, csGenetic);
            c->AddParents(f);
        }
        return f;
    }
    template <typename T> static void useStandardLayout(T &t)
    {
        ASSERT_TRUE(t.rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
        t.rendersettings->CreateGenerationHeaders = false;
        t.rendersettings->Condition.clear();
    }
    static QString names(TGraphTree &t, int g)
    {
        QStringList out;
        for (TRep *r : t.Generation(g))
            if (auto *ir = dynamic_cast<TIndiRep *>(r))
                out << ir->kekule_prefix + ir->indi->GetFirstName();
        return out.join(u',');
    }
    // No two boxes of a row closer than the gap, no frame overlapping the next.
    static void expectNoOverlaps(TGraphTree &t)
    {
        const TRenderFrame &indi = *t.rendersettings->IndiContents->basicframe;
        const double g = std::max(indi.MarginLeft(), indi.MarginRight());
        for (int gen = t.genmin; gen <= t.genmax; ++gen) {
            const TRepList &row = t.Generation(gen);
            for (qsizetype k = 1; k < row.size(); ++k) {
                auto *a = static_cast<TLayoutRep *>(row.at(k - 1));
                auto *b = static_cast<TLayoutRep *>(row.at(k));
                EXPECT_GE(b->posx, a->posx + a->dx + g - 1e-3) << "generation " << gen << " box " << k;
            }
        }
    }

    RecordingHost host;
    TRecordingCanvas canvas{96, 96};
};

// Phase 1 and phase 2 of one balancing step on hand-placed boxes.
TEST_F(TreeLayoutTest, BalancingMovesBoxesByTheRules)
{
    {
        // A couple apart: the left partner, with only this family line, closes up to g.
        Sheet t;
        TIndiRep *f = t.box(1, 10), *m = t.box(1, 80);
        TFamRep *fr = t.frame(1, f, m);
        t.BalanceGeneration(1);
        EXPECT_DOUBLE_EQ(m->posx - (f->posx + f->dx), 5);
        EXPECT_DOUBLE_EQ(fr->CenterX(), (f->CenterX() + m->CenterX()) / 2);
    }
    {
        // Two marriages: each frame goes under the other partner, the man stays.
        Sheet t;
        TIndiRep *s = t.box(0, 10), *w1 = t.box(0, 40), *w2 = t.box(0, 70);
        TFamRep *f1 = t.frame(0, s, w1), *f2 = t.frame(0, s, w2);
        t.BalanceGeneration(0);
        EXPECT_DOUBLE_EQ(s->posx, 10);
        EXPECT_DOUBLE_EQ(f1->CenterX(), w1->CenterX());
        EXPECT_DOUBLE_EQ(f2->CenterX(), w2->CenterX());
    }
    {
        // A child with a second parent line does not count when the children are centred.
        Sheet t;
        TIndiRep *f = t.box(1, 10), *m = t.box(1, 35), *p = t.box(1, 200), *q = t.box(1, 225);
        TIndiRep *c2 = t.box(0, 10), *c1 = t.box(0, 100);
        TFamRep *fr = t.frame(1, f, m), *other = t.frame(1, p, q);
        t.child(fr, c1);
        t.child(fr, c2);
        t.child(other, c2);
        const double before = (f->CenterX() + m->CenterX()) / 2;
        t.BalanceGeneration(1);
        EXPECT_DOUBLE_EQ(f->posx, 10 + c1->CenterX() - before);
    }
    {
        // A frame with one partner line sits under that partner.
        Sheet t;
        TIndiRep *f = t.box(1, 50);
        TFamRep *fr = t.frame(1, f, nullptr);
        t.BalanceGeneration(1);
        EXPECT_DOUBLE_EQ(fr->CenterX(), f->CenterX());
    }
    // A parent over an only child: moved by at most the room to its neighbour.
    struct {
        const char *name;
        double parentX, childX;
        bool neighbour;
        double parentAfter, childAfter;
    } cases[] = {
        {"right, room 15", 10, 110, true, 25, 110},
        {"right, no neighbour", 10, 110, false, 110, 110},
        {"left, child's room 15", 110, 10, true, 110, 25},
        {"left, child alone", 110, 10, false, 110, 110},
    };
    for (const auto &k : cases) {
        Sheet t;
        TIndiRep *p = t.box(1, k.parentX);
        if (k.neighbour) t.box(1, k.parentX + 40);
        TIndiRep *c = t.box(0, k.childX);
        if (k.neighbour) t.box(0, k.childX + 40);
        t.parent(p, c);
        EXPECT_TRUE(t.BalanceGeneration(0)) << k.name;
        EXPECT_DOUBLE_EQ(p->posx, k.parentAfter) << k.name;
        EXPECT_DOUBLE_EQ(c->posx, k.childAfter) << k.name;
        EXPECT_EQ(SingleParentRep(c), p);
        EXPECT_EQ(LeftmostChild(p), c);
        EXPECT_EQ(RightmostChild(p), c);
    }
}

TEST_F(TreeLayoutTest, BalancerPassesAndCleanup)
{
    {
        // Nothing to move: one pass.
        Sheet t;
        t.box(0, 10);
        t.Balancer();
        EXPECT_EQ(t.balancingCount, 1);
    }
    // Empty stretches wider than 2 g shrink to 2 g; a chart 0.005 mm off the edge stays.
    struct {
        double firstX, secondX;
        double firstAfter, secondAfter, frameAfter;
    } cases[] = {
        {10, 70, 10, 40, 40},         // 40 mm apart becomes 10 mm
        {10.005, 40, 10.005, 40, 40}, // small gap and offset: nothing moves
        {30, 60, 10, 40, 40},         // the whole chart to the left edge
    };
    for (const auto &k : cases) {
        Sheet t;
        TIndiRep *a = t.box(0, k.firstX), *b = t.box(1, k.secondX);
        TFamRep *fr = t.frame(1, nullptr, nullptr, k.secondX);
        fr->posx = k.secondX;
        t.BalancerCleanup();
        EXPECT_NEAR(a->posx, k.firstAfter, 1e-4) << k.secondX;
        EXPECT_NEAR(b->posx, k.secondAfter, 1e-4) << k.secondX;
        EXPECT_NEAR(fr->posx, k.frameAfter, 1e-4) << k.secondX;
    }
    TOccupiedspace x{1, 2}, y{3, 4};
    EXPECT_EQ(CompareOccupiedSpaces(x, y), -1);
    EXPECT_EQ(CompareOccupiedSpaces(y, x), 1);
    EXPECT_EQ(CompareOccupiedSpaces(x, x), 0);
}

// A full family is balanced with its own pass limit; real charts end without overlaps
// and with frames between their partners.
TEST_F(TreeLayoutTest, LaidOutChartsAreBalanced)
{
    TIndividual *f = person("F /X/", male), *m = person("M /Y/", female);
    TIndividual *a = person("A /X/", male), *b = person("B /X/", female), *c = person("C /X/", male);
    TIndividual *wa = person("WA /Z/", female), *hb = person("HB /Z/", male);
    TIndividual *a1 = person("A1 /X/"), *a2 = person("A2 /X/"), *b1 = person("B1 /Z/");
    TIndividual *b2 = person("B2 /Z/"), *b3 = person("B3 /Z/"), *w2 = person("W2 /Q/", female);
    TIndividual *a3 = person("A3 /X/");
    family(f, m, {a, b, c});
    family(a, wa, {a1, a2});
    family(a, w2, {a3});
    family(hb, b, {b1, b2, b3});
    for (TAddType typ : {atDescendants, atFullFamily, atAncAndDesc}) {
        TAncDescTree t(typ == atDescendants ? f : b, typ);
        useStandardLayout(t);
        t.rendersettings->GenerationLimitAncestors = 5;
        t.rendersettings->GenerationLimitDescendants = 5;
        t.Build();
        LayoutOutput(t, &canvas, 96, 96);
        EXPECT_EQ(t.BalancerPassLimit(), typ == atFullFamily ? 100 : 1000);
        EXPECT_GE(t.balancingCount, 1);
        EXPECT_LE(t.balancingCount, t.BalancerPassLimit());
        expectNoOverlaps(t);
        for (int g = t.genmin; g <= t.genmax; ++g)
            for (TRep *r : t.GenerationFam(g)) {
                auto *fr = static_cast<TFamRep *>(r);
                if (!fr->husb || !fr->wife || HasSeveralPartnerLinks(fr->husb) ||
                    HasSeveralPartnerLinks(fr->wife))
                    continue;
                const double left = std::min(fr->husb->CenterX(), fr->wife->CenterX());
                const double right = std::max(fr->husb->CenterX(), fr->wife->CenterX());
                EXPECT_GE(fr->CenterX(), left - 1e-3) << typ;
                EXPECT_LE(fr->CenterX(), right + 1e-3) << typ;
            }
    }
}

TEST_F(TreeLayoutTest, RouterGivesOverlappingLinesTheirOwnChannels)
{
    struct {
        const char *name;
        double f1, m1, f2, m2;
        int rows;
    } cases[] = {
        {"apart", 10, 35, 100, 125, 1},
        {"overlapping", 10, 125, 35, 100, 2},
    };
    for (const auto &k : cases) {
        Sheet t;
        TIndiRep *f1 = t.box(1, k.f1), *m1 = t.box(1, k.m1), *f2 = t.box(1, k.f2), *m2 = t.box(1, k.m2);
        TFamRep *fa = t.frame(1, f1, m1, (f1->CenterX() + m1->CenterX()) / 2 - 3);
        TFamRep *fb = t.frame(1, f2, m2, (f2->CenterX() + m2->CenterX()) / 2 - 3);
        t.child(fa, t.box(0, 10));
        t.prepareRouting(canvas);
        t.Router();
        const double bottom = t.top() + 10 + 2; // row, box, person block's bottom margin
        EXPECT_NEAR(fa->posy, bottom + (k.rows - 1) * 3 + 1, 1e-4) << k.name;
        EXPECT_NEAR(fb->posy, fa->posy, 1e-4);
        QSet<double> heights;
        for (TRep *r : t.Connectors(1))
            if (auto *c = static_cast<TConnectorRep *>(r); c->linktype != ltFamilyChild)
                heights.insert(std::round(c->hinty * 1000) / 1000);
        EXPECT_EQ(heights.size(), k.rows) << k.name;
        EXPECT_TRUE(heights.contains(std::round(bottom * 1000) / 1000)) << k.name;
    }
    {
        // A man between his two wives: one block, one channel.
        Sheet t;
        TIndiRep *w1 = t.box(0, 10), *s = t.box(0, 35), *w2 = t.box(0, 60);
        t.frame(0, s, w1);
        t.frame(0, s, w2);
        TLineRouter A(false);
        for (TRep *r : t.Connectors(0)) {
            auto *c = static_cast<TConnectorRep *>(r);
            A.Add(c, c->rep2, c->rep1);
        }
        EXPECT_EQ(A.Count(), 2);
        A.JoinByLinkedRep();
        ASSERT_EQ(A.Count(), 1);
        EXPECT_EQ(A.Block(0)->joinedby, s);
        EXPECT_EQ(A.Block(0)->connectors.size(), 4);
        A.Route(rtTopDown);
        EXPECT_EQ(A.rows, 1);
        for (TRep *r : t.Connectors(0)) EXPECT_EQ(static_cast<TConnectorRep *>(r)->routerblock, A.Block(0));
    }
    {
        // A line without a box at its other end reserves 15 mm each side of the centre,
        // even from a wider box.
        Sheet t;
        TIndiRep *wide = t.box(0, 100, 40), *c = t.box(-1, 100);
        TConnectorRep *line = t.AddConnector(0, wide, c, ltFatherChild, false);
        TLineRouter B(true);
        B.Add(line, wide, nullptr);
        EXPECT_FLOAT_EQ(B.Block(0)->leftx, 105);
        EXPECT_FLOAT_EQ(B.Block(0)->rightx, 135);
    }
    {
        // Children's lines side by side share channel 1; overlapping, the block placed
        // first bottom-up gets the channel nearest the children.
        Sheet t;
        TIndiRep *p = t.box(1, 10), *q = t.box(1, 60);
        TIndiRep *pc = t.box(0, 10), *qc = t.box(0, 40), *pc2 = t.box(0, 100);
        TLineRouter B(true);
        B.Add(t.AddConnector(1, p, pc, ltFatherChild, false), p, pc);
        B.Add(t.AddConnector(1, p, pc2, ltFatherChild, false), p, pc2);
        B.Add(t.AddConnector(1, q, qc, ltFatherChild, false), q, qc);
        B.Route(rtBottomUp);
        EXPECT_EQ(B.rows, 2);
        EXPECT_NE(B.Block(0)->row, B.Block(1)->row);
        for (int i = 0; i < B.Count(); ++i) {
            EXPECT_GE(B.Block(i)->row, 1);
            EXPECT_LE(B.Block(i)->row, 2);
        }
    }
    {
        // A line over two generations gets a channel in each: hinty below its parent,
        // hinty2 above its child.
        Sheet t;
        TIndiRep *g = t.box(2, 10), *mid = t.box(1, 10), *c = t.box(0, 10);
        t.parent(g, mid);
        t.parent(mid, c);
        TConnectorRep *jump = t.AddConnector(2, g, c, ltFatherChild, false);
        t.prepareRouting(canvas);
        t.Router();
        ASSERT_TRUE(jump->unusual);
        EXPECT_GT(jump->hinty, g->posy + g->dy);
        EXPECT_LT(jump->hinty, mid->posy);
        EXPECT_GT(jump->hinty2, mid->posy + mid->dy);
        EXPECT_LT(jump->hinty2, c->posy);
    }
}

TEST_F(TreeLayoutTest, EqualLineIsAddedOnce)
{
    // Found through whichever box has fewer lines: the parent of many or the child.
    Sheet t;
    TIndiRep *parent = t.box(1, 10);
    std::vector<TIndiRep *> kids;
    for (int k = 0; k < 40; ++k) {
        kids.push_back(t.box(0, 30.0 * k));
        t.AddConnector(1, parent, kids.back(), ltFatherChild, false);
    }
    TIndiRep *lone = t.box(0, 2000);
    EXPECT_EQ(t.AddConnector(1, parent, kids[7], ltFatherChild, true), nullptr);
    EXPECT_NE(t.AddConnector(1, parent, kids[7], ltMotherChild, true), nullptr);
    EXPECT_NE(t.AddConnector(2, parent, kids[7], ltFatherChild, true), nullptr); // another generation's list
    EXPECT_NE(t.AddConnector(1, parent, lone, ltFatherChild, true), nullptr);
    EXPECT_EQ(t.AddConnector(1, parent, lone, ltFatherChild, true), nullptr);
    EXPECT_NE(t.AddConnector(1, lone, parent, ltFatherChild, true), nullptr);
    EXPECT_EQ(t.Connectors(1).size(), 40 + 3);
}

// Rows of channels as the rounds of meetings give them, worked out the plain way: each
// round, every open block meets the later open overlapping blocks that have not given way,
// in order, until it gives way itself; the blocks that never gave way take the row.
std::vector<int> roundsOfMeetings(const TLineRouter &router, TRouteType type)
{
    const int n = router.Count();
    auto centreCount = [](const TRouterblock &of, const TRouterblock &in) {
        int k = 0;
        for (const TLayoutRep *r : of.linkedreps) {
            const float c = float(r->posx + r->dx / 2);
            k += c >= in.leftx && c <= in.rightx;
        }
        return k;
    };
    auto perLine = [](const TRouterblock &b) {
        return (b.rightx - b.leftx) / float(std::max<qsizetype>(b.connectors.size(), 1));
    };
    std::vector<int> row(size_t(n), 0), waiting;
    for (int i = 0; i < n; ++i) waiting.push_back(i);
    for (int r = 1; !waiting.empty(); ++r) {
        std::vector<char> gives(size_t(n), 0);
        for (size_t p = 0; p < waiting.size(); ++p) {
            const TRouterblock &a = *router.Block(waiting[p]);
            for (size_t q = p + 1; q < waiting.size() && !gives[size_t(waiting[p])]; ++q) {
                const TRouterblock &b = *router.Block(waiting[q]);
                if (gives[size_t(waiting[q])] || !(a.leftx < b.rightx && b.leftx < a.rightx)) continue;
                const int nb = centreCount(a, b), nc = centreCount(b, a);
                bool aGives;
                if (nc < nb) aGives = (type == rtBottomUp) != router.MainRepIsTop;
                else if (nb < nc) aGives = (type == rtTopDown) != router.MainRepIsTop;
                else aGives = perLine(b) <= perLine(a);
                gives[size_t(aGives ? waiting[p] : waiting[q])] = 1;
            }
        }
        std::vector<int> still;
        for (int i : waiting) {
            if (gives[size_t(i)]) still.push_back(i);
            else row[size_t(i)] = r;
        }
        if (still.size() == waiting.size()) break;
        waiting = still;
    }
    if (type == rtBottomUp) {
        const int rows = *std::max_element(row.begin(), row.end());
        for (int &r : row) r = rows + 1 - r;
    }
    return row;
}

TEST_F(TreeLayoutTest, RouterRowsFollowTheRoundsOfMeetings)
{
    // Parents' lines to children spread over the row; in half the cases every block
    // overlaps every other (parents at the left, children anywhere), which is where a
    // round places a single block.
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 300; ++round) {
        Sheet t;
        const bool crowded = round % 2 == 0;
        const int parents = 2 + int(rng.bounded(crowded ? 60 : 30));
        TLineRouter router(rng.bounded(2) == 1);
        const TRouteType type = rng.bounded(2) ? rtBottomUp : rtTopDown;
        for (int p = 0; p < parents; ++p) {
            TIndiRep *parent = t.box(1, crowded ? rng.bounded(40) : rng.bounded(1500));
            const int kids = int(rng.bounded(5));
            if (!kids) router.Add(t.AddConnector(1, parent, t.box(0, 0), ltFatherChild, false), parent, nullptr);
            for (int k = 0; k < kids; ++k) {
                TIndiRep *kid = t.box(0, rng.bounded(crowded ? 3000 : 1500), 10 + rng.bounded(3) * 5);
                router.Add(t.AddConnector(1, parent, kid, ltFatherChild, false), parent, kid);
            }
        }
        router.Route(type);
        const std::vector<int> want = roundsOfMeetings(router, type);
        for (int i = 0; i < router.Count(); ++i)
            ASSERT_EQ(router.Block(i)->row, want[size_t(i)]) << "case " << round << " block " << i;
        EXPECT_EQ(router.rows, *std::max_element(want.begin(), want.end())) << "case " << round;
    }
}

// Persons of a small clan: grandparents G+GM with children P1 (+W1) and P2 (+W2);
// P1's children S1, S2; P2's child K; K's child KK.
class CousinsTest : public TreeLayoutTest
{
protected:
    void SetUp() override
    {
        TreeLayoutTest::SetUp();
        g = person("G /X/", male);
        gm = person("GM /Y/", female);
        p1 = person("P1 /X/", male);
        w1 = person("W1 /Z/", female);
        p2 = person("P2 /X/", male);
        w2 = person("W2 /Q/", female);
        s1 = person("S1 /X/", female);
        s2 = person("S2 /X/", male);
        k = person("K /X/", male);
        kk = person("KK /X/", male);
        family(g, gm, {p1, p2});
        family(p1, w1, {s1, s2});
        family(p2, w2, {k});
        family(k, nullptr, {kk});
    }
    std::unique_ptr<TCousinsTree> cousins(TIndividual *a, TIndividual *b)
    {
        auto t = std::make_unique<TCousinsTree>(a, b);
        useStandardLayout(*t);
        t->Build();
        return t;
    }
    TIndividual *g, *gm, *p1, *w1, *p2, *w2, *s1, *s2, *k, *kk;
};

TEST_F(CousinsTest, LinksTwoPersonsThroughTheirClosestFamily)
{
    struct {
        const char *name;
        int which;
        int genmin, genmax;
        const char *row0;
    } const cases[] = {
        {"siblings", 0, 0, 1, "AS1,AS2"},
        {"first cousins", 1, 0, 2, "AS1,AK"},
        {"once removed", 2, -1, 2, "AS1"},
    };
    for (const auto &c : cases) {
        TIndividual *second = c.which == 0 ? s2 : c.which == 1 ? k : kk;
        auto t = cousins(s1, second);
        EXPECT_TRUE(host.messages.isEmpty()) << c.name;
        EXPECT_EQ(t->genmin, c.genmin) << c.name;
        EXPECT_EQ(t->genmax, c.genmax) << c.name;
        // The linking family sits once at the top, with one line down to each side.
        ASSERT_EQ(t->GenerationFam(c.genmax).size(), 1) << c.name;
        auto *top = static_cast<TFamRep *>(t->GenerationFam(c.genmax).first());
        int down = 0;
        for (TRep *r : *top->connectors)
            down += static_cast<TConnectorRep *>(r)->rep1 == top;
        EXPECT_EQ(down, 2) << c.name;
        // Both persons use the second person block.
        TIndiRep *x = t->findintree(s1), *y = t->findintree(second);
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->contents, t->rendersettings->IndiContents2.get());
        EXPECT_EQ(y->contents, t->rendersettings->IndiContents2.get());
        EXPECT_EQ(x->kekule_nr, 1);
        TRecordingCanvas cv(96, 96);
        LayoutOutput(*t, &cv, 96, 96);
        EXPECT_GT(t->width, 0);
    }
    auto once = cousins(kk, s1);
    EXPECT_EQ(once->findintree(s1)->generation, 1); // gen2 = +1 from the other side
    auto first = cousins(s1, k);
    EXPECT_EQ(first->findintree(k)->kekule_prefix, u"B");
    EXPECT_EQ(names(*first, 2), u"AG,AGM");
    EXPECT_EQ(first->caption(1), GetText(10010) + QStringLiteral(" S1 X ") + GetText(10011) + QStringLiteral(" K X ") + GetText(10012));
}

TEST_F(CousinsTest, PartnerStandsBySexAndNoLinkIsReported)
{
    // W1 and W2 are related only through their husbands.
    auto t = cousins(w1, w2);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(names(*t, 0), u"AP1,W1,BP2,W2"); // each husband left of his wife
    auto m = cousins(p1, k);
    EXPECT_EQ(names(*m, 0).left(2), u"AP");

    // No link at all: the message from the tables, both persons, no ancestors.
    TIndividual *stranger = person("Z /Z/");
    auto none = cousins(s1, stranger);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.first(), GetText(30200));
    EXPECT_FALSE(GetText(30200).isEmpty());
    EXPECT_EQ(names(*none, 0), u"S1,Z");
    EXPECT_EQ(none->genmax, 0);

    // The bookmark keeps both persons.
    auto bm = t->CreateBookmark();
    auto *gbm = dynamic_cast<TGraphOutputBookmark *>(bm.get());
    ASSERT_TRUE(gbm && gbm->graphindis);
    ASSERT_EQ(gbm->graphindis->Count(), 2);
    EXPECT_EQ(gbm->graphindis->GetItem(1), w2);
    TIndividuals both;
    both.append(s1);
    both.append(k);
    auto made = CreateGraphOutput(gtCousins, &both, {}, nullptr);
    ASSERT_NE(dynamic_cast<TCousinsTree *>(made.get()), nullptr);
    EXPECT_EQ(static_cast<TCousinsTree *>(made.get())->startindi2, k);
}

// A person his own ancestor, and 30 generations of sibling marriages (2^30 paths up),
// end after a search that grows with the families, not with the paths.
TEST_F(CousinsTest, CircularAndDeepImplexDataEndQuickly)
{
    // A is the child of B and W; B is the child of A and W2. W is a sister of Y.
    TIndividual *a = person("A /C/", male), *b = person("B /C/", male), *w = person("W /D/", female);
    TIndividual *w2 = person("W2 /E/", female), *q = person("Q /F/", female);
    TIndividual *x = person("X /C/"), *y = person("Y /D/"), *lp = person("LP /D/", male);
    family(b, w, {a});
    family(a, w2, {b});
    family(a, q, {x});
    family(lp, nullptr, {w, y});
    auto circ = cousins(x, y);
    EXPECT_LT(circ->linkPathSteps, 20);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(circ->findintree(y)->kekule_prefix, u"B");
    EXPECT_LT(circ->indiCount, 20);

    // Each couple's husband and wife are both children of the couple above.
    TIndividual *h = person("H0 /I/", male), *wf = person("F0 /I/", female);
    TIndividual *bottomH = h, *bottomW = wf;
    TIndividual *topH = h, *topW = wf;
    TFamily *topFamily = nullptr;
    for (int i = 1; i <= 30; ++i) {
        TIndividual *nh = person("H /I/", male), *nw = person("F /I/", female);
        topFamily = family(nh, nw, {topH, topW});
        topH = nh;
        topW = nw;
    }
    (void)bottomW;
    TIndividual *lw = person("LW /L/", female), *cousin = person("CO /L/"), *lf = person("LF /L/", male);
    TIndividual *start = person("ST /I/");
    family(lf, nullptr, {lw, cousin});
    family(bottomH, lw, {start});
    auto deep = cousins(start, cousin); // the implex ancestry leads nowhere
    EXPECT_LT(deep->linkPathSteps, 200) << "each dead-end family is searched once";
    EXPECT_FALSE(deep->budgetExhausted);
    EXPECT_EQ(deep->genmax, 2);

    // Now the linking family is the top couple: every path leads there, and the couples
    // found twice come twice, until the box budget stops the walk.
    TIndividual *late = person("LATE /I/");
    topFamily->Children->Add(late, csGenetic, csGenetic);
    late->AddParents(topFamily);
    auto t = std::make_unique<TCousinsTree>(start, late);
    useStandardLayout(*t);
    t->boxBudget = 3000;
    host.messages.clear();
    t->Build();
    EXPECT_LT(t->linkPathSteps, 10000) << "the box budget ends the walk";
    EXPECT_TRUE(t->budgetExhausted) << t->indiCount << " " << t->genmax;
    EXPECT_LE(t->indiCount, 3000);
    ASSERT_EQ(host.messages.size(), 1);
    TRecordingCanvas cv(96, 96);
    LayoutOutput(*t, &cv, 96, 96);
    EXPECT_TRUE(std::isfinite(t->width));
}

// Nine known generations above S: ancestors 2^g at Kekule 2^g, half of them through
// the father's side.
class FanTest : public TreeLayoutTest
{
protected:
    std::unique_ptr<TAncFanChart> fan(TIndividual *start, int limit = 9)
    {
        auto t = std::make_unique<TAncFanChart>(start);
        useStandardLayout(*t);
        t->rendersettings->GenerationLimitAncestors = limit;
        t->Build();
        return t;
    }
    // A line of couples over n generations above the start person.
    static TIndividual *pedigree(int n)
    {
        TIndividual *start = person("S /P/", male);
        QList<TIndividual *> level{start};
        for (int g = 1; g <= n; ++g) {
            QList<TIndividual *> next;
            for (TIndividual *c : level) {
                if (next.size() >= 8) break; // enough to fill the rings we look at
                TIndividual *f = person("F /P/", male), *m = person("M /Q/", female);
                family(f, m, {c});
                next << f << m;
            }
            level = next;
        }
        return start;
    }
};

TEST_F(FanTest, RingsSectorsAndLimits)
{
    auto t = fan(pedigree(9));
    EXPECT_EQ(t->genmax, 6);
    EXPECT_EQ(t->rendersettings->GenerationLimitAncestors, 6);
    EXPECT_EQ(t->rendersettings->ImplexHandling, ihCopy);
    for (TRep *r : t->Generation(6)) EXPECT_EQ(r->contents, t->rendersettings->IndiContents2.get());
    LayoutOutput(*t, &canvas, 96, 96);
    TIndiRep *father = nullptr, *mother = nullptr;
    for (TRep *r : t->Generation(1)) {
        auto *ir = static_cast<TIndiRep *>(r);
        (ir->kekule_internal == 2 ? father : mother) = ir;
    }
    ASSERT_TRUE(father && mother);
    EXPECT_DOUBLE_EQ(father->angledeg, -45); // at 45 degrees on the left, reading inward
    EXPECT_DOUBLE_EQ(mother->angledeg, 45);  // at 135 degrees, reading outward
    auto *start = static_cast<TLayoutRep *>(t->Generation(0).first());
    EXPECT_LT(father->posx, start->CenterX());
    EXPECT_GT(mother->MaxX(), start->CenterX());
    // Rings stay outside each other, and every ring's boxes fit across their sectors.
    const TRenderFrame &indi = *t->rendersettings->IndiContents->basicframe;
    const double gapH = std::max(indi.MarginLeft(), indi.MarginRight());
    for (int g = 1; g <= 6; ++g) {
        const double alpha = 3.14159265358979 / std::ldexp(1.0, g);
        EXPECT_GE(t->C[size_t(g)] + 1e-6, t->D[size_t(g - 1)]) << g;
        EXPECT_GE(2 * t->C[size_t(g)] * std::sin(alpha / 2) + 0.2, t->B[size_t(g)] + gapH) << g;
    }
    for (int g = 0; g <= 6; ++g)
        for (TRep *r : t->Generation(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            EXPECT_TRUE(std::isfinite(rep->posx) && std::isfinite(rep->posy));
        }
    for (TRep *r : t->Connectors(1))
        EXPECT_EQ(static_cast<TConnectorRep *>(r)->hotspot2, chTopCenter);
    EXPECT_EQ(t->rendersettings->ConnectorStyle->linkstyle, clFanline);
}

TEST_F(FanTest, SpreadRingsThickensTheThinnestFirst)
{
    TAncFanChart t(nullptr);
    t.A = {0, 10, 20, 30};
    t.C = {0, 5, 20, 45};
    t.D = {5, 15, 40, 75};
    t.SpreadRings(3, 15);
    EXPECT_NEAR(t.A[1], 22.5, 1e-9);
    EXPECT_NEAR(t.A[2], 22.5, 1e-9);
    EXPECT_NEAR(t.A[3], 30, 1e-9);
    EXPECT_NEAR(t.D[3], 90, 1e-9); // the outer edge moved by all 15 mm
    EXPECT_NEAR(t.C[3], 60, 1e-9);
    t.SpreadRings(0, 50); // nothing to thicken
    EXPECT_NEAR(t.A[1], 22.5, 1e-9);
}

TEST_F(FanTest, ImplexCirclesAndEmptyBoxes)
{
    // G is the father of both parents: two boxes, one per position.
    TIndividual *c = person("C /X/"), *f = person("F /X/", male), *m = person("M /X/", female);
    TIndividual *gg = person("G /X/", male);
    family(f, m, {c});
    family(gg, nullptr, {f, m});
    auto t = fan(c);
    EXPECT_EQ(t->Generation(2).size(), 2);

    // A man who is his own grandfather: six rings and done.
    TIndividual *a = person("A /X/", male), *b = person("B /X/", male), *w = person("W /Y/", female);
    family(b, w, {a});
    family(a, nullptr, {b});
    auto circ = fan(a);
    EXPECT_EQ(circ->genmax, 6);
    EXPECT_LT(circ->indiCount, 128);

    // Boxes without size: a ring of height 0 still gives finite places.
    for (int g = 0; g <= circ->genmax; ++g)
        for (TRep *r : circ->Generation(g)) r->contents = nullptr;
    LayoutOutput(*circ, &canvas, 96, 96);
    for (int g = 0; g <= circ->genmax; ++g)
        for (TRep *r : circ->Generation(g)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            EXPECT_TRUE(std::isfinite(rep->posx) && std::isfinite(rep->posy) &&
                        std::isfinite(rep->angledeg));
        }
    EXPECT_TRUE(std::isfinite(circ->width) && std::isfinite(circ->height));

    TIndividuals one;
    one.append(c);
    auto made = CreateGraphOutput(gtAncestorsFan, &one, {}, nullptr);
    EXPECT_NE(dynamic_cast<TAncFanChart *>(made.get()), nullptr);
}

} // namespace
