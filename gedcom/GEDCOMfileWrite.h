#pragma once

#include "model/StringTools.h"

#include <QString>
#include <QStringList>
#include <QStringView>

class TBaseCachedFileStream;
class IGEDCOMProgress;

// The GEDCOM writer: GEDCOM 5.5.1 files in ANSEL, ANSI (Windows-1252) or UTF-8.
//
// The line writers below write to the output of the current write and use its
// encoding; they are meant for use inside a write only (or between
// BeginGEDCOMOutput and EndGEDCOMOutput in tests).

// The encoding a requested character set is written in: ANSEL, ANSI or UTF8.
TCharacterSet ReduceGEDCOMOutputEncoding(TCharacterSet requested);

// Directs the line writers to stream (not owned) in encoding (already reduced).
void BeginGEDCOMOutput(TBaseCachedFileStream *stream, TCharacterSet encoding);
void EndGEDCOMOutput();
// The encoding of the current write.
TCharacterSet GEDCOMOutputEncoding();

// One line: level, blank, text (cut to 250 characters), CR LF.
void WriteGEDCOMLine(int level, QStringView text);
// A tagged value of any length, split into CONC lines of 245 characters.
void WriteGEDCOMValue(int level, QStringView tag, QStringView value);
// A multi-line text: the first line under tag, the others as CONT, each wrapped at
// width 70 with CONC. Nothing when the text is blank.
void WriteGEDCOMText(int level, QStringView tag, const QStringList &lines);
// One text line wrapped at width 70, never cut next to a blank.
void WriteWrappedLine(int firstLevel, int continuationLevel, QStringView tag, QStringView text);
// Tag, blank and the number with two decimals and "." as separator.
void WriteGEDCOMDecimal(int level, QStringView tag, double number);
// One raw byte (the byte-order mark).
void WriteStreamByte(quint8 byte);

// Writes the current tree (the whole tree, or what is marked for export) to
// fileName. Throws std::runtime_error on failure; the file named and its backup
// are then left as they were.
void WriteGEDCOMFile(const QString &fileName, IGEDCOMProgress *progressControl,
                     IGEDCOMProgress *progressTaskbar, bool WholeTree, bool PrivacyForLiving,
                     bool KeepPrivateNames, bool UseExportMediaNames, bool KeepLocked,
                     TCharacterSet encoding);
