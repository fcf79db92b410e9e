#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>

// The "@" delimiters of cross-reference ids, and the keys under which ids are
// entered in the id tries.

// Trims blanks at both ends, then removes a leading "@" and after that a
// trailing one: " @I12@ " gives "I12", "@" gives "".
void StripXref(QString &text);
// Whether value, trimmed, is a pointer: "@", an id without "@" or blanks, "@". A text
// that only begins with one ("@I1@ and more", "@S1") is none, nor is a calendar escape.
// One pass over the id, inline: the readers ask it of nearly every link line.
inline bool IsGEDCOMPointer(QStringView value)
{
    const QStringView v = value.trimmed();
    return v.size() > 2 && v.front() == u'@' && v.back() == u'@' && v[1] != u'#' &&
           std::none_of(v.begin() + 1, v.end() - 1, [](QChar c) { return c == u'@' || c == u' '; });
}

// Removes a leading and a trailing "@" without trimming.
void StripXrefInPlace(QByteArray &text);

// The key under which an id is entered in the id tries: the value trimmed,
// stripped of its delimiters and trimmed again, in UTF-8. Every reader builds
// its keys this way, so that a reference and its record meet.
QByteArray XrefKey(QStringView value);
// The same key written into buffer, which keeps its memory from key to key (the
// readers build one for every pointer line); answers buffer.
const QByteArray &XrefKey(QStringView value, QByteArray &buffer);
