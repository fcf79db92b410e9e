#include "gedcom/GEDCOMfileWrite.h"

#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileWriteLines.h"
#include "gedcom/GEDCOMfileWriteRecords.h"
#include "model/CachedFiles.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "platform/Clock.h"
#include "platform/FileInstall.h"
#include "platform/FileLock.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <utility>

TGEDCOMProducer GEDCOMProducer;

namespace
{

constexpr int OutputCacheSize = 65536;
constexpr int ProgressStep = 1000;

TGEDCOMOutputStreamFactory OutputStreamFactory;

std::mutex WriteThreadsMutex;
TGEDCOMWriteThreads WriteThreads;

std::unique_ptr<TWriteCachedFileStream> makeOutputStream(const QString &fileName,
                                                         zolt::FileHandle handle)
{
    if (OutputStreamFactory) return OutputStreamFactory(fileName, handle, OutputCacheSize);
    return std::make_unique<TWriteCachedFileStream>(fileName, OutputCacheSize, handle);
}

// "@" kind n "@", made in one allocation: a write makes one per record.
QByteArray numberedId(char kind, int n)
{
    char text[16] = {'@', kind};
    char *end = std::to_chars(text + 2, text + sizeof text - 1, n).ptr;
    *end++ = '@';
    return QByteArray(text, end - text);
}

// The passes over the record lists visit objects spread over the heap, one cache
// miss each; asking for the next ones ahead lets the misses overlap.
constexpr qsizetype PrefetchAhead = 8;

// Inlined by force: as a call of its own, the compiler takes it for a function
// without effect and drops it.
template <class List>
[[gnu::always_inline]] inline void prefetchRecord(const List &list, qsizetype i)
{
    if (i >= list.size()) return;
    const char *p = reinterpret_cast<const char *>(list.at(i));
    using T = std::remove_pointer_t<typename List::value_type>;
    for (size_t line = 0; line < sizeof(T); line += 64)
        __builtin_prefetch(p + line);
}

// Gives every record that is written its id, kind by kind in list order, and
// returns the progress total.
int assignIds(TFamTree &tree, bool WholeTree)
{
    int total = 1;
    int n = 0;
    // The next id of the kind; one that links kept as read name is passed over.
    const QSet<QByteArray> &held = tree.KeptLinkIds;
    const auto nextId = [&held](char kind, int &number) {
        QByteArray id = numberedId(kind, ++number);
        while (!held.isEmpty() && held.contains(id))
            id = numberedId(kind, ++number);
        return id;
    };
    const TIndividuals &persons = tree.INDIviduals;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        prefetchRecord(persons, i + PrefetchAhead);
        TIndividual *indi = persons.at(i);
        if (!WholeTree && !indi->IsExporting()) continue;
        indi->PrepareForExport();
        indi->TempExport()->xref_id = nextId('I', n);
    }
    total += n;
    n = 0;
    const TFamilies &families = tree.FAMilies;
    for (qsizetype i = 0; i < families.size(); ++i) {
        prefetchRecord(families, i + PrefetchAhead);
        TFamily *fam = families.at(i);
        if (WholeTree || fam->export_tag) {
            fam->XREFprepare({});
            fam->xrec->export_id = nextId('F', n);
        } else {
            fam->XREFdone();
        }
    }
    total += n;
    n = 0;
    for (TNote *note : std::as_const(tree.Notes))
        note->data.export_id = WholeTree || note->data.export_tag ? nextId('N', n) : QByteArray();
    total += n;
    n = 0;
    for (TMultimedia *m : std::as_const(tree.Multimedias)) {
        if (m->xref_id == "@TEMPORARY@") continue; // a medium still being added
        m->xref_id = nextId('O', n);
    }
    total += n;
    n = 0;
    for (TSource *src : std::as_const(tree.SOURces)) {
        if (WholeTree || src->export_tag) {
            src->XREFprepare({});
            src->xrec->xref_id = nextId('S', n);
        } else if (src->xrec) {
            src->xrec->xref_id.clear();
        }
    }
    total += n;
    n = 0;
    for (TRepository *repo : std::as_const(tree.REPOsitories)) {
        if (WholeTree || repo->export_tag) {
            repo->XREFprepare({});
            repo->xrec->export_id = nextId('R', n);
        } else if (repo->xrec) {
            repo->xrec->export_id.clear();
        }
    }
    total += n;
    n = 0;
    for (TLocation *place : std::as_const(tree.Locations)) {
        if (WholeTree || place->export_tag) {
            place->XREFprepare({});
            place->xrec->export_id = nextId('L', n);
            place->usageflag = false; // set by the events that name the place
        } else if (place->xrec) {
            place->xrec->export_id.clear();
        }
    }
    total += n;
    return total + int(tree.TASKs.size());
}

