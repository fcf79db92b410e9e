#pragma once

#include "gedcom/GEDCOMfileWriteLines.h"
#include "model/StringTools.h"
#include "platform/FileHandle.h"

#include <QString>
#include <functional>
#include <memory>

class IGEDCOMProgress;
class TFamTree;
class TWriteCachedFileStream;

// The GEDCOM writer: GEDCOM 5.5.1 files in ANSEL, ANSI (Windows-1252) or UTF-8.
// The file is written here; the bodies of the records in GEDCOMfileWriteRecords,
// the lines in GEDCOMfileWriteLines.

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
    Cancelled, // the caller declined the losses: nothing was written (see TGEDCOMWriteConfirm)
};

// Asked when a write cut values or could not encode characters (see
// TGEDCOMWriteReport), once the new file is complete and before it replaces the
// target; false keeps the target, its backup, the hold and the tree's file facts as
// they were, and the write answers Cancelled.
using TGEDCOMWriteConfirm = std::function<bool(const TGEDCOMWriteReport &report)>;

// Writes tree (the whole tree, or what is marked for export) to fileName: first
// into a new file in the same folder, which then replaces fileName; the previous
// version is kept as fileName + ".backup". Throws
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
// or marked; places with an id in the whole tree, or whose usage mark a written event
// set; tasks of the whole tree, tasks without an automatic check, and tasks whose
// checked record is written.
//
// unencodable, when given, receives the number of characters the encoding could not
// hold and that were written as "?", so the caller can warn; confirmLosses, when
// given, is asked before such a file replaces the target.
TGEDCOMFileHold WriteGEDCOMFile(TFamTree &tree, const QString &fileName,
                                IGEDCOMProgress *progressControl, IGEDCOMProgress *progressTaskbar,
                                bool WholeTree, bool PrivacyForLiving, bool KeepPrivateNames,
                                bool UseExportMediaNames, bool KeepLocked, TCharacterSet encoding,
                                qsizetype *unencodable = nullptr,
                                const TGEDCOMWriteConfirm &confirmLosses = {});
// The same for the current tree; throws std::runtime_error when there is none.
TGEDCOMFileHold WriteGEDCOMFile(const QString &fileName, IGEDCOMProgress *progressControl,
                                IGEDCOMProgress *progressTaskbar, bool WholeTree,
                                bool PrivacyForLiving, bool KeepPrivateNames,
                                bool UseExportMediaNames, bool KeepLocked, TCharacterSet encoding,
                                qsizetype *unencodable = nullptr);

// How a write of the whole tree spreads over threads: with at least MinimumRecords
// persons or families, the records of that list are formatted by Threads worker
// threads in pieces of PieceRecords, and written in list order in one pass: the bytes
// are those of a write on one thread. Threads 0: one per core, at most 8; 1: the
// calling thread alone. A write of a selection stays on the calling thread.
struct TGEDCOMWriteThreads {
    int Threads = 0;
    int MinimumRecords = 2000;
    int PieceRecords = 500;
};
void SetGEDCOMWriteThreads(const TGEDCOMWriteThreads &threads);
TGEDCOMWriteThreads GEDCOMWriteThreads();

// What a write of tree with these options would have to cut or could not encode,
// found by writing to nowhere: the caller asks before the file is touched. The ids
// are assigned and released as by a write; persons without UID get one, as a write
// gives them. fileName is the name the header's FILE line would give.
TGEDCOMWriteReport CheckGEDCOMWrite(TFamTree &tree, bool WholeTree, bool PrivacyForLiving,
                                    bool KeepPrivateNames, bool UseExportMediaNames,
                                    TCharacterSet encoding, const QString &fileName = QString());
