/*
 * Checks the conversion between single-byte code pages and Unicode in both directions, for single
 * characters and for whole texts. Selected bytes are compared with fixed expected values, and then
 * all 256 bytes of each listed page are decoded and mapped back. U+FFFD stands for a byte without
 * a character when decoding, and '?' replaces a character the page lacks when encoding, with an
 * optional flag that tells whether anything was lost.
 */
#include "model/CodePages.h"

#include <gtest/gtest.h>

namespace
{

// The round trip test runs over this list, so a page that is not entered here is not covered by
// it.
constexpr TCodePage kAllPages[] = {TCodePage::Windows1250, TCodePage::Windows1251,
                                   TCodePage::Windows1252, TCodePage::Windows1253,
                                   TCodePage::MacRoman,    TCodePage::Cp850};

// One expectation: byte of page cp must decode to ch. An unassigned byte can appear in two ways:
// as the control character of the same number, such as 0x81 in Windows-1250, or as U+FFFD, such as
// 0xAA in Windows-1253.
struct ByteCase {
    TCodePage cp;
    quint8 byte;
    char16_t ch;
};

// Characteristic bytes of each code page, taken from the published mapping tables.
const ByteCase kByteCases[] = {
    {TCodePage::Windows1250, 0x8A, 0x0160}, {TCodePage::Windows1250, 0xA5, 0x0104},
    {TCodePage::Windows1250, 0xB9, 0x0105}, {TCodePage::Windows1250, 0xC8, 0x010C},
    {TCodePage::Windows1250, 0xD5, 0x0150}, {TCodePage::Windows1250, 0xF9, 0x016F},
    {TCodePage::Windows1250, 0xFF, 0x02D9}, {TCodePage::Windows1250, 0x81, 0x0081},
    {TCodePage::Windows1251, 0x80, 0x0402}, {TCodePage::Windows1251, 0x88, 0x20AC},
    {TCodePage::Windows1251, 0xA8, 0x0401}, {TCodePage::Windows1251, 0xB9, 0x2116},
    {TCodePage::Windows1251, 0xC0, 0x0410}, {TCodePage::Windows1251, 0xFF, 0x044F},
    {TCodePage::Windows1251, 0x98, 0x0098}, {TCodePage::Windows1253, 0xA2, 0x0386},
    {TCodePage::Windows1253, 0xC1, 0x0391}, {TCodePage::Windows1253, 0xF2, 0x03C2},
    {TCodePage::Windows1253, 0xFE, 0x03CE}, {TCodePage::Windows1253, 0xAF, 0x2015},
    {TCodePage::Windows1253, 0xAA, 0xFFFD}, {TCodePage::Windows1253, 0xD2, 0xFFFD},
    {TCodePage::Windows1253, 0xFF, 0xFFFD}, {TCodePage::MacRoman, 0x80, 0x00C4},
    {TCodePage::MacRoman, 0x8A, 0x00E4},    {TCodePage::MacRoman, 0xA5, 0x2022},
    {TCodePage::MacRoman, 0xCA, 0x00A0},    {TCodePage::MacRoman, 0xD5, 0x2019},
    {TCodePage::MacRoman, 0xDB, 0x20AC},    {TCodePage::MacRoman, 0xDE, 0xFB01},
    {TCodePage::MacRoman, 0xF0, 0xF8FF},    {TCodePage::MacRoman, 0xFF, 0x02C7},
    {TCodePage::Cp850, 0x80, 0x00C7},       {TCodePage::Cp850, 0x81, 0x00FC},
    {TCodePage::Cp850, 0x9E, 0x00D7},       {TCodePage::Cp850, 0xB0, 0x2591},
    {TCodePage::Cp850, 0xD5, 0x0131},       {TCodePage::Cp850, 0xE1, 0x00DF},
    {TCodePage::Cp850, 0xF2, 0x2017},       {TCodePage::Cp850, 0xFF, 0x00A0},
};

TEST(CodePages, PublishedBytes)
{
    for (const ByteCase &c : kByteCases) {
        // The page and byte are printed as int, because quint8 would come out as a raw character;
        // std::hex applies to the byte only, as it follows the page.
        EXPECT_EQ(CodePageChar(c.cp, c.byte), c.ch)
            << "page " << int(c.cp) << " byte " << std::hex << int(c.byte);
    }
}

TEST(CodePages, Windows1252UpperControlsAreTypographic)
{
    // The entry at index b - 0x80 belongs to byte b, so byte 0x85 is checked against expected[5],
    // U+2026. The five bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to themselves.
    const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int b = 0x80; b <= 0x9F; ++b)
        EXPECT_EQ(CodePageChar(TCodePage::Windows1252, quint8(b)), expected[b - 0x80]) << b;
    // From 0xA0 up the page equals Latin-1, so the byte value is the character code: 0xE9 gives
    // U+00E9.
    for (int b = 0xA0; b <= 0xFF; ++b)
        EXPECT_EQ(CodePageChar(TCodePage::Windows1252, quint8(b)), char16_t(b)) << b;
}

