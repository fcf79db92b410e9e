/*
 * Assembles metadata blocks and splices them into a picture that Qt encodes. TExifBuilder first
 * sizes the directories with BlockSize to learn their offsets and then writes them with
 * WriteDirectory, so the two must agree byte for byte. The free functions nest: IptcDataset goes
 * into ResourceBlock, that into PhotoshopSegment, and MakeJpeg puts the finished segments behind
 * the start marker. Exif data follow the builder's byte order, while the JPEG, resource and IPTC
 * lengths are big-endian.
 */
#pragma once

// Builds small JPEG files with metadata segments byte by byte, for the tests and
// the benchmarks. No test framework here.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace zolt::test {

// One directory entry. Numbers go into the block's byte order by type: 3 and 8
// as 16 bits, 4 and 9 as 32 bits, 5 and 10 as pairs of 32 bits; other types
// take bytes as they are.
struct TExifEntry {
    quint16 tag = 0;
    quint16 type = 0;
    // Types 5 and 10 take two numbers per value, so {72, 1} is one value. A negative number keeps
    // its 32-bit pattern: -1 becomes FFFFFFFF.
    QList<qint64> numbers;
    QByteArray bytes;
    // Written as given without touching the value bytes, so a test can state a count that does not
    // match them.
    std::optional<quint32> count;  // default: the number of values given
    // When set, the value bytes are written nowhere, and BlockSize leaves them out as well.
    std::optional<quint32> offset; // default: where the builder puts the values
};

// No terminating zero is added; the count is the size of the bytes passed in.
inline TExifEntry ExifText(quint16 tag, const QByteArray &text, quint16 type = 2)
{
    return {tag, type, {}, text, {}, {}};
}
inline TExifEntry ExifNumbers(quint16 tag, quint16 type, QList<qint64> numbers)
{
    return {tag, type, std::move(numbers), {}, {}, {}};
}

class TExifBuilder
{
public:
    explicit TExifBuilder(bool bigEndian) : big(bigEndian) {}

    // IFD0, then the Exif and the GPS directory when they have entries; the
    // builder adds the two pointer entries to IFD0.
    QByteArray Build(QList<TExifEntry> image, const QList<TExifEntry> &photo = {},
                     const QList<TExifEntry> &gps = {}) const
    {
        // The byte order mark, the number 42 and this offset itself take 2 + 2 + 4 bytes.
        const quint32 imageAt = 8;
        quint32 photoAt = 0, gpsAt = 0;
        // The pointer entries must be in the list before BlockSize measures it, since each makes
        // IFD0 12 bytes longer. Their value 0 is a placeholder.
        if (!photo.isEmpty())
            image.append(ExifNumbers(0x8769, 4, {0}));
        if (!gps.isEmpty())
            image.append(ExifNumbers(0x8825, 4, {0}));
        // With one type 5 value and the Exif pointer, IFD0 takes 2 + 2 * 12 + 4 + 8 = 38 bytes, so
        // the next directory starts at 46.
        quint32 next = imageAt + BlockSize(image);
        if (!photo.isEmpty()) {
            photoAt = next;
            next += BlockSize(photo);
        }
        if (!gps.isEmpty())
            gpsAt = next;
        // Replaces placeholders by the real offsets, which leaves the sizes as measured. A
        // caller's own pointer entry with another number than 0 stays as given.
        for (TExifEntry &e : image) {
            if (e.tag == 0x8769 && e.numbers == QList<qint64>{0})
                e.numbers = {photoAt};
            if (e.tag == 0x8825 && e.numbers == QList<qint64>{0})
                e.numbers = {gpsAt};
        }
        QByteArray out = big ? QByteArray("MM") : QByteArray("II");
        Put16(out, 42);
        Put32(out, imageAt);
        // The directories must be written in the order in which their offsets were added up.
        WriteDirectory(out, image);
        if (photoAt)
            WriteDirectory(out, photo);
        if (gpsAt)
            WriteDirectory(out, gps);
        return out;
    }

