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

// Lines a reader took in for a field its holder did not get (coordinates of an event
// without a place): each is logged at lineNumber, and they are kept below an anchor of
// anchorTag in into or become a note of record, as the answer about unknown data says.
void KeepGEDCOMLinesTakenIn(TGedReadContext &context, TRecordWithNotes *record, TKeptLines &into,
                            const QString &anchorTag, const TKeptLines &lines,
                            const QString &message, int lineNumber);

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
// ends. Does nothing when nothing was to be asked. The work is shared by up to threads
// threads (each holder's data on one).
void SettleUnknownDataQuestion(TGedReadContext &context, int threads = 1);
// Unknown data of holder that waits for the answer makes no note whatever the answer:
// the holder goes back as read, its unknown lines with it.
void DropPendingUnknownNotes(TGedReadContext &context, const TRecordWithNotes *holder);
// The lines of a record built ahead carry its marks (from 1) lifted by this above
// every number of the read while it takes them over, so that no line numbered already
// is taken for another's.
constexpr quint32 kPendingMarkAhead = 0x80000000u;
// Whether holder, the structure read last, keeps unknown data: lines kept as read or
// unknown data waiting for the answer. A reader that would drop an empty structure
// keeps such a one.
bool HoldsUnknownData(const TGedReadContext &context, const TRecordWithNotes *holder);
// Takes over, in file order, the unknown data waiting for the answer of a record built
// ahead: its holder guarded, its place among the tree's notes (treeNotes: the notes
// before it) and the pending links (linksBefore: those before the record's), and the
// mark of its lines (mark in the build, lifted by kPendingMarkAhead) its number in the
// read, wherever the lines went in their list since they were marked.
void TakePendingUnknownNote(TGedReadContext &context, TPendingUnknownNote &&p, quint32 mark,
                            int treeNotes, int linksBefore);

// The tag text of a line as a string, decoded like a value of the file.
QString GEDCOMTagText(const TGedReadContext &context, QByteArrayView tag);
// The same for a kept line: the few tags a file repeats on many lines share one string.
QString KeptGEDCOMTagText(TGedReadContext &context, QByteArrayView tag);

// The log of reading fileName: "<name without extension>-import.log" in the
// user's private temporary folder. Throws std::runtime_error when that folder
// cannot be had.
QString ImportLogFileName(const QString &fileName);
// Creates the log empty, replacing an older file of that name, and opens it for
// writing. The file is made anew (never opened through a link or over a file
// someone else placed). Nothing, with a message in error, on failure.
std::unique_ptr<QFile> CreateImportLog(const QString &logFileName, QString *error = nullptr);
