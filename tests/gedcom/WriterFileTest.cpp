/*
 * Tests the GEDCOM writer at two levels. The line functions of TGEDCOMOutput write to a temporary
 * file whose bytes are compared, and WriteGEDCOMFile is run on small trees and judged by the files
 * in a temporary folder, the hold on the target and the fields of the tree. The whole-file fixture
 * fixes clock, program version and producer, so that headers are predictable; a fixture derived
 * from it adds an old version, a backup and a hold, which a failed save must leave alone. Version,
 * producer, stream factory, hold and thread settings are global, so they are put back after use.
 */
#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "gedcom/GEDCOMfileWriteLines.h"
#include "gedcom/GEDCOMfileWriteRecords.h"
#include "model/CachedFiles.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/Language.h"
#include "model/TreeFixture.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"

#include "common/TestData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// GoogleTest finds this overload through the namespace of the argument's type. QString is in the
// global namespace, so the function must stand outside the unnamed one; without it a failed
// comparison would not show the string as plain text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

using zolt::test::gedcomSample;

// Uses EXPECT because ASSERT returns without a value and does not compile in a function that
// returns one. If the file cannot be opened, the result is empty and the caller's comparison fails
// too.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A failed ASSERT leaves only this function; the calling test runs on. The bytes are on disk once
// f is destroyed and thereby closed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// "a", CR LF, "b", CR LF splits into "a", "b" and an empty rest, which is taken off and checked.
// Empty input gives an empty list, which is how the tests see that nothing was written. A lone LF
// would stay inside its line.
QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends with CR LF";
    return lines;
}

// ------------------------------------------------------------- line writers

// Runs write with an output to a file and returns the file's bytes.
class LineWriterTest : public ::testing::Test
{
public:
    // The order matters: End() finishes the output, Close() finishes the stream, and only then is
    // the file read. Reading earlier could miss lines that are still held in memory.
    template <class F> QByteArray capture(TCharacterSet encoding, F &&write)
    {
        const QString path = dir.filePath(QStringLiteral("lines.ged"));
        {
            TWriteCachedFileStream stream(path);
            TGEDCOMOutput out(stream, encoding);
            write(out);
            out.End();
            stream.Close();
        }
        return readFile(path);
    }
    // No header is written here, so there is no BOM to strip, unlike in the whole-file tests,
    // which drop three bytes first.
    template <class F> QStringList lines(F &&write)
    {
        return linesOf(capture(TCharacterSet::UTF8, write));
    }

    QTemporaryDir dir;
};

QString repeat(QChar c, int n)
{
    return QString(n, c);
}

// Joins CONC pieces (the part after "CONC ") onto the first line's value.
QString joinConc(const QStringList &lines, qsizetype valueStart)
{
    // value(0) yields an empty string when nothing was written, where at(0) would not be allowed.
    // The prefix is seven characters only while the continuation level has one digit, so values
    // joined here must start at level 1.
    QString value = lines.value(0).mid(valueStart);
    for (qsizetype i = 1; i < lines.size(); ++i)
        value += lines.at(i).mid(QStringLiteral("2 CONC ").size());
    return value;
}

// QString counts UTF-16 units, so this one character has size 2. The piece sizes below depend on
// that.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one surrogate pair

struct ValueCase {
    const char *name;
    QString value;
    QList<int> pieceSizes; // value characters on each line
};

TEST_F(LineWriterTest, LongValuesSplitIntoConcLinesOf245)
{
    const QString a244 = repeat(u'a', 244);
    // In "blank at the cut" the 245th character is the blank. A cut after it ends a line with a
    // blank, a cut before it starts one, so the first piece ends after 243 and the rest is "a",
    // the blank and ten "b": 12. In "blank after the cut" one step back is enough: 244, then "a
    // b". For the pair, a cut after 245 would fall between its halves, so 244 stay and 2 + 1
    // follow.
    const QList<ValueCase> cases = {
        {"245 characters fit one line", repeat(u'x', 245), {245}},
        {"246 put one into CONC", repeat(u'x', 246), {245, 1}},
        {"600 give 245, 245, 110", repeat(u'x', 600), {245, 245, 110}},
        // The fixed cut would leave a blank at a line end: the cut moves into the word.
        {"blank at the cut", a244 + u' ' + repeat(u'b', 10), {243, 12}},
        {"blank after the cut", repeat(u'a', 245) + u' ' + u'b', {244, 3}},
        {"surrogate pair at the cut", a244 + kEmoji + u'y', {244, 3}},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList out =
            lines([&](TGEDCOMOutput &out) { out.WriteGEDCOMValue(1, u"PAGE", c.value); });
        // Stops the case here on a mismatch, since the loops below use the line number as index
        // into pieceSizes.
        ASSERT_EQ(out.size(), c.pieceSizes.size());
        EXPECT_TRUE(out.first().startsWith(QStringLiteral("1 PAGE ")));
        for (qsizetype i = 1; i < out.size(); ++i)
            EXPECT_TRUE(out.at(i).startsWith(QStringLiteral("2 CONC "))) << i;
        for (qsizetype i = 0; i < out.size(); ++i)
            EXPECT_EQ(out.at(i).size() - 7, c.pieceSizes.at(i)) << i; // "1 PAGE ", "2 CONC "
        EXPECT_EQ(joinConc(out, 7), c.value);
    }
    // An empty value still writes its tag, and without a blank after it.
    EXPECT_EQ(lines([&](TGEDCOMOutput &out) { out.WriteGEDCOMValue(3, u"PAGE", u""); }),
              QStringList{"3 PAGE"});
}

struct TextCase {
    const char *name;
    QStringList text;
    QStringList expected;
};

TEST_F(LineWriterTest, TextLinesWrapAtWidth70)
{
    // Pieces of a text hold at most 69 characters, and as with long values no cut may touch a
    // blank. In the first string a cut after 69 would start the next line with the blank at 70, so
    // it moves into the word: seven "b" stay and one goes on.
    const QString a60 = repeat(u'a', 60);
    // 70th character a blank, a word ending at 69: cut after 68.
    const QString blankAt70 = a60 + u' ' + repeat(u'b', 8) + u' ' + repeat(u'c', 20);
    // 69th character a blank: the piece must not end with it.
    const QString blankAt69 = repeat(u'a', 68) + u' ' + repeat(u'b', 10);
    // With the blank at 69, cuts after 69 and after 68 both touch it, so 67 "a" stay and "a" with
    // the blank and ten "b" follow. An empty first line still gives the bare tag when a later line
    // has content. Leading blanks survive: "   third" follows the one separating blank, which
    // makes four in the expected line.
    const QList<TextCase> cases = {
        {"69 characters whole", {repeat(u'x', 69)}, {"1 TEXT " + repeat(u'x', 69)}},
        {"70 characters: 69 and 1",
         {repeat(u'x', 70)},
         {"1 TEXT " + repeat(u'x', 69), "2 CONC x"}},
        {"blank at 70",
         {blankAt70},
         {"1 TEXT " + a60 + " " + repeat(u'b', 7), "2 CONC b " + repeat(u'c', 20)}},
        {"blank at 69",
         {blankAt69},
         {"1 TEXT " + repeat(u'a', 67), "2 CONC a " + repeat(u'b', 10)}},
        {"surrogate pair at the cut",
         {repeat(u'a', 68) + kEmoji + "bbbbb"},
         {"1 TEXT " + repeat(u'a', 68), "2 CONC " + kEmoji + "bbbbb"}},
        {"further lines as CONT, empty ones bare",
         {"", "second", "", "   third"},
         {"1 TEXT", "2 CONT second", "2 CONT", "2 CONT    third"}},
        {"all blank: nothing, not even the tag", {"  ", "", " "}, {}},
        {"empty list: nothing", {}, {}},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines([&](TGEDCOMOutput &out) { out.WriteGEDCOMText(1, u"TEXT", c.text); }),
                  c.expected);
    }
}

