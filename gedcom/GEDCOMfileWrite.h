#pragma once

#include "model/StringTools.h"
#include "platform/FileHandle.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <initializer_list>
#include <memory>

class TBaseCachedFileStream;
class TWriteCachedFileStream;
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
// The line writers gather lines and hand them to the stream in blocks. Flush hands
// over what is gathered; End does so too and ends the output. Both throw
// std::runtime_error when the stream refuses the lines.
void FlushGEDCOMOutput();
void EndGEDCOMOutput();
// The encoding of the current write.
TCharacterSet GEDCOMOutputEncoding();

// One line: level, blank, text (cut to 250 characters), CR LF.
void WriteGEDCOMLine(int level, QStringView text);
// A piece of a line: UTF-16 text, or Latin-1 text (ids, dates, numbers). It only
// refers to the text, which must live until the line is written.
class TGEDCOMLinePart
{
public:
    TGEDCOMLinePart(QStringView text) : utf16(text.utf16()), length(text.size()) {}
    TGEDCOMLinePart(const QString &text) : TGEDCOMLinePart(QStringView(text)) {}
    template <qsizetype N>
    TGEDCOMLinePart(const char16_t (&literal)[N]) : TGEDCOMLinePart(QStringView(literal))
    {
    }
    TGEDCOMLinePart(QLatin1StringView text) : latin1(text.data()), length(text.size()) {}

    qsizetype size() const { return length; }
    bool isLatin1() const { return latin1 != nullptr; }
    QStringView text() const { return {utf16, length}; }
    QLatin1StringView latin1Text() const { return {latin1, length}; }

private:
    const char16_t *utf16 = nullptr;
    const char *latin1 = nullptr;
    qsizetype length = 0;
};
// The parts joined into one line, written as WriteGEDCOMLine writes the joined text,
// without building it.
void WriteGEDCOMLineParts(int level, std::initializer_list<TGEDCOMLinePart> parts);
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

// The producer block of the header: fixed facts about the program's maker. An
// empty value leaves its line out.
struct TGEDCOMProducer {
    QString Company = QStringLiteral("Quor");
    QString Street;
    QString PostcodeTown;
    QString Country;
    QString WebAddress;
};
extern TGEDCOMProducer GEDCOMProducer;

// Makes the output stream of a write over the handle of the new file (the writer
// owns the handle and closes it after the stream's Close). Tests install one to
// make writes fail; an empty function restores the plain TWriteCachedFileStream.
using TGEDCOMOutputStreamFactory = std::function<std::unique_ptr<TWriteCachedFileStream>(
    const QString &fileName, zolt::FileHandle handle, int cacheSize)>;
void SetGEDCOMOutputStreamFactory(TGEDCOMOutputStreamFactory factory);

// Whether the file is held after a successful write.
enum class TGEDCOMFileHold {
    NotAsked, // KeepLocked was not set and the file was not held; the hold is as it was
    Held,     // the new file is held (HeldGEDCOMFileName)
    NotHeld,  // the file was saved, but could not be held; nothing is held now
};

// Writes the current tree (the whole tree, or what is marked for export) to
// fileName: first into a new file in the same folder, which then replaces
// fileName; the previous version is kept as fileName + ".backup". Throws
// std::runtime_error on failure; fileName and its backup are then as they were,
// the new file is gone, and the tree's file size and date are unchanged.
// KeepLocked holds the new file afterwards (releasing any other); a file that was
// held is held again in its new version even without KeepLocked.
//
// Ids assigned kind by kind (counting from 1 in list order), where the record
// writers read them:
//   individual  "@In@"  TIndividual::TempExport()->xref_id (export mode; ended
//                       after the write)
//   family      "@Fn@"  TFamily::xrec->export_id (XREFprepare with an empty id;
//                       released after the write)
//   note        "@Nn@"  TNote::data.export_id (stays)
//   media       "@On@"  TMultimedia::xref_id (stays; "@TEMPORARY@" is skipped)
//   source      "@Sn@"  TSource::xrec->xref_id (stays until prepared again)
//   repository  "@Rn@"  TRepository::xrec->export_id (likewise)
//   place       "@Ln@"  TLocation::xrec->export_id (likewise)
//   submitter   "@SUBM@", tasks have no id.
// A note, source, repository or place that gets no id in a write has its id
// emptied, so an empty id means "not in this file". The record writers are called
// only for records that are written: individuals and families with an id; notes,
// sources and repositories with an id; media with an id that are in the whole tree
// or marked; places with an id whose usage mark a written event set; tasks of the
// whole tree, tasks without an automatic check, and tasks whose checked record is
// written.
TGEDCOMFileHold WriteGEDCOMFile(const QString &fileName, IGEDCOMProgress *progressControl,
                                IGEDCOMProgress *progressTaskbar, bool WholeTree,
                                bool PrivacyForLiving, bool KeepPrivateNames,
                                bool UseExportMediaNames, bool KeepLocked,
                                TCharacterSet encoding);