// Ends what the ids of individuals and families need during a write.
void releaseWriteIds(TFamTree &tree)
{
    const TIndividuals &persons = tree.INDIviduals;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        prefetchRecord(persons, i + PrefetchAhead);
        persons.at(i)->FinishExport();
    }
    const TFamilies &families = tree.FAMilies;
    for (qsizetype i = 0; i < families.size(); ++i) {
        prefetchRecord(families, i + PrefetchAhead);
        families.at(i)->XREFdone();
    }
}

// Where a write shows its progress, counted in steps of records.
class TProgressCounter
{
public:
    TProgressCounter(IGEDCOMProgress *control, IGEDCOMProgress *taskbar, int total)
        : ProgressControl(control), ProgressTaskbar(taskbar), total(std::max(total, 1))
    {
    }
    void step()
    {
        if (++count % ProgressStep == 0) report(float(qint64(count) * 100 / total));
    }
    // percent 0..100. The control may appear once the write took 0.3 seconds.
    void report(float percent) const
    {
        ReportGEDCOMProgress(ProgressControl, ProgressTaskbar, ProgressStartTime, percent);
    }

private:
    IGEDCOMProgress *ProgressControl;
    IGEDCOMProgress *ProgressTaskbar;
    double ProgressStartTime = zolt::Clock::now();
    int total;
    int count = 1;
};

// Writes one record body; a plain std::runtime_error from inside stops the write
// with a message that names the record. label is asked only then.
template <class Body, class Label>
void writeGuarded(TGEDCOMOutput &out, const char *prefix, Label &&label, Body &&body)
{
    const TGEDCOMRecordLabel recordLabel(label);
    out.SetRecordLabel(&recordLabel);
    struct TUnset {
        TGEDCOMOutput &out;
        ~TUnset() { out.SetRecordLabel(nullptr); }
    } unset{out};
    try {
        body();
        out.Flush(); // a refusal is reported with the record it belongs to
    } catch (const std::runtime_error &e) {
        if (typeid(e) != typeid(std::runtime_error)) throw;
        throw std::runtime_error(std::string(prefix) + '"' + QString(label()).toStdString() +
                                 "\" :" + e.what());
    }
}

// "tag value", or the tag alone for an empty value.
void writeTagged(TGEDCOMOutput &out, int level, QStringView tag, QStringView value)
{
    if (value.isEmpty()) {
        out.WriteGEDCOMLine(level, tag);
        return;
    }
    QString text = tag.toString();
    text.append(u' ').append(value);
    out.WriteGEDCOMLine(level, text);
}

