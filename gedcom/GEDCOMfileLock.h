#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Holding the current GEDCOM file against other writers, and the "@" delimiters
// of cross-reference ids.

// The name of the held file; empty when none is held.
extern QString HeldGEDCOMFileName;

// Holds fileName (see zolt::fileHold), releasing any file held before. False,
// with nothing held, when the file cannot be opened for writing or another
// writer holds it; the file may still be read.
bool HoldGEDCOMFile(const QString &fileName);
// True while a file is held.
bool IsGEDCOMFileLocked();
// Closes the held file; errors of the close are ignored. Nothing when no file
// is held.
void UnlockGEDCOMFile();

// Trims blanks at both ends, then removes a leading "@" and after that a
// trailing one: " @I12@ " gives "I12", "@" gives "".
void StripXref(QString &text);
// Removes a leading and a trailing "@" without trimming.
void StripXrefInPlace(QByteArray &text);
// The key under which an id is entered in the id tries: the value trimmed,
// stripped of its delimiters and trimmed again, in UTF-8. Every reader builds
// its keys this way, so that a reference and its record meet.
QByteArray XrefKey(QStringView value);
