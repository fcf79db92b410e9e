/*
 * Walks metafile bytes record by record, moving a cursor by the size each record states, and
 * collects disagreements as text, so a caller can expect an empty list. The optional visitor gets
 * the position of every record whose size holds, which lets a test look at contents without
 * parsing again. A second group of functions reduces pictures to rectangles, taken from a canvas's
 * recorded calls or from SVG text that a helper process writes. HasRectNear then finds an expected
 * rectangle among them within a tolerance.
 */
#pragma once

// Structural checks of EMF and placeable WMF files, written from the record format
// alone: record sizes, the header's totals, object handles (made before they are
// selected, deleted once) and the end record last. Each returns the faults found.

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace zolt::test
{

// Each byte passes through quint8 because char may be signed, and a byte such as 0x80 would
// otherwise spread ones over the higher bits. There is no range check: the caller makes sure that
// at + 3 lies inside the array. The bytes 20 45 4D 46 give 0x464D4520.
inline quint32 le32(const QByteArray &d, qsizetype at)
{
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8 | quint32(quint8(d[at + 2])) << 16 |
           quint32(quint8(d[at + 3])) << 24;
}

inline quint16 le16(const QByteArray &d, qsizetype at) { return quint16(quint8(d[at]) | quint8(d[at + 1]) << 8); }

// Calls visit(type, offset, size) for every record while the sizes hold.
inline QStringList CheckEmf(const QByteArray &d,
                            const std::function<void(quint32, qsizetype, quint32)> &visit = nullptr)
{
    QStringList faults;
    // The size test comes first, so that the header reads here and below stay inside the data.
    // Without a header the other numbers mean nothing, hence the early return with this single
    // fault.
    if (d.size() < 88 || le32(d, 0) != 1 || le32(d, 40) != 0x464D4520) return {QStringLiteral("no EMF header")};
    const quint32 bytes = le32(d, 48), records = le32(d, 52), handles = le16(d, 56);
    // A wrong total is noted, but the walk goes by the real size, so one run can report several
    // faults.
    if (bytes != quint32(d.size()))
        faults << QStringLiteral("header says %1 bytes, file has %2").arg(bytes).arg(d.size());
    // Handles made and not yet deleted. A number may be made again once it has left this set.
    QSet<quint32> live;
    quint32 count = 0;
    bool eof = false;
    for (qsizetype at = 0; at < d.size();) {
        if (d.size() - at < 8) {
            faults << QStringLiteral("truncated record at %1").arg(at);
            break;
        }
        const quint32 type = le32(d, at), size = le32(d, at + 4);
        // A size below 8 would not cover the record's own type and size, and 0 would keep the
        // cursor in place for ever. The upper bound keeps later reads inside the data. After the
        // break the faults about the end record and the record count may follow, since the rest
        // was not walked.
        if (size < 8 || size % 4 || size > quint32(d.size() - at)) {
            faults << QStringLiteral("record %1 at %2 has size %3").arg(type).arg(at).arg(size);
            break;
        }
        if (eof) faults << QStringLiteral("record %1 after the end record").arg(type);
        ++count;
        // Called after the size checks, so the visitor may read size bytes from the offset.
        if (visit) visit(type, at, size);
        // Object records carry their handle right after type and size. A record too short for one
        // reads as 0, which the creating case reports.
        const quint32 ih = size >= 12 ? le32(d, at + 8) : 0;
        switch (type) {
        case 38: case 39: case 82: case 95: // pen, brush, font, extended pen
            // The header's count includes the reserved handle 0, so a count of 5 allows 1 to 4.
            if (ih == 0 || ih >= handles) faults << QStringLiteral("handle %1 outside the table of %2").arg(ih).arg(handles);
            if (live.contains(ih)) faults << QStringLiteral("handle %1 made again while in use").arg(ih);
            live.insert(ih);
            break;
        case 37: // select
            // The high bit marks stock objects, which exist without being made: 0x80000005 passes
            // without a lookup.
            if (!(ih & 0x80000000) && !live.contains(ih)) faults << QStringLiteral("handle %1 selected before it is made").arg(ih);
            break;
        case 40: // delete
            // remove tells whether the handle was there, so one call both checks and frees it.
            if (!live.remove(ih)) faults << QStringLiteral("handle %1 deleted but not alive").arg(ih);
            break;
        case 14:
            eof = true;
            break;
        default:
            break;
        }
        at += size;
    }
    if (!eof) faults << QStringLiteral("no end record");
    if (count != records) faults << QStringLiteral("header says %1 records, file has %2").arg(records).arg(count);
    return faults;
}

inline QStringList CheckWmf(const QByteArray &d, const std::function<void(quint16, qsizetype, quint32)> &visit = nullptr)
{
    QStringList faults;
    // 40 bytes are the 22 of the placeable header and the 18 of the standard one after it, which
    // covers the header reads below.
    if (d.size() < 40 || le32(d, 0) != 0x9AC6CDD7) return {QStringLiteral("no placeable header")};
    quint16 sum = 0;
    // The checksum is the exclusive or of the ten 16-bit words before it, bytes 0 to 19.
    for (int i = 0; i < 20; i += 2) sum ^= le16(d, i);
    if (sum != le16(d, 20)) faults << QStringLiteral("placeable checksum");
    const qsizetype h = 22;
    if (le16(d, h) != 1 || le16(d, h + 2) != 9) faults << QStringLiteral("header type or size");
    const quint32 words = le32(d, h + 6), maxRecord = le32(d, h + 12);
    const int objects = le16(d, h + 10);
    // The header counts 16-bit words and leaves out the placeable part: a file of 122 bytes has to
    // say 50.
    if (qint64(words) * 2 != d.size() - h)
        faults << QStringLiteral("header says %1 words, file has %2").arg(words).arg((d.size() - h) / 2);
    // Creating records name no slot, so the table replays how slots are given out; select and
    // delete refer to these positions.
    QList<bool> table(objects, false);
    quint32 largest = 0;
    bool eof = false;
    for (qsizetype at = h + 18; at < d.size();) {
        if (d.size() - at < 6) {
            faults << QStringLiteral("truncated record at %1").arg(at);
            break;
        }
        const quint32 size = le32(d, at);
        const quint16 fn = le16(d, at + 4);
        // Sizes are in words, and three words just hold the size and the function number. Widening
        // before doubling matters: 0x80000001 doubled in 32 bits would wrap to 2 and pass.
        if (size < 3 || qint64(size) * 2 > d.size() - at) {
            faults << QStringLiteral("record %1 at %2 has size %3").arg(fn, 0, 16).arg(at).arg(size);
            break;
        }
        if (eof) faults << QStringLiteral("record %1 after the end record").arg(fn, 0, 16);
        largest = std::max(largest, size);
        if (visit) visit(fn, at, size);
        // The first parameter word, or -1 for a record without parameters, which the select and
        // delete cases then report.
        const int arg = size >= 4 ? le16(d, at + 6) : -1;
        switch (fn) {
        case 0x02FA: case 0x02FB: case 0x02FC: case 0x01F9: case 0x0142: case 0x00F7: case 0x06FF: {
            // A new object takes the lowest free slot.
            const qsizetype slot = table.indexOf(false);
            if (slot < 0) faults << QStringLiteral("more objects than the header's %1").arg(objects);
            else table[slot] = true;
            break;
        }
        case 0x012D:
            if (arg < 0 || arg >= table.size() || !table[arg]) faults << QStringLiteral("object %1 selected but not alive").arg(arg);
            break;
        // Deleting opens the slot again: with 0, 1 and 2 alive, deleting 1 makes the next new
        // object number 1.
        case 0x01F0:
            if (arg < 0 || arg >= table.size() || !table[arg]) faults << QStringLiteral("object %1 deleted but not alive").arg(arg);
            else table[arg] = false;
            break;
        case 0x0000:
            eof = true;
            break;
        default:
            break;
        }
        at += qsizetype(size) * 2;
    }
    if (!eof) faults << QStringLiteral("no end record");
    if (largest != maxRecord) faults << QStringLiteral("header's largest record %1, file's %2").arg(maxRecord).arg(largest);
    return faults;
}

// The picture as SVG by the program's own helper (libemf2svg, libwmf), which the
// build puts beside the test folders; empty when it fails.
inline QString MetafileToSvgText(const QByteArray &data, int timeoutMs = 120000)
{
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/../zolt-metafile");
    if (!QFileInfo(helper).isExecutable()) {
        ADD_FAILURE() << "zolt-metafile is not built beside the tests";
        return {};
    }
    QProcess p;
    p.start(helper, {});
    if (!p.waitForStarted()) return {};
    p.write(data);
    // Closing the channel tells the helper that its input has ended.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before the QProcess object is destroyed.
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace detail
{
// The bounds of four corners that make an upright rectangle; empty otherwise.
inline QRectF uprightRect(const QList<QPointF> &p)
{
    if (p.size() != 4) return {};
    double x0 = p[0].x(), x1 = x0, y0 = p[0].y(), y1 = y0;
    for (const QPointF &q : p) {
        x0 = std::min(x0, q.x());
        x1 = std::max(x1, q.x());
        y0 = std::min(y0, q.y());
        y1 = std::max(y1, q.y());
    }
    const QRectF r(QPointF(x0, y0), QPointF(x1, y1));
    // Each corner has to lie on a vertical and on a horizontal edge of the bounds. A diamond
    // through (1,0), (2,1), (1,2) and (0,1) has bounds from 0 to 2 and fails at its first corner,
    // where x is 1.
    for (const QPointF &q : p)
        if ((q.x() != r.left() && q.x() != r.right()) || (q.y() != r.top() && q.y() != r.bottom())) return {};
    return r;
}
} // namespace detail

// The rectangles of a canvas's recorded calls: "rectangle left top right bottom" and
// polygons of four corners that make an upright rectangle (filled boxes).
inline QList<QRectF> RecordedRects(const QStringList &calls)
{
    QList<QRectF> out;
    for (const QString &c : calls) {
        const QStringList p = c.split(u' ');
        if (p.size() == 5 && p[0] == u"rectangle") {
            out << QRectF(QPointF(p[1].toDouble(), p[2].toDouble()), QPointF(p[3].toDouble(), p[4].toDouble()));
        } else if (c.startsWith(QStringLiteral("polygon "))) {
            QList<QPointF> pts;
            // mid(8) drops the word and its blank: "polygon 0 0,10 0,10 5,0 5" gives the rectangle
            // from (0,0) to (10,5).
            for (const QString &xy : c.mid(8).split(u',')) {
                const QStringList v = xy.split(u' ');
                if (v.size() == 2) pts << QPointF(v[0].toDouble(), v[1].toDouble());
            }
            const QRectF r = detail::uprightRect(pts);
            // Drops both shapes that are no upright rectangle, which come back empty, and those
            // without area.
            if (r.width() > 0 && r.height() > 0) out << r;
        }
    }
    return out;
}

// The rectangles of an SVG text: rect elements and closed paths of four upright corners.
inline QList<QRectF> SvgRects(const QString &svg)
{
    QList<QRectF> out;
    // The attributes have to stand in exactly this order, directly after the element's name.
    static const QRegularExpression re(
        QStringLiteral("<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([-0-9.]+)\" height=\"([-0-9.]+)\""));
    for (auto it = re.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        out << QRectF(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble());
    }
    static const QRegularExpression path(QStringLiteral("<path d=\"M ([-0-9.,]+) L ([-0-9.,]+) L ([-0-9.,]+) L ([-0-9.,]+) Z\""));
    for (auto it = path.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        QList<QPointF> pts;
        for (int i = 1; i <= 4; ++i) {
            const QStringList v = m.captured(i).split(u',');
            if (v.size() == 2) pts << QPointF(v[0].toDouble(), v[1].toDouble());
        }
        const QRectF r = detail::uprightRect(pts);
        if (r.width() > 0 && r.height() > 0) out << r;
    }
    return out;
}

// Compares the four edges one by one, so position and size both count: with px at 1.0 a shift of
// 0.8 still matches and one of 1.2 does not. An empty list gives false.
inline bool HasRectNear(const QList<QRectF> &rects, const QRectF &r, double px = 1.0)
{
    for (const QRectF &q : rects)
        if (std::abs(q.left() - r.left()) <= px && std::abs(q.top() - r.top()) <= px &&
            std::abs(q.right() - r.right()) <= px && std::abs(q.bottom() - r.bottom()) <= px)
            return true;
    return false;
}

} // namespace zolt::test
