/*
 * Shows the places of the current tree as markers on a map, drawn from built-in layers or, when
 * ZOLT_WEB_MAP is defined, by a web page. One view box serves both: zoomto sets it, a timer steps
 * the drawn map towards it, and the page gets it once loaded. Markers go to the page under running
 * ids, and its clicks and moves come back with an id that is looked up again before it is used.
 * Drops on either map and confirmed marker moves end in SetLocationCoords, which changes the
 * record and marks the tree modified. Export writes the same set of places as KML through a
 * sibling file.
 */
#include "records/Map.h"

#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordDrag.h"
#include "controls/ShellDialogs.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "output/OutputEscape.h"
#include "platform/FileReplace.h"
#include "controls/SetupConfirm.h"
#include "records/EditLocation.h"
#include "records/Media.h"
#if defined(ZOLT_WEB_MAP)
#include "records/MapPage.h"
#endif

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

Q_DECLARE_LOGGING_CATEGORY(lcGis)

TMapForm *MapForm = nullptr;

// Held as a function object, so that whoever assigns another one takes over the messages of the
// map window.
std::function<void(QWidget *, const QString &, const QString &)> TMapForm::ShowMessage =
    [](QWidget *parent, const QString &text, const QString &caption) {
        PlainMessageBox(parent, QMessageBox::Warning, caption, text);
    };

namespace
{
// The built-in layers' colours by position: land and islands white with a
// shadow, lakes and ponds sky blue, so that the sea shows the window colour.
void colourLayers(TGisLayers &layers)
{
    const quint32 colours[4] = {0xFFFFFF, 0xF0CAA6, 0xFFFFFF, 0xF0CAA6};
    // The last layer gets no colour from this table: with five layers indexes 0 to 3 are coloured,
    // with three only 0 and 1.
    for (int i = 0; i < 4 && i < layers.Count() - 1; ++i) {
        layers.GetLayer(i)->color = colours[i];
        layers.GetLayer(i)->shadow = i == 0;
    }
    if (TGISLayer *grid = layers.FindByName(QStringLiteral("Grid"))) grid->color = 0x808080;
}

// Looked up by name at each call, and nil when no such layer is there, so callers test the result.
TGISLayer *gridLayer()
{
    return GIS().Layers().FindByName(QStringLiteral("Grid"));
}

// The places with coordinates of the current tree, in list order.
QList<TLocation *> placesWithCoordinates()
{
    // Made afresh at each call from the tree as it is now. The pointers are those of the tree's
    // own records, so the list is for use at once, not for keeping.
    QList<TLocation *> list;
    if (TFamTree *tree = CurrentTree())
        for (TLocation *l : tree->Locations) {
            double lat, lon;
            if (MapCoordinates(l, lat, lon)) list.append(l);
        }
    return list;
}

// Fifteen digits show the float as it is stored, so 0.1 comes out as 0.100000001490116.
// QByteArray::number writes a decimal point whatever the user's locale, as the file needs.
QByteArray kmlNumber(float v)
{
    return QByteArray::number(double(v), 'g', 15);
}
} // namespace

// Leaves lat and lon untouched when it gives false, so a caller must look at the result before
// reading them.
bool MapCoordinates(const TLocation *loc, double &lat, double &lon)
{
    if (!loc || loc->latitude == TLocation::NotSet || loc->longitude == TLocation::NotSet) return false;
    if (!std::isfinite(loc->latitude) || !std::isfinite(loc->longitude)) return false;
    // Longitudes may run to 360 either way, since maps count them from 0 to 360 as well as from
    // -180 to 180: 200 passes, while a latitude of 91 does not.
    if (std::abs(loc->latitude) > 90 || std::abs(loc->longitude) > 360) return false;
    lat = loc->latitude;
    lon = loc->longitude;
    return true;
}

// Writes the places in the order given, without testing their coordinates: the caller passes a
// list already filtered by MapCoordinates. An empty list gives a document without placemarks.
QByteArray MapKML(const QList<TLocation *> &places)
{
    const QByteArray crlf = "\r\n";
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + crlf;
    out += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">" + crlf;
    out += "<Document>" + crlf;
    for (const TLocation *l : places) {
        out += "  <Placemark>" + crlf;
        out += "    <name>" + XmlText(l->name) + "</name>" + crlf;
        out += "    <Point>" + crlf;
        // KML takes longitude first, then latitude, then height, the reverse of the order used in
        // most calls here.
        out += "      <coordinates>" + kmlNumber(l->longitude) + ',' + kmlNumber(l->latitude) + ",0</coordinates>" +
               crlf;
        out += "    </Point>" + crlf;
        out += "  </Placemark>" + crlf;
    }
    out += "</Document>" + crlf;
    out += "</kml>" + crlf;
    return out;
}

