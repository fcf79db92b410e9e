// Tree chart layouts pinned down: every box's place and every line's route of a few
// charts of real and made-up trees, as a digest of the exact numbers, compared with the
// digests kept in tests/data/chart-layouts.txt. Faster balancing and routing must not
// move anything by a bit. Set ZOLT_REWRITE_CHART_LAYOUTS=1 to write the file anew after
// an intended change of the layout.
#include "OutputTestSupport.h"

#include "common/TestData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclasses.h"
#include "model/TreeFixture.h"
#include "output/AncDescTree.h"
#include "output/Canvas.h"
#include "output/InstallOutput.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "platform/ThreadPools.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <climits>
#include <cstdint>
#include <map>

using namespace zolt;

namespace
{

class QuietHost : public TOutputHost
{
public:
    void MessageBox(const QString &, const QString &) override {}
};

// The bits of a number: the layout must stay the same to the last one.
QByteArray exact(double v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
}

struct Layout {
    int boxes = 0, lines = 0, passes = 0;
    QByteArray digest;
};

Layout layoutOf(TGraphTree &t)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    Layout out;
    out.passes = t.balancingCount;
    for (int g = t.genmin; g <= t.genmax; ++g) {
        for (TRepList *l : {&t.Generation(g), &t.GenerationFam(g)})
            for (TRep *r : *l) {
                auto *rep = static_cast<TLayoutRep *>(r);
                h.addData(exact(rep->posx) + ' ' + exact(rep->posy) + ' ' + exact(rep->dx) + ' ' + exact(rep->dy) + '\n');
                ++out.boxes;
            }
        for (TRep *r : t.Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            QByteArray line = QByteArray::number(int(c->linktype)) + ' ' + exact(c->hinty) + ' ' + exact(c->hinty2);
            for (const TConnectorPoint &p : c->pointlist)
                line += ' ' + exact(p.x) + ',' + exact(p.y) + (p.isarc ? "a" : "");
            h.addData(line + '\n');
            ++out.lines;
        }
    }
    h.addData(exact(t.width) + ' ' + exact(t.height));
    out.digest = h.result().toHex();
    return out;
}

// A made-up father over the men of the tree without parents but with a family: his
// descendant chart holds most of the tree in a few very wide rows.
TIndividual *madeUpRoot(TFamTree *t)
{
    auto *r = new TIndividual(t);
    r->SetName(QStringLiteral("Root /Father/"));
    r->Fsex = male;
    auto *fam = new TFamily(t);
    fam->Husband = r;
    r->AddMarriage(fam);
    for (int i = 0; i < t->INDIviduals.Count(); ++i) {
        TIndividual *p = t->INDIviduals.GetItem(i);
        if (p == r || p->Fsex != male || p->ChildOfFamilies.Count() || !p->MarriageCount()) continue;
        fam->Children->Add(p, csGenetic, csGenetic);
        p->AddParents(fam);
    }
    return r;
}

// A tree of a few thousand persons drawn from a fixed sequence: founders, couples with
// up to six children, second marriages and marriages between cousins, so that rows get
// crowded, lines cross and some lines span generations.
void makeTree(TFamTree *t, int founders, int generations)
{
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto person = [&](TGender sex) {
        auto *p = new TIndividual(t);
        p->SetName(QStringLiteral("P%1 /F%2/").arg(t->INDIviduals.Count()).arg(next(50)));
        p->Fsex = sex;
        return p;
    };
    auto marry = [&](TIndividual *h, TIndividual *w) {
        auto *f = new TFamily(t);
        f->Husband = h;
        f->wife = w;
        h->AddMarriage(f);
        w->AddMarriage(f);
        return f;
    };
    std::vector<TIndividual *> row;
    for (int i = 0; i < founders; ++i) row.push_back(person(i % 2 ? female : male));
    for (int g = 0; g < generations; ++g) {
        std::vector<TIndividual *> men, women, kids;
        for (TIndividual *p : row) (p->Fsex == male ? men : women).push_back(p);
        for (TIndividual *m : men) {
            const int marriages = next(10) == 0 ? 2 : next(5) == 0 ? 0 : 1;
            for (int k = 0; k < marriages; ++k) {
                // A cousin from the same row now and then, else a spouse from outside.
                TIndividual *w = !women.empty() && next(8) == 0 ? women[next(uint32_t(women.size()))]
                                                                : person(female);
                TFamily *f = marry(m, w);
                for (uint32_t c = 0, n = next(7); c < n; ++c) {
                    TIndividual *kid = person(next(2) ? male : female);
                    f->Children->Add(kid, csGenetic, csGenetic);
                    kid->AddParents(f);
                    kids.push_back(kid);
                }
            }
        }
        row = std::move(kids);
    }
}

