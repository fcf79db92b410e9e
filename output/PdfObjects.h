#pragma once

#include <QByteArray>
#include <QString>

// The object level of the PDF writer: number and string texts, and one object
// assembled in memory before it goes into the file.
namespace zolt
{

class TPrintPDF;
using TColor = quint32;

enum class TPdfObjectType { poDictionary, poArray, poNodelimiter };

// v as a float, fixed-point with four decimals and "."; non-finite values give 0.
QByteArray PDFNumber(double v);
void AppendPDFNumber(QByteArray &out, double v);
// The same into buf (at least kPDFNumberMax bytes); answers the length, 0 when the
// number has no text (the caller writes "0.0000" then).
constexpr int kPDFNumberMax = 64;
int FormatPDFNumber(char *buf, double v);
// The three colour components 0 .. 1, separated by blanks.
QByteArray PDFColor(TColor c);
// Bytes below 32 as a backslash and three octal digits; "(", ")" and "\" escaped.
QByteArray EscapePDFString(const QByteArray &bytes);
// The same, appended to out.
void AppendEscapedPDFString(QByteArray &out, const QByteArray &bytes);
void AppendEscapedPDFString(QByteArray &out, const char *bytes, qsizetype n);
// FE FF and the UTF-16 code units, high byte first, escaped.
QByteArray PDFTextString(const QString &text);
// A name's characters outside "!" .. "~", its delimiters and "#" as "#" and two hex digits.
QByteArray PDFName(const QByteArray &name);

// "n 0 obj" of an assembled object: the number left-aligned in six places, or
// whole when it is longer.
QByteArray AssembledObjectHeader(int number);

// zlib at its default level.
QByteArray PDFDeflate(const QByteArray &data);

// One object assembled in memory: Flush numbers it and appends it to the file.
class TPDFobject
{
public:
    TPDFobject(TPrintPDF *printpdf, TPdfObjectType type);
    ~TPDFobject(); // flushes an object not flushed yet (errors are not reported there)
    TPDFobject(const TPDFobject &) = delete;
    TPDFobject &operator=(const TPDFobject &) = delete;

    void WriteLn(const QByteArray &line);
    void Write(const QByteArray &text);
    // Takes the next object number and writes the object; returns the number.
    int Flush();
    int ObjectNum() const { return FObjectNum; }

private:
    TPrintPDF *Fprintpdf;
    QByteArray Fstream;
    int FObjectNum = -1;
    TPdfObjectType FObjectType;
};

} // namespace zolt
