/*
 * Feeds known text to the line reader, the GEDCOM line splitter, the Latin-1 case functions and
 * the wildcard matcher and compares what comes back. The reader is driven in a fixed order: Reset
 * binds a device, ReadNextBlock loads the first block, then ReadLine delivers lines until eof.
 * readAll wraps that order for the tests that only look at the lines, while the percent and error
 * tests drive the reader themselves. The other functions are checked mostly through tables that
 * pair an input with its expected results.
 */
#include "model/StringTools.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// All lines ReadLine delivers from data, read through a buffer device.
QList<QByteArray> readAll(const QByteArray &data, bool *eofAfterLast = nullptr)
{
    // QBuffer works on this array through the pointer and does not own it, so copy has to outlive
    // dev.
    QByteArray copy = data;
    QBuffer dev(&copy);
    dev.open(QIODevice::ReadOnly);
    TLineReader r;
    r.Reset(&dev);
    ReadNextBlock(r);
    QList<QByteArray> lines;
    QByteArray line;
    while (!r.eof) {
        // A false return stores nothing; otherwise the text left from the round before would be
        // appended twice.
        if (!ReadLine(r, line)) break;
        lines.append(line);
        // The zero byte behind the text matters because SplitGEDCOMLine takes a bare char pointer
        // without a length.
        EXPECT_EQ(line.constData()[line.size()], '\0');
    }
    if (eofAfterLast) *eofAfterLast = r.eof;
    EXPECT_FALSE(ReadLine(r, line)); // nothing more, line untouched
    return lines;
}

} // namespace

// Blank lines vanish except at the very start: "a\n\n\r\n\nb\n\n" gives a and b, but "\na\n" gives
// an empty line and then a. Text after the last break still counts as a line, and an empty file
// yields none at all. In every case eof must be set once the lines are used up, since callers loop
// on it.
TEST(LineReader, LineEndsAndEmptyLines)
{
    struct Case {
        const char *name;
        QByteArray data;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"LF", "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n", {"0 HEAD", "1 CHAR UTF-8", "0 TRLR"}},
        {"CRLF", "0 HEAD\r\n1 CHAR UTF-8\r\n0 TRLR\r\n", {"0 HEAD", "1 CHAR UTF-8", "0 TRLR"}},
        {"CR", "0 HEAD\r1 CHAR UTF-8\r0 TRLR\r", {"0 HEAD", "1 CHAR UTF-8", "0 TRLR"}},
        {"LFCR", "a\n\rb\n\r", {"a", "b"}},
        {"no final break", "0 HEAD\n0 TRLR", {"0 HEAD", "0 TRLR"}},
        {"empty lines skipped", "a\n\n\r\n\nb\n\n", {"a", "b"}},
        {"empty first line kept", "\na\n", {"", "a"}},
        {"one line, no break", "x", {"x"}},
        {"empty file", "", {}},
    };
    for (const Case &c : cases) {
        bool eof = false;
        EXPECT_EQ(readAll(c.data, &eof), c.lines) << c.name;
        EXPECT_TRUE(eof) << c.name;
    }
}

TEST(LineReader, BlockBoundariesAndLongLines)
{
    // Line ends placed around every 64 KB boundary: CR LF split across two
    // blocks, a line that ends exactly at the boundary, and a line spanning blocks.
    const int B = TLineReader::BlockSize;
    for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        for (int shift = -2; shift <= 2; ++shift) {
            QByteArray data;
            QList<QByteArray> expected;
            // The first line break starts at offset B - 1 + shift. With CR LF and shift 0, the CR
            // is the last byte of the first block and the LF the first byte of the second; with
            // shift 1 the text itself fills the block exactly.
            const QByteArray first(B - 1 + shift, 'a');
            const QByteArray second(B + 300, 'b'); // spans a whole block
            const QByteArray third("1 NOTE end");
            for (const QByteArray &l : {first, second, third}) {
                data += l + eol;
                expected.append(l);
            }
            const QList<QByteArray> got = readAll(data);
            // Stops on a wrong count, because the loop below indexes expected by the size of got.
            ASSERT_EQ(got.size(), expected.size()) << shift;
            for (qsizetype i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], expected[i]) << "shift " << shift << " line " << i;
        }
    }

    // A 2,000-byte line is kept whole and the next line follows it.
    const QByteArray longLine = "2 CONC " + QByteArray(1993, 'x');
    EXPECT_EQ(readAll(longLine + "\n1 NOTE next\n"), (QList<QByteArray>{longLine, "1 NOTE next"}));
}

