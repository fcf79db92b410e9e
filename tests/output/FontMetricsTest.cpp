/*
 * Checks font lookup and text measurement against installed fonts with known metrics. A test asks
 * the shared TFontMetrics instance for a face by family name and style flags, then compares the
 * widths, glyphs or simulation flags of that face with expected values. The collection test needs
 * no lookup: makeCollection packs two font files into one in memory and ExtractSfntFace has to
 * take them apart again. The expected names and numbers hold only where the Liberation, DejaVu and
 * D050000L fonts are installed.
 */
#include "output/FontMetrics.h"
#include "output/FontTables.h"
#include "output/OutputTestSupport.h"

#include <QFile>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace zolt;

namespace
{

TEST(FontMetricsTest, WindowsFamiliesResolveToMetricCompatibleFaces)
{
    // Arial's advances in thousandths of an em: H 722, e 556, l 222, o 556.
    const TFontFace *arial = TFontMetrics::instance().face(QStringLiteral("Arial"), 0);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(arial->family(), QStringLiteral("Liberation Sans"));
    // At size 1000 the width reads directly in thousandths of an em: 722 + 556 + 222 + 222 + 556 =
    // 2278.
    EXPECT_NEAR(arial->textWidth(u"Hello", 1000), 2278, 1.0);
    const TFontFace *courier = TFontMetrics::instance().face(QStringLiteral("Courier New"), fsBold);
    ASSERT_NE(courier, nullptr);
    EXPECT_EQ(courier->family(), QStringLiteral("Liberation Mono"));
    EXPECT_FALSE(courier->simulatedBold());
    // Narrow and wide letters advance alike in a monospaced face: 4 x 600 = 2400.
    EXPECT_NEAR(courier->textWidth(u"iiWW", 1000), 2400, 0.5);
    const TFontFace *times = TFontMetrics::instance().face(QStringLiteral("Times New Roman"), fsItalic);
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->family(), QStringLiteral("Liberation Serif"));
    // Ascent + descent of Arial: 905 + 212 thousandths.
    EXPECT_NEAR(arial->textHeight(1000), 1117, 1.0);
}

TEST(FontMetricsTest, WidthsScaleLinearlyWithoutHinting)
{
    const TFontFace *f = TFontMetrics::instance().face(QStringLiteral("DejaVu Sans"), 0);
    ASSERT_NE(f, nullptr);
    const QString text = QStringLiteral("Illiterate millimetre, ÄÖÜ €");
    const double at1000 = f->textWidth(text, 1000);
    // The tolerance is relative to the width at 1000, so rounding advances to whole pixels at a
    // small size such as 7 would show up here.
    for (double size : {0.5, 7.0, 9.5, 12.0, 333.0})
        EXPECT_NEAR(f->textWidth(text, size), at1000 * size / 1000, 1e-9 * at1000) << size;
}

TEST(FontMetricsTest, MissingCharactersUseOneFallbackFace)
{
    const TFontFace *arial = TFontMetrics::instance().face(QStringLiteral("Arial"), 0);
    ASSERT_NE(arial, nullptr);
    const char32_t king = 0x2654; // a chess piece the Liberation fonts lack
    ASSERT_FALSE(arial->hasGlyph(king));
    const TFontFace::Glyph &g = arial->glyph(king);
    ASSERT_NE(g.face, nullptr);
    EXPECT_EQ(g.face->family(), QStringLiteral("DejaVu Sans"));
    EXPECT_NE(g.index, 0u);
    EXPECT_GT(g.advance, 0);
    // The text measures the fallback glyph at the requested em.
    EXPECT_NEAR(arial->textWidth(u"\u2654", 1000),
                g.face->textWidth(u"\u2654", 1000), 0.01);
}

TEST(FontMetricsTest, OddCodeUnitsMeasureWithoutFailing)
{
    const TFontFace *f = TFontMetrics::instance().face(QStringLiteral("Arial"), fsBold | fsItalic);
    ASSERT_NE(f, nullptr);
    // A surrogate pair is one character; lone surrogates and controls measure as glyphs.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    // Glyph advances are in font units, so they are scaled by size / unitsPerEm before being
    // compared with a text width.
    EXPECT_NEAR(f->textWidth(pair, 1000), f->glyph(0x1F600).advance * 1000.0 / f->unitsPerEm(), 1e-6);
    const QChar lone[] = {QChar(0xD800), QChar(u'a'), QChar(0xDC00), QChar(u'\t'), QChar(0)};
    // The length is passed explicitly because the array ends in a null character that has to be
    // measured too.
    const double w = f->textWidth(QStringView(lone, 5), 1000);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_GT(w, 0);
}