TEST_F(LineWriterTest, LinesAreCutAt250CharactersAndEncoded)
{
    // 250 characters after level and blank, even when UTF-8 needs more bytes.
    const QByteArray utf8 = capture(TCharacterSet::UTF8, [](TGEDCOMOutput &out) {
        // The limit counts characters, not bytes: 250 of the 300 remain, and they take 500 bytes
        // in UTF-8.
        out.WriteGEDCOMLine(2, QString(300, QChar(0xE4)));
    });
    EXPECT_EQ(utf8, "2 " + QString(250, QChar(0xE4)).toUtf8() + "\r\n");
    // The cut does not split a surrogate pair.
    const QByteArray pair = capture(TCharacterSet::UTF8, [&](TGEDCOMOutput &out) {
        // 249 characters and a pair make 251 units. Cutting at 250 would keep half of the pair, so
        // the pair is dropped whole and 249 remain.
        out.WriteGEDCOMLine(0, repeat(u'x', 249) + kEmoji);
    });
    EXPECT_EQ(pair, "0 " + QByteArray(249, 'x') + "\r\n");

    const QString text = QStringLiteral("NAME J\u00FCrgen \u0141uk");
    // MACRoman output comes out in the ANSI form: U+00FC is the single byte FC, and U+0141 has no
    // byte there and turns into "?".
    EXPECT_EQ(
        capture(TCharacterSet::MACRoman, [&](TGEDCOMOutput &out) { out.WriteGEDCOMLine(1, text); }),
        "1 NAME J\xFCrgen ?uk\r\n");
    // ANSEL writes the mark before its letter, so E8 stands in front of "u", and it has a byte of
    // its own, A1, for U+0141.
    EXPECT_EQ(
        capture(TCharacterSet::ANSEL, [&](TGEDCOMOutput &out) { out.WriteGEDCOMLine(1, text); }),
        "1 NAME J\xE8urgen \xA1uk\r\n");
    // A request for UTF-16 is written as UTF-8, here as in a whole file.
    EXPECT_EQ(capture(TCharacterSet::UnicodeHL,
                      [&](TGEDCOMOutput &out) { out.WriteGEDCOMLine(1, text); }),
              "1 NAME " + text.mid(5).toUtf8() + "\r\n");
}

struct PartsCase {
    const char *name;
    int level;
    QString tag;
    QByteArray latin1; // between tag and value
    QString value;
};

// The parts of a line are encoded one after the other; the result must be the line
// their joined text gives, cut, pairs and all, in every encoding.
TEST_F(LineWriterTest, LinePartsWriteTheLineOfTheirJoinedText)
{
    // The two halves of the character in kEmoji, kept apart so that a case can place them in
    // different parts or leave one without its partner.
    const QString high(QChar(0xD83D)), low(QChar(0xDE00));
    // The cut applies to the sum of the parts: "NOTE " and "@N1@ " take 10 characters, so 240 of
    // the 300 "z" fit. In the next case 5 + 244 leaves room for one unit, which is too little for
    // the pair. The Latin-1 literal is split after \xE9 because the "1" behind it would otherwise
    // be read as a further hex digit.
    const QList<PartsCase> cases = {
        {"tag and value", 1, "PLAC ", {}, QStringLiteral("K\u00F6ln, Hof")},
        {"Latin-1 beyond ASCII", 0, {}, "@I\xE9" "1@", " INDI"},
        {"joined text over 250 is cut", 2, "NOTE ", "@N1@ ", repeat(u'z', 300)},
        {"cut before a pair", 2, "NOTE ", {}, repeat(u'z', 244) + kEmoji},
        {"pair split between parts", 1, "TITL a" + high, {}, low + "b"},
        {"lone halves", 1, "TITL " + low, {}, "x" + high},
        {"empty parts", 3, {}, {}, {}},
    };
    for (const TCharacterSet encoding :
         {TCharacterSet::UTF8, TCharacterSet::ANSEL, TCharacterSet::ANSI}) {
        for (const PartsCase &c : cases) {
            SCOPED_TRACE(c.name);
            const QByteArray parts = capture(encoding, [&](TGEDCOMOutput &out) {
                out.WriteGEDCOMLineParts(c.level, {c.tag, QLatin1StringView(c.latin1), c.value});
            });
            // The expected bytes come from the one-string function, whose cut and encodings are
            // checked against fixed bytes in the test before. This test therefore only shows that
            // both ways agree.
            const QByteArray joined = capture(encoding, [&](TGEDCOMOutput &out) {
                out.WriteGEDCOMLine(c.level, c.tag + QString::fromLatin1(c.latin1) + c.value);
            });
            EXPECT_EQ(parts, joined) << int(encoding);
        }
    }
    // A half without its partner has no UTF-8 form: the replacement character.
    const QString loneHigh = high + QStringLiteral("b");
    // EF BF BD is U+FFFD in UTF-8. The literal is broken before "b", since "b" is a hex digit and
    // would be read as part of the escape.
    EXPECT_EQ(capture(TCharacterSet::UTF8,
                      [&](TGEDCOMOutput &out) {
                          out.WriteGEDCOMLineParts(1, {u"A ", loneHigh});
                      }),
              "1 A \xEF\xBF\xBD"
              "b\r\n");
}

// Runs of ASCII are copied in blocks; every position of a wider character inside
// and after such a run must come out as plain UTF-8.
TEST_F(LineWriterTest, Utf8AroundRunsOfAscii)
{
    // One character for each UTF-8 length: U+00E9 takes two bytes, U+20AC three and the emoji
    // four. U+007F is the last one-byte character, right at the edge of the ASCII range.
    const QList<QString> wide = {QString(QChar(0xE9)), QString(QChar(0x20AC)), kEmoji,
                                 QString(QChar(0x7F))};
    for (const QString &w : wide) {
        // The first wide character moves through a run of 19 letters. At 7 the text is seven "a",
        // the character, twelve "b" and the character again, so starts and ends of runs fall on
        // changing offsets.
        for (int at = 0; at < 20; ++at) {
            const QString text = repeat(u'a', at) + w + repeat(u'b', 19 - at) + w;
            EXPECT_EQ(capture(TCharacterSet::UTF8,
                              [&](TGEDCOMOutput &out) { out.WriteGEDCOMLine(0, text); }),
                      "0 " + text.toUtf8() + "\r\n")
                << at;
        }
    }
}

TEST_F(LineWriterTest, DecimalsHaveTwoPlacesAndAPoint)
{
    // -3.456 shows rounding rather than cutting off, as it gives -3.46. 1e20 shows that no
    // exponent form and no digit grouping is used.
    const QList<std::pair<double, QString>> cases = {
        {0, "1 _EXP 0.00"},         {12.5, "1 _EXP 12.50"},
        {-3.456, "1 _EXP -3.46"},   {1234567.891, "1 _EXP 1234567.89"},
        {1e20, "1 _EXP 100000000000000000000.00"},
    };
    for (const auto &[number, expected] : cases)
        EXPECT_EQ(lines([&](TGEDCOMOutput &out) { out.WriteGEDCOMDecimal(1, u"_EXP", number); }),
                  QStringList{expected});
    // A huge number is written out, never garbage; the line cut keeps it to 250.
    const QStringList huge =
        lines([&](TGEDCOMOutput &out) { out.WriteGEDCOMDecimal(1, u"_EXP", 1e300); });
    // 1e300 has 301 digits, and with ".00" and "_EXP " the line text comes to 309 characters. The
    // general line cut leaves 250 of them behind the "1 ", which makes 252.
    ASSERT_EQ(huge.size(), 1);
    EXPECT_TRUE(huge.first().startsWith(QStringLiteral("1 _EXP 1000000")));
    EXPECT_EQ(huge.first().size(), 2 + 250);
}

