/*
 * Converts numbers, colours and text to and from the notations used in CSS, XML, RTF and ini keys,
 * writes encoded text to a device, and evaluates expressions against a record. The converters are
 * free functions that keep no state between calls; the CSS string reader reports its progress
 * through the caller's position. The stream writers all end in writeBytes, which turns a short
 * write into an exception, so callers need not test a result. Colours carry red in the lowest
 * byte, and the hex and rgba converters rely on that order.
 */
#include "templates/LayoutText.h"

#include "model/CodePages.h"
#include "model/GEDCOMclassesRep.h"
#include "templates/Parser.h"

#include <QIODevice>

#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

// Formats with a dot whatever the locale, rounded to five significant digits: 1234.56 gives
// "1234.6". From 100000 up and below 0.00001 the exponent form is used, its exponent padded with
// zeros to at least digits places; with digits 2, 123456 gives "1.2346E05".
QString FloatToDotStr(int digits, double x)
{
    if (!std::isfinite(x)) return QStringLiteral("0");
    if (x == 0) return QStringLiteral("0");
    // Five significant digits as d.dddde[+-]x; the rounding decides the exponent.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 4);
    const std::string_view text(buf, size_t(res.ptr - buf));
    const size_t epos = text.find('e');
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus has to be stepped over.
    std::from_chars(text.data() + epos + (text[epos + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    const bool negative = text.front() == '-';
    std::string mantissa; // the five digits
    for (size_t i = negative ? 1 : 0; i < epos; ++i)
        if (text[i] != '.') mantissa.push_back(text[i]);
    // Trailing zeros go here, and zeros that belong to the whole part are put back below: 1200
    // shrinks to "12" and gets two zeros again.
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= 5 || exponent < -5) {
        out += mantissa[0];
        if (mantissa.size() > 1) out += '.' + mantissa.substr(1);
        out += 'E';
        if (exponent < 0) out += '-';
        std::string e = std::to_string(std::abs(exponent));
        while (int(e.size()) < digits)
            e.insert(e.begin(), '0');
        out += e;
    } else if (exponent < 0) {
        // For 0.00123 the exponent is -3, so two zeros stand between the dot and "123".
        out += "0." + std::string(size_t(-exponent - 1), '0') + mantissa;
    } else {
        const size_t whole = size_t(exponent) + 1;
        if (mantissa.size() <= whole) {
            out += mantissa + std::string(whole - mantissa.size(), '0');
        } else {
            out += mantissa.substr(0, whole) + '.' + mantissa.substr(whole);
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString ByteToHex(quint8 b)
{
    static const char digits[] = "0123456789ABCDEF";
    const char s[2] = {digits[b >> 4], digits[b & 15]};
    return QString::fromLatin1(s, 2);
}

// Red is the low byte and comes first in the text, so 0xFF0000, which is blue, gives "0000FF".
QString ColorToHex(TColor color)
{
    return ByteToHex(quint8(color)) + ByteToHex(quint8(color >> 8)) + ByteToHex(quint8(color >> 16));
}

QString ColorToHexKey(TColor color)
{
    return ColorToHex(color);
}

// The result already ends in ");", so a caller must not close the declaration again. Transparency
// runs opposite to CSS alpha: 0.25 is written as 0.75.
QString ColorToRGBA(TColor color, double transparency)
{
    return QStringLiteral("rgba(") + FloatToDotStr(quint8(color)) + u',' +
           FloatToDotStr(quint8(color >> 8)) + u',' + FloatToDotStr(quint8(color >> 16)) + u',' +
           FloatToDotStr(1 - transparency) + QStringLiteral(");");
}

// Any other character counts as 0, so a caller that must tell "0" from a non-digit has to test
// with isHexDigit first.
int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return 0;
}

// The value wraps at eight bits, so only the last two digits of a longer text count; empty text
// gives 0.
quint8 HexToByte(const QString &s)
{
    quint8 v = 0;
    for (QChar c : s)
        v = quint8(v * 16 + HexDigitValue(c));
    return v;
}

// Expects the digits without a leading "#"; any length but 6 or 3 gives 0, black. In the short
// form a digit times 17 doubles it: "F80" reads as FF, 88, 00.
TColor HexToColor(const QString &s)
{
    if (s.size() == 6)
        return TColor(HexToByte(s.mid(0, 2))) | TColor(HexToByte(s.mid(2, 2))) << 8 |
               TColor(HexToByte(s.mid(4, 2))) << 16;
    if (s.size() == 3)
        return TColor(HexDigitValue(s[0]) * 17) | TColor(HexDigitValue(s[1]) * 17) << 8 |
               TColor(HexDigitValue(s[2]) * 17) << 16;
    return 0;
}

QString BoolToText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString EscapeXMLText(const QString &s)
{
    QString r = s;
    // The ampersand must go first, or the entities inserted by the next lines would be escaped
    // again.
    r.replace(u'&', QStringLiteral("&amp;"));
    r.replace(u'<', QStringLiteral("&lt;"));
    r.replace(u'>', QStringLiteral("&gt;"));
    r.replace(u'"', QStringLiteral("&quot;"));
    return r;
}

QString UnescapeXMLText(const QString &s)
{
    QString r = s;
    r.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    r.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    r.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The ampersand must come last: "&amp;lt;" has to become "&lt;" and not go on to "<".
    r.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return r;
}

// Quotes stay as they are, which suits element text but not a quoted attribute value.
QByteArray EncodeXMLTextUTF8(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        if (c == u'<') r += QStringLiteral("&lt;");
        else if (c == u'>') r += QStringLiteral("&gt;");
        else if (c == u'&') r += QStringLiteral("&amp;");
        else r += c;
    }
    return r.toUtf8();
}

QString UnescapeIniKeyText(const QString &s)
{
    QString r = s;
    r.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    r.replace(QStringLiteral("\\e"), QStringLiteral("="));
    return r;
}

// The characters are dropped without a blank in their place, so words parted only by a line break
// run together.
QString RemoveLineBreaks(const QString &s)
{
    QString r = s;
    r.remove(u'\t');
    r.remove(u'\n');
    r.remove(u'\r');
    return r;
}

// Empty text counts as blank.
bool IsBlankText(const QString &s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
    return true;
}

// Keeps only digits and capitals, so "A.B" and "AB" share one class.
QString InfoStrToCSSClass(const QString &infostr)
{
    if (infostr.isEmpty()) return QStringLiteral("EMPTY");
    if (infostr.startsWith(u'"')) return QStringLiteral("USER");
    QString r;
    for (QChar c : infostr)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) r += c;
    // An empty class would make the rule ".block ." style every item of the block.
    return r.isEmpty() ? QStringLiteral("ITEM") : r;
}

QString CSSQuotedString(const QString &s)
{
    QString r;
    r.reserve(s.size() + 2);
    r += u'"';
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\\' || c == u'"') {
            r += u'\\';
            r += c;
        } else if (c == u'\n') {
            // The blank ends the hex escape; without it a following "b" would be read as another
            // digit. ReadCSSQuotedString swallows it again.
            r += QStringLiteral("\\a ");
        } else if (c == u'\r') {
            // "]]>" would end a CDATA section around the style sheet, so its last character is
            // escaped.
            r += QStringLiteral("\\d ");
        } else if (c == u'>' && i >= 2 && s[i - 1] == u']' && s[i - 2] == u']') {
            r += QStringLiteral("\\>");
        } else {
            r += c;
        }
    }
    r += u'"';
    return r;
}

