/*
 * Converts text between the byte encodings of GEDCOM data and UTF-16, in both directions. The
 * pointer decoders fill the caller's buffer, which needs room for count + 1 units: no set yields
 * more units than it has bytes, and a zero ends the text. DecodeGEDCOMText picks the decoder by
 * character set; DecodeGEDCOMLineText also drops NUL bytes and reads the bad parts of a UTF-8 line
 * as Windows-1252. The QByteArrayView overloads run the same decoders over a QString's own buffer.
 * ANSEL is read and written from one set of tables, built on first use and constant afterwards.
 */
#include "gedcom/GEDCOMfileCharsets.h"

#include "model/CodePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

// ---------------------------------------------------------------- ANSEL tables

struct AnselDiacritic {
    // The byte stands before its base letter in ANSEL, while the Unicode mark follows the letter;
    // both directions have to swap them. A byte may have one row only, as AnselTables keeps one
    // index per byte value.
    quint8 byte;
    char16_t combining;
    char16_t spacing; // the character of the diacritic over a blank; 0: blank + combining
};

// The 29 diacritics. E4 over a blank gives the small tilde; ED (comma above right)
// has no spacing character of its own and stays a blank with the combining mark.
constexpr AnselDiacritic kDiacritics[] = {
    {0xE0, 0x0309, 0},      {0xE1, 0x0300, 0x0060}, {0xE2, 0x0301, 0x00B4}, {0xE3, 0x0302, 0x005E},
    {0xE4, 0x0303, 0x02DC}, {0xE5, 0x0304, 0x00AF}, {0xE6, 0x0306, 0x02D8}, {0xE7, 0x0307, 0x02D9},
    {0xE8, 0x0308, 0x00A8}, {0xE9, 0x030C, 0x02C7}, {0xEA, 0x030A, 0x02DA}, {0xEB, 0xFE20, 0},
    {0xEC, 0xFE21, 0},      {0xED, 0x0315, 0},      {0xEE, 0x030B, 0x02DD}, {0xEF, 0x0310, 0},
    {0xF0, 0x0327, 0x00B8}, {0xF1, 0x0328, 0},      {0xF2, 0x0323, 0},      {0xF3, 0x0324, 0},
    {0xF4, 0x0325, 0},      {0xF5, 0x0333, 0x2017}, {0xF6, 0x0331, 0x005F}, {0xF7, 0x0326, 0x002C},
    {0xF8, 0x031C, 0},      {0xF9, 0x032E, 0},      {0xFA, 0xFE22, 0},      {0xFB, 0xFE23, 0},
    {0xFE, 0x0313, 0},
};

// A pair listed here reads as one character instead of letter plus mark: E8 and "o" give U+00F6.
// The encoder uses the same rows backwards, so a new row changes writing as well as reading.
struct AnselComposition {
    quint8 diacritic;
    // Must be ASCII, because it indexes a row of 128 entries in AnselTables::compose.
    char letter;
    char16_t composed;
};