    void Put16(QByteArray &out, quint32 v) const
    {
        if (big)
            out.append(char(v >> 8)).append(char(v));
        else
            out.append(char(v)).append(char(v >> 8));
    }
    // 0x01020304 gives 01 02 03 04 in big-endian order and 04 03 02 01 in little-endian order.
    void Put32(QByteArray &out, quint32 v) const
    {
        if (big) {
            Put16(out, v >> 16);
            Put16(out, v & 0xFFFF);
        } else {
            Put16(out, v & 0xFFFF);
            Put16(out, v >> 16);
        }
    }

private:
    // Both the sizing and the writing pass take the value bytes from here, which keeps their
    // lengths equal.
    QByteArray Values(const TExifEntry &e) const
    {
        QByteArray v;
        switch (e.type) {
        case 3:
        case 8:
            for (qint64 n : e.numbers)
                Put16(v, quint32(n));
            break;
        case 4:
        case 9:
        case 5:
        case 10:
            for (qint64 n : e.numbers)
                Put32(v, quint32(n));
            break;
        default:
            v = e.bytes;
        }
        return v;
    }
    // An explicit count wins. Otherwise {48, 1, 30, 1, 36, 1} of type 5 counts 3, and an entry
    // without numbers counts its bytes.
    static quint32 Count(const TExifEntry &e)
    {
        if (e.count)
            return *e.count;
        if (e.type == 5 || e.type == 10)
            return quint32(e.numbers.size() / 2);
        return quint32(e.numbers.isEmpty() ? e.bytes.size() : e.numbers.size());
    }
    static quint32 Padded(qsizetype n) { return quint32((n + 1) & ~qsizetype(1)); }
    quint32 BlockSize(const QList<TExifEntry> &entries) const
    {
        quint32 size = 2 + 12 * quint32(entries.size()) + 4;
        for (const TExifEntry &e : entries) {
            const QByteArray v = Values(e);
            // Values of up to 4 bytes sit inside the 12-byte entry and need no room behind the
            // directory.
            if (v.size() > 4 && !e.offset)
                size += Padded(v.size());
        }
        return size;
    }
    void WriteDirectory(QByteArray &out, const QList<TExifEntry> &entries) const
    {
        // Offsets count from the start of the block, so this must be taken before the directory
        // itself makes out longer.
        quint32 data = quint32(out.size()) + 2 + 12 * quint32(entries.size()) + 4;
        QByteArray tail;
        Put16(out, quint32(entries.size()));
        for (const TExifEntry &e : entries) {
            const QByteArray v = Values(e);
            Put16(out, e.tag);
            Put16(out, e.type);
            Put32(out, Count(e));
            if (e.offset) {
                Put32(out, *e.offset);
            } else if (v.size() > 4) {
                Put32(out, data + quint32(tail.size()));
                tail += v;
                // The same rounding as Padded; without it the following offsets would no longer
                // match the sizes Build used.
                if (v.size() & 1)
                    tail += '\0';
            } else {
                // Short values fill the field from the left: the 16-bit number 8 in little-endian
                // order gives 08 00 00 00.
                out += v + QByteArray(4 - v.size(), '\0');
            }
        }
        Put32(out, 0); // no next directory
        out += tail;
    }

    bool big;
};

inline QByteArray BigEndian16(quint32 v)
{
    return QByteArray(1, char(v >> 8)) + char(v);
}
inline QByteArray BigEndian32(quint32 v)
{
    return BigEndian16(v >> 16) + BigEndian16(v & 0xFFFF);
}

// A marker segment; the length counts itself and the payload.
inline QByteArray JpegSegment(quint8 code, const QByteArray &payload)
{
    // The length has 16 bits and includes its own 2 bytes, so a payload may have at most 65533
    // bytes.
    return QByteArray(1, char(0xFF)) + char(code) + BigEndian16(quint32(payload.size() + 2)) + payload;
}
inline QByteArray ExifSegment(const QByteArray &tiff)
{
    return JpegSegment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}
inline QByteArray XmpSegment(const QByteArray &packet)
{
    // 28 characters and the literal's terminating zero, which belongs to the signature.
    return JpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet);
}
inline QByteArray PhotoshopSegment(const QByteArray &blocks)
{
    return JpegSegment(0xED, QByteArray("Photoshop 3.0", 14) + blocks);
}
// A resource block: name as a Pascal string padded to even length, data padded
// to even length.
inline QByteArray ResourceBlock(quint16 id, const QByteArray &data, const QByteArray &name = {})
{
    // The name's length goes into one byte. An empty name makes 4 + 2 + 1 = 7 bytes, so one zero
    // follows.
    QByteArray b = QByteArray("8BIM") + BigEndian16(id) + char(name.size()) + name;
    if (b.size() & 1)
        b += '\0';
    // The stated length leaves out the padding: 3 data bytes are announced as 3 but take 4.
    b += BigEndian32(quint32(data.size())) + data;
    if (data.size() & 1)
        b += '\0';
    return b;
}
inline QByteArray IptcDataset(quint8 record, quint8 number, const QByteArray &value)
{
    return QByteArray(1, char(0x1C)) + char(record) + char(number) + BigEndian16(quint32(value.size())) + value;
}

// An XMP packet around the content of rdf:RDF.
inline QByteArray XmpPacket(const QByteArray &rdfContent)
{
    return QByteArray("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n")
           + rdfContent + "\n </rdf:RDF>\n</x:xmpmeta>\n" + QByteArray(64, ' ')
           + "\n<?xpacket end=\"w\"?>";
}