TEST(LineReader, PercentFollowsTheFilePosition)
{
    QTemporaryFile f;
    ASSERT_TRUE(f.open());
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += "1 NOTE line " + QByteArray::number(i) + "\r\n";
    f.write(data);
    // Writing left the position at the end of the file; without the seek the reader would find
    // nothing to read.
    f.seek(0);

    TLineReader r;
    r.Reset(&f);
    ReadNextBlock(r);
    // The percentage counts what was loaded from the file, not the lines delivered, so it is above
    // zero before the first ReadLine. The data has 368,890 bytes, and 6,553,600 / 368,890 = 17.77
    // rounds to 18.
    EXPECT_EQ(r.percent, quint8(std::nearbyint(65536.0 * 100 / data.size())));
    QByteArray line;
    int n = 0;
    int lastPercent = 0;
    while (!r.eof && ReadLine(r, line)) {
        EXPECT_GE(r.percent, lastPercent);
        lastPercent = r.percent;
        ++n;
    }
    EXPECT_EQ(n, 20000);
    // line still holds the last text because the loop ends without another line being stored in
    // it.
    EXPECT_EQ(line, "1 NOTE line 19999");
    EXPECT_EQ(r.percent, 100);
}

TEST(LineReader, ReadErrorsAreRaised)
{
    QFile closed(QStringLiteral("/nonexistent/zolt"));
    TLineReader r;
    r.Reset(&closed); // not open: read fails
    // A failed read must not look like an empty file, which simply ends with eof.
    EXPECT_THROW(ReadNextBlock(r), std::runtime_error);
}

// One or two digits, after optional blanks, are the level. Anything else, such as "123 NOTE x" or
// "-1 X", counts as continued text: level 10, an empty tag and the whole text in rest. Since "10
// NOTE x" also has level 10, only the empty tag tells the two apart. An id is moved to rest at
// level 0 only, with everything after it left unsplit in tag; "1 @X1@ y" keeps the id as its tag.
TEST(SplitGEDCOMLine, Table)
{
    struct Case {
        const char *line;
        int level;
        const char *tag;
        const char *rest;
    };
    const Case cases[] = {
        {"", 0, "", ""},
        {"0 HEAD", 0, "HEAD", ""},
        {"0 @I1@ INDI", 0, "INDI", "@I1@"},
        {"0 @N1@ NOTE first text line", 0, "NOTE first text line", "@N1@"},
        {"0 @I1@", 0, "", "@I1@"},
        {"1 NAME John /Doe/", 1, "NAME", "John /Doe/"},
        {"1 NAME  John", 1, "NAME", " John"},
        {"   2 DATE 1 JAN 1900", 2, "DATE", "1 JAN 1900"},
        {"2   DATE x", 2, "DATE", "x"},
        {"1 @X1@ y", 1, "@X1@", "y"},
        {"12 NOTE x", 12, "NOTE", "x"},
        {"10 NOTE x", 10, "NOTE", "x"},
        {"05 NAME a", 5, "NAME", "a"},
        {"1NAME x", 1, "NAME", "x"},
        {"1 NAME\tx y", 1, "NAME\tx", "y"},
        {"continued text", 10, "", "continued text"},
        {"  indented text", 10, "", "indented text"},
        {"-1 X", 10, "", "-1 X"},
        {"123 NOTE x", 10, "", "123 NOTE x"},
        {"   ", 10, "", ""},
    };
    for (const Case &c : cases) {
        // The split happens in place: tag and rest are zero-terminated pieces of this buffer, so
        // it must be writable and stay alive while they are compared.
        QByteArray buf(c.line);
        int level = -1;
        char *tag = nullptr;
        char *rest = nullptr;
        SplitGEDCOMLine(buf.data(), level, tag, rest);
        EXPECT_EQ(level, c.level) << c.line;
        EXPECT_STREQ(tag, c.tag) << c.line;
        EXPECT_STREQ(rest, c.rest) << c.line;
        // Both parts lie inside the line.
        EXPECT_TRUE(tag >= buf.data() && tag <= buf.data() + buf.size()) << c.line;
        EXPECT_TRUE(rest >= buf.data() && rest <= buf.data() + buf.size()) << c.line;
    }
}