// Diacritic byte and base letter that read as one precomposed character (canonical
// composition), plus E7 over "i", which is the plain "i". EE over "Y" and "y" has no
// precomposed Latin letter: it reads as the letter and U+030B, as every other pair
// without one (U+04F2 and U+04F3 are Cyrillic letters, not these).
constexpr AnselComposition kCompositions[] = {
    {0xE0, 'A', 0x1EA2}, {0xE0, 'E', 0x1EBA}, {0xE0, 'I', 0x1EC8}, {0xE0, 'O', 0x1ECE},
    {0xE0, 'U', 0x1EE6}, {0xE0, 'a', 0x1EA3}, {0xE0, 'e', 0x1EBB}, {0xE0, 'i', 0x1EC9},
    {0xE0, 'o', 0x1ECF}, {0xE0, 'u', 0x1EE7}, {0xE1, 'A', 0x00C0}, {0xE1, 'E', 0x00C8},
    {0xE1, 'I', 0x00CC}, {0xE1, 'O', 0x00D2}, {0xE1, 'U', 0x00D9}, {0xE1, 'a', 0x00E0},
    {0xE1, 'e', 0x00E8}, {0xE1, 'i', 0x00EC}, {0xE1, 'o', 0x00F2}, {0xE1, 'u', 0x00F9},
    {0xE2, 'A', 0x00C1}, {0xE2, 'C', 0x0106}, {0xE2, 'E', 0x00C9}, {0xE2, 'I', 0x00CD},
    {0xE2, 'L', 0x0139}, {0xE2, 'N', 0x0143}, {0xE2, 'O', 0x00D3}, {0xE2, 'R', 0x0154},
    {0xE2, 'S', 0x015A}, {0xE2, 'U', 0x00DA}, {0xE2, 'Y', 0x00DD}, {0xE2, 'Z', 0x0179},
    {0xE2, 'a', 0x00E1}, {0xE2, 'c', 0x0107}, {0xE2, 'e', 0x00E9}, {0xE2, 'i', 0x00ED},
    {0xE2, 'l', 0x013A}, {0xE2, 'n', 0x0144}, {0xE2, 'o', 0x00F3}, {0xE2, 'r', 0x0155},
    {0xE2, 's', 0x015B}, {0xE2, 'u', 0x00FA}, {0xE2, 'y', 0x00FD}, {0xE2, 'z', 0x017A},
    {0xE3, 'A', 0x00C2}, {0xE3, 'C', 0x0108}, {0xE3, 'E', 0x00CA}, {0xE3, 'G', 0x011C},
    {0xE3, 'H', 0x0124}, {0xE3, 'I', 0x00CE}, {0xE3, 'J', 0x0134}, {0xE3, 'O', 0x00D4},
    {0xE3, 'S', 0x015C}, {0xE3, 'U', 0x00DB}, {0xE3, 'W', 0x0174}, {0xE3, 'Y', 0x0176},
    {0xE3, 'a', 0x00E2}, {0xE3, 'c', 0x0109}, {0xE3, 'e', 0x00EA}, {0xE3, 'g', 0x011D},
    {0xE3, 'h', 0x0125}, {0xE3, 'i', 0x00EE}, {0xE3, 'j', 0x0135}, {0xE3, 'o', 0x00F4},
    {0xE3, 's', 0x015D}, {0xE3, 'u', 0x00FB}, {0xE3, 'w', 0x0175}, {0xE3, 'y', 0x0177},
    {0xE4, 'A', 0x00C3}, {0xE4, 'I', 0x0128}, {0xE4, 'N', 0x00D1}, {0xE4, 'O', 0x00D5},
    {0xE4, 'U', 0x0168}, {0xE4, 'a', 0x00E3}, {0xE4, 'i', 0x0129}, {0xE4, 'n', 0x00F1},
    {0xE4, 'o', 0x00F5}, {0xE4, 'u', 0x0169}, {0xE5, 'A', 0x0100}, {0xE5, 'E', 0x0112},
    {0xE5, 'I', 0x012A}, {0xE5, 'O', 0x014C}, {0xE5, 'U', 0x016A}, {0xE5, 'Y', 0x0232},
    {0xE5, 'a', 0x0101}, {0xE5, 'e', 0x0113}, {0xE5, 'i', 0x012B}, {0xE5, 'o', 0x014D},
    {0xE5, 'u', 0x016B}, {0xE5, 'y', 0x0233}, {0xE6, 'A', 0x0102}, {0xE6, 'E', 0x0114},
    {0xE6, 'G', 0x011E}, {0xE6, 'I', 0x012C}, {0xE6, 'O', 0x014E}, {0xE6, 'U', 0x016C},
    {0xE6, 'a', 0x0103}, {0xE6, 'e', 0x0115}, {0xE6, 'g', 0x011F}, {0xE6, 'i', 0x012D},
    {0xE6, 'o', 0x014F}, {0xE6, 'u', 0x016D}, {0xE7, 'B', 0x1E02}, {0xE7, 'C', 0x010A},
    {0xE7, 'D', 0x1E0A}, {0xE7, 'E', 0x0116}, {0xE7, 'F', 0x1E1E}, {0xE7, 'G', 0x0120},
    {0xE7, 'H', 0x1E22}, {0xE7, 'I', 0x0130}, {0xE7, 'M', 0x1E40}, {0xE7, 'N', 0x1E44},
    {0xE7, 'P', 0x1E56}, {0xE7, 'R', 0x1E58}, {0xE7, 'S', 0x1E60}, {0xE7, 'T', 0x1E6A},
    {0xE7, 'Z', 0x017B}, {0xE7, 'b', 0x1E03}, {0xE7, 'c', 0x010B}, {0xE7, 'd', 0x1E0B},
    {0xE7, 'e', 0x0117}, {0xE7, 'f', 0x1E1F}, {0xE7, 'g', 0x0121}, {0xE7, 'h', 0x1E23},
    {0xE7, 'm', 0x1E41}, {0xE7, 'n', 0x1E45}, {0xE7, 'p', 0x1E57}, {0xE7, 'r', 0x1E59},
    {0xE7, 's', 0x1E61}, {0xE7, 't', 0x1E6B}, {0xE7, 'z', 0x017C}, {0xE8, 'A', 0x00C4},
    {0xE8, 'E', 0x00CB}, {0xE8, 'I', 0x00CF}, {0xE8, 'O', 0x00D6}, {0xE8, 'U', 0x00DC},
    {0xE8, 'Y', 0x0178}, {0xE8, 'a', 0x00E4}, {0xE8, 'e', 0x00EB}, {0xE8, 'i', 0x00EF},
    {0xE8, 'o', 0x00F6}, {0xE8, 'u', 0x00FC}, {0xE8, 'y', 0x00FF}, {0xE9, 'C', 0x010C},
    {0xE9, 'D', 0x010E}, {0xE9, 'E', 0x011A}, {0xE9, 'L', 0x013D}, {0xE9, 'N', 0x0147},
    {0xE9, 'R', 0x0158}, {0xE9, 'S', 0x0160}, {0xE9, 'T', 0x0164}, {0xE9, 'Z', 0x017D},
    {0xE9, 'c', 0x010D}, {0xE9, 'd', 0x010F}, {0xE9, 'e', 0x011B}, {0xE9, 'l', 0x013E},
    {0xE9, 'n', 0x0148}, {0xE9, 'r', 0x0159}, {0xE9, 's', 0x0161}, {0xE9, 't', 0x0165},
    {0xE9, 'z', 0x017E}, {0xEA, 'A', 0x00C5}, {0xEA, 'U', 0x016E}, {0xEA, 'a', 0x00E5},
    {0xEA, 'u', 0x016F}, {0xEE, 'O', 0x0150}, {0xEE, 'U', 0x0170}, {0xEE, 'o', 0x0151},
    {0xEE, 'u', 0x0171}, {0xF0, 'C', 0x00C7}, {0xF0, 'G', 0x0122}, {0xF0, 'K', 0x0136},
    {0xF0, 'L', 0x013B}, {0xF0, 'N', 0x0145}, {0xF0, 'R', 0x0156}, {0xF0, 'S', 0x015E},
    {0xF0, 'T', 0x0162}, {0xF0, 'c', 0x00E7}, {0xF0, 'g', 0x0123}, {0xF0, 'k', 0x0137},
    {0xF0, 'l', 0x013C}, {0xF0, 'n', 0x0146}, {0xF0, 'r', 0x0157}, {0xF0, 's', 0x015F},
    {0xF0, 't', 0x0163}, {0xF1, 'A', 0x0104}, {0xF1, 'E', 0x0118}, {0xF1, 'I', 0x012E},
    {0xF1, 'U', 0x0172}, {0xF1, 'a', 0x0105}, {0xF1, 'e', 0x0119}, {0xF1, 'i', 0x012F},
    {0xF1, 'u', 0x0173}, {0xF2, 'D', 0x1E0C}, {0xF2, 'H', 0x1E24}, {0xF2, 'K', 0x1E32},
    {0xF2, 'L', 0x1E36}, {0xF2, 'M', 0x1E42}, {0xF2, 'R', 0x1E5A}, {0xF2, 'S', 0x1E62},
    {0xF2, 'T', 0x1E6C}, {0xF2, 'V', 0x1E7E}, {0xF2, 'd', 0x1E0D}, {0xF2, 'h', 0x1E25},
    {0xF2, 'k', 0x1E33}, {0xF2, 'l', 0x1E37}, {0xF2, 'm', 0x1E43}, {0xF2, 'r', 0x1E5B},
    {0xF2, 's', 0x1E63}, {0xF2, 't', 0x1E6D}, {0xF2, 'v', 0x1E7F}, {0xF3, 'U', 0x1E72},
    {0xF3, 'u', 0x1E73}, {0xF4, 'A', 0x1E00}, {0xF4, 'a', 0x1E01}, {0xF6, 'B', 0x1E06},
    {0xF6, 'D', 0x1E0E}, {0xF6, 'K', 0x1E34}, {0xF6, 'L', 0x1E3A}, {0xF6, 'N', 0x1E48},
    {0xF6, 'R', 0x1E5E}, {0xF6, 'T', 0x1E6E}, {0xF6, 'Z', 0x1E94}, {0xF6, 'b', 0x1E07},
    {0xF6, 'd', 0x1E0F}, {0xF6, 'h', 0x1E96}, {0xF6, 'k', 0x1E35}, {0xF6, 'l', 0x1E3B},
    {0xF6, 'n', 0x1E49}, {0xF6, 'r', 0x1E5F}, {0xF6, 't', 0x1E6F}, {0xF6, 'z', 0x1E95},
    {0xF7, 'S', 0x0218}, {0xF7, 'T', 0x021A}, {0xF7, 's', 0x0219}, {0xF7, 't', 0x021B},
    {0xF9, 'H', 0x1E2A}, {0xF9, 'h', 0x1E2B}, {0xE7, 'i', 0x0069},
};

