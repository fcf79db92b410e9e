/*
 * Turns font keys and characters into the names and licence flags a PDF needs, reading them from
 * the raw 'name', 'OS/2' and 'post' tables. A key is resolved to a face by FaceFromPDFName(), and
 * the key-based functions pass that face on to the table readers. Glyph names come from 'post'
 * where it has them, then from the glyph list, and last from the code point itself. The glyph list
 * is parsed once, at its first use, and shared from then on. Offsets taken from a font are tested
 * before the data behind them is used, so damaged tables lead to empty fields or substitute names.
 */
#include "output/FontFuncs.h"

#include "output/FontMetrics.h"
#include "output/FontTables.h"

#include <QFile>
#include <QHash>

#include <map>
#include <vector>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one. The call makes sure the resource is registered even when it was linked in from
// a static library.
static void initFontResources()
{
    Q_INIT_RESOURCE(fonts);
}

namespace zolt
{

namespace
{

// The order of the 'post' table's standard names.
const char *const kMacNames[258] = {
    ".notdef", "", "", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
    "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
    "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D",
    "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
    "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute",
    "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave",
    "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis",
    "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls",
    "registered", "copyright", "trademark", "acute", "dieresis", "notequal", "AE", "Oslash",
    "infinity", "plusminus", "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation",
    "product", "pi", "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash",
    "questiondown", "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta",
    "guillemotleft", "guillemotright", "ellipsis", "space", "Agrave", "Atilde", "Otilde", "OE",
    "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide",
    "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright",
    "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand",
    "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "unknown210", "Ograve", "Uacute",
    "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "unknown217", "macron", "breve",
    "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "Lslash", "lslash",
    "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth", "Yacute", "yacute", "Thorn",
    "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior", "onehalf",
    "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla",
    "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat",
};

struct AglTable {
    // Keyed by the first code point of an entry, so a name for a sequence can stand here when its
    // first character has no better entry.
    QHash<char32_t, QString> first;
    // Counts the valid lines, not the distinct values, so it can be larger than the size of the
    // map.
    int entries = 0;
};

// The glyph list: for each value the entry that comes first when entries are
// ordered by their code-point sequences and then by name.
const AglTable &aglTable()
{
    // Built once on the first call. If the resource cannot be opened the table stays empty for the
    // rest of the run, and AGLGlyphName() then gives "uni" names.
    static const AglTable table = [] {
        initFontResources();
        AglTable t;
        QFile f(QStringLiteral(":/fonts/glyphlist.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return t;
        std::map<char32_t, std::pair<std::vector<char32_t>, QByteArray>> best;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const qsizetype semi = line.indexOf(';');
            // Skips lines without a semicolon and lines whose name is empty.
            if (semi <= 0)
                continue;
            const QByteArray name = line.left(semi);
            std::vector<char32_t> seq;
            for (const QByteArray &hex : line.mid(semi + 1).split(' ')) {
                bool ok = false;
                const uint v = hex.toUInt(&ok, 16);
                if (ok)
                    seq.push_back(v);
            }
            if (seq.empty())
                continue;
            ++t.entries;
            auto it = best.find(seq.front());
            // Pairs compare by sequence first and by name second. Of "b;0041" and "a;0041" the
            // name a is kept; "y;0041" beats "x;0041 0301" because a sequence that is a prefix of
            // another sorts before it.
            if (it == best.end() || std::make_pair(seq, name) < it->second)
                best[seq.front()] = {seq, name};
        }
        for (const auto &[value, entry] : best)
            t.first.insert(value, QString::fromLatin1(entry.second));
        return t;
    }();
    return table;
}

// Joins two bytes to one UTF-16 unit, high byte first: 00 41 gives "A". An odd last byte is
// dropped.
QString nameString(const QByteArray &utf16be)
{
    QString s;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2)
        s.append(QChar(char16_t((quint8(utf16be[i]) << 8) | quint8(utf16be[i + 1]))));
    return s;
}

} // namespace

// Pads to the shortest length the form permits: 0x41 gives "uni0041", 0x1F600 gives "u1F600" and
// 0x10FFFF gives "u10FFFF".
QString UniGlyphName(char32_t c)
{
    const QString hex = QString::number(uint(c), 16).toUpper();
    return c <= 0xFFFF ? QStringLiteral("uni") + hex.rightJustified(4, QLatin1Char('0'))
                       : QStringLiteral("u") + hex.rightJustified(5, QLatin1Char('0'));
}

QString MacStandardGlyphName(int index)
{
    if (index < 0 || index >= 258)
        return QString();
    return QString::fromLatin1(kMacNames[index]);
}

QString AGLGlyphName(char32_t c)
{
    const AglTable &t = aglTable();
    auto it = t.first.constFind(c);
    return it != t.first.constEnd() ? *it : UniGlyphName(c);
}

int AGLEntryCount()
{
    return aglTable().entries;
}

// "Arial-BoldItalic" gives the family "Arial" with both styles. The style words are matched with
// their case and in the whole key, not just behind the dash.
const TFontFace *FaceFromPDFName(const QString &key)
{
    const qsizetype dash = key.indexOf(QLatin1Char('-'));
    const QString family = dash >= 0 ? key.left(dash) : key;
    TFontStyles style = 0;
    if (key.contains(QStringLiteral("Bold")))
        style |= fsBold;
    if (key.contains(QStringLiteral("Italic")))
        style |= fsItalic;
    return TFontMetrics::instance().face(family, style);
}

// Tests bit 4 before bit 2, so a font that sets both (fsType 6) counts as preview-and-print and
// gives 1.
int FontEmbeddingPermission(const TFontFace &face)
{
    TBigEndianReader os2(face.fontTable("OS/2"));
    if (!os2.has(8, 2))
        return 0;
    const quint16 fsType = os2.u16(8);
    if (fsType & 4)
        return 1;
    if (fsType & 2)
        return 2;
    return 0;
}

int IsFontEmbeddable(const QString &key)
{
    const TFontFace *face = FaceFromPDFName(key);
    return face ? FontEmbeddingPermission(*face) : 0;
}

// Walks the 12-byte records that start at offset 6; a string's place is the storage offset plus
// the record's own offset. The info is cleared first, so nothing of an earlier font remains. A
// record cut off by the end of the table stops the walk, and what was read until then is kept.
void ReadTTFNameTableData(const QByteArray &table, TttfInfo &info)
{
    info = TttfInfo();
    TBigEndianReader r(table);
    const quint16 count = r.u16(2);
    const quint16 storage = r.u16(4);
    if (count == 0 || storage == 0)
        return;
    bool havePs = false;
    for (quint16 i = 0; i < count; ++i) {
        const qint64 rec = 6 + qint64(i) * 12;
        if (!r.has(rec, 12))
            break;
        // Platform 3 is Windows, whose strings are UTF-16 big-endian as nameString() expects;
        // records of other platforms may hold single-byte text.
        if (r.u16(rec) != 3)
            continue;
        const quint16 lang = r.u16(rec + 4), id = r.u16(rec + 6);
        // At most 510 bytes, which is 255 UTF-16 units, are taken from one string.
        const qint64 len = std::min<qint64>(r.u16(rec + 8), 510);
        const QString text = nameString(r.bytes(qint64(storage) + r.u16(rec + 10), len));
        // An empty string must not overwrite a value that an earlier record supplied.
        if (text.isEmpty())
            continue;
        switch (id) {
        case 0: info.Copyright = text; break;
        case 1: info.FontFamilyName = text; break;
        case 2: info.FontSubFamName = text; break;
        case 4: info.FontFullName = text; break;
        case 5: info.FontVersion = text; break;
        case 6:
            // The first PostScript name wins, together with its language, whereas for the other
            // ids the last record wins. The flag keeps name and language from the same record.
            if (!havePs) {
                havePs = true;
                info.PostScriptName = text;
                info.PostScriptLang = lang;
            }
            break;
        case 7: info.TrademarkInfo = text; break;
        default: break;
        }
    }
}

// Searches the table directory, whose 16-byte entries start at offset 12 and hold the offset at
// byte 8 and the length at byte 12. The data must start with that directory, so one face of a
// collection has to be extracted first.
void ReadTTFNameTable(const QByteArray &sfnt, TttfInfo &info)
{
    info = TttfInfo();
    TBigEndianReader r(sfnt);
    const quint16 n = r.u16(4);
    for (quint16 i = 0; i < n; ++i) {
        const qint64 e = 12 + qint64(i) * 16;
        if (!r.has(e, 16))
            return;
        if (r.tag(e) == "name") {
            const quint32 off = r.u32(e + 8), len = r.u32(e + 12);
            if (r.has(off, len))
                ReadTTFNameTableData(r.bytes(off, len), info);
            return;
        }
    }
}

// A face that was found supplies the base name and the suffix; the suffix covers simulated styles
// alone, since a real bold file already says so in its name. Without a face, "DejaVu Sans-Bold"
// becomes "DejaVuSans-Bold" with no suffix.
QString GetTTFInfo(const QString &key)
{
    const TFontFace *face = FaceFromPDFName(key);
    QString base;
    QString suffix;
    if (face) {
        TttfInfo info;
        ReadTTFNameTableData(face->fontTable("name"), info);
        base = info.PostScriptName.trimmed();
        if (face->simulatedItalic())
            suffix = QStringLiteral(",Italic");
        // Italic was handled just above, so a filled suffix here means that both styles are
        // simulated.
        if (face->simulatedBold())
            suffix = suffix.isEmpty() ? QStringLiteral(",Bold") : QStringLiteral(",BoldItalic");
    }
    if (base.isEmpty())
        base = QString(key).remove(QLatin1Char(' '));
    return base + suffix;
}

QString GlyphNameOfChar(const TFontFace &face, char32_t c)
{
    // For a missing character glyph() may answer with a glyph of a fallback face, whose index
    // means nothing in this face's 'post' table.
    if (!face.hasGlyph(c))
        return UniGlyphName(c);
    const quint32 index = face.glyph(c).index;
    const QByteArray post = face.fontTable("post");
    TBigEndianReader r(post);
    if (!r.has(0, 32))
        return QString();
    switch (r.u32(0)) {
    case 0x00010000:
        return index < 258 ? MacStandardGlyphName(int(index)) : UniGlyphName(c);
    case 0x00020000: {
        const quint16 numGlyphs = r.u16(32);
        if (index >= numGlyphs || !r.has(34, 2 * qint64(numGlyphs)))
            return UniGlyphName(c);
        const quint16 e = r.u16(34 + 2 * qint64(index));
        // Indexes below 258 are standard names; higher ones count the strings stored behind the
        // index array.
        if (e < 258)
            return MacStandardGlyphName(e);
        qint64 pos = 34 + 2 * qint64(numGlyphs);
        // The strings are length-prefixed and can only be reached by stepping over those before
        // them. With 10 glyphs they start at 34 + 20 = 54, and index 260 skips two strings and
        // reads the third.
        for (int k = 0; k < e - 258; ++k) {
            if (!r.has(pos, 1))
                return UniGlyphName(c);
            pos += 1 + r.u8(pos);
        }
        if (!r.has(pos, 1) || !r.has(pos + 1, r.u8(pos)))
            return UniGlyphName(c);
        return QString::fromLatin1(r.bytes(pos + 1, r.u8(pos)));
    }
    case 0x00030000:
        return AGLGlyphName(c);
    default:
        return QString();
    }
}

} // namespace zolt
