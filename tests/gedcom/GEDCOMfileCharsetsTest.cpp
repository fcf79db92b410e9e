/*
 * Compares the converters between GEDCOM byte encodings and UTF-16 text with tables of bytes and
 * the text they stand for. The cases call the converters directly, share no state and may run in
 * any order; small builders make the bytes and text, and hex dumps name the row that failed. A
 * table is run in both directions where bytes and characters pair off one to one, and in one
 * direction where several inputs end in the same output. Two sweeps move an insert through long
 * ASCII runs, because those converters handle such runs in blocks, and the ANSEL part crosses its
 * table of diacritics with the Latin letters.
 */
#include "gedcom/GEDCOMfileCharsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Takes ints, so that bytes above 0x7F can be written as plain numbers beside character literals.
// A zero is an ordinary byte here, whereas a QByteArray made from a string literal would end at
// it.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// The list holds UTF-16 units, not characters: one beyond the BMP is given as its two halves, and
// half of a pair can also stand alone, as the encoder cases need.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t c : list)
        s.append(QChar(c));
    return s;
}

// Four digits for each unit, so that combining marks, controls and lone surrogates can be told
// apart in a failure message.
std::string hex(const QString &s)
{
    std::string out;
    for (QChar c : s)
        out += QString::asprintf("%04X ", c.unicode()).toStdString();
    return out;
}

std::string hex(const QByteArray &b)
{
    return b.toHex(' ').toUpper().toStdString();
}

// The bytes and the text they decode to. A table that is also run backwards may hold no reduction,
// since the text must lead back to the same bytes.
struct DecodeCase {
    QByteArray in;
    QString out;
};

// ------------------------------------------------------------ 8-bit code pages

TEST(GedcomCharsets, AnsiIsWindows1252BothWays)
{
    // Windows-1252 differs from Latin-1 between 0x80 and 0x9F. It has no character at 0x81 and
    // 0x9D, so these become the controls U+0081 and U+009D and can be written back as they were.
    const DecodeCase cases[] = {
        {"A", u"A"_qs},
        {bytes({0x85}), units({0x2026})},
        {bytes({0x80}), units({0x20AC})},
        {bytes({0x92}), units({0x2019})},
        {bytes({0x93, 0x94}), units({0x201C, 0x201D})},
        {bytes({0x81, 0x9D}), units({0x0081, 0x009D})},
        {bytes({0xE4, 0xDF, 0xFF}), units({0x00E4, 0x00DF, 0x00FF})},
    };
    for (const DecodeCase &c : cases) {
        EXPECT_EQ(AnsiToUnicode(c.in), c.out) << hex(c.in);
        EXPECT_EQ(UnicodeToAnsi(c.out), c.in) << hex(c.out);
    }
    // A typographic apostrophe survives reading and saving.
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(QByteArray("O\x92Neill"))), QByteArray("O\x92Neill"));
    // A character outside the code page costs one question mark, and the text after it goes on
    // unchanged.
    EXPECT_EQ(UnicodeToAnsi(units({0x0416, u'x'})), QByteArray("?x"));
}

TEST(GedcomCharsets, AsciiReadsAsAnsiAndWritesOnlySevenBits)
{
    // C3 96 would be one letter in UTF-8. Read as ANSI it is two characters, and 0x96 becomes the
    // en dash U+2013.
    EXPECT_EQ(AnsiToUnicode(QByteArray("H\xC3\x96")), units({u'H', 0x00C3, 0x2013}));
    // The surrogate pair is replaced as one character, so the six units become five bytes and not
    // six.
    EXPECT_EQ(UnicodeToAscii(units({u'M', 0x00FC, u'l', 0xD83D, 0xDE00, u'r'})),
              QByteArray("M?l?r"));
}