// Rows whose character is ASCII serve reading only: CD reads as "e", but "e" is written as its own
// ASCII byte.
struct AnselSpecial {
    quint8 byte;
    char16_t ch;
};

// Single-byte characters above 0x7F. CD and CE are "e" and "o"; C7 and CF both read
// as sharp s, which is written as CF.
constexpr AnselSpecial kSpecials[] = {
    {0xA1, 0x0141}, {0xA2, 0x00D8}, {0xA3, 0x0110}, {0xA4, 0x00DE}, {0xA5, 0x00C6}, {0xA6, 0x0152},
    {0xA7, 0x2032}, {0xA8, 0x00B7}, {0xA9, 0x266D}, {0xAA, 0x00AE}, {0xAB, 0x00B1}, {0xAC, 0x01A0},
    {0xAD, 0x01AF}, {0xAE, 0x2018}, {0xB0, 0x2019}, {0xB1, 0x0142}, {0xB2, 0x00F8}, {0xB3, 0x0111},
    {0xB4, 0x00FE}, {0xB5, 0x00E6}, {0xB6, 0x0153}, {0xB7, 0x2033}, {0xB8, 0x0131}, {0xB9, 0x00A3},
    {0xBA, 0x00F0}, {0xBC, 0x01A1}, {0xBD, 0x01B0}, {0xBE, 0x25A1}, {0xBF, 0x25A0}, {0xC0, 0x00B0},
    {0xC1, 0x2113}, {0xC2, 0x2117}, {0xC3, 0x00A9}, {0xC4, 0x266F}, {0xC5, 0x00BF}, {0xC6, 0x00A1},
    {0xC7, 0x00DF}, {0xC8, 0x20AC}, {0xCD, 0x0065}, {0xCE, 0x006F}, {0xCF, 0x00DF},
};

// How one character is written: an optional diacritic byte, then one byte.
struct AnselCode {
    char16_t ch;
    quint8 prefix; // 0: none
    // The base letter, the special character, or 0x20 where a diacritic stands over a blank. In
    // AnselTables::marks it is 0 and unused, as only the prefix counts there.
    quint8 byte;
};

// Lookup tables for both directions. Reading indexes the arrays directly by byte; writing searches
// the two vectors with find(), which relies on their sort order.
struct AnselTables {
    // Bytes that stand for themselves or a special character; 0 for diacritic bytes.
    std::array<char16_t, 256> single{};
    // Index into kDiacritics + 1 for diacritic bytes, else 0.
    std::array<quint8, 256> diacritic{};
    // Composition of diacritic i over an ASCII letter, 0 when none.
    std::array<std::array<char16_t, 128>, std::size(kDiacritics)> compose{};
    // Combining code point -> diacritic byte, sorted by code point.
    std::vector<AnselCode> marks;
    // Character -> bytes, sorted by character (characters above 0x7F only).
    std::vector<AnselCode> codes;

