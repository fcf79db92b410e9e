// The web map page's bridge: what the page may hand in, and the marker data
// it gets.

#include "records/MapBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// JSON text has no notation for either value, but a QJsonValue built from a double can hold them,
// so the tests pass them straight to the checks.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(MapBridgeTest, PositionsAreFiniteOnTheGlobeAndFolded)
{
    // Latitude must lie within -90 to 90 and is never folded, so 90.0001 is refused. Longitude is
    // folded by whole turns into the range above -180 up to and including 180: 190 becomes -170,
    // 540 becomes 180, and -180 itself comes out as 180. A longitude can be finite and still be
    // refused, as 1e308 is. Text, null and arrays are refused even where the text reads as a
    // number. The expected values in refused rows are placeholders that are not compared.
    const struct {
        QJsonValue lat, lng;
        bool ok;
        double expLat, expLng;
    } cases[] = {
        {52.5, 13.4, true, 52.5, 13.4},
        {-90, -180, true, -90, 180},
        {90, 190, true, 90, -170},
        {0, 540, true, 0, 180},
        {0, -361, true, 0, -1},
        {0, 1000 * 360 + 10, true, 0, 10},
        {90.0001, 0, false, 0, 0},
        {-1e308, 0, false, 0, 0},
        {0, 1e308, false, 0, 0},
        {nan, 0, false, 0, 0},
        {0, inf, false, 0, 0},
        {0, -inf, false, 0, 0},
        {QJsonValue("52"), 0, false, 0, 0},
        {QJsonValue(), 0, false, 0, 0},
        {0, QJsonValue(QJsonArray{1}), false, 0, 0},
    };
    for (const auto &c : cases) {
        double lat = -1, lng = -1;
        const bool ok = CheckPagePosition(c.lat, c.lng, lat, lng);
        EXPECT_EQ(ok, c.ok) << c.lat.toVariant().toString().toStdString() << ' '
                            << c.lng.toVariant().toString().toStdString();
        // The outputs are compared only when the call accepted a row that should be accepted; a
        // wrong verdict has already been reported just above.
        if (ok && c.ok) {
            EXPECT_DOUBLE_EQ(lat, c.expLat);
            // Folding takes arithmetic that can round, so the longitude gets a tolerance, while
            // the latitude must come back as it went in.
            EXPECT_NEAR(lng, c.expLng, 1e-6);
        }
    }
}

