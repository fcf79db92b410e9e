#pragma once

#include "model/StringTools.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Character-set conversions of GEDCOM files, all with the program's own tables.
//
// Buffer decoders: decode count source bytes into dst, which must hold at least
// count + 1 code units (no decoder produces more code units than it reads bytes),
// write a terminating zero after the text and return the number of code units
// written before it. They allocate nothing, so the line reader can reuse one buffer.
//
//   ANSI   Windows-1252 (bytes 0x80-0x9F are the typographic characters)
//   ASCII  read as ANSI
//   Mac    Mac OS Roman, reduced for GEDCOM text (see MacRomanToUnicode)
//   DOS    code page 850
//   ANSEL  ANSI/NISO Z39.47 with the GEDCOM additions; diacritics before the base
//   UTF-8  invalid sequences become U+FFFD
qsizetype AnsiToUnicode(const char *src, char16_t *dst, qsizetype count);
qsizetype MacRomanToUnicode(const char *src, char16_t *dst, qsizetype count);
qsizetype DosToUnicode(const char *src, char16_t *dst, qsizetype count);
qsizetype UTF8TextToUnicode(const char *src, char16_t *dst, qsizetype count);
qsizetype AnselToUnicode(const char *src, char16_t *dst, qsizetype count);

// The decoder of a file's character set for 8-bit text of its lines. For UTF-16
// files this is UTF-8, the form in which the line reader hands out their tag texts.
qsizetype DecodeGEDCOMText(TCharacterSet encoding, const char *src, char16_t *dst, qsizetype count);
QString DecodeGEDCOMText(TCharacterSet encoding, QByteArrayView bytes);

// What decoding a line's value met that its text does not show.
struct TLineDecodeFaults {
    qsizetype notUtf8 = 0; // ill-formed parts of a UTF-8 line, read as Windows-1252 instead
    qsizetype nul = 0;     // NUL bytes, dropped
};
// The bytes at the end of a line's value that begin a character the line does not end:
// the first bytes of a UTF-8 sequence, ANSEL diacritics before their letter. Writers
// that cut long values by bytes leave them there, and the rest on the CONC line after.
qsizetype GEDCOMCharacterCutAtEnd(TCharacterSet encoding, const char *text, qsizetype size);
// DecodeGEDCOMText for the value of a line: a line of a UTF-8 file that is not valid
// UTF-8 is read as Windows-1252, and NUL bytes are dropped; faults tells of both.
qsizetype DecodeGEDCOMLineText(TCharacterSet encoding, const char *src, char16_t *dst,
                               qsizetype count, TLineDecodeFaults &faults);

// The same decoders returning a string.
QString AnsiToUnicode(QByteArrayView bytes);
QString MacRomanToUnicode(QByteArrayView bytes);
QString DosToUnicode(QByteArrayView bytes);
QString UTF8TextToUnicode(QByteArrayView bytes);
QString AnselToUnicode(QByteArrayView bytes);
// UTF-16 in either byte order; a byte-order mark is kept as U+FEFF, an odd last
// byte becomes U+FFFD.
QString UTF16ToUnicode(QByteArrayView bytes, bool highByteFirst);

// Encoders. A character the target lacks becomes '?' (one '?' for a character
// beyond the BMP).
// Characters the set cannot hold become "?"; lost, when given, is increased by
// their number.
QByteArray UnicodeToAnsel(const QString &text, qsizetype *lost = nullptr);
QByteArray UnicodeToAnsi(const QString &text, qsizetype *lost = nullptr);
QByteArray UnicodeToAscii(const QString &text);
QByteArray UnicodeToMacRoman(const QString &text);
QByteArray UnicodeToDos(const QString &text);
QByteArray UnicodeToUTF8(const QString &text);
QByteArray UnicodeToUTF16(const QString &text, bool highByteFirst);

// Buffer encoders to UTF-8: write text at dst and answer the end of what they
// wrote. dst must have room for 3 bytes per UTF-16 code unit (2 per Latin-1
// character). A lone half of a surrogate pair becomes U+FFFD.
char *UnicodeToUTF8(QStringView text, char *dst);
char *Latin1ToUTF8(QLatin1StringView text, char *dst);
