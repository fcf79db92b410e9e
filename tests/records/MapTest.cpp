// The map window: projection and zoom, painting the shipped world, dropping a
// place, hovering and clicking a marker, dragging, the wheel, the KML export,
// the place editor's map button and the medium viewer's "show on map".

#include "PictureBuilder.h"
#include "PlacesFixture.h"

#include "common/FakeMainWindow.h"
#include "common/PrivateHome.h"
#include "controls/RecordDrag.h"
#include "controls/ShellDialogs.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "records/EditMultimedia.h"
#include "records/Map.h"
#include "records/QuorMediaFuncs.h"
#include "records/Media.h"
#include "model/ShellServices.h"
#if defined(ZOLT_WEB_MAP)
#include "records/MapPage.h"
#include <QWebEnginePage>
#endif

#include <QDropEvent>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace zolt::test;

namespace
{

// The three cases pin that CalcZoomFact takes the larger of width per degree of longitude and
// height per degree of latitude. In the first, 758 / 300 is about 2.53 and 326 / 150 about 2.17,
// so the width decides; taking the smaller value would leave a strip of the view empty.
// TLatLonRect is written in the order latmin, lonmin, latmax, lonmax.
TEST(MapViewTest, ZoomFactorFillsTheTighterDirection)
{
    TMapView v;
    v.W = 758;
    v.H = 326;
    v.Bounds = {-75, -150, 75, 150};
    v.CalcZoomFact();
    EXPECT_DOUBLE_EQ(v.zoomfact, 758.0 / 300);
    v.Bounds = {-75, -1, 75, 1};
    v.CalcZoomFact();
    EXPECT_DOUBLE_EQ(v.zoomfact, 379) << "a narrow box fills the width";
    v.Bounds = {-89, -179, 89, 179};
    v.W = 1000;
    v.H = 100;
    v.CalcZoomFact();
    EXPECT_DOUBLE_EQ(v.zoomfact, 1000.0 / 358) << "the world is never smaller than the view";
}

// The boxes are a single point, a box without width, a NaN edge, longitudes of 1e300, an infinite
// edge and a box with its west and east edges swapped. CalcZoomFact has to survive them raw,
// before SaneMapBox has put them in order, because a division by a zero or NaN span would spread
// into each later projection.
TEST(MapViewTest, DegenerateBoxesGiveAFiniteProjection)
{
    const double nan = std::nan("");
    const TLatLonRect boxes[] = {
        {10, 5, 10, 5}, {-75, 0, 75, 0}, {nan, 0, 1, 1}, {0, -1e300, 1, 1e300}, {0, 0, 1, INFINITY}, {-1, 1, 1, -1},
    };
    for (const TLatLonRect &b : boxes) {
        TMapView v;
        v.W = 800;
        v.H = 400;
        v.Bounds = b;
        v.CalcZoomFact();
        EXPECT_TRUE(std::isfinite(v.zoomfact) && v.zoomfact > 0);
        // SaneMapBox must return a box whose longitude span lies between MinMapSpan and
        // MaxMapSpan, whatever it was given. The factor 0.999 leaves room for rounding when a
        // narrow box is widened around its middle.
        const TLatLonRect s = SaneMapBox(b);
        EXPECT_GE(s.lonmax - s.lonmin, MinMapSpan * 0.999);
        EXPECT_LE(s.lonmax - s.lonmin, MaxMapSpan);
        EXPECT_GE(s.latmax - s.latmin, MinMapSpan * 0.999);
        v.Bounds = s;
        v.CalcZoomFact();
        double lon, lat;
        // The centre of the 800 x 400 view is projected back through the corrected box, so a NaN
        // left in an edge would show up here.
        v.revproject(400, 200, lon, lat);
        EXPECT_TRUE(std::isfinite(lon) && std::isfinite(lat));
        QImage img(800, 400, QImage::Format_RGB32);
        QPainter p(&img);
        v.PaintMap(p, GIS(), Qt::gray, Qt::black); // nothing to trip over
    }
    // An empty view.
    TMapView empty;
    // W and H are still unset by the test, so there is no view size to divide by; the factor must
    // nevertheless be positive, as revproject divides by it.
    empty.CalcZoomFact();
    EXPECT_GT(empty.zoomfact, 0);
}

TEST(MapViewTest, ProjectionAndItsReverseAgree)
{
    TMapView v;
    v.W = 640;
    v.H = 480;
    v.Bounds = {40, -10, 60, 30};
    v.CalcZoomFact();
    for (auto [lon, lat] : {std::pair{0.0, 50.0}, {13.4, 52.5}, {-9.9, 40.1}}) {
        int X, Y;
        v.project(lon, lat, X, Y);
        double lon2, lat2;
        v.revproject(X, Y, lon2, lat2);
        EXPECT_NEAR(lon2, lon, 1 / v.zoomfact);
        EXPECT_NEAR(lat2, lat, 1 / v.zoomfact);
    }
    int X, Y;
    // A coordinate too large for an int must saturate, since converting such a double to int is
    // undefined in C++. Both results are the positive limit because Y grows southwards: a latitude
    // of -1e300 lies far below the view.
    v.project(1e300, -1e300, X, Y);
    EXPECT_EQ(X, 2147483647);
    EXPECT_EQ(Y, 2147483647);
}

// The pairs sit close on both sides of the two thresholds: 50.2 pixels per degree still gives
// lines at 1 degree and 50.19 gives 5, while 10.07 gives 5 and 10.06 gives 15. Moving a threshold
// by more than a hundredth fails here.
TEST(MapViewTest, GridStepsByZoom)
{
    const struct {
        double zoomfact;
        int step;
    } cases[] = {{50.2, 1}, {50.19, 5}, {10.07, 5}, {10.06, 15}, {2, 15}, {1000, 1}};
    for (const auto &c : cases) EXPECT_EQ(TMapView::GridStep(c.zoomfact), c.step) << c.zoomfact;
}

// DragMapBox shifts the box by the grabbed point minus the point now under the mouse, so that the
// grabbed point returns to the pointer. With (0, 0) grabbed and (-10, -20) under the mouse, the
// box moves by +10 and +20: latitudes -40..40 become -30..50 and longitudes -60..60 become
// -40..80.
TEST(MapViewTest, DraggingStopsAtThePolesAndWrapsAfterTwoTurns)
{
    const TLatLonRect box{-40, -60, 40, 60};
    const struct {
        const char *what;
        double lat, lon; // the grabbed point (0, 0) now lies here
        TLatLonRect expected;
    } cases[] = {
        {"a little east and north", -10, -20, {-30, -40, 50, 80}},
        {"far north: the top stops at 90", -80, 0, {10, -60, 90, 60}},
        {"far south: the bottom stops at -90", 80, 0, {-90, -60, -10, 60}},
        {"east past 360: wraps", 0, -320, {-40, -100, 40, 20}},
        {"west past -360: wraps", 0, 320, {-40, -20, 40, 100}},
    };
    // The height and width of the box must survive the limits. A shift of 80 to the north would
    // give 40..120, which is pushed back as a whole to 10..90. A shift of 320 to the east gives
    // 260..380, and as 380 is past 360 a full turn is taken off: -100..20.
    for (const auto &c : cases) {
        const TLatLonRect r = DragMapBox(box, 0, 0, c.lat, c.lon);
        EXPECT_NEAR(r.latmin, c.expected.latmin, 1e-9) << c.what;
        EXPECT_NEAR(r.lonmin, c.expected.lonmin, 1e-9) << c.what;
        EXPECT_NEAR(r.latmax, c.expected.latmax, 1e-9) << c.what;
        EXPECT_NEAR(r.lonmax, c.expected.lonmax, 1e-9) << c.what;
    }
}

// The colour of a point of the shipped world painted at 1440 x 720.
class WorldPicture : public ::testing::Test
{
protected:
    // Runs once for the whole fixture, because loading and painting the world is the costly part.
    // The tests read the static picture and must not change it, or the result of one would depend
    // on another.
    static void SetUpTestSuite()
    {
        gis = new TGIS;
        auto grid = std::make_unique<TGISLayer>();
        grid->LayerName = QStringLiteral("Grid");
        grid->visible = false;
        // The grid goes in before the map is loaded, so that the colour loop below finds the four
        // loaded layers at the indices 0 to 3. The map window has the same stack, with the grid at
        // index 4.
        gis->Layers().InsertBeforeLast(std::move(grid));
        ASSERT_TRUE(gis->LoadTinyRes(QStringLiteral("MAP")));
        // Layer colours carry red in the lowest byte, the reverse of QRgb. The layer value
        // 0xF0CAA6 therefore appears in the picture as 0xA6CAF0, which is the lake colour the test
        // below expects.
        const quint32 colours[4] = {0xFFFFFF, 0xF0CAA6, 0xFFFFFF, 0xF0CAA6};
        for (int i = 0; i < 4; ++i) gis->Layers().GetLayer(i)->color = colours[i];
        gis->Layers().GetLayer(0)->shadow = true;
        // Both directions give 4 pixels per degree (1440 / 360 and 720 / 180), so the world fills
        // the picture exactly. Latitude 22, longitude 15 lands near pixel (780, 272).
        view.W = 1440;
        view.H = 720;
        view.Bounds = {-90, -180, 90, 180};
        image = QImage(view.W, view.H, QImage::Format_RGB32);
        QPainter p(&image);
        view.PaintMap(p, *gis, QColor(200, 200, 200), Qt::black);
    }
    // The view and the image are plain values, so the layers are the one thing to free by hand
    // once the last test of the fixture has run.
    static void TearDownTestSuite() { delete gis; }
    // Gives the painted colour at a position, by the same projection that painted it. The mask
    // drops the alpha byte, which an RGB32 image reports as 0xFF, so that results compare with
    // plain 0xRRGGBB numbers.
    static QRgb at(double lat, double lon)
    {
        int X, Y;
        view.project(lon, lat, X, Y);
        return image.pixel(X, Y) & 0xFFFFFF;
    }
    static inline TGIS *gis = nullptr;
    static inline TMapView view;
    static inline QImage image;
};

// The sea is no layer but the background passed to PaintMap, QColor(200, 200, 200), hence
// 0xC8C8C8. The lakes lie inside land, so they show their colour only if their layer is painted
// after the continent around them.
TEST_F(WorldPicture, ContinentsLakesAndSeaShowTheirColours)
{
    const QRgb land = 0xFFFFFF, sea = 0xC8C8C8, lake = 0xA6CAF0;
    const struct {
        const char *where;
        double lat, lon;
        QRgb colour;
    } cases[] = {
        {"Sahara", 22, 15, land},        {"Siberia", 62, 100, land},     {"Brazil", -10, -55, land},
        {"Australia", -25, 135, land},   {"Antarctica", -80, 0, land},   {"Greenland", 72, -40, land},
        {"Pacific", 0, -140, sea},       {"Atlantic", 30, -40, sea},     {"Indian Ocean", -20, 80, sea},
        {"Caspian Sea", 42, 50.5, lake}, {"Lake Superior", 47.7, -87.5, lake},
        {"Chukotka, east of 180", 66, -175, land},
    };
    for (const auto &c : cases) EXPECT_EQ(at(c.lat, c.lon), c.colour) << c.where;
    // Painting may widen the box to what is visible. Here the box has the proportions of the
    // picture, so its edge has to stay at the pole.
    EXPECT_EQ(view.Bounds.latmax, 90) << "the visible area";
}

// A map window with places of the fixture tree, a fake main window and the
// messages it showed.
class MapTest : public PlacesTest
{
protected:
    // The export remembers its folder in the settings.
    OwnSettingsFolder ownSettings;
    TFakeMainWindow main;
    QStringList messages;
    TMapForm *map = nullptr;
    // Taken when the fixture is constructed, before SetUp puts its own handler in place, so that
    // TearDown can give back the one that was there.
    decltype(TMapForm::ShowMessage) savedMessage = TMapForm::ShowMessage;

