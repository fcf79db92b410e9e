// A 6000 × 4000 JPEG opened in a medium viewer up to its first paint, with the
// peak memory of the opening (peak_MB, resident set). Needs a widget
// application of its own: run with --benchmark_filter=MediumViewer.
#include "records/EditMultimedia.h"

#include "model/GEDCOMclassesLocation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

// An application that already exists decides the answer: a process can hold only one, so when
// another benchmark has made a plain QGuiApplication the cast fails and the benchmark is skipped.
bool WidgetApplication()
{
    if (QCoreApplication::instance()) return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole life, so they must outlive this
    // call.
    static int argc = 1;
    static char name[] = "zolt_bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return true;
}

double PeakMemoryMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The kernel gives the value in kB: "VmHWM:   204800 kB" is cut and trimmed to "204800 kB" and
    // returned as 200.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void BM_MediumViewerOpenLargeJpeg(benchmark::State &state)
{
    if (!WidgetApplication()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=MediumViewer");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.jpg"));
    {
        // This block frees the picture's 72 MB (6000 × 4000 × 3 bytes) before the measuring
        // starts.
        QImage image(6000, 4000, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < 3 * image.width(); ++x) line[x] = uchar((x ^ y) & 0xFF);
        }
        image.save(path, "JPG", 90);
    }
    TMultimedia medium;
    medium.filename = path;
    medium.format = QStringLiteral("JPG");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets the process's peak back to its present size; otherwise making the test
    // picture would count as part of the opening.
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    // Closing flushes the buffered write, so the reset takes effect before the peak is read.
    clear.close();
    const double before = PeakMemoryMB();
    for (auto _ : state) {
        TEditMultimediaForm *viewer = TEditMultimediaForm::CreateEx(nullptr, &medium);
        // First paint: the window and its picture drawn once.
        viewer->repaint();
        QCoreApplication::processEvents();
        // Destroying the viewer and handling the events that follow stay out of the time.
        state.PauseTiming();
        delete viewer;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakMemoryMB();
    state.counters["peak_before_MB"] = before;
}
BENCHMARK(BM_MediumViewerOpenLargeJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
