// Randomly damaged copies of small map files of every kind the map data
// readers take: each is read without a crash, a hang or a read outside the
// data (the sanitizer build sees those); a failed read adds nothing, and what
// a read adds is finite. The damage is seeded, so a failure names the copy.

#include "records/GISclasses.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <random>

namespace
{

// Builds three layers of four curves, laid end to end with nothing between them. The curves hold
// 5, 8, 11 and 14 point bytes and are closed and open by turns, so damage can hit records of
// different lengths. The bytes follow a fixed pattern, so the fixture is the same in each run.
QByteArray compactFixture()
{
    QByteArray out;
    for (int layer = 0; layer < 3; ++layer) {
        std::vector<TTinyFileCurve> curves;
        for (int k = 0; k < 4; ++k) {
            TTinyFileCurve c;
            c.lat_start = float(10 * layer + k);
            c.lon_start = float(-20 + 7 * k);
            c.fact = 60;
            c.closed = k % 2 == 0;
            for (int i = 0; i < 5 + 3 * k; ++i) c.points.push_back(quint8((i * 37 + k) & 0xFF));
            curves.push_back(c);
        }
        out += TinyLayerBytes(QStringLiteral("layer%1").arg(layer), 0xFFFFFF, curves);
    }
    return out;
}

const struct {
    const char *file;
    const char *text;
} kTextFixtures[] = {
    {"f.bdy", "{ a boundary } -1\n52.5+13.25 53+14 {x} 54+15\n-1\n-10.5+-20 -11+-21\n-1 1+1 2+2\n"},
    {"f.dat", "# -b\n13.25\t52.5\n14\t53\n15\t54\n# -b\n-20\t-10.5\n-21\t-11\n"},
    {"g.dat", "1\n13.25,52.5\n14,53\n15,54\nEND\n2\n-20,-10.5\n-21,-11\nEND\nEND\n"},
    {"f.mif", "Version 300\nColumns 1\nData\nRegion 2\n  3\n13.25 52.5\n14 53\n15 54\n  2\n-20 -10.5\n-21 -11\n"},
};

// Applies one to four random changes to its own copy of the bytes, so the caller's fixture stays
// whole. The generator is shared and moves on with each draw, so a given copy can only be made
// again by running the loop from its start. With text set, the inserted pieces include words and
// numbers that mean something to the text readers.
QByteArray damage(QByteArray bytes, std::mt19937 &rng, bool text)
{
    // Gives an index from 0 to n - 1, and 0 for an empty range, where the remainder would divide
    // by zero.
    auto pick = [&](qsizetype n) { return n > 0 ? qsizetype(rng() % quint64(n)) : 0; };
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !bytes.isEmpty(); ++s) {
        switch (rng() % 7) {
        case 0: bytes[pick(bytes.size())] = char(rng() % 256); break;
        case 1: { // a count, a size or a float of an awkward value
            // Read as a signed count, 0xFFFFFFFF is -1 and 0x7FFFFFFF the largest value; read as a
            // float, 0x7F800000 is infinity and 0x7FC00000 is NaN. They are written in
            // little-endian order on any machine.
            static const quint32 values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7F800000, 0x7FC00000,
                                             0x00000001, 0x3F800000};
            const quint32 v = qToLittleEndian(values[rng() % 9]);
            const qsizetype at = pick(bytes.size());
            // Near the end only the bytes that exist are overwritten: two bytes before the end,
            // half of the value is written and the size stays the same.
            for (int k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = reinterpret_cast<const char *>(&v)[k];
            break;
        }
        // At least one byte goes, and all may go; the loop then stops, as the other changes need a
        // byte to work on.
        case 2: bytes.truncate(pick(bytes.size())); break;
        case 3: {
            // Binary data gets only the first five pieces, so a new piece for text belongs after
            // them, and both counts below must follow the table. 1e309 is too large for a double,
            // and 99999999999 for 32 bits.
            static const char *bits[] = {"\n", "\t", "+", ",", " ", "-1", "# -b", "END", "Region 1", "nan",
                                         "1e309", "-", "{", "\r\n", "99999999999"};
            bytes.insert(pick(bytes.size()), bits[rng() % (text ? 15 : 5)]);
            break;
        }
        case 4: {
            const qsizetype from = pick(bytes.size());
            // Repeats a run of 1 to 40 bytes elsewhere, cut short at the end of the data, which
            // shifts all that follows it.
            bytes.insert(pick(bytes.size()), bytes.mid(from, 1 + pick(40)));
            break;
        }
        case 5: bytes.remove(pick(bytes.size()), 1 + pick(16)); break;
        case 6: bytes[pick(bytes.size())] = '\0'; break;
        }
    }
    return bytes;
}

