// The built-in map: loading the shipped shoreline data, painting the world at
// 1600 x 900, a zoomed view (Europe), and 10,000 place markers.
#include "records/GISclasses.h"
#include "records/MapView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <random>

namespace
{

// Keeps an application object of whatever kind exists; otherwise makes one that lasts until the
// process ends. The platform variable has to be set before the constructor reads it.
void ensureGuiApp()
{
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zolt_bench";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// The shipped data coloured as the map window colours it.
TGIS &worldData()
{
    // Built on the first call and then shared. paint() calls this before its timed loop, so
    // loading is not counted as painting.
    static TGIS *gis = [] {
        auto *g = new TGIS;
        // As in the program: the grid first, the loaded layers go before it.
        auto grid = std::make_unique<TGISLayer>();
        grid->LayerName = QStringLiteral("Grid");
        grid->hasgrid = true;
        grid->visible = false;
        g->Layers().InsertBeforeLast(std::move(grid));
        g->LoadTinyRes(QStringLiteral("MAP"));
        const quint32 colours[4] = {0xFFFFFF, 0xF0CAA6, 0xFFFFFF, 0xF0CAA6};
        // Colours go by layer position; with fewer than four layers the loop stops at Count() and
        // the rest of the colours stay unused.
        for (int i = 0; i < 4 && i < g->Layers().Count(); ++i) g->Layers().GetLayer(i)->color = colours[i];
        if (TGISLayer *land = g->Layers().GetLayer(0)) land->shadow = true;
        return g;
    }();
    return *gis;
}

void BM_MapLoadData(benchmark::State &state)
{
    qint64 curves = 0;
    for (auto _ : state) {
        TGIS g;
        if (!g.LoadTinyRes(QStringLiteral("MAP"))) state.SkipWithError("map data missing");
        // Reset for each load, so the counter gives the curves of one load and not the sum over
        // the iterations.
        curves = 0;
        for (int i = 0; i < g.Layers().Count(); ++i) curves += g.Layers().GetLayer(i)->curves.Count();
    }
    state.counters["curves"] = double(curves);
}
BENCHMARK(BM_MapLoadData)->Unit(benchmark::kMillisecond);

// Common body of the painting benchmarks; with the default empty list PaintMarkers is still
// called. The marker images are made once, outside the timing.
void paint(benchmark::State &state, TLatLonRect box, const std::vector<TMapMarker> &markers = {})
{
    ensureGuiApp();
    TGIS &gis = worldData();
    QImage image(1600, 900, QImage::Format_RGB32);
    const QImage hot = MapMarkerImage(0), normal = MapMarkerImage(1);
    for (auto _ : state) {
        // A new view each time, so nothing kept in the view itself carries over to the next
        // iteration.
        TMapView view;
        view.W = image.width();
        view.H = image.height();
        view.Bounds = box;
        QPainter p(&image);
        view.PaintMap(p, gis, QColor(240, 240, 240), QColor(105, 105, 105));
        view.PaintMarkers(p, markers, hot, normal);
    }
}

void BM_MapPaintWorld(benchmark::State &state)
{
    paint(state, {-85, -179, 85, 179});
}
BENCHMARK(BM_MapPaintWorld)->Unit(benchmark::kMillisecond);

void BM_MapPaintEurope(benchmark::State &state)
{
    // The box gives latitude and longitude of one corner, then of the opposite one: here latitudes
    // 35 to 62 and longitudes -12 to 35.
    paint(state, {35, -12, 62, 35});
}
BENCHMARK(BM_MapPaintEurope)->Unit(benchmark::kMillisecond);

void BM_MapPaintWorld10000Places(benchmark::State &state)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
    std::vector<TMapMarker> markers;
    // The fixed seed repeats the same places in each run. Only the first marker has its flag set.
    for (int i = 0; i < 10000; ++i) markers.push_back({lat(rng), lon(rng), i == 0});
    paint(state, {-85, -179, 85, 179}, markers);
}
BENCHMARK(BM_MapPaintWorld10000Places)->Unit(benchmark::kMillisecond);

} // namespace