// Only letters whose partner is also in Latin-1 change, so ß and ÿ have no capital here, × and ÷
// stay as they are, and ω is passed through. For the proper case, a digit, hyphen or apostrophe
// starts a new word ("1st" becomes "1St"), but ω does not: the m in "ωmega" stays small.
TEST(Latin1Case, Maps)
{
    struct Case {
        QString in, upper, lower, proper;
    };
    const Case cases[] = {
        {u"müller"_s, u"MÜLLER"_s, u"müller"_s, u"Müller"_s},
        {u"straße"_s, u"STRAßE"_s, u"straße"_s, u"Straße"_s},
        {u"JOHANN-GEORG o'NEILL"_s, u"JOHANN-GEORG O'NEILL"_s, u"johann-georg o'neill"_s,
         u"Johann-Georg O'Neill"_s},
        {u"1st ÀÞ×÷ÿ"_s, u"1ST ÀÞ×÷ÿ"_s, u"1st àþ×÷ÿ"_s, u"1St Àþ×÷ÿ"_s},
        {u"ωmega ÉCOLE"_s, u"ωMEGA ÉCOLE"_s, u"ωmega école"_s, u"ωmega École"_s},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UpperCaseLatin1(c.in), c.upper) << c.in.toStdString();
        EXPECT_EQ(LowerCaseLatin1(c.in), c.lower) << c.in.toStdString();
        EXPECT_EQ(ProperCaseLatin1(c.in), c.proper) << c.in.toStdString();
    }
}

// A pattern needs to cover only the start of the text, so "Schm" finds "Schmidt". Case is ignored,
// umlauts included. An empty pattern matches nothing, not even an empty text, while "*" matches
// that too. A closing dot is met by the end of the text or by more text, but the letters before it
// must all be there: "Joh." rejects "Jo".
TEST(WildcardMatch, Table)
{
    struct Case {
        const char16_t *text, *pattern;
        bool match;
    };
    const Case cases[] = {
        {u"Schmidt", u"S*dt", true},
        {u"Schmidt", u"Schm", true},
        {u"Schmidt", u"Schn", false},
        {u"Schmidt", u"", false},
        {u"", u"*", true},
        {u"", u"", false},
        {u"", u"A", false},
        {u"Johann", u"Joh.", true},
        {u"Johannes", u"Joh.", true},
        {u"Jo", u"Joh.", false},
        {u"Müller", u"M?ller", true},
        {u"Meller", u"m?LLER", true},
        {u"MÜLLER", u"müller", true},
        {u"Berlin-Mitte", u"Berlin", true},
        {u"Berlin", u"Berlin.", true},
        {u"Berlin", u"*lin.", true},
        {u"Berlin", u"*lix", false},
        {u"Ab", u"Ab?", true}, // "?" is satisfied at the end of the text
        {u"Ab", u"Ab??x", false},
        {u"Ab", u"A**", true},
        {u"Ab", u"*b.", true},
        {u"abc", u"a.c.", true},
        {u"abc", u"*?*", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromUtf16(c.text), QString::fromUtf16(c.pattern)), c.match)
            << QString::fromUtf16(c.text).toStdString() << " / "
            << QString::fromUtf16(c.pattern).toStdString();
}

TEST(WildcardMatch, PathologicalPatternsFinishAtOnce)
{
    const QString text = QString(4000, QLatin1Char('a'));
    QString pattern;
    for (int i = 0; i < 40; ++i)
        pattern += QStringLiteral("*a");
    // The naive recursion would not finish in the lifetime of the machine.
    EXPECT_FALSE(WildcardMatch(text, pattern + QStringLiteral("b.")));
    // The same forty stars can succeed, so the failure above comes from the missing b and not from
    // the length of the pattern.
    EXPECT_TRUE(WildcardMatch(text, pattern + QStringLiteral(".")));
}