    // The order of the loops matters: the defaults come first because the later loops overwrite
    // them, the diacritics have to be numbered before the compositions can use these numbers, and
    // the sorting comes after the last push_back.
    AnselTables()
    {
        // Bytes from 0x7F up start as "?", so one that no table below assigns reads as a question
        // mark. A NUL byte maps to U+0000 and is kept by the decoder.
        for (int b = 0; b < 256; ++b)
            single[b] = b < 0x7F ? char16_t(b) : u'?';
        for (const AnselSpecial &s : kSpecials)
            single[s.byte] = s.ch;
        for (size_t i = 0; i < std::size(kDiacritics); ++i) {
            const AnselDiacritic &d = kDiacritics[i];
            single[d.byte] = 0;
            // Stored plus one so that 0 can mean "not a diacritic": E0, the first row, gets 1, and
            // users subtract 1 again.
            diacritic[d.byte] = quint8(i + 1);
            marks.push_back({d.combining, d.byte, 0});
            // Spacing characters that are ASCII, such as U+005E for E3, are left out because the
            // encoder writes ASCII as it is. The others become the diacritic over a blank: U+00B4
            // is written as E2 20.
            if (d.spacing >= 0x80) codes.push_back({d.spacing, d.byte, 0x20});
        }
        for (const AnselComposition &c : kCompositions) {
            // Needs the diacritic's number from the loop above. A row in kCompositions whose byte
            // is missing from kDiacritics would find 0 there and index row -1.
            compose[diacritic[c.diacritic] - 1][quint8(c.letter)] = c.composed;
            // Leaves out E7 over "i", which composes to the plain ASCII "i"; that letter is
            // written without a diacritic.
            if (c.composed >= 0x80) codes.push_back({c.composed, c.diacritic, quint8(c.letter)});
        }
        for (const AnselSpecial &s : kSpecials) {
            // C7 is skipped so that sharp s has a single entry, CF. With two equal keys the one
            // found would depend on how the sort happened to order them.
            if (s.ch >= 0x80 && s.byte != 0xC7) codes.push_back({s.ch, 0, s.byte});
        }
        // Modifier letters share the bytes of the primes and quotes; the ogonek
        // stands alone as F1 over a blank.
        codes.push_back({0x02B9, 0, 0xA7});
        // These entries work for writing only: B7 reads back as U+2033, not as U+02BA, and the
        // other modifier letters likewise come back as the prime or quote that owns the byte.
        codes.push_back({0x02BA, 0, 0xB7});
        codes.push_back({0x02BB, 0, 0xAE});
        codes.push_back({0x02BC, 0, 0xB0});
        codes.push_back({0x02DB, 0xF1, 0x20});
        const auto byChar = [](const AnselCode &a, const AnselCode &b) { return a.ch < b.ch; };
        // find() does a binary search, so both lists have to be in ascending order of character
        // before the first lookup.
        std::sort(marks.begin(), marks.end(), byChar);
        std::sort(codes.begin(), codes.end(), byChar);
    }

    // Returns the entry for ch, or nullptr when the list has none. The pointer goes into the
    // vector and stays good because the tables do not change once built.
    static const AnselCode *find(const std::vector<AnselCode> &list, char16_t ch)
    {
        const auto it = std::lower_bound(list.begin(), list.end(), ch,
                                         [](const AnselCode &a, char16_t c) { return a.ch < c; });
        // lower_bound gives the first entry not below ch, which may be a larger character or the
        // end, so both are checked before the entry is used.
        return it != list.end() && it->ch == ch ? &*it : nullptr;
    }
};

const AnselTables &ansel()
{
    // Built at the first call; the language makes this initialisation happen once even when
    // several threads call at the same time.
    static const AnselTables tables;
    return tables;
}

// ------------------------------------------------------------- Mac Roman table

// Mac OS Roman as GEDCOM text: symbols that have no use in genealogical text read as
// "?", and a few typographic characters as their plain forms.
std::array<char16_t, 128> makeMacRomanTable()
{
    // Holds the upper half only: byte b is at index b - 0x80, and bytes below 0x80 are ASCII and
    // handled by the decoder.
    std::array<char16_t, 128> table{};
    // The counter is an int because the end value 0x100 does not fit a quint8, which would wrap to
    // 0 and loop forever.
    for (int b = 0x80; b < 0x100; ++b)
        table[b - 0x80] = CodePageChar(TCodePage::MacRoman, quint8(b));
    static constexpr quint8 kUnused[] = {0xA6, 0xAC, 0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9,
                                         0xBA, 0xBD, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xD7, 0xDE, 0xDF,
                                         0xF0, 0xF8, 0xF9, 0xFA, 0xFC, 0xFD, 0xFE, 0xFF};
    for (quint8 b : kUnused)
        table[b - 0x80] = u'?';
    // Replacements made for reading only. UnicodeToMacRoman encodes with the unchanged code page,
    // so text read through this table need not be written back as the same bytes: D0 reads as "-",
    // which is then written as the ASCII hyphen.
    static constexpr struct {
        quint8 byte;
        char16_t ch;
    } kPlain[] = {{0xA5, 0x00B7}, {0xCA, u' '}, {0xD0, u'-'},  {0xD1, u'-'},  {0xD2, u'"'},
                  {0xD3, u'"'},   {0xE3, u'"'}, {0xD4, u'\''}, {0xDA, u'/'},  {0xDC, u'<'},
                  {0xDD, u'>'},   {0xF5, u'i'}, {0xF6, u'^'},  {0xFB, 0x00B0}};
    for (const auto &p : kPlain)
        table[p.byte - 0x80] = p.ch;
    return table;
}

const std::array<char16_t, 128> &macRomanTable()
{
    static const std::array<char16_t, 128> table = makeMacRomanTable();
    return table;
}

// Runs a pointer decoder straight into the string's buffer, which saves a copy. The decoder must
// return the number of units written, without the closing zero, and may write at most one unit per
// byte plus that zero.
template <typename Decoder> QString decodeToString(QByteArrayView bytes, Decoder decode)
{
    // The extra unit takes the decoder's closing zero; truncate() cuts it off again with whatever
    // was left unused. Empty input gives an empty string.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const qsizetype n =
        decode(bytes.data(), reinterpret_cast<char16_t *>(text.data()), bytes.size());
    text.truncate(n);
    return text;
}

QByteArray encodeCodePage(TCodePage cp, const QString &text)
{
    return EncodeCodePage(cp, text);
}

} // namespace

// ------------------------------------------------------------------- decoders