void writeHeader(TGEDCOMOutput &out, TGEDCOMRecordWriter &records, const TFamTree &tree,
                 const QString &fileName)
{
    const TGEDCOMProducer &producer = GEDCOMProducer;
    const double now = zolt::Clock::now();
    out.WriteGEDCOMLine(0, u"HEAD");
    out.WriteGEDCOMLine(1, u"SOUR ZOLT");
    writeTagged(out, 2, u"VERS", ProgramVersion);
    out.WriteGEDCOMLine(2, u"NAME Zolt!");
    writeTagged(out, 2, u"CORP", producer.Company);
    if (!producer.Street.isEmpty() || !producer.PostcodeTown.isEmpty() ||
        !producer.Country.isEmpty()) {
        writeTagged(out, 3, u"ADDR", producer.Street);
        if (!producer.PostcodeTown.isEmpty()) writeTagged(out, 4, u"CONT", producer.PostcodeTown);
        if (!producer.Country.isEmpty()) writeTagged(out, 4, u"CONT", producer.Country);
    }
    if (!producer.WebAddress.isEmpty()) writeTagged(out, 3, u"WWW", producer.WebAddress);
    out.WriteGEDCOMLine(1, u"DEST ZOLT");
    writeTagged(out, 1, u"DATE", QString::fromLatin1(DateToGEDStr(now)));
    writeTagged(out, 2, u"TIME", TimeToStr(now));
    switch (out.Encoding()) {
    case TCharacterSet::ANSEL:
        out.WriteGEDCOMLine(1, u"CHAR ANSEL");
        break;
    case TCharacterSet::ANSI:
        out.WriteGEDCOMLine(1, u"CHAR ANSI");
        break;
    default:
        out.WriteGEDCOMLine(1, u"CHAR UTF-8");
        break;
    }
    out.WriteGEDCOMLine(1, u"SUBM @SUBM@");
    writeTagged(out, 1, u"FILE", QFileInfo(fileName).fileName());
    out.WriteGEDCOMLine(1, u"GEDC");
    out.WriteGEDCOMLine(2, u"VERS 5.5.1");
    out.WriteGEDCOMLine(2, u"FORM LINEAGE-LINKED");
    if (TIndividual *home = tree.HomeIndividual; home && home->TempExport())
        writeTagged(out, 1, u"_HOME", QString::fromUtf8(home->TempExport()->xref_id));
    records.WriteKeptLines(1, &tree.KeptHeaderLines);

    out.WriteGEDCOMLine(0, u"@SUBM@ SUBM");
    TSubmitter *sub = tree.FileSubmitter;
    const auto submitterName = [sub] { return sub ? sub->Name : QString(); };
    const TGEDCOMRecordLabel submitterLabel(submitterName);
    out.SetRecordLabel(&submitterLabel);
    struct TUnset {
        TGEDCOMOutput &out;
        ~TUnset() { out.SetRecordLabel(nullptr); }
    } unset{out};
    if (records.WriteSubmitterAsRead(sub)) return;
    if (sub && !sub->Name.trimmed().isEmpty())
        out.WriteGEDCOMValue(1, u"NAME", sub->Name);
    else
        out.WriteGEDCOMLine(1, u"NAME unknown");
    if (!sub) return;
    if (sub->address) records.WriteGEDCOMAddress(1, sub->address);
    if (const QString rin = sub->AutomatedRecordID(); !rin.isEmpty())
        writeTagged(out, 1, u"RIN", rin);
    if (const QString rfn = sub->RecordFileNumber(); !rfn.isEmpty())
        writeTagged(out, 1, u"RFN", rfn);
    for (int i = 0; i < sub->UIDCount(); ++i)
        writeTagged(out, 1, u"_UID", QString::fromLatin1(sub->GetUIDHex(i)));
    records.WriteKeptLines(1, sub->KeptLines());
    records.WriteGEDCOMChange(1, sub->Modification(), sub->KeptLines());
}

bool taskIsWritten(const TTask *task, bool WholeTree)
{
    if (WholeTree || !task->automatic) return true;
    if (const auto *indi = dynamic_cast<const TIndividual *>(task->autocheckrec))
        return indi->IsExporting();
    if (const auto *fam = dynamic_cast<const TFamily *>(task->autocheckrec)) return fam->export_tag;
    return false;
}

// A stream that gathers the bytes in memory: the lines a worker formats.
class TMemoryStream : public TBaseCachedFileStream
{
public:
    TMemoryStream() : TBaseCachedFileStream(QString(), 1, zolt::FileHandle{}) {}
    qint64 Write(const void *buffer, qint64 count) override
    {
        bytes.append(static_cast<const char *>(buffer), count);
        return count;
    }
    qint64 GetFileSize() override { return bytes.size(); }
    QByteArray take() { return std::exchange(bytes, QByteArray()); }

protected:
    zolt::FileHandle CreateHandle() override { return {}; }

private:
    QByteArray bytes;
};

