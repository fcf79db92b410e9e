/*
 * Parses the table directory of a TrueType font, gathers the wanted glyphs with a work list that
 * composite glyphs extend, and builds new outline and offset tables from them. The remaining
 * tables are copied unchanged into a new file with fresh offsets and checksums. A failed check of
 * the directory or the needed tables hands the input back before anything is built. The checksum
 * over the whole font has to come last, as it covers all bytes written before it.
 */
#include "output/FontSubset.h"

#include "output/FontTables.h"

#include <QHash>
#include <QList>

namespace zolt
{

namespace
{

struct TableEntry {
    QByteArray tag;
    quint32 offset = 0, length = 0;
};

// Adds up big-endian 32-bit words modulo 2^32 and reads missing bytes at the end as zero: the five
// bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
quint32 tableChecksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (qint64 i = 0; i < data.size(); i += 4) {
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < data.size() ? quint8(data[i + k]) : 0);
        sum += v;
    }
    return sum;
}

// Composite glyphs name their parts: flags, glyph number, then arguments and a
// transform whose sizes the flags give.
void addComponents(const QByteArray &glyph, QList<quint32> &work)
{
    TBigEndianReader r(glyph);
    // A negative contour count marks a composite glyph; simple and empty glyphs add nothing to the
    // work list.
    if (!r.has(0, 10) || qint16(r.u16(0)) >= 0)
        return;
    qint64 p = 10;
    for (int guard = 0; guard < 1000 && r.has(p, 4); ++guard) {
        const quint16 flags = r.u16(p);
        work.append(r.u16(p + 2));
        // Flag 0x0001 makes the two arguments words instead of bytes. The transform is one scale
        // (2 bytes), two scales (4) or a 2x2 matrix (8), and 0x0020 says that another part
        // follows.
        p += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            p += 2;
        else if (flags & 0x0040)
            p += 4;
        else if (flags & 0x0080)
            p += 8;
        if (!(flags & 0x0020))
            break;
    }
}

} // namespace

QByteArray SubsetTrueTypeGlyphs(const QByteArray &sfnt, const QSet<quint32> &glyphs)
{
    TBigEndianReader r(sfnt);
    const quint32 version = r.u32(0);
    if (version != 0x00010000 && version != 0x74727565)
        return sfnt;
    const quint16 numTables = r.u16(4);
    if (!r.has(12, qint64(numTables) * 16))
        return sfnt;
    QList<TableEntry> tables;
    QHash<QByteArray, int> byTag;
    for (quint16 i = 0; i < numTables; ++i) {
        const qint64 e = 12 + qint64(i) * 16;
        TableEntry t{r.tag(e), r.u32(e + 8), r.u32(e + 12)};
        if (!r.has(t.offset, t.length))
            return sfnt;
        byTag.insert(t.tag, int(tables.size()));
        tables.append(t);
    }
    if (!byTag.contains("glyf") || !byTag.contains("loca") || !byTag.contains("head") || !byTag.contains("maxp"))
        return sfnt;
    const TableEntry &headT = tables[byTag["head"]], &locaT = tables[byTag["loca"]], &glyfT = tables[byTag["glyf"]];
    // Guards the read at byte 50 and the later writes into the copied table.
    if (headT.length < 54)
        return sfnt;
    const bool longLoca = qint16(r.u16(headT.offset + 50)) == 1;
    const quint32 numGlyphs = r.u16(tables[byTag["maxp"]].offset + 4);
    // One entry more than there are glyphs, because a glyph ends where the next one starts.
    if (locaT.length < (numGlyphs + 1) * (longLoca ? 4u : 2u))
        return sfnt;
    auto locaAt = [&](quint32 g) -> quint32 {
        return longLoca ? r.u32(locaT.offset + 4 * qint64(g)) : quint32(r.u16(locaT.offset + 2 * qint64(g))) * 2;
    };
    auto glyphData = [&](quint32 g) -> QByteArray {
        const quint32 a = locaAt(g), b = locaAt(g + 1);
        if (b <= a || b > glyfT.length)
            return {};
        return sfnt.mid(glyfT.offset + a, b - a);
    };

    // The glyphs to keep, with the parts of composite glyphs.
    QList<bool> keep(numGlyphs, false);
    QList<quint32> work(glyphs.cbegin(), glyphs.cend());
    work.append(0);
    while (!work.isEmpty()) {
        const quint32 g = work.takeLast();
        // Skipping glyphs already kept also ends the loop when composites refer to each other.
        if (g >= numGlyphs || keep[g])
            continue;
        keep[g] = true;
        addComponents(glyphData(g), work);
    }

    QByteArray glyf, loca(qsizetype(numGlyphs + 1) * 4, '\0');
    for (quint32 g = 0; g < numGlyphs; ++g) {
        // A dropped glyph gets the same offset as its successor, which makes its length zero while
        // the numbering stays.
        PutU32(loca.data() + 4 * g, quint32(glyf.size()));
        if (keep[g]) {
            glyf.append(glyphData(g));
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    PutU32(loca.data() + 4 * numGlyphs, quint32(glyf.size()));
    QByteArray head = sfnt.mid(headT.offset, headT.length);
    // Both this table's checksum and the sum over the whole font are taken with this field at
    // zero.
    PutU32(head.data() + 8, 0);             // checksum adjustment, set below
    PutU16(head.data() + 50, 1);            // long offsets

    // The font again: same tables, in the same order, each on a 4-byte boundary.
    QByteArray out(12 + qsizetype(numTables) * 16, '\0');
    memcpy(out.data(), sfnt.constData(), 12);
    qint64 headAt = -1;
    for (quint16 i = 0; i < numTables; ++i) {
        const TableEntry &t = tables[i];
        QByteArray data = t.tag == "glyf" ? glyf : t.tag == "loca" ? loca : t.tag == "head" ? head : sfnt.mid(t.offset, t.length);
        if (t.tag == "head")
            headAt = out.size();
        // Taken anew in each round, since appending table data can move the buffer.
        char *d = out.data() + 12 + qsizetype(i) * 16;
        memcpy(d, t.tag.constData(), 4);
        PutU32(d + 4, tableChecksum(data));
        PutU32(d + 8, quint32(out.size()));
        PutU32(d + 12, quint32(data.size()));
        out.append(data);
        while (out.size() % 4)
            out.append('\0');
    }
    if (headAt >= 0)
        PutU32(out.data() + headAt + 8, 0xB1B0AFBAu - tableChecksum(out));
    return out;
}

} // namespace zolt