qsizetype AnsiToUnicode(const char *src, char16_t *dst, qsizetype count)
{
    // One byte gives exactly one unit, so the result length is count. The zero after it means dst
    // must hold count + 1 units even when count is 0.
    DecodeCodePage(TCodePage::Windows1252, src, count, dst);
    dst[count] = 0;
    return count;
}

qsizetype DosToUnicode(const char *src, char16_t *dst, qsizetype count)
{
    DecodeCodePage(TCodePage::Cp850, src, count, dst);
    dst[count] = 0;
    return count;
}

// Reads bytes below 0x80 as ASCII and the rest through the adapted table, not through the plain
// code page, so some symbols come out as "?" or in a simpler form.
qsizetype MacRomanToUnicode(const char *src, char16_t *dst, qsizetype count)
{
    const auto &table = macRomanTable();
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = static_cast<quint8>(src[i]);
        dst[i] = b < 0x80 ? char16_t(b) : table[b - 0x80];
    }
    dst[count] = 0;
    return count;
}

namespace
{

// UTF-8 decoding; ill-formed parts, each one U+FFFD, are counted in bad. With
// windows1252 each byte of such a part is read as a letter of Windows-1252 instead.
// With nul, NUL bytes are dropped and counted there.
qsizetype utf8ToUnicode(const char *src, char16_t *dst, qsizetype count, qsizetype &bad,
                        bool windows1252 = false, qsizetype *nul = nullptr)
{
    // Handles the ill-formed bytes from..to-1. It counts one fault for the whole part, however
    // many bytes it has, but with windows1252 writes one unit for each byte. For E2 82 before a
    // letter that is one fault, and either one U+FFFD or two letters.
    const auto illFormed = [&](qsizetype from, qsizetype to, qsizetype &o) {
        ++bad;
        if (!windows1252) {
            dst[o++] = 0xFFFD;
            return;
        }
        // AnsiToUnicode also puts a zero behind its one unit. That stays inside dst, because
        // output never runs ahead of input, and the next unit overwrites it.
        for (qsizetype k = from; k < to; ++k)
            o += AnsiToUnicode(src + k, dst + o, 1);
    };
    const auto *s = reinterpret_cast<const quint8 *>(src);
    qsizetype i = 0;
    qsizetype o = 0;
    while (i < count) {
        // Runs of ASCII other than NUL many bytes at a time. Never more characters
        // come out than bytes went in, so o + 16 <= i + 16 <= count stays in dst.
#if defined(__SSE2__)
        while (count - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i zero = _mm_setzero_si128();
            // The mask gets a bit for each byte that ends the run: movemask takes the top bit,
            // which non-ASCII bytes have set already and which the comparison sets for NUL bytes.
            const int stop = _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, zero)));
            // All 16 units are stored even if the run ends earlier. Only the first ascii of them
            // are counted in o, and what follows overwrites the rest.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o + 8), _mm_unpackhi_epi8(v, zero));
            // The lowest set bit is the position of the first byte that ended the run: for "Zo"
            // followed by C3 it is 2, so two characters are accepted.
            const int ascii = stop ? std::countr_zero(unsigned(stop)) : 16;
            i += ascii;
            o += ascii;
            if (stop) break;
        }
#endif
        while (count - i >= 8) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            // The classic test for a zero byte in a word: a top bit is left where a byte was 0. A
            // borrow can also flag a byte above a real zero, which does no harm as only the
            // presence of one is asked.
            const quint64 zeroByte = (word - 0x0101010101010101ull) & ~word;
            if ((word | zeroByte) & 0x8080808080808080ull) break;
            for (int k = 0; k < 8; ++k)
                dst[o + k] = s[i + k];
            i += 8;
            o += 8;
        }
        // The fast loops may have used up the input, and s[i] must not be read then.
        if (i == count) break;
        const quint8 b = s[i];
        if (b < 0x80) {
            // Without a nul counter the byte goes on to the line below and is kept as U+0000; that
            // is what UTF8TextToUnicode does.
            if (b == 0 && nul) {
                ++*nul;
                ++i;
                continue;
            }
            dst[o++] = b;
            ++i;
            continue;
        }
        // Well-formed sequences only (no overlong forms, surrogates or values beyond
        // U+10FFFF); each maximal ill-formed part becomes one U+FFFD.
        char32_t cp;
        int need;
        // lo and hi bound the next continuation byte. Only the second byte of a sequence can have
        // a narrower range: after E0 it starts at A0 to keep out overlong forms, after ED it ends
        // at 9F to keep out surrogates, and F0 and F4 are limited in the same way.
        quint8 lo = 0x80;
        quint8 hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            // A stray continuation byte, C0, C1 or F5 and above cannot start a sequence and is a
            // faulty part by itself.
            illFormed(i, i + 1, o);
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        int got = 0;
        // Stops at the first byte that does not fit, without consuming it, so that byte is looked
        // at afresh: E2 82 41 gives one faulty part and then "A". For C3 AB the value is 3, then 3
        // * 64 + 0x2B = U+00EB.
        while (got < need && i < count && s[i] >= lo && s[i] <= hi) {
            cp = (cp << 6) | (s[i] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
            ++i;
            ++got;
        }
        if (got < need) {
            illFormed(start, i, o);
        } else if (cp >= 0x10000) {
            // Beyond U+FFFF a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00. Four bytes
            // became two units, so the output is still no longer than the input.
            dst[o++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            dst[o++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            dst[o++] = char16_t(cp);
        }
    }
    dst[o] = 0;
    return o;
}

} // namespace

qsizetype UTF8TextToUnicode(const char *src, char16_t *dst, qsizetype count)
{
    // The number of ill-formed parts is dropped here; they show only as U+FFFD in the text.
    qsizetype bad = 0;
    return utf8ToUnicode(src, dst, count, bad);
}

