#pragma once

#include <QByteArray>
#include <QString>

// Single-byte code pages decoded and encoded with the program's own tables,
// independent of the system's code page.
enum class TCodePage {
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    MacRoman,
    Cp850,
};

QString DecodeCodePage(TCodePage cp, const QByteArray &bytes);
// Characters the code page lacks become '?'; *lossless tells whether any did.
QByteArray EncodeCodePage(TCodePage cp, const QString &text, bool *lossless = nullptr);
// The Unicode character of one byte.
char16_t CodePageChar(TCodePage cp, quint8 byte);
// The byte of one character, or -1 when the code page lacks it.
int CodePageByte(TCodePage cp, char16_t ch);
// Decodes count bytes into count code units at dst (no terminator, no allocation).
void DecodeCodePage(TCodePage cp, const char *src, qsizetype count, char16_t *dst);
