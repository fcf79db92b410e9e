#pragma once

// The one object the web map page may call. Its slots are all the page
// can do in the program; every argument is checked before the map window sees
// it (finite numbers, latitude within the poles, longitude folded onto the
// globe, zoom 0..20, marker ids as whole numbers). The page reads the markers
// and the tile address from two read-only properties; the markers travel as a
// JSON text that the page parses, never as script.

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <vector>

// What the checked calls reach: the map window, or a test.
class IMapPageHost
{
public:
    virtual ~IMapPageHost() = default;
    virtual void PageMousePosition(double lat, double lng) = 0;
    virtual void PageZoomChanged(double zoom) = 0;
    // A marker id of the current set or not; the host decides.
    virtual void PageMarkerClicked(qint64 id) = 0;
    virtual void PageMarkerMoved(qint64 id, double lat, double lng) = 0;
    virtual void PageLoaded() = 0;
    // The street map's tiles could not be loaded (failed), or loaded again after that.
    virtual void PageTiles(bool failed) { (void)failed; }
};

// One marker as the page gets it.
struct TMapWebMarker {
    qint64 id = 0;
    double lat = 0;
    double lng = 0;
    QString caption;
};

// The markers as the JSON text the page parses: an array of objects with
// "id", "lat", "lng" and "caption".
QString MapMarkerJson(const std::vector<TMapWebMarker> &markers);

// The highest zoom level the page is asked for or reported.
inline constexpr double MaxWebMapZoom = 20;

// A latitude in -90..90 and a longitude folded into -180..180 from what a page
// reported; false for anything else (not numbers, not finite, off the globe).
bool CheckPagePosition(const QJsonValue &lat, const QJsonValue &lng, double &outLat, double &outLng);
// A zoom level 0..20; false otherwise.
bool CheckPageZoom(const QJsonValue &zoom, double &out);
// A marker id: a whole number above 0 that a double holds exactly.
bool CheckPageMarkerId(const QJsonValue &id, qint64 &out);

class TMapBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString markers READ markers NOTIFY markersChanged)
    Q_PROPERTY(QString tiles READ tiles CONSTANT)
public:
    // The host must outlive the bridge, or be cleared with SetHost(nullptr).
    TMapBridge(IMapPageHost *host, const QString &tileTemplate, QObject *parent = nullptr);

    void SetHost(IMapPageHost *host) { FHost = host; }
    // The current set as JSON, made when asked for after a change.
    QString markers() const;
    QString tiles() const { return FTiles; }
    // Hands the page a new marker set; it redraws its markers and calls loaded().
    void SetMarkers(std::vector<TMapWebMarker> list);
    // A marker of the current set moved or changed its caption: only that
    // marker goes to the page. False for an id the set does not hold.
    bool UpdateMarker(const TMapWebMarker &marker);

    // Calls that came in and were refused, for the log and for tests.
    int Refused() const { return FRefused; }

public slots:
    void mousePosition(const QJsonValue &lat, const QJsonValue &lng);
    void zoomChanged(const QJsonValue &z);
    void markerClicked(const QJsonValue &id);
    void markerMoved(const QJsonValue &id, const QJsonValue &lat, const QJsonValue &lng);
    void loaded();
    // A tile could not be loaded / a tile loaded; each told once per change.
    void tilesFailed();
    void tilesLoaded();

signals:
    void markersChanged(const QString &json);
    // The JSON of the markers that changed, in the form of the whole set.
    void markersUpdated(const QString &json);

private:
    void refuse(const char *call);
    IMapPageHost *FHost = nullptr;
    QString FTiles;
    std::vector<TMapWebMarker> FList;
    mutable QString FMarkers = QStringLiteral("[]");
    mutable bool FMarkersStale = false;
    int FRefused = 0;
    bool FTilesFailed = false;
};
