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
#include "output/InstallOutput.h"
#include "output/OutputSteps.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

} // namespace
