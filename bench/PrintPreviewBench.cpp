// One paint of a print preview showing a hundred pages in a grid.
#include "controls/PrintPreview.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace
{

// Widgets need a QApplication; run this one on its own
// (--benchmark_filter=PrintPreview) when other benchmarks made a plain GUI application.
bool ensureWidgetApp()
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

void BM_PrintPreviewPaint100Pages(benchmark::State &state)
{
    if (!ensureWidgetApp()) {
        state.SkipWithError("needs a QApplication: run with --benchmark_filter=PrintPreview");
        return;
    }
    TQuorPrintDocument doc;
    doc.SetWidth(210);
    doc.SetHeight(297);
    doc.SetPaperWidth(210);
    doc.SetPaperHeight(297);
    doc.SetNumPages(100);
    doc.SetLeftMargin(10);
    doc.SetRightMargin(10);
    doc.SetTopMargin(10);
    doc.SetBottomMargin(10);
    int pages = 0;
    // A few hundred lines per page, as a chart page would have.
    doc.OnRender = [&](QObject *, QPainter *c, int page, QPoint o, double hd, double vd, double z) {
        ++pages;
        c->setPen(QPen(Qt::black, 0));
        for (int i = 0; i < int(state.range(0)); ++i) {
            const double x = 10 + (i * 37 + page) % 190, y = 10 + (i * 53) % 277;
            c->drawLine(QPointF(o.x() + x * hd * z, o.y() + y * vd * z),
                        QPointF(o.x() + (x + 15) * hd * z, o.y() + (y + 8) * vd * z));
        }
    };
    TQuorPrintPreview preview;
    preview.SetDocument(&doc);
    preview.SetTileHorizontal(true);
    preview.SetTileVertical(true);
    preview.SetShowShadow(true);
    preview.SetShowBottomPageNumbers(true);
    preview.resize(1400, 1000);
    preview.SetZoom(0.1);
    QPixmap target(preview.size());
    for (auto _ : state) {
        preview.render(&target);
        benchmark::ClobberMemory();
    }
    state.counters["pages"] = double(pages) / double(state.iterations());
    state.counters["paint_ms"] = preview.t1;
}
BENCHMARK(BM_PrintPreviewPaint100Pages)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