TEST(CodePages, EveryDefinedByteRoundTrips)
{
    for (TCodePage cp : kAllPages) {
        QByteArray all;
        // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would not
        // end.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = DecodeCodePage(cp, all);
        // ASSERT stops the test here, since the loops below index the text up to 255 and must not
        // run past a shorter one.
        ASSERT_EQ(text.size(), 256);
        for (int b = 0; b < 0x80; ++b)
            EXPECT_EQ(text.at(b).unicode(), b);
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = text.at(b).unicode();
            EXPECT_EQ(ch, CodePageChar(cp, quint8(b)));
            // Several bytes of a page can decode to U+FFFD, so there is no single byte to go back
            // to and CodePageByte answers -1. For the other characters it must return exactly b,
            // which also proves that no two bytes of a page share a character.
            if (ch == 0xFFFD)
                EXPECT_EQ(CodePageByte(cp, ch), -1);
            else
                EXPECT_EQ(CodePageByte(cp, ch), b) << "page " << int(cp) << " byte " << b;
        }
    }
}

TEST(CodePages, EncodeMarksMissingCharacters)
{
    bool lossless = false;
    // The expected bytes are split into two literals because a hex escape takes as many hex digits
    // as follow: "\x805" would be read as one number. The flag starts as false, so the check below
    // proves that the call sets it.
    EXPECT_EQ(
        EncodeCodePage(TCodePage::Windows1252, QStringLiteral("It\u2019s \u20AC5"), &lossless),
        QByteArray("It\x92s \x80"
                   "5"));
    EXPECT_TRUE(lossless);

    // Cyrillic is not in Windows-1252; a character beyond the BMP is one '?'.
    EXPECT_EQ(
        EncodeCodePage(TCodePage::Windows1252, QStringLiteral("a\u0416b\U0001F600c"), &lossless),
        QByteArray("a?b?c"));
    // The flag was true from the call before, so the encoder must also reset it.
    EXPECT_FALSE(lossless);

    // The flag pointer may be left out when the caller does not care about losses.
    EXPECT_EQ(EncodeCodePage(TCodePage::Windows1251, QStringLiteral("\u0416\u0451")),
              QByteArray("\xC6\xB8"));
    EXPECT_EQ(EncodeCodePage(TCodePage::Cp850, QStringLiteral("\u00FC\u2593")),
              QByteArray("\x81\xB2"));
    // Although some bytes of Windows-1253 decode to U+FFFD, the character itself is not encoded
    // back to any of them; it counts as missing.
    EXPECT_EQ(EncodeCodePage(TCodePage::Windows1253, QStringLiteral("\uFFFD"), &lossless),
              QByteArray("?"));
    EXPECT_FALSE(lossless);
}

} // namespace