namespace
{
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}
} // namespace

// Reverses CSSQuotedString. On return pos stands behind the closing quote, or at the end of the
// text if there is none; the opening quote may be missing.
QString ReadCSSQuotedString(const QString &text, qsizetype &pos)
{
    QString r;
    const qsizetype n = text.size();
    if (pos < n && text[pos] == u'"') ++pos;
    while (pos < n) {
        const QChar c = text[pos++];
        if (c == u'"') break;
        if (c != u'\\') {
            r += c;
            continue;
        }
        if (pos >= n) break;
        // A hex escape: up to six digits and one optional blank behind them.
        qsizetype h = pos;
        char32_t code = 0;
        while (h < n && h - pos < 6 && isHexDigit(text[h]))
            code = code * 16 + char32_t(HexDigitValue(text[h++]));
        if (h > pos) {
            pos = h;
            if (pos < n && (text[pos] == u' ' || text[pos] == u'\t')) ++pos;
            // Zero, surrogates and values beyond Unicode are not characters and become U+FFFD. Six
            // digits at most keep code from overflowing.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
            r += QString::fromUcs4(&code, 1);
        } else {
            r += text[pos++];
        }
    }
    return r;
}

namespace
{

void writeBytes(QIODevice &stream, const char *data, qint64 size)
{
    if (size > 0 && stream.write(data, size) != size)
        throw std::runtime_error("Cannot write: " + stream.errorString().toStdString());
}

void writeBytes(QIODevice &stream, const QByteArray &bytes)
{
    writeBytes(stream, bytes.constData(), bytes.size());
}

} // namespace

// The text must already be encoded; only the line end is added.
void WriteLine(QIODevice &stream, const QByteArray &text)
{
    writeBytes(stream, text);
    writeBytes(stream, "\r\n", 2);
}

void WriteAnsiText(QIODevice &stream, const QString &text)
{
    if (!text.isEmpty()) writeBytes(stream, EncodeCodePage(TCodePage::Windows1252, text));
}

void WriteUTF8Text(QIODevice &stream, const QString &text)
{
    if (!text.isEmpty()) writeBytes(stream, text.toUtf8());
}

void WriteRTFText(QIODevice &stream, const QString &text)
{
    if (text.isEmpty()) return;
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u >= 256) {
            // RTF takes the number as signed 16 bits, so U+FFFD is written as -3; the "?" is what
            // readers without Unicode show. A character beyond U+FFFF goes out as two escapes, one
            // for each surrogate.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        } else {
            out += EncodeCodePage(TCodePage::Windows1252, QString(c));
        }
    }
    writeBytes(stream, out);
}

// With a record, names are looked up and methods run on it; with nullptr the expression is
// evaluated without either. A standard exception during evaluation, also one from those callbacks,
// comes back as text starting with "#ERROR ", while one from building the tree reaches the caller.
QString EvaluateForRep(TRep *rep, const QString &expression)
{
    TParserTree tree(expression);
    try {
        if (rep) {
            tree.Evaluate([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); },
                          [rep](TParserTree *call) { rep->PerformMethod(call); });
        } else {
            tree.Evaluate();
        }
    } catch (const std::exception &e) {
        // An arithmetic failure inside an operator ends the evaluation.
        return QStringLiteral("#ERROR ") + QString::fromUtf8(e.what());
    }
    return tree.GetValueStr();
}
