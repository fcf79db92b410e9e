// Metafiles of the tree charts' 10,000-person descendant chart (ZOLT_BENCH_GEDCOM10K, see
// TreeChartBench.cpp), laid out with the standard layout: the EMF and the WMF as the
// output window writes them, and the EMF of the same chart with shadowed person boxes
// (each shadow is a bitmap of its own). Counters: file size in MB. With
// ZOLT_BENCH_METAFILE_DIR set, the files are left there to be looked at.
#include "bench/BenchData.h"
#include "model/GEDCOMclasses.h"
#include "output/AncDescTree.h"
#include "output/Canvas.h"
#include "output/OutputSteps.h"
#include "templates/LayoutStyles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace
{

std::unique_ptr<TAncDescTree> chart(TIndividual *root, bool shadows)
{
    auto t = std::make_unique<TAncDescTree>(root, atDescendants);
    t->graphtype = gtDescendants;
    t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
    t->rendersettings->GenerationLimitDescendants = 1000;
    if (shadows) {
        for (TRenderContents *c : {t->rendersettings->IndiContents.get(), t->rendersettings->IndiContents2.get()}) {
            if (!c || !c->basicframe) continue;
            TRenderFrame &f = *c->basicframe;
            f.shadow = true;
            f.shadowxmm = f.shadowymm = 1;
            f.shadowgaussmm = 1;
            f.shadowcolor = 0x404040;
            f.shadowalpha = 0.5f;
        }
    }
    return t;
}

void keep(const char *name, const QByteArray &bytes)
{
    const QString dir = QFile::decodeName(qgetenv("ZOLT_BENCH_METAFILE_DIR"));
    if (dir.isEmpty()) return;
    QFile f(QDir(dir).filePath(QLatin1String(name)));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

void BM_Metafile(benchmark::State &state)
{
    TIndividual *root = BenchChartRoot();
    if (!root) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM10K to a GEDCOM file");
        return;
    }
    const bool wmf = state.range(0) == 1, shadows = state.range(0) == 2;
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    zolt::TPainterCanvas canvas(&painter, 96, 96);
    auto t = chart(root, shadows);
    t->Build();
    zolt::LayoutOutput(*t, &canvas, 96, 96);
    zolt::PrepareAllPages(*t);
    QByteArray bytes;
    for (auto _ : state) {
        bytes = zolt::RenderMetafile(*t, 1, wmf ? zolt::TMetafileKind::Wmf : zolt::TMetafileKind::Emf);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.counters["MB"] = bytes.size() / 1e6;
    state.counters["width_mm"] = t->width;
    state.counters["height_mm"] = t->height;
    keep(wmf ? "chart.wmf" : shadows ? "chart-shadows.emf" : "chart.emf", bytes);
}
BENCHMARK(BM_Metafile)->ArgName("emf0_wmf1_shadowed2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
