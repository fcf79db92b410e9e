#pragma once

// The map window: every place with coordinates as a marker on the built-in
// world map, a sub-window of the main window's work area (a window of its own
// without one). The map is dragged, zoomed with the wheel and the ribbon and
// gridded; a marker opens its place; a place name dropped from the places list
// takes the coordinates of the drop point; the places are exported as KML.
// The web map kinds (2 to 5) are not part of this version: they show the
// built-in map.

#include "controls/OutputWindowView.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"
#include "records/MapBridge.h"
#include "records/MapView.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;
class QMouseEvent;
class QTimer;
class QWheelEvent;
class TFamTree;
class TLocation;
class TMultimedia;
class TMapWebView;
class QMimeData;

class TMapForm : public QWidget, public IShellWindow, public IMapPageHost
{
    Q_OBJECT
public:
    explicit TMapForm(QWidget *parent = nullptr);
    ~TMapForm() override;

    // Tells the user something (no places to export, a file not written); tests replace it.
    static std::function<void(QWidget *parent, const QString &text, const QString &caption)> ShowMessage;

    double MousePositionLat = -1000, MousePositionLon = -1000;
    TMapView view; // Bounds, zoomfact and the paint box's size
    TLatLonRect oldzoom, newzoom;
    double zoomgoogle = 0;
    double movestart_lat = -1000, movestart_lon = -1000;
    int zoomstep = 0;
    // The marker under the mouse: a place, or the medium's marker.
    TRecordRef<TLocation> mouseobj;
    bool mouseobjIsMedium = false;
    int maptypeid = 0;
    bool MediumLocEnabled = false;
    double MediumLocLat = -1000, MediumLocLong = -1000;
    TRecordRef<TMultimedia> MediumLocMM;
    bool NeedRebuild = false;
    bool WebScriptIsLoaded = false;

    QWidget *PaintBox1 = nullptr;
    // The web map page, made the first time a web kind is chosen.
    TMapWebView *WebBrowser1 = nullptr;
    // Shown over the top of the street map while its tiles cannot be loaded.
    QLabel *TileNotice = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QPushButton *CloseButton = nullptr;
    QAction *ZoomIn = nullptr, *ZoomOut = nullptr, *ZoomFit = nullptr, *GridOnOff = nullptr,
            *ExportToFile = nullptr;
    QTimer *Timer1 = nullptr;

    const TLatLonRect &Bounds() const { return view.Bounds; }
    // Whether this build has the web map.
    static bool WebMapAvailable();
    // The map kind: 0 built-in, 1 built-in with the grid, 2 to 5 the web map
    // (kind 0 in a build without it); anything else is 0.
    void SetMapType(int type);
    // The web map page is shown.
    bool WebMapShown() const;
    void zoomto(double newlonmin, double newlatmin, double newlonmax, double newlatmax);
    void ZoomFitExecute();
    void ZoomInExecute();
    void ZoomOutExecute();
    // One step of the zoom animation; the timer runs it every 100 ms.
    void Timer1Timer();
    // Gives a place the coordinates and marks the tree modified.
    void SetLocationCoords(TLocation *loc, double lat, double lng);
    // Hands the web page the current markers (a new set of ids).
    void SendWebMarkers();
    // A place's coordinates or name changed: its marker alone goes to the page
    // (the whole set when the place gained or lost its marker), and the drawn
    // map is painted again.
    void PlaceChanged(TLocation *loc);
    // The web marker set: the places with coordinates in list order, then the
    // medium's marker; ids of older sets name nothing.
    std::vector<TMapWebMarker> WebMarkers() const { return FWebMarkerList; }
    // A place name dropped at a point of the web map: the page tells the
    // position, then the place (looked up by name again) gets it.
    void WebDropPlace(const QString &name, QPoint at);
    // A place name dropped at a point of the paint box; an empty or unknown
    // name, or a point beyond the poles, does nothing.
    void DropPlace(const QString &name, QPoint at);
    // KML export: asks for a file and writes every place with coordinates.
    void ExportToFileExecute();
    void ShowMousePosition();
    // Hover at a point of the paint box: the marker under it becomes mouseobj.
    void HoverAt(QPoint at);
    void Click();
    TMapMenuState MenuState() const;
    // Shows the medium's marker and zooms to +-3 degrees around it.
    void ShowMedium(TMultimedia *mm, double lat, double lon);
    // The map data could be loaded.
    bool HasMapData() const;
    // The window became the active one: markers wait for it when NeedRebuild.
    void FormActivate();

    // IShellWindow
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override;
    QWidget *Widget() override { return this; }
    TMultimedia *Medium() const override;
    void StopMediumLocation() override;

    // IMapPageHost: the page's calls, checked by the bridge.
    void PageMousePosition(double lat, double lng) override;
    void PageZoomChanged(double zoom) override;
    void PageMarkerClicked(qint64 id) override;
    void PageMarkerMoved(qint64 id, double lat, double lng) override;
    void PageLoaded() override;
    void PageTiles(bool failed) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    void PaintBox1Paint();
    void MouseDown(QMouseEvent *e);
    void MouseMove(QMouseEvent *e);
    void MouseUp(QMouseEvent *e);
    void Wheel(QWheelEvent *e);
    void SetMouseObj(TLocation *place, bool medium, QPoint at);
    void Repaint();
    // The record of a web marker of the current set; none for an old id or a
    // record gone since.
    struct TWebMarkerRecord {
        TRecordRef<TLocation> place;
        TRecordRef<TMultimedia> medium;
    };
    const TWebMarkerRecord *WebMarkerRecord(qint64 id) const;
    // Sends the marker of loc from the current set as it now stands; false
    // when loc has none there or no longer has coordinates.
    bool SendWebMarker(TLocation *loc);
    void AskMarkerMove(qint64 id, double lat, double lng);
    void ShowWebMap(bool on);
    // Shows the tile notice over the top of the street map.
    void PlaceTileNotice();
    std::vector<TWebMarkerRecord> FWebMarkerRecords;
    std::vector<TMapWebMarker> FWebMarkerList;
    qint64 FWebMarkerFirst = 1;
    qint64 FNextWebMarkerId = 1;
    bool FMoveAsking = false;
    bool FWebBoundsPending = false;
    // The page told that its tiles cannot be loaded (and not that they load again).
    bool FTilesFailed = false;
    QImage FMarkers[2];
    QPoint FPressPoint;
    bool FPressed = false, FDragged = false;
    bool FClosing = false;
    bool FMapLoaded = false;
};

// The one map window, nil when none is open.
extern TMapForm *MapForm;
// The window, made (in the work area) when missing.
TMapForm *OpenMapForm();
// Opens the map through the main window (or on its own without one), shows it
// in front, refreshes the ribbon and brings its Map page to the front.
TMapForm *ShowMapWindow();

// A place's coordinates as the map uses them: both set, finite and on the
// globe (latitude -90..90, longitude -360..360).
bool MapCoordinates(const TLocation *loc, double &lat, double &lon);
// The KML document of the places with coordinates, sorted by name; CR LF lines,
// UTF-8, names escaped and characters XML 1.0 forbids left out.
QByteArray MapKML(const QList<TLocation *> &places);
// Writes data to path beside the old file and renames it over; false and the
// reason when that failed (the old file is then as it was).
bool WriteMapFile(const QString &path, const QByteArray &data, QString *error);
