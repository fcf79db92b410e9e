// The web map: the marker JSON for 10,000 places, and the page loaded with
// 1,000 to 50,000 markers until it reports loaded() (offscreen, no network; run alone:
// --benchmark_filter=MapWebPage, it needs a widget application).
#include "records/MapBridge.h"
#if defined(ZOLT_WEB_MAP)
#include "records/MapPage.h"
#include "tests/common/QuietBrowser.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <random>

namespace
{

// Makes n markers with ids from 1 to n, the same ones at each call because the seed is fixed. The
// names contain quotation marks, which JSON has to escape, so that work is part of what is
// measured.
std::vector<TMapWebMarker> someMarkers(int n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-60, 70), lng(-180, 180);
    std::vector<TMapWebMarker> m;
    m.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m.push_back({i + 1, lat(rng), lng(rng), QStringLiteral("Place number %1, \"quoted\" </script>").arg(i)});
    return m;
}

void BM_MapMarkerJson(benchmark::State &state)
{
    const std::vector<TMapWebMarker> markers = someMarkers(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString json = MapMarkerJson(markers);
        // QString counts UTF-16 units, not bytes, hence the counter's name.
        bytes = json.size();
        benchmark::DoNotOptimize(json);
    }
    state.counters["chars"] = double(bytes);
}
BENCHMARK(BM_MapMarkerJson)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

#if defined(ZOLT_WEB_MAP)
// Ignores the page's other reports and turns PageLoaded into a flag, which the wait loop below
// polls between rounds of event processing.
struct LoadedHost : IMapPageHost {
    bool loaded = false;
    void PageMousePosition(double, double) override {}
    void PageZoomChanged(double) override {}
    void PageMarkerClicked(qint64) override {}
    void PageMarkerMoved(qint64, double, double) override {}
    void PageLoaded() override { loaded = true; }
};

void BM_MapWebPageLoad(benchmark::State &state)
{
    if (QCoreApplication::instance() && !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=MapWebPage");
        return;
    }
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The web engine takes these settings from the environment when it starts, so they are set
        // before the application and the first view exist.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", zolt::test::webEngineTestFlags());
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    const std::vector<TMapWebMarker> markers = someMarkers(int(state.range(0)));
    for (auto _ : state) {
        // The view is given this host's address, so the host is declared first and the view is
        // deleted before the iteration ends.
        LoadedHost host;
        auto *view = new TMapWebView(&host, QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
        view->resize(1200, 800);
        view->show();
        // The markers are handed over before the page is asked to load, so they are waiting in the
        // bridge when it comes up.
        view->Bridge()->SetMarkers(markers);
        view->LoadMapPage();
        // Only limits the wait to 30 seconds. The reported time is the benchmark's own and also
        // covers creating and showing the view.
        QElapsedTimer t;
        t.start();
        while (!host.loaded && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!host.loaded) state.SkipWithError("the page did not load");
        // Taking the view down, with the events that this leaves behind, is kept out of the
        // measured time.
        state.PauseTiming();
        delete view;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapWebPageLoad)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

} // namespace
