/*
 * Gives characters one-byte codes in per-font sets and writes the PDF objects for the fonts in the
 * list that a TPrintPDF holds. EncodePDFSpecialChar grows the sets while text is encoded;
 * WritePDFFontObjects later turns one list entry into either a composite font over glyph codes or
 * a simple font over bytes. A font number is the entry's list index plus one, so entries must keep
 * their places. Sets must be complete before their objects are written, because the glyph subset,
 * the widths and the text mapping are taken from them then. Object numbers are worked out ahead,
 * so the objects must follow in exactly that order.
 */
#include "output/PdfFonts.h"

#include "output/FontSubset.h"

#include "model/CodePages.h"
#include "output/FontFuncs.h"
#include "output/FontMetrics.h"
#include "output/FontTables.h"
#include "output/PrintPDF.h"

#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace zolt
{

namespace
{

struct StandardFont {
    const char *key;
    const char *base;
};

// Keys are compared whole and with case, so a style has to be spelled as here: "Arial-BoldItalic"
// is found, "Arial-ItalicBold" is not.
const StandardFont kStandardFonts[] = {
    {"Arial", "Helvetica"},
    {"Arial-Bold", "Helvetica-Bold"},
    {"Arial-BoldItalic", "Helvetica-BoldOblique"},
    {"Arial-Italic", "Helvetica-Oblique"},
    {"Courier New", "Courier"},
    {"Courier New-Bold", "Courier-Bold"},
    {"Courier New-BoldItalic", "Courier-BoldOblique"},
    {"Courier New-Italic", "Courier-Oblique"},
    {"Times New Roman", "Times-Roman"},
    {"Times New Roman-Bold", "Times-Bold"},
    {"Times New Roman-BoldItalic", "Times-BoldItalic"},
    {"Times New Roman-Italic", "Times-Italic"},
    {"Symbol", "Symbol"},
    {"ZapfDingBats", "ZapfDingBats"},
};

// The characters of the standard Latin character set outside Windows-1252.
constexpr char32_t kStandardLatin[] = {
    0x0100, 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0107, 0x010C, 0x010D, 0x010E, 0x010F, 0x0110,
    0x0111, 0x0112, 0x0113, 0x0116, 0x0117, 0x0118, 0x0119, 0x011A, 0x011B, 0x011E, 0x011F, 0x0122, 0x0123,
    0x012A, 0x012B, 0x012E, 0x012F, 0x0130, 0x0131, 0x0136, 0x0137, 0x0139, 0x013A, 0x013B, 0x013C, 0x013D,
    0x013E, 0x0141, 0x0142, 0x0143, 0x0144, 0x0145, 0x0146, 0x0147, 0x0148, 0x014C, 0x014D, 0x0150, 0x0151,
    0x0154, 0x0155, 0x0156, 0x0157, 0x0158, 0x0159, 0x015A, 0x015B, 0x015E, 0x015F, 0x0162, 0x0163, 0x0164,
    0x0165, 0x016A, 0x016B, 0x016E, 0x016F, 0x0170, 0x0171, 0x0172, 0x0173, 0x0179, 0x017A, 0x017B, 0x017C,
    0x0218, 0x0219, 0x02C7, 0x02D8, 0x02D9, 0x02DA, 0x02DB, 0x02DD, 0x2044, 0x2202, 0x2206, 0x2211, 0x2212,
    0x221A, 0x2260, 0x2264, 0x2265, 0x25CA, 0xFB01, 0xFB02,
};

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

// Width of one character in thousandths of an em.
qint64 charWidth(const TFontFace *face, char32_t c)
{
    if (!face)
        return 0;
    // An advance of 1139 in a face of 2048 units per em gives 1139 * 1000 / 2048 = 556.15, written
    // as 556. Without a face the width is 0.
    const double w = face->glyph(c).advance * 1000.0 / face->unitsPerEm();
    return std::isfinite(w) ? qint64(std::nearbyint(w)) : 0;
}

// Padded to four digits because the maps list fixed-width codes: 0x41 becomes "0041".
QByteArray hex4(quint16 v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

} // namespace

qint64 PDFGlyphWidth(const TFontFace &face, quint32 glyph)
{
    // Starts at zero, so a lookup that fills nothing in gives width 0. Asking by glyph index
    // serves fonts whose codes stand for glyphs and not for characters.
    QPointF adv;
    face.designFont().advancesForGlyphIndexes(&glyph, &adv, 1, QRawFont::UseDesignMetrics);
    const double w = adv.x() * 1000.0 / face.unitsPerEm();
    // A value that is not finite, is negative or reaches a million becomes 0, which also keeps the
    // conversion to an integer within range.
    return std::isfinite(w) && w >= 0 && w < 1e6 ? qint64(std::nearbyint(w)) : 0;
}

namespace
{

// A character beyond U+FFFF comes out as its two surrogates, eight digits in a row: U+1F600 gives
// D83DDE00.
QByteArray utf16Hex(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text)
        out += hex4(ch.unicode());
    return out;
}

} // namespace

// The map for two-byte codes, which lets a reader turn glyph codes back into text. Codes start at
// 1, and one code may stand for several characters, such as a ligature.
QByteArray ToUnicodeCMap(const TPDFGlyphSet &set)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Collected before writing because codes without text are left out, and the head of a block
    // must state exactly how many mappings follow. With 250 mappings the blocks hold 100, 100 and
    // 50.
    QList<std::pair<quint16, QString>> mapped;
    for (int code = 1; code <= set.Count(); ++code)
        if (!set.text(code).isEmpty())
            mapped.append({quint16(code), set.text(code).left(256)});
    // At most 100 mappings per block.
    for (qsizetype first = 0; first < mapped.size(); first += 100) {
        const qsizetype count = std::min<qsizetype>(100, mapped.size() - first);
        out += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = first; i < first + count; ++i)
            out += "<" + hex4(mapped[i].first) + "> <" + utf16Hex(mapped[i].second) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The map for one-byte codes. Here a code is the character's index in the set, starting at 0, and
// no index is skipped, so the block sizes follow directly from the set's count.
QByteArray ToUnicodeCMap(const TPDFSetOfEncodedCharacters &set)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // At most 100 mappings per block.
    for (int first = 0; first < set.Count(); first += 100) {
        const int count = std::min(100, set.Count() - first);
        out += QByteArray::number(count) + " beginbfchar\n";
        for (int i = first; i < first + count; ++i) {
            const char32_t c = set.GetCode(i);
            QByteArray target;
            // Targets are UTF-16, so a character above U+FFFF needs a surrogate pair. A value past
            // the end of Unicode is written as the replacement character U+FFFD.
            if (c > 0xFFFF && c <= 0x10FFFF)
                target = hex4(QChar::highSurrogate(c)) + hex4(QChar::lowSurrogate(c));
            else
                target = hex4(quint16(c <= 0xFFFF ? c : 0xFFFD));
            out += "<" + QByteArray::number(i, 16).toUpper().rightJustified(2, '0') + "> <" + target + ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// An empty result means that the key is not a standard font; WritePDFFontObjects then treats it as
// a TrueType font.
QString StandardPDFFont(const QString &key)
{
    for (const StandardFont &f : kStandardFonts)
        if (key == QLatin1String(f.key))
            return QString::fromLatin1(f.base);
    return QString();
}

// The binary search relies on the table being in ascending order. A character added out of place
// could be missed, or hide others that are there.
bool IsStandardLatinChar(char32_t c)
{
    return std::binary_search(std::begin(kStandardLatin), std::end(kStandardLatin), c);
}

// The read-only counterpart of EncodePDFSpecialChar: it succeeds when the character already has a
// code and otherwise returns false with code and fontNumber untouched. Nothing is added to the
// list.
bool FindPDFSpecialChar(const TPrintPDF &pdf, const QString &key, char32_t c, quint8 &code, int &fontNumber)
{
    const QList<TPDFFontEntry> &list = pdf.FontsList();
    for (int i = 0; i < list.size(); ++i) {
        const TPDFFontEntry &e = list[i];
        if (!e.set || e.key != key)
            continue;
        if (e.set->HasChar(c)) {
            code = quint8(e.set->Encode(c));
            fontNumber = i + 1;
            return true;
        }
        // A set with room left is the last one for its key, because EncodePDFSpecialChar opens
        // another only when the earlier ones are full. A full set sends the search on to the next.
        if (e.set->Count() < TPDFSetOfEncodedCharacters::kMaxCount)
            return false;
    }
    return false;
}

// Reuses the first set of the key that has the character or has room for it, and appends a new
// entry when there is none. New entries go at the end, so font numbers already handed out stay
// valid.
void EncodePDFSpecialChar(TPrintPDF &pdf, const QString &key, char32_t c, quint8 &code, int &fontNumber)
{
    QList<TPDFFontEntry> &list = pdf.FontsListForWriting();
    for (int i = 0; i < list.size(); ++i) {
        TPDFFontEntry &e = list[i];
        if (!e.set || e.key != key)
            continue;
        // A full set still serves the characters it holds; only a new character has to move on to
        // another set.
        if (e.set->HasChar(c) || e.set->Count() < TPDFSetOfEncodedCharacters::kMaxCount) {
            if (!e.set->HasChar(c))
                e.set->add(c);
            // The code must fit one byte, so a set may not grow beyond 256 characters.
            code = quint8(e.set->Encode(c));
            fontNumber = i + 1;
            return;
        }
    }
    auto set = std::make_shared<TPDFSetOfEncodedCharacters>();
    set->add(c);
    list.append({key, set, nullptr});
    // The first character of a new set has index 0, and the list size after the append is the new
    // entry's index plus one.
    code = 0;
    fontNumber = int(list.size());
}

namespace
{

// The font file with the outlines of the characters the document uses under this
// key: every entry of the key shares the one file.
QByteArray usedGlyphsOnly(const TPrintPDF &pdf, const QString &key, const TFontFace &face)
{
    QSet<quint32> glyphs;
    auto use = [&](char32_t c) {
        const TFontFace::Glyph &g = face.glyph(c);
        // A character the face lacks can come from another face. That glyph's index means nothing
        // in this font file, so it is left out.
        if (g.face == &face)
            glyphs.insert(g.index);
    };
    // The file is written once, with the first entry of the key, so it must already cover the
    // characters of later entries. Glyph entries are skipped because they embed a file of their
    // own.
    for (const TPDFFontEntry &e : pdf.FontsList()) {
        if (e.key != key || e.glyphs)
            continue;
        if (e.set) {
            for (int i = 0; i < e.set->Count(); ++i)
                use(e.set->GetCode(i));
        } else {
            // An entry without a set does not record which bytes were used, so the glyphs for the
            // whole Windows-1252 page are kept.
            for (int code = 0; code < 256; ++code)
                use(CodePageChar(TCodePage::Windows1252, quint8(code)));
        }
    }
    return SubsetTrueTypeGlyphs(face.sfntData(), glyphs);
}

} // namespace

namespace
{

// A stream object of its own, compressed when the document is.
void writeStreamObject(TPrintPDF &pdf, const QByteArray &content, const QByteArray &extra = QByteArray())
{
    // /Length must count the bytes as stored, so compression comes first. A caller that has to
    // state the uncompressed size passes it in extra, as complete dictionary lines.
    const QByteArray data = pdf.Compress ? PDFDeflate(content) : content;
    pdf.StartObject(TPdfObjectType::poNodelimiter);
    QByteArray head = "<<\r\n/Length " + num(data.size()) + "\r\n" + extra;
    if (pdf.Compress)
        head.append("/Filter [/FlateDecode]\r\n");
    head.append(">>\r\nstream\r\n");
    pdf.WriteToObject(head);
    pdf.WriteToObject(data);
    pdf.WriteToObject("\r\nendstream\r\n");
    pdf.EndObject();
}

// A glyph entry: a composite font whose two-byte codes are its set's codes
// (Identity-H), mapped to the glyphs of the embedded face.
void writeGlyphFontObjects(TPrintPDF &pdf, int index, const TPDFGlyphSet &set)
{
    const int n = index + 1;
    const TFontFace *face = set.face();
    if (!face)
        return;
    if (FontEmbeddingPermission(*face) == 2)
        pdf.ErrorList.append(QStringLiteral("<%1> cannot be embedded.").arg(face->family()));
    QSet<quint32> used;
    // Two bytes per code, including the unused code 0, which stays mapped to glyph 0. A set of 3
    // glyphs takes 8 bytes, with the glyph of code 3 at offsets 6 and 7.
    QByteArray cidToGid(2 * (qsizetype(set.Count()) + 1), '\0');
    for (int code = 1; code <= set.Count(); ++code) {
        used.insert(set.glyph(code));
        PutU16(cidToGid.data() + 2 * code, set.glyph(code));
    }
    // The map above holds the face's own glyph numbers, so the subset has to keep that numbering.
    const QByteArray fontFile = SubsetTrueTypeGlyphs(face->sfntData(), used);

    TttfInfo info;
    ReadTTFNameTableData(face->fontTable("name"), info);
    QString psName = info.PostScriptName;
    if (psName.isEmpty())
        psName = face->family();
    psName.remove(u' ');
    // Simulated styles come from a face whose own name does not mention them, so the style is
    // added to the name here.
    if (face->simulatedBold() || face->simulatedItalic())
        psName += face->simulatedBold() && face->simulatedItalic() ? QStringLiteral(",BoldItalic")
                  : face->simulatedBold()                          ? QStringLiteral(",Bold")
                                                                   : QStringLiteral(",Italic");
    const QByteArray baseName = PDFName(psName.toUtf8());

    // Six consecutive numbers, needed now because the objects refer to later ones. After object 20
    // the font is 21, its descendant 22, the descriptor 23, the file 24, the text map 25 and the
    // glyph map 26. The writes below must keep this order.
    int next = pdf.CurrentObject() + 1;
    const int F = next++;
    const int C = next++;
    const int D = next++;
    const int P = next++;
    const int U = next++;
    const int G = next++;

    {
        TPDFobject f(&pdf, TPdfObjectType::poDictionary);
        f.WriteLn("/Type /Font");
        f.WriteLn("/Name /F" + num(n));
        f.WriteLn("/Subtype /Type0");
        f.WriteLn("/BaseFont /" + baseName);
        f.WriteLn("/Encoding /Identity-H");
        f.WriteLn("/DescendantFonts [" + num(C) + " 0 R]");
        f.WriteLn("/ToUnicode " + num(U) + " 0 R");
        f.Flush();
        // The face name stays empty so that the search for a shared file in WritePDFFontObjects
        // does not match this subset, which holds just this set's glyphs. The -1 stands for the
        // widths object, as the widths are written inline.
        pdf.FontObjectList.add(n, QString(), F, -1, D, P);
    }
    {
        TPDFobject c(&pdf, TPdfObjectType::poDictionary);
        c.WriteLn("/Type /Font");
        c.WriteLn("/Subtype /CIDFontType2");
        c.WriteLn("/BaseFont /" + baseName);
        c.WriteLn("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>");
        c.WriteLn("/FontDescriptor " + num(D) + " 0 R");
        c.WriteLn("/CIDToGIDMap " + num(G) + " 0 R");
        c.WriteLn("/DW 0");
        // The list starts at code 1 and runs without gaps, so code 0 falls to the default width of
        // 0. A line break before each 16th code keeps the lines short.
        QByteArray widths = "/W [ 1 [";
        for (int code = 1; code <= set.Count(); ++code)
            widths += (code % 16 ? " " : "\r\n") + num(PDFGlyphWidth(*face, set.glyph(code)));
        c.WriteLn(widths + " ] ]");
        c.Flush();
    }
    {
        const double scale = 1000.0 / face->unitsPerEm();
        TBigEndianReader head(face->fontTable("head"));
        auto r = [&](double v) { return num(std::isfinite(v) ? qint64(std::nearbyint(v * scale)) : 0); };
        // The box is four signed 16-bit values at offset 36 of the table. When the table is too
        // short the em square takes its place, which scales to 0 0 1000 1000.
        const bool box = head.has(36, 8);
        double italicAngle = 0;
        TBigEndianReader post(face->fontTable("post"));
        if (post.has(4, 4))
            italicAngle = qint32(post.u32(4)) / 65536.0;
        TPDFobject d(&pdf, TPdfObjectType::poDictionary);
        d.WriteLn("/Type /FontDescriptor");
        d.WriteLn("/FontName /" + baseName);
        d.WriteLn("/Flags 4");
        d.WriteLn("/FontBBox [" + r(box ? qint16(head.u16(36)) : 0) + " " + r(box ? qint16(head.u16(38)) : 0) + " " +
                  r(box ? qint16(head.u16(40)) : face->unitsPerEm()) + " " +
                  r(box ? qint16(head.u16(42)) : face->unitsPerEm()) + "]");
        d.WriteLn("/ItalicAngle " + QByteArray::number(italicAngle, 'g', 6));
        d.WriteLn("/Ascent " + r(face->ascent()));
        d.WriteLn("/Descent -" + r(face->descent()));
        d.WriteLn("/CapHeight " + r(face->ascent()));
        d.WriteLn("/StemV 80");
        d.WriteLn("/FontFile2 " + num(P) + " 0 R");
        d.Flush();
    }
    // Three objects in the reserved order: font file, text map, glyph map. Swapping two would make
    // the references above point at the wrong streams.
    writeStreamObject(pdf, fontFile, "/Length1 " + num(fontFile.size()) + "\r\n");
    writeStreamObject(pdf, ToUnicodeCMap(set));
    writeStreamObject(pdf, cidToGid);
}

} // namespace

// Writes the objects for one entry, whose index must lie within the list. Glyph entries go down
// their own path. A simple font is either a standard one, known by name, or a TrueType one with
// widths, a descriptor and, where permitted, a font file shared among the entries of its key.
void WritePDFFontObjects(TPrintPDF &pdf, int index)
{
    // A copy: K and set below point into it and stay valid whatever happens to the list meanwhile.
    const TPDFFontEntry entry = pdf.FontsList().at(index);
    if (entry.glyphs) {
        writeGlyphFontObjects(pdf, index, *entry.glyphs);
        return;
    }
    const QString &K = entry.key;
    const TPDFSetOfEncodedCharacters *set = entry.set.get();
    const int n = index + 1;
    const QString standard = StandardPDFFont(K);
    const bool trueType = standard.isEmpty();
    const TFontFace *face = FaceFromPDFName(K);

    bool embed = false;
    int sharedFile = -1; // the font file an earlier entry of the key wrote
    QByteArray fontFile;
    if (trueType) {
        // Without permission the font is still described, but no file is attached, and the refusal
        // goes to the error list.
        if (face && FontEmbeddingPermission(*face) == 2) {
            pdf.ErrorList.append(QStringLiteral("<%1> cannot be embedded.").arg(K));
        } else {
            for (const TPDFFontObject &o : std::as_const(pdf.FontObjectList))
                if (o.FaceName == K && o.FontEmbedObj > 0) {
                    sharedFile = o.FontEmbedObj;
                    break;
                }
            fontFile = face && sharedFile < 0 ? usedGlyphsOnly(pdf, K, *face) : QByteArray();
            // An empty file covers both a missing face and a subset that could not be made. embed
            // is set just for the entry that writes the file itself; later ones refer to it
            // through sharedFile.
            if (sharedFile < 0 && fontFile.isEmpty())
                pdf.ErrorList.append(QStringLiteral("cannot embed %1").arg(K));
            else
                embed = sharedFile < 0;
        }
    }

    // Numbers of the objects to come, fixed before the first is written.
    int next = pdf.CurrentObject() + 1;
    // Optional objects take a number only when they will be written. For an embedded font with a
    // set after object 10: font 11, encoding 12, widths 13, descriptor 14, file 15, its lengths 16
    // and 17, text map 18. A second set of that key then takes 19 to 23 and refers to file 15.
    const int F = next++;
    const int E = set ? next++ : -1;
    const int W = (trueType || set) ? next++ : -1;
    const int D = trueType ? next++ : -1;
    const int P = embed ? next++ : -1;
    if (embed)
        next += 2; // the two lengths of the font file
    // The characters of a set by their codes, so that text can be copied and searched.
    const int U = set ? next++ : -1;
    const int fileObj = embed ? P : sharedFile;
    const QByteArray baseName = PDFName((trueType ? GetTTFInfo(K) : standard).toUtf8());

    {
        TPDFobject f(&pdf, TPdfObjectType::poDictionary);
        f.WriteLn("/Type /Font");
        f.WriteLn("/Name /F" + num(n));
        f.WriteLn(trueType ? "/Subtype /TrueType" : "/Subtype /Type1");
        f.WriteLn("/BaseFont /" + baseName);
        // The text's bytes are Windows-1252 for every font, symbol fonts too: any other
        // encoding would make a reader (and a face without a symbol table) take other
        // characters than the screen shows.
        if (set)
            f.Write("/Encoding  " + num(E) + " 0 R");
        else
            f.WriteLn("/Encoding /WinAnsiEncoding");
        // A standard font without a set needs neither widths nor a descriptor, since readers know
        // its metrics.
        if (trueType || set) {
            f.WriteLn("/FirstChar 0");
            // The last code is the set's last, so that the widths array matches.
            f.WriteLn("/LastChar " + num(set ? set->Count() - 1 : 255));
            f.WriteLn("/Widths " + num(W) + " 0 R");
        }
        if (trueType)
            f.WriteLn("/FontDescriptor " + num(D) + " 0 R");
        if (set)
            f.WriteLn("/ToUnicode " + num(U) + " 0 R");
        f.Flush();
        // Recording the file's number, own or shared, is what lets a later entry of the same key
        // find it.
        pdf.FontObjectList.add(n, K, F, W, D, fileObj);
    }
    if (set) {
        TPDFobject e(&pdf, TPdfObjectType::poDictionary);
        e.WriteLn("/Type /Encoding");
        e.WriteLn("/BaseEncoding /WinAnsiEncoding");
        // Names count up from code 0, so each character must add exactly one; a skipped name would
        // shift the codes after it.
        QByteArray diff = "/Differences [ 0";
        for (int i = 0; i < set->Count(); ++i) {
            // A face without glyph names (or none at all) still gets a name a reader knows.
            QString name = face ? GlyphNameOfChar(*face, set->GetCode(i)) : QString();
            if (name.isEmpty())
                name = AGLGlyphName(set->GetCode(i));
            diff += "/" + PDFName(name.toUtf8());
        }
        e.WriteLn(diff + " ]");
        e.Flush();
    }
    if (trueType || set) {
        // The number of widths must match /FirstChar and /LastChar: a set of 3 characters has last
        // code 2 and three widths, a font without a set has 256.
        TPDFobject w(&pdf, TPdfObjectType::poArray);
        if (set) {
            for (int i = 0; i < set->Count(); ++i)
                w.WriteLn(num(charWidth(face, set->GetCode(i))));
        } else {
            for (int code = 0; code < 256; ++code)
                w.WriteLn(num(charWidth(face, CodePageChar(TCodePage::Windows1252, quint8(code)))));
        }
        w.Flush();
    }
    if (trueType) {
        double left = 1000, bottom = 1000, right = 0, top = 0;
        double ascent = 0, descent = 0, italicAngle = 0, capHeight = 0;
        if (face) {
            const double scale = 1000.0 / face->unitsPerEm();
            const QRawFont &raw = face->designFont();
            for (char32_t c = 0; c < 256; ++c) {
                const TFontFace::Glyph &g = face->glyph(c);
                // A glyph borrowed from another face would stretch the box beyond what this font
                // draws.
                if (g.face != face)
                    continue;
                // Glyph boxes with y up, in thousandths of an em.
                const QRectF box = raw.boundingRect(g.index);
                if (box.isEmpty())
                    continue;
                left = std::min(left, box.left() * scale);
                right = std::max(right, box.right() * scale);
                // Qt's y axis points down, so the signs flip: at 1000 units per em, a box from
                // -700 to 10 gives top 700 and bottom -10.
                bottom = std::min(bottom, -box.bottom() * scale);
                top = std::max(top, -box.top() * scale);
            }
            ascent = face->ascent() * scale;
            descent = face->descent() * scale;
            capHeight = face->textHeight(1000);
            TBigEndianReader post(face->fontTable("post"));
            if (post.has(4, 4))
                italicAngle = qint32(post.u32(4)) / 65536.0;
        }
        auto r = [](double v) { return num(std::isfinite(v) ? qint64(std::nearbyint(v)) : 0); };
        TPDFobject d(&pdf, TPdfObjectType::poDictionary);
        d.WriteLn("/Type /FontDescriptor");
        d.WriteLn("/FontName /" + baseName);
        d.WriteLn("/Flags 262178 % Bits 2, 6, and 19");
        d.WriteLn("/FontBBox [" + r(left) + " " + r(bottom) + " " + r(right) + " " + r(top) + "]");
        d.WriteLn("/MissingWidth " + num(charWidth(face, U' ')));
        // No stem width is read from the face; the advance of the letter l is written in its
        // place.
        d.WriteLn("/StemV " + num(charWidth(face, U'l')));
        d.WriteLn("/CapHeight " + r(capHeight));
        d.WriteLn("/Ascent " + r(ascent));
        d.WriteLn("/Descent -" + r(descent));
        d.WriteLn("/ItalicAngle " + QByteArray::number(italicAngle, 'g', 6));
        // Positive for a file written below as well as for one an earlier entry wrote; -1 leaves
        // the descriptor without a file.
        if (fileObj > 0)
            d.WriteLn("/FontFile2 " + num(fileObj) + " 0 R");
        d.Flush();
    }
    if (embed) {
        const QByteArray data = pdf.Compress ? PDFDeflate(fontFile) : fontFile;
        pdf.StartObject(TPdfObjectType::poNodelimiter);
        // Both lengths are references to the two small objects after the stream, P + 1 for the
        // stored size and P + 2 for the uncompressed size. They must follow at once and in this
        // order, which is why two numbers were set aside above.
        QByteArray head = "<<\r\n/Length " + num(P + 1) + " 0 R\r\n/Length1 " + num(P + 2) + " 0 R\r\n";
        if (pdf.Compress)
            head.append("/Filter [/FlateDecode]\r\n");
        head.append(">>\r\nstream\r\n");
        pdf.WriteToObject(head);
        pdf.WriteToObject(data);
        pdf.WriteToObject("\r\nendstream\r\n");
        pdf.EndObject();
        pdf.StartObject(TPdfObjectType::poNodelimiter);
        pdf.WriteToObject(num(data.size()) + "\r\n");
        pdf.EndObject();
        pdf.StartObject(TPdfObjectType::poNodelimiter);
        pdf.WriteToObject(num(fontFile.size()) + "\r\n");
        pdf.EndObject();
    }
    // Comes last because its number was reserved after the font file and its lengths. Its own
    // length is written inline, so it takes a single number.
    if (set) {
        const QByteArray cmap = ToUnicodeCMap(*set);
        const QByteArray data = pdf.Compress ? PDFDeflate(cmap) : cmap;
        pdf.StartObject(TPdfObjectType::poNodelimiter);
        QByteArray head = "<<\r\n/Length " + num(data.size()) + "\r\n";
        if (pdf.Compress)
            head.append("/Filter [/FlateDecode]\r\n");
        head.append(">>\r\nstream\r\n");
        pdf.WriteToObject(head);
        pdf.WriteToObject(data);
        pdf.WriteToObject("\r\nendstream\r\n");
        pdf.EndObject();
    }
}

} // namespace zolt
