/*
 * Feeds byte sequences and sample files to the GEDCOM line reader and compares the level, tag
 * code, tag and value of the lines that come out. The helpers wrap bytes or a file in a device,
 * start a fresh read context on it and copy out line after line until the context reports its end,
 * so the read position lives in that context and not in the helpers. Other tests call the tag
 * lookup, the line splitter, the encoding detection and the text decoding directly. The last test
 * replaces the process-wide clock and puts it back before its assertions.
 */
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"

#include "common/TestData.h"
#include "model/StringHashTable.h"
#include "platform/Clock.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using zolt::test::gedcomSample;

namespace
{

struct Line {
    int level;
    int code;
    QByteArray tag;
    QString value;
    // Lets whole vectors be compared with EXPECT_EQ. A null QString equals an empty one in Qt, so
    // kTrlr with its QString() also matches a line whose value is "".
    bool operator==(const Line &o) const
    {
        return level == o.level && code == o.code && tag == o.tag && value == o.value;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Line; elsewhere a failed comparison would print raw bytes.
void PrintTo(const Line &l, std::ostream *os)
{
    *os << "{" << l.level << ", " << l.code << ", \"" << l.tag.toStdString() << "\", \""
        << l.value.toStdString() << "\"}";
}

// Turns the reader's current line into a Line with its own tag and value. The reference from
// ReadGEDCOMLine belongs to the reader, so the copy is what makes it possible to collect lines and
// compare them after further reads.
Line take(TGedReadContext &c)
{
    const TGEDCOMLine &l = ReadGEDCOMLine(c);
    return {l.level, l.tagCode, l.tag.toByteArray(), l.value.toString()};
}

const Line kTrlr = {0, tagTRLR, "TRLR", QString()};

// Reads every line up to the synthetic trailer (which is checked to repeat).
std::vector<Line> readAll(QIODevice &device, TCharacterSet forced = TCharacterSet::Some8bit,
                          bool force = false)
{
    // With force false the encoding found by BeginGEDCOMRead stands and the forced argument is
    // ignored. With force true it is replaced, which has to come after BeginGEDCOMRead and before
    // the first line is read.
    TGedReadContext c;
    BeginGEDCOMRead(c, &device);
    if (force) c.encoding = forced;
    std::vector<Line> lines;
    // The bound ends the loop even if eof() never becomes true. In that case the trailer checks
    // are skipped and the lines gathered so far are returned.
    for (int guard = 0; guard < 1000000; ++guard) {
        // The end is tested before each line is taken, so the made-up trailer normally stays out
        // of the result. Empty input is the exception: eof() is not yet true before the first
        // read, so one trailer is collected there.
        if (c.eof()) {
            EXPECT_EQ(take(c), kTrlr);
            EXPECT_EQ(take(c), kTrlr);
            break;
        }
        lines.push_back(take(c));
    }
    // The trailer met through eof() is not part of the file; a real one is.
    return lines;
}

std::vector<Line> readBytes(const QByteArray &data, TCharacterSet forced = TCharacterSet::Some8bit,
                            bool force = false)
{
    // The data must be set before the buffer is opened, because QBuffer ignores setData while it
    // is open.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readAll(buffer, forced, force);
}

std::vector<Line> readFile(const QString &path, TCharacterSet forced = TCharacterSet::Some8bit,
                           bool force = false)
{
    QFile file(path);
    // This has to be EXPECT and not ASSERT, since ASSERT returns without a value and so works only
    // in functions returning void. After a failed open the reading goes on and yields further
    // failures.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return readAll(file, forced, force);
}

// The mark goes through the same conversion as the text, so its byte order always agrees with
// highFirst: FE FF when it is true, FF FE when it is false.
QByteArray utf16(const QString &text, bool highFirst, bool bom)
{
    return (bom ? UnicodeToUTF16(QString(QChar(0xFEFF)), highFirst) : QByteArray()) +
           UnicodeToUTF16(text, highFirst);
}

// ---------------------------------------------------------------- tag table

TEST(GedcomTags, TableRowsAreTheirCodes)
{
    InitGEDCOMTagTrie();
    // Code 0 is the answer for an unknown tag, so the round trip from row to name and back starts
    // at 1.
    for (int code = 1; code < GEDCOMTagCount; ++code) {
        EXPECT_EQ(GEDCOMTagCode(GEDCOMTags[code].tag), code) << GEDCOMTags[code].tag;
        if (GEDCOMTags[code].alias) {
            EXPECT_EQ(GEDCOMTagCode(GEDCOMTags[code].alias), code) << GEDCOMTags[code].alias;
        }
    }
    // Two fixed points tie the named constants to the rows. The loop above compares the table only
    // with itself and would still pass if the constants were shifted against it.
    EXPECT_STREQ(GEDCOMTags[tagTRLR].tag, "TRLR");
    EXPECT_STREQ(GEDCOMTags[tagLineage_Linked].tag, "Lineage-Linked");
    int names = 0;
    for (const TGEDCOMTag &row : GEDCOMTags)
        names += (*row.tag ? 1 : 0) + (row.alias ? 1 : 0);
    EXPECT_EQ(GEDCOMTagTrie->Count(), names); // no two rows share a name
}

TEST(GedcomTags, PrefixBehaviour)
{
    // The expected codes fit a walk that follows the known names letter by letter and answers for
    // the place where it stops. "CHRX" leaves the known names after "CHR" and gets 41, while
    // "CHRIS" is still on the way to "CHRISTENING", stops between names and gets 0, although "CHR"
    // is a prefix of it too. Case matters, and text behind a full name, as in "NOTE first line",
    // does no harm.
    const struct {
        const char *tag;
        int code;
    } cases[] = {
        {"HEAD", 103},
        {"BIRTHDAY", 31},
        {"BIRT", 31},
        {"BIRTH", 31},
        {"BIRTHX", 31},
        {"BIR", 0},
        {"CHRIS", 0},
        {"CHRISTMAS", 0},
        {"CHRX", 41},
        {"CHR", 41},
        {"CHRA", 42},
        {"CHRISTENING", 41},
        {"_UIDX", 226},
        {"UID", 226},
        {"birt", 0},
        {"", 0},
        {"_POST", 165},
        {"ADDRESS1", 4},
        {"ADDRESS2", 3},
        {"_PLAC_DEFN", 163},
        {"_PLACE", 162},
        {"PLACE", 161},
        {"_HEIRATNAME", 134},
        {"NOTE first line", 146},
        {"INDI ", 108},
        {"X", 0},
        {"_", 0},
        {"@I1@", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GEDCOMTagCode(c.tag), c.code) << c.tag;
}

// ------------------------------------------------------------- line splitting

struct SplitCase {
    // Read as Latin-1 and given its line end by the test, so a case must hold neither a line break
    // nor a character above U+00FF.
    const char *text;
    // For a record with an id the value holds the id, and any text behind the tag stays in the
    // tag. A line without a usable level comes out as level 10, code 0, empty tag and the text as
    // value. Level 10 alone does not prove such a line: "10 NOTE x" has it too, but with code 146.
    Line line;
};

// Each text is one line of a file; in UTF-16 files the tag after an id starts after
// all blanks, which the cases below do not exercise.
const SplitCase kSplitCases[] = {
    {"0 HEAD", {0, 103, "HEAD", ""}},
    {"0 @I1@ INDI", {0, 108, "INDI", "@I1@"}},
    {"0 @I1@", {0, 0, "", "@I1@"}},
    {"0 @N1@ NOTE first text line", {0, 146, "NOTE first text line", "@N1@"}},
    {"1 NAME  John /Smith/", {1, 136, "NAME", " John /Smith/"}},
    {"   2 DATE 1 JAN 1900", {2, 66, "DATE", "1 JAN 1900"}},
    {"10 NOTE x", {10, 146, "NOTE", "x"}},
    {"12 _UIDX abc", {12, 226, "_UIDX", "abc"}},
    {"123 NOTE x", {10, 0, "", "123 NOTE x"}},
    {"continued text", {10, 0, "", "continued text"}},
    {"-1 X", {10, 0, "", "-1 X"}},
    {"   ", {10, 0, "", ""}},
    {"1 @X@ y", {1, 0, "@X@", "y"}},
    {"1 BIRTHDAY", {1, 31, "BIRTHDAY", ""}},
    {"1 CHRIS", {1, 0, "CHRIS", ""}},
    {"1 birt", {1, 0, "birt", ""}},
    {"1 CONC\ttab", {1, 52, "CONCtab", ""}},
    {"0 @I\t1@\tIN\tDI", {0, 108, "INDI", "@I1@"}},
    {"1\tNAME A", {1, 136, "NAME", "A"}},
    {"2 CONT  ", {2, 56, "CONT", " "}},
    // Control characters in the head are dropped; the value keeps them.
    {"\x7F" "0 @I2@ INDI", {0, 108, "INDI", "@I2@"}},
    {"0\x01 @I\x1F" "2@ IN\x1E" "DI", {0, 108, "INDI", "@I2@"}},
    {"\x1B" "1\x02 BI\x1E" "RT\x1F Y\x01", {1, 31, "BIRT", "Y\x01"}},
    {"\x01 SEX M", {10, 0, "", "SEX M"}},
    {"\x01 @I2@ INDI", {0, 108, "INDI", "@I2@"}},
    {"\t@I2@ INDI", {10, 0, "", "@I2@ INDI"}},
    {"\x01\x02", {10, 0, "", ""}},
};

TEST(GedcomLines, SplitEightBitAndUtf16Alike)
{
    QString text;
    std::vector<Line> expected;
    // All cases form one file, so each also checks that the line before left nothing behind. An
    // empty case may not be added past the first place, as the reader skips blank lines there and
    // the lists would no longer match.
    for (const SplitCase &c : kSplitCases) {
        text += QString::fromLatin1(c.text) + u"\r\n"_qs;
        expected.push_back(c.line);
    }
    EXPECT_EQ(readBytes(text.toLatin1()), expected);
    EXPECT_EQ(readBytes(utf16(text, false, true)), expected);
    EXPECT_EQ(readBytes(utf16(text, true, false), TCharacterSet::UnicodeHL, true), expected);

    // Only an empty first line reaches the splitter.
    EXPECT_EQ(readBytes("\r\n\r\n0 HEAD\n\n"),
              (std::vector<Line>{{0, 0, "", ""}, {0, 103, "HEAD", ""}}));

    // The start value -1 is no level the splitter gives for this text, so the 0 below proves that
    // it was written.
    int level = -1;
    QStringView tag;
    QStringView value;
    SplitUTF16GEDCOMLine(u"0 @I1@   INDI x", level, tag, value);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(tag, u"INDI x");
    EXPECT_EQ(value, u"@I1@");
}

TEST(GedcomLines, LineEndsAndTheEndOfTheFile)
{
    // Here the trailer is a line of the file, so it is expected in the result. The last variant
    // separates lines with LF CR and has a blank line before TRLR, which must not appear.
    const std::vector<Line> expected = {{0, 103, "HEAD", ""}, {1, 146, "NOTE", "a"}, kTrlr};
    for (const char *data : {"0 HEAD\r\n1 NOTE a\r\n0 TRLR\r\n", "0 HEAD\n1 NOTE a\n0 TRLR",
                             "0 HEAD\r1 NOTE a\r0 TRLR\r", "0 HEAD\n\r1 NOTE a\n\r\n\r0 TRLR\n\r"})
        EXPECT_EQ(readBytes(data), expected) << data;

    // Without TRLR the last line still arrives, then the trailer.
    EXPECT_EQ(readBytes("0 HEAD\n1 NOTE last"),
              (std::vector<Line>{{0, 103, "HEAD", ""}, {1, 146, "NOTE", "last"}}));
    // With neither mark nor forced encoding, the order is recognised from the first two bytes, 30
    // 00 for the digit "0" with the low byte first.
    EXPECT_EQ(readBytes(utf16(u"0 HEAD\r\n1 NOTE last"_qs, false, false)),
              (std::vector<Line>{{0, 103, "HEAD", ""}, {1, 146, "NOTE", "last"}}));
    EXPECT_EQ(readBytes(QByteArray()), std::vector<Line>{kTrlr});
}

TEST(GedcomLines, LongLinesStayWhole)
{
    // The second line shows that reading resumes at the right place after the long one. Its omega
    // takes two bytes in UTF-8 but one unit in UTF-16, so lengths in bytes and in characters
    // differ.
    const QString value(3000, u'x');
    const QString text = u"1 NOTE "_qs + value + u"\r\n2 CONT \u03c9mega\n"_qs;
    const std::vector<Line> expected = {{1, 146, "NOTE", value}, {2, 56, "CONT", u"\u03c9mega"_qs}};
    EXPECT_EQ(readBytes(text.toUtf8(), TCharacterSet::UTF8, true), expected);
    EXPECT_EQ(readBytes(utf16(text, true, true)), expected);
    EXPECT_EQ(readBytes(utf16(text, false, false), TCharacterSet::UnicodeLH, true), expected);
}

TEST(GedcomLines, Utf16KeepsEveryCharacterButTheMarkAndPadding)
{
    // A line that begins with U+00FF is padding; U+FEFF inside a line is kept.
    const QString text = u"0 HEAD\r\n\u00ff junk\r\n1 NAME \u0416\u00e4 \U0001F600\uFEFF/x/\r\n"_qs;
    const std::vector<Line> expected = {{0, 103, "HEAD", ""},
                                        {1, 136, "NAME", u"\u0416\u00e4 \U0001F600\uFEFF/x/"_qs}};
    EXPECT_EQ(readBytes(utf16(text, false, true)), expected);
    EXPECT_EQ(readBytes(utf16(text, true, true)), expected);

    // A tag outside Latin-1 is handed out as UTF-8.
    const std::vector<Line> tagged = readBytes(utf16(u"0 @N1@ NOTE \u03c9\n"_qs, false, false));
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0].tag, QByteArray("NOTE \xcf\x89"));
    EXPECT_EQ(tagged[0].code, tagNOTE);
    // Skips the five bytes of "NOTE ". Although the file was UTF-16, the tag bytes are UTF-8, and
    // DecodeGEDCOMText reads them that way when given a UTF-16 encoding.
    EXPECT_EQ(DecodeGEDCOMText(TCharacterSet::UnicodeLH, tagged[0].tag.mid(5)), u"\u03c9"_qs);
}

TEST(GedcomLines, StrayCharactersBeforeALevelAreDropped)
{
    // A byte-order mark, a no-break space or a stray byte before a line's level where
    // files were joined; text that merely holds a level and a tag goes on the line before.
    const QString text = u"0 @F1@ FAM\n\uFEFF1 HUSB @I1@\n\u00a0 1 WIFE @I2@\n\u00a02 _X y\n"
                         u"1 NOTE a\nb 2 CONT c\n"_qs;
    // The lambda must return void for ASSERT_GE to compile. That assertion leaves only the lambda,
    // before the indexing below could run past the end, so the other inputs are still checked.
    const auto check = [](const std::vector<Line> &lines) {
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[1], (Line{1, tagHUSB, "HUSB", u"@I1@"_qs}));
        EXPECT_EQ(lines[2], (Line{1, tagWIFE, "WIFE", u"@I2@"_qs}));
        EXPECT_EQ(lines[3].level, 2);
        EXPECT_EQ(lines[3].value, u"y"_qs);
        EXPECT_EQ(lines[5].value, u"b 2 CONT c"_qs);
        // "b 2 CONT c" holds a level and a tag, but a letter stands before them. It must stay text
        // and not turn into a continuation at level 2.
        EXPECT_NE(lines[5].level, 2);
    };
    check(readBytes(text.toUtf8(), TCharacterSet::UTF8, true));
    check(readBytes(utf16(text, true, true)));
    // A stray byte of an 8-bit file.
    check(readBytes(QByteArray("0 @F1@ FAM\n\x81" "1 HUSB @I1@\n\xA0 1 WIFE @I2@\n\xA0" "2 _X y\n"
                               "1 NOTE a\nb 2 CONT c\n")));
}

// A device that hands out its data a few bytes at a time, so that lines, line ends and
// UTF-16 code units are cut at block ends.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice(QByteArray data, int chunk) : data_(std::move(data)), chunk_(chunk)
    {
        // Unbuffered keeps QIODevice from collecting the pieces in a buffer of its own, which
        // would hide the small chunks from the reader.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // The explicit qint64 is needed because the three limits differ in type. Once the data is
        // used up n is 0, so the end shows as an empty read and not as -1.
        const qint64 n = std::min<qint64>({max, chunk_, data_.size() - pos_});
        memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    int chunk_;
    qint64 pos_ = 0;
};

TEST(GedcomLines, BlockBoundariesAnywhere)
{
    QString text;
    std::vector<Line> expected;
    for (int i = 0; i < 40; ++i) {
        const QString value = QString(i % 7, u'\u00e9') + QString::number(i);
        text += u"1 NOTE "_qs + value + (i % 2 ? u"\r\n"_qs : u"\r"_qs);
        expected.push_back({1, 146, "NOTE", value});
    }
    const QByteArray latin = text.toLatin1();
    const QByteArray le = utf16(text, false, false);
    // The odd sizes cut UTF-16 units in half, and size 1 does so with every unit.
    for (int chunk : {1, 2, 3, 5, 7, 64}) {
        TrickleDevice d8(latin, chunk);
        EXPECT_EQ(readAll(d8, TCharacterSet::ANSI, true), expected) << chunk;
        TrickleDevice d16(le, chunk);
        EXPECT_EQ(readAll(d16, TCharacterSet::UnicodeLH, true), expected) << chunk;
    }

    // Across the real 64 KB blocks, a CR LF pair split by the block end included.
    QByteArray big;
    std::vector<Line> bigExpected;
    int n = 0;
    // The changing lengths move the line ends to ever new offsets within a block. For n = 100 the
    // value is "100" four times, as 100 % 97 is 3.
    while (big.size() < 3 * TLineReader::BlockSize) {
        const QByteArray value = QByteArray::number(n).repeated(1 + n % 97);
        ++n;
        big += "2 CONC " + value + "\r\n";
        bigExpected.push_back({2, 52, "CONC", QString::fromLatin1(value)});
    }
    EXPECT_EQ(readBytes(big), bigExpected);
    EXPECT_EQ(readBytes(utf16(QString::fromLatin1(big), true, true)), bigExpected);
}

TEST(GedcomLines, PushBackReturnsTheLineOnce)
{
    QBuffer buffer;
    buffer.setData("0 HEAD\n1 SOUR Zolt\n2 VERS 1\n0 TRLR\n");
    buffer.open(QIODevice::ReadOnly);
    TGedReadContext c;
    BeginGEDCOMRead(c, &buffer);
    take(c);
    const Line sour = take(c);
    // The line number counts lines of the file and not calls: taking the pushed-back line again
    // leaves it at 2.
    EXPECT_EQ(c.GEDCOMLineNumber, 2);
    PushBackGEDCOMLine(c);
    PushBackGEDCOMLine(c); // no further effect
    EXPECT_EQ(take(c), sour);
    EXPECT_EQ(c.GEDCOMLineNumber, 2);
    EXPECT_EQ(LastGEDCOMLineLevel(c), 1);

    int level = 0;
    QByteArray tag;
    quint8 code = 0;
    QString value;
    // Carries on behind the line that was returned, so a second push-back must not have queued
    // SOUR twice.
    ReadGEDCOMLineText(c, level, tag, code, value);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(tag, "VERS");
    EXPECT_EQ(code, tagVERS);
    EXPECT_EQ(value, u"1"_qs);
    EXPECT_EQ(take(c), kTrlr);
    EXPECT_EQ(c.GEDCOMLineNumber, 4);
}

// -------------------------------------------------------- encodings and files

TEST(GedcomLines, EncodingByTheFirstBytes)
{
    // The starts with a zero byte are built with an explicit length, since a plain literal would
    // end at that byte. Two bytes are needed to recognise unmarked UTF-16, so a lone "0" counts as
    // 8-bit. The skip is the length of the mark.
    const struct {
        QByteArray start;
        TCharacterSet encoding;
        int skip;
    } cases[] = {
        {"0 HEAD", TCharacterSet::Some8bit, 0},
        {QByteArray("\x00\x30", 2), TCharacterSet::UnicodeHL, 0},
        {QByteArray("\x30\x00", 2), TCharacterSet::UnicodeLH, 0},
        {"\xFE\xFF", TCharacterSet::UnicodeHL, 2},
        {"\xFF\xFE", TCharacterSet::UnicodeLH, 2},
        {"\xEF\xBB\xBF", TCharacterSet::UTF8, 3},
        {"Hello", TCharacterSet::Some8bit, 0},
        {"0", TCharacterSet::Some8bit, 0},
        {"", TCharacterSet::Some8bit, 0},
    };
    for (const auto &c : cases) {
        // Starts at -1 so that the expected 0 shows that the function sets it even when there is
        // no mark.
        int skip = -1;
        EXPECT_EQ(DetectGEDCOMEncoding(c.start, skip), c.encoding) << c.start.toHex().data();
        EXPECT_EQ(skip, c.skip);
    }
}

TEST(GedcomLines, EncodingSamples)
{
    const std::vector<Line> unicodeHeader = {{0, 103, "HEAD", ""},
                                             {1, 98, "GEDC", ""},
                                             {2, 231, "VERS", "5.5.1"},
                                             {1, 39, "CHAR", "UNICODE"},
                                             {0, 223, "TRLR", ""}};
    for (const char *name :
         {"encoding/utf16be_bom.ged", "encoding/utf16be_nobom.ged", "encoding/utf16le_bom.ged",
          "encoding/utf16le_nobom.ged", "encoding/utf8_bom.ged"})
        EXPECT_EQ(readFile(gedcomSample(QString::fromLatin1(name))), unicodeHeader) << name;

    // Gives the value of the first line with this tag. The "(none)" keeps a missing tag apart from
    // one with an empty value.
    const auto valueOf = [](const std::vector<Line> &lines, const char *tag) {
        for (const Line &l : lines)
            if (l.tag == tag) return l.value;
        return u"(none)"_qs;
    };
    // The encoding is forced because the first bytes of plain 8-bit text say no more than
    // Some8bit.
    const auto ansel = [&](const char *name) {
        return readFile(gedcomSample(QString::fromLatin1(name)), TCharacterSet::ANSEL, true);
    };
    // ANSEL writes a diacritic before its letter and Unicode after it, so the ring has to come out
    // behind the "o".
    EXPECT_EQ(valueOf(ansel("encoding/ansel_specified.ged"), "TEXT"),
              u"a \u00deo\u030arn in my side"_qs);
    // A diacritic with nothing after it is kept, as over a blank.
    EXPECT_EQ(valueOf(ansel("encoding/ansel_specified_malformed_atend.ged"), "SOME"), u"t`"_qs);
    // No blank before the bad bytes: they are part of the tag, which stays as read.
    const std::vector<Line> badchar = ansel("encoding/ansel_specified_malformed_badchar.ged");
    ASSERT_GE(badchar.size(), 5u);
    EXPECT_EQ(badchar[4].tag, QByteArray("MACRON\xC2\xAF"));
    // Decoded as ANSEL, C2 is the sign U+2117, while AF has no character there and becomes "?".
    EXPECT_EQ(DecodeGEDCOMText(TCharacterSet::ANSEL, badchar[4].tag), u"MACRON\u2117?"_qs);
    EXPECT_EQ(valueOf(ansel("encoding/ansel_specified_malformed_stacked.ged"), "SOME"),
              u"tea\u0309\u0309"_qs);

    const auto utf8 = [&](const char *name) {
        return readFile(gedcomSample(QString::fromLatin1(name)), TCharacterSet::UTF8, true);
    };
    // Bytes that are no UTF-8 are read as letters of Windows-1252, what is UTF-8 stays
    // so, and a NUL byte is dropped.
    EXPECT_EQ(valueOf(utf8("encoding/utf8_bom_malformed.ged"), "MALFORMED"),
              u"h\u00ea\u00a9\u00e9r"_qs);
    EXPECT_EQ(valueOf(utf8("encoding/utf8_specified_malformed.ged"), "MALFORMED"),
              u"h\u00c3\u00a9r\u00e9"_qs);
    const std::vector<Line> noNewline = utf8("encoding/utf8_assumedversion_malformed.ged");
    ASSERT_FALSE(noNewline.empty());
    EXPECT_EQ(noNewline.back(), kTrlr);
    EXPECT_EQ(valueOf(noNewline, "TEXT"), u"h\u00c33\u00a9r\u00e9"_qs);

    EXPECT_EQ(readFile(gedcomSample(u"encoding/not_ged.ged"_qs)),
              (std::vector<Line>{{10, 0, "", u"Hello, world!"_qs}}));
}

TEST(GedcomLines, SameFileInThreeEncodings)
{
    // Only the CHAR line tells them apart.
    std::vector<Line> utf8 = readFile(gedcomSample(u"gedcom555/555SAMPLE.GED"_qs));
    ASSERT_EQ(utf8.size(), 97u);
    EXPECT_EQ(utf8[5], (Line{1, tagCHAR, "CHAR", u"UTF-8"_qs}));
    utf8[5].value = u"UNICODE"_qs;
    EXPECT_EQ(readFile(gedcomSample(u"gedcom555/555SAMPLE16BE.GED"_qs)), utf8);
    EXPECT_EQ(readFile(gedcomSample(u"gedcom555/555SAMPLE16LE.GED"_qs)), utf8);

    // CR-only and CR LF line ends read alike.
    const std::vector<Line> cr = readFile(gedcomSample(u"torture/TGC55C.ged"_qs));
    EXPECT_EQ(cr.size(), 2197u);
    EXPECT_EQ(readFile(gedcomSample(u"torture/TGC55CLF.ged"_qs)), cr);
}

TEST(GedcomLines, AnselTortureFileSurvivesReadingAndWriting)
{
    QFile raw(gedcomSample(u"torture/TGC55C.ged"_qs));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The file ends its lines with CR alone, so raw line i and parsed line i are the same line as
    // long as the reader skips none.
    const QList<QByteArray> rawLines = raw.readAll().split('\r');
    const std::vector<Line> lines =
        readFile(gedcomSample(u"torture/TGC55C.ged"_qs), TCharacterSet::ANSEL, true);
    ASSERT_EQ(lines.size(), 2197u);

    // Every value written back as ANSEL gives its bytes again, except the forms that
    // read as plain letters: E7 over "i", CD and CE.
    std::vector<std::string> changed;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArray &line = rawLines[qsizetype(i)];
        // The value starts behind the second blank: in "1 NAME John" the blanks are at 1 and 6, so
        // it begins at 7. Without a second blank the search gives -1 and the value is empty.
        const qsizetype afterTag = line.indexOf(' ', line.indexOf(' ') + 1);
        const QByteArray value = afterTag < 0 ? QByteArray() : line.mid(afterTag + 1);
        // Lines of level 0 are left out because their value may be the id, which stands before the
        // tag in the raw line and not behind it.
        if (lines[i].level != 0 && UnicodeToAnsel(lines[i].value) != value)
            changed.push_back(value.toStdString());
    }
    EXPECT_EQ(changed.size(), 3u);
    for (const std::string &v : changed)
        EXPECT_TRUE(v.find("\xe7i") != std::string::npos || v.find("(\xcd)") != std::string::npos ||
                    v.find("(\xce)") != std::string::npos)
            << v;
}

