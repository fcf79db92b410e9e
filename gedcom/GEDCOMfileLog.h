#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>

class QFile;
class TNote;
class TRecordWithNotes;
struct TGedReadContext;
struct TGEDCOMLine;
struct TPendingUnknownNote;
struct TKeptLine;
using TKeptLines = QList<TKeptLine>;

// The import log and the handling of GEDCOM data the readers do not take over.

// A line with text but neither level nor tag (a bad byte or a NUL where they stood):
// no line form keeps it, as any tag written for it would give it a meaning it did
// not have. Its readers make its text a note of the holder instead (WriteImportLog
// does so for a line skipped with a holder, whatever the answer about unknown data).
bool IsDamagedGEDCOMLine(const TGEDCOMLine &line);

// Writes one log line: "Line #" + line number + ":" + message + " " + tag + " " +
// value, or without the "Line #...:" prefix while GEDCOMLineNumber is 0. Then,
// for severity 1 or more with a record, settles the question about unknown data;
// when the answer is to keep it, tag and value become a note of the record. With
// skip, the sub-structure of the current line is passed over (and kept in that
// note). Throws std::runtime_error when the log cannot be written.
void WriteImportLog(int severity, const QString &message, QStringView tag, QStringView value,
                    TGedReadContext &context, TRecordWithNotes *record, bool skip);
// The same for the current line's tag and value.
void WriteImportLog(int severity, const QString &message, const TGEDCOMLine &line,
                    TGedReadContext &context, TRecordWithNotes *record, bool skip);

// Logs what decoding the current line met that its value does not show: bytes of a
// UTF-8 file that are no UTF-8 (read as Windows-1252), and NUL bytes (dropped), with
// their number.
void LogGEDCOMLineFaults(TGedReadContext &context);

// Passes over the lines below the current line. When unknown data is kept as notes,
// they become lines of note (a new note of record, or a note without holder, when
// note is none), each as tag, blank, value. Otherwise the line and those below it
// are kept as they came: below record, or, for a level-0 record, in the tree.
void SkipUnknownGEDCOMStructure(TGedReadContext &context, TRecordWithNotes *record, TNote *note);

// Passes over the lines below the current line and counts them, keeping nothing.
void SkipGEDCOMStructure(TGedReadContext &context);
// Passes over the current line of the header and the lines below it, and keeps
// them in the tree's header lines, to be written back in the header of a save.
void KeepGEDCOMHeaderStructure(TGedReadContext &context);

// Settles the read's UnknownDataAnswer from the setting ExceptionsToNotes. When the
// setting says to ask, unknown data is kept as lines, marked, until
// SettleUnknownDataQuestion asks.
void AskConvertUnknownToNotes(TGedReadContext &context);
// After the last line of a read that met unknown data to ask about: asks the user
// once (UI text 8530, with the number of notes as its subject, text 8531). Yes takes
// the marked lines out of the kept lines and makes the notes of them, in one pass; No
// leaves the lines as they are. Either way the read ends as a read with that setting
// ends. Does nothing when nothing was to be asked.
void SettleUnknownDataQuestion(TGedReadContext &context);
// Unknown data of holder that waits for the answer makes no note whatever the answer:
// the holder goes back as read, its unknown lines with it.
void DropPendingUnknownNotes(TGedReadContext &context, const TRecordWithNotes *holder);
// Whether holder, the structure read last, keeps unknown data: lines kept as read or
// unknown data waiting for the answer. A reader that would drop an empty structure
// keeps such a one.
bool HoldsUnknownData(const TGedReadContext &context, const TRecordWithNotes *holder);
// Takes over, in file order, the unknown data waiting for the answer of a record built
// ahead: its holder guarded, its place among the tree's notes (treeNotes: the notes
// before it) and the pending links (linksBefore: those before the record's).
void TakePendingUnknownNote(TGedReadContext &context, TPendingUnknownNote &&p, int treeNotes,
                            int linksBefore);
// Then gives the lines of those taken from first on, marked 1, 2, ... in the build, their
// numbers in the read.
void NumberTakenPendingLines(TGedReadContext &context, qsizetype first);

// The tag text of a line as a string, decoded like a value of the file.
QString GEDCOMTagText(const TGedReadContext &context, QByteArrayView tag);

// The log of reading fileName: "<name without extension>-import.log" in the
// user's private temporary folder. Throws std::runtime_error when that folder
// cannot be had.
QString ImportLogFileName(const QString &fileName);
// Creates the log empty, replacing an older file of that name, and opens it for
// writing. The file is made anew (never opened through a link or over a file
// someone else placed). Nothing, with a message in error, on failure.
std::unique_ptr<QFile> CreateImportLog(const QString &logFileName, QString *error = nullptr);
