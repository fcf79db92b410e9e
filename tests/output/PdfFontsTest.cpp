/*
 * Checks how fonts end up in a written PDF: named or embedded, with which widths, encodings and
 * glyph names, and how far the font file is cut down. Tests on whole documents mostly go through
 * the fixture's write, which runs BeginDoc, the drawing and EndDoc, has qpdf check the file and
 * leaves path and errors behind. They then follow object references through the raw bytes with
 * reference and objectBody. Special fonts are made by changing bytes of the DejaVu Sans file in
 * memory and serving them through ScopedFontBytes while a scope lasts. The tests rely on that font
 * and on command-line PDF tools being installed.
 */
#include "output/FontFuncs.h"
#include "output/FontMetrics.h"
#include "output/FontSubset.h"
#include "output/FontTables.h"
#include "output/OutputTestSupport.h"
#include "output/PrintPDF.h"

#include <QPainterPath>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <random>

#include <gtest/gtest.h>

using namespace zolt;

namespace
{

// Offset of a table in an sfnt, or -1.
qint64 tableOffset(const QByteArray &font, const char *tag, qint64 *dirEntry = nullptr)
{
    TBigEndianReader r(font);
    // The number of tables stands at byte 4 and the 16-byte directory entries begin at byte 12.
    // Within an entry the table's offset is at 8 and its length at 12. dirEntry stays untouched
    // when the tag is not found.
    for (int i = 0; i < r.u16(4); ++i) {
        const qint64 e = 12 + 16 * i;
        if (r.tag(e) == tag) {
            if (dirEntry)
                *dirEntry = e;
            return r.u32(e + 8);
        }
    }
    return -1;
}

// DejaVu Sans with one big-endian field overwritten, at bytes from the start of the table. A bytes
// value of 2 writes 16 bits, any other 32. Only the copy in memory changes, and checksums stay as
// they were.
QByteArray patched(const char *tag, qint64 at, quint32 value, int bytes)
{
    QByteArray font = test::readFile(test::dejaVuSansPath());
    const qint64 off = tableOffset(font, tag);
    EXPECT_GE(off, 0) << tag;
    if (bytes == 2)
        PutU16(font.data() + off + at, quint16(value));
    else
        PutU32(font.data() + off + at, value);
    return font;
}

class PdfFontsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The messages of the last document written; each write replaces them.
    QStringList errors;
    QString path;

    // draw runs while the document is open, so it can also inspect the font list. Without
    // compression the drawing operators can be searched for in the returned bytes. Each call
    // writes the same file name, so an earlier document survives only in the bytes already
    // returned.
    QByteArray write(const QStringList &fonts, const std::function<void(TPrintPDF &)> &draw, bool compress = false)
    {
        path = dir.filePath(QStringLiteral("fonts.pdf"));
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.Compress = compress;
        pdf.SetFontsList(fonts);
        pdf.BeginDoc();
        draw(pdf);
        pdf.EndDoc();
        errors = pdf.ErrorList;
        EXPECT_QPDF_OK(path);
        return test::readFile(path);
    }
};

// The body of object n.
QByteArray objectBody(const QByteArray &pdf, int n)
{
    // The line break in front keeps object 12 from matching inside 112. Latin-1 turns each byte
    // into one character, so positions in the string are also positions in the bytes, even across
    // binary streams.
    const QRegularExpression re(QStringLiteral("\\r\\n%1 +0 obj\\r\\n").arg(n));
    const auto m = re.match(QString::fromLatin1(pdf));
    if (!m.hasMatch())
        return {};
    const qsizetype start = m.capturedEnd();
    return pdf.mid(start, pdf.indexOf("endobj", start) - start);
}