// Turns each run of diacritic bytes plus base into one composed character where the tables have
// one, else into the base followed by its combining marks. Either way there are no more units than
// bytes, which the caller's buffer size depends on.
qsizetype AnselToUnicode(const char *src, char16_t *dst, qsizetype count)
{
    const AnselTables &t = ansel();
    const auto *s = reinterpret_cast<const quint8 *>(src);
    qsizetype i = 0;
    qsizetype o = 0;
    while (i < count) {
        const quint8 b = s[i];
        if (!t.diacritic[b]) {
            dst[o++] = t.single[b];
            ++i;
            continue;
        }
        // One or more diacritics stand before their base character. Unicode puts the
        // combining marks after the base, in the same order.
        const qsizetype first = i;
        while (i < count && t.diacritic[s[i]])
            ++i;
        if (i == count) {
            // Diacritics with nothing after them (a value's or a line's last bytes) are
            // kept: one as its spacing character, as over a blank, else the combining
            // marks alone (a blank would make more characters than bytes).
            const int d = t.diacritic[s[first]] - 1;
            // Here i - first is the number of diacritics. A single E2 at the end becomes U+00B4; a
            // single E0, which has no spacing character, becomes U+0309.
            if (i - first == 1 && kDiacritics[d].spacing) {
                dst[o++] = kDiacritics[d].spacing;
            } else {
                for (qsizetype k = first; k < i; ++k)
                    dst[o++] = kDiacritics[t.diacritic[s[k]] - 1].combining;
            }
            break;
        }
        const quint8 base = s[i++];
        // Two bytes means one diacritic and its base. Pairs are the longest thing the tables
        // compose, so with two or more diacritics the marks stay separate: E3 E1 61 gives "a",
        // U+0302, U+0300.
        if (i - first == 2) {
            const int d = t.diacritic[s[first]] - 1;
            // The base is checked against 0x80 first because a compose row ends there. A special
            // character as base, such as B2, therefore keeps its mark: E2 B2 gives U+00F8 and
            // U+0301.
            if (base < 0x80 && t.compose[d][base]) {
                dst[o++] = t.compose[d][base];
                continue;
            }
            if (base == ' ' && kDiacritics[d].spacing) {
                dst[o++] = kDiacritics[d].spacing;
                continue;
            }
        }
        dst[o++] = t.single[base];
        // Ends before i - 1, which is the position of the base just written.
        for (qsizetype k = first; k < i - 1; ++k)
            dst[o++] = kDiacritics[t.diacritic[s[k]] - 1].combining;
    }
    dst[o] = 0;
    return o;
}

namespace
{

// Whether bytes hold at least one character beyond ASCII and are valid UTF-8 as a
// whole. Text in an 8-bit set almost never is.
bool isUtf8BeyondAscii(const char *src, qsizetype count)
{
    const auto *s = reinterpret_cast<const quint8 *>(src);
    // Pure ASCII returns false in the end. The caller then takes Windows-1252, which gives the
    // same text for such bytes.
    bool beyond = false;
    for (qsizetype i = 0; i < count;) {
        const quint8 b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more;
        quint8 lo = 0x80, hi = 0xBF; // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            // A sequence cut off by the end of the text counts as not UTF-8. "Zoë" in Windows-1252
            // ends in EB, a lead byte with nothing after it, and so is rejected.
            if (i + k >= count) return false;
            const quint8 c = s[i + k];
            if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return false;
        }
        i += more + 1;
        beyond = true;
    }
    return beyond;
}

} // namespace

// UnicodeHL and UnicodeLH are read as UTF-8 here, so for them src has to be UTF-8 already; raw
// UTF-16 bytes need UTF16ToUnicode. ASCII, ANSI and 8-bit text that is not valid UTF-8 end up at
// Windows-1252 below the switch.
qsizetype DecodeGEDCOMText(TCharacterSet encoding, const char *src, char16_t *dst, qsizetype count)
{
    switch (encoding) {
    case TCharacterSet::ANSEL:
        return AnselToUnicode(src, dst, count);
    case TCharacterSet::MACRoman:
        return MacRomanToUnicode(src, dst, count);
    case TCharacterSet::DOS:
        return DosToUnicode(src, dst, count);
    case TCharacterSet::UTF8:
    case TCharacterSet::UnicodeHL:
    case TCharacterSet::UnicodeLH:
        return UTF8TextToUnicode(src, dst, count);
    case TCharacterSet::Some8bit:
        // No set named yet: a line of valid UTF-8 is UTF-8 ("Zoë", not "ZoÃ«").
        if (isUtf8BeyondAscii(src, count)) return UTF8TextToUnicode(src, dst, count);
        break;
    case TCharacterSet::ASCII:
    case TCharacterSet::ANSI:
        break;
    }
    return AnsiToUnicode(src, dst, count);
}

// Returns how many bytes at the end belong to a character that is not complete, 0 when the text
// ends on a whole one. Taking that many bytes off leaves a piece that can be decoded without
// splitting a character. Sets other than UTF8 and ANSEL get 0.
qsizetype GEDCOMCharacterCutAtEnd(TCharacterSet encoding, const char *text, qsizetype size)
{
    const auto *s = reinterpret_cast<const quint8 *>(text);
    if (encoding == TCharacterSet::UTF8) {
        qsizetype k = 0; // continuation bytes at the end
        // A UTF-8 sequence has at most three continuation bytes, so looking further back is
        // pointless.
        while (k < 3 && k < size && (s[size - 1 - k] & 0xC0) == 0x80)
            ++k;
        // No lead byte in sight, or an empty text: there is nothing that could be completed, and
        // s[size - 1 - k] would lie before the start.
        if (k == size) return 0;
        const quint8 lead = s[size - 1 - k];
        const qsizetype length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 0;
        // k + 1 bytes of the sequence are there. With E2 82 at the end, length 3 exceeds 2 and the
        // result is 2; with C3 AB, length 2 is reached and the result is 0. A last byte that is
        // ASCII has length 0 and gives 0.
        return length > k + 1 ? k + 1 : 0;
    }
    if (encoding == TCharacterSet::ANSEL) {
        // Diacritics at the end still wait for their base letter. All of them count, and a text of
        // nothing but diacritics returns its whole size.
        const AnselTables &t = ansel();
        qsizetype k = 0;
        while (k < size && t.diacritic[s[size - 1 - k]])
            ++k;
        return k;
    }
    return 0;
}

