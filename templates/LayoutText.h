#pragma once

// Small text routines of the layout unit shared by the template classes, the template
// reader and writer and the output writers: number and colour texts, escaping, byte
// output, and the evaluation of an expression for a record box.

#include <QByteArray>
#include <QString>

class QIODevice;
class TRep;

// Colours hold red in the low byte: red + 256 * green + 65536 * blue.
using TColor = quint32;
// Stands for "leave the colour as it is" wherever a colour is optional.
constexpr TColor clNone = 0x1FFFFFFF;

// x in general format with 5 significant digits and "." as separator: fixed notation
// without trailing zeros ("2.5", "10", "0.33333"), scientific ("1E20", "1.5E-7") for
// magnitudes from 100000 up and below 0.00001, with at least `digits` exponent digits.
// Values that are not finite give "0".
QString FloatToDotStr(int digits, double x);
inline QString FloatToDotStr(double x) { return FloatToDotStr(0, x); }

QString ByteToHex(quint8 b);
// RRGGBB, upper case, without "#".
QString ColorToHex(TColor color);
QString ColorToHexKey(TColor color);
// "rgba(r,g,b,alpha);" with alpha = 1 - transparency.
QString ColorToRGBA(TColor color, double transparency);
int HexDigitValue(QChar c);
// The digits' value kept to its low 8 bits; 0 for "".
quint8 HexToByte(const QString &s);
// "RRGGBB" or "RGB" (each digit doubled); any other length is black.
TColor HexToColor(const QString &s);
QString BoolToText(bool b);

QString EscapeXMLText(const QString &s);
QString UnescapeXMLText(const QString &s);
// "<", ">" and "&" replaced, as UTF-8 bytes.
QByteArray EncodeXMLTextUTF8(const QString &s);
// Backslash-quote gives a quote and "\e" gives "=".
QString UnescapeIniKeyText(const QString &s);
// Deletes tabs, line feeds and carriage returns.
QString RemoveLineBreaks(const QString &s);
// Empty, or only tabs, line feeds, carriage returns and spaces.
bool IsBlankText(const QString &s);
// The CSS class base of an item's info string: "EMPTY", "USER" for a literal, else
// the digits and letters A to Z of the text; "ITEM" when none remain.
QString InfoStrToCSSClass(const QString &infostr);

// A CSS string in double quotes that any text survives: backslash, quote, line breaks
// and a "]]>" (which would end the CDATA section that holds the sheet) are escaped.
QString CSSQuotedString(const QString &s);
// Reads a CSS string starting at text[pos] (a double quote): the unescaped content;
// pos ends behind the closing quote (or at the end of an unterminated string).
QString ReadCSSQuotedString(const QString &text, qsizetype &pos);

// Stream writers. A write the device refuses throws std::runtime_error.
// The bytes followed by CR LF.
void WriteLine(QIODevice &stream, const QByteArray &text);
// Windows-1252 bytes, no terminator.
void WriteAnsiText(QIODevice &stream, const QString &text);
void WriteUTF8Text(QIODevice &stream, const QString &text);
// RTF text: "\", "{" and "}" escaped, code units from 256 up as "\uN?" with N the
// signed 16-bit value (so a character beyond the BMP is its two surrogates), the rest
// as Windows-1252 bytes.
void WriteRTFText(QIODevice &stream, const QString &text);

// Parses and evaluates expression with rep answering names and methods (no callbacks
// when rep is nullptr); the value as text, an error as its "#ERROR " text.
QString EvaluateForRep(TRep *rep, const QString &expression);
