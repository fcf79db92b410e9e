/*
 * Turns numbers, colours, strings and names into the bytes PDF syntax expects, and assembles
 * single objects in memory. The formatting functions build on one another: colours go through the
 * number writer, and text strings are encoded first and escaped afterwards. A TPDFobject opens
 * with the delimiter of its type, collects text, and on its first Flush closes itself, takes a
 * number from the writer and hands over the complete object. Writing therefore has to be done
 * before Flush.
 */
#include "output/PdfObjects.h"

#include "output/PrintPDF.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zolt
{

int FormatPDFNumber(char *buf, double v)
{
    // The narrowing comes before the check, so a double too large for a float turns infinite and
    // is written as zero.
    const float f = float(v);
    if (!std::isfinite(f)) {
        memcpy(buf, "0.0000", 6);
        return 6;
    }
    // A float times 10^4 is exact in a double (24 + 14 bits), so rounding that to an
    // integer, halves to even, is the decimal rounding to_chars makes, at a fraction of
    // its cost: page contents are mostly numbers.
    const double scaled = double(f) * 10000.0;
    // Below this bound the integer is exact in a double and has at most 12 whole digits, so digits
    // cannot overflow. Larger floats go to to_chars; even the largest needs 45 characters with
    // sign and decimals.
    if (std::fabs(scaled) < 9.0e15) {
        // 12.34567 gives 123457 here, split into 12 and 3457 and written "12.3457".
        const double r = std::nearbyint(scaled);
        auto n = static_cast<unsigned long long>(std::fabs(r));
        char *p = buf;
        if (r < 0) *p++ = '-'; // -0.00001 rounds to -0.0, written "0.0000"
        char digits[20];
        int k = 0;
        unsigned long long whole = n / 10000;
        const unsigned frac = unsigned(n % 10000);
        // Digits come out lowest first and are reversed below; the do loop makes 0.5 start with a
        // "0".
        do {
            digits[k++] = char('0' + whole % 10);
            whole /= 10;
        } while (whole);
        while (k) *p++ = digits[--k];
        p[0] = '.';
        p[1] = char('0' + frac / 1000);
        p[2] = char('0' + frac / 100 % 10);
        p[3] = char('0' + frac / 10 % 10);
        p[4] = char('0' + frac % 10);
        return int(p + 5 - buf);
    }
    const auto res = std::to_chars(buf, buf + kPDFNumberMax, double(f), std::chars_format::fixed, 4);
    return res.ec == std::errc() ? int(res.ptr - buf) : 0;
}

void AppendPDFNumber(QByteArray &out, double v)
{
    char buf[kPDFNumberMax];
    const int n = FormatPDFNumber(buf, v);
    if (n == 0) out.append("0.0000");
    else out.append(buf, n);
}

QByteArray PDFNumber(double v)
{
    QByteArray out;
    AppendPDFNumber(out, v);
    return out;
}

QByteArray PDFColor(TColor c)
{
    // Texts of a page mostly share one colour: the last one is kept per thread.
    thread_local TColor lastColor = 0;
    thread_local QByteArray last;
    // Black is colour 0 like the initial lastColor, so only the empty text tells that nothing is
    // kept yet.
    if (!last.isEmpty() && c == lastColor) return last;
    QByteArray out;
    // The lowest byte goes first: 0x0080FF gives "1.0000 0.5020 0.0000".
    AppendPDFNumber(out, (c & 0xFF) / 255.0);
    out.append(' ');
    AppendPDFNumber(out, ((c >> 8) & 0xFF) / 255.0);
    out.append(' ');
    AppendPDFNumber(out, ((c >> 16) & 0xFF) / 255.0);
    lastColor = c;
    last = out;
    return out;
}

void AppendEscapedPDFString(QByteArray &out, const QByteArray &bytes)
{
    AppendEscapedPDFString(out, bytes.constData(), bytes.size());
}

void AppendEscapedPDFString(QByteArray &out, const char *bytes, qsizetype n)
{
    // Sized first and filled in place: appending byte by byte dominated writing text.
    qsizetype extra = 0;
    // Both loops must sort bytes into the same cases, or the second one would miss the size
    // reserved here.
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b < 32) extra += 3;
        else if (b == '(' || b == ')' || b == '\\') extra += 1;
    }
    const qsizetype at = out.size();
    // Resizing may move the buffer, so bytes must not point into out.
    out.resize(at + n + extra);
    char *p = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = bytes[i];
        const quint8 b = quint8(ch);
        if (b < 32) {
            *p++ = '\\';
            *p++ = char('0' + (b >> 6));
            *p++ = char('0' + ((b >> 3) & 7));
            *p++ = char('0' + (b & 7));
        } else if (b == '(' || b == ')' || b == '\\') {
            *p++ = '\\';
            *p++ = ch;
        } else {
            *p++ = ch;
        }
    }
}

QByteArray EscapePDFString(const QByteArray &bytes)
{
    QByteArray out;
    AppendEscapedPDFString(out, bytes);
    return out;
}

QByteArray PDFTextString(const QString &text)
{
    QByteArray raw;
    raw.reserve(2 + text.size() * 2);
    raw.append(char(0xFE));
    raw.append(char(0xFF));
    for (QChar c : text) {
        raw.append(char(c.unicode() >> 8));
        raw.append(char(c.unicode() & 0xFF));
    }
    // Escaping comes last because halves of a code unit can be control bytes or brackets: "A" ends
    // up as \000A.
    return EscapePDFString(raw);
}

QByteArray PDFName(const QByteArray &name)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (char ch : name) {
        const quint8 b = quint8(ch);
        // The range test also keeps a zero byte away from strchr, which would match its
        // terminator. "A B" becomes "A#20B".
        if (b < '!' || b > '~' || strchr("#()<>[]{}/%", ch)) {
            out.append('#');
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        } else {
            out.append(ch);
        }
    }
    return out;
}

QByteArray AssembledObjectHeader(int number)
{
    return QByteArray::number(number).leftJustified(6, ' ') + " 0 obj\r\n";
}

TPDFobject::TPDFobject(TPrintPDF *printpdf, TPdfObjectType type) : Fprintpdf(printpdf), FObjectType(type)
{
    if (type == TPdfObjectType::poDictionary)
        Fstream.append("<<\r\n");
    else if (type == TPdfObjectType::poArray)
        Fstream.append("[\r\n");
}

TPDFobject::~TPDFobject()
{
    // An exception must not leave a destructor, hence the catch.
    if (FObjectNum < 0 && Fprintpdf) {
        try {
            Flush();
        } catch (...) {
            // The writer has recorded the failure; EndDoc reports it.
        }
    }
}

void TPDFobject::WriteLn(const QByteArray &line)
{
    Fstream.append(line);
    Fstream.append("\r\n");
}

void TPDFobject::Write(const QByteArray &text)
{
    Fstream.append(text);
}

int TPDFobject::Flush()
{
    if (FObjectNum >= 0)
        return FObjectNum;
    if (FObjectType == TPdfObjectType::poDictionary)
        Fstream.append(">>\r\n");
    else if (FObjectType == TPdfObjectType::poArray)
        Fstream.append("]\r\n");
    Fstream.append("endobj\r\n");
    const int num = Fprintpdf->NextObjectNumber();
    // Set before AppendObject, so that if that throws, the destructor does not flush again under a
    // second number.
    FObjectNum = num;
    Fprintpdf->AppendObject(num, AssembledObjectHeader(num) + Fstream);
    Fstream.clear();
    return num;
}

} // namespace zolt
