#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IGEDCOMProgress;
class QIODevice;
class TFamTree;
class TSource;

// Reads the GEDCOM file fileName into the current tree (made when there is none),
// beside the records it already holds, and resolves the file's cross-references
// among the records read from it. Every person and family read cites
// MergeSource; without one, the source the header describes, if any.
// With KeepLocked the file is held against other writers afterwards (when it can
// be opened for writing).
// False, with the reason in errorMessage, when the file cannot be opened or reading
// it fails midway (the records read up to the failure stay, linked among
// themselves); true otherwise, also when faulty records were logged.
bool ReadGEDCOMFile(const QString &FileName, IGEDCOMProgress *ProgressControl,
                    IGEDCOMProgress *ProgressTaskbar, bool KeepLocked, TSource *MergeSource,
                    QString *errorMessage = nullptr);
// What a read found out about the shape of the file, so that a caller can refuse a
// file that is no GEDCOM file and warn about one that was cut short.
struct TGEDCOMReadCheck {
    // In: refuse a file whose first line is not "0 HEAD": the read then ends at once
    // with false and the reason, before the tree, the hold or the import log change.
    bool RequireHeader = false;
    // Out: the first line was "0 HEAD".
    bool HeaderFound = false;
    // Out: refused under RequireHeader: the file could be read, but does not begin
    // with "0 HEAD" (an empty file neither).
    bool NotGEDCOM = false;
    // Out: the records ended with a TRLR line; false for a file that ends without
    // one, in the middle of a record or not.
    bool TrailerFound = false;
    // Out: level-0 records read, HEAD and TRLR not counted.
    int Records = 0;
    // Out: the threads that read the file (see TGEDCOMReadThreads below).
    int Threads = 1;
    // Out: the records the workers built and the calling thread took over.
    int RecordsBuiltAhead = 0;
    // Out: wall milliseconds from the last record read to the linked tree.
    double LinkMs = 0;
    // Out: wall milliseconds of the read's steps in order, named, for benchmarks; the
    // reading thread's waits for lines, and the workers' waits for room, summed.
    std::vector<std::pair<const char *, double>> StepMs;
    // Out: the reading thread's CPU milliseconds in each of those steps.
    std::vector<double> StepCpuMs;
    // Out: data the reader did not know became notes (the user said Yes, or the
    // setting did): the tree holds what the file did not.
    bool UnknownDataToNotes = false;
};

// The same into the given tree, current or not (the current one is made first when
// there is none, above). check, when given, is filled as it says.
bool ReadGEDCOMFile(TFamTree &tree, const QString &FileName, IGEDCOMProgress *ProgressControl,
                    IGEDCOMProgress *ProgressTaskbar, bool KeepLocked, TSource *MergeSource,
                    QString *errorMessage = nullptr, TGEDCOMReadCheck *check = nullptr);

// Opens the file a read takes its lines from; replaceable so that tests can make
// reading fail midway. The default opens a QFile for reading.
using TGEDCOMReadOpener = std::function<std::unique_ptr<QIODevice>(const QString &fileName)>;
void SetGEDCOMReadOpener(TGEDCOMReadOpener opener);

// How reading spreads over threads. A file of at least MinimumBytes in an 8-bit
// encoding is read into memory, and after its header its lines are split and
// decoded by Threads - 1 worker threads in chunks of about ChunkBytes (cut at record
// starts). With BuildRecords, three workers or more also build the persons and families of
// their chunks as far as each needs nothing but its own lines; the calling thread takes them
// over and reads the other records in file order: the tree, the import log and the
// questions are those of a read on one thread. The records read are then linked on
// the same threads (from three on), unless linking a record changes others
// (associations, attendees, place records of events). Threads 0: one
// per core, at most 8; 1: no workers. Smaller files and UTF-16 files are read on
// the calling thread alone. Such a file is read into memory in pieces of at least
// PieceBytes, one per thread.
struct TGEDCOMReadThreads {
    int Threads = 0;
    qint64 MinimumBytes = qint64(1) << 20;
    qint64 ChunkBytes = qint64(256) << 10;
    qint64 PieceBytes = qint64(8) << 20;
    // The way large files are read; off only to compare with reading lines alone
    // (bench/: BM_ReadGEDCOMFile and BM_ReadGEDCOMFileBuiltAhead, zolt_read_peak).
    bool BuildRecords = true;
};
void SetGEDCOMReadThreads(const TGEDCOMReadThreads &threads);
TGEDCOMReadThreads GEDCOMReadThreads();

// Groups the tree's repositories by name: those of one name with equal postal
// addresses become one; the others of the name get " (2)", " (3)" ... appended.
// During a read (import links still there) the id of a merged repository resolves to
// the one it was merged into.
void MergeSameNameRepositories(TFamTree &tree);