// Values of real files, written as long values and as texts and read back with
// the reader, come back unchanged, and no CONC cut is next to a blank.
TEST_F(LineWriterTest, RealValuesRoundTripThroughTheReader)
{
    for (const char *sample : {"samples/royal92.ged", "gedcom555/555SAMPLE16LE.GED",
                               "samples/bourbon.ged", "samples/allged.ged"}) {
        SCOPED_TRACE(sample);
        QFile in(gedcomSample(QString::fromLatin1(sample)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        TGedReadContext source;
        // The reader is used only to gather real values in file order; tags and levels are
        // dropped.
        BeginGEDCOMRead(source, &in);
        QStringList values;
        while (!source.eof())
            values.append(ReadGEDCOMLine(source).value.toString());
        ASSERT_GT(values.size(), 20);

        // Long values from runs of consecutive values; texts from 5-line groups.
        QStringList longValues;
        QList<QStringList> texts;
        // Steps through whole groups of 40 values and ignores a shorter rest: 100 values give two
        // groups. Each group gives one long value and one text of five lines.
        for (qsizetype i = 0; i + 40 <= values.size(); i += 40) {
            longValues.append(values.mid(i, 40).join(u' '));
            texts.append(values.mid(i, 5));
            texts.last().first() = values.mid(i + 5, 12).join(u' '); // a long first line
        }
        // The long values are all written before the first text. The loop that reads them back
        // relies on this: once a TEXT line has come, each later CONC belongs to a text.
        const QByteArray bytes = capture(TCharacterSet::UTF8, [&](TGEDCOMOutput &out) {
            for (const QString &v : std::as_const(longValues))
                out.WriteGEDCOMValue(1, u"NOTE", v);
            for (const QStringList &t : std::as_const(texts))
                out.WriteGEDCOMText(1, u"TEXT", t);
        });

        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TGedReadContext back;
        BeginGEDCOMRead(back, &buffer);
        // Nothing in these bytes names their encoding, so it is set by hand before the first line
        // is read.
        back.encoding = TCharacterSet::UTF8; // no BOM, no header
        QStringList gotValues;
        QList<QStringList> gotTexts;
        QString previous;
        bool inText = false;
        // Rebuilds what was written: NOTE and TEXT start a new entry, CONT adds a line to the last
        // text, and CONC is joined without a separator to whatever came last.
        while (!back.eof()) {
            const TGEDCOMLine &l = ReadGEDCOMLine(back);
            const QString v = l.value.toString();
            if (l.tagCode == tagNOTE) {
                gotValues.append(v);
            } else if (l.tagCode == tagTEXT) {
                inText = true;
                gotTexts.append({v});
            } else if (l.tagCode == tagCONT) {
                gotTexts.last().append(v);
            } else if (l.tagCode == tagCONC) {
                // previous holds the value of the line just before, so both sides of the cut are
                // seen. "Ham" and "burg" pass; "Ham " and "burg" fail, because a program that
                // trims line ends would lose the blank.
                const bool blankCut = (!previous.isEmpty() && previous.back() == u' ') ||
                                      v.startsWith(u' ');
                // If both pieces consist of blanks, there is no cut that avoids one, so that case
                // is let through.
                const bool allBlank = (previous + v).trimmed().isEmpty();
                EXPECT_FALSE(blankCut && !allBlank) << v.toStdString();
                (inText ? gotTexts.last().last() : gotValues.last()) += v;
            } else {
                // The writer was given nothing but NOTE and TEXT, so another tag means that a line
                // was broken in the wrong place.
                ADD_FAILURE() << "unexpected tag " << l.tag.toByteArray().toStdString();
            }
            previous = v;
        }
        // A text whose lines are all blank is not written at all.
        QList<QStringList> expectedTexts;
        for (const QStringList &t : std::as_const(texts))
            if (!t.join(QString()).trimmed().isEmpty()) expectedTexts.append(t);
        // Element by element: the whole lists would drown the difference.
        ASSERT_EQ(gotValues.size(), longValues.size());
        for (qsizetype i = 0; i < gotValues.size(); ++i)
            ASSERT_EQ(gotValues.at(i), longValues.at(i)) << i;
        ASSERT_EQ(gotTexts.size(), expectedTexts.size());
        for (qsizetype i = 0; i < gotTexts.size(); ++i)
            ASSERT_EQ(gotTexts.at(i), expectedTexts.at(i)) << i;
    }
}

// --------------------------------------------------------------- whole file

struct RecordingProgress : IGEDCOMProgress {
    // Positions in the order they were reported; the second argument is ignored.
    QList<int> positions;
    void SetGEDCOMProgress(int position, bool) override { positions.append(position); }
};

// Runs each test on the tree that TreeTest provides, with a target name in a fresh temporary
// folder. Results are judged from outside: bytes, folder content and hold.
class FileWriterTest : public zolt::test::TreeTest
{
public:
    // The base comes first, as it provides the tree. The old values of the globals are saved
    // before they are replaced, so that TearDown can put them back.
    void SetUp() override
    {
        TreeTest::SetUp();
        savedVersion = ProgramVersion;
        savedProducer = GEDCOMProducer;
        ProgramVersion = QStringLiteral("1.2.3");
        GEDCOMProducer = TGEDCOMProducer{};
        // A fixed time gives "5 MAR 2024" and "14:03:07" in the headers and makes two writes of
        // the same tree comparable byte for byte.
        zolt::Clock::setSource([] {
            return QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7));
        });
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath(QStringLiteral("family.ged"));
    }
    void TearDown() override
    {
        // A factory set by a test may hold references to that test's local variables, so it must
        // not outlive the test. The hold is dropped as well, since the next test works in another
        // folder.
        SetGEDCOMOutputStreamFactory({});
        UnlockGEDCOMFile();
        ProgramVersion = savedVersion;
        GEDCOMProducer = savedProducer;
        TreeTest::TearDown();
    }

    // Writes the current tree without progress controls. The defaults give a UTF-8 file of the
    // whole tree that is not held afterwards.
    TGEDCOMFileHold save(const QString &name, TCharacterSet encoding = TCharacterSet::UTF8,
                         bool wholeTree = true, bool keepLocked = false)
    {
        return WriteGEDCOMFile(name, nullptr, nullptr, wholeTree, false, false, false,
                               keepLocked, encoding);
    }
    // Hidden entries and folders are listed too, so a temporary file left by a save shows up in
    // the comparison. Sorting by name makes the expected lists stable.
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                          QDir::Hidden, QDir::Name);
    }
    // Tries to take the hold itself and gives it back at once, so the question leaves no trace. A
    // hold taken through another handle in this same process refuses it too, which is what lets
    // one test play both sides.
    static bool heldByAnother(const QString &path)
    {
        const zolt::FileHandle h = zolt::fileHold(path);
        if (!h.isValid()) return true;
        zolt::fileClose(h);
        return false;
    }

    QTemporaryDir dir;
    QString target;
    QString savedVersion;
    TGEDCOMProducer savedProducer;
};