qsizetype DecodeGEDCOMLineText(TCharacterSet encoding, const char *src, char16_t *dst,
                               qsizetype count, TLineDecodeFaults &faults)
{
    // Cleared first, so the caller gets the faults of this line alone and need not reset anything.
    faults = {};
    qsizetype n;
    if (encoding == TCharacterSet::UTF8) {
        qsizetype bad = 0;
        qsizetype nul = 0;
        // The first pass only finds out whether the line is good UTF-8. If so, its output already
        // is the result.
        n = utf8ToUnicode(src, dst, count, bad, false, &nul);
        if (bad > 0) {
            // Letters of Windows-1252, as many programs write them whatever the header
            // says: read so, not replaced. What is UTF-8 in the line stays UTF-8.
            faults.notUtf8 = bad;
            bad = 0;
            // The second pass goes over the same bytes and writes dst from the start again, so the
            // NUL bytes must be counted from 0 or they would count twice. notUtf8 keeps the first
            // pass's number, which is of faulty parts, not bytes.
            nul = 0;
            n = utf8ToUnicode(src, dst, count, bad, true, &nul);
        }
        faults.nul = nul;
        return n; // ended with a zero by the decoder
    }
    n = DecodeGEDCOMText(encoding, src, dst, count);
    // The other decoders keep NUL as U+0000. Looking for one in the source first spares most lines
    // the second loop, and the count test keeps memchr from being called for an empty line.
    if (count > 0 && std::memchr(src, 0, size_t(count))) {
        // Closes the gaps in place; o never passes i, so no unit is overwritten before it is read.
        // The text becomes shorter and needs its closing zero again.
        qsizetype o = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (dst[i] != 0) dst[o++] = dst[i];
        faults.nul = n - o;
        n = o;
        dst[n] = 0;
    }
    return n;
}

QString DecodeGEDCOMText(TCharacterSet encoding, QByteArrayView bytes)
{
    return decodeToString(bytes, [encoding](const char *s, char16_t *d, qsizetype n) {
        return DecodeGEDCOMText(encoding, s, d, n);
    });
}

QString AnsiToUnicode(QByteArrayView bytes)
{
    // The lambda is needed to choose the overload: the bare function name stands for both
    // versions, and the template could not deduce its type.
    return decodeToString(
        bytes, [](const char *s, char16_t *d, qsizetype n) { return AnsiToUnicode(s, d, n); });
}

QString MacRomanToUnicode(QByteArrayView bytes)
{
    return decodeToString(
        bytes, [](const char *s, char16_t *d, qsizetype n) { return MacRomanToUnicode(s, d, n); });
}

QString DosToUnicode(QByteArrayView bytes)
{
    return decodeToString(
        bytes, [](const char *s, char16_t *d, qsizetype n) { return DosToUnicode(s, d, n); });
}

QString UTF8TextToUnicode(QByteArrayView bytes)
{
    return decodeToString(
        bytes, [](const char *s, char16_t *d, qsizetype n) { return UTF8TextToUnicode(s, d, n); });
}

QString AnselToUnicode(QByteArrayView bytes)
{
    return decodeToString(
        bytes, [](const char *s, char16_t *d, qsizetype n) { return AnselToUnicode(s, d, n); });
}

// Joins byte pairs in the given order: 00 EB with the high byte first and EB 00 without it both
// give U+00EB. A byte order mark is kept as U+FEFF, and surrogates are passed on unchecked.
QString UTF16ToUnicode(QByteArrayView bytes, bool highByteFirst)
{
    const qsizetype units = bytes.size() / 2;
    QString text(units + (bytes.size() & 1), Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(text.data());
    const auto *s = reinterpret_cast<const quint8 *>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const quint8 a = s[2 * i];
        const quint8 b = s[2 * i + 1];
        dst[i] = highByteFirst ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    // An odd last byte is half a unit. It shows as U+FFFD instead of vanishing, which is why the
    // string was made one unit longer.
    if (bytes.size() & 1) dst[units] = 0xFFFD;
    return text;
}

// ------------------------------------------------------------------- encoders

QByteArray UnicodeToAnsel(const QString &text, qsizetype *lost)
{
    // The reverse of AnselToUnicode: each character is written with the diacritics of the marks
    // that follow it placed in front. *lost is added to, not set, so the caller has to start it at
    // a value of its own and can sum over several texts.
    const AnselTables &t = ansel();
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        qsizetype next = i + 1;
        // How the base character is written.
        quint8 prefix = 0;
        char byte = '?';
        if (c < 0x80) {
            byte = char(c);
        } else if (const AnselCode *code = AnselTables::find(t.codes, c)) {
            // A composed character brings its own diacritic, which goes out before those of any
            // marks that follow: U+00E9 with U+0323 becomes E2 F2 65.
            prefix = code->prefix;
            byte = char(code->byte);
        } else if (QChar::isHighSurrogate(c) && next < n && text.at(next).isLowSurrogate()) {
            ++next; // one '?' for a character beyond the BMP
        }
        // A combining mark without a base character stays '?', unless it ends the
        // text (with the marks after it): then its diacritic alone reads back as it.
        // (Marks after any other character, a blank or a line break too, go before it.)
        const bool orphanMark = AnselTables::find(t.marks, c) != nullptr;
        if (orphanMark) {
            // A mark gets here only at the start of the text or after another such mark, as the
            // loop further down takes all marks after any other character. Written as a diacritic
            // in front of more text, it would be read as belonging to the next character: U+0301
            // and "a" would come back as one letter.
            qsizetype end = i;
            while (end < n && AnselTables::find(t.marks, text.at(end).unicode()))
                ++end;
            if (end == n) {
                for (; i < end; ++i)
                    out.append(char(AnselTables::find(t.marks, text.at(i).unicode())->prefix));
                continue;
            }
        }
        // "?" in the text itself is no loss, hence the second test. A surrogate pair was taken as
        // one character and counts once.
        if (lost && byte == '?' && c != u'?') ++*lost;
        if (prefix) out.append(char(prefix));
        // The diacritics of the combining marks that follow go before the base.
        if (!orphanMark) {
            // Keeps the order of the marks, as the decoder does. "a" followed by U+0301 becomes E2
            // 61, which reads back as U+00E1.
            while (next < n) {
                const AnselCode *mark = AnselTables::find(t.marks, text.at(next).unicode());
                if (!mark) break;
                out.append(char(mark->prefix));
                ++next;
            }
        }
        out.append(byte);
        i = next;
    }
    return out;
}

