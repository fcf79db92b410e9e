#pragma once

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QPair>
#include <QString>

// The font entries of the PDF writer: sets of characters outside Windows-1252
// and the objects written for each entry when the document ends.
namespace zolt
{

class TPrintPDF;

// At most 255 characters; the character at position i has code i.
class TPDFSetOfEncodedCharacters
{
public:
    static constexpr int kMaxCount = 255;
    void add(char32_t c) { codetable.append(c); }
    int Count() const { return int(codetable.size()); }
    bool HasChar(char32_t c) const { return codetable.contains(c); }
    int Encode(char32_t c) const { return int(codetable.indexOf(c)); }
    char32_t GetCode(int index) const { return codetable.value(index); }

private:
    QList<char32_t> codetable;
};

class TFontFace;

// The glyphs of one face that shaped text draws. Each code (from 1) stands for a
// glyph together with the text it shows, so that copying and searching give the
// text even where one glyph stands for different texts in different places.
class TPDFGlyphSet
{
public:
    static constexpr int kMaxCount = 0xFFFF;
    explicit TPDFGlyphSet(const TFontFace *face) : m_face(face) {}
    const TFontFace *face() const { return m_face; }
    // The code of a glyph with a text, made when missing; -1 when the set is full.
    int code(quint16 glyph, const QString &text)
    {
        const auto key = qMakePair(glyph, text);
        if (auto it = m_index.constFind(key); it != m_index.constEnd())
            return *it;
        if (m_codes.size() >= kMaxCount)
            return -1;
        m_codes.append(key);
        m_index.insert(key, int(m_codes.size()));
        return int(m_codes.size());
    }
    int Count() const { return int(m_codes.size()); }
    quint16 glyph(int code) const { return m_codes.at(code - 1).first; }
    const QString &text(int code) const { return m_codes.at(code - 1).second; }

private:
    const TFontFace *m_face;
    QList<QPair<quint16, QString>> m_codes;
    QHash<QPair<quint16, QString>, int> m_index;
};

// The advance of a glyph in thousandths of its face's em, rounded as the PDF's
// widths have it.
qint64 PDFGlyphWidth(const TFontFace &face, quint32 glyph);

struct TPDFFontObject {
    int FontID = 0;
    QString FaceName;
    int FontObj = -1;
    int FontWidthsObj = -1;
    int FontDescObj = -1;
    int FontEmbedObj = -1;
};

class TPDFFontObjectList : public QList<TPDFFontObject>
{
public:
    void add(int AFontID, const QString &AFaceName, int AFontObj, int AFontWidthsObj, int AFontDescObj,
             int AFontEmbedObj)
    {
        append({AFontID, AFaceName, AFontObj, AFontWidthsObj, AFontDescObj, AFontEmbedObj});
    }
};

// The Type1 base font of a standard font key, or empty for every other key.
QString StandardPDFFont(const QString &key);

// Whether a character outside Windows-1252 is among those the twelve Latin standard
// fonts have in every viewer (the accented letters of Central European languages and a
// few symbols). Any other character has to come from an embedded font.
bool IsStandardLatinChar(char32_t c);

// The ToUnicode CMap of an encoded-character entry: code i to the set's character i.
QByteArray ToUnicodeCMap(const TPDFSetOfEncodedCharacters &set);
// The ToUnicode CMap of a glyph entry: its two-byte codes to their texts.
QByteArray ToUnicodeCMap(const TPDFGlyphSet &set);

// Writes the objects of font list entry index (from 0).
void WritePDFFontObjects(TPrintPDF &pdf, int index);

// The code and font entry of a special character that the entries of key code
// already, as EncodePDFSpecialChar would give them; false when coding it would add
// to an entry.
bool FindPDFSpecialChar(const TPrintPDF &pdf, const QString &key, char32_t c, quint8 &code, int &fontNumber);
// Codes a character that Windows-1252 lacks for a font key: its byte and the
// number ("/F" n) of the entry whose set holds it.
void EncodePDFSpecialChar(TPrintPDF &pdf, const QString &key, char32_t c, quint8 &code, int &fontNumber);

} // namespace zolt