TEST(MapBridgeTest, ZoomsAndMarkerIdsAreChecked)
{
    // This stays unset until a check succeeds, so it is read only after an accepted value.
    double z;
    // Both ends of the range, 0 and 20, are accepted below, and 20.5 is already too much.
    for (double bad : {-1.0, 20.5, 1e308, nan, inf}) EXPECT_FALSE(CheckPageZoom(bad, z)) << bad;
    for (double good : {0.0, 13.0, 20.0}) {
        EXPECT_TRUE(CheckPageZoom(good, z));
        EXPECT_EQ(z, good);
    }
    EXPECT_FALSE(CheckPageZoom(QJsonValue("3"), z));
    qint64 id;
    // An id must be a whole number from 1 to 2^53. Above that, doubles are two apart, so 2^53 + 1
    // would round to 2^53 and name another marker. 9007199254740994 is the first double past the
    // limit.
    for (double bad : {0.0, -1.0, 1.5, nan, inf, 1e300, 9007199254740994.0})
        EXPECT_FALSE(CheckPageMarkerId(bad, id)) << bad;
    EXPECT_TRUE(CheckPageMarkerId(1.0, id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(CheckPageMarkerId(9007199254740992.0, id));
    EXPECT_EQ(id, Q_INT64_C(9007199254740992));
}

// Writes each call down as one line of text, so a test can compare the calls, their order and
// their arguments in one go. The default number format drops needless decimals: 10.0 is written as
// 10.
struct FakeHost : IMapPageHost {
    QStringList calls;
    void PageMousePosition(double lat, double lng) override { calls << QStringLiteral("mouse %1 %2").arg(lat).arg(lng); }
    void PageZoomChanged(double zoom) override { calls << QStringLiteral("zoom %1").arg(zoom); }
    void PageMarkerClicked(qint64 id) override { calls << QStringLiteral("click %1").arg(id); }
    void PageMarkerMoved(qint64 id, double lat, double lng) override
    {
        calls << QStringLiteral("move %1 %2 %3").arg(id).arg(lat).arg(lng);
    }
    void PageLoaded() override { calls << QStringLiteral("loaded"); }
    void PageTiles(bool failed) override { calls << (failed ? QStringLiteral("tiles failed") : QStringLiteral("tiles loaded")); }
};

// A page reports every tile; the host hears only of the changes.
TEST(MapBridgeTest, TileFailuresReachTheHostOncePerChange)
{
    // The bridge gets a plain pointer to the host, so the host is declared first and outlives it.
    FakeHost host;
    TMapBridge bridge(&host, QString());
    // The bridge starts out taking tiles as working, so this first success is not a change and
    // stays silent. Of the six reports only the second, fourth and sixth change the state.
    bridge.tilesLoaded();
    bridge.tilesFailed();
    bridge.tilesFailed();
    bridge.tilesLoaded();
    bridge.tilesLoaded();
    bridge.tilesFailed();
    EXPECT_EQ(host.calls, (QStringList{"tiles failed", "tiles loaded", "tiles failed"}));
}

TEST(MapBridgeTest, OnlyCheckedCallsReachTheHostAndARefusedMovePutsTheMarkersBack)
{
    FakeHost host;
    TMapBridge bridge(&host, QStringLiteral("https://{s}.tiles/{z}/{x}/{y}.png"));
    const TMapWebMarker one{7, 1, 2, QStringLiteral("Seven")};
    // The markers are set before the signal is connected, so the counter below sees only what the
    // refused moves send.
    bridge.SetMarkers({one});
    const QString json = MapMarkerJson({one});
    EXPECT_EQ(bridge.markers(), json);
    int sent = 0;
    // What is sent again must be the full set, unchanged, so that the page can put a dragged
    // marker back where it was.
    QObject::connect(&bridge, &TMapBridge::markersChanged, [&](const QString &sentJson) {
        ++sent;
        EXPECT_EQ(sentJson, json);
    });
    // Six of the calls from here on are refused: the NaN position, the zoom of 1e308, the ids -3
    // and "7", and two moves, one for its latitude and one for its id of 2.5. Only the moves send
    // the markers again, since the other calls leave nothing on the page to undo.
    bridge.mousePosition(nan, 0);
    bridge.mousePosition(10, 370);
    bridge.zoomChanged(1e308);
    bridge.zoomChanged(4);
    bridge.markerClicked(-3);
    bridge.markerClicked(QJsonValue("7"));
    bridge.markerClicked(7);
    bridge.markerMoved(7, nan, 0);
    bridge.markerMoved(2.5, 0, 0);
    EXPECT_EQ(sent, 2) << "each refused move sends the markers again";
    bridge.markerMoved(7, -33.5, -200);
    bridge.loaded();
    // The host gets folded longitudes: 370 arrives as 10, and -200 as 160.
    EXPECT_EQ(host.calls, (QStringList{"mouse 10 10", "zoom 4", "click 7", "move 7 -33.5 160", "loaded"}));
    EXPECT_EQ(bridge.Refused(), 6);

    // Without a host (the window going) nothing is reached.
    bridge.SetHost(nullptr);
    // The same click was passed on earlier, so only the missing host can keep the count at five.
    bridge.markerClicked(7);
    bridge.loaded();
    EXPECT_EQ(host.calls.size(), 5);
}

// A moved marker goes alone; the set the page reads again has it where it is now.
TEST(MapBridgeTest, AnUpdatedMarkerGoesAlone)
{
    TMapBridge bridge(nullptr, QString());
    // The ids ascend with gaps at neither end, so 4 and 8 below fall just outside the set on
    // either side.
    std::vector<TMapWebMarker> set{{5, 1, 1, "A"}, {6, 2, 2, "B"}, {7, 3, 3, "C"}};
    bridge.SetMarkers(set);
    QStringList updates;
    QObject::connect(&bridge, &TMapBridge::markersUpdated, [&](const QString &json) { updates << json; });
    const TMapWebMarker moved{6, 20, 30, "B2"};
    EXPECT_TRUE(bridge.UpdateMarker(moved));
    // The update has the same form as the full set, an array, here holding one marker.
    EXPECT_EQ(updates, QStringList{MapMarkerJson({moved})});
    // The marker is replaced in its place, so the order of the set must not change.
    set[1] = moved;
    EXPECT_EQ(bridge.markers(), MapMarkerJson(set));
    // An unknown id is not added: the call returns false and sends no signal, which leaves the
    // count of updates at one.
    EXPECT_FALSE(bridge.UpdateMarker({4, 0, 0, "old"}));
    EXPECT_FALSE(bridge.UpdateMarker({8, 0, 0, "none"}));
    EXPECT_EQ(updates.size(), 1);
}

TEST(MapBridgeTest, MarkerJsonCarriesAnyCaptionAsData)
{
    const QString longName(10000, QChar(u'x'));
    // These captions hold what could break out of a script block or a string literal: a closing
    // tag, quotes, a backslash, a newline, and U+2028 and U+2029, which older JavaScript takes as
    // line ends. The test asks that a JSON parser gives each one back unchanged, not that it is
    // escaped in a certain way.
    const std::vector<TMapWebMarker> markers = {
        {1, 52.5, 13.4, QStringLiteral("</script><script>alert(1)</script>")},
        {2, -33.9, 151.2, QStringLiteral("\"quoted\" 'single' \\ back")},
        {3, 0, 0, QStringLiteral("line\u2028sep\u2029para\nnew")},
        {4, 1, 2, longName},
    };
    const QString json = MapMarkerJson(markers);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray list = doc.array();
    ASSERT_EQ(list.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = list[i].toObject();
        // JSON numbers are read back as doubles, so the id is compared as one; this is exact for
        // ids up to 2^53.
        EXPECT_EQ(o["id"].toDouble(), double(markers[size_t(i)].id));
        EXPECT_EQ(o["lat"].toDouble(), markers[size_t(i)].lat);
        EXPECT_EQ(o["lng"].toDouble(), markers[size_t(i)].lng);
        EXPECT_EQ(o["caption"].toString(), markers[size_t(i)].caption);
    }
    // No markers must still give a valid, empty array that the page can parse, not an empty
    // string.
    EXPECT_EQ(MapMarkerJson({}), QStringLiteral("[]"));
}

} // namespace
