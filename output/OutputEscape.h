#pragma once

// Escaping of box texts for the file formats, one helper per format, so that names
// from a family file cannot break the document they are written into.

#include <QByteArray>
#include <QString>

// XML text content (SVG, HTML) in UTF-8: & < > as entities; characters XML 1.0
// forbids (controls other than tab, CR and LF, lone surrogates, U+FFFE, U+FFFF) are
// dropped.
QByteArray XmlText(const QString &s);
// An attribute value in double or single quotes: as XmlText, and " ' as entities.
QByteArray XmlAttr(const QString &s);
// A font family for CSS (HTML style, SVG font-family): only letters, digits, blanks,
// "-" and "_" are kept, in single quotes. Put it into an attribute through XmlAttr.
QString CssFontFamily(const QString &family);
// RTF text: "\", "{" and "}" escaped, Windows-1252 bytes, other characters as "\uN?".
QByteArray RtfText(const QString &s);
// Base64 (standard alphabet, "=" padding) in lines of 76 characters ended by CR LF,
// the last line without.
QByteArray Base64Lines(const QByteArray &data);
