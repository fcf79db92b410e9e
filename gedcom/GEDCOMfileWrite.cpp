#include "gedcom/GEDCOMfileWrite.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "model/CachedFiles.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace
{

constexpr qsizetype MaxLineText = 250;
constexpr qsizetype ConcPiece = 245;
constexpr qsizetype WrapWidth = 70;

TBaseCachedFileStream *OutputStream = nullptr;
TCharacterSet OutputEncoding = TCharacterSet::UTF8;
QByteArray LineBuffer; // reused for every line

bool isBlank(QChar c)
{
    return c == u' ';
}

// Characters [0, n) of text, moved back by one when n would split a surrogate pair.
qsizetype safeCut(QStringView text, qsizetype n)
{
    if (n <= 0 || n >= text.size()) return std::min(n, text.size());
    if (text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate() && n > 1) return n - 1;
    return n;
}

// A fixed-count cut of a CONC split, moved back so that neither piece has a blank at
// the cut (readers drop blanks at line ends) and no surrogate pair is split.
qsizetype concCut(QStringView text, qsizetype n)
{
    if (n >= text.size()) return text.size();
    qsizetype p = safeCut(text, n);
    const qsizetype fixed = p;
    while (p > 1 && (isBlank(text.at(p - 1)) || isBlank(text.at(p))))
        --p;
    if (p <= 1) return fixed; // nothing but blanks to cut at
    return safeCut(text, p);
}

void appendUtf8(QByteArray &out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), s[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone half of a pair has no UTF-8 form
        }
        if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
}

void writeRaw(const QByteArray &bytes)
{
    if (!OutputStream) throw std::runtime_error("GEDCOM output is not open");
    if (OutputStream->Write(bytes.constData(), bytes.size()) != bytes.size())
        throw std::runtime_error("Could not write the GEDCOM file");
}

// Characters 1..p of the rest of a text line by the width-70 rule.
qsizetype wrapPiece(QStringView rest)
{
    if (rest.size() < WrapWidth) return rest.size();
    qsizetype p = WrapWidth;
    while (p > 1 && isBlank(rest.at(p - 1)))
        --p;
    if (p > 1) --p;
    return safeCut(rest, p);
}

} // namespace

TCharacterSet ReduceGEDCOMOutputEncoding(TCharacterSet requested)
{
    switch (requested) {
    case TCharacterSet::ANSEL:
        return TCharacterSet::ANSEL;
    case TCharacterSet::UnicodeHL:
    case TCharacterSet::UnicodeLH:
    case TCharacterSet::UTF8:
        return TCharacterSet::UTF8;
    default:
        return TCharacterSet::ANSI;
    }
}

void BeginGEDCOMOutput(TBaseCachedFileStream *stream, TCharacterSet encoding)
{
    OutputStream = stream;
    OutputEncoding = ReduceGEDCOMOutputEncoding(encoding);
    LineBuffer.reserve(1024);
}

void EndGEDCOMOutput()
{
    OutputStream = nullptr;
}

TCharacterSet GEDCOMOutputEncoding()
{
    return OutputEncoding;
}

void WriteGEDCOMLine(int level, QStringView text)
{
    text = text.left(safeCut(text, MaxLineText));
    QByteArray &line = LineBuffer;
    line.clear();
    char digits[12];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, level);
    line.append(digits, end - digits);
    line.append(' ');
    switch (OutputEncoding) {
    case TCharacterSet::ANSEL:
        line.append(UnicodeToAnsel(text.toString()));
        break;
    case TCharacterSet::ANSI:
        line.append(UnicodeToAnsi(text.toString()));
        break;
    default:
        appendUtf8(line, text);
        break;
    }
    line.append("\r\n", 2);
    writeRaw(line);
}

void WriteGEDCOMValue(int level, QStringView tag, QStringView value)
{
    if (value.isEmpty()) {
        WriteGEDCOMLine(level, tag);
        return;
    }
    QString text;
    text.reserve(MaxLineText);
    qsizetype p = concCut(value, std::max<qsizetype>(1, MaxLineText - 1 - tag.size()));
    text.append(tag).append(u' ').append(value.left(p));
    WriteGEDCOMLine(level, text);
    value = value.mid(p);
    while (!value.isEmpty()) {
        p = concCut(value, ConcPiece);
        text.clear();
        text.append(u"CONC ").append(value.left(p));
        WriteGEDCOMLine(level + 1, text);
        value = value.mid(p);
    }
}

void WriteWrappedLine(int firstLevel, int continuationLevel, QStringView tag, QStringView text)
{
    if (text.isEmpty()) {
        WriteGEDCOMLine(firstLevel, tag);
        return;
    }
    QString line;
    line.reserve(WrapWidth + tag.size() + 1);
    qsizetype p = wrapPiece(text);
    line.append(tag).append(u' ').append(text.left(p));
    WriteGEDCOMLine(firstLevel, line);
    text = text.mid(p);
    while (!text.isEmpty()) {
        p = wrapPiece(text);
        line.clear();
        line.append(u"CONC ").append(text.left(p));
        WriteGEDCOMLine(continuationLevel, line);
        text = text.mid(p);
    }
}

void WriteGEDCOMText(int level, QStringView tag, const QStringList &lines)
{
    if (lines.isEmpty()) return;
    bool blank = true;
    for (const QString &l : lines) {
        if (!l.trimmed().isEmpty()) {
            blank = false;
            break;
        }
    }
    if (blank) return;
    WriteWrappedLine(level, level + 1, tag, lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i)
        WriteWrappedLine(level + 1, level + 1, u"CONT", lines.at(i));
}

void WriteGEDCOMDecimal(int level, QStringView tag, double number)
{
    char digits[64];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 2);
    QString text = tag.toString();
    text.append(u' ').append(QLatin1StringView(digits, end - digits));
    WriteGEDCOMLine(level, text);
}

void WriteStreamByte(quint8 byte)
{
    writeRaw(QByteArray(1, char(byte)));
}