// The header of a UTF-8 save of family.ged with the fixture's clock, version and default producer.
// FILE carries the name without its folder.
const QStringList kHeader = {
    "0 HEAD",          "1 SOUR ZOLT",        "2 VERS 1.2.3", "2 NAME Zolt!",
    "2 CORP Quor",     "1 DEST ZOLT",        "1 DATE 5 MAR 2024",
    "2 TIME 14:03:07", "1 CHAR UTF-8",       "1 SUBM @SUBM@", "1 FILE family.ged",
    "1 GEDC",          "2 VERS 5.5.1",       "2 FORM LINEAGE-LINKED",
};

TEST_F(FileWriterTest, EmptyTreeGivesHeaderSubmitterAndTrailer)
{
    EXPECT_EQ(save(target), TGEDCOMFileHold::NotAsked);
    const QByteArray bytes = readFile(target);
    // The BOM takes three bytes; mid(3) drops them before the lines are compared. GEDfilesize
    // further down counts them, as it must equal the size on disk.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList expected =
        kHeader + QStringList{"0 @SUBM@ SUBM", "1 NAME unknown", "0 TRLR"};
    EXPECT_EQ(linesOf(bytes.mid(3)), expected);
    EXPECT_EQ(tree->GEDfilesize, bytes.size());
    EXPECT_EQ(tree->FileCreationDate, zolt::Clock::now());
    // One entry only: no temporary file is left, and there is no backup since nothing was
    // replaced.
    EXPECT_EQ(files(), QStringList{"family.ged"});
    EXPECT_FALSE(IsGEDCOMFileLocked());
}

TEST_F(FileWriterTest, HeaderNamesProducerHomePersonAndSubmitter)
{
    GEDCOMProducer = {"Quor", "Street 1", "12345 Town", "Country", "https://example.org"};
    // A new person enters the current tree by itself. This one takes I1, so the home person gets
    // I2 and the test can tell a real id from a fixed first one.
    new TIndividual;
    tree->SetHomeIndividual(new TIndividual);
    auto *sub = new TSubmitter;
    tree->FileSubmitter = sub;
    sub->Name = QStringLiteral(" Erika Muster ");
    sub->SetAutomatedRecordID(QStringLiteral("R7"));
    TGedUID uid{};
    uid[0] = 0xAB;
    sub->AddUID(uid);

    save(target);
    const QStringList out = linesOf(readFile(target).mid(3));
    const QStringList producer = {"2 CORP Quor", "3 ADDR Street 1", "4 CONT 12345 Town",
                                  "4 CONT Country", "3 WWW https://example.org"};
    // The producer block starts at the fifth line, where kHeader has only its CORP line. The first
    // address line becomes ADDR and each further one a CONT below it.
    EXPECT_EQ(out.mid(4, 5), producer);
    EXPECT_TRUE(out.contains(QStringLiteral("1 _HOME @I2@")));
    const qsizetype subm = out.indexOf(QStringLiteral("0 @SUBM@ SUBM"));
    ASSERT_GE(subm, 0);
    // Whether a name is blank is judged on the trimmed text, but what is written keeps its blanks.
    // Both halves of the rule are checked here and below.
    EXPECT_EQ(out.at(subm + 1), "1 NAME  Erika Muster "); // written untrimmed
    EXPECT_TRUE(out.contains(QStringLiteral("1 RIN R7")));
    EXPECT_TRUE(out.contains("1 _UID " + QString::fromLatin1(sub->GetUIDHex(0))));
    EXPECT_EQ(out.last(), "0 TRLR");

    // A blank name is unknown; the rest of the submitter still follows.
    sub->Name = QStringLiteral("  ");
    save(target);
    const QStringList again = linesOf(readFile(target).mid(3));
    EXPECT_EQ(again.at(again.indexOf(QStringLiteral("0 @SUBM@ SUBM")) + 1), "1 NAME unknown");
    EXPECT_TRUE(again.contains(QStringLiteral("1 RIN R7")));
}