// One piece of a record list as a worker formatted it: the lines of each record
// written, in list order.
struct TFormattedPiece {
    QByteArray lines;
    std::vector<std::pair<qsizetype, qsizetype>> records; // list index, end in lines
    TGEDCOMWriteReport report;
    std::exception_ptr error; // what stopped it after the records before
    bool done = false;
};

// The workers of one list: piece k holds records [k * size, (k + 1) * size). A worker
// stays at most a few pieces ahead of the one being written, so that the formatted
// lines never all sit in memory.
class TPieceWorkers
{
public:
    using TFormat = std::function<void(qsizetype from, qsizetype to, TFormattedPiece &piece,
                                       TGEDCOMOutput &out, TMemoryStream &stream,
                                       TGEDCOMRecordWriter &records)>;

    TPieceWorkers(TFamTree &tree, const TGEDCOMWriteOptions &options, TCharacterSet encoding,
                  qsizetype count, int pieceSize, int threads, TFormat format)
        : count(count), pieceSize(pieceSize), ahead(size_t(threads) * 3),
          pieces(size_t((count + pieceSize - 1) / pieceSize)), format(std::move(format))
    {
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([this, &tree, options, encoding] { work(tree, options, encoding); });
    }
    ~TPieceWorkers()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        roomChanged.notify_all();
        for (std::thread &t : workers)
            t.join();
    }
    TPieceWorkers(const TPieceWorkers &) = delete;
    TPieceWorkers &operator=(const TPieceWorkers &) = delete;

    size_t Pieces() const { return pieces.size(); }
    // Piece k once it is formatted; the pieces before it are given up.
    TFormattedPiece Take(size_t k)
    {
        std::unique_lock lock(mutex);
        taking = k;
        roomChanged.notify_all();
        pieceDone.wait(lock, [&] { return pieces[k].done; });
        return std::exchange(pieces[k], TFormattedPiece());
    }

private:
    void work(TFamTree &tree, const TGEDCOMWriteOptions &options, TCharacterSet encoding)
    {
        TMemoryStream stream;
        TGEDCOMOutput out(stream, encoding);
        TGEDCOMRecordWriter records(out, tree, options);
        for (;;) {
            size_t k;
            {
                std::unique_lock lock(mutex);
                roomChanged.wait(lock, [&] {
                    return stopping || next >= pieces.size() || next < taking + ahead;
                });
                if (stopping || next >= pieces.size()) return;
                k = next++;
            }
            TFormattedPiece piece;
            const qsizetype from = qsizetype(k) * pieceSize;
            try {
                format(from, std::min(count, from + pieceSize), piece, out, stream, records);
            } catch (...) {
                piece.error = std::current_exception();
            }
            piece.lines = stream.take();
            piece.report = out.TakeReport();
            piece.done = true;
            const bool failed = bool(piece.error);
            {
                std::lock_guard lock(mutex);
                pieces[k] = std::move(piece);
            }
            pieceDone.notify_all();
            // The write ends at this piece, and the output may hold a part of a record.
            if (failed) return;
        }
    }

    const qsizetype count;
    const int pieceSize;
    const size_t ahead;
    std::mutex mutex;
    std::condition_variable roomChanged, pieceDone;
    std::vector<TFormattedPiece> pieces; // guarded by mutex
    size_t next = 0;                     // guarded by mutex
    size_t taking = 0;                   // guarded by mutex
    bool stopping = false;               // guarded by mutex
    TFormat format;
    std::vector<std::thread> workers; // last: started once the rest is made
};

// The threads that format a list of count records, 0 for none.
int formattingThreads(qsizetype count, bool whole)
{
    const TGEDCOMWriteThreads settings = GEDCOMWriteThreads();
    const int threads = settings.Threads > 0 ? settings.Threads
                                             : std::min(QThread::idealThreadCount(), 8);
    if (!whole || threads <= 1 || count < settings.MinimumRecords) return 0;
    return std::min(threads, 64);
}

