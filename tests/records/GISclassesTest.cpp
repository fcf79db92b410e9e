// The map data: chain-code decoding and encoding, the compact loader, the four
// text readers and the shoreline reader, wrapping, joining and simplifying,
// and the shipped data file.

#include "records/GISclasses.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <algorithm>
#include <random>

namespace
{

// Points are given latitude first, as TLatLon holds them; a line such as {0, 10}, {0, 11}
// therefore runs east along the equator.
TCoastLine line(std::initializer_list<std::pair<float, float>> latlons)
{
    TCoastLine c;
    for (auto [lat, lon] : latlons) c.Add({lat, lon});
    return c;
}

std::vector<float> longitudes(const TCoastLine &c)
{
    std::vector<float> v;
    for (const TLatLon &p : c.Points()) v.push_back(p.lon);
    return v;
}

// A layer of the compact form with one curve of the given step bytes.
QByteArray tinyLayer(const QByteArray &name, std::vector<quint8> steps, bool closed = false)
{
    // The curve starts at latitude 10, longitude 20, and fact 60 makes one step unit a sixtieth of
    // a degree. A closed curve gets no extra step byte for its closing point, only the flag.
    TTinyFileCurve c;
    c.lat_start = 10;
    c.lon_start = 20;
    c.fact = 60;
    c.closed = closed;
    c.points = std::move(steps);
    return TinyLayerBytes(QString::fromLatin1(name), 0x123456, {c});
}

class GISTest : public ::testing::Test
{
protected:
    // googletest makes a new fixture for each test, so the directory starts empty and goes away
    // with the test.
    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &data)
    {
        // The QFile is local, so it is closed and its buffer written out before the caller hands
        // the path to a reader.
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // The layers of a fresh data set with its grid, as the program has it.
    TGIS gisWithGrid()
    {
        // The grid is the only layer here and stays the last one: loaded layers go in front of it.
        // A count of 1 after a failed load therefore means that nothing was added.
        TGIS g;
        auto grid = std::make_unique<TGISLayer>();
        grid->LayerName = QStringLiteral("Grid");
        g.Layers().InsertBeforeLast(std::move(grid));
        return g;
    }
};

TEST_F(GISTest, StepBytesMoveByHeadingAndLength)
{
    // The low six bits of a step byte are the heading, counted counterclockwise from east in 64ths
    // of a circle; the top two bits are the length less one. So 0x50 is length bits 1 and heading
    // 16: two units at 90 degrees, due north. 0xBF is length bits 2 and heading 63: three units
    // just south of east.
    const struct {
        quint8 byte;
        double dlat, dlon; // in units
    } cases[] = {
        {0x00, 0, 1},                                 // east, one unit
        {0xC0, 0, 4},                                 // four units due east
        {0x10, 1, 0},                                 // due north
        {0x20, 0, -1},                                // west
        {0x30, -1, 0},                                // south
        {0x50, 2, 0},                                 // two units north
        {0x08, std::sqrt(0.5), std::sqrt(0.5)},       // north-east
        {0xBF, -3 * std::sin(2 * M_PI / 64), 3 * std::cos(2 * M_PI / 64)}, // heading 63, length 3
    };
    for (const auto &c : cases) {
        TGISLayer layer;
        layer.CurveFromTinyData(10, 20, 60, false, 1, &c.byte);
        const TCoastLine *curve = layer.curves.GetItem(0);
        ASSERT_EQ(curve->Count(), 2);
        // Units become degrees on both axes alike, with no correction for the latitude: 0x50 leads
        // from 10 to 10 + 2/60 = 10.0333. The tolerance covers float rounding, whose steps near 20
        // are about 0.000002.
        EXPECT_NEAR(curve->GetItem(1).lat, 10 + c.dlat / 60, 1e-5) << int(c.byte);
        EXPECT_NEAR(curve->GetItem(1).lon, 20 + c.dlon / 60, 1e-5) << int(c.byte);
    }
    // No steps: the start alone, and its copy when closed.
    TGISLayer layer;
    layer.CurveFromTinyData(1, 2, 60, false, 0, nullptr);
    layer.CurveFromTinyData(1, 2, 60, true, 0, nullptr);
    EXPECT_EQ(layer.curves.GetItem(0)->Count(), 1);
    EXPECT_EQ(layer.curves.GetItem(1)->Count(), 2);
    EXPECT_TRUE(layer.curves.GetItem(1)->closed());
}

TEST_F(GISTest, EncodingRoundTripsWithinHalfAUnitWithoutDrift)
{
    // A walk of steps of about four units that turns sharply at every point:
    // nothing merges and nothing splits, one step byte per point, so decoded
    // point i stands for point i.
    std::mt19937 rng(7);
    // Turns of 90 to 150 degrees to either side, and lengths in units. A step byte holds at most
    // four units, so up to 0.2 units of each step are left over for the encoder to make up later.
    std::uniform_real_distribution<double> turn(M_PI / 2, M_PI * 5 / 6), length(4.0, 4.2);
    TGISLayer layer;
    auto c = std::make_unique<TCoastLine>();
    double lat = 45, lon = -30, a = 0;
    for (int i = 0; i < 2000; ++i) {
        c->Add({float(lat), float(lon)});
        a += rng() % 2 ? turn(rng) : -turn(rng);
        const double l = length(rng) / 60;
        lat += l * std::sin(a);
        lon += l * std::cos(a);
    }
    // Copied before the move, which leaves c empty; the decoded curve is compared with this copy.
    const TCoastLine original = *c;
    layer.curves.Add(std::move(c));
    const std::vector<TTinyFileCurve> tiny = layer.MakeTinyFile(60);
    ASSERT_EQ(tiny.size(), 1u);
    // One byte per step is what allows point i to be compared with point i below. Were steps
    // merged or split, the distances would be taken between unrelated points.
    ASSERT_EQ(tiny[0].points.size(), size_t(original.Count() - 1));
    TGISLayer decoded;
    decoded.CurveFromTinyData(tiny[0].lat_start, tiny[0].lon_start, 60, tiny[0].closed, int(tiny[0].points.size()),
                              tiny[0].points.data());
    const TCoastLine *d = decoded.curves.GetItem(0);
    ASSERT_EQ(d->Count(), original.Count());
    double worst = 0;
    for (int i = 0; i < d->Count(); ++i) {
        // Differences in degrees times 60 are differences in units. Taking the worst point of the
        // whole walk, not just the last, shows an error that builds up and later happens to cancel
        // out.
        const double elat = (d->GetItem(i).lat - original.GetItem(i).lat) * 60;
        const double elon = (d->GetItem(i).lon - original.GetItem(i).lon) * 60;
        worst = std::max(worst, std::hypot(elat, elon));
    }
    EXPECT_LE(worst, 0.5);
}

TEST_F(GISTest, EncodingMergesShortStepsSplitsLongOnesAndClosesRings)
{
    TGISLayer layer;
    // A closed square of 10 units a side with a point every unit along it.
    auto ring = std::make_unique<TCoastLine>();
    // Takes units north and east and gives degrees at 60 units each, the same factor that is
    // passed to MakeTinyFile.
    const auto at = [](double n, double e) { return TLatLon{float(n / 60), float(e / 60)}; };
    // Each loop stops one point before the corner, which the next loop adds, so no point comes
    // twice in a row. The four loops give 40 points, and the repeated start makes 41, or 40 steps
    // of one unit.
    for (int i = 0; i < 10; ++i) ring->Add(at(0, i));
    for (int i = 0; i < 10; ++i) ring->Add(at(i, 10));
    for (int i = 10; i > 0; --i) ring->Add(at(10, i));
    for (int i = 10; i > 0; --i) ring->Add(at(i, 0));
    ring->Add(at(0, 0));
    ASSERT_TRUE(ring->closed());
    layer.curves.Add(std::move(ring));
    // Two steps only: given up.
    layer.curves.Add(std::make_unique<TCoastLine>(line({{0, 0}, {0, 0.05f}, {0.05f, 0.05f}})));
    const std::vector<TTinyFileCurve> tiny = layer.MakeTinyFile(60);
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_TRUE(tiny[0].closed);
    // Each side: units merged into steps of at most four (4 + 4 + 2).
    EXPECT_LE(tiny[0].points.size(), 12u);
    // Headings 0, 16, 32 and 48 are east, north, west and south, and just these have the low four
    // bits clear. The mask leaves out the length bits, which may differ from step to step.
    for (quint8 b : tiny[0].points) EXPECT_EQ(b & 0x0F, 0) << "only the four main headings";
    TGISLayer decoded;
    decoded.CurveFromTinyData(0, 0, 60, true, int(tiny[0].points.size()), tiny[0].points.data());
    const TCoastLine *d = decoded.curves.GetItem(0);
    EXPECT_TRUE(d->closed());
    EXPECT_NEAR(d->bounds.latmax * 60, 10, 0.5);
    EXPECT_NEAR(d->bounds.lonmax * 60, 10, 0.5);
}

TEST_F(GISTest, Wrap180MakesCrossingsContinuousAndClosesRoundTheGlobeOverThePole)
{
    // Going from 179 to -179 is a step of 2 degrees east, so -179 becomes 181. The way back to 179
    // undoes the shift, and the ring still ends where it began. The bounds must follow the new
    // longitudes.
    TCoastLine ring = line({{0, 179}, {1, -179}, {2, -179}, {3, 179}, {0, 179}});
    ring.Wrap180();
    EXPECT_EQ(longitudes(ring), (std::vector<float>{179, 181, 181, 179, 179}));
    EXPECT_EQ(ring.bounds.lonmax, 181);

    // This curve crosses 180 degrees and does not come back to its start. It is led to the south
    // pole at longitude 181, along the pole to 170 and back to its first point, which makes it a
    // closed shape that can hold the pole.
    TCoastLine open = line({{-70, 170}, {-71, 179}, {-72, -179}, {-73, -170}});
    open.Wrap180();
    ASSERT_EQ(open.Count(), 6);
    EXPECT_EQ(longitudes(open), (std::vector<float>{170, 179, 181, 181, 170, 170}));
    EXPECT_EQ(open.GetItem(3).lat, -90);
    EXPECT_EQ(open.GetItem(4).lat, -90);
    EXPECT_TRUE(open.closed());
    EXPECT_EQ(open.bounds.latmin, -90);
}

TEST_F(GISTest, CompactDataLoadsLayersBeforeTheGrid)
{
    TGIS g = gisWithGrid();
    // Layers simply follow one another in the data. Three steps make four points in the open land
    // curve, and five in the closed lakes curve with its closing copy; that 5 is also the greatest
    // curve length.
    const QByteArray data = tinyLayer("land", {0xC0, 0x10, 0x20}) + tinyLayer("lakes", {0x10, 0x10, 0x10}, true);
    QString error;
    ASSERT_TRUE(g.LoadTinyData(data, &error)) << error.toStdString();
    ASSERT_EQ(g.Layers().Count(), 3);
    EXPECT_EQ(g.Layers().GetLayer(0)->LayerName, "land");
    EXPECT_EQ(g.Layers().GetLayer(1)->LayerName, "lakes");
    EXPECT_EQ(g.Layers().GetLayer(2)->LayerName, "Grid");
    EXPECT_EQ(g.Layers().GetLayer(0)->color, 0x123456u);
    EXPECT_TRUE(g.Layers().GetLayer(0)->visible);
    EXPECT_EQ(g.Layers().GetLayer(1)->curves.GetItem(0)->Count(), 5);
    EXPECT_EQ(g.MaxCurveLength(), 5);
    EXPECT_EQ(g.Layers().FindByName("lakes"), g.Layers().GetLayer(1));
    // Layer names are looked up with regard to case.
    EXPECT_EQ(g.Layers().FindByName("Lakes"), nullptr);
}

TEST_F(GISTest, DamagedCompactDataLoadsNothingAndSaysSo)
{
    const QByteArray good = tinyLayer("land", {0xC0, 0x10, 0x20});
    // The bytes are taken by value, so every case damages its own copy of the good layer. memcpy
    // is needed because the step count lies at an odd offset, 24 + 13.
    const auto put32 = [](QByteArray b, int at, qint32 v) {
        const quint32 le = qToLittleEndian(quint32(v));
        memcpy(b.data() + at, &le, 4);
        return b;
    };
    // Writes the bit pattern of the float through put32, so the byte order is handled in one
    // place.
    const auto putFloat = [&](QByteArray b, int at, float f) {
        quint32 v;
        memcpy(&v, &f, 4);
        return put32(b, at, qint32(v));
    };
    QByteArray noNul = good;
    // The name field is bytes 4 to 19. Filling all of them leaves no terminating NUL within the
    // field.
    for (int i = 4; i < 20; ++i) noNul[i] = 'x';
    QByteArray closedTwo = good;
    // The layer header takes 24 bytes. Within the curve header that follows, the start is at 0 and
    // 4, the step size at 8, the closed flag at 12 and the step count at 13. The cases below use
    // the same offsets.
    closedTwo[24 + 12] = 2;
    // The counts are tried just past the limit as well as far off: the good layer has three step
    // bytes, so a claim of 4 must already fail. The largest 32-bit count checks that adding it to
    // an offset does not wrap round and pass.
    const struct {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"header cut short", good.left(10)},
        {"curve header cut short", good.left(24 + 8)},
        {"steps cut short", good.left(good.size() - 1)},
        {"name without NUL", noNul},
        {"negative curve count", put32(good, 0, -1)},
        {"more curves than bytes", put32(good, 0, 1000000)},
        {"negative step count", put32(good, 24 + 13, -5)},
        {"steps beyond the rest", put32(good, 24 + 13, 4)},
        {"huge step count", put32(good, 24 + 13, 0x7FFFFFFF)},
        {"zero step size", putFloat(good, 24 + 8, 0)},
        {"NaN start", putFloat(good, 24, std::nanf(""))},
        {"closed flag 2", closedTwo},
        {"a good layer then a damaged one", good + good.left(30)},
    };
    for (const auto &c : cases) {
        TGIS g = gisWithGrid();
        QString error;
        EXPECT_FALSE(g.LoadTinyData(c.data, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // Only the grid is left. In the last case this also means that the intact first layer is
        // not kept: a compact data set loads as a whole or not at all.
        EXPECT_EQ(g.Layers().Count(), 1) << c.what;
    }
}

TEST_F(GISTest, TextReadersStartCurvesAtTheirMarkers)
{
    // The bdy text gives latitude before longitude and the other three longitude first, while the
    // expected pairs are latitude first throughout, so swapped axes show up. Two formats share the
    // dat ending and must be told apart by their content. Marker-like text inside the bdy
    // comments, and number lines before the Region, must not start a curve.
    const struct {
        const char *file;
        QByteArray text;
        std::vector<std::vector<std::pair<float, float>>> curves; // lat, lon
    } cases[] = {
        {"a.bdy", "{ a comment: -1 9+9 }\n-1 52.5+13.25 53+14 {x -1 9+9}\n  -1\n-10.5+-20 -11+-21\n",
         {{{52.5f, 13.25f}, {53, 14}}, {{-10.5f, -20}, {-11, -21}}}},
        {"a.dat", "# -b\n13.25\t52.5\n14\t53\n# -b\n-20\t-10.5\nnoise\n", {{{52.5f, 13.25f}, {53, 14}}, {{-10.5f, -20}}}},
        {"b.dat", "1\n13.25,52.5\n14,53\nEND\n2\n-20,-10.5\nEND\nEND\n", {{{52.5f, 13.25f}, {53, 14}}, {{-10.5f, -20}}}},
        {"a.mif", "Version 300\n1 2\nRegion 2\n  2\n13.25 52.5\n14 53\n  1\n-20 -10.5\n",
         {{{52.5f, 13.25f}, {53, 14}}, {{-10.5f, -20}}}},
    };
    for (const auto &c : cases) {
        TGIS g = gisWithGrid();
        QString error;
        ASSERT_TRUE(g.Load(write(QLatin1String(c.file), c.text), QStringLiteral("L"), &error))
            << c.file << error.toStdString();
        const TGISLayer *layer = g.Layers().FindByName(QStringLiteral("L"));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(g.Layers().GetLayer(1)->LayerName, "Grid");
        EXPECT_EQ(layer->color, 0x808000u);
        ASSERT_EQ(layer->curves.Count(), int(c.curves.size())) << c.file;
        for (size_t k = 0; k < c.curves.size(); ++k) {
            const TCoastLine *curve = layer->curves.GetItem(int(k));
            ASSERT_EQ(curve->Count(), int(c.curves[k].size())) << c.file << " curve " << k;
            for (size_t i = 0; i < c.curves[k].size(); ++i) {
                // Exact comparison works because each number in the texts, such as 52.5 or 13.25,
                // has an exact float value.
                EXPECT_EQ(curve->GetItem(int(i)).lat, c.curves[k][i].first) << c.file;
                EXPECT_EQ(curve->GetItem(int(i)).lon, c.curves[k][i].second) << c.file;
            }
        }
    }
}

TEST_F(GISTest, TextReadersRefuseBadNumbersAndUnknownFiles)
{
    // A number can convert and still be refused: infinity and 1e30 are no coordinates. A line
    // without the format's separator is no point at all and is passed over, so that load succeeds.
    // The shp text would suit a dat file, but the ending decides.
    const struct {
        const char *file;
        QByteArray text;
        bool ok;
    } cases[] = {
        {"bad.bdy", "-1 52.5+east\n", false},
        {"bad.dat", "# -b\n13,5\t52\n", false},
        {"inf.dat", "# -b\ninf\t52\n", false},
        {"huge.dat", "# -b\n1e30\t52\n", false},
        {"c.dat", "1\n13;52\nEND\n", true}, // no comma: not a point
        {"d.dat", "something else\n", false},
        {"x.shp", "# -b\n", false},
        {"e.tinymap", "whatever", true},
        // A MapInfo point that does not convert keeps 0 for its numbers.
        {"b.mif", "Region 1\n 1\nx 52\n", true},
    };
    for (const auto &c : cases) {
        TGIS g = gisWithGrid();
        QString error;
        EXPECT_EQ(g.Load(write(QLatin1String(c.file), c.text), QStringLiteral("L"), &error), c.ok) << c.file;
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty()) << c.file;
            EXPECT_EQ(g.Layers().Count(), 1) << c.file << ": nothing added";
        }
    }
    TGIS g = gisWithGrid();
    // Loads the MapInfo case again to look at the point itself: x becomes longitude 0, and 52 is
    // still read as the latitude. The error argument is left out here, as it is optional.
    ASSERT_TRUE(g.Load(write("m.mif", "Region 1\n 1\nx 52\n"), QStringLiteral("L")));
    EXPECT_EQ(g.Layers().GetLayer(0)->curves.GetItem(0)->GetItem(0).lon, 0);
    EXPECT_EQ(g.Layers().GetLayer(0)->curves.GetItem(0)->GetItem(0).lat, 52);
    QString error;
    EXPECT_FALSE(g.Load(dir.filePath("missing.dat"), QStringLiteral("L"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Builds one binary shoreline record: nine big-endian 32-bit numbers as header, then one pair per
// point. With claimed set, the header states that point count instead of the true one, which makes
// a damaged record; -1 means the true count.
QByteArray gshhsRecord(qint32 level, std::vector<std::pair<qint32, qint32>> xy, qint32 claimed = -1)
{
    QByteArray b;
    const auto be = [&b](qint32 v) {
        const quint32 x = qToBigEndian(quint32(v));
        b.append(reinterpret_cast<const char *>(&x), 4);
    };
    be(1);
    be(claimed >= 0 ? claimed : qint32(xy.size()));
    be(level);
    for (int i = 0; i < 6; ++i) be(0);
    for (auto [x, y] : xy) {
        be(x);
        be(y);
    }
    return b;
}

TEST_F(GISTest, ShorelineRecordsGoToTheirLevelsAndADamagedOneEndsTheRead)
{
    TGIS g = gisWithGrid();
    // Coordinates are millionths of a degree, longitude first and counted from 0 to 360, so
    // 350000000 is 350 degrees and must come out as -10. The fourth record claims 1000 points,
    // 8000 bytes, where far fewer follow; the intact record after it must not be read.
    const QByteArray data = gshhsRecord(1, {{350000000, 10000000}, {355000000, 11000000}}) +
                            gshhsRecord(5, {{1, 1}}) + gshhsRecord(3, {{12500000, -1500000}}) +
                            gshhsRecord(2, {{1, 1}}, 1000) + gshhsRecord(2, {{2, 2}});
    QString error;
    EXPECT_FALSE(g.Load(write("w.b", data), QStringLiteral("gshhs_f.b"), &error));
    EXPECT_TRUE(error.contains("1000"));
    // Four level layers and the grid. Unlike the text readers, this one keeps what it read before
    // the damage although Load returns false.
    ASSERT_EQ(g.Layers().Count(), 5);
    EXPECT_EQ(g.Layers().GetLayer(0)->LayerName, "gshhs_f.b1");
    EXPECT_EQ(g.Layers().GetLayer(3)->LayerName, "gshhs_f.b4");
    EXPECT_EQ(g.Layers().GetLayer(4)->LayerName, "Grid");
    const TCoastLine *land = g.Layers().GetLayer(0)->curves.GetItem(0);
    ASSERT_EQ(land->Count(), 3) << "closed with a copy of the first point";
    EXPECT_FLOAT_EQ(land->GetItem(0).lon, -10);
    EXPECT_FLOAT_EQ(land->GetItem(0).lat, 10);
    EXPECT_TRUE(land->closed());
    EXPECT_EQ(g.Layers().GetLayer(2)->curves.Count(), 1);
    EXPECT_EQ(g.Layers().GetLayer(1)->curves.Count(), 0) << "the record claiming too much ends the read";
    EXPECT_EQ(g.Layers().GetLayer(3)->curves.Count(), 0);
}

TEST_F(GISTest, JoiningAttachesEitherEndInEitherOrder)
{
    // The curve a-b-c meets L = x-y at one of its ends.
    const struct {
        TCoastLine curve;
        std::vector<float> expected; // longitudes of L after the join
    } cases[] = {
        {line({{0, 10}, {0, 11}, {0, 12}}), {12, 11, 10, 20}},  // L.first near f
        {line({{0, 21}, {0, 22}, {0, 23}}), {10, 21, 22, 23}},  // L.last near f
        {line({{0, 7}, {0, 8}, {0, 10}}), {7, 8, 10, 21}},      // L.first near l
        {line({{0, 30}, {0, 25}, {0, 21}}), {10, 21, 25, 30}},  // L.last near l
    };
    for (const auto &c : cases) {
        TCurves curves;
        // From 10 to 21 suits the second and fourth cases, whose curves meet the end at 21. The
        // other two start 0.0005 degrees off, about 0.06 km at the equator: near enough for the
        // limit of 0.1 km but not equal.
        TCoastLine L = line({{0, 10}, {0, 21}});
        // L's first point sits on 10 for the first and third cases only.
        if (&c == &cases[0]) L = line({{0, 10.0005f}, {0, 20}});
        if (&c == &cases[2]) L = line({{0, 10.0005f}, {0, 21}});
        curves.Add(std::make_unique<TCoastLine>(L));
        curves.Add(std::make_unique<TCoastLine>(c.curve));
        // Tries to join curve 1 to another one. Of the two ends that meet, only one point is kept,
        // so three points and two points make four.
        ASSERT_TRUE(curves.TryToAttach(1, 0.1));
        ASSERT_EQ(curves.Count(), 1);
        std::vector<float> got = longitudes(*curves.GetItem(0));
        // Ends that were merely near keep their own values.
        for (float &v : got) v = std::round(v * 10) / 10;
        EXPECT_EQ(got, c.expected);
    }
    TCurves apart;
    apart.Add(std::make_unique<TCoastLine>(line({{0, 0}, {0, 1}})));
    apart.Add(std::make_unique<TCoastLine>(line({{0, 1.01f}, {0, 2}})));
    EXPECT_FALSE(apart.TryToAttach(1, 0.1)) << "1 km apart";
}

TEST_F(GISTest, CleanupJoinsPiecesIntoOneRingAndDropsSinglePoints)
{
    // Three sides of a unit square in two pieces, the missing side and a lone point. The joined
    // ring stores its four corners and the closing copy, five points, while PointCount gives 4.
    TCurves curves;
    curves.Add(std::make_unique<TCoastLine>(line({{0, 0}, {0, 1}})));
    curves.Add(std::make_unique<TCoastLine>(line({{1, 1}, {1, 0}, {0, 0}})));
    curves.Add(std::make_unique<TCoastLine>(line({{5, 5}})));
    curves.Add(std::make_unique<TCoastLine>(line({{0, 1}, {1, 1}})));
    curves.Cleanup();
    ASSERT_EQ(curves.Count(), 1);
    EXPECT_EQ(curves.GetItem(0)->Count(), 5);
    EXPECT_TRUE(curves.GetItem(0)->closed());
    EXPECT_EQ(curves.PointCount(), 4);
}

TEST_F(GISTest, CleanupJoinsAsTryToAttachDoesCurveByCurve)
{
    // Pieces of a few rings cut at random, shuffled, some reversed, with single
    // points among them; Cleanup must give what the plain loop over
    // TryToAttach gives.
    std::mt19937 rng(11);
    // Both get the same pieces in the same order; a goes through Cleanup and b through the plain
    // loop.
    TCurves a, b;
    std::vector<TCoastLine> pieces;
    for (int ring = 0; ring < 6; ++ring) {
        // Each ring is 40 points on a circle of one degree radius plus the closing copy. The
        // centres lie 3 degrees of latitude and 5 of longitude apart, so rings stay degrees away
        // from each other and pieces of different rings cannot join at 0.1 km.
        std::vector<TLatLon> pts;
        for (int i = 0; i < 40; ++i)
            pts.push_back({float(ring * 3 + std::sin(i * M_PI / 20)), float(ring * 5 + std::cos(i * M_PI / 20))});
        pts.push_back(pts.front());
        size_t at = 0;
        while (at + 1 < pts.size()) {
            // Two to nine points, or what is left. The loop condition leaves at least two, so a
            // cut never yields a single point.
            const size_t len = std::min(pts.size() - at, size_t(2 + rng() % 8));
            TCoastLine piece;
            for (size_t k = at; k < at + len; ++k) piece.Add(pts[k]);
            if (rng() % 2) {
                TCoastLine reversed;
                for (int k = piece.Count() - 1; k >= 0; --k) reversed.Add(piece.GetItem(k));
                piece = reversed;
            }
            pieces.push_back(piece);
            // The next piece starts with the last point of this one: five points from 0 cover 0 to
            // 4, and the next cut begins at 4. Without the shared point the ends would lie too far
            // apart to join.
            at += len - 1;
        }
        pieces.push_back(line({{float(ring), 100}}));
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    for (const TCoastLine &p : pieces) {
        a.Add(std::make_unique<TCoastLine>(p));
        b.Add(std::make_unique<TCoastLine>(p));
    }
    a.Cleanup();
    for (;;) {
        const int before = b.Count();
        // Runs from the back because joining and deleting shorten the list. A join can remove more
        // than the current place accounts for, hence the check of i against the count.
        for (int i = b.Count() - 1; i >= 0; --i) {
            if (i >= b.Count()) continue;
            if (b.GetItem(i)->Count() > 1) b.TryToAttach(i, 0.1);
            else b.Delete(i);
        }
        // A join can make another one possible, so passes go on until one leaves the count
        // unchanged.
        if (b.Count() == before) break;
    }
    ASSERT_EQ(a.Count(), 6);
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_TRUE(a.GetItem(i)->closed());
        // Compares the points in order, so the start and direction of each ring must agree too,
        // not just its shape.
        EXPECT_EQ(longitudes(*a.GetItem(i)), longitudes(*b.GetItem(i)));
    }
}

TEST_F(GISTest, SimplifyingKeepsEndsAndDropsShortCurves)
{
    // A thousandth of a degree is about 0.11 km here. The points dropped are those less than 1 km
    // before their successor: 0.001 lies close before 0.002, and 1 close before 1.0005. The first
    // point stays although its successor is just as near.
    TCoastLine c = line({{0, 0}, {0, 0.001f}, {0, 0.002f}, {0, 1}, {0, 1.0005f}, {0, 2}});
    c.SimplifyByMinDist(1); // km
    EXPECT_EQ(longitudes(c), (std::vector<float>{0, 0.002f, 1.0005f, 2}));
    TCurves curves;
    curves.Add(std::make_unique<TCoastLine>(line({{0, 0}, {0, 0.001f}, {0.001f, 0}, {0, 0}})));
    curves.Add(std::make_unique<TCoastLine>(line({{0, 0}, {0, 1}, {1, 1}, {0, 0}})));
    int last = -1;
    // The callback receives progress in percent and must end at 100 even when curves are dropped
    // on the way.
    curves.SimplifyByMinDist(1, [&last](int p) { last = p; });
    ASSERT_EQ(curves.Count(), 1) << "the tiny ring is shorter than 3 km";
    EXPECT_EQ(curves.GetItem(0)->bounds.latmax, 1);
    EXPECT_EQ(last, 100);
}

TEST_F(GISTest, GreatCircleDistance)
{
    EXPECT_NEAR(GreatCircleDistance({52.52f, 13.40f}, {48.86f, 2.35f}), 879, 5);
    EXPECT_EQ(GreatCircleDistance({52.52f, 13.40f}, {52.52f, 13.40f}), 0);
    // Half the circumference of a sphere of 6378 km radius, about 20037 km. The cosine of the
    // angle can round to just below -1, where acos would give NaN.
    EXPECT_NEAR(GreatCircleDistance({90, 0}, {-90, 0}), M_PI * 6378, 1e-6) << "rounded beyond -1";
    // The same at the other end: for equal points the cosine can round to just above 1.
    const double d = GreatCircleDistance({0.1f, 0.2f}, {0.1f, 0.2f});
    EXPECT_FALSE(std::isnan(d));
}

TEST_F(GISTest, CoordinateToDMS)
{
    // Values above zero take the first letter, zero and below the second. Seconds are rounded
    // before the split, so 59.99999 carries over to 60 degrees instead of showing 60 seconds.
    // Values are brought into the half circle first: 190 is -170, and -180 counts as +180.
    const struct {
        double v;
        const char *text;
    } cases[] = {
        {52.5, "52° 30' 0\"N"},  {0.0, "0° 0' 0\"S"},       {59.99999, "60° 0' 0\"N"},
        {-0.5, "0° 30' 0\"S"},   {13.4, "13° 24' 0\"N"},     {190, "170° 0' 0\"S"},
        {-180, "180° 0' 0\"N"},  {10.0125, "10° 0' 45\"N"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CoordinateToDMS(c.v, QStringLiteral("N"), QStringLiteral("S")), QString::fromUtf8(c.text)) << c.v;
}

TEST_F(GISTest, TheShippedMapDataHasFourClosedLayersOnTheGlobe)
{
    TGIS g = gisWithGrid();
    QString error;
    ASSERT_TRUE(g.LoadTinyRes(QStringLiteral("MAP"), &error)) << error.toStdString();
    ASSERT_EQ(g.Layers().Count(), 5);
    for (int i = 0; i < 4; ++i) {
        const TGISLayer *layer = g.Layers().GetLayer(i);
        EXPECT_EQ(layer->LayerName, QStringLiteral("gshhs_f.b%1").arg(i + 1));
        EXPECT_GT(layer->curves.Count(), 0) << i;
        for (int k = 0; k < layer->curves.Count(); ++k) {
            const TCoastLine *c = layer->curves.GetItem(k);
            ASSERT_TRUE(c->closed()) << i << "/" << k;
            // The small slack allows for rounding in the stored steps. Longitudes may pass 180
            // because a curve that crosses it is kept continuous.
            ASSERT_GE(c->bounds.latmin, -90.01) << i << "/" << k;
            ASSERT_LE(c->bounds.latmax, 90.01) << i << "/" << k;
            ASSERT_GE(c->bounds.lonmin, -360) << i << "/" << k;
            ASSERT_LE(c->bounds.lonmax, 360) << i << "/" << k;
        }
    }
    EXPECT_EQ(g.Layers().GetLayer(4)->LayerName, "Grid");
    EXPECT_GT(g.Layers().GetLayer(0)->curves.Count(), 1000) << "land: continents and islands";
    EXPECT_FALSE(g.LoadTinyRes(QStringLiteral("../MAP"), &error)) << "names are looked up, never joined";
}

} // namespace