TEST_F(FileWriterTest, EncodingsReduceToAnsiAnselOrUtf8)
{
    auto *sub = new TSubmitter;
    tree->FileSubmitter = sub;
    sub->Name = QStringLiteral("J\u00FCrgen");
    // Six requests end in three results: MACRoman, DOS and ASCII become ANSI, ANSEL stays, and
    // both UTF-16 orders become UTF-8. The same letter shows which one was used: FC, E8 before
    // "u", or C3 BC.
    const struct {
        TCharacterSet requested;
        const char *charLine;
        QByteArray bom;
        QByteArray name;
    } cases[] = {
        {TCharacterSet::MACRoman, "1 CHAR ANSI", "", "1 NAME J\xFCrgen"},
        {TCharacterSet::DOS, "1 CHAR ANSI", "", "1 NAME J\xFCrgen"},
        {TCharacterSet::ASCII, "1 CHAR ANSI", "", "1 NAME J\xFCrgen"},
        {TCharacterSet::ANSEL, "1 CHAR ANSEL", "", "1 NAME J\xE8urgen"},
        {TCharacterSet::UnicodeLH, "1 CHAR UTF-8", "\xEF\xBB\xBF", "1 NAME J\xC3\xBCrgen"},
        {TCharacterSet::UnicodeHL, "1 CHAR UTF-8", "\xEF\xBB\xBF", "1 NAME J\xC3\xBCrgen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.charLine);
        save(target, c.requested);
        const QByteArray bytes = readFile(target);
        // The BOM is expected for UTF-8 only. With an empty one the check demands that the file
        // begins with the header directly.
        EXPECT_TRUE(bytes.startsWith(c.bom + "0 HEAD\r\n"));
        EXPECT_TRUE(bytes.contains(QByteArray("\r\n") + c.charLine + "\r\n"));
        EXPECT_TRUE(bytes.contains("\r\n" + c.name + "\r\n"));
    }
}

// A tree that is not the current one is written as itself: the same bytes as when
// it is current, with nothing taken from or left in the current tree.
TEST_F(FileWriterTest, ATreeThatIsNotCurrentIsWrittenAsItself)
{
    // The current tree knows a place of the same name elsewhere.
    TLocation *elsewhere = tree->Locations.GetItemByName(QStringLiteral("Hamburg"));
    // A wrong latitude on purpose: if the writer looked up Hamburg in the current tree, the file
    // would show this value instead of N53.5.
    elsewhere->latitude = -10.5f;
    new TIndividual;

    auto *other = new TFamTree;
    // New records go to the current tree, so the other one has to be current while it is filled.
    // It is switched back before the write under test.
    SetCurrentTree(other);
    TLocation *hamburg = other->Locations.GetItemByName(QStringLiteral("Hamburg"));
    hamburg->latitude = 53.5f;
    hamburg->longitude = 10.0f;
    auto *anna = new TIndividual;
    anna->SetName(QStringLiteral("Anna /Roth/"));
    anna->AddUID(TGedUID{1});
    // The event is tied to the location by its name alone; the coordinates in the file must then
    // come from the location of that name in the same tree.
    addEvent(anna, evBIRT, 1850, 3, 12)->place.name = hamburg->name;
    auto *ben = new TIndividual;
    ben->SetName(QStringLiteral("Ben /Roth/"));
    ben->AddUID(TGedUID{2});
    addFamily(ben, anna)->AddUID(TGedUID{3});
    auto *note = new TNote;
    note->Text = {QStringLiteral("A note")};
    anna->AddNote(note);
    auto *source = new TSource;
    source->Abbr = QStringLiteral("KB");
    auto *citation = new TSourceCit;
    citation->SetSource(source);
    anna->AddSourceCit(citation);
    other->SetHomeIndividual(anna);
    SetCurrentTree(tree);

    // Both files are called family.ged and lie in different folders, because the header contains
    // the file name and other names would make the bytes differ.
    const QString apart = dir.filePath(QStringLiteral("apart/family.ged"));
    const QString current = dir.filePath(QStringLiteral("current/family.ged"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("apart")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("current")));
    WriteGEDCOMFile(*other, apart, nullptr, nullptr, true, false, false, false, false,
                    TCharacterSet::UTF8);
    EXPECT_EQ(CurrentTree(), tree);
    // The current tree must show no trace of the write: its size is untouched, and its location of
    // the same name has received no export record.
    EXPECT_EQ(tree->GEDfilesize, 0);
    EXPECT_EQ(elsewhere->xrec, nullptr);
    SetCurrentTree(other);
    save(current);
    SetCurrentTree(tree);

    const QByteArray bytes = readFile(apart);
    EXPECT_EQ(bytes, readFile(current));
    EXPECT_EQ(other->GEDfilesize, bytes.size());
    const QStringList lines = linesOf(bytes.mid(3));
    EXPECT_TRUE(lines.contains(QStringLiteral("1 _HOME @I1@")));
    const qsizetype place = lines.indexOf(QStringLiteral("2 PLAC Hamburg"));
    ASSERT_GE(place, 0);
    EXPECT_EQ(lines.mid(place + 1, 4),
              (QStringList{"3 MAP", "4 LATI N53.5", "4 LONG E10", "3 _LOC @L1@"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("0 @F1@ FAM")));
    EXPECT_TRUE(lines.contains(QStringLiteral("0 @N1@ NOTE A note")));
    EXPECT_TRUE(lines.contains(QStringLiteral("0 @S1@ SOUR")));
    // The fixture's tree is made current again after the other is deleted, so that TearDown works
    // on a living tree.
    delete other;
    SetCurrentTree(tree);
}

TEST_F(FileWriterTest, IdsAreNumberedPerKindAndExportModesEnd)
{
    // A selection: persons 2 and 3 of 3, notes 1 and 3, media all but the one
    // being added.
    auto *p1 = new TIndividual;
    auto *p2 = new TIndividual;
    auto *p3 = new TIndividual;
    // Only marked persons are part of the selection. p1 stays unmarked, so p2 and p3 are numbered
    // I1 and I2 and the home person p3 appears as @I2@.
    p2->PrepareForExport();
    p3->PrepareForExport();
    tree->SetHomeIndividual(p3);
    auto *fam = addFamily(p2, p3);
    fam->export_tag = true;
    TNote *notes[3] = {new TNote, new TNote, new TNote};
    notes[0]->data.export_tag = notes[2]->data.export_tag = true;
    notes[1]->data.export_id = "@N9@"; // left from an earlier write
    auto *m1 = new TMultimedia;
    // The id "@TEMPORARY@" marks a medium that is still being added. It keeps that id and uses up
    // no number, so the next medium is O2 and not O3.
    auto *busy = new TMultimedia(QByteArrayLiteral("@TEMPORARY@"));
    auto *m2 = new TMultimedia;
    auto *src = new TSource;
    auto *unmarked = new TSource;
    src->export_tag = true;
    tree->GEDfilesize = 77;

    save(target, TCharacterSet::UTF8, /*wholeTree=*/false);
    EXPECT_TRUE(linesOf(readFile(target).mid(3)).contains(QStringLiteral("1 _HOME @I2@")));
    EXPECT_EQ(notes[0]->data.export_id, "@N1@");
    // The second note is not selected, so its old id must be cleared; left in place, it could be
    // taken for an id of this write. The third note becomes N2, as numbers count selected records
    // only.
    EXPECT_EQ(notes[1]->data.export_id, "");
    EXPECT_EQ(notes[2]->data.export_id, "@N2@");
    EXPECT_EQ(m1->xref_id, "@O1@");
    EXPECT_EQ(busy->xref_id, "@TEMPORARY@");
    EXPECT_EQ(m2->xref_id, "@O2@");
    ASSERT_TRUE(src->xrec);
    EXPECT_EQ(src->xrec->xref_id, "@S1@");
    EXPECT_TRUE(!unmarked->xrec || unmarked->xrec->xref_id.isEmpty());
    // A selection leaves the tree's file facts alone.
    EXPECT_EQ(tree->GEDfilesize, 77);
    for (TIndividual *p : {p1, p2, p3})
        EXPECT_FALSE(p->IsExporting());
    EXPECT_EQ(fam->xrec, nullptr);
    // The source still has its export record after the write, unlike the family, whose xrec is
    // null again. The test ends that state itself.
    src->XREFdone();
}

TEST_F(FileWriterTest, ProgressIsReportedEvery1000Records)
{
    for (int i = 0; i < 2500; ++i)
        new TIndividual;
    RecordingProgress control, taskbar;
    WriteGEDCOMFile(target, &control, &taskbar, true, false, false, false, false,
                    TCharacterSet::UTF8);
    // Total 2501: the counter starts at 1 and reaches 1000 and 2000.
    EXPECT_EQ(control.positions, (QList<int>{39, 79, 100}));
    EXPECT_EQ(taskbar.positions, control.positions);
}

TEST_F(FileWriterTest, SavingKeepsThePreviousVersionAsBackup)
{
    writeFile(target, "first version\r\n");
    writeFile(target + ".backup", "an old backup\r\n");
    save(target);
    // The old backup is replaced by the version that was current until now; only one earlier
    // version is kept.
    EXPECT_EQ(readFile(target + ".backup"), "first version\r\n");
    const QByteArray second = readFile(target);
    EXPECT_TRUE(second.endsWith("0 TRLR\r\n"));

    save(target, TCharacterSet::ANSEL);
    // The backup is the earlier file byte for byte, still in UTF-8 although the new version is
    // ANSEL.
    EXPECT_EQ(readFile(target + ".backup"), second);
    EXPECT_EQ(files(), (QStringList{"family.ged", "family.ged.backup"}));

    // A new name gets no backup.
    save(dir.filePath(QStringLiteral("other.ged")));
    EXPECT_EQ(files(), (QStringList{"family.ged", "family.ged.backup", "other.ged"}));
}

TEST_F(FileWriterTest, KeepLockedHoldsTheNewFileAndReleasesTheOldHold)
{
    const QString other = dir.filePath(QStringLiteral("other.ged"));
    writeFile(other, "held\r\n");
    writeFile(target, "old\r\n");
    // Another file is held at first, to show that the hold moves: after the save it is on target,
    // and other is free again.
    ASSERT_TRUE(HoldGEDCOMFile(other));

    EXPECT_EQ(save(target, TCharacterSet::UTF8, true, /*keepLocked=*/true),
              TGEDCOMFileHold::Held);
    EXPECT_EQ(HeldGEDCOMFileName, target);
    EXPECT_TRUE(heldByAnother(target));
    EXPECT_FALSE(zolt::fileCreate(target).isValid()); // no other writer gets in
    EXPECT_FALSE(heldByAnother(other));

    // Saving the held file again holds the new version, not the backup.
    EXPECT_EQ(save(target, TCharacterSet::UTF8, true, true), TGEDCOMFileHold::Held);
    // The old version now carries the backup name. A hold that stayed with the old file would show
    // up there, so both names are asked.
    EXPECT_TRUE(heldByAnother(target));
    EXPECT_FALSE(heldByAnother(target + ".backup"));
    EXPECT_TRUE(readFile(target + ".backup").endsWith("0 TRLR\r\n"));

    // An export over the held file keeps the hold on the file, not on its backup.
    EXPECT_EQ(save(target, TCharacterSet::UTF8, false, false), TGEDCOMFileHold::Held);
    EXPECT_TRUE(heldByAnother(target));
    EXPECT_FALSE(heldByAnother(target + ".backup"));
}

// A read-only file is replaced by a read-only new version, which cannot be held:
// the save stands, and nothing is recorded as held.
TEST_F(FileWriterTest, ANewVersionThatCannotBeHeldIsStillSaved)
{
    writeFile(target, "old\r\n");
    ASSERT_TRUE(HoldGEDCOMFile(target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup);
    // A user such as root can write to the file whatever its modes say, so the new version could
    // be held and the case would not arise.
    if (QFileInfo(target).isWritable()) GTEST_SKIP() << "running with rights that ignore modes";

    EXPECT_EQ(save(target, TCharacterSet::UTF8, true, true), TGEDCOMFileHold::NotHeld);
    // The modes are compared with the mask 0x7077, which covers owner, group and others and leaves
    // out Qt's separate bits for the current user.
    EXPECT_TRUE(readFile(target).endsWith("0 TRLR\r\n"));
    // The new version keeps the old one's modes (owner, group, others).
    EXPECT_EQ(QFileInfo(target).permissions() & QFileDevice::Permissions(0x7077),
              QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_FALSE(IsGEDCOMFileLocked());
    EXPECT_EQ(HeldGEDCOMFileName, QString());
}

// A write that formats its records on worker threads, in pieces of a few records,
// gives the bytes, the losses and the refusals of a write on one thread.
TEST_F(FileWriterTest, WorkerThreadsWriteWhatOneThreadWrites)
{
    const TGEDCOMWriteThreads saved = GEDCOMWriteThreads();
    // Restores the thread settings in a destructor, so they are put back on each way out of the
    // test, including an exception or a failed ASSERT.
    struct TRestore {
        TGEDCOMWriteThreads saved;
        ~TRestore() { SetGEDCOMWriteThreads(saved); }
    } restore{saved};
    QList<TIndividual *> persons;
    // Persons 4, 13, 22 and 31 have a letter that ANSI lacks, and 6, 19 and 32 an id too long for
    // a line, so losses and cuts are spread over the pieces. Each group of three makes a family,
    // the third being the child; 40 persons give 13 families, and the last person stays alone.
    for (int i = 0; i < 40; ++i) {
        auto *p = new TIndividual;
        const QString last = QStringLiteral("B%1").arg(i);
        p->SetName((i % 9 == 4 ? QStringLiteral("\u0141ukasz /") : QStringLiteral("Anna /")) +
                   last + u'/');
        if (i % 13 == 6) p->SetAutomatedRecordID(QString(300, u'7')); // cut to one line
        persons.append(p);
        if (i % 3 == 2) {
            TFamily *fam = addFamily(persons[i - 2], persons[i - 1]);
            addChild(fam, p);
        }
    }
    const auto writeWith = [&](TGEDCOMWriteThreads threads, TCharacterSet encoding) {
        SetGEDCOMWriteThreads(threads);
        TGEDCOMWriteReport report;
        // The callback keeps a copy of the report and accepts the losses, so the file is written
        // and can be compared.
        WriteGEDCOMFile(*tree, target, nullptr, nullptr, true, false, false, false, false,
                        encoding, nullptr, [&report](const TGEDCOMWriteReport &r) {
                            report = r;
                            return true;
                        });
        return std::pair{readFile(target), report};
    };
    for (const TCharacterSet encoding : {TCharacterSet::ANSI, TCharacterSet::UTF8}) {
        SCOPED_TRACE(int(encoding));
        const auto [alone, aloneReport] = writeWith({1}, encoding);
        EXPECT_GT(aloneReport.Cut, 0);
        // Pieces of one record, of three, and of more than the 40 persons. The "first" fields are
        // the delicate ones: pieces may be finished out of order, but the first loss must be the
        // one earliest in the file.
        for (const int piece : {1, 3, 100}) {
            const auto [spread, spreadReport] = writeWith({4, 1, piece}, encoding);
            // Compared as a truth value, so a failure prints the piece size and not two whole
            // files.
            EXPECT_TRUE(spread == alone) << piece;
            EXPECT_EQ(spreadReport.Cut, aloneReport.Cut);
            EXPECT_EQ(spreadReport.FirstCutTag, aloneReport.FirstCutTag);
            EXPECT_EQ(spreadReport.FirstCutRecord, aloneReport.FirstCutRecord);
            EXPECT_EQ(spreadReport.Unencodable, aloneReport.Unencodable);
            EXPECT_EQ(spreadReport.FirstUnencodable, aloneReport.FirstUnencodable);
            EXPECT_EQ(spreadReport.FirstUnencodableRecord, aloneReport.FirstUnencodableRecord);
        }
    }

    // The stream refuses the lines of the fourth person: the refusal names that person
    // however the records were formatted.
    SetGEDCOMOutputStreamFactory([](const QString &name, zolt::FileHandle h, int cache) {
        struct TRefusing : TWriteCachedFileStream {
            using TWriteCachedFileStream::TWriteCachedFileStream;
            qint64 Write(const void *buffer, qint64 count) override
            {
                // The closing slash keeps the match to one person: "/B3/" is not found in "/B30/"
                // or "/B31/". Returning 0 tells the writer that nothing was taken.
                if (QByteArrayView(static_cast<const char *>(buffer), count).contains("/B3/"))
                    return 0;
                return TWriteCachedFileStream::Write(buffer, count);
            }
        };
        return std::make_unique<TRefusing>(name, cache, h);
    });
    // Once on a single thread and once spread over pieces of two records, so the refused line
    // shares its piece with another person.
    for (const TGEDCOMWriteThreads threads : {TGEDCOMWriteThreads{1}, TGEDCOMWriteThreads{4, 1, 2}}) {
        SetGEDCOMWriteThreads(threads);
        try {
            save(target);
            ADD_FAILURE() << "the save did not fail";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Error writing individual record for \"Anna B3\" :Could not "
                                   "write the GEDCOM file");
        }
    }
}

// Every failure leaves the file and its backup as they were, no new file behind,
// the hold and the tree's file facts unchanged, and no person in export mode.
class FailedSaveTest : public FileWriterTest
{
public:
    // Size 13 and date 1.0 are values that a real save would not set, so a change to either is
    // noticed. The hold is taken last, on the finished file.
    void SetUp() override
    {
        FileWriterTest::SetUp();
        writeFile(target, "old version\r\n");
        writeFile(target + ".backup", "old backup\r\n");
        person = new TIndividual;
        tree->GEDfilesize = 13;
        tree->FileCreationDate = 1.0;
        ASSERT_TRUE(HoldGEDCOMFile(target));
    }
    // Asks for a whole tree that stays locked, which is the save that would change the most: file,
    // backup, hold and the tree's fields. It then checks each of them, after making sure that the
    // message contains the given part.
    void expectFailure(const char *messagePart)
    {
        try {
            save(target, TCharacterSet::UTF8, true, true);
            ADD_FAILURE() << "the save did not fail";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(messagePart), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(target), "old version\r\n");
        EXPECT_EQ(readFile(target + ".backup"), "old backup\r\n");
        EXPECT_EQ(files(), (QStringList{"family.ged", "family.ged.backup"}));
        EXPECT_EQ(HeldGEDCOMFileName, target);
        EXPECT_TRUE(heldByAnother(target));
        EXPECT_EQ(tree->GEDfilesize, 13);
        EXPECT_EQ(tree->FileCreationDate, 1.0);
        EXPECT_FALSE(person->IsExporting());
    }

    TIndividual *person = nullptr;
};

// Accepts the header, then refuses to take more.
class RefusingStream : public TWriteCachedFileStream
{
public:
    using TWriteCachedFileStream::TWriteCachedFileStream;
    qint64 Write(const void *buffer, qint64 count) override
    {
        // A block is refused whole if it would go past byte 200: at position 150, 40 bytes are
        // taken and 60 are not.
        if (Position() + count > 200) return 0;
        return TWriteCachedFileStream::Write(buffer, count);
    }
};

TEST_F(FailedSaveTest, RefusedWrite)
{
    SetGEDCOMOutputStreamFactory([](const QString &name, zolt::FileHandle h, int cache) {
        return std::make_unique<RefusingStream>(name, cache, h);
    });
    expectFailure("Could not write the GEDCOM file");
}

// Every write is taken into the cache; the disk is full when it is written out.
// Refuses the block that holds the person record.
class RefusingRecordStream : public TWriteCachedFileStream
{
public:
    using TWriteCachedFileStream::TWriteCachedFileStream;
    qint64 Write(const void *buffer, qint64 count) override
    {
        // Looks for the end of a person's first line, "0 @I1@ INDI". Nothing in the header
        // matches, so the refusal falls on the person and not on an earlier record.
        if (QByteArrayView(static_cast<const char *>(buffer), count).contains(" INDI\r\n"))
            return 0;
        return TWriteCachedFileStream::Write(buffer, count);
    }
};

// Lines reach the stream in blocks, but a refusal is still reported with its record.
TEST_F(FailedSaveTest, RefusedRecordIsNamed)
{
    person->SetName(QStringLiteral("Anna /Roth/"));
    SetGEDCOMOutputStreamFactory([](const QString &name, zolt::FileHandle h, int cache) {
        return std::make_unique<RefusingRecordStream>(name, cache, h);
    });
    // The person's name is reported without the slashes around the surname, followed by the cause.
    expectFailure("Error writing individual record for \"Anna Roth\" :Could not write the "
                  "GEDCOM file");
}

TEST_F(FailedSaveTest, DiskFullWhenTheStreamCloses)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    zolt::FileHandle full;
    SetGEDCOMOutputStreamFactory([&full](const QString &, zolt::FileHandle, int cache) {
        // /dev/full accepts being opened, but writes to it fail with "no space". The stream gets
        // this handle instead of the one for the new file; it is kept outside the lambda, because
        // the test opened it and closes it at the end.
        full = zolt::fileCreate(QStringLiteral("/dev/full"));
        return std::make_unique<TWriteCachedFileStream>(QStringLiteral("/dev/full"), cache,
                                                        full);
    });
    expectFailure("No space left on device");
    ASSERT_TRUE(full.isValid());
    zolt::fileClose(full);
}

TEST_F(FailedSaveTest, BackupCannotBeReplaced)
{
    // The backup's name is taken by a folder with something in it.
    QFile::remove(target + ".backup");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("family.ged.backup/inside")));
    // Does not use expectFailure(), which reads the backup as a file; here that name is a folder.
    try {
        save(target, TCharacterSet::UTF8, true, true);
        ADD_FAILURE() << "the save did not fail";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot keep the previous version of family.ged"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(readFile(target), "old version\r\n");
    EXPECT_EQ(files(), (QStringList{"family.ged", "family.ged.backup"}));
    EXPECT_TRUE(heldByAnother(target));
}

TEST_F(FailedSaveTest, ReadOnlyFolder)
{
    // The new version is made as a new file beside the target, so without the right to write in
    // the folder the save fails at its first step.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool ignored = QFileInfo(dir.path()).isWritable();
    if (!ignored) expectFailure("Cannot create a new file in");
    // The rights come back before the skip, as GTEST_SKIP leaves the test at once and the
    // temporary folder could not be emptied without them.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (ignored) GTEST_SKIP() << "running with rights that ignore modes";
}

TEST_F(FileWriterTest, AFolderIsNeverReplaced)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("family.ged")));
    EXPECT_THROW(save(target), std::runtime_error);
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(files(), QStringList{"family.ged"});
}