// Writes data to the file that createSiblingFile opens and puts it in the place of path by
// replaceBySibling as the last step. On failure it gives false and, when error is given, a text
// for the user.
bool WriteMapFile(const QString &path, const QByteArray &data, QString *error)
{
    zolt::SiblingFile f;
    try {
        f = zolt::createSiblingFile(path, zolt::SpecialTarget::WriteInto);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    // The error code comes in as an argument, so it is read before the close and the removal,
    // either of which could replace the last error.
    const auto fail = [&](int code) {
        zolt::fileClose(f.handle);
        zolt::fileRemove(f.path);
        if (error) *error = path + QStringLiteral(": ") + zolt::systemErrorText(code);
        return false;
    };
    qint64 done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from done. Empty data skips it
    // and leaves an empty file.
    while (done < data.size()) {
        const qint64 n = zolt::fileWrite(f.handle, data.constData() + done, data.size() - done);
        // A write of zero bytes counts as a failure too; otherwise the loop would not end.
        if (n <= 0) return fail(zolt::lastFileError());
        done += n;
    }
    // The data is synced before the replacement, so that the name does not come to stand for a
    // file whose contents are still unwritten.
    if (const int rc = zolt::fileSync(f.handle); rc != 0) return fail(rc);
    // Closing can report a write error as well. The helper above is not used here because it would
    // close the handle a second time.
    if (!zolt::fileClose(f.handle)) {
        const int rc = zolt::lastFileError();
        zolt::fileRemove(f.path);
        if (error) *error = path + QStringLiteral(": ") + zolt::systemErrorText(rc);
        return false;
    }
    if (const int rc = zolt::replaceBySibling(f)) {
        zolt::fileRemove(f.path);
        if (error) *error = path + QStringLiteral(": ") + zolt::systemErrorText(rc);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ the window

TMapForm::TMapForm(QWidget *parent) : QWidget(parent)
{
    MapForm = this;
    setObjectName(QStringLiteral("MapForm"));
    BuildForm();
    FMarkers[0] = MapMarkerImage(0);
    FMarkers[1] = MapMarkerImage(1);
    // The order is latmin, lonmin, latmax, lonmax. This is the box from which the zoom at the end
    // of the constructor starts.
    view.Bounds = {-75, -150, 75, 150};
    TGisLayers &layers = GIS().Layers();
    // closeEvent deletes every layer but the grid, so a count of one means that the shorelines
    // must be loaded again.
    if (layers.Count() <= 1) {
        QString error;
        // The message waits for the event loop, so that no dialog runs inside the constructor.
        // With this as context the call is dropped if the window goes first.
        if (!GIS().LoadTinyRes(QStringLiteral("MAP"), &error))
            QTimer::singleShot(0, this, [this, error] { ShowMessage(this, GetText(35580).arg(error), GetText(33801)); });
    }
    FMapLoaded = layers.Count() > 1;
    colourLayers(layers);
    if (TGISLayer *grid = gridLayer()) grid->visible = false;
    GridOnOff->setChecked(false);
    TranslateForm(this);
    setWindowTitle(GetText(1135));
    // Needs PaintBox1 and Timer1, so BuildForm has to come before it.
    ZoomFitExecute();
}

TMapForm::~TMapForm()
{
#if defined(ZOLT_WEB_MAP)
    // The page may still call in while the view goes.
    if (WebBrowser1) WebBrowser1->Bridge()->SetHost(nullptr);
#endif
    if (MapForm == this) MapForm = nullptr;
    // closeEvent has already told the shell when FClosing is set; this covers a window deleted
    // without being closed.
    if (!FClosing && MainWindow()) MainWindow()->WindowClosed(this);
}

void TMapForm::BuildForm()
{
    setMinimumSize(320, 200);
    auto act = [this](const char *name, int textId, bool checkable = false) {
        auto *a = new QAction(GetText(textId), this);
        a->setObjectName(QLatin1String(name));
        a->setProperty("Tag", textId);
        a->setCheckable(checkable);
        addAction(a);
        return a;
    };
    ZoomIn = act("ZoomIn", 3120);
    ZoomOut = act("ZoomOut", 3121);
    ZoomFit = act("ZoomFit", 3122);
    GridOnOff = act("GridOnOff", 1251, true);
    ExportToFile = act("ExportToFile", 1026);
    ZoomIn->setShortcut(QKeySequence::ZoomIn);
    ZoomOut->setShortcut(QKeySequence::ZoomOut);
    // The zoom keys act only while the focus is in this window or one of its children, so other
    // windows can use the same keys.
    for (QAction *a : {ZoomIn, ZoomOut}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ZoomIn, &QAction::triggered, this, &TMapForm::ZoomInExecute);
    connect(ZoomOut, &QAction::triggered, this, &TMapForm::ZoomOutExecute);
    connect(ZoomFit, &QAction::triggered, this, &TMapForm::ZoomFitExecute);
    connect(ExportToFile, &QAction::triggered, this, &TMapForm::ExportToFileExecute);
    // Connected to triggered, which setChecked does not emit: SetMapType can set the check mark
    // without being called again from here.
    connect(GridOnOff, &QAction::triggered, this, [this](bool on) { SetMapType(on ? 1 : 0); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Not added to the layout: PlaceTileNotice sets its position and size, so that it can lie over
    // the web map.
    TileNotice = new QLabel(GetText(35582), this);
    TileNotice->setObjectName(QStringLiteral("TileNotice"));
    TileNotice->setProperty("Tag", 35582);
    TileNotice->setTextFormat(Qt::PlainText);
    TileNotice->setWordWrap(true);
    TileNotice->setMargin(6);
    TileNotice->setAutoFillBackground(true);
    TileNotice->setBackgroundRole(QPalette::ToolTipBase);
    TileNotice->setForegroundRole(QPalette::ToolTipText);
    TileNotice->hide();
    PaintBox1 = new QWidget(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    // Without tracking Qt reports moves only while a button is held, and neither the status bar
    // position nor the hover would follow the mouse.
    PaintBox1->setMouseTracking(true);
    PaintBox1->setAcceptDrops(true);
    PaintBox1->setCursor(Qt::OpenHandCursor);
    // Qt no longer clears the background before a paint, so PaintBox1Paint has to cover the whole
    // box.
    PaintBox1->setAttribute(Qt::WA_OpaquePaintEvent);
    PaintBox1->setFocusPolicy(Qt::ClickFocus);
    // PaintBox1 is a plain QWidget: its painting, mouse and drop handling all live in eventFilter.
    PaintBox1->installEventFilter(this);
    layout->addWidget(PaintBox1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(StatusPanel0, 1);
    CloseButton = new QPushButton(GetText(30504), StatusBar1);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setProperty("Tag", 30504);
    CloseButton->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
    StatusBar1->addPermanentWidget(CloseButton);
    layout->addWidget(StatusBar1);

    Timer1 = new QTimer(this);
    // zoomto runs the first of ten steps itself and the timer the other nine, so a zoom takes
    // about 0.9 seconds.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMapForm::Timer1Timer);
}

bool TMapForm::HasMapData() const
{
    return FMapLoaded;
}

void TMapForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show sets the default kind; when the window is hidden and shown again it
    // keeps the kind the user chose.
    if (property("shownOnce").toBool()) return;
    setProperty("shownOnce", true);
    SetMapType(DefaultMapType);
}

bool TMapForm::WebMapAvailable()
{
#if defined(ZOLT_WEB_MAP)
    return true;
#else
    return false;
#endif
}

bool TMapForm::WebMapShown() const
{
#if defined(ZOLT_WEB_MAP)
    // isHidden tells of the view's own state, so the web map still counts as shown while the whole
    // window is minimized or not yet visible.
    return WebBrowser1 && !WebBrowser1->isHidden();
#else
    return false;
#endif
}

// Swaps the two views. The tile notice goes with the web map and comes back with it when the last
// report from the page was that tiles failed.
void TMapForm::ShowWebMap(bool on)
{
    PaintBox1->setVisible(!on);
    if (!on) TileNotice->hide();
#if defined(ZOLT_WEB_MAP)
    if (WebBrowser1) WebBrowser1->setVisible(on);
    if (on && FTilesFailed) PlaceTileNotice();
#endif
}

// Kinds 0 and 1 are the drawn map without and with its grid; 2 to 5 are the web page in modes 0 to
// 3, so kind 4 means mode 2. The web view is made when a web kind is first asked for and is only
// hidden afterwards.
void TMapForm::SetMapType(int type)
{
    // An unknown kind, or a web kind in a program built without the web map, falls back to the
    // plain drawn map.
    if (type < 0 || type > 5 || (type >= 2 && !WebMapAvailable())) type = 0;
#if defined(ZOLT_WEB_MAP)
    if (type >= 2) {
        if (WebMapShown()) {
            WebBrowser1->SetMode(type - 2);
        } else if (!WebBrowser1) {
            // The page is loaded once per window; later kinds only switch its mode.
            Timer1->stop();
            WebBrowser1 = new TMapWebView(this, MapTileTemplate, this);
            WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
            WebBrowser1->AcceptsDrag = [](const QMimeData *data) { return IsRecordDrag(data, dkPlace); };
            WebBrowser1->DragMovedTo = [this](const QMimeData *, QPoint at) { WebBrowser1->SetMouse(at.x(), at.y()); };
            WebBrowser1->Dropped = [this](const QMimeData *data, QPoint at) {
                const std::optional<TRecordDrag> drag = ReadRecordDrag(data);
                if (drag && drag->kind == dkPlace) WebDropPlace(drag->text, at);
            };
            WebBrowser1->MapPage()->AskAndOpen = [this](const QUrl &url) {
                ILinkOpener &opener = LinkOpener();
                return opener.Confirm(this, url.toDisplayString()) && opener.OpenUrl(url);
            };
            // PaintBox1 has index 0 and the status bar index 1, so inserting at 1 puts the view
            // between them.
            static_cast<QVBoxLayout *>(layout())->insertWidget(1, WebBrowser1, 1);
            // The tile notice lies over the map's top: the map keeps its size and place.
            WebBrowser1->installEventFilter(this);
            maptypeid = type;
            // Reset before the load begins, so that the next PageLoaded counts as the first and
            // zoomto holds back any box until then.
            WebScriptIsLoaded = false;
            FWebBoundsPending = false;
            SendWebMarkers();
            WebBrowser1->LoadMapPage();
        } else {
            // Shown again: the places may have changed meanwhile.
            SendWebMarkers();
            WebBrowser1->SetMode(type - 2);
        }
    }
#endif
    ShowWebMap(type >= 2);
    if (TGISLayer *grid = gridLayer()) grid->visible = type == 1;
    GridOnOff->setChecked(type == 1);
    // Set before EnableMenus, so that a MenuState asked for from there gives the new kind.
    maptypeid = type;
    Repaint();
    if (MainWindow() && !FClosing) MainWindow()->EnableMenus(false);
}

// Takes longitude before latitude, while the boxes hold latitude first; the calls to SaneMapBox
// turn the pairs round. The drawn map moves there in steps, the web map gets the box at once.
void TMapForm::zoomto(double newlonmin, double newlatmin, double newlonmax, double newlatmax)
{
#if defined(ZOLT_WEB_MAP)
    if (WebMapShown()) {
        Timer1->stop();
        view.Bounds = SaneMapBox({newlatmin, newlonmin, newlatmax, newlonmax});
        view.CalcZoomFact();
        const TLatLonRect &b = view.Bounds;
        // Before the page is loaded the box stays in view.Bounds, and PageLoaded sends it.
        if (WebScriptIsLoaded) WebBrowser1->SetBounds(b.latmin, b.lonmin, b.latmax, b.lonmax);
        else FWebBoundsPending = true;
        return;
    }
#endif
    // The start is the box shown now, so a zoom asked for during another goes on from the point
    // reached.
    oldzoom = view.Bounds;
    newzoom = SaneMapBox({newlatmin, newlonmin, newlatmax, newlonmax});
    zoomstep = 0;
    Timer1->start();
    Timer1Timer();
}

// Each step is worked out from the two end boxes and the step number, not from the step before, so
// errors do not add up. The size is read again each time because the window may be resized during
// a zoom.
void TMapForm::Timer1Timer()
{
    ++zoomstep;
    view.Bounds = ZoomStepBox(oldzoom, newzoom, zoomstep);
    view.W = PaintBox1->width();
    view.H = PaintBox1->height();
    view.CalcZoomFact();
    Repaint();
    if (zoomstep >= 10) Timer1->stop();
}

void TMapForm::ZoomFitExecute()
{
    zoomto(-179, -85, 179, 85);
}

void TMapForm::ZoomInExecute()
{
#if defined(ZOLT_WEB_MAP)
    // Counts from the zoom last reported by PageZoomChanged and stops at the largest zoom the page
    // takes.
    if (WebMapShown()) return WebBrowser1->SetZoom(std::min(zoomgoogle + 1, MaxWebMapZoom));
#endif
    const TLatLonRect b = ScaleMapBox(view.Bounds, 0.5);
    zoomto(b.lonmin, b.latmin, b.lonmax, b.latmax);
}

void TMapForm::ZoomOutExecute()
{
#if defined(ZOLT_WEB_MAP)
    // Zero is the lowest zoom: from 0.4 the result is 0, not -0.6.
    if (WebMapShown()) return WebBrowser1->SetZoom(std::max(zoomgoogle - 1, 0.0));
#endif
    const TLatLonRect b = ScaleMapBox(view.Bounds, 2);
    zoomto(b.lonmin, b.latmin, b.lonmax, b.latmax);
}

void TMapForm::Repaint()
{
    if (PaintBox1) PaintBox1->update();
}

// The common end of drops and marker moves on both maps. The values are stored as floats, so a
// little precision is lost against what the mouse gave.
void TMapForm::SetLocationCoords(TLocation *loc, double lat, double lng)
{
    if (!loc) return;
    loc->latitude = float(lat);
    loc->longitude = float(lng);
    // The coordinates would otherwise be lost at exit without a save question.
    loc->Touch();
    MarkTreeModified(CurrentTree());
    // An open editor on this place gets the new values as well, longitude first.
    if (EditLocationForm && EditLocationForm->location == loc) EditLocationForm->setupLongLat(lng, lat);
    PlaceChanged(loc);
}

// A place that has no marker yet, or whose coordinates no longer count, cannot be updated alone,
// so the whole list is sent instead.
void TMapForm::PlaceChanged(TLocation *loc)
{
    if (WebMapShown() && !SendWebMarker(loc)) SendWebMarkers();
    Repaint();
}

// Updates the marker of one place under its present id. False means that the caller has to send
// the whole list.
bool TMapForm::SendWebMarker(TLocation *loc)
{
    double lat, lng;
    if (!loc || !MapCoordinates(loc, lat, lng)) return false;
    // FWebMarkerRecords and FWebMarkerList run in parallel: index i stands for the same marker in
    // both.
    for (size_t i = 0; i < FWebMarkerRecords.size(); ++i) {
        if (FWebMarkerRecords[i].place.get() != loc) continue;
        TMapWebMarker &m = FWebMarkerList[i];
        m.lat = loc->latitude;
        m.lng = loc->longitude;
        m.caption = loc->name;
#if defined(ZOLT_WEB_MAP)
        if (WebBrowser1) return WebBrowser1->Bridge()->UpdateMarker(m);
#endif
        return true;
    }
    return false;
}

// Sends every marker again under new ids and so makes all earlier ids invalid. Both lists must be
// filled in step, because WebMarkerRecord finds a record by its distance from the first id.
void TMapForm::SendWebMarkers()
{
    const QList<TLocation *> places = placesWithCoordinates();
    FWebMarkerRecords.clear();
    FWebMarkerList.clear();
    FWebMarkerRecords.reserve(places.size() + 1);
    FWebMarkerList.reserve(places.size() + 1);
    // Ids go on counting across lists. If the next id is 10, three places get 10 to 12 and the
    // next list starts at 13, so a late click on 11 meets nothing instead of another place.
    FWebMarkerFirst = FNextWebMarkerId;
    for (TLocation *l : places) {
        FWebMarkerRecords.push_back({l, nullptr});
        FWebMarkerList.push_back({FNextWebMarkerId++, l->latitude, l->longitude, l->name});
    }
    // The medium comes last and has to pass the same ranges as the places.
    if (MediumLocEnabled && MediumLocMM && std::isfinite(MediumLocLat) && std::isfinite(MediumLocLong) &&
        std::abs(MediumLocLat) <= 90 && std::abs(MediumLocLong) <= 360) {
        FWebMarkerRecords.push_back({nullptr, MediumLocMM.get()});
        FWebMarkerList.push_back({FNextWebMarkerId++, MediumLocLat, MediumLocLong, MediumLocMM->title});
    }
#if defined(ZOLT_WEB_MAP)
    if (WebBrowser1) WebBrowser1->Bridge()->SetMarkers(FWebMarkerList);
#endif
}

const TMapForm::TWebMarkerRecord *TMapForm::WebMarkerRecord(qint64 id) const
{
    // With a first id of 10 and three records, 12 gives index 2, while 9 and 13 give nil. A record
    // deleted since the list was sent gives nil too.
    if (id < FWebMarkerFirst || id - FWebMarkerFirst >= qint64(FWebMarkerRecords.size())) return nullptr;
    const TWebMarkerRecord &r = FWebMarkerRecords[size_t(id - FWebMarkerFirst)];
    return r.place || r.medium ? &r : nullptr;
}

void TMapForm::PageMousePosition(double lat, double lng)
{
    MousePositionLat = lat;
    MousePositionLon = lng;
    ShowMousePosition();
}

void TMapForm::PageZoomChanged(double zoom)
{
    // ZoomInExecute and ZoomOutExecute count from this value.
    zoomgoogle = zoom;
}

// Only the first call after the view is made sends a waiting box; later calls leave the map where
// the user has moved it.
void TMapForm::PageLoaded()
{
    const bool first = !WebScriptIsLoaded;
    WebScriptIsLoaded = true;
#if defined(ZOLT_WEB_MAP)
    // A box asked for while the page was loading (the medium's position).
    if (first && FWebBoundsPending && WebBrowser1) {
        const TLatLonRect &b = view.Bounds;
        WebBrowser1->SetBounds(b.latmin, b.lonmin, b.latmax, b.lonmax);
    }
#endif
    if (first) FWebBoundsPending = false;
}

void TMapForm::PageTiles(bool failed)
{
    // Kept even while the drawn map is shown, so that ShowWebMap can bring the notice back.
    FTilesFailed = failed;
    if (failed && WebMapShown())
        PlaceTileNotice();
    else
        TileNotice->hide();
}

void TMapForm::PlaceTileNotice()
{
#if defined(ZOLT_WEB_MAP)
    if (!WebBrowser1) return;
    // Centred at the top, clear of the page's zoom buttons in its top left corner.
    const QRect r = WebBrowser1->geometry();
    constexpr int kZoomButtons = 56;
    // On one line where the map is wide enough (a wrapped label's own hint is narrow).
    const int noticeWidth = TileNotice->fontMetrics().horizontalAdvance(TileNotice->text()) +
                            2 * (TileNotice->margin() + TileNotice->frameWidth()) + 4;
    // A map 800 wide leaves at most 688: a longer text wraps at that width and starts at x 56,
    // just past the buttons, while a text of 300 starts at 250. The lower limit of 1 serves maps
    // narrower than 112.
    const int w = std::max(1, std::min(r.width() - 2 * kZoomButtons, noticeWidth));
    TileNotice->setGeometry(r.x() + (r.width() - w) / 2, r.y(), w, TileNotice->heightForWidth(w));
    TileNotice->show();
    TileNotice->raise();
#endif
}

void TMapForm::PageMarkerClicked(qint64 id)
{
    // Opened from the event loop, with the marker looked up by its id then.
    QTimer::singleShot(0, this, [this, id] {
        const TWebMarkerRecord *r = WebMarkerRecord(id);
        if (!r) return;
        if (TLocation *place = r->place) {
            if (MainWindow()) MainWindow()->ShowObject(place);
            else ShowLocationEditor(place);
        } else if (TMultimedia *mm = r->medium) {
            if (MainWindow()) MainWindow()->OpenMedium(mm, this);
        }
    });
}

void TMapForm::PageMarkerMoved(qint64 id, double lat, double lng)
{
    const TWebMarkerRecord *r = WebMarkerRecord(id);
    // An old id, the medium's marker, a place gone, or a question open already:
    // the page puts its markers back.
    if (!r || !r->place || FMoveAsking) {
        SendWebMarkers();
        return;
    }
    // Asked from the event loop, because the question runs a loop of its own and must not do so
    // inside the page's call.
    QTimer::singleShot(0, this, [this, id, lat, lng] { AskMarkerMove(id, lat, lng); });
}

void TMapForm::AskMarkerMove(qint64 id, double lat, double lng)
{
    const TWebMarkerRecord *r = WebMarkerRecord(id);
    // The markers may have been sent again between the page's call and this one, which makes the
    // id an old one.
    if (!r || !r->place) {
        SendWebMarkers();
        return;
    }
    // The window may be deleted while the question is open, so nothing of it may be touched before
    // self has been tested.
    QPointer<TMapForm> self(this);
    FMoveAsking = true;
    const bool yes = ConfirmLocationChange(r->place->name);
    if (!self) return;
    FMoveAsking = false;
    // The question ran the event loop: the marker is looked up again.
    r = WebMarkerRecord(id);
    if (FClosing) return;
    // When the list was sent again during the question, even a yes is dropped, since the id no
    // longer stands for a marker.
    if (!r || !r->place) {
        SendWebMarkers();
        return;
    }
    // No: the page puts that marker back where the place is.
    if (!yes) {
        if (!SendWebMarker(r->place.get())) SendWebMarkers();
        return;
    }
    SetLocationCoords(r->place, lat, lng);
}

// The page gives the position under the mouse later, through a callback, so the window, the tree
// and the place are all checked again when it answers.
void TMapForm::WebDropPlace(const QString &name, QPoint at)
{
#if defined(ZOLT_WEB_MAP)
    TFamTree *tree = CurrentTree();
    if (!tree || name.trimmed().isEmpty() || !WebBrowser1) return;
    // The place as it is now; one deleted before the page answers gets nothing.
    const TRecordRef<TLocation> known(tree->Locations.Find(name));
    // Tells a name unknown at the drop, whose place is made when the answer comes, from a place
    // deleted in between, which must not be made again.
    const bool existed = known.get() != nullptr;
    QPointer<TMapForm> self(this);
    WebBrowser1->PositionAt(at, [self, name, known, existed](bool ok, double lat, double lng) {
        if (!self || self->FClosing || !ok) return;
        TFamTree *tree = CurrentTree();
        if (!tree) return;
        TLocation *place = existed ? known.get() : tree->Locations.GetItemByName(name, tree);
        if (!place) return;
        self->MousePositionLat = lat;
        self->MousePositionLon = lng;
        self->ShowMousePosition();
        self->SetLocationCoords(place, lat, lng);
    });
#else
    Q_UNUSED(name);
    Q_UNUSED(at);
#endif
}

void TMapForm::DropPlace(const QString &name, QPoint at)
{
    TFamTree *tree = CurrentTree();
    // An empty name would make a nameless place.
    if (!tree || name.trimmed().isEmpty()) return;
    // The view as last painted: the point under the mouse is where the user sees it.
    double lon, lat;
    view.revproject(at.x(), at.y(), lon, lat);
    // A point above or below the poles lies off the map, and the drop is ignored before any place
    // is made.
    if (!std::isfinite(lat) || !std::isfinite(lon) || lat < -90 || lat > 90) return;
    // The map repeats east and west: the place gets the longitude on the globe.
    lon = LongitudeIn180(std::fmod(lon, 360.0));
    MousePositionLat = lat;
    MousePositionLon = lon;
    // GetItemByName makes the place when the tree has none of this name, so it is called only
    // after all checks have passed.
    SetLocationCoords(tree->Locations.GetItemByName(name, tree), lat, lon);
}

void TMapForm::ShowMousePosition()
{
    StatusPanel0->setText(CoordinateToDMS(MousePositionLat, QStringLiteral("N"), QStringLiteral("S")) +
                          QStringLiteral(" : ") +
                          CoordinateToDMS(MousePositionLon, QStringLiteral("E"), QStringLiteral("W")));
}

// Looks for a marker within 5 pixels of the mouse. The first place in list order wins, and the
// medium goes before any place.
void TMapForm::HoverAt(QPoint at)
{
    double lon1, lat1, lon2, lat2;
    // Screen y grows downwards and latitude upwards, so the lower left corner gives the minima:
    // for the mouse at 100, 50 the corners are 95, 55 and 105, 45.
    view.revproject(at.x() - 5, at.y() + 5, lon1, lat1);
    view.revproject(at.x() + 5, at.y() - 5, lon2, lat2);
    const auto inside = [&](double lat, double lon) { return lat >= lat1 && lat <= lat2 && lon >= lon1 && lon <= lon2; };
    TLocation *place = nullptr;
    for (TLocation *l : placesWithCoordinates())
        if (inside(l->latitude, l->longitude)) {
            place = l;
            break;
        }
    bool medium = false;
    if (MediumLocEnabled && MediumLocMM && inside(MediumLocLat, MediumLocLong)) {
        place = nullptr;
        medium = true;
    }
    // Without this test each small move over the same marker would show the tooltip and repaint
    // the map again.
    if (place == mouseobj.get() && medium == mouseobjIsMedium) return;
    SetMouseObj(place, medium, at);
}

// The medium flag may be set only while MediumLocMM holds a record, as its title is read here. The
// point is not used when there is neither place nor medium.
void TMapForm::SetMouseObj(TLocation *place, bool medium, QPoint at)
{
    mouseobj = place;
    mouseobjIsMedium = medium;
    if (place || medium) {
        PaintBox1->setCursor(Qt::PointingHandCursor);
        const QString hint = medium ? MediumLocMM->title : place->name;
        PaintBox1->setToolTip(PlainToolTip(hint));
        QToolTip::showText(PaintBox1->mapToGlobal(QPoint(at.x() + 5, at.y())), PlainToolTip(hint), PaintBox1);
    } else {
        PaintBox1->setCursor(Qt::OpenHandCursor);
        PaintBox1->setToolTip(QString());
        QToolTip::hideText();
    }
    Repaint();
}

// Acts on what the last HoverAt found, not on the point of the click.
void TMapForm::Click()
{
    if (mouseobjIsMedium) {
        if (MediumLocMM && MainWindow()) MainWindow()->OpenMedium(MediumLocMM, this);
        return;
    }
    if (TLocation *place = mouseobj) ShowLocationEditor(place);
}

void TMapForm::MouseDown(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    // The geographic point under the press and the box at that time stay fixed for the whole drag;
    // MouseMove works from these two.
    view.revproject(e->position().x(), e->position().y(), movestart_lon, movestart_lat);
    oldzoom = view.Bounds;
    FPressPoint = e->position().toPoint();
    FPressed = true;
    FDragged = false;
    // A running zoom would otherwise overwrite the dragged box at its next step.
    Timer1->stop();
}

void TMapForm::MouseMove(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    view.revproject(at.x(), at.y(), MousePositionLon, MousePositionLat);
    ShowMousePosition();
    if ((e->buttons() & Qt::LeftButton) && FPressed && movestart_lat != -1000) {
        // Small movements still count as a click. With a drag distance of 10, a move of 6 across
        // and 4 down starts the drag, and it stays one even if the mouse returns.
        if ((at - FPressPoint).manhattanLength() >= QApplication::startDragDistance()) FDragged = true;
        if (!FDragged) return;
        double lon, lat;
        // Projected with the box saved at the press, not the one already moved; otherwise each
        // move would be added on top of the last.
        view.revproject(at.x(), at.y(), lon, lat, oldzoom);
        view.Bounds = DragMapBox(oldzoom, movestart_lat, movestart_lon, lat, lon);
        Repaint();
        return;
    }
    HoverAt(at);
}

void TMapForm::MouseUp(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    movestart_lat = movestart_lon = -1000;
    // Worked out before the flags are cleared. A release without a press on the map does not count
    // as a click.
    const bool click = FPressed && !FDragged;
    FPressed = false;
    FDragged = false;
    // A drag that began on a marker does not open it.
    if (click) Click();
}

void TMapForm::Wheel(QWheelEvent *e)
{
    // One usual wheel notch is 120, so turning up scales the box by 0.88 and zooms in, and turning
    // down scales it by 1.12.
    const double f = 1 - e->angleDelta().y() * 0.001;
    Timer1->stop();
    view.Bounds = ScaleMapBox(view.Bounds, f);
    Repaint();
    e->accept();
}

void TMapForm::PaintBox1Paint()
{
    QPainter p(PaintBox1);
    // The size is set before painting, and the mouse handlers go on using this view to turn pixels
    // into coordinates.
    view.W = PaintBox1->width();
    view.H = PaintBox1->height();
    view.PaintMap(p, GIS(), palette().color(QPalette::Button), palette().color(QPalette::Shadow));
    std::vector<TMapMarker> markers;
    const TLocation *hot = mouseobj.get();
    for (TLocation *l : placesWithCoordinates()) markers.push_back({l->latitude, l->longitude, l == hot});
    // Added last and without the highlight, even when the mouse is over it.
    if (MediumLocEnabled) markers.push_back({MediumLocLat, MediumLocLong, false});
    view.PaintMarkers(p, markers, FMarkers[0], FMarkers[1]);
}

// True means that the event is done with and PaintBox1 does not see it. Leave gives false, so that
// Qt handles it as well.
bool TMapForm::eventFilter(QObject *watched, QEvent *event)
{
#if defined(ZOLT_WEB_MAP)
    // The notice is outside the layout, so it has to be placed again whenever the web view moves
    // or changes size.
    if (watched == WebBrowser1 && TileNotice->isVisible() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceTileNotice();
#endif
    if (watched != PaintBox1) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: PaintBox1Paint(); return true;
    case QEvent::MouseButtonPress: MouseDown(static_cast<QMouseEvent *>(event)); return true;
    case QEvent::MouseMove: MouseMove(static_cast<QMouseEvent *>(event)); return true;
    case QEvent::MouseButtonRelease: MouseUp(static_cast<QMouseEvent *>(event)); return true;
    case QEvent::Wheel: Wheel(static_cast<QWheelEvent *>(event)); return true;
    case QEvent::Leave:
        if (mouseobj || mouseobjIsMedium) SetMouseObj(nullptr, false, {});
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *d = static_cast<QDragMoveEvent *>(event);
        if (IsRecordDrag(d->mimeData(), dkPlace)) d->acceptProposedAction();
        else d->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(event);
        const std::optional<TRecordDrag> drag = ReadRecordDrag(d->mimeData());
        if (!drag || drag->kind != dkPlace) {
            d->ignore();
            return true;
        }
        d->acceptProposedAction();
        DropPlace(drag->text, d->position().toPoint());
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

void TMapForm::ExportToFileExecute()
{
    QList<TLocation *> places = placesWithCoordinates();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorts this call's own list, so the order in the tree does not change. Names that compare
    // equal keep their list order.
    std::stable_sort(places.begin(), places.end(),
                     [&collator](const TLocation *a, const TLocation *b) { return collator.compare(a->name, b->name) < 0; });
    if (places.isEmpty()) {
        ShowMessage(this, GetText(5114), GetText(1026));
        return;
    }
    IShellFileDialogs *dialogs = MainWindow() ? MainWindow()->FileDialogs() : nullptr;
    if (!dialogs) return;
    const std::optional<TFileChoice> choice =
        dialogs->Save(this, QStringLiteral("Google Maps / Earth|*.kml"), DialogStartFolder(DialogFolderExport),
                      QStringLiteral("kml"));
    if (!choice || choice->fileName.isEmpty()) return;
    // Remembered before the write, so the folder is kept even when writing fails.
    RememberDialogFolder(DialogFolderExport, choice->fileName);
    QString error;
    if (!WriteMapFile(choice->fileName, MapKML(places), &error)) {
        qCWarning(lcGis) << "KML not written:" << error;
        ShowMessage(this, GetText(35581).arg(error), GetText(33801));
    }
}

TMapMenuState TMapForm::MenuState() const
{
    TMapMenuState s;
    s.zoomIn = ZoomIn->isEnabled();
    s.zoomOut = ZoomOut->isEnabled();
    s.zoomFit = ZoomFit->isEnabled();
    s.grid = GridOnOff->isChecked();
    // The gallery's third item stands for every web kind.
    s.mapType = std::min(maptypeid, 2);
    return s;
}

// Puts a medium's marker on the map and zooms to it, replacing the medium shown before.
void TMapForm::ShowMedium(TMultimedia *mm, double lat, double lon)
{
    // Stays set when the page is not ready to take markers; FormActivate then sends them at a
    // later activation.
    NeedRebuild = true;
    MediumLocEnabled = true;
    MediumLocLat = lat;
    MediumLocLong = lon;
    MediumLocMM = mm;
    if (WebMapShown() && WebScriptIsLoaded) {
        SendWebMarkers();
        NeedRebuild = false;
    }
    // The box reaches 3 degrees to each side: longitude 10 and latitude 50 give 7 to 13 and 47 to
    // 53.
    zoomto(lon - 3, lat - 3, lon + 3, lat + 3);
}

TMultimedia *TMapForm::Medium() const
{
    return MediumLocEnabled ? MediumLocMM.get() : nullptr;
}

void TMapForm::StopMediumLocation()
{
    MediumLocEnabled = false;
    // Lies outside the ranges tested for markers, so it cannot pass for a position.
    MediumLocLat = MediumLocLong = -1000;
    MediumLocMM = nullptr;
    if (mouseobjIsMedium) mouseobjIsMedium = false;
    if (WebMapShown()) SendWebMarkers();
    Repaint();
}

void TMapForm::Rebuild(unsigned parts)
{
    Q_UNUSED(parts);
    if (WebMapShown()) SendWebMarkers();
    Repaint();
}

// NeedRebuild is cleared only when something was really sent or repainted; while the page is
// loading it stays set for the next activation.
void TMapForm::FormActivate()
{
    if (WebMapShown()) {
        if (NeedRebuild && WebScriptIsLoaded) {
            SendWebMarkers();
            NeedRebuild = false;
        }
        return;
    }
    if (NeedRebuild) {
        Repaint();
        NeedRebuild = false;
    }
}

void TMapForm::Close()
{
    // Inside the work area the frame is closed, which closes this widget with it; closing the
    // widget alone would not close its frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->close();
    else close();
}

void TMapForm::closeEvent(QCloseEvent *event)
{
    // Set first, so that a pending question or a late answer from the page changes nothing and the
    // destructor does not report the window again.
    FClosing = true;
    Timer1->stop();
#if defined(ZOLT_WEB_MAP)
    if (WebBrowser1) {
        WebBrowser1->Bridge()->SetHost(nullptr);
        WebBrowser1->hide();
    }
#endif
    // The size that matters is that of the frame, the same widget to which OpenMapForm restores
    // it.
    QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    SaveFormDimensions(QStringLiteral("Map"), frame);
    QWidget::closeEvent(event);
    // Cleared now, as deletion may come later and OpenMapForm must make a new window instead of
    // giving this one.
    if (MapForm == this) MapForm = nullptr;
    // The shoreline layers go with the window; the grid stays for the next one.
    TGisLayers &layers = GIS().Layers();
    // Runs backwards, because deleting a layer moves the later ones down by one index.
    for (int i = layers.Count() - 1; i >= 0; --i)
        if (layers.GetLayer(i)->LayerName != QLatin1String("Grid")) layers.Delete(i);
    if (MainWindow()) {
        MainWindow()->WindowClosed(this);
        MainWindow()->EnableMenus(false);
    }
}

// Gives the open window or makes one, in the work area or else as a window of its own. The
// constructor sets MapForm; showing it is left to the caller.
TMapForm *OpenMapForm()
{
    if (MapForm) return MapForm;
    auto *f = new TMapForm(nullptr);
    if (QMdiArea *area = MainWindow() ? MainWindow()->WorkArea() : nullptr) {
        QMdiSubWindow *sub = area->addSubWindow(f);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(900, 560);
        RestoreFormDimensions(QStringLiteral("Map"), sub);
        // With f as context the connection ends when the map is deleted, so the lambda does not
        // meet a dead pointer.
        QObject::connect(area, &QMdiArea::subWindowActivated, f, [f](QMdiSubWindow *w) {
            if (w && w->widget() == f) f->FormActivate();
        });
    } else {
        f->setParent(MainWindowWidget(), Qt::Window);
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->resize(900, 560);
        RestoreFormDimensions(QStringLiteral("Map"), f);
    }
    return f;
}

TMapForm *ShowMapWindow()
{
    IMainWindow *main = MainWindow();
    // The shell makes the window when there is one. The cast gives nil if it returns nothing or
    // another kind of window.
    auto *map = main ? dynamic_cast<TMapForm *>(main->OpenWindow(TShellWindowKind::Map)) : OpenMapForm();
    if (!map) return nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(map->parentWidget())) {
        sub->show();
        map->show();
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    } else {
        map->show();
        map->raise();
    }
    if (main) {
        main->EnableMenus(false);
        main->ShowRibbonPage(TRibbonPageKind::Map);
        main->InvalidateRibbonWidth();
    }
    return map;
}