// The records of list that wanted picks, each written by body under writeGuarded
// with prefix and label: on the calling thread or, for a long list of the whole tree,
// formatted on workers and written here in list order, each record's lines handed to
// the stream as its own, so that a refusal names it. The workers share the tree,
// which nothing changes while they run; what a record's writer reads of other
// records is only read.
template <class List, class Wanted, class Label, class Body>
void writeList(TGEDCOMOutput &out, TGEDCOMRecordWriter &records, TFamTree &tree,
               const TGEDCOMWriteOptions &options, const List &list, TProgressCounter &progress,
               const char *prefix, Wanted wanted, Label label, Body body)
{
    const int threads = formattingThreads(list.size(), options.WholeTree);
    if (threads == 0) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            prefetchRecord(list, i + 2);
            auto *rec = list.at(i);
            if (!wanted(list, i)) continue;
            writeGuarded(out, prefix, [&] { return label(rec); }, [&] { body(records, rec); });
            progress.step();
        }
        return;
    }
    TPieceWorkers workers(
        tree, options, out.Encoding(), list.size(), std::max(GEDCOMWriteThreads().PieceRecords, 1),
        threads,
        [&](qsizetype from, qsizetype to, TFormattedPiece &piece, TGEDCOMOutput &pieceOut,
            TMemoryStream &stream, TGEDCOMRecordWriter &pieceRecords) {
            for (qsizetype i = from; i < to; ++i) {
                prefetchRecord(list, i + 2);
                auto *rec = list.at(i);
                if (!wanted(list, i)) continue;
                writeGuarded(pieceOut, prefix, [&] { return label(rec); },
                             [&] { body(pieceRecords, rec); });
                piece.records.emplace_back(i, stream.GetFileSize());
            }
        });
    for (size_t k = 0; k < workers.Pieces(); ++k) {
        const TFormattedPiece piece = workers.Take(k);
        out.AddReport(piece.report);
        qsizetype start = 0;
        for (const auto &[i, end] : piece.records) {
            auto *rec = list.at(i);
            const QByteArrayView lines(piece.lines.constData() + start, end - start);
            writeGuarded(out, prefix, [&] { return label(rec); },
                         [&] { out.WriteFormatted(lines); });
            start = end;
            progress.step();
        }
        if (piece.error) std::rethrow_exception(piece.error);
    }
}

// Makes what the record writers look up in the tree ready before threads share it:
// the positions of the children of large families are otherwise made on first use.
void prepareSharedLookups(TFamTree &tree)
{
    for (TFamily *fam : std::as_const(tree.FAMilies))
        if (fam->Children) fam->Children->IndexOf(nullptr);
    // The places an event names are all written with the whole tree; their usage mark,
    // which only a selection heeds, is set ahead, so that the writers only read it.
    for (TLocation *place : std::as_const(tree.Locations))
        place->usageflag = true;
}

