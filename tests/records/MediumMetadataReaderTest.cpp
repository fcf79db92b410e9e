// Metadata of pictures: the line list, the JPEG segment walk, Exif, IPTC, XMP
// and face regions, read from pictures made by PictureBuilder.h.

#include "records/MediumMetadataReader.h"

#include "PictureBuilder.h"
#include "common/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zolt::test;

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one, and not in the unnamed namespace below. Without it a failed
// comparison would print a QString as a container of QChar objects, which nobody can read.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// Each call starts from a fresh TMetadata, so no line carries over between cases. An exception
// from ReadJpeg passes through and fails the calling test.
QStringList Read(const QByteArray &jpeg)
{
    TMetadata meta;
    meta.ReadJpeg(jpeg);
    return meta.Lines();
}

// Takes the bare TIFF block, without a JPEG segment or the "Exif" signature around it, so offsets
// in the block count from its first byte.
QStringList ReadExifBlock(const QByteArray &tiff)
{
    TMetadata meta;
    meta.ReadExif(tiff);
    return meta.Lines();
}

// Gives the text with a NUL at its end. The reader keeps a terminator that the entry's count
// includes: "Canon\0" with 6 bytes gives a line of "Canon" plus QChar(0), while "Hi" stored
// without one gives plain "Hi".
QString Z(const char *text)
{
    return QString::fromUtf8(text) + QChar(0);
}

} // namespace

TEST(MetadataListTest, WritersLookupAndClear)
{
    TMetadata meta;
    // The five number writers get the limits of their types, so a value passed on in too narrow a
    // type or with the wrong sign shows up in the text.
    meta.AddByte(QStringLiteral("a"), 255);
    meta.AddWord(QStringLiteral("b"), 65535);
    meta.AddDWord(QStringLiteral("c"), 4294967295u);
    meta.AddInt16(QStringLiteral("d"), -32768);
    // Written as a subtraction because 2147483648 does not fit an int, so the literal with a minus
    // sign in front would have a wider type.
    meta.AddInt32(QStringLiteral("e"), -2147483647 - 1);
    meta.AddString(QStringLiteral("Key.Name"), QStringLiteral("x=y"));
    meta.AddString(QStringLiteral("KEY.NAME"), QStringLiteral("second"));
    // Lines stay in the order of the calls, and two keys that differ only in case are both kept
    // with their own spelling.
    EXPECT_EQ(meta.Lines(), (QStringList{"a=255", "b=65535", "c=4294967295", "d=-32768", "e=-2147483648",
                                         "Key.Name=x=y", "KEY.NAME=second"}));
    // The first line wins, whatever the case; a value keeps its own "=".
    EXPECT_EQ(meta.Values(QStringLiteral("key.name")), QStringLiteral("x=y"));
    // "key" is the start of "Key.Name" but no key itself: a lookup compares the whole name, and a
    // missing one gives an empty text.
    EXPECT_EQ(meta.Values(QStringLiteral("key")), QString());
    // Indexes count from 0, so 5 is the line after the five numbers. The name ends at the first
    // "=", which leaves "x=y" as the value.
    EXPECT_EQ(meta.Names(5), QStringLiteral("Key.Name"));
    EXPECT_EQ(meta.ValueFromIndex(5), QStringLiteral("x=y"));

    // A region is added so that Clear() is seen to empty the region list as well as the lines.
    meta.ReadXmp(XmpPacket("<rdf:Description><MP:RegionInfo><MPRI:Regions><rdf:Bag><rdf:li "
                           "MPReg:PersonDisplayName=\"A\" MPReg:Rectangle=\"0,0,1,1\"/></rdf:Bag>"
                           "</MPRI:Regions></MP:RegionInfo></rdf:Description>"));
    EXPECT_EQ(meta.regions().size(), 1);
    meta.Clear();
    EXPECT_EQ(meta.Count(), 0);
    EXPECT_TRUE(meta.regions().isEmpty());
}

// ---------------------------------------------------------------- Exif

class ExifByteOrderTest : public ::testing::TestWithParam<bool>
{
};