TEST(GedcomCharsets, MacRomanWithItsGedcomReductions)
{
    // Read in one direction only, as several rows are reductions: 0xD0 and 0xD1 both become a
    // hyphen, and 0xD2, 0xD3 and 0xE3 the same straight quote. The closing single quote 0xD5 keeps
    // its own character U+2019, while the opening one, 0xD4, becomes an apostrophe.
    const DecodeCase cases[] = {
        {bytes({0x8A}), units({0x00E4})},
        {bytes({0xD5}), units({0x2019})},
        {bytes({0xDB}), units({0x20AC})},
        {bytes({0xA5}), units({0x00B7})},
        {bytes({0xCA}), u" "_qs},
        {bytes({0xD0, 0xD1}), u"--"_qs},
        {bytes({0xD2, 0xD3, 0xE3}), u"\"\"\""_qs},
        {bytes({0xD4}), u"'"_qs},
        {bytes({0xDA, 0xDC, 0xDD}), u"/<>"_qs},
        {bytes({0xF5, 0xF6}), u"i^"_qs},
        {bytes({0xFB}), units({0x00B0})},
        {bytes({0xF1, 0xF2, 0xF3, 0xF4}), units({0x00D2, 0x00DA, 0x00DB, 0x00D9})},
        {bytes({0xF7}), units({0x02DC})},
        {bytes({0x80, 0xA7, 0xE5}), units({0x00C4, 0x00DF, 0x00C2})},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(MacRomanToUnicode(c.in), c.out) << hex(c.in);

    // Mac Roman has a character at each of these bytes, but the decoder gives one question mark
    // for it.
    for (int b :
         {0xA6, 0xAC, 0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC2, 0xC3,
          0xC4, 0xC5, 0xC6, 0xD7, 0xDE, 0xDF, 0xF0, 0xF8, 0xF9, 0xFA, 0xFC, 0xFD, 0xFE, 0xFF})
        EXPECT_EQ(MacRomanToUnicode(bytes({b})), u"?"_qs) << b;

    // A short value decoded into the buffer of a longer one keeps nothing of it.
    char16_t buffer[16];
    EXPECT_EQ(MacRomanToUnicode("abcdef", buffer, 6), 6);
    EXPECT_EQ(MacRomanToUnicode("\x8A", buffer, 1), 1);
    EXPECT_EQ(buffer[0], 0x00E4);
    // This unit held the b of the first call. The decoder sets a NUL behind the text it returns,
    // so the buffer needs room for one unit more than the length.
    EXPECT_EQ(buffer[1], 0);

    // Characters that were not reduced on reading go back to their own bytes; the Cyrillic letter
    // has none and becomes a question mark.
    EXPECT_EQ(UnicodeToMacRoman(units({0x00E4, 0x2019, 0x20AC, 0x0416})),
              bytes({0x8A, 0xD5, 0xDB, '?'}));
}

TEST(GedcomCharsets, DosIsCodePage850)
{
    // The second row and 0xD5 tell code page 850 from 437, which has other characters at those
    // bytes. No two bytes share a character here, so the rows hold in both directions.
    const DecodeCase cases[] = {
        {bytes({0x81, 0x84, 0x94, 0xE1}), units({0x00FC, 0x00E4, 0x00F6, 0x00DF})},
        {bytes({0x9B, 0x9D, 0x9E}), units({0x00F8, 0x00D8, 0x00D7})},
        {bytes({0xB0, 0xC9, 0xD5}), units({0x2591, 0x2554, 0x0131})},
        {bytes({0xFF}), units({0x00A0})},
    };
    for (const DecodeCase &c : cases) {
        EXPECT_EQ(DosToUnicode(c.in), c.out) << hex(c.in);
        EXPECT_EQ(UnicodeToDos(c.out), c.in) << hex(c.out);
    }
}

// ----------------------------------------------------------------- UTF-8 / 16

TEST(GedcomCharsets, Utf8DecodesWellFormedTextAndMarksTheRest)
{
    // The number of U+FFFD follows from how far a sequence was valid. E2 82 is a good beginning
    // and gives one mark when it breaks off, but 0xA0 may not follow 0xED, so ED A0 80 gives one
    // for each byte. The byte that breaks a sequence is read again for itself: C3 28 is a mark and
    // a bracket. A NUL stays in the text.
    const DecodeCase cases[] = {
        {"abc", u"abc"_qs},
        {bytes({0xC3, 0xA4}), units({0x00E4})},
        {bytes({0xC3, 0x28}), units({0xFFFD, u'('})},
        {bytes({0xE2, 0x82, 0xAC}), units({0x20AC})},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), units({0xD83D, 0xDE00})},
        {bytes({0xC0, 0xAF}), units({0xFFFD, 0xFFFD})},               // overlong
        {bytes({0xED, 0xA0, 0x80}), units({0xFFFD, 0xFFFD, 0xFFFD})}, // surrogate
        {bytes({0xF4, 0x90, 0x80, 0x80}), units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {bytes({u'x', 0xE2, 0x82}), units({u'x', 0xFFFD})}, // cut short at the end
        {bytes({0xE2, 0x82, u'y'}), units({0xFFFD, u'y'})},
        {bytes({0x68, 0xC3, 0x00, 0xA9}), units({u'h', 0xFFFD, 0x0000, 0xFFFD})},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(UTF8TextToUnicode(c.in), c.out) << hex(c.in);

    // One character of each UTF-8 length, from one byte to four.
    const QString text = units({u'M', 0x00FC, 0x20AC, 0xD83D, 0xDE00});
    EXPECT_EQ(UTF8TextToUnicode(UnicodeToUTF8(text)), text);
}

// The value decoder takes runs of ASCII many bytes at a time: a letter, a NUL or a
// Windows-1252 byte at any place of a long value, before, across and after such runs.
TEST(GedcomCharsets, LineValuesDecodeAlikeAtEveryPlace)
{
    // What is put into the value, what it leaves in the decoded text, and the fault counts
    // expected for it. A NUL leaves no text and is only counted. A byte that is not UTF-8 is read
    // as Windows-1252 and counted, so 0xFC gives U+00FC and not U+FFFD.
    struct Insert {
        QByteArray bytes;
        QString text;
        qsizetype notUtf8;
        qsizetype nul;
    };
    const Insert inserts[] = {
        {bytes({0xC3, 0xA9}), units({0x00E9}), 0, 0},
        {bytes({0x00}), QString(), 0, 1},
        {bytes({0xFC}), units({0x00FC}), 1, 0},
        {bytes({0x00, 0x00, 0xE2, 0x82, 0xAC}), units({0x20AC}), 0, 2},
    };
    // These 46 characters give 47 places, the one behind the last included, so the insert meets a
    // block's start, middle and end.
    const QByteArray ascii = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
    for (const Insert &ins : inserts) {
        for (qsizetype at = 0; at <= ascii.size(); ++at) {
            const QByteArray in = ascii.left(at) + ins.bytes + ascii.mid(at);
            // One unit for each byte is enough, as even a four-byte sequence gives only two; the
            // extra one is for the closing NUL. The filling with # shows that the decoder wrote
            // that NUL itself.
            std::vector<char16_t> out(size_t(in.size()) + 1, u'#');
            // New for each value, because the expected counts are those of a single insert.
            TLineDecodeFaults faults;
            const qsizetype n =
                DecodeGEDCOMLineText(TCharacterSet::UTF8, in.constData(), out.data(), in.size(), faults);
            const QString want = QString::fromLatin1(ascii.left(at)) + ins.text +
                                 QString::fromLatin1(ascii.mid(at));
            EXPECT_EQ(QStringView(out.data(), n).toString(), want) << hex(in);
            EXPECT_EQ(out[size_t(n)], u'\0') << hex(in);
            EXPECT_EQ(faults.notUtf8, ins.notUtf8) << hex(in);
            EXPECT_EQ(faults.nul, ins.nul) << hex(in);
        }
    }
}

// The line writer's encoders take runs of ASCII several units at a time: a letter
// of each UTF-8 length, a pair and a lone half of one are met at every place of a run.
TEST(GedcomCharsets, LineTextEncodesAlikeAtEveryPlace)
{
    // What is put in, and what it stands for in UTF-8: a lone half of a pair has no
    // form of its own.
    const std::pair<QString, QString> inserts[] = {
        {units({0x00E9}), units({0x00E9})},
        {units({0x20AC}), units({0x20AC})},
        {units({0xD83D, 0xDE00}), units({0xD83D, 0xDE00})},
        {units({0xD83D}), units({0xFFFD})},
        {units({0x00FC, 0x00E4}), units({0x00FC, 0x00E4})},
    };
    const QString ascii = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
    for (const auto &[ins, meant] : inserts) {
        for (qsizetype at = 0; at <= ascii.size(); ++at) {
            // len counts the ASCII characters on both sides of the insert. With steps of 7 the
            // part behind it is 0, 7, 14 and so on characters long, so the text ends at differing
            // places of a block.
            for (qsizetype len = at; len <= ascii.size(); len += 7) {
                const QString text = ascii.left(at) + ins + ascii.mid(at, len - at);
                // Qt's encoder gives the expected bytes. It is fed the meant text, so the result
                // for a lone half does not hang on how Qt treats one.
                const QByteArray want = (ascii.left(at) + meant + ascii.mid(at, len - at)).toUtf8();
                std::vector<char> out(size_t(text.size()) * 4 + 1, '#');
                const char *end = UnicodeToUTF8(text, out.data());
                EXPECT_EQ(QByteArray(out.data(), end - out.data()), want) << qPrintable(text);
                // Unlike the line decoder, this encoder sets no NUL: the byte at the returned end
                // must still be the filling.
                EXPECT_EQ(*end, '#');
                // Only U+00E9 and the pair U+00FC U+00E4 fit into Latin-1; toLatin1 would change
                // the other inserts, and the expected bytes would no longer apply.
                if (std::any_of(text.begin(), text.end(),
                                [](QChar c) { return c.unicode() > 0xFF; }))
                    continue;
                // Kept in a variable because the view passed to the encoder only points into it.
                const QByteArray latin1 = text.toLatin1();
                end = Latin1ToUTF8(QLatin1StringView(latin1), out.data());
                EXPECT_EQ(QByteArray(out.data(), end - out.data()), want) << qPrintable(text);
            }
        }
    }
}

TEST(GedcomCharsets, Utf16InBothByteOrders)
{
    // The byte order mark is an ordinary character to these functions: it is neither dropped on
    // reading nor added on writing. The flag is true for the high byte first.
    const QString text = units({0xFEFF, u'A', 0x03C9, 0x00E4});
    const QByteArray hl = bytes({0xFE, 0xFF, 0x00, 0x41, 0x03, 0xC9, 0x00, 0xE4});
    const QByteArray lh = bytes({0xFF, 0xFE, 0x41, 0x00, 0xC9, 0x03, 0xE4, 0x00});
    EXPECT_EQ(UTF16ToUnicode(hl, true), text);
    EXPECT_EQ(UTF16ToUnicode(lh, false), text);
    EXPECT_EQ(UnicodeToUTF16(text, true), hl);
    EXPECT_EQ(UnicodeToUTF16(text, false), lh);
    // An odd byte at the end is half a unit and becomes U+FFFD, so the loss shows in the text.
    EXPECT_EQ(UTF16ToUnicode(bytes({0x41, 0x00, 0x42}), false), units({u'A', 0xFFFD}));
}

// ---------------------------------------------------------------------- ANSEL

struct AnselSpecialCase {
    int byte;
    char16_t ch;
};

// Rows that hold in both directions. 0xC7, 0xCD and 0xCE are left out, as they are only read: 0xC7
// gives the same letter as 0xCF, and the other two give a plain e and o.
const AnselSpecialCase kSpecials[] = {
    {0xA1, 0x0141}, {0xA2, 0x00D8}, {0xA3, 0x0110}, {0xA4, 0x00DE}, {0xA5, 0x00C6}, {0xA6, 0x0152},
    {0xA7, 0x2032}, {0xA8, 0x00B7}, {0xA9, 0x266D}, {0xAA, 0x00AE}, {0xAB, 0x00B1}, {0xAC, 0x01A0},
    {0xAD, 0x01AF}, {0xAE, 0x2018}, {0xB0, 0x2019}, {0xB1, 0x0142}, {0xB2, 0x00F8}, {0xB3, 0x0111},
    {0xB4, 0x00FE}, {0xB5, 0x00E6}, {0xB6, 0x0153}, {0xB7, 0x2033}, {0xB8, 0x0131}, {0xB9, 0x00A3},
    {0xBA, 0x00F0}, {0xBC, 0x01A1}, {0xBD, 0x01B0}, {0xBE, 0x25A1}, {0xBF, 0x25A0}, {0xC0, 0x00B0},
    {0xC1, 0x2113}, {0xC2, 0x2117}, {0xC3, 0x00A9}, {0xC4, 0x266F}, {0xC5, 0x00BF}, {0xC6, 0x00A1},
    {0xC8, 0x20AC}, {0xCF, 0x00DF},
};

// In ANSEL the diacritic's byte stands before its letter, in Unicode the combining mark stands
// behind it, so both converters have to change the order.
struct AnselDiacriticCase {
    int byte;
    char16_t combining;
    char16_t spacing; // 0: a blank keeps the combining mark
    // The letters this diacritic is tested to join into one character, apart from i under 0xE7 and
    // Y under 0xEE. Others stay letter plus mark even where Unicode has a single form: Y with 0xE0
    // is not turned into U+1EF6.
    const char *letters;
};

const AnselDiacriticCase kDiacritics[] = {
    {0xE0, 0x0309, 0, "AEIOUaeiou"},
    {0xE1, 0x0300, 0x0060, "AEIOUaeiou"},
    {0xE2, 0x0301, 0x00B4, "ACEILNORSUYZaceilnorsuyz"},
    {0xE3, 0x0302, 0x005E, "ACEGHIJOSUWYaceghijosuwy"},
    {0xE4, 0x0303, 0x02DC, "AINOUainou"},
    {0xE5, 0x0304, 0x00AF, "AEIOUYaeiouy"},
    {0xE6, 0x0306, 0x02D8, "AEGIOUaegiou"},
    {0xE7, 0x0307, 0x02D9, "BCDEFGHIMNPRSTZbcdefghimnprstz"},
    {0xE8, 0x0308, 0x00A8, "AEIOUYaeiouy"},
    {0xE9, 0x030C, 0x02C7, "CDELNRSTZcdelnrstz"},
    {0xEA, 0x030A, 0x02DA, "AUau"},
    {0xEB, 0xFE20, 0, ""},
    {0xEC, 0xFE21, 0, ""},
    {0xED, 0x0315, 0, ""},
    {0xEE, 0x030B, 0x02DD, "OUYouy"},
    {0xEF, 0x0310, 0, ""},
    {0xF0, 0x0327, 0x00B8, "CGKLNRSTcgklnrst"},
    {0xF1, 0x0328, 0, "AEIUaeiu"},
    {0xF2, 0x0323, 0, "DHKLMRSTVdhklmrstv"},
    {0xF3, 0x0324, 0, "Uu"},
    {0xF4, 0x0325, 0, "Aa"},
    {0xF5, 0x0333, 0x2017, ""},
    {0xF6, 0x0331, 0x005F, "BDKLNRTZbdhklnrtz"},
    {0xF7, 0x0326, 0x002C, "STst"},
    {0xF8, 0x031C, 0, ""},
    {0xF9, 0x032E, 0, "Hh"},
    {0xFA, 0xFE22, 0, ""},
    {0xFB, 0xFE23, 0, ""},
    {0xFE, 0x0313, 0, ""},
};

TEST(GedcomAnsel, SingleBytes)
{
    for (int b = 0; b < 0x7F; ++b)
        EXPECT_EQ(AnselToUnicode(bytes({b})), QString(QChar(b))) << b;
    for (const AnselSpecialCase &c : kSpecials) {
        EXPECT_EQ(AnselToUnicode(bytes({c.byte})), QString(QChar(c.ch))) << c.byte;
        // Every special character is written back as its byte, the primes, quotes and
        // squares included.
        EXPECT_EQ(UnicodeToAnsel(QString(QChar(c.ch))), bytes({c.byte})) << c.byte;
    }
    EXPECT_EQ(AnselToUnicode(bytes({0xC7})), units({0x00DF}));
    EXPECT_EQ(AnselToUnicode(bytes({0xCD, 0xCE})), u"eo"_qs);
    // Bytes without a character, completed by the two ranges below. 0x7F is among them although it
    // is ASCII, which is why the first loop stops before it.
    std::vector<int> unused = {0xAF, 0xBB, 0xC9, 0xCA, 0xCB, 0xCC, 0xFC, 0xFD, 0xFF};
    for (int b = 0x7F; b <= 0xA0; ++b)
        unused.push_back(b);
    for (int b = 0xD0; b <= 0xDF; ++b)
        unused.push_back(b);
    for (int b : unused)
        EXPECT_EQ(AnselToUnicode(bytes({b})), u"?"_qs) << b;
}

// The Cyrillic letters that look like Y with double acute are no ANSEL characters.
TEST(GedcomAnsel, YWithDoubleAcuteIsLatin)
{
    EXPECT_EQ(AnselToUnicode(bytes({0xEE, 'Y', 0xEE, 'y'})), u"Y\u030By\u030B"_qs);
    EXPECT_EQ(UnicodeToAnsel(u"Y\u030By\u030B"_qs), bytes({0xEE, 'Y', 0xEE, 'y'}));
    qsizetype lost = 0;
    EXPECT_EQ(UnicodeToAnsel(u"\u04F2"_qs, &lost), QByteArray("?"));
    EXPECT_EQ(lost, 1);
}

TEST(GedcomAnsel, EveryDiacriticOverEveryLetterAndABlank)
{
    for (const AnselDiacriticCase &d : kDiacritics) {
        for (char letter = 'A'; letter <= 'z'; ++letter) {
            // Six signs lie between Z and a in ASCII.
            if (!QChar::isLetter(letter)) continue;
            const QByteArray in = bytes({d.byte, letter});
            const QString out = AnselToUnicode(in);
            const QString decomposed = QString(QChar(letter)) + QChar(d.combining);
            const bool listed = std::string(d.letters).find(letter) != std::string::npos;
            if (!listed) {
                EXPECT_EQ(out, decomposed) << hex(in);
            } else if (d.byte == 0xE7 && letter == 'i') {
                // The i has its dot already, so E7 69 reads as a plain i. That is written as 69
                // alone, and the way back is therefore not tested for this pair.
                EXPECT_EQ(out, u"i"_qs);
            } else if (d.byte == 0xEE && (letter == 'Y' || letter == 'y')) {
                // Latin Y with double acute has no precomposed form.
                EXPECT_EQ(out, decomposed) << hex(in);
            } else {
                // Checked apart from the comparison below, which would also accept two units if a
                // listed letter had no precomposed form.
                EXPECT_EQ(out.size(), 1) << hex(in);
                EXPECT_EQ(out, decomposed.normalized(QString::NormalizationForm_C)) << hex(in);
            }
            if (!(d.byte == 0xE7 && letter == 'i')) {
                EXPECT_EQ(UnicodeToAnsel(out), in) << hex(out);
            }
        }
        // Over a blank: the spacing character, or the blank with the combining mark.
        const QByteArray blank = bytes({d.byte, ' '});
        const QString spaced = AnselToUnicode(blank);
        if (d.spacing) {
            EXPECT_EQ(spaced, QString(QChar(d.spacing))) << hex(blank);
        } else {
            EXPECT_EQ(spaced, QString(QChar(u' ')) + QChar(d.combining)) << hex(blank);
        }
        // ASCII spacing characters are written as themselves.
        const QByteArray back =
            d.spacing && d.spacing < 0x80 ? QByteArray(1, char(d.spacing)) : blank;
        // For 0xE1 the blank pair reads as U+0060 and is written as the single byte 60, not as E1
        // 20. A spacing character above ASCII goes back to the pair, as U+00B4 does to E2 20.
        EXPECT_EQ(UnicodeToAnsel(spaced), back) << hex(spaced);

        // Over a character that never composes, and over a special character.
        EXPECT_EQ(AnselToUnicode(bytes({d.byte, '1'})), QString(u"1"_qs) + QChar(d.combining));
        // 0xB2 is U+00F8. The mark stays separate even for 0xE2, where Unicode has the single
        // character U+01FF.
        EXPECT_EQ(AnselToUnicode(bytes({d.byte, 0xB2})), units({0x00F8, d.combining}));
        EXPECT_EQ(UnicodeToAnsel(units({0x00F8, d.combining})), bytes({d.byte, 0xB2}));
    }
}

TEST(GedcomAnsel, DecodingEdgeCases)
{
    // A letter composes with a single diacritic only: E8 75 is U+00FC, but E8 E2 75 stays u with
    // two marks. The encoder relies on this form, as it has no entry for U+01D8.
    const DecodeCase cases[] = {
        {bytes({0xE2, 0x65}), units({0x00E9})},
        {bytes({0xE8, 0x75}), units({0x00FC})},
        {bytes({0xE2, 0x67}), units({u'g', 0x0301})},
        {bytes({0xE1, 0x20}), units({0x0060})},
        // Diacritics with nothing after them are kept: one as over a blank, else alone.
        {bytes({u't', 0xE1}), units({u't', 0x0060})},
        {bytes({u't', 0xE0}), units({u't', 0x0309})},
        {bytes({u't', 0xE8, 0xE2}), units({u't', 0x0308, 0x0301})},
        {bytes({0xFE}), units({0x0313})},
        {bytes({0xF6, 0x6B}), units({0x1E35})},
        {bytes({0xF4, 0x52, 0xF4, 0x72}), units({u'R', 0x0325, u'r', 0x0325})},
        {bytes({0xC7, 0xCF}), units({0x00DF, 0x00DF})},
        // Stacked diacritics all go behind their base, in their order.
        {bytes({u't', u'e', 0xE0, 0xE0, u'a'}), units({u't', u'e', u'a', 0x0309, 0x0309})},
        {bytes({0xE8, 0xE2, 0x75}), units({u'u', 0x0308, 0x0301})},
        {bytes({0xA4, 0xEA, u'o', u'r', u'n'}), units({0x00DE, u'o', 0x030A, u'r', u'n'})},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(AnselToUnicode(c.in), c.out) << hex(c.in);
}

TEST(GedcomAnsel, EncodingEdgeCases)
{
    // One direction only, since different texts share their bytes: U+00E9 and e with U+0301 both
    // give E2 65. A mark before a letter without a base of its own must become a question mark,
    // because its byte would be read as belonging to that letter: E2 61 is an accented a.
    const struct {
        QString in;
        QByteArray out;
    } cases[] = {
        {units({0x00E9}), bytes({0xE2, 0x65})},
        {units({u'e', 0x0301}), bytes({0xE2, 0x65})},
        {units({0x00DF}), bytes({0xCF})},
        {units({0x2018, 0x2019}), bytes({0xAE, 0xB0})},
        {units({0x02B9, 0x02BA, 0x02BB, 0x02BC}), bytes({0xA7, 0xB7, 0xAE, 0xB0})},
        {units({0x1E5A, 0x1E5B}), bytes({0xF2, u'R', 0xF2, u'r'})},
        {units({0x02DB}), bytes({0xF1, 0x20})},
        {units({0x01D8}), "?"},         // no single entry
        {units({0x0301, u'a'}), "?a"},  // a combining mark without base
        {units({0x0313}), bytes({0xFE})}, // but one that ends the text reads back alone
        {units({0x0309, 0x0301}), bytes({0xE0, 0xE2})},
        {units({0xD83D, 0xDE00}), "?"}, // one character beyond the BMP
        {units({0x0416, 0x0301}), bytes({0xE2, u'?'})},
        // Further marks on a precomposed letter follow its own diacritic.
        {units({0x00FC, 0x0301}), bytes({0xE8, 0xE2, u'u'})},
        {units({u'a', 0x0309, 0x0309}), bytes({0xE0, 0xE0, u'a'})},
        {u"M\u00fcller-L\u00fcdenscheidt"_qs,
         bytes({u'M', 0xE8, u'u', u'l', u'l', u'e', u'r', u'-', u'L', 0xE8, u'u',
                u'd', u'e', u'n', u's', u'c', u'h', u'e', u'i', u'd', u't'})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnicodeToAnsel(c.in), c.out) << hex(c.in);

    // Stacked diacritics read and written back are the same bytes.
    for (const QByteArray &stacked :
         {bytes({0xE0, 0xE0, u'a'}), bytes({0xE8, 0xE2, 0x75}), bytes({0xE2, 0xF2, 0xB2})})
        EXPECT_EQ(UnicodeToAnsel(AnselToUnicode(stacked)), stacked) << hex(stacked);
}

} // namespace
