// The output window driven offscreen with the tree charts' 10,000-person descendant
// chart and with the lists' individual list of every person of ZOLT_BENCH_GEDCOM:
// RunBuilder up to the first page drawn, and the longest idle call while the pages are
// counted. Run alone (--benchmark_filter=OutputWindow): it needs a widget application,
// made here before anything else makes a plain one.
#include "bench/BenchData.h"
#include "designer/Graph.h"
#include "output/AncDescTree.h"
#include "output/InstallOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

// Gives null when a plain application was made first, since it can be neither cast nor replaced.
// The caller then skips its benchmark.
QApplication *widgetApp()
{
    if (!QCoreApplication::instance()) {
        // Qt reads the platform when the application is constructed, so this has to come before
        // it. It overrides a platform set from outside.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication refers to these for as long as it lives, hence static.
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

// The high generation limit is there to let the whole chart in: descendants are cut off only below
// 1000 generations.
std::unique_ptr<TGraphOutput> descendantChart(TIndividual *root)
{
    auto t = std::make_unique<TAncDescTree>(root, atDescendants);
    t->graphtype = gtDescendants;
    t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
    t->rendersettings->GenerationLimitDescendants = 1000;
    return t;
}

// Each iteration makes a new window and a new chart, so no run profits from what an earlier one
// built. Only RunBuilder and the first drawing lie between the timer's resume and pause. The
// counters are overwritten in each iteration and therefore show the last one.
void BM_OutputWindowChartToFirstPage(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("run alone: needs a widget application");
        return;
    }
    TIndividual *root = BenchChartRoot();
    if (!root) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM10K to a GEDCOM file");
        return;
    }
    double longestIdleMs = 0, drawMs = 0, buildMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TGraphForm form;
        // An empty handler takes the place of the window's messages, so that a text sent through
        // it needs no answer during an unattended run.
        form.Message = [](const QString &, const QString &) {};
        form.SetGraphOutput(descendantChart(root));
        form.resize(1200, 800);
        form.show();
        // The picture has the size given to the window, and it is allocated before the clock
        // resumes.
        QImage page(1200, 800, QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        QElapsedTimer build;
        build.start();
        form.RunBuilder(true);
        buildMs = double(build.nsecsElapsed()) / 1e6;
        QElapsedTimer draw;
        draw.start();
        // The preview is found by its object name, so renaming that widget means changing this
        // string too. Rendering into the image draws it at once, without waiting for a paint
        // event.
        form.findChild<QWidget *>(QStringLiteral("QuorPrintPreview1"))->render(&page);
        drawMs = double(draw.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        longestIdleMs = 0;
        // The idle work is driven by hand here instead of by the event loop, so each call can be
        // timed on its own. Calls of 4, 9 and 6 ms give 9, the longest time the window would not
        // answer. The loop ends when the handler returns true.
        for (;;) {
            QElapsedTimer t;
            t.start();
            const bool done = form.IdleHandler();
            longestIdleMs = std::max(longestIdleMs, double(t.nsecsElapsed()) / 1e6);
            if (done) break;
        }
        state.ResumeTiming();
    }
    // These figures come from timers of their own. The iteration time differs from their sum, as
    // it also holds the destruction of the window at the end of the loop body.
    state.counters["runbuilder_ms"] = buildMs;
    state.counters["first_draw_ms"] = drawMs;
    state.counters["longest_idle_ms"] = longestIdleMs;
}
BENCHMARK(BM_OutputWindowChartToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new list for each call: one is built alone and another goes to the window, so the two builds
// share no finished output.
std::unique_ptr<TGraphOutput> individualList()
{
    std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtIndiList, nullptr, {}, nullptr);
    out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
    return out;
}

// The individual list of all persons. build_ms is Build alone on a list of its own (the
// lists' own figure); window_extra_ms is what the window adds to it up to the first
// page drawn.
void BM_OutputWindowListToFirstPage(benchmark::State &state)
{
    if (!widgetApp()) {
        state.SkipWithError("run alone: needs a widget application");
        return;
    }
    // The comma expression runs InstallOutput on the first pass only, though the benchmark
    // function may be entered more than once. It comes before the first CreateGraphOutput.
    static const bool installed = (InstallOutput(), true);
    (void)installed;
    if (!BenchGedcomTree()) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    double longestIdleMs = 0, idleMs = 0, drawMs = 0, runMs = 0, buildMs = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block destroys this list before the window is made, so two built lists are
            // not held at once. The build is untimed for the benchmark and measured by its own
            // timer.
            std::unique_ptr<TGraphOutput> alone = individualList();
            QElapsedTimer b;
            b.start();
            alone->Build();
            buildMs = double(b.nsecsElapsed()) / 1e6;
        }
        TGraphForm form;
        form.Message = [](const QString &, const QString &) {};
        form.SetGraphOutput(individualList());
        form.resize(1200, 800);
        form.show();
        QImage page(1200, 800, QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        QElapsedTimer run;
        run.start();
        form.RunBuilder(true);
        runMs = double(run.nsecsElapsed()) / 1e6;
        QElapsedTimer draw;
        draw.start();
        form.findChild<QWidget *>(QStringLiteral("QuorPrintPreview1"))->render(&page);
        drawMs = double(draw.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        longestIdleMs = 0;
        // This timer spans all the idle calls together, while the one in the loop restarts for
        // each call: all_idle_ms tells how long the counting takes, longest_idle_ms how long it
        // blocks.
        QElapsedTimer all;
        all.start();
        for (;;) {
            QElapsedTimer t;
            t.start();
            const bool done = form.IdleHandler();
            longestIdleMs = std::max(longestIdleMs, double(t.nsecsElapsed()) / 1e6);
            if (done) break;
        }
        idleMs = double(all.nsecsElapsed()) / 1e6;
        // Read after the last idle call, when the counting has ended; -1 means that the window
        // holds no output.
        pages = form.GraphOutput ? form.GraphOutput->numpages : -1;
        state.ResumeTiming();
    }
    state.counters["build_ms"] = buildMs;
    state.counters["runbuilder_ms"] = runMs;
    state.counters["first_draw_ms"] = drawMs;
    // With 120 ms in RunBuilder, 30 ms for the drawing and 100 ms for Build alone, the window adds
    // 50 ms. The builds are separate runs, so small differences are noise.
    state.counters["window_extra_ms"] = runMs + drawMs - buildMs;
    state.counters["longest_idle_ms"] = longestIdleMs;
    state.counters["all_idle_ms"] = idleMs;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_OutputWindowListToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