// Runs once per byte order with the same expected lines, so a value read in the wrong order fails
// one of the two runs. The lines come directory by directory, Image, Photo, then GPSInfo, and
// within each in entry order.
TEST_P(ExifByteOrderTest, ThreeDirectoriesInOrderWithTheirValueForms)
{
    const TExifBuilder b(GetParam());
    // The title is UTF-16 text stored as bytes, low byte first in both runs, and loses its
    // terminator, unlike Make. Tags without a name appear as their decimal number, 0xABCD as
    // Code(43981). Type 12 is dumped as hex with the type in the key, whereas 0x02BC, which is
    // 700, is dumped without it.
    const QList<TExifEntry> image = {
        ExifText(0x010F, QByteArray("Canon\0", 6)),
        ExifNumbers(0x011A, 5, {72, 1}),
        ExifNumbers(0x0102, 3, {8, 8, 8}),
        ExifText(0x9C9B, QByteArray("H\0o\0f\0\0\0", 8), 1),
        ExifNumbers(0xABCD, 3, {513}),
        ExifText(0xABCE, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 12),
        ExifText(0x02BC, "Ex", 7),
    };
    // An entry with a count of 0 gives no line but does not end the directory: the UserComment
    // behind it is still expected.
    TExifEntry noValues = ExifNumbers(0x8827, 3, {});
    noValues.count = 0;
    // Rationals are numerator and denominator pairs: 1/200 gives 0.005 and -1/3 is cut to 15
    // significant digits. The comment keeps its 8-byte character code, "ASCII" and three NULs, in
    // front of the text.
    const QList<TExifEntry> photo = {
        ExifNumbers(0x829A, 5, {1, 200}),
        ExifNumbers(0x9204, 10, {-1, 3}),
        noValues,
        ExifText(0x9286, QByteArray("ASCII\0\0\0Hi", 10), 7),
        ExifNumbers(0xA005, 3, {1234}), // shown, not followed
    };
    // Degrees, minutes and seconds become one number: 48 + 30/60 + 36/3600 = 48.51. With the
    // seconds missing, 11 + 30/60 = 11.5. In the time stamp the seconds are 3050/100 = 30.5, shown
    // as 30.
    const QList<TExifEntry> gps = {
        ExifText(0x0000, QByteArray("\x02\x02\x00\x00", 4), 1),
        ExifText(0x0001, QByteArray("N\0", 2)),
        ExifNumbers(0x0002, 5, {48, 1, 30, 1, 36, 1}),
        ExifNumbers(0x0004, 5, {11, 1, 30, 1}), // seconds missing
        ExifText(0x0005, QByteArray("\0", 1), 1),
        ExifNumbers(0x0007, 5, {14, 1, 5, 1, 3050, 100}),
    };
    // An entry with several values gives one line per value, numbered from [1]; a single value has
    // no index.
    const QStringList expected = {
        "Exif.Image.Make=" + Z("Canon"),
        "Exif.Image.XResolution=72",
        "Exif.Image.BitsPerSample[1]=8",
        "Exif.Image.BitsPerSample[2]=8",
        "Exif.Image.BitsPerSample[3]=8",
        "Exif.Image.XPTitle=Hof",
        "Exif.Image.Code(43981)=513",
        "Exif.Image.Code(43982,TYPE12)=01 02 03 04 05 06 07 08 ",
        "Exif.Image.Code(700)=45 78 ",
        "Exif.Photo.ExposureTime=0.005",
        "Exif.Photo.ExposureBiasValue=-0.333333333333333",
        "Exif.Photo.UserComment=ASCII" + QString(3, QChar(0)) + "Hi",
        "Exif.Photo.InteroperabilityTag=1234",
        "Exif.GPSInfo.GPSVersionID=02 02 00 00 ",
        "Exif.GPSInfo.GPSLatitudeRef=" + Z("N"),
        "Exif.GPSInfo.GPSLatitude=48.51",
        "Exif.GPSInfo.GPSLongitude=11.5",
        "Exif.GPSInfo.GPSAltitudeRef=0",
        "Exif.GPSInfo.GPSTimeStamp=14:05:30",
    };
    EXPECT_EQ(Read(MakeJpeg({ExifSegment(b.Build(image, photo, gps))})), expected);
}

// The parameter is the flag TExifBuilder takes, true for big-endian. The generator puts the order
// into the test name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(BothOrders, ExifByteOrderTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(ExifTest, NumberTexts)
{
    struct Case {
        TExifEntry entry;
        QStringList lines;
    };
    // For the unnamed tag 0xAB01 (43777) the declared type picks the form: signed, unsigned,
    // quotient, text or hex. -2147483648 / -1 gives 2147483648, which a 32-bit signed division
    // could not hold. The byte E9 is not valid UTF-8 on its own and is read as Latin-1 "é".
    const Case cases[] = {
        {ExifNumbers(0x011A, 5, {1, 1000000}), {"Exif.Image.XResolution=1e-06"}},
        {ExifNumbers(0x011A, 5, {1, 3}), {"Exif.Image.XResolution=0.333333333333333"}},
        {ExifNumbers(0x011A, 5, {5, 0}), {"Exif.Image.XResolution=5"}}, // zero denominator counts as 1
        {ExifNumbers(0x011A, 5, {4294967295, 1}), {"Exif.Image.XResolution=4294967295"}},
        {ExifNumbers(0x011A, 5, {123456789, 1000}), {"Exif.Image.XResolution=123456.789"}},
        {ExifNumbers(0xC62A, 10, {-2147483648, -1}), {"Exif.Image.BaselineExposure=2147483648"}},
        {ExifNumbers(0xC62A, 10, {7, 0}), {"Exif.Image.BaselineExposure=7"}},
        {ExifNumbers(0xAB01, 9, {-5}), {"Exif.Image.Code(43777)=-5"}},
        {ExifNumbers(0xAB01, 4, {4294967295}), {"Exif.Image.Code(43777)=4294967295"}},
        {ExifNumbers(0xAB01, 10, {-1, 4}), {"Exif.Image.Code(43777)=-0.25"}},
        {ExifText(0xAB01, "ok"), {"Exif.Image.Code(43777)=ok"}},
        {ExifText(0xAB01, "\xFC", 6), {"Exif.Image.Code(43777,TYPE6)=FC "}},
        // The table fixes the form whatever the declared type: a text given as bytes.
        {ExifText(0x0110, "\xE9t\xE9", 1), {QString::fromUtf8("Exif.Image.Model=\xC3\xA9t\xC3\xA9")}},
        {ExifNumbers(0x0112, 3, {1, 6}), {"Exif.Image.Orientation[1]=1", "Exif.Image.Orientation[2]=6"}},
    };
    for (const Case &c : cases) {
        // Both orders must give the same lines; the message names the case and the order, since
        // all cases share this one check.
        for (bool big : {false, true}) {
            EXPECT_EQ(ReadExifBlock(TExifBuilder(big).Build({c.entry})), c.lines)
                << c.lines.value(0).toStdString() << (big ? " big-endian" : " little-endian");
        }
    }
    // Time parts are integer quotients, zero denominators count as 1.
    const QByteArray time = TExifBuilder(false).Build({}, {}, {ExifNumbers(0x0007, 5, {7, 0, 65, 1, 119, 60})});
    // 7/0 gives 07, 65/1 stays 65 because the minutes are not held to a range, and 119/60 drops
    // its fraction to 01.
    EXPECT_EQ(ReadExifBlock(time), QStringList{"Exif.GPSInfo.GPSTimeStamp=07:65:01"});
}