TEST(FontMetricsTest, StylesTheFamilyLacksAreSimulated)
{
    // fonts-urw-base35 has D050000L (dingbats) in one upright regular face only;
    // fontconfig then reports a bold oblique match it would synthesise.
    const TFontFace *plain = TFontMetrics::instance().face(QStringLiteral("D050000L"), 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->family(), QStringLiteral("D050000L"));
    EXPECT_FALSE(plain->simulatedBold());
    EXPECT_FALSE(plain->simulatedItalic());
    const TFontFace *both = TFontMetrics::instance().face(QStringLiteral("D050000L"), fsBold | fsItalic);
    ASSERT_NE(both, nullptr);
    // The same file path shows that the styled face is the regular font, so bold and italic have
    // to come from simulation.
    EXPECT_EQ(both->file().path, plain->file().path);
    EXPECT_TRUE(both->simulatedBold());
    EXPECT_TRUE(both->simulatedItalic());
    // fonts-dejavu-core has a real bold Sans.
    const TFontFace *bold = TFontMetrics::instance().face(QStringLiteral("DejaVu Sans"), fsBold);
    ASSERT_NE(bold, nullptr);
    EXPECT_FALSE(bold->simulatedBold());
}

// A collection of two faces, laid out as a .ttc file.
QByteArray makeCollection(const QByteArray &a, const QByteArray &b)
{
    // The explicit length keeps the embedded zero bytes: the tag, version 1.0 and a face count of
    // 2 make 12 bytes.
    QByteArray out("ttcf\0\1\0\0\0\0\0\2", 12);
    // Room for two 32-bit directory offsets, filled in by the loop once each face's position is
    // known. The first face therefore starts at 12 + 8 = 20.
    out.append(QByteArray(8, '\0'));
    const QList<QByteArray> faces{a, b};
    for (int f = 0; f < 2; ++f) {
        const quint32 dirOff = quint32(out.size());
        PutU32(out.data() + 12 + 4 * f, dirOff);
        TBigEndianReader r(faces[f]);
        const quint16 n = r.u16(4);
        // An sfnt directory is a 12-byte header, with the table count at byte 4, followed by 16
        // bytes per table.
        QByteArray dir = faces[f].left(12 + 16 * n);
        // Table offsets in a collection count from the start of the whole file, not of the face,
        // so each one is rewritten relative to this position.
        const qsizetype dataStart = out.size() + dir.size();
        QByteArray tables;
        for (quint16 i = 0; i < n; ++i) {
            const quint32 off = r.u32(12 + 16 * i + 8), len = r.u32(12 + 16 * i + 12);
            PutU32(dir.data() + 12 + 16 * i + 8, quint32(dataStart + tables.size()));
            tables.append(faces[f].mid(off, len));
            // Tables start on four-byte boundaries. The padding is not counted in the directory's
            // length field, which stays as copied.
            while (tables.size() % 4)
                tables.append('\0');
        }
        // The directory has to go in before the tables, since dataStart was computed on that
        // order.
        out.append(dir);
        out.append(tables);
    }
    return out;
}

TEST(FontMetricsTest, CollectionFacesAreCopiedOutAsStandaloneFonts)
{
    const QByteArray sans = test::readFile(test::dejaVuSansPath());
    const QByteArray mono = test::readFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    ASSERT_FALSE(sans.isEmpty());
    ASSERT_FALSE(mono.isEmpty());
    const QByteArray ttc = makeCollection(sans, mono);
    const QByteArray second = ExtractSfntFace(ttc, 1);
    QRawFont raw(second, 12);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(ExtractSfntFace(ttc, 2).isEmpty());
    // Face 1 is stored last, so cutting off the end of the collection takes away table data it
    // needs.
    EXPECT_TRUE(ExtractSfntFace(ttc.left(ttc.size() / 2), 1).isEmpty());
    EXPECT_TRUE(ExtractSfntFace(QByteArray("ttcf"), 0).isEmpty());
    // A plain font file counts as its own face 0 and comes back byte for byte.
    EXPECT_EQ(ExtractSfntFace(sans, 0), sans);
}

TEST(FontMetricsTest, InjectedFontBytesAreMeasured)
{
    test::ScopedFontBytes fonts(test::readFile(test::dejaVuSansPath()));
    // While the injected bytes are in scope, even an unknown family name resolves to them.
    const TFontFace *f = TFontMetrics::instance().face(QStringLiteral("Anything"), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->designFont().familyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_GT(f->textWidth(u"abc", 12), 0);
}

} // namespace