QByteArray UnicodeToAnsi(const QString &text, qsizetype *lost)
{
    if (!lost) return encodeCodePage(TCodePage::Windows1252, text);
    bool lossless = true;
    QByteArray out = EncodeCodePage(TCodePage::Windows1252, text, &lossless);
    // Counting takes a second walk over the text, so it is done only when the encoder reports a
    // loss. A negative CodePageByte means that the character has no byte, and a surrogate pair is
    // counted once.
    if (!lossless) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (CodePageByte(TCodePage::Windows1252, c) >= 0) continue;
            ++*lost;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return out;
}

QByteArray UnicodeToDos(const QString &text)
{
    return encodeCodePage(TCodePage::Cp850, text);
}

QByteArray UnicodeToMacRoman(const QString &text)
{
    return encodeCodePage(TCodePage::MacRoman, text);
}

QByteArray UnicodeToAscii(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // A high surrogate writes the "?" for its pair; the low half is then skipped so that one
        // character does not give two.
        out.append(c < 0x80 ? char(c) : '?');
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) ++i;
    }
    return out;
}

QByteArray UnicodeToUTF8(const QString &text)
{
    return text.toUtf8();
}

QByteArray UnicodeToUTF16(const QString &text, bool highByteFirst)
{
    // Exactly two bytes per unit, with no byte order mark in front; a caller that wants one has to
    // write it. Surrogate halves are units like any other.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    auto *d = reinterpret_cast<quint8 *>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        d[2 * i + (highByteFirst ? 0 : 1)] = quint8(c >> 8);
        d[2 * i + (highByteFirst ? 1 : 0)] = quint8(c & 0xFF);
    }
    return out;
}

// Most text is ASCII, which is copied in runs without further tests; most values
// are short, so a run's tail is copied four units at a time too.
char *UnicodeToUTF8(QStringView text, char *dst)
{
    // dst needs up to three bytes per unit: a unit below U+10000 takes at most three, and a pair
    // takes four for two units. No zero is written at the end; the pointer returned is one past
    // the last byte.
    char *out = dst;
    const char16_t *s = text.utf16();
    const char16_t *const end = s + text.size();
    for (;;) {
#ifdef __SSE2__
        while (end - s >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            // 0xFF80 covers every bit that an ASCII unit must not have. The mask 0xFFFF means all
            // eight units passed, and packing them to bytes then loses nothing.
            const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
            s += 8;
            out += 8;
        }
#endif
        if (end - s >= 4) {
            quint64 units;
            std::memcpy(&units, s, sizeof units);
            if ((units & 0xFF80FF80FF80FF80ULL) == 0) {
                // Takes the first unit from the lowest 16 bits, which is little-endian order.
                out[0] = char(units);
                out[1] = char(units >> 16);
                out[2] = char(units >> 32);
                out[3] = char(units >> 48);
                s += 4;
                out += 4;
            }
        }
        // Finishes the run up to the first character beyond ASCII or the end. After that one
        // character is encoded, the outer loop tries the fast paths again.
        while (s < end && *s < 0x80)
            *out++ = char(*s++);
        if (s == end) return out;
        char32_t c = *s++;
        // The test s < end comes before *s is read, so a high half at the very end counts as a
        // lone one.
        if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s)) {
            c = QChar::surrogateToUcs4(char16_t(c), *s++);
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone half of a pair has no UTF-8 form
        }
        // The size of the value decides the length: U+00EB gives C3 AB, U+20AC gives E2 82 AC, and
        // values from 0x10000 up take four bytes.
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
}

// Works without a length check, so dst must have room for two bytes per character, the most that
// Latin-1 needs. No closing zero is written; the return value points past the last byte.
char *Latin1ToUTF8(QLatin1StringView text, char *dst)
{
    char *out = dst;
    const char *s = text.data();
    const char *const end = s + text.size();
    for (;;) {
        while (end - s >= 8) {
            quint64 bytes;
            std::memcpy(&bytes, s, sizeof bytes);
            // One set top bit means a character beyond ASCII among the eight. The byte loop then
            // copies up to it, and exactly eight bytes are written otherwise, so the room is not
            // exceeded.
            if (bytes & 0x8080808080808080ULL) break;
            std::memcpy(out, &bytes, sizeof bytes);
            s += 8;
            out += 8;
        }
        while (s < end && quint8(*s) < 0x80)
            *out++ = *s++;
        if (s == end) return out;
        // The cast to unsigned matters, as a negative char would shift in sign bits. c is 0x80 to
        // 0xFF here, so the lead byte is C2 or C3: 0xE9 gives C3 A9.
        const auto c = quint8(*s++);
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    }
}
