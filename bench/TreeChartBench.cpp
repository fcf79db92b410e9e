// Tree charts: the descendant chart of a made-up root father over the tree named by
// ZOLT_BENCH_GEDCOM10K (python3 ../shared/tools/gen-gedcom.py 10000 syn10k.ged), whose
// founding husbands become his children; built and laid out on a 96-dpi canvas, and
// written as PDF and SVG.
#include "bench/BenchData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclasses.h"
#include "model/ShellServices.h"
#include "output/AncDescTree.h"
#include "output/Canvas.h"
#include "output/Connector.h"
#include "output/InstallOutput.h"
#include "output/OutputSteps.h"
#include "output/PrintPDF.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace
{

TIndividual *benchRoot() { return BenchChartRoot(); }

std::unique_ptr<TAncDescTree> makeChart(TIndividual *root)
{
    auto t = std::make_unique<TAncDescTree>(root, atDescendants);
    t->graphtype = gtDescendants;
    t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
    t->rendersettings->GenerationLimitDescendants = 1000;
    return t;
}

void BM_TreeChartBuildAndLayout(benchmark::State &state)
{
    TIndividual *root = benchRoot();
    if (!root) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM10K to a GEDCOM file");
        return;
    }
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    zolt::TPainterCanvas canvas(&painter, 96, 96);
    int boxes = 0, connectors = 0, rows = 0, widest = 0, passes = 0;
    double layoutMs = 0, balanceMs = 0, famMs = 0, indiMs = 0, routeMs = 0;
    constexpr double msPerDay = 86400e3;
    for (auto _ : state) {
        auto t = makeChart(root);
        t->Build();
        zolt::LayoutOutput(*t, &canvas, 96, 96);
        state.PauseTiming();
        boxes = connectors = widest = 0;
        rows = t->genmax - t->genmin + 1;
        passes = t->balancingCount;
        layoutMs = t->time_layouter * msPerDay;
        balanceMs = t->time_balancer * msPerDay;
        famMs = t->time_famsum * msPerDay;
        indiMs = t->time_indisum * msPerDay;
        routeMs = t->time_router * msPerDay;
        for (int g = t->genmin; g <= t->genmax; ++g) {
            boxes += int(t->Generation(g).size());
            connectors += int(t->Connectors(g).size());
            widest = std::max(widest, int(t->Generation(g).size()));
        }
        t.reset();
        state.ResumeTiming();
    }
    state.counters["boxes"] = boxes;
    state.counters["connectors"] = connectors;
    state.counters["rows"] = rows;
    state.counters["widest"] = widest;
    state.counters["passes"] = passes;
    state.counters["layout_ms"] = layoutMs;
    state.counters["balance_ms"] = balanceMs;
    state.counters["fam_ms"] = famMs;
    state.counters["indi_ms"] = indiMs;
    state.counters["route_ms"] = routeMs;
}
BENCHMARK(BM_TreeChartBuildAndLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TreeChartExport(benchmark::State &state)
{
    TIndividual *root = benchRoot();
    if (!root) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM10K to a GEDCOM file");
        return;
    }
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    zolt::TPainterCanvas canvas(&painter, 96, 96);
    auto t = makeChart(root);
    t->Build();
    zolt::LayoutOutput(*t, &canvas, 96, 96);
    QTemporaryDir dir;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            zolt::SaveAsPDF(*t, dir.filePath(QStringLiteral("chart.pdf")));
        } else {
            QBuffer svg;
            svg.open(QIODevice::WriteOnly);
            t->RenderSVG(svg);
            benchmark::DoNotOptimize(svg.size());
        }
    }
}
BENCHMARK(BM_TreeChartExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A tree read once per file, named by an environment variable; nil without the file.
TFamTree *treeOf(const char *env)
{
    static std::map<std::string, TFamTree *> trees;
    auto it = trees.find(env);
    if (it != trees.end()) return it->second;
    TFamTree *&t = trees[env];
    BenchChartRoot(); // the application and the output creators
    const QString path = QFile::decodeName(qgetenv(env));
    if (path.isEmpty() || !QFile::exists(path)) return t;
    ExceptionsToNotes = 2;
    auto *tree = new TFamTree;
    if (ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr)) t = tree;
    else delete tree;
    return t;
}

