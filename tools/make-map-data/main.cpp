// Reads four shoreline levels in Mapgen form, joins, closes, simplifies and
// encodes them, and writes the compact map data. See make-map-data.sh.
//   zolt_make_map_data OUT MINDIST LEVEL1.dat LEVEL2.dat LEVEL3.dat LEVEL4.dat

#include "records/GISclasses.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: zolt_make_map_data OUT MINDIST LEVEL1.dat LEVEL2.dat LEVEL3.dat LEVEL4.dat\n");
        return 2;
    }
    bool ok = false;
    const double mindist = args[2].toDouble(&ok);
    if (!ok || mindist < 0) {
        std::fprintf(stderr, "MINDIST must be a distance in km\n");
        return 2;
    }
    // Land and islands white, lakes and ponds sky blue.
    const quint32 colors[4] = {0xFFFFFF, 0xF0CAA6, 0xFFFFFF, 0xF0CAA6};
    QByteArray out;
    for (int level = 1; level <= 4; ++level) {
        const QString name = QStringLiteral("gshhs_f.b%1").arg(level);
        TGIS gis;
        QString error;
        if (!gis.Load(args[2 + level], name, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        TGISLayer *layer = gis.Layers().FindByName(name);
        if (!layer) return 1;
        TCurves &curves = layer->curves;
        const int pieces = curves.Count();
        curves.Cleanup();
        int closedNow = 0;
        for (int i = 0; i < curves.Count(); ++i) {
            TCoastLine *c = curves.GetItem(i);
            std::vector<TLatLon> pts = c->Points();
            // Ends that met within 0.1 km, such as the two sides of an island
            // cut at the 180th meridian (180 and -180), are made one point.
            if (!c->closed() && GreatCircleDistance(pts.front(), pts.back()) < 0.1) pts.back() = pts.front();
            // A ring that crosses the 180th meridian once goes round the pole
            // (the Antarctic coast): it starts right after the crossing, so that
            // Wrap180 closes it over the pole along that meridian, where the
            // map's repeats meet, not somewhere in the middle of the map.
            if (pts.size() > 2 && pts.front().lat == pts.back().lat && pts.front().lon == pts.back().lon) {
                std::vector<size_t> jumps;
                for (size_t k = 1; k < pts.size(); ++k)
                    if (std::abs(pts[k].lon - pts[k - 1].lon) > 180) jumps.push_back(k);
                if (jumps.size() % 2 == 1) {
                    std::vector<TLatLon> ring(pts.begin() + jumps[0], pts.end() - 1);
                    ring.insert(ring.end(), pts.begin(), pts.begin() + jumps[0]);
                    ring.push_back(ring.front());
                    pts = ring;
                }
            }
            TCoastLine fixed;
            for (const TLatLon &p : pts) fixed.Add(p);
            *c = fixed;
        }
        // Simplified before the wrapping: the two points a ring closed over the
        // pole gets lie 0 km apart and would not both survive.
        if (mindist > 0) curves.SimplifyByMinDist(mindist);
        for (int i = 0; i < curves.Count(); ++i) {
            TCoastLine *c = curves.GetItem(i);
            // Joined pieces may now cross the 180th meridian.
            c->Wrap180();
            if (!c->closed()) {
                const TLatLon f = c->GetItem(0), l = c->GetItem(c->Count() - 1);
                std::printf("  closed here: %d points from %.4f %.4f to %.4f %.4f\n", c->Count(), f.lat, f.lon, l.lat,
                            l.lon);
                c->Add(f);
                ++closedNow;
            }
        }
        const std::vector<TTinyFileCurve> tiny = layer->MakeTinyFile(60);
        qint64 steps = 0;
        for (const TTinyFileCurve &t : tiny) steps += qint64(t.points.size());
        std::printf("%s: %d pieces, %d curves (%d closed here), %lld points, %zu curves encoded, %lld steps\n",
                    qPrintable(name), pieces, curves.Count(), closedNow, (long long)curves.PointCount(), tiny.size(),
                    (long long)steps);
        out += TinyLayerBytes(name, colors[level - 1], tiny);
    }
    QFile f(args[1]);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size() || !f.flush()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(f.errorString()));
        return 1;
    }
    std::printf("%s: %lld bytes\n", qPrintable(args[1]), (long long)out.size());
    return 0;
}