// The object number in the first "key n 0 R" of the text, or -1 without one, for which objectBody
// finds nothing. The key goes into the pattern as it is, so it must not hold characters special to
// regular expressions.
int reference(const QByteArray &text, const char *key)
{
    const QRegularExpression re(QStringLiteral("%1 (\\d+) 0 R").arg(QLatin1String(key)));
    const auto m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(PdfFontsTest, StandardFontsAreOnlyNamed)
{
    const QByteArray pdf = write({QStringLiteral("Arial-Bold")}, [](TPrintPDF &p) {
        p.Font = {QStringLiteral("Arial"), fsBold, 10};
        p.TextOut(10, 10, QStringLiteral("Hello"), 0);
    });
    // The match runs to the closing brackets, so an additional entry in the dictionary would fail
    // the test too.
    EXPECT_TRUE(pdf.contains("/Type /Font\r\n/Name /F1\r\n/Subtype /Type1\r\n/BaseFont /Helvetica-Bold\r\n"
                             "/Encoding /WinAnsiEncoding\r\n>>"));
    EXPECT_FALSE(pdf.contains("/Widths"));
    EXPECT_FALSE(pdf.contains("/FontDescriptor"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PdfFontsTest, TrueTypeFontsAreEmbeddedWithWidthsAndDescriptor)
{
    const QByteArray pdf = write({QStringLiteral("DejaVu Sans")}, [](TPrintPDF &p) {
        p.Font = {QStringLiteral("DejaVu Sans"), 0, 10};
        p.TextOut(10, 10, QStringLiteral("Euro \u20ac"), 0);
    }, true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    // pdffonts reads the file itself, so it has to run before the second write below replaces it.
    const QString fonts = test::runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("DejaVuSans +TrueType +WinAnsi +yes"))
                    .match(fonts).hasMatch()) << fonts.toStdString();

    // Written again without compression, because the checks from here on read the objects as plain
    // bytes.
    const QByteArray plain = write({QStringLiteral("DejaVu Sans")}, [](TPrintPDF &p) {
        p.Font = {QStringLiteral("DejaVu Sans"), 0, 10};
        p.TextOut(10, 10, QStringLiteral("x"), 0);
    });
    EXPECT_TRUE(plain.contains("/Subtype /TrueType\r\n/BaseFont /DejaVuSans\r\n/Encoding /WinAnsiEncoding\r\n"
                               "/FirstChar 0\r\n/LastChar 255\r\n"));
    const QList<QByteArray> widths = objectBody(plain, reference(plain, "/Widths")).split('\n');
    const TFontFace *face = TFontMetrics::instance().face(QStringLiteral("DejaVu Sans"), 0);
    ASSERT_NE(face, nullptr);
    // Line 0 is "[", code c is line c + 1; code 128 is the euro sign.
    ASSERT_GE(widths.size(), 257);
    // PDF widths are in thousandths of the font size, hence the measurement at size 1000.
    EXPECT_EQ(widths[129].trimmed().toInt(), std::lround(face->textWidth(u"\u20ac", 1000)));
    EXPECT_EQ(widths[66].trimmed().toInt(), std::lround(face->textWidth(u"A", 1000)));
    const QByteArray desc = objectBody(plain, reference(plain, "/FontDescriptor"));
    // Bits are counted from 1: bit 2 is 2, bit 6 is 32 and bit 19 is 262144, together 262178.
    EXPECT_TRUE(desc.contains("/FontName /DejaVuSans\r\n/Flags 262178 % Bits 2, 6, and 19\r\n/FontBBox ["));
    EXPECT_TRUE(desc.contains("/ItalicAngle 0\r\n/FontFile2 "));
    const int file = reference(desc, "/FontFile2");
    const QByteArray stream = objectBody(plain, file);
    // The unpacked length is an object of its own, two numbers after the stream: for a stream in
    // object 9 it is object 11.
    EXPECT_TRUE(stream.contains("/Length1 " + QByteArray::number(file + 2) + " 0 R"));
    // The outlines of the code page's characters only, not the whole font.
    const qint64 length1 = objectBody(plain, file + 2).trimmed().toLongLong();
    // A missing or unreadable length converts to 0, so this also shows that the object was found.
    EXPECT_GT(length1, 0);
    EXPECT_LT(length1, face->sfntData().size());
}

TEST_F(PdfFontsTest, CharactersOutsideWindows1252GetEncodedEntries)
{
    const QByteArray pdf = write({QStringLiteral("DejaVu Sans")}, [](TPrintPDF &p) {
        p.Font = {QStringLiteral("DejaVu Sans"), 0, 10};
        p.TextOut(10, 10, QStringLiteral("\u03b1\u03b2\u03b1"), 0);
    });
    const qsizetype f2 = pdf.indexOf("/Name /F2");
    ASSERT_GT(f2, 0);
    const QByteArray dict = pdf.mid(f2, pdf.indexOf(">>", f2) - f2);
    // Codes are given in order of first use: alpha gets 0, beta 1, and the second alpha reuses 0.
    // Three characters thus need two codes, and the drawn string below is 0, 1, 0.
    EXPECT_TRUE(dict.contains("/LastChar 1\r\n"));
    // The key ends in a blank and reference adds another, so the pattern asks for two blanks
    // before the object number.
    const int enc = reference(dict, "/Encoding ");
    EXPECT_TRUE(objectBody(pdf, enc).contains("/BaseEncoding /WinAnsiEncoding\r\n/Differences [ 0/alpha/beta ]"));
    EXPECT_EQ(objectBody(pdf, reference(dict, "/Widths")).count("\r\n"), 4); // "[", two widths, "]"
    EXPECT_TRUE(pdf.contains("(\\000\\001\\000) Tj"));

    // A character beyond the BMP takes one code, not one per surrogate.
    const QByteArray astral = write({}, [](TPrintPDF &p) {
        p.Font = {QStringLiteral("DejaVu Sans"), 0, 10};
        p.TextOut(10, 10, QString::fromUcs4(U"\U0001D11Ex"), 0);
    });
    // The text is split where the font entry changes: the special character goes out through F2,
    // then x through F1.
    EXPECT_TRUE(astral.contains("/F2 10.0000 Tf\r\n(\\000) Tj\r\n/F1 10.0000 Tf\r\n(x) Tj"));
    EXPECT_TRUE(astral.contains("/Differences [ 0/u1D11E ]"));
}

// A standard font keeps the Latin letters every viewer has for it; everything else is
// drawn from the face that draws it on the screen, embedded once however many entries
// its characters fill, with a ToUnicode map so that the text can be copied.
TEST_F(PdfFontsTest, CharactersAStandardFontLacksComeFromTheScreensFace)
{
    const TFontFace *arial = FaceFromPDFName(QStringLiteral("Arial"));
    ASSERT_NE(arial, nullptr);
    const QString screen = arial->family(); // the metric-compatible face fontconfig gives
    // The test needs a substitute under another name. If the family were Arial itself, the keys
    // counted below for the two faces would be the same.
    ASSERT_NE(screen, QStringLiteral("Arial"));
    QString text = QStringLiteral("\u0141\u00f3d\u017a \u2619 ");
    // The ranges add 256, 128, 57 and 144 characters, 585 in all, far more than the 255 that one
    // entry takes.
    for (char16_t c = 0x0400; c < 0x0500; ++c) text.append(QChar(c));
    for (char16_t c = 0x0100; c < 0x0180; ++c) text.append(QChar(c)); // Latin Extended-A
    for (char16_t c = 0x0391; c < 0x03CA; ++c) text.append(QChar(c));
    for (char16_t c = 0x2200; c < 0x2290; ++c) text.append(QChar(c));
    QStringList keys;
    const QByteArray pdf = write({QStringLiteral("Arial")}, [&](TPrintPDF &p) {
        p.Font = {QStringLiteral("Arial"), 0, 10};
        // Lines of 40 characters, 14 units apart. All characters lie in the BMP, so no cut can
        // split a surrogate pair.
        for (qsizetype i = 0; i < text.size(); i += 40) p.TextOut(10, 20 + 14 * (i / 40), text.mid(i, 40), 0);
        // A plus sign marks entries that hold a set of special characters. The keys are copied
        // here because the document object is gone once write returns.
        for (const TPDFFontEntry &e : p.FontsList()) keys << e.key + (e.set ? QStringLiteral("+") : QString());
    }, true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_EQ(keys.first(), QStringLiteral("Arial"));
    EXPECT_EQ(keys.count(QStringLiteral("Arial+")), 1) << keys.join(u',').toStdString(); // Ł, ź ...
    EXPECT_GE(keys.count(screen + u'+'), 2) << keys.join(u',').toStdString();            // more than 255
    EXPECT_TRUE(keys.contains(QStringLiteral("DejaVu Sans+"))) << keys.join(u',').toStdString(); // the fleuron
    // One font file per embedded face, whatever the number of its entries.
    const QRegularExpression fileRef(QStringLiteral("/FontFile2 (\\d+) 0 R"));
    QSet<QString> files;
    int refs = 0;
    // refs grows with every match while the set keeps distinct object numbers, so shared font
    // files show as more references than files.
    for (auto it = fileRef.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); ++refs) files.insert(it.next().captured(1));
    EXPECT_EQ(files.size(), 2);
    EXPECT_EQ(refs, keys.size() - 2); // every TrueType entry: all but the two of Arial
    EXPECT_EQ(pdf.count("/ToUnicode "), keys.size() - 1);

    const QString out = test::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The first 40 characters are exactly the first line drawn. The loop after it samples the
    // ranges: one Cyrillic, one Greek and one mathematical character and two from Latin
    // Extended-A.
    EXPECT_TRUE(out.contains(text.left(40))) << out.toStdString();
    for (char16_t c : {u'\u0416', u'\u03a3', u'\u2211', u'\u0109', u'\u0142'})
        EXPECT_TRUE(out.contains(QChar(c))) << int(c);
}

TEST_F(PdfFontsTest, The256thSpecialCharacterStartsAnotherEntry)
{
    QString text;
    for (char16_t c = 0x0400; c < 0x0500; ++c)
        text.append(QChar(c));
    const QByteArray pdf = write({}, [&](TPrintPDF &p) {
        p.Font = {QStringLiteral("DejaVu Sans"), 0, 10};
        p.TextOut(10, 10, text, 0);
        // The plain entry comes first, then the two sets. U+0400 to U+04FE fill codes 0 to 254 of
        // the first set, hence its LastChar of 254, and U+04FF starts again at code 0 in F3.
        EXPECT_EQ(p.FontsList().size(), 3);
        EXPECT_EQ(p.FontsList()[1].set->Count(), 255);
        EXPECT_EQ(p.FontsList()[2].set->Count(), 1);
    });
    EXPECT_TRUE(pdf.contains("/F3 10.0000 Tf\r\n(\\000) Tj"));
    EXPECT_TRUE(pdf.contains("/LastChar 254\r\n"));
}

TEST_F(PdfFontsTest, RestrictedFontsAreNotEmbeddedAndReported)
{
    // Byte 8 of the OS/2 table holds the licence bits; the value 2 stands for restricted
    // embedding.
    test::ScopedFontBytes font(patched("OS/2", 8, 2, 2));
    EXPECT_EQ(IsFontEmbeddable(QStringLiteral("Patched")), 2);
    const QByteArray pdf = write({QStringLiteral("Patched")}, [](TPrintPDF &p) {
        p.Font = {QStringLiteral("Patched"), 0, 10};
        p.TextOut(10, 10, QStringLiteral("a \u03b1"), 0);
    });
    EXPECT_FALSE(pdf.contains("/FontFile2"));
    EXPECT_TRUE(pdf.contains("/FontDescriptor"));
    // The text needs two entries, one for the plain letter and one for alpha, and the same message
    // is expected twice.
    EXPECT_EQ(errors, QStringList(2, QStringLiteral("<Patched> cannot be embedded.")));
}

TEST_F(PdfFontsTest, EmbeddingPermissionFromLicenceBits)
{
    struct Case {
        quint16 fsType;
        // Where several bits are set the more permissive one wins: 6 combines 2 and 4 and gives 1,
        // like 4 alone. In 0x0202 the high bit changes nothing, and the result stays 2.
        int expected;
    } const cases[] = {{0, 0}, {2, 2}, {4, 1}, {6, 1}, {8, 0}, {0x0202, 2}};
    for (const auto &c : cases) {
        // The font source is put back at the end of each round, before the next case installs its
        // own bytes. The same bytes answer for every style, so the bold name reads the patched
        // field as well.
        test::ScopedFontBytes font(patched("OS/2", 8, c.fsType, 2));
        EXPECT_EQ(IsFontEmbeddable(QStringLiteral("Patched-Bold")), c.expected) << c.fsType;
    }
}

TEST(FontFuncsTest, GlyphNamesFollowThePostTable)
{
    struct Case {
        quint32 version;
        char32_t c;
        // Version 3 carries no names, so they come from the glyph list; version 2 takes them from
        // the font; the unknown version 5 gives an empty name.
        const char *name;
    } const cases[] = {
        {0x00030000, 0x20AC, "Euro"},
        {0x00030000, 0x0394, "Deltagreek"},
        {0x00030000, 0x03B1, "alpha"},
        {0x00030000, 0x2654, "uni2654"}, // no glyph in the face
        {0x00050000, U'A', ""},
        {0x00020000, U'A', "A"},
        {0x00020000, 0x03B1, "alpha"},
    };
    for (const auto &c : cases) {
        // Only the version number changes and the rest of the table stays, so the version alone
        // decides which way the name is found.
        test::ScopedFontBytes font(patched("post", 0, c.version, 4));
        const TFontFace *face = TFontMetrics::instance().face(QStringLiteral("P"), 0);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(GlyphNameOfChar(*face, c.c), QString::fromLatin1(c.name)) << std::hex << uint(c.c);
    }
    // A name-index array longer than the table gives the "uni" form.
    test::ScopedFontBytes font(patched("post", 32, 0xFFFF, 2));
    const TFontFace *face = TFontMetrics::instance().face(QStringLiteral("P"), 0);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(GlyphNameOfChar(*face, U'A'), QStringLiteral("uni0041"));
}

TEST(FontFuncsTest, GlyphNameTables)
{
    EXPECT_EQ(AGLEntryCount(), 4281);
    // The last two pairs show the forms for characters without a listed name: "uni" with four
    // digits inside the BMP, "u" with five beyond it.
    const std::pair<char32_t, const char *> agl[] = {
        {0x0001, "controlSTX"}, {0xFFE6, "wonmonospace"}, {0xFEE7, "nooninitialarabic"},
        {0x20AC, "Euro"},       {0x0041, "A"},            {0x00A0, "nbspace"},
        {0xE000, "uniE000"},    {0x1F600, "u1F600"},
    };
    for (const auto &[c, name] : agl)
        EXPECT_EQ(AGLGlyphName(c), QString::fromLatin1(name)) << std::hex << uint(c);
    // Index 257 is the last with a name; 258 and -1 lie outside the table and give an empty text.
    // Indexes 1 and 2 are inside and still empty, and 3 and 172 share one name.
    const std::pair<int, const char *> mac[] = {
        {0, ".notdef"}, {1, ""},          {2, ""},           {3, "space"}, {172, "space"},
        {210, "unknown210"}, {217, "unknown217"}, {257, "dcroat"}, {258, ""}, {-1, ""},
    };
    for (const auto &[i, name] : mac)
        EXPECT_EQ(MacStandardGlyphName(i), QString::fromLatin1(name)) << i;
}

TEST(FontFuncsTest, NamesAndPostScriptBaseNames)
{
    TttfInfo info;
    const QByteArray sans = test::readFile(test::dejaVuSansPath());
    ReadTTFNameTable(sans, info);
    EXPECT_EQ(info.PostScriptName, QStringLiteral("DejaVuSans"));
    EXPECT_EQ(info.FontFamilyName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(info.FontSubFamName, QStringLiteral("Book"));
    // info still holds the names read above, so an empty result also shows that a failed read
    // clears old values. The cut at 11 ends inside the 12-byte file header.
    for (qsizetype cut : {0, 11, 200, 4000}) {
        ReadTTFNameTable(sans.left(cut), info);
        EXPECT_TRUE(info.PostScriptName.isEmpty()) << cut;
    }
    EXPECT_EQ(GetTTFInfo(QStringLiteral("DejaVu Sans-Bold")), QStringLiteral("DejaVuSans-Bold"));
    const TFontFace *italic = FaceFromPDFName(QStringLiteral("DejaVu Sans-Italic"));
    ASSERT_NE(italic, nullptr);
    // An installed face with a real italic needs no suffix, so the check runs only where the slant
    // is simulated.
    if (italic->simulatedItalic()) {
        EXPECT_EQ(GetTTFInfo(QStringLiteral("DejaVu Sans-Italic")), QStringLiteral("DejaVuSans,Italic"));
    }

    // Without a name table the key, without its blanks, names the font.
    QByteArray noName = sans;
    qint64 entry = 0;
    ASSERT_GE(tableOffset(noName, "name", &entry), 0);
    // Renaming the tag in the directory hides the table. The new tag is as long as the old one, so
    // no offset in the file moves.
    noName.replace(entry, 4, "xame");
    test::ScopedFontBytes font(noName);
    EXPECT_EQ(GetTTFInfo(QStringLiteral("My Family-Bold")), QStringLiteral("MyFamily-Bold"));
}

TEST_F(PdfFontsTest, DamagedFontsAndOddTextsNeverBreakTheDocument)
{
    const QByteArray sans = test::readFile(test::dejaVuSansPath());
    // Has to stop the test here: the size serves as a divisor below, and an empty file would
    // divide by zero.
    ASSERT_FALSE(sans.isEmpty());
    QString odd = QStringLiteral("ctl \x01\x02\t\r\n ");
    // Half surrogate pairs, one of each kind, which form no valid character.
    odd.append(QChar(0xD800)).append(QStringLiteral(" lone ")).append(QChar(0xDFFF));
    odd.append(QString::fromUcs4(U"\U0001F600 \u03b1\u4e2d"));
    odd.append(QString(100000, QChar(u'w')));
    // A fixed seed, and plain remainders instead of library distributions, so that a failing round
    // can be run again with the same damage.
    std::mt19937 rng(20240501);
    int loaded = 0;
    for (int round = 0; round < 24; ++round) {
        QByteArray font = sans;
        switch (round % 3) {
        case 0: // cut short
            font.truncate(qsizetype(rng() % quint32(sans.size())));
            break;
        case 1: { // damaged table contents
            const char *tags[] = {"post", "name", "OS/2", "hhea", "head", "cmap"};
            qint64 entry = 0;
            const qint64 off = tableOffset(font, tags[rng() % 6], &entry);
            // The table's length, from its directory entry. The damage goes into the first 600
            // bytes at most, and a length of 0 skips the loop, which would otherwise divide by
            // zero.
            const quint32 len = TBigEndianReader(font).u32(entry + 12);
            for (int i = 0; i < 30 && len; ++i)
                font[qsizetype(off + rng() % std::min<quint32>(len, 600))] = char(rng());
            break;
        }
        case 2: { // a table pointing past the end
            qint64 entry = 0;
            const char *tags[] = {"post", "name", "OS/2", "cmap", "hmtx", "head"};
            tableOffset(font, tags[rng() % 6], &entry);
            // Overwrites either the offset, at 8 in the entry, or the length, at 12, with a random
            // number.
            PutU32(font.data() + entry + 8 + 4 * (rng() % 2), rng());
            break;
        }
        }
        test::ScopedFontBytes scoped(font);
        if (FaceFromPDFName(QStringLiteral("Fuzz")))
            ++loaded;
        path = dir.filePath(QStringLiteral("fuzz.pdf"));
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.SetFontsList({QStringLiteral("Fuzz"), QStringLiteral("Fuzz-BoldItalic")});
        // A font may be refused with an exception, as long as it carries a message. Such a round
        // leaves no finished file, so it skips the qpdf check.
        try {
            pdf.BeginDoc();
            pdf.Font = {QStringLiteral("Fuzz"), 0, 10};
            pdf.TextOut(10, 10, odd, 0);
            pdf.Font.Style = fsBold | fsItalic;
            // The first 300 characters hold all the odd ones and some of the long run of w.
            pdf.TextOut(10, 30, odd.left(300), 0);
            pdf.EndDoc();
        } catch (const std::exception &e) {
            EXPECT_STRNE(e.what(), "") << round;
            continue;
        }
        EXPECT_QPDF_OK(path);
    }
    // Some damaged fonts still load, so the table readers meet damaged tables.
    EXPECT_GT(loaded, 4);
}

} // namespace

// Only the outlines a document uses are embedded; what it uses draws as before.
TEST(FontSubsetTest, KeepsTheUsedOutlinesAndTheirPartsAndEmptiesTheRest)
{
    const TFontFace *face = TFontMetrics::instance().face(QStringLiteral("DejaVu Sans"), 0);
    ASSERT_NE(face, nullptr);
    const QRawFont &whole = face->designFont();
    const quint32 a = face->glyph(U'A').index, umlaut = face->glyph(U'Ä').index, z = face->glyph(U'z').index;
    const QByteArray sub = SubsetTrueTypeGlyphs(face->sfntData(), {a, umlaut});
    EXPECT_LT(sub.size(), face->sfntData().size() / 2);

    // Same pixel size as the whole font and no hinting, so that the outline boxes can be compared
    // exactly.
    QRawFont part(sub, whole.pixelSize(), QFont::PreferNoHinting);
    ASSERT_TRUE(part.isValid());
    for (quint32 g : {a, umlaut})
        EXPECT_EQ(part.pathForGlyph(g).boundingRect(), whole.pathForGlyph(g).boundingRect()) << g;
    // Shows first that z has an outline in the whole font; otherwise its absence from the subset
    // would prove nothing.
    EXPECT_FALSE(whole.pathForGlyph(z).isEmpty());
    EXPECT_TRUE(part.pathForGlyph(z).isEmpty());
    // Advances and the character map stay.
    EXPECT_EQ(part.advancesForGlyphIndexes(QList<quint32>{z}), whole.advancesForGlyphIndexes(QList<quint32>{z}));
    // Glyph numbers must not shift, since widths and the character map still refer to them: z
    // keeps its index though its outline is gone.
    EXPECT_EQ(part.glyphIndexesForString(QStringLiteral("z")), QList<quint32>{z});

    // Not TrueType, or damaged: handed back as it came.
    for (const QByteArray &bad : {QByteArray("OTTO and more"), face->sfntData().left(200), QByteArray()})
        EXPECT_EQ(SubsetTrueTypeGlyphs(bad, {1}), bad);
}