TEST(ExifTest, DamagedBlocksEndTheirDirectory)
{
    // The positions patched below follow from the TIFF layout: byte order mark at 0, the number 42
    // at 2, the offset of IFD0 at 4, and, with IFD0 at 8, its entry count there and entries of 12
    // bytes from 10 on.
    const TExifBuilder le(false);
    const QByteArray two = le.Build({ExifText(0x010F, "Hi"), ExifText(0x0110, "Yo")});
    const QStringList both = {"Exif.Image.Make=Hi", "Exif.Image.Model=Yo"};
    // The undamaged block has to read fully first, otherwise the empty results expected below
    // would prove nothing.
    ASSERT_EQ(ReadExifBlock(two), both);

    // Overwrites bytes in a copy without changing the length, so every other offset in the block
    // stays valid and the damage is the patch alone.
    auto patched = [](QByteArray block, qsizetype at, const QByteArray &bytes) {
        block.replace(at, bytes.size(), bytes);
        return block;
    };
    // The offset is replaced after the entry is made, so its values lie far behind the block. The
    // entry gives no line and ends the directory, which is why the Model entry behind it is not
    // expected either.
    TExifEntry farAway = ExifText(0x010E, "a description");
    farAway.offset = 0x7FFFFFF0;
    // If the size were cut to 32 bits, 8 × 0x20000001 = 0x100000008 would become 8 and pass a
    // bounds check against the 8 bytes present. The empty list expected shows that the full
    // product is compared.
    TExifEntry huge = ExifNumbers(0x011A, 5, {1, 1});
    huge.count = 0x20000001; // 8 × count wraps to 8 in 32 bits
    TExifEntry hugeText = ExifText(0x010E, "abcdefgh");
    hugeText.count = 0xFFFFFFFF;

    struct Case {
        const char *what;
        QByteArray block;
        QStringList lines;
    };
    // A count of 100 (0x64) with two entries present still gives both lines, as reading stops
    // where the block ends. The cut at 8 + 2 + 12 + 6 = 28 bytes leaves the first entry whole and
    // half of the second. IFD0 at the last byte leaves no room for its 2-byte count.
    const Case cases[] = {
        {"another byte order mark", patched(two, 0, "MI"), {}},
        {"not 42", patched(two, 2, QByteArray("\x2B\0", 2)), {}},
        {"IFD0 past the end", patched(two, 4, QByteArray("\xFF\xFF\0\0", 4)), {}},
        {"IFD0 at the last byte", patched(two, 4, QByteArray(1, char(two.size() - 1)) + QByteArray(3, '\0')), {}},
        {"more entries than the block holds", patched(two, 8, QByteArray("\x64\0", 2)), both},
        {"cut inside the second entry", two.left(8 + 2 + 12 + 6), {"Exif.Image.Make=Hi"}},
        {"header only", two.left(8), {}},
        {"values far away", le.Build({ExifText(0x010F, "Hi"), farAway, ExifText(0x0110, "Yo")}),
         {"Exif.Image.Make=Hi"}},
        {"count times size beyond 32 bits", le.Build({huge, ExifText(0x0110, "Yo")}), {}},
        {"text count beyond the block", le.Build({hugeText}), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadExifBlock(c.block), c.lines) << c.what;
}

// A block of about 65 KB describes 400 × 30,000 = 12 million values here, so the output has to be
// limited apart from the input size.
TEST(ExifTest, OneArraySharedByManyEntriesStopsAtTheCaps)
{
    // Every entry points at the same array of 30,000 shorts.
    const TExifBuilder le(false);
    QList<TExifEntry> entries;
    // This entry alone carries the array; the others get a count and an offset by hand, so the
    // data is stored once.
    TExifEntry first = ExifNumbers(0x0102, 3, QList<qint64>(30000, 8));
    entries.append(first);
    // The array lies behind the 8-byte header, the 2-byte count, 400 entries of 12 bytes and the
    // 4-byte offset of the next directory: 4814. The number of entries must match the loop below,
    // or the offset points elsewhere.
    const quint32 arrayAt = 8 + 2 + 12 * 400 + 4;
    for (int i = 1; i < 400; ++i) {
        TExifEntry e = ExifNumbers(0x0102, 3, {});
        e.count = 30000;
        e.offset = arrayAt;
        entries.append(e);
    }
    TMetadata meta;
    meta.ReadExif(le.Build(entries));
    // The first entry alone has 30,000 values, so the cap is met inside it: the last line is its
    // value [20000], and none of the other entries adds one.
    EXPECT_EQ(meta.Count(), TMetadata::MaxLines);
    EXPECT_TRUE(meta.Full());
    EXPECT_EQ(meta.Lines().last(), QStringLiteral("Exif.Image.BitsPerSample[20000]=8"));

    // The same with a long text: the size of all lines is capped as well.
    QList<TExifEntry> texts = {ExifText(0x010E, QByteArray(60000, 'x'))};
    // The same sum for 1000 entries: 8 + 2 + 12,000 + 4 = 12,014. At one line per entry the line
    // cap cannot be reached, so Full() below can come from the text size alone.
    const quint32 textAt = 8 + 2 + 12 * 1000 + 4;
    for (int i = 1; i < 1000; ++i) {
        TExifEntry e = ExifText(0x010E, {});
        e.count = 60000;
        e.offset = textAt;
        texts.append(e);
    }
    // Clear() also has to lift the full state left by the first half, or no text would be taken in
    // now.
    meta.Clear();
    meta.ReadExif(le.Build(texts));
    EXPECT_TRUE(meta.Full());
    qsizetype size = 0;
    for (const QString &line : meta.Lines())
        size += line.size();
    EXPECT_LE(size, TMetadata::MaxTextSize);
    // Guards against a cap that is kept because hardly anything was read: over 100 lines of 60,000
    // characters must have fitted.
    EXPECT_GT(meta.Count(), 100);
}

// ---------------------------------------------------------------- segments

TEST(JpegSegmentTest, WalkFindsEverySegmentAndStopsQuietly)
{
    // One segment of each kind, with the Exif block big-endian; the lines are expected in the
    // order in which the segments stand in the picture.
    const QByteArray exif = ExifSegment(TExifBuilder(true).Build({ExifText(0x010F, "Hi")}));
    const QByteArray iptc = PhotoshopSegment(ResourceBlock(0x0404, IptcDataset(2, 90, "Rom")));
    const QByteArray xmp = XmpSegment(XmpPacket("<rdf:Description xmp:Rating=\"3\"/>"));
    const QStringList all = {"Exif.Image.Make=Hi", "XMP.xmp:Rating=3", "IPTC.City=Rom"};
    const QByteArray jpeg = MakeJpeg({exif, xmp, iptc});
    ASSERT_EQ(Read(jpeg), all);

    struct Case {
        const char *what;
        QByteArray data;
        QStringList lines;
    };
    // A segment with a foreign signature is stepped over and the Exif behind it is still read.
    // mid(18) strips the marker and length (4 bytes) and the 14-byte signature. The cut at 2 + 4 +
    // 6 + 8 + 2 + 12 = 34 bytes ends right after the first entry, so the declared length runs past
    // the data, yet the complete entry counts.
    const Case cases[] = {
        {"no start marker", jpeg.mid(2), {}},
        {"empty", QByteArray(), {}},
        {"start marker only", jpeg.left(2), {}},
        {"other APP1 signature", MakeJpeg({JpegSegment(0xE1, "Other\0data"), exif}), {"Exif.Image.Make=Hi"}},
        {"other APP13 signature", MakeJpeg({JpegSegment(0xED, "Photoshop 2.5\0" + iptc.mid(18)), exif}),
         {"Exif.Image.Make=Hi"}},
        {"segment cut by the end of the data", (QByteArray("\xFF\xD8") + exif).left(2 + 4 + 6 + 8 + 2 + 12),
         {"Exif.Image.Make=Hi"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Read(c.data), c.lines) << c.what;
}

TEST(JpegSegmentTest, ResourceBlocksArePaddedToEvenLengths)
{
    const QByteArray iptc = IptcDataset(2, 90, "Rom");
    struct Case {
        const char *what;
        QByteArray blocks;
        QStringList lines;
    };
    // In the cut case the data is 8 + 9 = 17 bytes plus one pad byte; dropping two bytes takes the
    // pad and the last "a", so the keyword reads "Ann". The size field of an unnamed block is at
    // 8, after signature (4), id (2) and empty name (2). A size past the end, like a wrong
    // signature, stops the walk, so the valid block behind it is not reached.
    const Case cases[] = {
        {"after an odd-sized block", ResourceBlock(0x0425, "odd") + ResourceBlock(0x0404, iptc), {"IPTC.City=Rom"}},
        {"after a named block", ResourceBlock(0x03ED, "data", "Name") + ResourceBlock(0x0404, iptc), {"IPTC.City=Rom"}},
        {"own name of odd length", ResourceBlock(0x0404, iptc, "IPTC"), {"IPTC.City=Rom"}},
        {"own name of even length", ResourceBlock(0x0404, iptc, "I2"), {"IPTC.City=Rom"}},
        {"cut inside the IPTC data", ResourceBlock(0x0404, iptc + IptcDataset(2, 25, "Anna")).chopped(2),
         {"IPTC.City=Rom", "IPTC.Keywords=Ann"}},
        {"no signature", "8BIN" + ResourceBlock(0x0404, iptc).mid(4), {}},
        {"size past the end", ResourceBlock(0x0425, "odd").replace(8, 4, BigEndian32(0xFFFFFFF0))
                                  + ResourceBlock(0x0404, iptc),
         {}},
    };
    for (const Case &c : cases) {
        // The segment around the blocks is whole and ends the data, so a reader that followed a
        // block's size too far would leave the buffer.
        EXPECT_EQ(Read(QByteArray("\xFF\xD8") + PhotoshopSegment(c.blocks)), c.lines) << c.what;
    }
}

// ---------------------------------------------------------------- IPTC

TEST(IptcTest, DatasetsOfRecordTwo)
{
    struct Case {
        const char *what;
        QByteArray data;
        QStringList lines;
    };
    // A dataset is 0x1C, record, number, a 2-byte big-endian size and the data. The patched size
    // is 0x1000 = 4096 with 4 bytes present, and the text is clipped to those. Record 1 dataset 90
    // has the number of City but gives no line. The stray 0x1C before a real header must not
    // swallow it. Values empty after trimming give no line.
    const Case cases[] = {
        {"names, repeats, UTF-8",
         IptcDataset(2, 25, "Anna") + IptcDataset(2, 25, "Berlin") + IptcDataset(2, 90, "M\xC3\xBCnchen"),
         {"IPTC.Keywords=Anna", "IPTC.Keywords=Berlin", QString::fromUtf8("IPTC.City=M\xC3\xBCnchen")}},
        {"record version and unnamed datasets",
         IptcDataset(2, 0, QByteArray("\0\x04", 2)) + IptcDataset(2, 130, "x"), {"IPTC.Code(130)=x"}},
        {"blank and control characters trimmed",
         IptcDataset(2, 5, "   ") + IptcDataset(2, 105, "\t Head \r\n\0") + IptcDataset(2, 80, QByteArray("\0", 1)),
         {"IPTC.Headline=Head"}},
        {"other records passed over", IptcDataset(1, 90, QByteArray("\x1B%G", 3)) + IptcDataset(2, 101, "Italia"),
         {"IPTC.Country=Italia"}},
        {"bytes between datasets", "junk\x1C" + IptcDataset(2, 92, "Hof"), {"IPTC.Location=Hof"}},
        {"not UTF-8", IptcDataset(2, 90, "M\xFCnchen"), {QString::fromUtf8("IPTC.City=M\xC3\xBCnchen")}},
        {"size past the end", IptcDataset(2, 120, "Text").replace(3, 2, QByteArray("\x10\x00", 2)),
         {"IPTC.Description=Text"}},
        {"header cut", QByteArray("\x1C\x02\x19\x00", 4), {}},
    };
    for (const Case &c : cases) {
        TMetadata meta;
        meta.ReadIptc(c.data);
        EXPECT_EQ(meta.Lines(), c.lines) << c.what;
    }
}

// ---------------------------------------------------------------- XMP

TEST(XmpTest, FlattenedPaths)
{
    struct Case {
        const char *what;
        QByteArray description;
        QStringList lines;
    };
    // Items of Alt and Seq are joined with ", "; in a Seq, empty items and items holding elements
    // are left out. Bag items get an index on the parent, counted from 0, unlike Exif values.
    // Children with different names get no index, so the two a:y lines share a key. Text next to
    // an element goes under "#text".
    const Case cases[] = {
        {"alternatives joined",
         "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Hochzeit</rdf:li>"
         "<rdf:li xml:lang=\"en\">Wedding</rdf:li></rdf:Alt></dc:title>",
         {"XMP.dc:title=Hochzeit, Wedding"}},
        {"a bag is not joined", "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>",
         {"XMP.dc:subject.rdf:Bag[0].rdf:li=a", "XMP.dc:subject.rdf:Bag[1].rdf:li=b"}},
        {"sequence keeps text items only",
         "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li><a:x>z</a:x></rdf:li><rdf:li/><rdf:li>B</rdf:li>"
         "</rdf:Seq></dc:creator>",
         {"XMP.dc:creator=A, B"}},
        {"children of different names share the path", "<a:p a:q=\"1\"><a:x>1</a:x><a:y>2</a:y><a:y>3</a:y></a:p>",
         {"XMP.a:p.a:q=1", "XMP.a:p.a:x=1", "XMP.a:p.a:y=2", "XMP.a:p.a:y=3"}},
        {"text beside an element", "<a:m>t<a:b>u</a:b></a:m>", {"XMP.a:m.#text=t", "XMP.a:m.a:b=u"}},
        {"empty element and entities", "<a:e/><a:t>A &amp; B &lt;</a:t><a:c><![CDATA[<raw>]]></a:c>",
         {"XMP.a:t=A & B <", "XMP.a:c=<raw>"}},
        {"whitespace-only text dropped", "<a:p>\n  <a:x>1</a:x>\n  </a:p>", {"XMP.a:p.a:x=1"}},
    };
    for (const Case &c : cases) {
        TMetadata meta;
        // The rating is an attribute of the Description itself. Its line comes first in each case
        // and shows that the path starts below the Description, without the wrapping elements.
        meta.ReadXmp(XmpPacket("<rdf:Description xmp:Rating=\"3\">" + c.description + "</rdf:Description>"));
        EXPECT_EQ(meta.Lines(), QStringList{"XMP.xmp:Rating=3"} + c.lines) << c.what;
    }
}

TEST(XmpTest, PacketWrappers)
{
    // The prefixes are not declared anywhere in this body, so the reader must accept them without
    // namespace declarations; a parser that resolves namespaces would reject it.
    const QByteArray body = "<x:xmpmeta><rdf:RDF><rdf:Description xmp:Rating=\"3\"/></rdf:RDF></x:xmpmeta>";
    struct Case {
        const char *what;
        QByteArray packet;
    };
    // The opening instruction ends at "?>" and not at the first ">", as the value "a>b" shows.
    // Blank space after the root element is accepted where the closing instruction is absent.
    const Case cases[] = {
        {"both instructions", "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"x\"?>" + body + "<?xpacket end=\"w\"?>"},
        {"no opening instruction", body + "<?xpacket end=\"w\"?>"},
        {"no closing instruction", "<?xpacket begin=\"\"?>" + body + "\n   \n"},
        {"no instructions, a declaration", "<?xml version=\"1.0\"?>" + body},
        {"instruction holding '>'", "<?xpacket begin=\"a>b\"?>" + body + "<?xpacket end=\"r\"?>"},
    };
    for (const Case &c : cases) {
        TMetadata meta;
        meta.ReadXmp(c.packet);
        EXPECT_EQ(meta.Lines(), QStringList{"XMP.xmp:Rating=3"}) << c.what;
    }
}

TEST(XmpTest, BrokenPacketThrowsAndKeepsEarlierLines)
{
    const QByteArray exif = ExifSegment(TExifBuilder(false).Build({ExifText(0x010F, "Hi")}));
    // The packets hold elements that are not closed, no element at all, and an end tag that does
    // not match. The Exif segment stands before the packet, so its line already exists when the
    // exception leaves ReadJpeg and must survive it.
    for (const QByteArray &packet : {QByteArray("<?xpacket begin=\"\"?><x:xmpmeta><rdf:RDF>"),
                                     QByteArray("<?xpacket begin=\"\"?>"), QByteArray("<a></b>")}) {
        TMetadata meta;
        EXPECT_THROW(meta.ReadJpeg(MakeJpeg({exif, XmpSegment(packet)})), std::runtime_error) << packet.constData();
        EXPECT_EQ(meta.Lines(), QStringList{"Exif.Image.Make=Hi"});
    }
}

TEST(XmpTest, EntitiesAreNotExpandedAndDepthIsBounded)
{
    // Each entity holds the one before it ten times, so l9 stands for 10^9 times "lol", 3 billion
    // characters if expanded. The reader must return without throwing and leave one short line.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]><x:xmpmeta><rdf:RDF><rdf:Description><a:b>&l9;</a:b></rdf:Description></rdf:RDF></x:xmpmeta>";
    TMetadata meta;
    meta.ReadXmp(laughs);
    ASSERT_EQ(meta.Count(), 1);
    EXPECT_LT(meta.Lines().first().size(), 100);

    // Puts a text below the given number of nested elements. 63 levels still give their line with
    // the full path; from 64 on the text is dropped without an exception, and 5000 levels must not
    // exhaust the stack.
    auto nested = [](int depth) {
        QByteArray open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<a:n>";
            close += "</a:n>";
        }
        return XmpPacket("<rdf:Description>" + open + "v" + close + "</rdf:Description>");
    };
    meta.Clear();
    meta.ReadXmp(nested(63));
    ASSERT_EQ(meta.Count(), 1);
    EXPECT_EQ(meta.Names(0).count(QStringLiteral("a:n")), 63);
    for (int depth : {64, 5000}) {
        meta.Clear();
        meta.ReadXmp(nested(depth));
        EXPECT_EQ(meta.Count(), 0) << depth;
    }
}

// ---------------------------------------------------------------- regions

namespace
{

// The name argument is a whole attribute, such as mwg-rs:Name="Anna", so a case can use Title or
// Description instead. x and y are the centre of the area. The numbers are passed as text so that
// malformed ones can be given too.
QByteArray MwgRegion(const char *name, const char *type, const char *x, const char *y, const char *w,
                     const char *h)
{
    return QByteArray("<rdf:li><rdf:Description ") + name + " mwg-rs:Type=\"" + type + "\"><mwg-rs:Area stArea:x=\"" + x
           + "\" stArea:y=\"" + y + "\" stArea:w=\"" + w + "\" stArea:h=\"" + h
           + "\" stArea:unit=\"normalized\"/></rdf:Description></rdf:li>";
}

// Without the AppliedToDimensions element the reader takes no region from this schema; the flag
// leaves it out for that case.
QByteArray MwgRegions(const QByteArray &items, bool dimensions = true)
{
    return "<mwg-rs:Regions rdf:parseType=\"Resource\">"
           + QByteArray(dimensions ? "<mwg-rs:AppliedToDimensions stDim:w=\"4000\" stDim:h=\"3000\"/>" : "")
           + "<mwg-rs:RegionList><rdf:Bag>" + items + "</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions>";
}

// The rectangle is left, top, width and height in one text, so unlike MwgRegion it starts from the
// corner and needs no conversion.
QByteArray MsRegion(const char *name, const char *rectangle)
{
    return QByteArray("<rdf:li MPReg:PersonDisplayName=\"") + name + "\" MPReg:Rectangle=\"" + rectangle + "\"/>";
}

QByteArray MsRegions(const QByteArray &items)
{
    return "<MP:RegionInfo rdf:parseType=\"Resource\"><MPRI:Regions><rdf:Bag>" + items
           + "</rdf:Bag></MPRI:Regions></MP:RegionInfo>";
}

// Gives the regions alone; a packet that makes ReadXmp throw fails the calling test.
TRegionList ReadRegions(const QByteArray &description)
{
    TMetadata meta;
    meta.ReadXmp(XmpPacket("<rdf:Description>" + description + "</rdf:Description>"));
    return meta.regions();
}

} // namespace

TEST(RegionTest, BothSchemas)
{
    // Centre and size become a corner: 0.5 - 0.2/2 = 0.4 and 0.5 - 0.4/2 = 0.3, the values
    // expected for this face below.
    const QByteArray anna = MwgRegion("mwg-rs:Name=\"Anna\"", "Face", "0.5", "0.5", "0.2", "0.4");
    const QByteArray otto = MwgRegion("mwg-rs:Name=\"Otto\"", "Face", "0.25", "0.75", "0.1", "0.1");
    const QByteArray pet = MwgRegion("mwg-rs:Name=\"Rex\"", "Pet", "0.5", "0.5", "0.1", "0.1");
    struct Case {
        const char *what;
        QByteArray description;
        TRegionList regions;
    };
    // The clipped face spans 0.85 to 1.05 across and -0.1 to 0.2 down, which leaves a width of
    // 0.15 and, from 0, a height of 0.2. A region of another type, or with a number that is not
    // finite, ends its list, so faces behind it are not read. The mwg-rs regions come first in the
    // result even when the other schema stands first in the packet.
    const Case cases[] = {
        {"one face, centre given", MwgRegions(anna), {{0.4f, 0.3f, 0.2f, 0.4f, "Anna"}}},
        {"two faces", MwgRegions(anna + otto), {{0.4f, 0.3f, 0.2f, 0.4f, "Anna"}, {0.2f, 0.7f, 0.1f, 0.1f, "Otto"}}},
        {"another type first ends the list", MwgRegions(pet + anna), {}},
        {"face after a pet not read", MwgRegions(anna + pet + otto), {{0.4f, 0.3f, 0.2f, 0.4f, "Anna"}}},
        {"no dimensions", MwgRegions(anna, false), {}},
        {"title as name", MwgRegions(MwgRegion("mwg-rs:Title=\"Hans\"", "FACE", "0.5", "0.5", "0.2", "0.2")),
         {{0.4f, 0.4f, 0.2f, 0.2f, "Hans"}}},
        {"no name", MwgRegions(MwgRegion("mwg-rs:Description=\"x\"", "Face", "0.5", "0.5", "0.2", "0.2")), {}},
        {"clipped to the picture", MwgRegions(MwgRegion("mwg-rs:Name=\"E\"", "Face", "0.95", "0.05", "0.2", "0.3")),
         {{0.85f, 0.0f, 0.15f, 0.2f, "E"}}},
        {"not finite ends the enumeration",
         MwgRegions(anna + MwgRegion("mwg-rs:Name=\"I\"", "Face", "inf", "0.5", "0.1", "0.1") + otto),
         {{0.4f, 0.3f, 0.2f, 0.4f, "Anna"}}},
        {"out of range ends the enumeration", MwgRegions(MwgRegion("mwg-rs:Name=\"I\"", "Face", "0.5", "1e999", "0.1", "0.1")),
         {}},
        {"rectangle of the other schema", MsRegions(MsRegion("Anna", "0.1, 0.2, 0.3, 0.45")),
         {{0.1f, 0.2f, 0.3f, 0.45f, "Anna"}}},
        {"two of the other schema", MsRegions(MsRegion("A", "0,0,0.5,0.5") + MsRegion("B", " 0.5 ,0.5,  0.5 , 0.5 ")),
         {{0, 0, 0.5f, 0.5f, "A"}, {0.5f, 0.5f, 0.5f, 0.5f, "B"}}},
        {"three parts", MsRegions(MsRegion("Anna", "0.1, 0.2, 0.3")), {}},
        {"empty part", MsRegions(MsRegion("Anna", "0.1, , 0.3, 0.4")), {}},
        {"no person name", MsRegions(MsRegion("", "0.1, 0.2, 0.3, 0.4")), {}},
        {"nan ends the enumeration", MsRegions(MsRegion("A", "0,0,1,1") + MsRegion("B", "nan,0,1,1") + MsRegion("C", "0,0,1,1")),
         {{0, 0, 1, 1, "A"}}},
        {"both schemas in order", MsRegions(MsRegion("Ms", "0,0,1,1")) + MwgRegions(anna),
         {{0.4f, 0.3f, 0.2f, 0.4f, "Anna"}, {0, 0, 1, 1, "Ms"}}},
    };
    for (const Case &c : cases) {
        const TRegionList got = ReadRegions(c.description);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the size
        // of one.
        ASSERT_EQ(got.size(), c.regions.size()) << c.what;
        for (qsizetype i = 0; i < got.size(); ++i) {
            // Corners come from float subtraction, so they are compared with a few units of
            // rounding allowed instead of exactly.
            EXPECT_FLOAT_EQ(got[i].x, c.regions[i].x) << c.what;
            EXPECT_FLOAT_EQ(got[i].y, c.regions[i].y) << c.what;
            EXPECT_FLOAT_EQ(got[i].dx, c.regions[i].dx) << c.what;
            EXPECT_FLOAT_EQ(got[i].dy, c.regions[i].dy) << c.what;
            EXPECT_EQ(got[i].name, c.regions[i].name) << c.what;
        }
    }
}

TEST(RegionTest, NumberThatIsNoNumberThrowsAndKeepsEarlierRegions)
{
    // "0,5" with a decimal comma is no number and throws, whereas "inf" and "1e999" in the test
    // above end the list quietly. The first region is complete before the error and stays.
    const QByteArray items = MwgRegion("mwg-rs:Name=\"A\"", "Face", "0.5", "0.5", "0.2", "0.2")
                             + MwgRegion("mwg-rs:Name=\"B\"", "Face", "0,5", "0.5", "0.2", "0.2");
    TMetadata meta;
    EXPECT_THROW(meta.ReadXmp(XmpPacket("<rdf:Description>" + MwgRegions(items) + "</rdf:Description>")),
                 std::runtime_error);
    ASSERT_EQ(meta.regions().size(), 1);
    EXPECT_EQ(meta.regions().first().name, QStringLiteral("A"));
}

// ---------------------------------------------------------------- kept pictures

TEST(KeptPictureTest, ReadAsMade)
{
    struct Case {
        const char *file;
        QStringList someLines;
        int regions;
    };
    // Checks a selection of lines and the number of regions in files on disk, so the kept pictures
    // need not match the samples byte for byte.
    const Case cases[] = {
        {"exif-gps-le.jpg",
         {"Exif.Image.Make=" + Z("Canon"), "Exif.Photo.ExposureTime=0.005", "Exif.GPSInfo.GPSLatitude=48.51",
          "Exif.GPSInfo.GPSTimeStamp=14:05:30"},
         0},
        {"exif-be-xmp-iptc.jpg",
         {"Exif.Image.XResolution=72", "XMP.dc:title=Hochzeit, Wedding", "IPTC.Keywords=Anna",
          QString::fromUtf8("IPTC.City=M\xC3\xBCnchen")},
         2},
    };
    for (const Case &c : cases) {
        QFile file(fixture(QStringLiteral("pictures/") + c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        TMetadata meta;
        // Reads no more than ReadSize bytes from the start of the file, so the metadata of a kept
        // picture has to lie within them.
        meta.ReadJpeg(file.read(TMetadata::ReadSize));
        for (const QString &line : c.someLines)
            EXPECT_TRUE(meta.Lines().contains(line)) << c.file << ": " << line.toStdString();
        EXPECT_EQ(meta.regions().size(), c.regions) << c.file;
    }
}

// Not a test: writes the kept pictures again after a deliberate change of the
// samples (run with --gtest_also_run_disabled_tests --gtest_filter=*WriteKept*).
TEST(KeptPictureTest, DISABLED_WriteKeptPictures)
{
    // The file names must match those in ReadAsMade, and the lines expected there have to follow a
    // change of the samples. WriteOnly empties an existing file before the new bytes go in.
    const std::pair<const char *, QByteArray> files[] = {{"exif-gps-le.jpg", SampleExifGpsJpeg()},
                                                         {"exif-be-xmp-iptc.jpg", SampleXmpIptcJpeg()}};
    for (const auto &[name, bytes] : files) {
        QFile file(fixture(QStringLiteral("pictures/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}