// A made-up father over the founding husbands of the tree, so that the descendant chart
// holds about every person of the file.
TIndividual *madeUpRoot(TFamTree *t)
{
    static std::map<TFamTree *, TIndividual *> roots;
    if (!t) return nullptr;
    TIndividual *&r = roots[t];
    if (r) return r;
    SetCurrentTree(t);
    const int n = t->INDIviduals.Count();
    r = new TIndividual(t);
    r->SetName(QStringLiteral("Root /Father/"));
    r->Fsex = male;
    auto *fam = new TFamily(t);
    fam->Husband = r;
    r->AddMarriage(fam);
    for (int i = 0; i < n; ++i) {
        TIndividual *p = t->INDIviduals.GetItem(i);
        if (p->Fsex != male || p->ChildOfFamilies.Count() || !p->MarriageCount()) continue;
        fam->Children->Add(p, csGenetic, csGenetic);
        p->AddParents(fam);
    }
    return r;
}

// One build and layout of the descendant chart of root, with the counters of its size and
// of each step.
void chartRun(benchmark::State &state, TIndividual *root)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    zolt::TPainterCanvas canvas(&painter, 96, 96);
    constexpr double msPerDay = 86400e3;
    int boxes = 0, rows = 0, widest = 0, passes = 0;
    double buildMs = 0, totalMs = 0, measureMs = 0, balanceMs = 0, famMs = 0, indiMs = 0, routeMs = 0, width = 0;
    // Every box's place and size and every line's points, hashed: equal between two
    // builds when both lay the chart out alike.
    quint64 positions = 0;
    for (auto _ : state) {
        auto t = makeChart(root);
        QElapsedTimer clock;
        clock.start();
        t->Build();
        buildMs = double(clock.nsecsElapsed()) / 1e6;
        zolt::LayoutOutput(*t, &canvas, 96, 96);
        totalMs = double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        boxes = widest = 0;
        rows = t->genmax - t->genmin + 1;
        passes = t->balancingCount;
        measureMs = t->time_layouter * msPerDay;
        balanceMs = t->time_balancer * msPerDay;
        famMs = t->time_famsum * msPerDay;
        indiMs = t->time_indisum * msPerDay;
        routeMs = t->time_router * msPerDay;
        width = t->width;
        positions = 14695981039346656037ULL;
        auto mix = [&](double v) {
            quint64 bits;
            std::memcpy(&bits, &v, sizeof bits);
            positions = (positions ^ bits) * 1099511628211ULL;
        };
        for (int g = t->genmin; g <= t->genmax; ++g) {
            boxes += int(t->Generation(g).size() + t->GenerationFam(g).size());
            widest = std::max(widest, int(t->Generation(g).size()));
            for (const TRepList *list : {&t->Generation(g), &t->GenerationFam(g)})
                for (const TRep *r : *list) {
                    const auto *l = static_cast<const TLayoutRep *>(r);
                    for (double v : {l->posx, l->posy, l->dx, l->dy}) mix(v);
                }
            for (const TRep *r : t->Connectors(g))
                for (const auto &p : static_cast<const TConnectorRep *>(r)->pointlist) {
                    mix(p.x);
                    mix(p.y);
                }
        }
        t.reset();
        state.ResumeTiming();
    }
    state.counters["boxes"] = boxes;
    state.counters["rows"] = rows;
    state.counters["widest"] = widest;
    state.counters["passes"] = passes;
    state.counters["build_ms"] = buildMs;
    state.counters["measure_ms"] = measureMs;
    state.counters["balance_ms"] = balanceMs;
    state.counters["fam_ms"] = famMs;
    state.counters["indi_ms"] = indiMs;
    state.counters["route_ms"] = routeMs;
    state.counters["total_ms"] = totalMs;
    state.counters["us_per_box"] = boxes ? totalMs * 1000 / boxes : 0;
    state.counters["sheet_m"] = width / 1000;
    state.counters["layout_hash"] = double(positions % 1000000007ULL);
}