class ChartLayoutFixtureTest : public test::TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        InstallOutput();
        SetOutputHost(&host);
        painter = std::make_unique<QPainter>(&image);
        canvas = std::make_unique<TPainterCanvas>(painter.get(), 96, 96);
    }
    void TearDown() override
    {
        canvas.reset();
        painter.reset();
        SetOutputHost(nullptr);
        TreeTest::TearDown();
    }

    // The sample read into a tree of its own, made current.
    std::unique_ptr<TFamTree> read(const QString &relative)
    {
        auto t = std::make_unique<TFamTree>();
        SetCurrentTree(t.get());
        const QString copy = dir.filePath(QFileInfo(relative).fileName());
        EXPECT_TRUE(QFile::copy(test::gedcomSample(relative), copy));
        QString error;
        EXPECT_TRUE(ReadGEDCOMFile(*t, copy, nullptr, nullptr, false, nullptr, &error)) << error.toStdString();
        return t;
    }

    Layout chart(TIndividual *start, TAddType type)
    {
        TAncDescTree t(start, type);
        t.graphtype = type == atAncestors ? gtAncestors : type == atFullFamily ? gtFullFamily : gtDescendants;
        t.rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
        t.rendersettings->GenerationLimitDescendants = 1000;
        t.rendersettings->GenerationLimitAncestors = 1000;
        t.Build();
        LayoutOutput(t, canvas.get(), 96, 96);
        return layoutOf(t);
    }

    QuietHost host;
    QImage image{100, 100, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;
    QTemporaryDir dir;
};

std::map<QByteArray, QByteArray> storedLayouts(const QString &path)
{
    std::map<QByteArray, QByteArray> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0) out[line.left(space)] = line.mid(space + 1).trimmed();
    }
    return out;
}

TEST_F(ChartLayoutFixtureTest, BoxesAndLinesStayWhereTheyWere)
{
    std::map<QByteArray, Layout> got;
    auto charts = [&](const QByteArray &name, TFamTree *t) {
        const int n = t->INDIviduals.Count();
        ASSERT_GT(n, 10) << name.constData();
        got[name + "-desc-first"] = chart(t->INDIviduals.GetItem(0), atDescendants);
        got[name + "-anc-last"] = chart(t->INDIviduals.GetItem(n - 1), atAncestors);
        got[name + "-all-middle"] = chart(t->INDIviduals.GetItem(n / 2), atFullFamily);
        got[name + "-desc-madeup"] = chart(madeUpRoot(t), atDescendants);
    };
    for (const char *name : {"kennedy", "royal92", "Queen"}) {
        std::unique_ptr<TFamTree> t = read(QStringLiteral("samples/%1.ged").arg(QLatin1String(name)));
        charts(name, t.get());
        SetCurrentTree(tree);
    }
    makeTree(tree, 400, 5);
    charts("made", tree);

    const QString path = test::fixture(QStringLiteral("chart-layouts.txt"));
    auto text = [](const Layout &l) {
        return QByteArray::number(l.boxes) + ' ' + QByteArray::number(l.lines) + ' ' +
               QByteArray::number(l.passes) + ' ' + l.digest;
    };
    if (qEnvironmentVariableIntValue("ZOLT_REWRITE_CHART_LAYOUTS")) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const auto &[name, l] : got) f.write(name + ' ' + text(l) + '\n');
        GTEST_SKIP() << "the layouts were written anew, not compared";
    }
    const std::map<QByteArray, QByteArray> stored = storedLayouts(path);
    ASSERT_EQ(stored.size(), got.size()) << path.toStdString();
    for (const auto &[name, l] : got) {
        ASSERT_TRUE(stored.count(name)) << name.constData();
        EXPECT_EQ(text(l), stored.at(name)) << name.constData() << ": boxes, lines, passes, digest";
    }
}

// Large charts build their person boxes' display lists on several threads before
// measuring them; the drawn chart must be the one of the one-by-one build.
TEST_F(ChartLayoutFixtureTest, DisplayListsBuiltAheadDrawTheSameChart)
{
    const qsizetype before = TGraphTree::AheadMinBoxes;
    const int threads = zolt::WorkPool()->maxThreadCount();
    zolt::WorkPool()->setMaxThreadCount(std::max(threads, 4));
    auto svg = [&](TIndividual *start, TAddType type) {
        TAncDescTree t(start, type);
        t.graphtype = type == atAncestors ? gtAncestors : gtDescendants;
        t.rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
        t.rendersettings->GenerationLimitDescendants = 1000;
        t.Build();
        LayoutOutput(t, canvas.get(), 96, 96);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        t.RenderSVG(out);
        return std::make_pair(layoutOf(t).digest, out.data());
    };
    std::unique_ptr<TFamTree> queen = read(QStringLiteral("samples/Queen.ged"));
    TIndividual *root = madeUpRoot(queen.get());
    TGraphTree::AheadMinBoxes = LLONG_MAX;
    const auto oneByOne = svg(root, atDescendants);
    TGraphTree::AheadMinBoxes = 1;
    const auto ahead = svg(root, atDescendants);
    TGraphTree::AheadMinBoxes = before;
    zolt::WorkPool()->setMaxThreadCount(threads);
    SetCurrentTree(tree);
    ASSERT_GT(oneByOne.second.size(), 100000);
    EXPECT_EQ(ahead.first, oneByOne.first);
    EXPECT_TRUE(ahead.second == oneByOne.second) << "ahead " << ahead.second.size() << " bytes, one by one "
                                                 << oneByOne.second.size();
}

} // namespace
