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
// Whether value, trimmed, is a pointer: "@", an id without "@", "@". A text that only
// begins with one ("@I1@ and more", "@S1") is none, nor is a calendar escape. Some
// programs write ids with blanks in them ("@I 1@"), and record lines' ids are read so
// too; a blank at either end of the id, or a long text between two "@", is no id.
// One pass over the id, inline: the readers ask it of nearly every link line.
inline bool IsGEDCOMPointer(QStringView value)
{
    const QStringView v = value.trimmed();
    if (!(v.size() > 2 && v.front() == u'@' && v.back() == u'@' && v[1] != u'#')) return false;
    bool blank = false;
    for (const QChar c : v.sliced(1, v.size() - 2)) {
        if (c == u'@') return false;
        blank = blank || c == u' ';
    }
    return !blank || (v.size() <= 25 && v[1] != u' ' && v[v.size() - 2] != u' ');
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