// ----------------------------------------------------------------- progress

class RecordingProgress : public IGEDCOMProgress
{
public:
    std::vector<std::pair<int, bool>> steps;
    void SetGEDCOMProgress(int position, bool show) override { steps.emplace_back(position, show); }
};

TEST(GedcomLines, ProgressEvery8192Lines)
{
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += "1 NOTE abcdefghij\n";
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);

    RecordingProgress bar;
    RecordingProgress taskbar;
    // The clock is held half a second after the start time, so the result does not depend on how
    // fast the test runs.
    const QDateTime start(QDate(2024, 5, 1), QTime(12, 0));
    zolt::Clock::setSource([start] { return start.addMSecs(500); });
    TGedReadContext c;
    c.ProgressControl = &bar;
    c.ProgressTaskbar = &taskbar;
    c.ProgressStartTime = zolt::dateTimeToSerial(start);
    BeginGEDCOMRead(c, &buffer);
    // 20000 lines pass 8192 and 16384 but not 24576, hence two steps.
    for (int i = 0; i < 20000; ++i)
        ReadGEDCOMLine(c);
    // Must come before ASSERT_EQ, which may leave the test early and would let the fixed clock
    // reach later tests.
    zolt::Clock::setSource({});

    // Before line 8192 three blocks of 64 KB of the 360000 bytes were read (55 %),
    // before line 16384 five (91 %). The reading phase shows 0.9 of that.
    ASSERT_EQ(bar.steps.size(), 2u);
    // Three blocks are 196608 bytes, 54.6 % of the file, taken as 55 first: 0.9 times 55 is 49.5
    // and shows as 50, whereas 0.9 times 54.6 would round to 49.
    EXPECT_EQ(bar.steps[0], std::make_pair(50, true));
    EXPECT_EQ(bar.steps[1], std::make_pair(82, true));
    EXPECT_EQ(taskbar.steps, bar.steps);
}

} // namespace