// A tree kept elsewhere and reached through a link: the link stays, the file it
// leads to gets the new version and keeps its backup beside it.
TEST_F(FileWriterTest, SavingThroughALinkReplacesTheFileItLeadsTo)
{
    const QString real = dir.filePath(QStringLiteral("kept/real.ged"));
    QDir().mkpath(QFileInfo(real).absolutePath());
    writeFile(real, "old version\r\n");
    // The link is relative, so it is resolved from the folder it lies in and not from the working
    // directory.
    ASSERT_EQ(::symlink("kept/real.ged", QFile::encodeName(target).constData()), 0);

    EXPECT_EQ(save(target, TCharacterSet::UTF8, true, /*keepLocked=*/true), TGEDCOMFileHold::Held);
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_TRUE(readFile(real).endsWith("0 TRLR\r\n"));
    EXPECT_EQ(readFile(real + ".backup"), "old version\r\n");
    // Beside the link there is only the folder "kept": neither the backup nor a temporary file may
    // be put next to the link.
    EXPECT_EQ(files(), (QStringList{"family.ged", "kept"}));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("kept"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"real.ged", "real.ged.backup"}));
    EXPECT_TRUE(heldByAnother(real));

    // The next save through the link still reaches the same file.
    const QByteArray first = readFile(real);
    // A second round shows that the first save left the link pointing at the name, which the new
    // version has taken over.
    EXPECT_EQ(save(target, TCharacterSet::UTF8, true, true), TGEDCOMFileHold::Held);
    EXPECT_EQ(readFile(real + ".backup"), first);
    EXPECT_TRUE(QFileInfo(target).isSymLink());
}