// Charts of about 10,000, 50,000 and 100,000 boxes (person boxes and family frames): the
// descendants of a made-up father over the files named by ZOLT_BENCH_GEDCOM10K,
// ZOLT_BENCH_GEDCOM50K and ZOLT_BENCH_GEDCOM (gen-gedcom.py 10000, 50000 and 100000
// persons). us_per_box should stay about the same from the smallest to the largest.
void BM_TreeChartBySize(benchmark::State &state)
{
    const char *env = state.range(0) == 10 ? "ZOLT_BENCH_GEDCOM10K"
                      : state.range(0) == 50 ? "ZOLT_BENCH_GEDCOM50K"
                                             : "ZOLT_BENCH_GEDCOM";
    TIndividual *root = madeUpRoot(treeOf(env));
    if (!root) {
        state.SkipWithError(("set " + std::string(env) + " to a GEDCOM file").c_str());
        return;
    }
    SetCurrentTree(root->Tree());
    chartRun(state, root);
}
BENCHMARK(BM_TreeChartBySize)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// The descendant chart of the first person of the file named by ZOLT_BENCH_GEDCOM, as a
// user would open it.
void BM_TreeChartFirstPerson(benchmark::State &state)
{
    TFamTree *t = treeOf("ZOLT_BENCH_GEDCOM");
    TIndividual *first = t && t->INDIviduals.Count() ? t->INDIviduals.GetItem(0) : nullptr;
    if (!first) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    SetCurrentTree(t);
    chartRun(state, first);
}
BENCHMARK(BM_TreeChartFirstPerson)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first person's chart drawn as the preview draws a sheet shown whole: every A4 tile
// of it, each as a small picture. longest_tile_ms is the one step the window waits for.
void BM_TreeChartDrawTiles(benchmark::State &state)
{
    TFamTree *tree = treeOf("ZOLT_BENCH_GEDCOM");
    TIndividual *first = tree && tree->INDIviduals.Count() ? tree->INDIviduals.GetItem(0) : nullptr;
    if (!first) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    SetCurrentTree(tree);
    QImage measureImage(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter measurePainter(&measureImage);
    zolt::TPainterCanvas measureCanvas(&measurePainter, 96, 96);
    auto t = makeChart(first);
    t->Build();
    zolt::LayoutOutput(*t, &measureCanvas, 96, 96);
    constexpr double tileW = 190, tileH = 277;
    const int across = int(std::ceil(t->width / tileW)), down = int(std::ceil(t->height / tileH));
    QImage tile(100, 140, QImage::Format_ARGB32_Premultiplied);
    double longest = 0;
    for (auto _ : state) {
        longest = 0;
        for (int row = 0; row < down; ++row)
            for (int col = 0; col < across; ++col) {
                QElapsedTimer clock;
                clock.start();
                tile.fill(Qt::white);
                QPainter p(&tile);
                zolt::TPainterCanvas canvas(&p, 96, 96);
                const double dpmm = 100 / tileW; // the tile as 100 pixels wide
                t->destcanvas = &canvas;
                t->destHorzDpmm = t->destVertDpmm = dpmm;
                t->destpage = 1;
                t->minx = col * tileW - 5;
                t->maxx = (col + 1) * tileW + 5;
                t->miny = row * tileH - 5;
                t->maxy = (row + 1) * tileH + 5;
                t->offx = int(-col * tileW * dpmm);
                t->offy = int(-row * tileH * dpmm);
                t->Render(1, false, true);
                longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
            }
    }
    state.counters["tiles"] = across * down;
    state.counters["longest_tile_ms"] = longest;
}
BENCHMARK(BM_TreeChartDrawTiles)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first person's chart saved as PDF: far too large for one PDF page, it goes on
// pages of paper as printing tiles it. ms_per_page is what one page costs; the longest
// line is the connector with the most route points and the widest reach.
void BM_TreeChartTiledPdf(benchmark::State &state)
{
    TFamTree *tree = treeOf("ZOLT_BENCH_GEDCOM");
    TIndividual *first = tree && tree->INDIviduals.Count() ? tree->INDIviduals.GetItem(0) : nullptr;
    if (!first) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    SetCurrentTree(tree);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    zolt::TPainterCanvas canvas(&painter, 96, 96);
    auto t = makeChart(first);
    t->Build();
    zolt::LayoutOutput(*t, &canvas, 96, 96);
    size_t points = 0;
    double reach = 0;
    for (int g = t->genmin; g <= t->genmax; ++g)
        for (TRep *r : t->Connectors(g)) {
            const auto *c = static_cast<TConnectorRep *>(r);
            points = std::max(points, c->pointlist.size());
            reach = std::max(reach, c->maxx() - c->minx());
        }
    const int pages = zolt::PDFSheetTooLarge(t->width, t->height) ? zolt::PDFPaperTiles(*t).Count() : 1;
    QTemporaryDir dir;
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        zolt::SaveAsPDF(*t, dir.filePath(QStringLiteral("chart.pdf")));
        ms = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = ms / pages;
    state.counters["line_points"] = double(points);
    state.counters["line_reach_m"] = reach / 1000;
    state.counters["pdf_mb"] = double(QFileInfo(dir.filePath(QStringLiteral("chart.pdf"))).size()) / 1e6;
}
BENCHMARK(BM_TreeChartTiledPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