// A small real JPEG picture with the segments inserted after its start marker.
inline QByteArray MakeJpeg(const QList<QByteArray> &segments, int width = 16, int height = 12)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) * 13 & 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    // A failed encoding leaves too few bytes; the caller then gets an empty array.
    if (jpeg.size() < 4)
        return {};
    // The first two bytes are the start marker, so the segments come before those the encoder
    // wrote.
    QByteArray out = jpeg.left(2);
    for (const QByteArray &s : segments)
        out += s;
    return out + jpeg.mid(2);
}

// The two sample pictures kept in tests/data/pictures and damaged by the
// mutation test: little-endian Exif with GPS; big-endian Exif, XMP with a
// face region of each schema and IPTC behind an odd-sized resource block.
inline QByteArray SampleExifGpsJpeg()
{
    // The position is 48° 30' 36" north, which is 48.51 degrees, and 11° 34' 12.34" east; the time
    // is 14:05:30.50.
    const QByteArray exif = TExifBuilder(false).Build(
        {ExifText(0x010F, QByteArray("Canon\0", 6)), ExifText(0x0110, "Canon EOS\0"),
         ExifNumbers(0x011A, 5, {72, 1}), ExifNumbers(0x0102, 3, {8, 8, 8}),
         ExifText(0x9C9B, QByteArray("H\0o\0f\0\0\0", 8), 1)},
        {ExifNumbers(0x829A, 5, {1, 200}), ExifNumbers(0x9204, 10, {-1, 3}),
         ExifText(0x9003, "2020:05:01 12:00:00\0"), ExifText(0x927C, "maker note bytes", 7)},
        {ExifText(0x0001, QByteArray("N\0", 2)), ExifNumbers(0x0002, 5, {48, 1, 30, 1, 36, 1}),
         ExifText(0x0003, QByteArray("E\0", 2)), ExifNumbers(0x0004, 5, {11, 1, 34, 1, 1234, 100}),
         ExifNumbers(0x0007, 5, {14, 1, 5, 1, 3050, 100})});
    return MakeJpeg({ExifSegment(exif)});
}

inline QByteArray SampleXmpIptcJpeg()
{
    const QByteArray exif = TExifBuilder(true).Build({ExifNumbers(0x011A, 5, {72, 1}), ExifText(0x0131, "Zolt\0")},
                                                     {ExifNumbers(0xA002, 4, {16})});
    // The first region gives its centre, so it spans 0.4 to 0.6 across and 0.3 to 0.7 down. The
    // second gives left, top, width and height and ends at 0.4 and 0.65.
    const QByteArray xmp = XmpPacket(
        "  <rdf:Description rdf:about=\"\" xmp:Rating=\"3\">\n"
        "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Hochzeit</rdf:li>"
        "<rdf:li xml:lang=\"en\">Wedding</rdf:li></rdf:Alt></dc:title>\n"
        "   <dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>\n"
        "   <mwg-rs:Regions rdf:parseType=\"Resource\">\n"
        "    <mwg-rs:AppliedToDimensions stDim:w=\"16\" stDim:h=\"12\" stDim:unit=\"pixel\"/>\n"
        "    <mwg-rs:RegionList><rdf:Bag><rdf:li><rdf:Description mwg-rs:Name=\"Anna\" mwg-rs:Type=\"Face\">"
        "<mwg-rs:Area stArea:x=\"0.5\" stArea:y=\"0.5\" stArea:w=\"0.2\" stArea:h=\"0.4\" "
        "stArea:unit=\"normalized\"/></rdf:Description></rdf:li></rdf:Bag></mwg-rs:RegionList>\n"
        "   </mwg-rs:Regions>\n"
        "   <MP:RegionInfo rdf:parseType=\"Resource\"><MPRI:Regions><rdf:Bag>"
        "<rdf:li MPReg:PersonDisplayName=\"Otto\" MPReg:Rectangle=\"0.1, 0.2, 0.3, 0.45\"/>"
        "</rdf:Bag></MPRI:Regions></MP:RegionInfo>\n"
        "  </rdf:Description>");
    const QByteArray iptc = IptcDataset(2, 0, QByteArray("\0\x04", 2)) + IptcDataset(2, 25, "Anna")
                            + IptcDataset(2, 25, "Berlin") + IptcDataset(2, 90, "M\xC3\xBCnchen")
                            + IptcDataset(2, 130, "x");
    // The first block takes 8 + 4 + 3 + 1 = 16 bytes; a reader that forgets the padding byte looks
    // for the second one at 15.
    return MakeJpeg({ExifSegment(exif), XmpSegment(xmp),
                     PhotoshopSegment(ResourceBlock(0x0425, "odd") + ResourceBlock(0x0404, iptc))});
}

} // namespace zolt::test
