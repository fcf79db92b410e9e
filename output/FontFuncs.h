#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Font routines of the PDF writer: the face of a font key, embedding permission,
// PostScript names and glyph names.
namespace zolt
{

class TFontFace;

struct TttfInfo {
    QString Copyright;
    QString FontFamilyName;
    QString FontSubFamName;
    QString FontFullName;
    QString FontVersion;
    QString PostScriptName;
    quint16 PostScriptLang = 0;
    QString TrademarkInfo;
};

// The face of a font key: the family up to the first "-", bold when the key
// holds "Bold", italic when it holds "Italic". nullptr when no font is found.
const TFontFace *FaceFromPDFName(const QString &key);

// 1: preview-and-print embedding allowed; 2: restricted licence, must not be
// embedded; 0: installable. Fonts without an OS/2 table give 0.
int IsFontEmbeddable(const QString &key);
int FontEmbeddingPermission(const TFontFace &face);

// Reads the 'name' table of a font file (an sfnt); fields stay empty when the
// data is short or damaged.
void ReadTTFNameTable(const QByteArray &sfnt, TttfInfo &info);
// The same from the table itself.
void ReadTTFNameTableData(const QByteArray &nameTable, TttfInfo &info);

// The PostScript base name of a font key: the font's PostScript name and
// ",Bold", ",Italic" or ",BoldItalic" for simulated styles. Without a PostScript
// name, the key without blanks.
QString GetTTFInfo(const QString &key);

// The glyph name of a character in a face, from its 'post' table.
QString GlyphNameOfChar(const TFontFace &face, char32_t c);
QString MacStandardGlyphName(int index);
// The first glyph-list name of c, or "uni" and four hex digits ("u" and five or
// six beyond the BMP).
QString AGLGlyphName(char32_t c);
QString UniGlyphName(char32_t c);
// Entries read from the glyph list.
int AGLEntryCount();

// Big-endian values.
inline quint32 SwapLong(quint32 v) { return qFromBigEndian(v); }
inline quint16 SwapWord(quint16 v) { return qFromBigEndian(v); }

} // namespace zolt