// A device or FIFO chosen as the name is never renamed nor replaced; the save is
// refused with its own message, since no backup could be kept.
TEST_F(FileWriterTest, ADeviceOrFifoIsRefusedAndStaysWhatItIs)
{
    // makedev(1, 3) is the null device on Linux; for the FIFO the number has no meaning and is
    // ignored.
    struct Node {
        const char *name;
        mode_t mode;
    } const nodes[] = {{"pipe.ged", S_IFIFO | 0600}, {"null.ged", S_IFCHR | 0666}};
    for (const Node &n : nodes) {
        SCOPED_TRACE(n.name);
        const QString path = dir.filePath(QLatin1String(n.name));
        if (::mknod(QFile::encodeName(path).constData(), n.mode, makedev(1, 3)) != 0) {
            // Only root makes device nodes; the FIFO covers the rest.
            std::cout << "[  NOTE    ] " << n.name << " not made (not root): skipped\n";
            continue;
        }
        try {
            save(path);
            ADD_FAILURE() << "saved into a special file";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), GetText(36790).arg(path));
        }
        // lstat looks at the entry itself and does not follow a link. Only the type bits are
        // compared, since the umask may have changed the permissions.
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, n.mode & S_IFMT);
        EXPECT_FALSE(QFileInfo::exists(path + ".backup"));
        // Each node is removed after its checks, so the folder must be empty at the end; a
        // temporary file left by a refused save would remain.
        QFile::remove(path);
    }
    EXPECT_EQ(files(), QStringList());
}

// A file that another instance holds is not replaced, even when its name was
// chosen before that instance opened it.
TEST_F(FileWriterTest, AFileHeldByAnotherInstanceIsNotReplaced)
{
    writeFile(target, "theirs\r\n");
    // Taken directly and not through HoldGEDCOMFile, so the writer has no record of it and must
    // treat the hold as another's.
    const zolt::FileHandle other = zolt::fileHold(target);
    ASSERT_TRUE(other.isValid());
    try {
        save(target);
        ADD_FAILURE() << "replaced a held file";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), GetText(36791).arg(target));
    }
    EXPECT_EQ(readFile(target), "theirs\r\n");
    EXPECT_EQ(files(), QStringList{"family.ged"});
    // With the hold given back, the same save goes through, which shows that the hold alone was
    // the reason for the refusal.
    zolt::fileClose(other);
    save(target);
    EXPECT_TRUE(readFile(target).endsWith("0 TRLR\r\n"));
}