    // Makes the window testable without a user: messages go to a list instead of a box that would
    // wait for a click, and the fake main window builds the map and no other kind of window.
    // DefaultMapType is a global that some tests change, so it is reset for each test.
    void SetUp() override
    {
        PlacesTest::SetUp();
        read();
        // The handler captures this, so it must not stay installed after the fixture is gone;
        // TearDown puts the saved one back.
        TMapForm::ShowMessage = [this](QWidget *, const QString &text, const QString &) { messages.append(text); };
        main.Factory = [](TShellWindowKind k) -> IShellWindow * {
            return k == TShellWindowKind::Map ? OpenMapForm() : nullptr;
        };
        DefaultMapType = 0;
    }
    // Closes the window while the handler and the tree still exist, and only then lets the base
    // class take down its part. No event loop runs between tests, so the deferred deletion has to
    // be delivered by hand; without it the window would live on into the next test.
    void TearDown() override
    {
        if (MapForm) {
            MapForm->Close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        TMapForm::ShowMessage = savedMessage;
        PlacesTest::TearDown();
    }
    // Shows the window and brings it to rest, so that tests start from a settled box. The timer's
    // steps are called directly instead of waiting for them. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void open(QSize size = {758, 400})
    {
        map = ShowMapWindow();
        ASSERT_NE(map, nullptr);
        map->resize(size);
        // The animation to the fit box, done at once.
        while (map->Timer1->isActive()) map->Timer1Timer();
        // grab paints at once, without the event loop. The painting is needed because it turns the
        // fit box into the area really visible, which the tests then read as Bounds.
        map->PaintBox1->grab();
    }
    // A view of one pixel per degree: pixel (x, y) is longitude x - 180, latitude 90 - y.
    void unitView()
    {
        // The four values have to agree: 360 pixels for 360 degrees and 180 for 180 make a
        // zoomfact of 1. They are written straight into the view and the widget keeps its own
        // size, so the tests go on with view coordinates and don't paint in between.
        map->view.W = 360;
        map->view.H = 180;
        map->view.Bounds = {-90, -180, 90, 180};
        map->view.zoomfact = 1;
    }
    // Plays a whole drag of a place by its name: the enter event, which has to be accepted, and
    // then the drop. sendEvent returns after the widget has handled the event, so callers can
    // check the tree right away. The drag data stays owned here and outlives both events.
    void drop(const QString &name, QPoint at)
    {
        std::unique_ptr<QMimeData> data(NewRecordDragData(dkPlace, nullptr, nullptr, 0, name));
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map->PaintBox1, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map->PaintBox1, &dropEvent);
    }
};

// Follows one window from opening to closing. The layer list reached through GIS() lives longer
// than the window, so the test checks both what opening adds to it and what closing takes out
// again.
TEST_F(MapTest, OpeningLoadsTheMapFitsTheWorldAndClosingKeepsOnlyTheGrid)
{
    open();
    EXPECT_TRUE(map->HasMapData());
    ASSERT_EQ(GIS().Layers().Count(), 5);
    EXPECT_EQ(GIS().Layers().GetLayer(0)->color, 0xFFFFFFu);
    EXPECT_TRUE(GIS().Layers().GetLayer(0)->shadow);
    EXPECT_EQ(GIS().Layers().GetLayer(1)->color, 0xF0CAA6u);
    EXPECT_FALSE(GIS().Layers().GetLayer(4)->visible) << "no grid by default";
    EXPECT_EQ(map->maptypeid, 0);
    // Ten steps to -179..179 by -85..85, then painted: the box is the visible
    // area, which holds the fit box in its tighter direction.
    EXPECT_EQ(map->zoomstep, 10);
    EXPECT_EQ(map->newzoom.lonmin, -179);
    EXPECT_EQ(map->newzoom.latmax, 85);
    const TLatLonRect &b = map->Bounds();
    EXPECT_TRUE((b.lonmin <= -179 + 1e-9 && b.lonmax >= 179 - 1e-9) || (b.latmin <= -85 + 1e-9 && b.latmax >= 85 - 1e-9));
    // Degrees across divided by degrees down must equal the widget's width divided by its height,
    // since both directions share one zoomfact. Otherwise the map would be stretched.
    EXPECT_NEAR((b.lonmax - b.lonmin) / (b.latmax - b.latmin),
                double(map->PaintBox1->width()) / map->PaintBox1->height(), 1e-9);
    EXPECT_TRUE(main.Calls.contains("EnableMenus"));

    // Kind 1 is the drawn map with the grid and kind 0 the same without it. A number that is no
    // kind falls back to 0, which also hides the grid again.
    map->SetMapType(1);
    EXPECT_TRUE(GIS().Layers().FindByName("Grid")->visible);
    EXPECT_TRUE(map->MenuState().grid);
    map->SetMapType(9); // no such kind
    EXPECT_EQ(map->maptypeid, 0);
    EXPECT_FALSE(GIS().Layers().FindByName("Grid")->visible);

    map->Close();
    // Close only schedules the deletion. MapForm becomes null and the map's layers are gone once
    // the deferred deletion has been delivered, so the checks have to come after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MapForm, nullptr);
    // Of the five layers the four loaded ones are removed and the grid stays, so the next opening
    // finds the layer it expects at the end of the list.
    ASSERT_EQ(GIS().Layers().Count(), 1);
    EXPECT_EQ(GIS().Layers().GetLayer(0)->LayerName, "Grid");
}

// DefaultMapType comes from the settings and may hold a number this build cannot show. It is used
// when the window opens, so each value is tried with an opening of its own.
TEST_F(MapTest, AStoredKindOutOfRangeOrNotBuiltOpensTheBuiltInMap)
{
    DefaultMapType = 7;
    open();
    EXPECT_EQ(map->maptypeid, 0);
    map->Close();
    // Kind 3 is one of the web kinds. Where the web map is built in it is a valid choice, so the
    // fallback to 0 can be checked only in a build without it.
    if (!TMapForm::WebMapAvailable()) {
        DefaultMapType = 3;
        open();
        EXPECT_EQ(map->maptypeid, 0);
        map->Close();
    }
    // A valid stored kind is kept, and the grid's menu entry shows it as checked from the start.
    DefaultMapType = 1;
    open();
    EXPECT_EQ(map->maptypeid, 1);
    EXPECT_TRUE(map->GridOnOff->isChecked());
}

// Bonn is not in the tree before the drop, so the drop has to create the place as well as give it
// the coordinates; the count rises by one.
TEST_F(MapTest, ADroppedPlaceTakesThePointAndMarksTheTree)
{
    open();
    const int places = tree->Locations.Count();
    const QPoint at(300, 150);
    double lon, lat;
    // The expected position is worked out before the drop, with the view as it is when the place
    // lands. The tree stores floats, so the doubles are narrowed before they are compared.
    map->view.revproject(at.x(), at.y(), lon, lat);
    drop(QStringLiteral("Bonn"), at);
    TLocation *bonn = tree->Locations.Find(QStringLiteral("Bonn"));
    ASSERT_NE(bonn, nullptr);
    EXPECT_EQ(tree->Locations.Count(), places + 1);
    EXPECT_FLOAT_EQ(bonn->latitude, float(lat));
    EXPECT_FLOAT_EQ(bonn->longitude, float(lon));
    EXPECT_TRUE(tree->Touched()) << "the coordinates must not be lost at exit";

    // Nothing for an empty name or a point beyond the poles.
    tree->ClearModified();
    drop(QStringLiteral("  "), at);
    // The box reaches up to latitude 120, so a point one pixel below its top lies beyond the pole.
    // Such a drop has to be ignored completely: no coordinates, no new place, no modified tree.
    map->view.Bounds = {60, -10, 120, 10};
    drop(QStringLiteral("Berlin"), QPoint(10, 1));
    EXPECT_EQ(tree->Locations.Count(), places + 1);
    EXPECT_FALSE(tree->Touched());

    // Another kind of drag is refused.
    std::unique_ptr<QMimeData> note(NewRecordDragData(dkNote, nullptr));
    QDragEnterEvent enter(at, Qt::CopyAction, note.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(map->PaintBox1, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The map can be dragged on past 180 degrees, where the world repeats. With the view covering
// 180..540, pixel 193 is longitude 373, and a full turn less gives the 13 that must be stored.
// Pixel row 38 is latitude 90 - 38 = 52.
TEST_F(MapTest, DroppingOnTheRepeatedWorldStoresALongitudeOnTheGlobe)
{
    open();
    unitView();
    map->view.Bounds = {-90, 180, 90, 540};
    TLocation *berlin = place(QStringLiteral("Berlin"));
    drop(QStringLiteral("Berlin"), QPoint(13 + 180, 90 - 52));
    EXPECT_NEAR(berlin->longitude, 13, 1e-4);
    EXPECT_NEAR(berlin->latitude, 52, 1e-4);
}

// A place editor that is already open has to show coordinates set from the map, or saving it later
// would write its old, empty fields back. Its map button is disabled until the place has
// coordinates.
TEST_F(MapTest, TheOpenPlaceEditorFollowsADrop)
{
    open();
    TLocation *bonn = place(QStringLiteral("Bonn"));
    OpenEditLocationForm()->SetLocation(bonn);
    ASSERT_NE(EditLocationForm, nullptr);
    EXPECT_FALSE(EditLocationForm->MapButton->isEnabled());
    unitView();
    // The editor splits the values into degrees and minutes: 50.5 becomes 50 and 30, and 7.25
    // becomes 7 and 15, because 0.25 * 60 = 15.
    map->SetLocationCoords(bonn, 50.5, 7.25);
    EXPECT_EQ(EditLocationForm->EditLatDeg->text(), "50");
    EXPECT_EQ(EditLocationForm->EditLatMin->text(), "30");
    EXPECT_EQ(EditLocationForm->EditLongMin->text(), "15");
    EXPECT_TRUE(EditLocationForm->MapButton->isEnabled());
}

// A marker is hit up to and including 5 pixels from its position in both directions. Corner is
// projected to (105, 45), exactly 5 away from the pointer at (100, 50) both ways. Outside lies in
// the pointer's column but 5.01 pixels above it, so it must lose although it is nearer sideways.
TEST_F(MapTest, HoverFindsAPlaceOnTheBorderOfItsBoxAndAClickOpensIt)
{
    open();
    unitView();
    TLocation *a = place(QStringLiteral("Corner"));
    a->latitude = 45; // (100 + 5, 50 - 5) in pixels
    a->longitude = -75;
    TLocation *b = place(QStringLiteral("Outside"));
    b->latitude = 45.01f;
    b->longitude = -80;
    map->HoverAt(QPoint(100, 50));
    EXPECT_EQ(map->mouseobj.get(), a);
    EXPECT_EQ(map->PaintBox1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(map->PaintBox1->toolTip(), "Corner");
    // Click takes no position. It opens whatever the last HoverAt found, so the hover has to come
    // first, and a hover over empty map must clear the object again.
    map->Click();
    ASSERT_EQ(main.Shown.size(), 1);
    EXPECT_EQ(main.Shown[0], a);
    map->HoverAt(QPoint(10, 10));
    EXPECT_EQ(map->mouseobj.get(), nullptr);
    EXPECT_EQ(map->PaintBox1->cursor().shape(), Qt::OpenHandCursor);
    map->Click();
    EXPECT_EQ(main.Shown.size(), 1) << "a click on no marker opens nothing";
}

// The place is put exactly where the mouse is pressed, so a release treated as a click would open
// it. That is what makes the empty list of shown records below meaningful.
TEST_F(MapTest, DraggingMovesTheMapAndOpensNothing)
{
    open();
    TLocation *a = place(QStringLiteral("Here"));
    double lon, lat;
    map->view.revproject(200, 200, lon, lat);
    a->latitude = float(lat);
    a->longitude = float(lon);
    const TLatLonRect before = map->Bounds();
    QTest::mousePress(map->PaintBox1, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(map->PaintBox1, QPoint(260, 230));
    QTest::mouseMove(map->PaintBox1, QPoint(300, 250));
    QTest::mouseRelease(map->PaintBox1, Qt::LeftButton, {}, QPoint(300, 250));
    // The map follows the mouse: 100 pixels to the right bring 100 / zoomfact degrees into view in
    // the west, and 50 pixels down as much in the north. The northern edge stops at 90, hence the
    // std::min.
    const double dlon = 100 / map->view.zoomfact, dlat = 50 / map->view.zoomfact;
    EXPECT_NEAR(map->Bounds().lonmin, before.lonmin - dlon, 1e-6);
    EXPECT_NEAR(map->Bounds().latmax, std::min(90.0, before.latmax + dlat), 1e-6);
    EXPECT_TRUE(main.Shown.isEmpty());
    // The value -1000 lies outside the latitudes and marks that no drag is running. It has to be
    // back after the release, or the next movement of the mouse would go on dragging.
    EXPECT_EQ(map->movestart_lat, -1000);
    EXPECT_FALSE(map->StatusPanel0->text().isEmpty());
}

// One notch of the wheel, 120 units, scales the box by 0.88: 100 becomes 88 and 50 becomes 44. The
// pointer is near the corner at (10, 10), yet the box stays centred on (0, 0).
TEST_F(MapTest, TheWheelZoomsAboutTheCentre)
{
    open();
    map->view.Bounds = {-50, -100, 50, 100};
    QWheelEvent in(QPointF(10, 10), map->PaintBox1->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(map->PaintBox1, &in);
    EXPECT_NEAR(map->Bounds().lonmin, -88, 1e-9);
    EXPECT_NEAR(map->Bounds().latmax, 44, 1e-9);
    // Without a limit, 200 notches of 0.88 would shrink the box to about a billionth of a degree.
    // The painting afterwards checks that the narrowest box still gives a finite factor.
    for (int i = 0; i < 200; ++i) QCoreApplication::sendEvent(map->PaintBox1, &in);
    EXPECT_GE(map->Bounds().lonmax - map->Bounds().lonmin, MinMapSpan * 0.999) << "zooming in stops";
    map->PaintBox1->grab();
    EXPECT_TRUE(std::isfinite(map->view.zoomfact));
}

TEST_F(MapTest, ZoomCommandsHalveAndDoubleTheBox)
{
    open();
    map->view.Bounds = {-40, -80, 40, 80};
    map->ZoomInExecute();
    EXPECT_EQ(map->zoomstep, 1);
    while (map->Timer1->isActive()) map->Timer1Timer();
    EXPECT_NEAR(map->Bounds().lonmin, -40, 1e-9);
    EXPECT_NEAR(map->Bounds().latmax, 20, 1e-9);
    map->ZoomOutExecute();
    while (map->Timer1->isActive()) map->Timer1Timer();
    EXPECT_NEAR(map->Bounds().lonmax, 80, 1e-9);
}

TEST(MapKMLTest, WritesEveryPlaceByteForByte)
{
    TLocation a(nullptr), b(nullptr);
    a.name = QStringLiteral("A&B <\"x\">");
    a.latitude = 52.5f;
    // A float cannot hold 13.4 exactly. Written with 15 significant digits it comes out as
    // 13.3999996185303, and the expected text keeps that form. KML puts the longitude before the
    // latitude.
    a.longitude = 13.4f;
    b.name = QStringLiteral("Zu\x01g") + QChar(0xFFFE);
    b.latitude = -0.25f;
    b.longitude = -170;
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
                                "<Document>\r\n"
                                "  <Placemark>\r\n"
                                "    <name>A&amp;B &lt;\"x\"&gt;</name>\r\n"
                                "    <Point>\r\n"
                                "      <coordinates>13.3999996185303,52.5,0</coordinates>\r\n"
                                "    </Point>\r\n"
                                "  </Placemark>\r\n"
                                "  <Placemark>\r\n"
                                "    <name>Zug</name>\r\n"
                                "    <Point>\r\n"
                                "      <coordinates>-170,-0.25,0</coordinates>\r\n"
                                "    </Point>\r\n"
                                "  </Placemark>\r\n"
                                "</Document>\r\n"
                                "</kml>\r\n";
    EXPECT_EQ(MapKML({&a, &b}), expected);
}

// Stands in for the file dialogs, so that an export runs without a user. It keeps the filter,
// folder and suffix it was called with for later checks; an empty answer means the user cancelled.
class FakeSaveDialog : public IShellFileDialogs
{
public:
    QString answer, filter, folder, suffix;
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override { return std::nullopt; }
    std::optional<TFileChoice> Save(QWidget *, const QString &f, const QString &d, const QString &s) override
    {
        filter = f;
        folder = d;
        suffix = s;
        if (answer.isEmpty()) return std::nullopt;
        return TFileChoice{answer, 1};
    }
};

// Runs the export three times: with nothing to write, with a mixture of good and bad places, and
// into a folder that does not exist.
TEST_F(MapTest, KmlExportSortsByNameAndLeavesOutPlacesWithoutCoordinates)
{
    open();
    FakeSaveDialog dialogs;
    main.Dialogs = &dialogs;
    QTemporaryDir dir;
    dialogs.answer = dir.filePath(QStringLiteral("places.kml"));

    map->ExportToFileExecute();
    EXPECT_EQ(messages, QStringList{"There are no locations with known coordinates"});
    EXPECT_FALSE(QFile::exists(dialogs.answer));

    // Only zwolle and Aachen have two usable coordinates. They are listed in reverse order, so the
    // file shows whether the export sorts. The others have a NaN, infinite or far too large value,
    // or one coordinate of -1000.
    const struct {
        const char *name;
        float lat, lon;
    } places[] = {
        {"zwolle", 52.5f, 6.1f}, {"Aachen", 50.75f, 6.0f}, {"NaN", std::nanf(""), 1},   {"Huge", 1e30f, 1},
        {"Half", 10, -1000},     {"Other half", -1000, 10}, {"Infinite", 1, INFINITY},
    };
    for (const auto &p : places) {
        TLocation *l = place(QString::fromUtf8(p.name));
        l->latitude = p.lat;
        l->longitude = p.lon;
    }
    map->PaintBox1->grab(); // painted without the bad ones tripping anything
    messages.clear();
    map->ExportToFileExecute();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dialogs.filter, "Google Maps / Earth|*.kml");
    EXPECT_EQ(dialogs.suffix, "kml");
    QFile f(dialogs.answer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray kml = f.readAll();
    // The comparison with a file built from just the two good places covers both order and
    // completeness, including the place called Other half, which the search for bad names below
    // would miss because of its small h.
    EXPECT_EQ(kml, MapKML({tree->Locations.Find("Aachen"), tree->Locations.Find("zwolle")}));
    for (const char *bad : {"NaN", "Huge", "Half", "Infinite"}) EXPECT_FALSE(kml.contains(bad)) << bad;
    // The folder is remembered for the next export, in this test's settings.
    EXPECT_EQ(DialogStartFolder(DialogFolderExport), dir.path());
    // Reads the settings file itself, so the folder must have reached the disk and not just the
    // memory of the running program.
    QFile stored(ownSettings.userFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains(QFile::encodeName(dir.path()))) << ownSettings.userFile().toStdString();

    // A folder that is not there: a message, and no file.
    dialogs.answer = dir.filePath(QStringLiteral("missing/places.kml"));
    // The missing subfolder makes the file impossible to create. The export has to report that in
    // one message and must not create the folder on its own.
    map->ExportToFileExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The map could not be saved"));
    EXPECT_FALSE(QFile::exists(dialogs.answer));
}

// No map window is opened beforehand: the editor's button has to bring it up, which is why the
// test takes the window from MapForm and not from open().
TEST_F(MapTest, ThePlaceEditorsMapButtonStoresTheCoordinatesAndZoomsToThePlace)
{
    TLocation *bonn = place(QStringLiteral("Bonn"));
    OpenEditLocationForm()->SetLocation(bonn);
    EditLocationForm->show();
    // The longitude comes first here, unlike in SetLocationCoords. The numbers are only in the
    // editor's fields so far; the place gets them when the button is clicked.
    EditLocationForm->setupLongLat(7.1, 50.7);
    tree->ClearModified();
    ASSERT_TRUE(EditLocationForm->MapButton->isEnabled());
    EditLocationForm->MapButton->click();
    ASSERT_NE(MapForm, nullptr);
    map = MapForm;
    EXPECT_NEAR(bonn->latitude, 50.7, 1e-3);
    EXPECT_NEAR(bonn->longitude, 7.1, 1e-3);
    EXPECT_TRUE(tree->Touched());
    while (map->Timer1->isActive()) map->Timer1Timer();
    // The window zooms to 3 degrees on each side of the place, so for 7.1 and 50.7 the box goes
    // from longitude 4.1 and up to latitude 53.7.
    EXPECT_NEAR(map->newzoom.lonmin, bonn->longitude - 3, 1e-3);
    EXPECT_NEAR(map->newzoom.latmax, bonn->latitude + 3, 1e-3);
}

// Writes a JPEG with a GPS position in its EXIF data and follows it from the file through the
// viewer to a marker on the map.
TEST_F(MapTest, TheViewersShowOnMapMarksThePicturesPosition)
{
    QTemporaryDir dir;
    tree->GEDfilename = dir.filePath(QStringLiteral("t.ged"));
    const QByteArray exif = TExifBuilder(false).Build(
        {}, {},
        {ExifText(0x0001, "S\0"), ExifNumbers(0x0002, 5, {48, 1, 30, 1, 36, 1}), ExifText(0x0003, "E\0"),
         ExifNumbers(0x0004, 5, {11, 1, 30, 1, 0, 1})});
    QFile pic(dir.filePath(QStringLiteral("gps.jpg")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(MakeJpeg({ExifSegment(exif)}, 40, 30));
    pic.close();
    TMultimedia *m = AddFromFile(tree->Multimedias, pic.fileName(), tree);
    TEditMultimediaForm *viewer = TEditMultimediaForm::CreateEx(nullptr, m);
    ASSERT_TRUE(viewer->ShowMap->isEnabled());
    // The latitude is stored as the fractions 48/1, 30/1 and 36/1: 48 + 30 / 60 + 36 / 3600 =
    // 48.51. The reference S makes it negative. The longitude, 11 degrees and 30 minutes east, is
    // 11.5.
    EXPECT_NEAR(viewer->MapLatitude, -48.51, 1e-9);
    // The title is changed in the viewer but not saved. Showing the medium on the map has to store
    // it first, which the checks of m->title and Touched confirm.
    viewer->TitleEdit->setText(QStringLiteral("Garden"));
    tree->ClearModified();
    viewer->ShowMap->trigger();
    ASSERT_NE(MapForm, nullptr);
    map = MapForm;
    EXPECT_TRUE(map->MediumLocEnabled);
    EXPECT_EQ(map->Medium(), m);
    EXPECT_EQ(m->title, "Garden");
    EXPECT_TRUE(tree->Touched());
    while (map->Timer1->isActive()) map->Timer1Timer();
    EXPECT_NEAR(map->newzoom.latmin, -51.51, 1e-9);
    // The medium's marker hovers and opens the medium.
    unitView();
    int X, Y;
    // With the unit view in place, the marker's pixel is taken from the projection itself, so the
    // test does not depend on how project rounds.
    map->view.project(11.5, -48.51, X, Y);
    map->HoverAt(QPoint(X, Y));
    EXPECT_TRUE(map->mouseobjIsMedium);
    map->Click();
    EXPECT_TRUE(main.Calls.contains("OpenMedium"));
    // Takes the medium off the map again before its viewer is closed; Medium() must then be null.
    map->StopMediumLocation();
    EXPECT_EQ(map->Medium(), nullptr);
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MapTest, APictureWithoutAPositionCannotBeShownOnTheMap)
{
    QTemporaryDir dir;
    tree->GEDfilename = dir.filePath(QStringLiteral("t.ged"));
    QFile pic(dir.filePath(QStringLiteral("plain.jpg")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(MakeJpeg({}, 40, 30));
    pic.close();
    TEditMultimediaForm *viewer =
        TEditMultimediaForm::CreateEx(nullptr, AddFromFile(tree->Multimedias, pic.fileName(), tree));
    EXPECT_FALSE(viewer->ShowMap->isEnabled());
    // Qt ignores trigger() on a disabled action, so no map window may come up. TearDown copes with
    // that, as it tests MapForm before closing it.
    viewer->ShowMap->trigger();
    EXPECT_EQ(MapForm, nullptr);
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ------------------------------------------------------------------ the web map's markers and calls

// The confirmation handler of a test, restored afterwards.
struct ConfirmGuard {
    // The handlers capture local variables of the test by reference. A guard must therefore be
    // declared after those variables, so that it is destroyed, and the handler removed, before
    // they go.
    explicit ConfirmGuard(TConfirmYesNoHandler h) { SetConfirmYesNoHandler(std::move(h)); }
    ~ConfirmGuard() { SetConfirmYesNoHandler({}); }
};

// Lets queued work run, such as the handling of the page's calls. The second pass takes up what
// was posted during the first one or the wait. Tests that expect nothing to happen pass a time,
// because there is no event they could wait for.
void settle(int ms = 0)
{
    QCoreApplication::processEvents();
    if (ms) QTest::qWait(ms);
    QCoreApplication::processEvents();
}

QStringList captions(const std::vector<TMapWebMarker> &markers)
{
    QStringList l;
    for (const TMapWebMarker &m : markers) l << m.caption;
    return l;
}

// SendWebMarkers builds a set and WebMarkers gives the current one. Places come in order and the
// medium last; Beta has no coordinates and is left out.
TEST_F(MapTest, WebMarkersAreThePlacesWithCoordinatesThenTheMediumWithNewIdsPerSet)
{
    open();
    TLocation *a = place(QStringLiteral("Alpha"));
    a->latitude = 1;
    a->longitude = 2;
    place(QStringLiteral("Beta")); // no coordinates
    TLocation *c = place(QStringLiteral("Gamma"));
    c->latitude = 3;
    c->longitude = 4;
    TMultimedia *m = AddFromFile(tree->Multimedias, QStringLiteral("/nonexistent/garden.jpg"), tree);
    m->title = QStringLiteral("Garden");
    map->ShowMedium(m, -48.5, 11.5);
    map->SendWebMarkers();
    // Kept as a copy, because the next SendWebMarkers replaces the set whose ids are compared
    // below.
    const std::vector<TMapWebMarker> first = map->WebMarkers();
    EXPECT_EQ(captions(first), (QStringList{"Alpha", "Gamma", "Garden"}));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].lat, 3);
    EXPECT_EQ(first[2].lng, 11.5);
    EXPECT_EQ(first[1].id, first[0].id + 1);
    map->SendWebMarkers();
    // Fresh ids let the window recognise a late call from the page that still refers to an older
    // set, instead of applying it to whichever marker now has that number.
    EXPECT_GT(map->WebMarkers()[0].id, first[2].id) << "a new set never reuses an id";
    map->StopMediumLocation();
    map->SendWebMarkers();
    EXPECT_EQ(captions(map->WebMarkers()), (QStringList{"Alpha", "Gamma"}));
}

// Goes through one marker's life: a refused move, a call with an outdated id, an accepted move,
// and a place deleted during the question. The question must come from the event loop, because a
// dialog opened inside the page's own call would hold that call up until it is answered.
TEST_F(MapTest, AMovedWebMarkerIsAskedAboutFromTheEventLoopAndLookedUpAgain)
{
    open();
    TLocation *a = place(QStringLiteral("Alpha"));
    a->latitude = 1;
    a->longitude = 2;
    map->SendWebMarkers();
    const qint64 id = map->WebMarkers().at(0).id;
    QList<int> asked;
    QStringList about;
    bool answer = false;
    std::function<void()> whileAsking;
    // Records what is asked and gives the answer currently set. whileAsking runs before the answer
    // is returned and so plays what may happen in the program while the dialog is open.
    ConfirmGuard guard([&](int textId) {
        asked << textId;
        about << ConfirmSubject();
        if (whileAsking) whileAsking();
        return answer;
    });

    // No: nothing stored, the page gets that marker back (the same set).
    map->PageMarkerMoved(id, 10, 20);
    EXPECT_TRUE(asked.isEmpty()) << "no question inside the page's call";
    settle();
    EXPECT_EQ(asked, QList<int>{8526});
    EXPECT_EQ(about, QStringList{QStringLiteral("Alpha")}); // the question names the place
    EXPECT_TRUE(ConfirmSubject().isEmpty());
    EXPECT_FLOAT_EQ(a->latitude, 1);
    EXPECT_EQ(map->WebMarkers().at(0).id, id);
    map->SendWebMarkers();
    const qint64 second = map->WebMarkers().at(0).id;
    EXPECT_GT(second, id);

    // An id of the older set names nothing: no question, nothing stored.
    map->PageMarkerMoved(id, 10, 20);
    settle();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FLOAT_EQ(a->latitude, 1);
    // A call with an unknown id means that the page and the window disagree about the set, so a
    // new one is sent and the ids rise again.
    EXPECT_GT(map->WebMarkers().at(0).id, second);

    // Yes: stored and kept by a save.
    answer = true;
    tree->ClearModified();
    map->PageMarkerMoved(map->WebMarkers().at(0).id, 10, 20);
    settle();
    EXPECT_FLOAT_EQ(a->latitude, 10);
    EXPECT_FLOAT_EQ(a->longitude, 20);
    EXPECT_TRUE(tree->Touched());

    // The place deleted while the question is open: nothing stored, no crash.
    whileAsking = [&] {
        tree->Locations.RemoveItem(a);
        delete a;
    };
    map->PageMarkerMoved(map->WebMarkers().at(0).id, 30, 40);
    settle();
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(map->WebMarkers().empty());
    EXPECT_EQ(tree->Locations.Find(QStringLiteral("Alpha")), nullptr);
}

// A medium's position comes from the medium and not from the map, so moving its marker must
// neither ask nor change anything, even though the handler would say yes.
TEST_F(MapTest, TheMediumsWebMarkerIsNotMovedAndMarkersOpenByTheirIds)
{
    open();
    TLocation *a = place(QStringLiteral("Alpha"));
    a->latitude = 1;
    a->longitude = 2;
    TMultimedia *m = AddFromFile(tree->Multimedias, QStringLiteral("/nonexistent/garden.jpg"), tree);
    map->ShowMedium(m, -48.5, 11.5);
    map->SendWebMarkers();
    const std::vector<TMapWebMarker> set = map->WebMarkers();
    ASSERT_EQ(set.size(), 2u);
    int asked = 0;
    ConfirmGuard guard([&](int) { return ++asked, true; });
    map->PageMarkerMoved(set[1].id, 5, 5);
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(map->MediumLocLat, -48.5);

    // The ids are read again, since the refused move may have replaced the set; those in the
    // earlier copy could be out of date.
    const qint64 placeId = map->WebMarkers().at(0).id, mediumId = map->WebMarkers().at(1).id;
    map->PageMarkerClicked(placeId);
    EXPECT_TRUE(main.Shown.isEmpty()) << "opened from the event loop";
    settle();
    ASSERT_EQ(main.Shown.size(), 1);
    EXPECT_EQ(main.Shown[0], a);
    // Two clicks in a row: the medium opens through OpenMedium, and an id that no marker has is
    // ignored, so the list of shown records stays at one.
    map->PageMarkerClicked(mediumId);
    map->PageMarkerClicked(placeId + 100);
    settle();
    EXPECT_EQ(main.Calls.count(QStringLiteral("OpenMedium")), 1);
    EXPECT_EQ(main.Shown.size(), 1);

    // A place gone before the click is handled opens nothing.
    map->PageMarkerClicked(placeId);
    tree->Locations.RemoveItem(a);
    delete a;
    settle();
    EXPECT_EQ(main.Shown.size(), 1);

    // The remaining calls of the page just report a state: the position goes to the status panel
    // as degrees, minutes and seconds, and the zoom is remembered in zoomgoogle.
    map->PageMousePosition(52.5, 13.4);
    EXPECT_EQ(map->StatusPanel0->text(), CoordinateToDMS(52.5, "N", "S") + " : " + CoordinateToDMS(13.4, "E", "W"));
    map->PageZoomChanged(7);
    EXPECT_EQ(map->zoomgoogle, 7);
}

#if defined(ZOLT_WEB_MAP)
// ------------------------------------------------------------------ the web map page, headless

// The web engine's switches (quiet, no sandbox, no GPU) are set by the test
// programs' main before it starts.

struct FakeLinkOpener : ILinkOpener {
    // Both lists belong to the fixture. The opener is handed over to the program, so the test
    // could not ask it for its results later; it writes them through these pointers instead.
    QStringList *asked;
    QList<QUrl> *opened;
    bool Confirm(QWidget *, const QString &address) override
    {
        asked->append(address);
        return true;
    }
    bool OpenUrl(const QUrl &url) override
    {
        opened->append(url);
        return true;
    }
    void Inform(QWidget *, const QString &) override {}
};

class MapWebTest : public MapTest
{
protected:
    QStringList linksAsked;
    QList<QUrl> linksOpened;
    std::unique_ptr<ILinkOpener> savedOpener;

    void SetUp() override
    {
        MapTest::SetUp();
        // No network: tiles of a closed local port stay grey.
        MapTileTemplate = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        auto opener = std::make_unique<FakeLinkOpener>();
        opener->asked = &linksAsked;
        opener->opened = &linksOpened;
        // Replacing the opener returns the previous one, which is kept here for TearDown.
        savedOpener = ReplaceLinkOpener(std::move(opener));
    }
    void TearDown() override
    {
        // The window and its page go first, while the fake opener is still in place, so a late
        // link cannot reach the real one. Putting the old opener back also destroys the fake
        // before the lists it points to.
        MapTest::TearDown();
        ReplaceLinkOpener(std::move(savedOpener));
    }
    // Polls a condition while the event loop runs, which the page needs to load and to answer. It
    // gives false after the time limit, so a page that stays silent fails a test instead of
    // hanging it.
    static bool waitFor(const std::function<bool()> &done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QTest::qWait(10);
        }
        return true;
    }
    // Opens the drawn map first and then switches, as the browser is needed only for a web kind.
    // Waiting for WebScriptIsLoaded matters: before that, the page's functions and its bridge may
    // not exist.
    void openWeb(int kind = 2)
    {
        open();
        map->SetMapType(kind);
        ASSERT_NE(map->WebBrowser1, nullptr);
        ASSERT_TRUE(waitFor([&] { return map->WebScriptIsLoaded; })) << "the page did not load";
    }
    // Makes runJavaScript, which answers through a callback, look like an ordinary call. The
    // callback writes to local variables, hence the wait. Scripts run for their effect end in 1,
    // so that a plain number comes back and not one of the page's objects.
    QVariant js(const QString &script)
    {
        QVariant result;
        bool done = false;
        map->WebBrowser1->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; })) << script.toStdString();
        return result;
    }
    // For values that change only after a message has travelled between program and page. It
    // returns the last value read, so a failed comparison in the test shows what the page really
    // had.
    QVariant jsUntil(const QString &script, const QVariant &expected)
    {
        QVariant v;
        waitFor([&] { return (v = js(script)) == expected; }, 10000);
        return v;
    }
};

TEST_F(MapWebTest, ThePageShowsMarkersFromTheirJsonWithCaptionsAsText)
{
    // Names that would do harm if they were pasted into a script or into markup: a closing script
    // tag, quotes with a backslash, a line separator (U+2028), which older JavaScript does not
    // allow inside a string, and one of 10000 characters.
    const QStringList names = {QStringLiteral("</script><b id=\"x\">bold</b>"), QStringLiteral("\"Quote's\" \\ place"),
                               QStringLiteral("Line\u2028Separated"), QString(10000, QChar(u'L'))};
    for (int i = 0; i < names.size(); ++i) {
        TLocation *l = place(names[i]);
        // Marker i lies at latitude 10 * i and longitude 5 * i, so marker 0 is at (0, 0), where
        // the mouse is moved below, and marker 2 at (20, 10), where the pixels are read.
        l->latitude = float(10 * i);
        l->longitude = float(5 * i);
    }
    openWeb();
    EXPECT_TRUE(map->WebMapShown());
    EXPECT_FALSE(map->PaintBox1->isVisible());
    EXPECT_EQ(js("markers.length").toInt(), names.size());
    EXPECT_EQ(js("document.querySelectorAll('.leaflet-marker-icon, .leaflet-interactive').length").toInt(), 0)
        << "markers are drawn on the canvas, not one page element or map layer each";
    EXPECT_EQ(js("markers.map(function (m) { return m.caption; })").toStringList(), names);
    // The caption shows as text in the shared tooltip.
    EXPECT_EQ(js("map.fire('mousemove', { latlng: L.latLng(0, 0), containerPoint: map.latLngToContainerPoint([0, 0]) });"
                 "caption.getElement().textContent").toString(), names[0]);
    EXPECT_EQ(js("document.querySelectorAll('b').length").toInt(), 0) << "a caption is never markup";
    EXPECT_EQ(js("markers[2].lat").toDouble(), 20);
    // Drawn: the canvas is the markers' blue at each marker's centre, and clear beside.
    const QString pixel = QStringLiteral(
        "(function (lat, lng, dx) { var p = map.latLngToContainerPoint([lat, lng]);"
        " var c = layer._canvas, r = window.devicePixelRatio || 1, o = L.DomUtil.getPosition(c),"
        " q = map.containerPointToLayerPoint(p).subtract(o);"
        " return Array.from(c.getContext('2d').getImageData(Math.round((q.x + dx) * r), Math.round(q.y * r), 1, 1).data); })");
    // The helper takes latitude, longitude and an offset in pixels, and returns red, green, blue
    // and alpha of one canvas pixel. At the centre the marker's colour is opaque; 20 pixels to the
    // side the alpha, at index 3, must be 0.
    EXPECT_EQ(js(pixel + "(20, 10, 0)").toList(), (QVariantList{42, 129, 203, 255}));
    EXPECT_EQ(js(pixel + "(20, 10, 20)").toList().value(3).toInt(), 0);
    EXPECT_EQ(js("document.querySelectorAll('b').length").toInt(), 0) << "a caption is never markup";
    // The content security policy: no inline script runs.
    EXPECT_FALSE(js("var s = document.createElement('script'); s.textContent = 'window.injected = 1';"
                    "document.head.appendChild(s); window.injected === 1")
                     .toBool());

    // Another web kind switches the mode of the loaded page, which stays.
    js("window.stays = 1");
    map->SetMapType(4);
    EXPECT_EQ(map->maptypeid, 4);
    EXPECT_EQ(js("window.stays").toInt(), 1);
    // The drawn map and back: the same page, the markers sent again.
    map->SetMapType(0);
    EXPECT_FALSE(map->WebMapShown());
    // The place is changed while the web map is hidden. The page can learn of it only if the
    // switch back sends the markers again.
    place(names[0])->latitude = 45;
    map->SetMapType(2);
    EXPECT_EQ(jsUntil("markers[0].lat", 45).toDouble(), 45);
    EXPECT_EQ(js("window.stays").toInt(), 1);
}

TEST_F(MapWebTest, ADragEndReachesMarkerMovedAndARefusalPutsTheMarkerBack)
{
    TLocation *a = place(QStringLiteral("Alpha"));
    a->latitude = 1;
    a->longitude = 2;
    bool answer = false;
    int asked = 0;
    ConfirmGuard guard([&](int) { return ++asked, answer; });
    // place() gives back the existing record for a known name, so the second call sets the
    // longitude of the same Beta.
    place(QStringLiteral("Beta"))->latitude = 3;
    place(QStringLiteral("Beta"))->longitude = 4;
    openWeb();
    // Moving one marker sends that marker alone, never the whole set.
    int sets = 0;
    QStringList updates;
    TMapBridge *bridge = map->WebBrowser1->Bridge();
    // Two counters for the two ways of telling the page: markersChanged stands for the whole set,
    // markersUpdated for single markers. The test expects none of the first and two of the second.
    QObject::connect(bridge, &TMapBridge::markersChanged, [&] { ++sets; });
    QObject::connect(bridge, &TMapBridge::markersUpdated, [&](const QString &json) { updates << json; });
    // Dragged by the mouse: pressed on the marker, moved over the map, let go.
    js("map.fire('mousedown', { containerPoint: map.latLngToContainerPoint([1, 2]) });"
       "map.fire('mousemove', { latlng: L.latLng(10, 20), containerPoint: map.latLngToContainerPoint([10, 20]) });"
       "document.dispatchEvent(new MouseEvent('mouseup'));"
       "map.fire('click', { containerPoint: map.latLngToContainerPoint([10, 20]) }); 1");
    ASSERT_TRUE(waitFor([&] { return asked == 1; }));
    EXPECT_TRUE(js("map.dragging.enabled()").toBool()) << "the map pans again after the drag";
    // The second move skips the mouse: it puts the marker elsewhere and calls markerDropped, the
    // function the page has for the end of a drag.
    const QString drag = QStringLiteral("markers[0].lat = 10; markers[0].lng = 20; markerDropped(markers[0]); 1");
    EXPECT_EQ(jsUntil("markers[0].lat", 1).toDouble(), 1) << "the marker is back";
    EXPECT_FLOAT_EQ(a->latitude, 1);
    answer = true;
    js(drag);
    ASSERT_TRUE(waitFor([&] { return a->latitude == 10; }));
    EXPECT_FLOAT_EQ(a->longitude, 20);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(sets, 0);
    // One update put the marker back after the refusal and the other confirmed the accepted move;
    // each carries one marker.
    ASSERT_EQ(updates.size(), 2);
    for (const QString &u : updates) EXPECT_EQ(QJsonDocument::fromJson(u.toUtf8()).array().size(), 1) << u.toStdString();
    EXPECT_EQ(jsUntil("markers[0].lat", 10).toDouble(), 10);
    EXPECT_EQ(js("markers.length").toInt(), 2);
    EXPECT_TRUE(main.Shown.isEmpty()) << "letting go after a drag is no click";
    // A click on a marker opens its place, a click beside it nothing.
    js("map.fire('click', { containerPoint: map.latLngToContainerPoint([10, 20]).add([3, 3]) }); 1");
    // The click was 3 pixels off in both directions and must still count as a hit. The next one is
    // 30 pixels to the side and must not.
    ASSERT_TRUE(waitFor([&] { return main.Shown.size() == 1; }));
    EXPECT_EQ(main.Shown[0], a);
    js("map.fire('click', { containerPoint: map.latLngToContainerPoint([10, 20]).add([30, 0]) }); 1");
    settle(200);
    EXPECT_EQ(main.Shown.size(), 1);
    // A page that reads the set again gets the moved place where it is now.
    EXPECT_EQ(QJsonDocument::fromJson(bridge->markers().toUtf8()).array().at(0).toObject().value("lat").toDouble(),
              10);
}

TEST_F(MapWebTest, TilesThatCannotBeLoadedShowANoticeUntilTheyLoad)
{
    openWeb();
    // Taken before the notice appears, to show that the notice is laid over the map. If it took up
    // room in the layout, the map would shrink and shift whenever tiles fail.
    const QRect view = map->WebBrowser1->geometry();
    // The tiles of the closed port fail.
    ASSERT_TRUE(waitFor([&] { return map->TileNotice->isVisible(); })) << "no notice for failing tiles";
    // It lies over the map's top, in its middle; the map keeps its place and size.
    settle(100);
    EXPECT_EQ(map->WebBrowser1->geometry(), view);
    const auto centred = [&] {
        const QRect n = map->TileNotice->geometry(), v = map->WebBrowser1->geometry();
        // One pixel of difference is allowed, because the middle of an odd and of an even width
        // cannot coincide in whole pixels.
        return n.top() == v.top() && v.contains(n) && std::abs(n.center().x() - v.center().x()) <= 1;
    };
    EXPECT_TRUE(centred());
    map->resize(map->width() + 50, map->height());
    settle(100);
    EXPECT_TRUE(centred());
    EXPECT_EQ(map->TileNotice->text(),
              QStringLiteral("The street map could not be loaded from the map server. Check the connection to the internet."));
    // A tile that loads (the connection back) takes the notice away.
    js("bridge.tilesLoaded(); 1");
    ASSERT_TRUE(waitFor([&] { return !map->TileNotice->isVisible(); }));
    js("bridge.tilesFailed(); 1");
    ASSERT_TRUE(waitFor([&] { return map->TileNotice->isVisible(); }));
    // The drawn map needs no tiles.
    map->SetMapType(0);
    // The notice is hidden while the drawn map is shown, but the failure is remembered: it is
    // there again on the return to kind 2 without a new report from the page.
    EXPECT_FALSE(map->TileNotice->isVisible());
    map->SetMapType(2);
    EXPECT_TRUE(map->TileNotice->isVisible());
}

TEST_F(MapWebTest, TheZoomAskedForStaysWithin0To20AndBadCallsStoreNothing)
{
    TLocation *a = place(QStringLiteral("Alpha"));
    a->latitude = 1;
    a->longitude = 2;
    int asked = 0;
    ConfirmGuard guard([&](int) { return ++asked, true; });
    openWeb();
    // Each step waits for the page's answer: the next one starts from it.
    for (int i = 0; i < 22; ++i) {
        const double before = map->zoomgoogle;
        map->ZoomInExecute();
        // The result is ignored on purpose. At the end of the range the zoom no longer changes,
        // and the wait then just runs out after a second. 22 steps are more than the whole range
        // from 0 to 20.
        waitFor([&] { return map->zoomgoogle != before; }, 1000);
    }
    settle(200);
    EXPECT_LE(js("map.getZoom()").toDouble(), 20);
    EXPECT_LE(map->zoomgoogle, 20);
    // Shows that the steps had an effect; a zoom that did not move would pass the upper limit as
    // well.
    EXPECT_GE(map->zoomgoogle, 10);
    for (int i = 0; i < 22; ++i) {
        const double before = map->zoomgoogle;
        map->ZoomOutExecute();
        waitFor([&] { return map->zoomgoogle != before; }, 1000);
    }
    EXPECT_EQ(jsUntil("map.getZoom()", 0).toDouble(), 0);
    waitFor([&] { return map->zoomgoogle == 0; }, 2000);
    EXPECT_EQ(map->zoomgoogle, 0);

    const int refused = map->WebBrowser1->Bridge()->Refused();
    js("bridge.zoomChanged(1e308); bridge.zoomChanged(-1); bridge.mousePosition('x', null);"
       "bridge.markerClicked(-1); bridge.markerClicked(1e308); bridge.markerMoved(123456789, 10, 10);"
       "bridge.markerMoved(markers.length ? 1 : 1, NaN, 1e308); 1");
    settle(300);
    EXPECT_EQ(map->zoomgoogle, 0);
    // The script makes seven calls with numbers out of range, wrong types, NaN or an id no marker
    // has. At least six must be counted as refused, and the checks around this one show that zoom,
    // place and windows stay untouched.
    EXPECT_GE(map->WebBrowser1->Bridge()->Refused(), refused + 6);
    EXPECT_EQ(asked, 0);
    EXPECT_FLOAT_EQ(a->latitude, 1);
    EXPECT_TRUE(main.Shown.isEmpty());
}

TEST_F(MapWebTest, LinksAreRefusedAndTheAttributionGoesToTheOpenerAfterAsking)
{
    openWeb();
    // Clicks the attribution's link inside the page. The address has to pass through Confirm and
    // OpenUrl of the fake opener, and the page itself must stay where it is.
    js("document.querySelector('.leaflet-control-attribution a[href*=\"openstreetmap\"]').click(); 1");
    ASSERT_TRUE(waitFor([&] { return !linksOpened.isEmpty(); }, 5000));
    EXPECT_EQ(linksOpened[0], QUrl(QStringLiteral("https://www.openstreetmap.org/copyright")));
    EXPECT_EQ(linksAsked.size(), 1);
    EXPECT_EQ(js("typeof setMarkers").toString(), "function") << "the page stayed";

    // A script's own navigation: refused; the browser engine reports it as a
    // link, so an http address is asked about too, anything else never.
    js("window.location.href = 'file:///etc/passwd'; 1");
    js("window.location.href = 'qrc:/map/web/map.html'; 1");
    // A refused window gives null to the script. The count of questions stays at the one from the
    // attribution, so neither this call nor the two navigations above has asked anything.
    EXPECT_TRUE(js("window.open('https://example.org/') === null").toBool());
    settle(300);
    EXPECT_EQ(js("typeof setMarkers").toString(), "function");
    EXPECT_EQ(linksAsked.size(), 1);
    EXPECT_TRUE(map->WebScriptIsLoaded);
}

TEST_F(MapWebTest, APlaceDroppedOnTheWebMapTakesThePositionThePageTells)
{
    TLocation *bonn = place(QStringLiteral("Bonn"));
    TLocation *berlin = place(QStringLiteral("Berlin"));
    openWeb();
    // Off the centre, and by different amounts in the two directions, so that swapped axes or a
    // position taken from the middle of the map would show.
    const QPoint at(map->WebBrowser1->width() / 2 + 40, map->WebBrowser1->height() / 2 - 30);
    // The expected position is asked from the page before the drop, since the projection of the
    // web map is known to the page. The answer is latitude, then longitude.
    const QVariantList expected = js(QStringLiteral("positionAt(%1, %2)").arg(at.x()).arg(at.y())).toList();
    ASSERT_EQ(expected.size(), 2);

    std::unique_ptr<QMimeData> data(NewRecordDragData(dkPlace, nullptr, nullptr, 0, QStringLiteral("Bonn")));
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(map->WebBrowser1, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(map->WebBrowser1, &drop);
    // The drop returns before the position is known: the page has to be asked first, so the
    // coordinates arrive later through the event loop.
    ASSERT_TRUE(waitFor([&] { return bonn->latitude != TLocation::NotSet; }, 5000));
    EXPECT_NEAR(bonn->latitude, expected[0].toDouble(), 1e-4);
    EXPECT_NEAR(bonn->longitude, LongitudeIn180(expected[1].toDouble()), 1e-4);
    EXPECT_EQ(jsUntil("markers.length", 1).toInt(), 1);

    // A place deleted before the page answers gets nothing, and is not made again.
    const int count = tree->Locations.Count();
    // The place is deleted directly after the call, before the event loop can deliver the page's
    // answer. As a drop may create a place it doesn't find, the late answer must not bring Berlin
    // back; the count therefore falls by exactly one.
    map->WebDropPlace(QStringLiteral("Berlin"), at);
    tree->Locations.RemoveItem(berlin);
    delete berlin;
    settle(500);
    EXPECT_EQ(tree->Locations.Find(QStringLiteral("Berlin")), nullptr);
    EXPECT_EQ(tree->Locations.Count(), count - 1);

    // Another kind of drag is refused.
    std::unique_ptr<QMimeData> note(NewRecordDragData(dkNote, nullptr));
    QDragEnterEvent other(at, Qt::CopyAction, note.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(map->WebBrowser1, &other);
    EXPECT_FALSE(other.isAccepted());
}

// MapTileOrigin reduces a tile address to scheme, host and port, and MapRequestAllowed compares
// requests with that. An address without one of {z}, {x} and {y}, with a user name, with a quote
// in the host or with another scheme than http or https gives an empty origin.
TEST(MapPageTest, TileOriginsAndTheRequestsLetThrough)
{
    const struct {
        const char *tiles, *origin;
    } cases[] = {
        {"https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png", "https://*.tile.openstreetmap.org"},
        {"http://127.0.0.1:8080/t/{z}/{x}/{y}.png", "http://127.0.0.1:8080"},
        {"https://tiles.example.org/{z}/{y}/{x}", "https://tiles.example.org"},
        {"file:///tmp/{z}/{x}/{y}.png", ""},
        {"https://tiles.example.org/{z}/{x}.png", ""},
        {"https://user:pw@tiles.example.org/{z}/{x}/{y}", ""},
        {"https://a{s}.example.org/{z}/{x}/{y}", ""},
        {"https://x.{s}.example.org/{z}/{x}/{y}", ""},
        {"https://ex'ample.org/{z}/{x}/{y}", ""},
        {"javascript:alert(1)//{z}/{x}/{y}", ""},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(MapTileOrigin(QLatin1String(c.tiles)), QLatin1String(c.origin)) << c.tiles;

    const QString osm = QStringLiteral("https://*.tile.openstreetmap.org");
    const struct {
        const char *url;
        bool allowed;
    } requests[] = {
        {"qrc:/map/web/map.js", true},
        {"https://a.tile.openstreetmap.org/2/1/1.png", true},
        {"http://a.tile.openstreetmap.org/2/1/1.png", false},
        {"https://tile.openstreetmap.org/2/1/1.png", false},
        {"https://a.b.tile.openstreetmap.org/2/1/1.png", false},
        {"https://evil.org/?.tile.openstreetmap.org", false},
        {"https://a.tile.openstreetmap.org.evil.org/1.png", false},
        {"file:///etc/passwd", false},
        {"https://example.org/", false},
    };
    // The wildcard stands for exactly one part of the host name: a.tile matches, but neither the
    // bare host nor a.b.tile does. The scheme has to agree, and the host must end with the
    // pattern, so the same text in a query or in the middle of another host does not count. The
    // page's own qrc files are let through.
    for (const auto &r : requests) EXPECT_EQ(MapRequestAllowed(QUrl(QLatin1String(r.url)), osm), r.allowed) << r.url;
    // The port belongs to the origin, so 8081 on the same host is refused when the tiles come from
    // 8080.
    EXPECT_TRUE(MapRequestAllowed(QUrl("http://127.0.0.1:8080/1/2/3.png"), "http://127.0.0.1:8080"));
    EXPECT_FALSE(MapRequestAllowed(QUrl("http://127.0.0.1:8081/1/2/3.png"), "http://127.0.0.1:8080"));
}
#endif

} // namespace