// Every point of every layer but the grid is finite.
void expectFinite(const TGIS &g, const std::string &what)
{
    // A failed assertion here leaves only this function, so the calling test goes on to its next
    // check.
    for (int i = 0; i < g.Layers().Count(); ++i) {
        const TCurves &curves = g.Layers().GetLayer(i)->curves;
        for (int k = 0; k < curves.Count(); ++k)
            for (const TLatLon &p : curves.GetItem(k)->Points())
                ASSERT_TRUE(std::isfinite(p.lat) && std::isfinite(p.lon)) << what;
    }
}

// Gives each test a map whose only layer is the grid, so a count of 1 after a load means that
// nothing was added.
TGIS withGrid()
{
    TGIS g;
    auto grid = std::make_unique<TGISLayer>();
    grid->LayerName = QStringLiteral("Grid");
    g.Layers().InsertBeforeLast(std::move(grid));
    return g;
}

TEST(MapMutationTest, DamagedCompactDataLoadsWhollyOrNotAtAll)
{
    const QByteArray good = compactFixture();
    {
        // The undamaged data must load first, as three layers and the grid. Otherwise a broken
        // fixture would fail in each copy and the loop below would prove nothing.
        TGIS g = withGrid();
        ASSERT_TRUE(g.LoadTinyData(good));
        ASSERT_EQ(g.Layers().Count(), 4);
    }
    std::mt19937 rng(20260515);
    for (int n = 0; n < 3000; ++n) {
        const QByteArray bad = damage(good, rng, false);
        TGIS g = withGrid();
        QString error;
        const bool ok = g.LoadTinyData(bad, &error);
        const std::string what = "copy " + std::to_string(n);
        // A damaged copy may still load, for instance when only a point byte has changed, so
        // success is not held against it. A failure must leave the grid alone in the map and give
        // a reason.
        if (!ok) {
            ASSERT_EQ(g.Layers().Count(), 1) << what;
            ASSERT_FALSE(error.isEmpty()) << what;
        }
        expectFinite(g, what);
        // New layers go in ahead of the grid, which has to stay last whether the load worked or
        // not.
        ASSERT_EQ(g.Layers().GetLayer(g.Layers().Count() - 1)->LayerName, "Grid") << what;
    }
}

TEST(MapMutationTest, DamagedTextFilesFailCleanly)
{
    QTemporaryDir dir;
    std::mt19937 rng(77);
    for (const auto &fixture : kTextFixtures) {
        const QString path = dir.filePath(QLatin1String(fixture.file));
        for (int n = 0; n < 400; ++n) {
            const QByteArray bad = damage(QByteArray(fixture.text), rng, true);
            QFile f(path);
            // Each copy reuses the path, so the file is emptied first; a shorter copy would
            // otherwise keep the tail of the one before.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bad);
            // Closing writes out what is still buffered, so that the load sees the whole copy.
            f.close();
            TGIS g = withGrid();
            QString error;
            const bool ok = g.Load(path, QStringLiteral("L"), &error);
            const std::string what = std::string(fixture.file) + " copy " + std::to_string(n);
            if (!ok) {
                ASSERT_EQ(g.Layers().Count(), 1) << what;
            }
            expectFinite(g, what);
        }
    }
}

TEST(MapMutationTest, DamagedShorelineFilesKeepWhatWasWhole)
{
    QByteArray good;
    // Appends one 32-bit word in big-endian order, whatever the order of the machine.
    const auto be = [&good](qint32 v) {
        const quint32 x = qToBigEndian(quint32(v));
        good.append(reinterpret_cast<const char *>(&x), 4);
    };
    // Each record is nine words followed by three pairs, 60 bytes in all. The second word is the
    // number of pairs and must match the loop below, and the third runs from 1 to 4 over the
    // records.
    for (int r = 0; r < 4; ++r) {
        be(r);
        be(3);
        be(1 + r);
        for (int i = 0; i < 6; ++i) be(0);
        for (int i = 0; i < 3; ++i) {
            be(1000000 * (10 * r + i));
            be(-1000000 * (5 * r + i));
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.b"));
    std::mt19937 rng(5);
    for (int n = 0; n < 1000; ++n) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damage(good, rng, false));
        f.close();
        TGIS g = withGrid();
        // The result is not looked at, because a file cut off part way may keep the records before
        // the damage.
        g.Load(path, QStringLiteral("s"));
        const std::string what = "copy " + std::to_string(n);
        // Four layers and the grid are expected whatever the damage, even when the copy has been
        // cut down to nothing.
        ASSERT_EQ(g.Layers().Count(), 5) << what;
        expectFinite(g, what);
    }
}

} // namespace