TEST(WrittenMediaNameTest, NamesInTheFilesFolderAreRelativeToIt)
{
    // A relative name starts from treeFolder: "pics/a.jpg" in /home/u/tree is
    // /home/u/tree/pics/a.jpg, written in full for a file in /home/u/copy and as "tree/pics/a.jpg"
    // for one in /home/u. Without a tree folder it stays as it is. ".." is resolved before folders
    // are compared, and a match must end at a folder boundary, so /home/u/treasure is not inside
    // /home/u/tree. Web addresses and Windows paths pass unchanged.
    const struct {
        const char *name, *treeFolder, *fileFolder, *written;
    } cases[] = {
        {"/home/u/tree/pics/a.jpg", "", "/home/u/tree", "pics/a.jpg"},        // first save: no folder before
        {"/home/u/tree/a.jpg", "/home/u/tree", "/home/u/tree", "a.jpg"},
        {"/home/u/tree/../tree/b.jpg", "", "/home/u/tree/", "b.jpg"},
        {"/home/u/treasure/a.jpg", "", "/home/u/tree", "/home/u/treasure/a.jpg"}, // a name that only begins alike
        {"/home/u/other/a.jpg", "/home/u/tree", "/home/u/tree", "/home/u/other/a.jpg"},
        {"pics/a.jpg", "/home/u/tree", "/home/u/tree", "pics/a.jpg"},
        {"pics/a.jpg", "/home/u/tree", "/home/u/copy", "/home/u/tree/pics/a.jpg"}, // saved elsewhere
        {"pics/a.jpg", "/home/u/tree", "/home/u", "tree/pics/a.jpg"},
        {"pics/a.jpg", "", "/home/u/tree", "pics/a.jpg"},
        {"C:\\Fotos\\a.jpg", "/home/u/tree", "/home/u/copy", "C:\\Fotos\\a.jpg"},
        {"https://example.org/a.jpg", "", "/home/u/tree", "https://example.org/a.jpg"},
        {"", "", "/home/u/tree", ""},
        {"/home/u/tree/a.jpg", "", "", "/home/u/tree/a.jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WrittenMediaName(QString::fromUtf8(c.name), QString::fromUtf8(c.treeFolder),
                                   QString::fromUtf8(c.fileFolder)),
                  QString::fromUtf8(c.written))
            << c.name << " from " << c.treeFolder << " into " << c.fileFolder;
}

// Media added before the first save are named from the folder the tree is then
// saved in; a link keeps its address.
TEST_F(FileWriterTest, MediaOfANewTreeAreWrittenRelativeToItsFirstFolder)
{
    tree->GEDfilename = QStringLiteral("\\unnamed");
    const struct {
        QString file, format;
    } media[] = {{dir.filePath(QStringLiteral("pics/a.jpg")), QStringLiteral("JPG")},
                 {QStringLiteral("/elsewhere/b.jpg"), QStringLiteral("JPG")},
                 {QStringLiteral("https://example.org/c"), QStringLiteral("URL")}};
    for (const auto &m : media) {
        TMultimedia *medium = AddFromFile(tree->Multimedias, m.file, tree);
        // A medium with the id "@TEMPORARY@" is passed over when ids are given out, so these get a
        // different one and count as finished.
        medium->xref_id = QByteArrayLiteral("@ADDED@");
        medium->format = m.format;
    }
    save(target);
    QStringList names;
    // The BOM is not cut off here: it could only affect the first line, and only lines that begin
    // with "1 FILE " are picked.
    for (const QString &line : linesOf(readFile(target)))
        if (line.startsWith(QStringLiteral("1 FILE "))) names.append(line.mid(7));
    // The first is the header's own file name.
    EXPECT_EQ(names, (QStringList{"family.ged", "pics/a.jpg", "/elsewhere/b.jpg", "https://example.org/c"}));
}

TEST_F(FileWriterTest, TheLeftoverOfAKilledSaveIsRemovedByTheNextSave)
{
    writeFile(target, "old\r\n");
    // The leftover bears the target's name between "~" and a random-looking part with ".tmp". The
    // exact folder list at the end shows that it is gone and that the normal backup was still
    // made.
    writeFile(dir.filePath(QStringLiteral("~family.ged.1b2c3d4e.tmp")), "0 HEAD\r\n1 CHAR UTF-8\r\n");
    save(target);
    EXPECT_EQ(files(), (QStringList{"family.ged", "family.ged.backup"}));
}

} // namespace

// Characters the encoding lacks are counted, with the first of them, and a write
// whose losses are declined leaves the target, its backup and the tree as they were.
TEST_F(FileWriterTest, LossesAreAskedAboutBeforeTheFileIsReplaced)
{
    auto *sub = new TSubmitter;
    tree->FileSubmitter = sub;
    sub->Name = QStringLiteral("\u0141ukasz /\u0418\u0432\u0430\u043D\u043E\u0432/ J\u00FCrgen \U0001F600");
    // The name has U+0141, six Cyrillic letters and an emoji. ANSI lacks all of these: 1 + 6 + 1 =
    // 8, the emoji counting once although it is two units. ANSEL has U+0141, so 7 are lost and the
    // first is U+0418.
    const struct {
        TCharacterSet encoding;
        qsizetype lost;
        QString first;
    } cases[] = {
        {TCharacterSet::ANSI, 8, QStringLiteral("\u0141")},
        {TCharacterSet::ANSEL, 7, QStringLiteral("\u0418")},
        {TCharacterSet::UTF8, 0, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.encoding));
        // Each round starts from an old file without a backup, so a backup found afterwards was
        // made in that round.
        writeFile(target, "old\r\n");
        QFile::remove(target + ".backup");
        const qint32 size = tree->GEDfilesize;
        int asked = 0;
        TGEDCOMWriteReport seen;
        const auto decline = [&](const TGEDCOMWriteReport &l) {
            ++asked;
            seen = l;
            return false;
        };
        const TGEDCOMFileHold hold = WriteGEDCOMFile(*tree, target, nullptr, nullptr, true, false, false, false,
                                                     false, c.encoding, nullptr, decline);
        // The question is put only when something is lost. In the UTF-8 round the declining
        // callback is never called, so the file is written.
        EXPECT_EQ(asked, c.lost > 0 ? 1 : 0);
        EXPECT_EQ(seen.Unencodable, c.lost);
        EXPECT_EQ(seen.FirstUnencodable, c.first);
        if (c.lost > 0) {
            EXPECT_EQ(hold, TGEDCOMFileHold::Cancelled);
            EXPECT_EQ(readFile(target), "old\r\n");
            EXPECT_EQ(files(), QStringList{"family.ged"});
            EXPECT_EQ(tree->GEDfilesize, size);
            // Accepted, the file is written with "?" in their place.
            qsizetype lost = 0;
            EXPECT_EQ(WriteGEDCOMFile(*tree, target, nullptr, nullptr, true, false, false, false, false,
                                      c.encoding, &lost, [](const TGEDCOMWriteReport &) { return true; }),
                      TGEDCOMFileHold::NotAsked);
            EXPECT_EQ(lost, c.lost);
            EXPECT_TRUE(readFile(target).contains("/\?\?\?\?\?\?/"));
            EXPECT_EQ(readFile(target + ".backup"), "old\r\n");
        } else {
            EXPECT_EQ(hold, TGEDCOMFileHold::NotAsked);
            EXPECT_TRUE(readFile(target).contains("\u0418\u0432\u0430\u043D\u043E\u0432"));
        }
    }
}
