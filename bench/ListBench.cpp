// Lists: the individual list of every person of the tree named by ZOLT_BENCH_GEDCOM
// (python3 ../shared/tools/gen-gedcom.py 100000 syn100k.ged) with the standard report
// layout on A4, laid out on a 96-dpi canvas. Each step is timed from the start of Build:
// the first 10 pages (what the window shows first), all pages, all pages written as PDF.
// Argument 3 runs every step with the thread pool at one thread, argument 4 draws the
// PDF's pages one after the other on the calling thread, for comparison.
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclasses.h"
#include "model/ShellServices.h"
#include "output/Canvas.h"
#include "output/GraphList.h"
#include "output/InstallOutput.h"
#include "output/OutputSteps.h"
#include "platform/ThreadPools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

namespace
{

bool benchTree()
{
    static bool ok = []() {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "zolt_bench";
            static char *argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        const QString path = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
        if (path.isEmpty() || !QFile::exists(path)) return false;
        InstallOutput();
        ExceptionsToNotes = 2;
        auto *t = new TFamTree;
        SetCurrentTree(t);
        return ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr);
    }();
    return ok;
}

double peakMemoryMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// One run of every step; the counters give each step's time from the start of Build in
// milliseconds: build, the first 10 pages, all pages, the PDF written.
void BM_IndividualList(benchmark::State &state)
{
    if (!benchTree()) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    zolt::TPainterCanvas canvas(&painter, 96, 96);
    QTemporaryDir dir;
    const int steps = int(std::min<int64_t>(state.range(0), 2));
    QThreadPool *pool = zolt::WorkPool();
    const int threads = pool->maxThreadCount();
    if (state.range(0) == 3) pool->setMaxThreadCount(1);
    const int ahead = zolt::PDFPagesAhead;
    if (state.range(0) == 4) zolt::PDFPagesAhead = 0;
    int pages = 0, reps = 0;
    double build = 0, first = 0, all = 0, pdf = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtIndiList, nullptr, {}, nullptr);
        out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
        TRenderSettings &rs = *out->rendersettings;
        rs.PaperWidth = 210;
        rs.PaperHeight = 297;
        rs.LeftMargin = rs.RightMargin = rs.TopMargin = rs.BottomMargin = 15;
        rs.PrintWidth = rs.PaperWidth - rs.LeftMargin - rs.RightMargin;
        rs.PrintHeight = rs.PaperHeight - rs.TopMargin - rs.BottomMargin;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        out->Build();
        build = double(t.nsecsElapsed()) / 1e6;
        zolt::LayoutOutput(*out, &canvas, 96, 96);
        first = double(t.nsecsElapsed()) / 1e6;
        if (steps >= 1) zolt::PrepareAllPages(*out);
        all = double(t.nsecsElapsed()) / 1e6;
        if (steps >= 2) zolt::SaveAsPDF(*out, dir.filePath(QStringLiteral("list.pdf")));
        pdf = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        pages = out->numpages == -1 ? out->preparedpages : out->numpages;
        reps = int(out->PagedReps()->size());
        out.reset();
        state.ResumeTiming();
    }
    pool->setMaxThreadCount(threads);
    zolt::PDFPagesAhead = ahead;
    state.counters["build_ms"] = build;
    state.counters["first10_ms"] = first;
    if (steps >= 1) state.counters["allpages_ms"] = all;
    if (steps >= 2) state.counters["pdf_ms"] = pdf;
    state.counters["threads"] = state.range(0) == 3 ? 1 : threads;
    state.counters["pages"] = pages;
    state.counters["reps"] = reps;
    state.counters["peakMB"] = peakMemoryMB();
}
// 0: the first 10 pages, 1: and all pages, 2: and the PDF, 3: as 2 on one thread,
// 4: as 2 with the PDF's pages drawn in turn.
BENCHMARK(BM_IndividualList)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