void writeRecords(TGEDCOMOutput &out, TGEDCOMRecordWriter &records, TFamTree &tree,
                  const TGEDCOMWriteOptions &options, TProgressCounter &progress)
{
    const bool whole = options.WholeTree;
    // Index loops: a body may add to other lists (a UID, a note) but never to these.
    if (whole && (formattingThreads(tree.INDIviduals.size(), whole) > 0 ||
                  formattingThreads(tree.FAMilies.size(), whole) > 0))
        prepareSharedLookups(tree);
    writeList(
        out, records, tree, options, tree.INDIviduals, progress,
        "Error writing individual record for ",
        [](const TIndividuals &list, qsizetype i) { return list.at(i)->TempExport() != nullptr; },
        [](const TIndividual *indi) { return indi->namefirstlast(); },
        [](TGEDCOMRecordWriter &w, TIndividual *indi) { w.WriteGEDCOMIndividual(indi); });
    writeList(
        out, records, tree, options, tree.FAMilies, progress, "Error writing family record for ",
        [](const TFamilies &list, qsizetype i) {
            // The partners' ids of the next family, which is at hand by now.
            if (i + 1 < list.size()) {
                const TFamily *next = list.at(i + 1);
                if (next->Husband) __builtin_prefetch(&next->Husband->tempptr);
                if (next->wife) __builtin_prefetch(&next->wife->tempptr);
                if (next->Children) __builtin_prefetch(next->Children.get());
            }
            const TFamily *fam = list.at(i);
            return fam->xrec && !fam->xrec->export_id.isEmpty();
        },
        [](const TFamily *fam) { return fam->Names(); },
        [](TGEDCOMRecordWriter &w, TFamily *fam) { w.WriteGEDCOMFamily(fam); });
    for (qsizetype i = 0; i < tree.Notes.size(); ++i) {
        TNote *note = tree.Notes.at(i);
        if (note->data.export_id.isEmpty()) continue;
        writeGuarded(
            out, "Error writing note record ", [note] { return note->Text.join(u' ').left(30); },
            [&] { records.WriteGEDCOMNoteRecord(note); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.Multimedias.size(); ++i) {
        TMultimedia *m = tree.Multimedias.at(i);
        if (m->xref_id == "@TEMPORARY@" || !(whole || m->export_tag)) continue;
        writeGuarded(
            out, "Error writing media record ", [m] { return m->title; },
            [&] { records.WriteGEDCOMMediaRecord(m); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.SOURces.size(); ++i) {
        TSource *src = tree.SOURces.at(i);
        if (!src->xrec || src->xrec->xref_id.isEmpty()) continue;
        writeGuarded(
            out, "Error writing source record ", [src] { return src->Abbr; },
            [&] { records.WriteGEDCOMSourceRecord(src); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.REPOsitories.size(); ++i) {
        TRepository *repo = tree.REPOsitories.at(i);
        if (!repo->xrec || repo->xrec->export_id.isEmpty()) continue;
        writeGuarded(
            out, "Error writing repository record ", [repo] { return repo->name; },
            [&] { records.WriteGEDCOMRepositoryRecord(repo); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.Locations.size(); ++i) {
        TLocation *place = tree.Locations.at(i);
        // The whole tree keeps every place, also one no event names; a selection only
        // the places its events use.
        if (!place->xrec || place->xrec->export_id.isEmpty() || (!whole && !place->usageflag))
            continue;
        writeGuarded(
            out, "Error writing location record ", [place] { return place->name; },
            [&] { records.WriteGEDCOMPlaceRecord(place); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.TASKs.size(); ++i) {
        TTask *task = tree.TASKs.at(i);
        if (taskIsWritten(task, whole))
            writeGuarded(
                out, "Error writing task record ", [task] { return task->title; },
                [&] { records.WriteGEDCOMTaskRecord(task); });
        progress.step();
    }
}

TGEDCOMWriteOptions writeOptions(const TFamTree &tree, const QString &fileName, bool WholeTree,
                                 bool PrivacyForLiving, bool KeepPrivateNames, bool UseExportMediaNames)
{
    TGEDCOMWriteOptions options{WholeTree, PrivacyForLiving, KeepPrivateNames, UseExportMediaNames, {}, {}};
    // Media in the file's folder are named from it, also for a tree that gets its
    // folder only now, at its first save.
    if (!fileName.isEmpty()) options.FileFolder = QFileInfo(fileName).absolutePath();
    if (QDir::isAbsolutePath(tree.GEDfilename)) options.TreeFolder = QFileInfo(tree.GEDfilename).absolutePath();
    return options;
}

// The new file beside the target until it replaces the target: a failure on the way
// closes and deletes it.
class TNewVersion
{
public:
    explicit TNewVersion(const QString &target) : file(zolt::createSiblingFile(target)) {}
    ~TNewVersion()
    {
        if (file.handle.isValid()) zolt::fileClose(file.handle);
        if (file.path.isEmpty()) return;
        if (const int err = zolt::fileRemove(file.path))
            qWarning("Cannot delete %s: %s", qUtf8Printable(file.path),
                     qUtf8Printable(zolt::systemErrorText(err)));
    }
    TNewVersion(const TNewVersion &) = delete;
    TNewVersion &operator=(const TNewVersion &) = delete;

    const QString &path() const { return file.path; }
    zolt::FileHandle handle() const { return file.handle; }

    // Brings the data to the disk, so that no error can come after the rename. The
    // file stays open until it is in place: its lock tells other saves that it is
    // no leftover of a killed save, even while a question waits.
    void close()
    {
        if (const int err = zolt::fileSync(file.handle))
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                         .arg(file.path, zolt::systemErrorText(err))
                                         .toStdString());
    }
    // The file is in its place: nothing to delete any more. Once synced, closing
    // has nothing left to report.
    void committed()
    {
        file.path.clear();
        zolt::fileClose(std::exchange(file.handle, zolt::FileHandle{}));
    }

private:
    zolt::SiblingFile file;
};

// Ends the ids of a write however it ends.
struct TWriteIds {
    TFamTree &tree;
    bool released = false;
    // Once: each pass visits every record of the tree.
    void release()
    {
        if (!std::exchange(released, true)) releaseWriteIds(tree);
    }
    ~TWriteIds() { release(); }
};

// Every line of the file, the byte-order mark of UTF-8 first, and the end of the
// output.
void writeFileLines(TGEDCOMOutput &out, TFamTree &tree, const QString &fileName,
                    const TGEDCOMWriteOptions &options, TProgressCounter &progress)
{
    TGEDCOMRecordWriter records(out, tree, options);
    if (out.Encoding() == TCharacterSet::UTF8) {
        out.WriteStreamByte(0xEF);
        out.WriteStreamByte(0xBB);
        out.WriteStreamByte(0xBF);
    }
    writeHeader(out, records, tree, fileName);
    // Records of other programs that nothing here holds go back into a save of the
    // whole tree; a selection cannot tell what they belong to. Child statuses come
    // before the families, where a read takes them.
    if (options.WholeTree) records.WriteKeptRecords(true);
    out.Flush();
    writeRecords(out, records, tree, options, progress);
    if (options.WholeTree) records.WriteKeptRecords(false);
    out.WriteGEDCOMLine(0, u"TRLR");
    out.End();
}

// Writes the file into the new version; answers its size.
qint64 writeNewVersion(TFamTree &tree, const QString &fileName, TNewVersion &newVersion,
                       TCharacterSet encoding, const TGEDCOMWriteOptions &options,
                       TProgressCounter &progress, TGEDCOMWriteReport &report)
{
    std::unique_ptr<TWriteCachedFileStream> stream =
        makeOutputStream(newVersion.path(), newVersion.handle());
    TGEDCOMOutput out(*stream, encoding, newVersion.handle());
    writeFileLines(out, tree, fileName, options, progress);
    report = out.Report();
    const qint64 size = stream->GetFileSize();
    stream->Close();
    return size;
}

// A stream that takes every byte and keeps none, for a write that only looks at
// what it would write.
class TDiscardingStream : public TBaseCachedFileStream
{
public:
    TDiscardingStream() : TBaseCachedFileStream(QString(), 1, zolt::FileHandle{}) {}
    qint64 Write(const void *, qint64 count) override
    {
        size += count;
        return count;
    }
    qint64 GetFileSize() override { return size; }

protected:
    zolt::FileHandle CreateHandle() override { return {}; }

private:
    qint64 size = 0;
};

} // namespace

void SetGEDCOMOutputStreamFactory(TGEDCOMOutputStreamFactory factory)
{
    OutputStreamFactory = std::move(factory);
}

void SetGEDCOMWriteThreads(const TGEDCOMWriteThreads &threads)
{
    std::lock_guard lock(WriteThreadsMutex);
    WriteThreads = threads;
}

TGEDCOMWriteThreads GEDCOMWriteThreads()
{
    std::lock_guard lock(WriteThreadsMutex);
    return WriteThreads;
}

TGEDCOMFileHold WriteGEDCOMFile(TFamTree &tree, const QString &fileName,
                                IGEDCOMProgress *progressControl, IGEDCOMProgress *progressTaskbar,
                                bool WholeTree, bool PrivacyForLiving, bool KeepPrivateNames,
                                bool UseExportMediaNames, bool KeepLocked, TCharacterSet encoding,
                                qsizetype *unencodable, const TGEDCOMWriteConfirm &confirmLosses)
{
    if (unencodable) *unencodable = 0;
    if (fileName.isEmpty()) throw std::runtime_error("No file name to save the family tree as");
    // A save keeps the old version as backup, which a device or FIFO cannot give.
    if (zolt::isSpecialFile(fileName)) throw std::runtime_error(GetText(36790).arg(fileName).toStdString());
    const TGEDCOMWriteOptions options = writeOptions(tree, fileName, WholeTree, PrivacyForLiving,
                                                     KeepPrivateNames, UseExportMediaNames);

    TWriteIds ids{tree};
    TProgressCounter progress(progressControl, progressTaskbar, assignIds(tree, WholeTree));

    TNewVersion newVersion(fileName);
    TGEDCOMWriteReport report;
    const qint64 size =
        writeNewVersion(tree, fileName, newVersion, encoding, options, progress, report);
    newVersion.close();
    if (confirmLosses && (report.Cut > 0 || report.Unencodable > 0)) {
        // The question may take a while; the tree is left as a write leaves it.
        ids.release();
        if (!confirmLosses(report)) return TGEDCOMFileHold::Cancelled;
    }

    // Linux lets a held file be renamed, so the hold on the old version stays
    // until the new one is in place; a failed replacement leaves it as it was.
    // Without KeepLocked a held target is held again afterwards, lest the hold
    // stay on the old version, which is now the backup.
    const bool targetHeld =
        IsGEDCOMFileLocked() &&
        (QFileInfo(HeldGEDCOMFileName).absoluteFilePath() == QFileInfo(fileName).absoluteFilePath() ||
         zolt::sameFile(HeldGEDCOMFileName, fileName));
    // Another instance may have opened the file since the name was chosen: its hold
    // is asked here, at the last moment before the file is replaced.
    if (!targetHeld && zolt::fileIsHeld(fileName))
        throw std::runtime_error(GetText(36791).arg(fileName).toStdString());
    zolt::replaceFileKeepingBackup(newVersion.path(), fileName, QStringLiteral(".backup"));
    newVersion.committed();

    if (WholeTree) {
        tree.GEDfilesize = qint32(std::min<qint64>(size, std::numeric_limits<qint32>::max()));
        tree.FileCreationDate = zolt::Clock::now();
    }
    ids.release();

    TGEDCOMFileHold hold = TGEDCOMFileHold::NotAsked;
    if (KeepLocked || targetHeld) {
        // Releases whatever was held, the old version included.
        if (HoldGEDCOMFile(fileName)) {
            hold = TGEDCOMFileHold::Held;
        } else {
            hold = TGEDCOMFileHold::NotHeld;
            qWarning("Saved %s, but cannot hold it against other writers",
                     qUtf8Printable(fileName));
        }
    }
    progress.report(100);
    if (unencodable) *unencodable = report.Unencodable;
    return hold;
}

TGEDCOMWriteReport CheckGEDCOMWrite(TFamTree &tree, bool WholeTree, bool PrivacyForLiving,
                                    bool KeepPrivateNames, bool UseExportMediaNames,
                                    TCharacterSet encoding, const QString &fileName)
{
    const TGEDCOMWriteOptions options = writeOptions(tree, fileName, WholeTree, PrivacyForLiving,
                                                     KeepPrivateNames, UseExportMediaNames);

    TWriteIds ids{tree};
    TProgressCounter progress(nullptr, nullptr, assignIds(tree, WholeTree));
    TDiscardingStream stream;
    TGEDCOMOutput out(stream, encoding);
    writeFileLines(out, tree, fileName, options, progress);
    return out.Report();
}

TGEDCOMFileHold WriteGEDCOMFile(const QString &fileName, IGEDCOMProgress *progressControl,
                                IGEDCOMProgress *progressTaskbar, bool WholeTree,
                                bool PrivacyForLiving, bool KeepPrivateNames,
                                bool UseExportMediaNames, bool KeepLocked, TCharacterSet encoding,
                                qsizetype *unencodable)
{
    TFamTree *tree = CurrentTree();
    if (!tree) throw std::runtime_error("There is no family tree to save");
    return WriteGEDCOMFile(*tree, fileName, progressControl, progressTaskbar, WholeTree,
                           PrivacyForLiving, KeepPrivateNames, UseExportMediaNames, KeepLocked,
                           encoding, unencodable);
}
