// Outputs whose cost must grow with the work and no faster, each over made-up trees
// of several sizes (no GEDCOM file needed): the tiled PDF of a chart with one long
// right-to-left name, every page of Person Pages, and the PDF of a couple with very
// many children.
#include "model/GEDCOMclasses.h"
#include "model/ShellServices.h"
#include "output/AncDescTree.h"
#include "output/Canvas.h"
#include "output/InstallOutput.h"
#include "output/OutputSteps.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{

using namespace zolt;

void ensureApp()
{
    static bool done = [] {
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "zolt_bench";
            static char *argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        InstallOutput();
        return true;
    }();
    (void)done;
}

// A tree of its own for one run, current while it lives.
struct BenchTree {
    TFamTree *tree = new TFamTree;
    BenchTree() { SetCurrentTree(tree); }
    ~BenchTree()
    {
        delete tree;
        SetCurrentTree(nullptr);
    }
    TIndividual *person(const QString &name, TGender sex)
    {
        auto *p = new TIndividual(tree);
        p->SetName(name);
        p->Fsex = sex;
        return p;
    }
    TFamily *family(TIndividual *h, TIndividual *w)
    {
        auto *f = new TFamily(tree);
        f->Husband = h;
        f->wife = w;
        if (h) h->AddMarriage(f);
        if (w) w->AddMarriage(f);
        return f;
    }
    static void child(TFamily *f, TIndividual *c)
    {
        f->Children->Add(c, csGenetic, csGenetic);
        c->AddParents(f);
    }
};

std::unique_ptr<TAncDescTree> descendantChart(TIndividual *root)
{
    auto t = std::make_unique<TAncDescTree>(root, atDescendants);
    t->graphtype = gtDescendants;
    t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
    t->rendersettings->GenerationLimitDescendants = 2;
    return t;
}

// Words of Arabic letters, length units in all.
QString arabicName(int length)
{
    std::mt19937 rng(11);
    QString s;
    s.reserve(length);
    while (s.size() < length)
        s.append(s.size() % 7 == 6 ? QChar(u' ') : QChar(char16_t(0x0628 + rng() % 20)));
    return s;
}

// A couple and their child whose given name is range(0) Arabic letters long, the chart
// written as PDF on A4 tiles.
void BM_TiledPdfLongRightToLeftName(benchmark::State &state)
{
    ensureApp();
    BenchTree bt;
    TIndividual *father = bt.person(QStringLiteral("Yusuf /Haddad/"), male);
    TIndividual *mother = bt.person(QStringLiteral("Mariam /Khoury/"), female);
    TIndividual *kid = bt.person(arabicName(int(state.range(0))) + QStringLiteral(" /Haddad/"), male);
    BenchTree::child(bt.family(father, mother), kid);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    auto t = descendantChart(father);
    t->Build();
    LayoutOutput(*t, &canvas, 96, 96);
    const TPDFTiles tiles = PDFPaperTiles(*t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rtl.pdf"));
    for (auto _ : state) SaveAsPDF(*t, path, &tiles);
    state.counters["tiles"] = tiles.Count();
    state.counters["pdf_kB"] = double(QFileInfo(path).size()) / 1024;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TiledPdfLongRightToLeftName)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

// Every page of Person Pages over range(0) persons: couples, each with two children
// (about 5.5 pages a person).
void BM_PersonPagesAllPages(benchmark::State &state)
{
    ensureApp();
    BenchTree bt;
    const int n = int(state.range(0));
    TIndividuals all;
    for (int i = 0; i + 4 <= n; i += 4) {
        const QString last = QStringLiteral(" /Family%1/").arg(i / 4);
        TIndividual *h = bt.person(QStringLiteral("Hans") + last, male);
        TIndividual *w = bt.person(QStringLiteral("Wilma") + last, female);
        TFamily *f = bt.family(h, w);
        for (int c = 0; c < 2; ++c) {
            TIndividual *k = bt.person(QStringLiteral("Kid%1").arg(c) + last, c ? female : male);
            BenchTree::child(f, k);
            all.append(k);
        }
        all.append(h);
        all.append(w);
    }
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtIndiPages, &all, {}, nullptr);
        out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
        state.ResumeTiming();
        out->Build();
        LayoutOutput(*out, &canvas, 96, 96);
        PrepareAllPages(*out);
        state.PauseTiming();
        pages = out->numpages;
        out.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.SetComplexityN(pages);
}
BENCHMARK(BM_PersonPagesAllPages)
    ->Arg(450)
    ->Arg(900)
    ->Arg(1800)
    ->Arg(3600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

// A couple with range(0) children: the descendant chart written as PDF (on tiles of
// paper, as wide a sheet takes). The file's size is the counter to watch.
void BM_ManyChildrenPdf(benchmark::State &state)
{
    ensureApp();
    BenchTree bt;
    TIndividual *father = bt.person(QStringLiteral("Abel /Many/"), male);
    TIndividual *mother = bt.person(QStringLiteral("Berta /Many/"), female);
    TFamily *f = bt.family(father, mother);
    for (int i = 0; i < state.range(0); ++i)
        BenchTree::child(f, bt.person(QStringLiteral("Child%1 /Many/").arg(i), i % 2 ? female : male));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    auto t = descendantChart(father);
    t->Build();
    LayoutOutput(*t, &canvas, 96, 96);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.pdf"));
    for (auto _ : state) SaveAsPDF(*t, path);
    state.counters["pdf_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["tiles"] = PDFPaperTiles(*t).Count();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManyChildrenPdf)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

} // namespace
