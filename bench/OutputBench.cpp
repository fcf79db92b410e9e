// Writing a long PDF document and measuring text: the two costs that grow with
// the size of an output.
#include "output/FontMetrics.h"
#include "output/Picture.h"
#include "output/PrintPDF.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace
{

using namespace zolt;

// Fonts and pictures need a GUI application; the benchmarks run without a display.
void ensureGuiApp()
{
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

QStringList sampleRuns(int n, int length)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ äöüßéè.,()-0123456789");
    std::mt19937 rng(7);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        QString s;
        for (int k = 0; k < length; ++k)
            s.append(letters[int(rng() % letters.size())]);
        out << s;
    }
    return out;
}

// 500 pages of 60 runs in two fonts (one embedded), a gradient and a picture each.
void BM_PdfDocument500Pages(benchmark::State &state)
{
    ensureGuiApp();
    QTemporaryDir dir;
    const QStringList runs = sampleRuns(600, 30);
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const TPicture picture = TPicture::fromImage(img);
    for (auto _ : state) {
        TPrintPDF pdf;
        pdf.FileName = dir.filePath(QStringLiteral("bench.pdf"));
        pdf.SetFontsList({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
        pdf.BeginDoc();
        for (int page = 0; page < 500; ++page) {
            if (page)
                pdf.NewPage();
            pdf.DrawGradient(20, 20, 300, 120, 0xFFE0C0, 0x804020, 30);
            pdf.DrawGraphic(400, 20, 120, 80, picture, QStringLiteral("photo"));
            for (int r = 0; r < 60; ++r) {
                pdf.Font.Name = r % 2 ? QStringLiteral("DejaVu Sans") : QStringLiteral("Arial");
                pdf.Font.Size = 9;
                pdf.TextOut(40, 150 + r * 10, runs[(page * 60 + r) % runs.size()], 0x202020);
            }
        }
        pdf.EndDoc();
    }
}
BENCHMARK(BM_PdfDocument500Pages)->Unit(benchmark::kMillisecond);

// 1,000,000 runs of 20 characters measured with the one measurer.
void BM_MeasureMillionRuns(benchmark::State &state)
{
    ensureGuiApp();
    const QStringList runs = sampleRuns(1000, 20);
    const TFontFace *face = TFontMetrics::instance().face(QStringLiteral("Arial"), 0);
    if (!face) {
        state.SkipWithError("no font");
        return;
    }
    for (const QString &s : runs)
        face->textWidth(s, 10); // the glyph tables are filled once per face
    for (auto _ : state) {
        double sum = 0;
        for (int rep = 0; rep < 1000; ++rep)
            for (const QString &s : runs)
                sum += face->textWidth(s, 10);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MeasureMillionRuns)->Unit(benchmark::kMillisecond);

} // namespace
