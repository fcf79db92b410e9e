// Cross-link checks over one generation row of partner boxes: every partner line asks
// for the positions of its person and the partner in the row. With numbered = 1 the
// row is numbered once before the pass; with 0 every answer searches the row.
#include "output/Connector.h"
#include "output/GraphOutput.h"
#include "output/PrintPDF.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

class BenchOutput : public TGraphOutput
{
};

void BM_CheckCrosslinksRow(benchmark::State &state)
{
    const int couples = int(state.range(0));
    const bool numbered = state.range(1) != 0;
    BenchOutput output;
    TRenderConnector style;
    TRepList row, all;
    std::vector<TConnectorRep *> lines;
    for (int i = 0; i < couples; ++i) {
        auto *h = new TIndiRep(nullptr, nullptr, &output, &row, nullptr);
        auto *w = new TIndiRep(nullptr, nullptr, &output, &row, nullptr);
        auto *f = new TFamRep(nullptr, h, w, nullptr, &output, &row, nullptr);
        h->generation = w->generation = f->generation = 1;
        row << h << f << w;
        all << h << f << w;
        for (auto [p, lt] : {std::pair{h, ltHusbandFamily}, {w, ltWifeFamily}}) {
            auto *c = new TConnectorRep(&style, p, chBottomCenter, f, chTopCenter, lt);
            lines.push_back(c);
            all << c;
        }
    }
    for (auto _ : state) {
        if (numbered) zolt::NumberRepPositions(row);
        int count = 0;
        for (TConnectorRep *c : lines)
            zolt::CheckCrosslinks(style, *c, count);
        benchmark::DoNotOptimize(count);
        zolt::ForgetRepPositions();
    }
    state.counters["lines"] = double(lines.size());
    FreeReps(all);
}
BENCHMARK(BM_CheckCrosslinksRow)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// One line of 20,000 rounded corners across a 5 m sheet, written on the 27 A4 pages of
// paper that sheet is cut into. cut = 0 writes the whole line on every page (as before
// the pages got only their piece); cut = 1 only the piece on the page.
void BM_ConnectorOnPagesOfPaper(benchmark::State &state)
{
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    const bool cut = state.range(0) != 0;
    TRenderConnector style;
    style.lineradius = 10;
    style.linewidth = 3;
    TConnectorRep line(&style, nullptr, chBottomCenter, nullptr, chTopCenter, ltFamilyChild);
    constexpr int points = 20000;
    constexpr double sheet = 5000, pageW = 190, pageH = 277;
    for (int i = 0; i < points; ++i) line.pointlist.push_back({sheet * i / points, 20.0 + (i % 2) * 10});
    const int pages = int(std::ceil(sheet / pageW));
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        zolt::TPrintPDF pdf;
        pdf.FileName = dir.filePath(QStringLiteral("line.pdf"));
        pdf.PageWidth = float(210 * 72 / 25.4);
        pdf.PageHeight = float(297 * 72 / 25.4);
        pdf.BeginDoc();
        for (int p = 0; p < pages; ++p) {
            if (p) pdf.NewPage();
            const zolt::TConnectorClip piece{p * pageW, 0, (p + 1) * pageW, pageH};
            pdf.PushStack();
            pdf.ClipRectangle(0, 0, float(pageW * 72 / 25.4), float(pageH * 72 / 25.4));
            pdf.CurrentTransformationMatrix(1, 0, 0, 1, float(-p * pageW * 72 / 25.4), 0);
            zolt::RenderPDF(style, pdf, line, true, cut ? &piece : nullptr);
            pdf.PopStack();
        }
        pdf.EndDoc();
        bytes = QFileInfo(pdf.FileName).size();
    }
    state.counters["pages"] = pages;
    state.counters["pdf_kb"] = double(bytes) / 1000;
}
BENCHMARK(BM_ConnectorOnPagesOfPaper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
