/*
 * Carries markers to the web map page as JSON text and passes the page's calls back to the host.
 * Each reported argument is checked and converted to a plain number first; a call that fails is
 * counted and logged, and the host doesn't hear of it. FList holds the current set and is the
 * source of the JSON text, so a marker can be updated only after SetMarkers has supplied the set
 * its id belongs to.
 */
#include "records/MapBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcMapPage, "zolt.map.page")

namespace
{
bool finiteNumber(const QJsonValue &v, double &out)
{
    if (!v.isDouble()) return false;
    out = v.toDouble();
    return std::isfinite(out);
}

// Longitudes beyond this are no position a map shows, however far it was panned.
constexpr double kMaxPageLongitude = 1e6;
// Ids stay within what a JavaScript number holds exactly.
constexpr double kMaxMarkerId = 9007199254740992.0; // 2^53
} // namespace

QString MapMarkerJson(const std::vector<TMapWebMarker> &markers)
{
    QJsonArray list;
    for (const TMapWebMarker &m : markers) {
        QJsonObject o;
        // A double is also the form in which the id comes back; whole numbers up to 2^53 survive
        // the trip exactly.
        o.insert(QLatin1String("id"), double(m.id));
        o.insert(QLatin1String("lat"), m.lat);
        o.insert(QLatin1String("lng"), m.lng);
        o.insert(QLatin1String("caption"), m.caption);
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

bool CheckPagePosition(const QJsonValue &lat, const QJsonValue &lng, double &outLat, double &outLng)
{
    double a, o;
    if (!finiteNumber(lat, a) || !finiteNumber(lng, o)) return false;
    if (a < -90 || a > 90 || std::abs(o) > kMaxPageLongitude) return false;
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one shift is
    // enough: 190 becomes -170, -190 becomes 170, and -180 becomes 180. The outputs are written
    // only on success.
    o = std::fmod(o, 360.0);
    if (o <= -180) o += 360;
    if (o > 180) o -= 360;
    outLat = a;
    outLng = o;
    return true;
}

bool CheckPageZoom(const QJsonValue &zoom, double &out)
{
    double z;
    if (!finiteNumber(zoom, z) || z < 0 || z > MaxWebMapZoom) return false;
    out = z;
    return true;
}

bool CheckPageMarkerId(const QJsonValue &id, qint64 &out)
{
    double d;
    // The range is tested before the cast because converting a double too large for qint64 is
    // undefined; the trunc test turns away 2.5.
    if (!finiteNumber(id, d) || d < 1 || d > kMaxMarkerId || std::trunc(d) != d) return false;
    out = qint64(d);
    return true;
}

TMapBridge::TMapBridge(IMapPageHost *host, const QString &tileTemplate, QObject *parent)
    : QObject(parent), FHost(host), FTiles(tileTemplate)
{
    setObjectName(QStringLiteral("zolt"));
}

// Rebuilds the text only when the set has changed since the last read, so a run of single updates
// costs one rebuild.
QString TMapBridge::markers() const
{
    if (FMarkersStale) {
        FMarkers = MapMarkerJson(FList);
        FMarkersStale = false;
    }
    return FMarkers;
}

void TMapBridge::SetMarkers(std::vector<TMapWebMarker> list)
{
    FList = std::move(list);
    FMarkersStale = true;
    emit markersChanged(markers());
}

bool TMapBridge::UpdateMarker(const TMapWebMarker &marker)
{
    // The ids of a set run on one by one.
    if (FList.empty() || marker.id < FList.front().id) return false;
    // In a set with ids 41 to 43, id 42 gives index 1, while 44 gives 3 and is turned down. The
    // test above keeps the index from going negative before the cast to size_t.
    const qint64 at = marker.id - FList.front().id;
    if (at >= qint64(FList.size()) || FList[size_t(at)].id != marker.id) return false;
    FList[size_t(at)] = marker;
    // The signal carries just this marker; the full text is marked stale so that a later read of
    // the property includes the change too.
    FMarkersStale = true;
    emit markersUpdated(MapMarkerJson({marker}));
    return true;
}

void TMapBridge::refuse(const char *call)
{
    ++FRefused;
    qCWarning(lcMapPage) << "map page call refused:" << call;
}

void TMapBridge::mousePosition(const QJsonValue &lat, const QJsonValue &lng)
{
    double a, o;
    if (!CheckPagePosition(lat, lng, a, o)) return refuse("mousePosition");
    if (FHost) FHost->PageMousePosition(a, o);
}

void TMapBridge::zoomChanged(const QJsonValue &z)
{
    double zoom;
    if (!CheckPageZoom(z, zoom)) return refuse("zoomChanged");
    if (FHost) FHost->PageZoomChanged(zoom);
}

void TMapBridge::markerClicked(const QJsonValue &id)
{
    qint64 n;
    if (!CheckPageMarkerId(id, n)) return refuse("markerClicked");
    if (FHost) FHost->PageMarkerClicked(n);
}

void TMapBridge::markerMoved(const QJsonValue &id, const QJsonValue &lat, const QJsonValue &lng)
{
    qint64 n;
    double a, o;
    if (!CheckPageMarkerId(id, n) || !CheckPagePosition(lat, lng, a, o)) {
        refuse("markerMoved");
        // The page shows the marker where it was dropped: put it back.
        emit markersChanged(markers());
        return;
    }
    if (FHost) FHost->PageMarkerMoved(n, a, o);
}

void TMapBridge::loaded()
{
    if (FHost) FHost->PageLoaded();
}

void TMapBridge::tilesFailed()
{
    // A page sends it for every tile that fails; the host hears of the change.
    if (FTilesFailed) return;
    FTilesFailed = true;
    qCInfo(lcMapPage) << "map tiles could not be loaded";
    if (FHost) FHost->PageTiles(true);
}

void TMapBridge::tilesLoaded()
{
    // For the sequence failed, failed, loaded, loaded the host hears true at the first call and
    // false at the third; a tile that loads with no failure before it is not reported.
    if (!FTilesFailed) return;
    FTilesFailed = false;
    if (FHost) FHost->PageTiles(false);
}
