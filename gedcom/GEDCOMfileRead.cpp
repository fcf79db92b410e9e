#include "gedcom/GEDCOMfileRead.h"

#include "gedcom/GEDCOMfileKept.h"

#include "gedcom/GEDCOMfileFamily.h"
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileIndividual.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileParallel.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSources.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "platform/Clock.h"
#include "platform/FileHandle.h"
#include "platform/HeapGrowth.h"
#include "platform/ReleasableBytes.h"

#include <QBuffer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

TGEDCOMReadOpener ReadOpener;

std::mutex ReadThreadsMutex;
TGEDCOMReadThreads ReadThreads;

// Files larger than this are read on one thread, from the device, a block at a time.
constexpr qint64 kLargestInMemory = qint64(1) << 30;

int workerThreads(const TGEDCOMReadThreads &settings)
{
    const int threads = settings.Threads > 0 ? settings.Threads
                                             : std::min(QThread::idealThreadCount(), 8);
    return std::clamp(threads, 1, 64) - 1;
}

std::unique_ptr<QIODevice> openForReading(const QString &fileName)
{
    if (ReadOpener) return ReadOpener(fileName);
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

template <class Work> void runShares(int threads, size_t shares, const Work &work)
{
    RunGEDCOMShares(threads, shares, work);
}

// Reads the whole file into bytes (sized to the file already). A large file is read
// in pieces on several threads: the fresh memory is faulted in and filled in
// parallel. False when any piece came short or failed.
bool readWhole(QFile &file, zolt::TReleasableBytes &bytes, int threads, qint64 pieceBytes)
{
    const qint64 size = bytes.size();
    const zolt::FileHandle handle{file.handle()};
    const qint64 pieces =
        std::clamp<qint64>(size / std::max<qint64>(pieceBytes, 1), 1, std::max(threads, 1));
    if (pieces < 2 || !handle.isValid()) return file.read(bytes.data(), size) == size;

    const qint64 step = size / pieces;
    std::vector<char> ok(size_t(pieces), 0);
    const auto readPiece = [&](qint64 i) {
        const qint64 from = i * step;
        const qint64 count = i + 1 == pieces ? size - from : step;
        ok[size_t(i)] = zolt::fileReadAt(handle, bytes.data() + from, count, from) == count;
    };
    // On threads of its own, not on those kept for linking: a thread takes its heap when it
    // first allocates, and those made after the workers that build the records have
    // ended take over the heaps the workers leave, with the room freed in them.
    std::vector<std::thread> readers;
    try {
        for (qint64 i = 1; i < pieces; ++i)
            readers.emplace_back(readPiece, i);
    } catch (const std::system_error &) {
        // Fewer threads: this one reads the other pieces.
        for (qint64 i = qint64(readers.size()) + 1; i < pieces; ++i)
            readPiece(i);
    }
    readPiece(0);
    for (std::thread &t : readers)
        t.join();
    return std::all_of(ok.begin(), ok.end(), [](char piece) { return piece != 0; });
}

QString lineTag(const TGedReadContext &context)
{
    return GEDCOMTagText(context, context.line.tag);
}

// A log line that must not end the read when the log itself fails: the tree
// matters more than its log.
void logSafely(TGedReadContext &context, int severity, const QString &message, const QString &tag,
               const QString &value, bool skip)
{
    const bool failedBefore = context.reader.failed;
    try {
        WriteImportLog(severity, message, tag, value, context, nullptr, skip);
    } catch (const std::exception &e) {
        // Reading on past the line (skip) can fail too: that ends the read.
        if (context.reader.failed && !failedBefore) throw;
        qWarning("GEDCOM import log disabled: %s", e.what());
        context.importLog = nullptr;
        if (skip) SkipGEDCOMStructure(context);
    }
}

bool endsWith(QStringView text, QStringView tail)
{
    return text.size() > tail.size() && text.endsWith(tail);
}

// One level-0 record by its tag; firstRecord: whether it is the file's first.
void dispatchRecord(TGedReadContext &context, TSource *&mergeSource, bool &seenSubmitter,
                    bool &endOfRecords, bool firstRecord)
{
    const TGEDCOMLine &line = context.line;
    switch (line.tagCode) {
    case tagHEAD:
        // A header further down (files joined into one) would change how the records
        // after it read, and records built ahead read by the first header alone.
        if (!firstRecord) {
            logSafely(context, 2, QStringLiteral("a header after the file's first record, skipped:"),
                      lineTag(context), line.value.toString(), true);
            return;
        }
        ReadGEDCOMHeader(context, mergeSource);
        return;
    case tagTRLR:
        SkipUnknownGEDCOMStructure(context, nullptr, nullptr);
        endOfRecords = true;
        return;
    case tagINDI:
        ReadGEDCOMIndividual(context, mergeSource);
        return;
    case tagFAM:
        ReadGEDCOMFamily(context, mergeSource);
        return;
    case tagNOTE:
    case tagLABL:
        ReadGEDCOMNote(context);
        return;
    case tagOBJE:
        ReadGEDCOMObject(context);
        return;
    case tagREPO:
        ReadGEDCOMRepository(context);
        return;
    case tagSOUR:
        ReadGEDCOMSource(context);
        return;
    case tagSUBM:
        // The file's submitter is the one its header names, not merely the first
        // record: taking another would drop that one and write the named one anew.
        if (!seenSubmitter &&
            (context.HeaderSubmitter.isEmpty() || line.value.trimmed() == context.HeaderSubmitter)) {
            seenSubmitter = true;
            ReadGEDCOMSubmitter(context);
        } else {
            logSafely(context, 2, QStringLiteral("only one SUBMitter per file supported"),
                      lineTag(context), line.value.toString(), true);
        }
        return;
    case tagSUBN:
        logSafely(context, 1, QStringLiteral("SUBN-Records not supported"), lineTag(context),
                  line.value.toString(), true);
        return;
    case tagTASK:
    case tag_TASK:
    case tag_TODO:
        ReadGEDCOMTask(context);
        return;
    case tag_LOC:
    case tagPLAC:
    case tag_PLAC:
    case tag_PLAC_DEFN:
        ReadGEDCOMPlace(context);
        return;
    case tag_WITN:
        ReadGEDCOMIndividual(context, mergeSource);
        return;
    case tagCSTA: {
        // The model holds no more of the record than the text (its first line below)
        // that the children's links to it take: the record goes back as read, with
        // every line of it, or a status no link names would be lost.
        const QByteArray id = XrefKey(line.value);
        TKeptLines record{{0, KeptGEDCOMTagText(context, line.tag), line.value.toString()}};
        for (;;) {
            const TGEDCOMLine &below = ReadGEDCOMLine(context);
            if (below.level <= 0) break;
            if (record.size() == 1) {
                context.ChildStatusTexts.insert(id, below.value.toString());
                ++context.ChildStatusTextsSet;
            }
            record.append(MakeKeptLine(context, below.level, GEDCOMTagText(context, below.tag),
                                       below.value.toString()));
        }
        PushBackGEDCOMLine(context);
        context.ChildStatusRecords.append({context.ChildStatusesMissed.contains(id), std::move(record)});
        return;
    }
    default:
        break;
    }
    // "0 @I5@INDI": the blank between id and tag is missing.
    if (line.tag.isEmpty() && line.value.startsWith(u'@')) {
        if (endsWith(line.value, u"@INDI")) {
            ReadGEDCOMIndividual(context, mergeSource);
            return;
        }
        if (endsWith(line.value, u"@FAM") || endsWith(line.value, u"@FAMI")) {
            ReadGEDCOMFamily(context, mergeSource);
            return;
        }
    }
    logSafely(context, 2, QStringLiteral("unknown level 0 record:"), lineTag(context),
              line.value.toString(), true);
}

// The CSTA records go back before the families, where a read takes them, unless a
// link named the number before the record came and stays as read (it became no note):
// read again, it would then take the status it did not take. Those go back last, and
// with them the records after them that no link took a text of, in the order read.
void PlaceChildStatusRecords(TGedReadContext &context)
{
    if (!context.tree) return;
    TFamTree &tree = *context.tree;
    const bool linesKept = context.UnknownDataAnswer != 1;
    bool last = false;
    for (auto &[missed, record] : context.ChildStatusRecords) {
        last = (missed && linesKept) ||
               (last && !context.ChildStatusesUsed.contains(XrefKey(record.first().value)));
        if (last) {
            tree.KeptRecords.append(std::move(record));
        } else {
            for (TKeptLine &l : record)
                tree.KeptRecords.insert(tree.KeptRecordsFirst++, std::move(l));
        }
    }
    context.ChildStatusRecords.clear();
}

// Hands every citation found under a NOTE record to the persons, families and
// events that use the note. The holders of each note are gathered in one pass, so
// the work is linear in the tree and the links.
void MoveNoteCitationsToUsers(TGedReadContext &context)
{
    TFamTree &tree = *context.tree;
    QList<TNoteSourceLink> &links = context.NoteSourceLinks;
    if (links.isEmpty()) return;

    std::unordered_map<const TNote *, std::vector<TRecordWithMMandNotesAndSources *>> holders;
    QSet<const TNote *> wanted;
    for (const TNoteSourceLink &link : std::as_const(links))
        if (link.note) wanted.insert(link.note);

    // A record or event holds a note itself or through one of its citations.
    auto collectFrom = [&](TRecordWithMMandNotesAndSources *holder) {
        auto take = [&](const TRecordWithNotes *r) {
            for (int i = 0, n = r->NotesCount(); i < n; ++i)
                if (wanted.contains(r->Note(i))) holders[r->Note(i)].push_back(holder);
        };
        take(holder);
        for (int c = 0, n = holder->SourceCitsCount(); c < n; ++c)
            take(holder->SourceCit(c));
    };
    auto collect = [&](TRecordWithEvents *rec) {
        collectFrom(rec);
        for (int e = 0, n = rec->EventCount(); e < n; ++e)
            collectFrom(rec->Event(e));
    };
    for (TIndividual *indi : std::as_const(tree.INDIviduals))
        collect(indi);
    for (TFamily *fam : std::as_const(tree.FAMilies))
        collect(fam);

    // A holder that cites the same source and page already keeps its own citation: a
    // saved note record gives its citations back below itself as well.
    const auto holds = [](const TRecordWithMMandNotesAndSources *target, const TSourceCit *cit) {
        for (int i = 0, n = target->SourceCitsCount(); i < n; ++i) {
            const TSourceCit *c = target->SourceCit(i);
            if (c->source() == cit->source() && c->page == cit->page) return true;
        }
        return false;
    };
    for (TNoteSourceLink &link : links) {
        if (!link.sourcecit) continue;
        // A citation of no source would get a new empty source at every read: it
        // stays with its note record as read.
        if (link.keptWithNote && !link.sourcecit->source() && link.sourcecit->xrec &&
            link.sourcecit->xrec->HASHsource && !link.sourcecit->xrec->HASHsource->ptr()) {
            const int lines = std::exchange(context.GEDCOMLineNumber, 0);
            logSafely(context, 1,
                      QStringLiteral("citation of no source kept with its note from line #") +
                          QString::number(link.lineno),
                      {}, {}, false);
            context.GEDCOMLineNumber = lines;
            continue;
        }
        link.sourcecit->XRef(nullptr);
        const auto it = holders.find(link.note);
        bool cited = false;
        if (it != holders.end())
            for (TRecordWithMMandNotesAndSources *target : it->second) {
                if (link.sourcecit->source() && holds(target, link.sourcecit)) {
                    cited = true;
                    continue;
                }
                target->AddSourceCit(link.CitationForHolder());
            }
        if (link.holders == 0 && !cited) {
            // The line number is part of the message; no prefix of the last line read.
            const int lines = std::exchange(context.GEDCOMLineNumber, 0);
            logSafely(context, 2,
                      QStringLiteral("Could not resolve SOURce to NOTE from line #") +
                          QString::number(link.lineno),
                      {}, {}, false);
            context.GEDCOMLineNumber = lines;
        }
    }
}

// A save writes the citations read below a note after the holder's own ones, below
// each note in the holder's order: the read puts them in that order, so that a save
// and a read leave the order alone. After the kept lines' targets were resolved.
void PutNoteCitationsLast(TGedReadContext &context)
{
    if (!context.NoteCitationsMarked) return;
    TFamTree &tree = *context.tree;
    const auto order = [](TRecordWithMMandNotesAndSources *holder) {
        if (holder->SourceCitsCount() < 2) return;
        holder->OrderSourceCits([holder](const TSourceCit *c) {
            const TNote *note = c->KeptLines() ? KeptCitationNote(c) : nullptr;
            for (int i = 0, n = note ? holder->NotesCount() : 0; i < n; ++i)
                if (holder->Note(i) == note) return i + 1;
            return 0;
        });
    };
    const auto withEvents = [&order](TRecordWithEvents *rec) {
        order(rec);
        for (int e = 0, n = rec->EventCount(); e < n; ++e)
            order(rec->Event(e));
    };
    for (TIndividual *indi : std::as_const(tree.INDIviduals))
        withEvents(indi);
    for (TFamily *fam : std::as_const(tree.FAMilies))
        withEvents(fam);
    for (TLocation *place : std::as_const(tree.Locations))
        order(place);
}

// Whether the repository still holds links of a note that described it under a
// source's REPO line; its one-line note then becomes its name, trimmed as a
// repository record's name is read (a long note's last CONC line may end in a blank).
void NameRepositoryFromNote(TRepository *repo)
{
    if (!repo->xrec || !repo->xrec->import_FTWflag || !repo->name.isEmpty()) return;
    if (repo->NotesCount() != 1) return;
    TNote *note = repo->Note(0);
    if (!note || note->Text.size() != 1) return;
    // Trimmed, as a repository record's name is read: else the save's name would lose
    // its blanks at the next read.
    const QString name = note->Text.first().trimmed();
    if (name.isEmpty()) return;
    repo->name = name;
    repo->DropNote(note);
}

// An attendee link that names no person of the file, or the event's own person, is
// passed over when the event resolves its links; the event itself stays, and the
// link with it as a kept line. The log names such links. Called for each record
// before it resolves its links.
void logBadAttendees(TGedReadContext &context, TRecordWithEvents *owner)
{
    for (int e = 0, n = owner->EventCount(); e < n; ++e) {
        TEvent *ev = owner->Event(e);
        KeepGEDCOMBadAttendees(context, ev, owner);
        if (!ev->xrec() || !ev->xrec()->HASHwitnesses) continue;
        for (const TStringHashTableEntry *entry : std::as_const(*ev->xrec()->HASHwitnesses)) {
            const TIndividual *attendee = ResolvedRecord<TIndividual>(entry);
            if (attendee && static_cast<const TRecord *>(attendee) != owner) continue;
            const int lines = std::exchange(context.GEDCOMLineNumber, 0); // no line of its own
            logSafely(context, 1,
                      attendee ? QStringLiteral("attendee link of an event to its own person:")
                               : QStringLiteral("attendee link of an event to no person:"),
                      QString::fromLatin1(EventTag(ev->code)),
                      dynamic_cast<TIndividual *>(owner) ? static_cast<TIndividual *>(owner)->name()
                                                         : QStringLiteral("FAM"),
                      false);
            context.GEDCOMLineNumber = lines;
        }
    }
}

// logBadAttendees for the persons and then the families read, before any of them
// links: the records that may have such links are looked for on threads threads.
void logBadAttendees(TGedReadContext &context, int firstIndividual, int firstFamily, int threads)
{
    TFamTree &tree = *context.tree;
    const int persons = tree.INDIviduals.Count() - firstIndividual;
    const int count = persons + tree.FAMilies.Count() - firstFamily;
    const auto record = [&](int i) -> TRecordWithEvents * {
        if (i < persons) return tree.INDIviduals.at(firstIndividual + i);
        return tree.FAMilies.at(firstFamily + i - persons);
    };
    std::vector<char> marked(size_t(std::max(count, 0)));
    const size_t parts = size_t(threads) * 4;
    runShares(threads, parts, [&](size_t part) {
        const int to = int(qint64(count) * qint64(part + 1) / qint64(parts));
        for (int i = int(qint64(count) * qint64(part) / qint64(parts)); i < to; ++i) {
            const TRecordWithEvents *owner = record(i);
            for (int e = 0, n = owner->EventCount(); e < n && !marked[size_t(i)]; ++e) {
                const TEvent *ev = owner->Event(e);
                marked[size_t(i)] = ev->KeptLines() || (ev->xrec() && ev->xrec()->HASHwitnesses);
            }
        }
    });
    for (int i = 0; i < count; ++i)
        if (marked[size_t(i)]) logBadAttendees(context, record(i));
}

// Linking on several threads. The persons, then the families, then the persons
// again are cut into shares of consecutive records; each thread links the next share
// not taken. A share changes only its own records; what linking would change beyond
// them (TLinking: the sources' lists of citations, sources made for citations of
// nothing, attendees' witness events, places' coordinates; besides the links to
// nothing found and the families' links to their members) it keeps, and this thread
// applies that share by share in file order: the tree comes out as linked on one
// thread. A person in an association or attending another person's event, on either
// end, changes the other as it links: such persons are left out of the shares and
// linked on this thread in file order, what they kept spliced into their shares
// where they stand.

// A person left out of its share, what the share had kept before it, and its own.
struct TLinkDeferred {
    TIndividual *person = nullptr;
    size_t madeBefore = 0;
    size_t citedBefore = 0;
    size_t placesBefore = 0;
    TLinking linking;
};

struct TLinkShare {
    TGEDCOMLinksToNothing nothing;
    TLinking linking;
    // Links to family members, by the thread that makes them (memberOwner).
    std::vector<std::vector<TFamily::TMemberLink>> members;
    std::vector<TFamily::TMemberLink> serialLinks; // married names and notes that go: on one thread, last
    // Persons whose families are yet to learn of them (XREFpostfamilyOwn).
    std::vector<TIndividual *> later;
    std::vector<TLinkDeferred> deferred;
};

// Calls named(other) for each person but indi whose records the linking of indi
// changes or reads: the persons it names in associations and, with attendees, the
// attendees of its events. True when indi has associations.
template <class Named>
bool eachPersonLinked(const TIndividual *indi, bool attendees, const Named &named)
{
    const TIndividualTempImport *imp = indi->TempImport();
    const bool associated = imp && imp->Asso;
    if (associated)
        for (const TAssoTemp *asso : std::as_const(*imp->Asso))
            if (const auto *other = ResolvedRecord<TIndividual>(asso->HASHobject); other && other != indi)
                named(other);
    for (int e = 0, n = attendees ? indi->EventCount() : 0; e < n; ++e) {
        const TEventXREF *xrec = indi->Event(e)->xrec();
        if (!xrec || !xrec->HASHwitnesses) continue;
        for (const TStringHashTableEntry *entry : std::as_const(*xrec->HASHwitnesses))
            if (const auto *other = ResolvedRecord<TIndividual>(entry); other && other != indi)
                named(other);
    }
    return associated;
}

// The persons read that name another person or a family in an association, or
// another person attending an event (with attendees), and the persons they name;
// looked for on threads threads.
std::unordered_set<const TIndividual *> personsLinkingPersons(TFamTree &tree, int first,
                                                              int threads, bool attendees)
{
    const int count = tree.INDIviduals.Count();
    const size_t parts = size_t(threads) * 4;
    std::vector<std::vector<const TIndividual *>> found(parts);
    runShares(threads, parts, [&](size_t part) {
        const int from = first + int(qint64(count - first) * qint64(part) / qint64(parts));
        const int to = first + int(qint64(count - first) * qint64(part + 1) / qint64(parts));
        std::vector<const TIndividual *> &persons = found[part];
        for (int i = from; i < to; ++i) {
            const TIndividual *indi = tree.INDIviduals.at(i);
            const size_t before = persons.size();
            const bool associated = eachPersonLinked(
                indi, attendees, [&persons](const TIndividual *other) { persons.push_back(other); });
            if (associated || persons.size() > before) persons.push_back(indi);
        }
    });
    std::unordered_set<const TIndividual *> persons;
    for (const auto &part : found)
        persons.insert(part.begin(), part.end());
    return persons;
}

// Puts what each person left out of share kept (its run) into what the share kept,
// where the person stands (before).
template <class T>
void spliceDeferred(TLinkShare &share, size_t TLinkDeferred::*before,
                    std::vector<T> TLinking::*run)
{
    std::vector<T> &items = share.linking.*run;
    std::vector<T> out;
    size_t from = 0;
    for (TLinkDeferred &d : share.deferred) {
        out.insert(out.end(), items.begin() + qsizetype(from), items.begin() + qsizetype(d.*before));
        out.insert(out.end(), (d.linking.*run).begin(), (d.linking.*run).end());
        from = d.*before;
    }
    out.insert(out.end(), items.begin() + qsizetype(from), items.end());
    items = std::move(out);
}

// Links the persons the shares left out, each keeping what it made, what citations it
// gave their sources, what it gave places and the notes it made (the witness events it
// makes at once); then puts that into its share where the person stands. Persons whose
// linking changes or reads one another's records link on one thread in file order,
// apart from all others: on threads threads. An association with a family, whose
// linking changes the family, makes all link on this thread.
void linkDeferred(std::vector<TLinkShare> &shares, TFamTree &tree, bool attendees, int threads)
{
    const double stamp = tree.LoadingStamp();
    std::vector<TLinkDeferred *> all; // in file order
    for (TLinkShare &share : shares)
        for (TLinkDeferred &d : share.deferred) {
            d.linking.stamp = stamp;
            all.push_back(&d);
        }
    if (all.empty()) return;
    std::unordered_map<const TIndividual *, size_t> slot;
    slot.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        slot.emplace(all[i]->person, i);
    // The persons that change one another, as sets joined by their roots.
    std::vector<size_t> root(all.size());
    std::iota(root.begin(), root.end(), size_t(0));
    const auto find = [&root](size_t i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    // The pairs of persons that change one another, gathered on threads: each person's
    // records are looked at once, where they are in a thread's cache anyway.
    std::atomic<bool> oneThread = threads < 2;
    // A few persons are looked at on this thread alone.
    const size_t parts = oneThread ? 0 : all.size() < 256 ? 1 : size_t(threads) * 4;
    std::vector<std::vector<std::pair<size_t, size_t>>> pairs(parts);
    runShares(threads, parts, [&](size_t part) {
        const size_t to = all.size() * (part + 1) / parts;
        for (size_t i = all.size() * part / parts; i < to && !oneThread; ++i) {
            const TIndividual *indi = all[i]->person;
            if (const TIndividualTempImport *imp = indi->TempImport(); imp && imp->Asso)
                for (const TAssoTemp *asso : std::as_const(*imp->Asso))
                    if (ResolvedRecord<TFamily>(asso->HASHobject)) oneThread = true;
            eachPersonLinked(indi, attendees, [&](const TIndividual *other) {
                const auto it = slot.find(other);
                if (it == slot.end())
                    oneThread = true;
                else
                    pairs[part].emplace_back(i, it->second);
            });
        }
    });
    for (const auto &part : pairs)
        for (const auto &[i, j] : part) {
            const size_t a = find(i), b = find(j);
            root[std::max(a, b)] = std::min(a, b);
        }
    const auto link = [](TLinkDeferred &d) {
        d.person->XRef(&d.linking);
        for (const auto &[event, attendee] : d.linking.attended)
            MakeWitnessEvent(event, attendee, &d.linking);
    };
    if (oneThread) {
        for (TLinkDeferred *d : all)
            link(*d);
    } else {
        // Each set in file order, the sets in the order of their first persons.
        std::vector<std::vector<TLinkDeferred *>> sets;
        std::vector<size_t> setOf(all.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            size_t &set = setOf[find(i)];
            if (set == all.size()) {
                set = sets.size();
                sets.emplace_back();
            }
            sets[set].push_back(all[i]);
        }
        runShares(threads, sets.size(), [&sets, &link](size_t set) {
            for (TLinkDeferred *d : sets[set])
                link(*d);
        });
    }
    for (TLinkDeferred *d : all)
        d->linking.TakeNotes(&tree);
    for (TLinkShare &share : shares) {
        if (share.deferred.empty()) continue;
        spliceDeferred(share, &TLinkDeferred::madeBefore, &TLinking::made);
        spliceDeferred(share, &TLinkDeferred::citedBefore, &TLinking::cited);
        spliceDeferred(share, &TLinkDeferred::placesBefore, &TLinking::places);
        share.deferred.clear();
    }
}

// The one of owners threads that makes the links of person: each person's on one.
size_t memberOwner(const TIndividual *person, size_t owners)
{
    const quint64 mixed = quint64(quintptr(person) >> 4) * 0x9E3779B97F4A7C15ull;
    return size_t((mixed >> 32) % owners);
}

// Cuts count records from first into shares and links each with link(share, index)
// on its thread, what linking changes beyond the share kept in the share.
template <class Link>
std::vector<TLinkShare> linkInShares(TFamTree &tree, int threads, int first, int count,
                                     const Link &link)
{
    const int size = std::max(16, (count - first) / (threads * 16));
    std::vector<TLinkShare> shares(size_t((count - first + size - 1) / size));
    const double stamp = tree.LoadingStamp();
    runShares(threads, shares.size(), [&](size_t s) {
        TLinkShare &share = shares[s];
        share.linking.stamp = stamp;
        const int from = first + int(s) * size;
        const int to = std::min(count, from + size);
        for (int i = from; i < to; ++i)
            link(share, i);
    });
    return shares;
}

// The places of a tree by name, the first of each name as TLocations::Find finds it; a
// place made for a name no place has joins them.
class TPlacesByName
{
public:
    explicit TPlacesByName(TFamTree &tree) : tree(tree) {}
    TLocation *operator()(const QString &name)
    {
        if (byName.isEmpty())
            for (TLocation *place : std::as_const(tree.Locations))
                if (place && !byName.contains(place->name)) byName.insert(place->name, place);
        TLocation *&place = byName[name];
        if (!place) place = tree.Locations.GetItemByName(name, &tree);
        return place;
    }

private:
    TFamTree &tree;
    QHash<QString, TLocation *> byName;
};

// Whether facts hold a place link read as a pointer ("PLAC @P1@", "_LOC @L1@") that the
// event does not take as its place: it names no place (nothing, a person), or another
// place than the place name read beside it. location: the place the link named.
bool placeLinkNotTaken(const TLinking::TPlaceFacts &facts, const TLocation *location)
{
    return facts.event && !facts.linkId.isEmpty() && facts.linkLine != 0 &&
           (!location || (!facts.name.isEmpty() && location->name != facts.name));
}

void logPlaceLink(TGedReadContext &context, const QString &tag, const QString &value)
{
    logSafely(context, 1, QStringLiteral("place link kept as read"), tag, value, false);
}

// Such a link goes back as read, as other links to nothing do, in every answer about
// unknown data, naming the same record after the save (or its id, which no record of
// the save takes, when it named nothing); logged. Without a place name it is the place
// line, an anchor below which the lines kept below the place go as well; beside one,
// a line of its own after it.
// logs: where the log line goes instead (written later, in the order of a read on threads).
void keepPlaceLink(TGedReadContext &context, const TLinking::TPlaceFacts &facts,
                   QList<std::pair<QString, QString>> *logs = nullptr)
{
    const QString tag = facts.linkLine == 1 ? u"PLAC"_qs : u"_LOC"_qs;
    const QString value = u'@' + QString::fromUtf8(facts.linkId) + u'@';
    // Made as a line, not an anchor: a place anchor's id is the place's, not written.
    TKeptLine line = MakeKeptLine(context, 1, tag, value);
    TKeptLines &kept = facts.event->KeptLinesToFill();
    if (facts.name.isEmpty()) line.tag.prepend(KeptAnchorMark);
    {
        // The lines read below the link go along, no longer below the place's link.
        TKeptLines below;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const TKeptLine &anchor = kept.at(i);
            if (anchor.level != 1 || !IsKeptAnchor(anchor) || KeptLineTag(anchor) != tag ||
                anchor.value != value)
                continue;
            qsizetype end = i + 1;
            while (end < kept.size() && kept.at(end).level > 1)
                ++end;
            below = kept.mid(i + 1, end - i - 1);
            kept.remove(i, end - i);
            break;
        }
        // Before the further place lines the event's read kept: the event's own link
        // came first, and stays first at the next read.
        qsizetype at = kept.size();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const TKeptLine &further = kept.at(i);
            if (further.level == 1 && !IsKeptAnchor(further) &&
                (KeptLineTag(further) == u"PLAC" || KeptLineTag(further) == u"_LOC")) {
                at = i;
                break;
            }
        }
        below.prepend(std::move(line));
        kept.insert(at, below.size(), TKeptLine{});
        std::move(below.begin(), below.end(), kept.begin() + at);
    }
    if (logs)
        logs->append({tag, value});
    else
        logPlaceLink(context, tag, value);
}

// Coordinates and a postal code of an event whose place link named no place record and
// that has no place name: below an empty place line of the event, as its read keeps
// those of an event without a place (TEventReader::keepPlaceFacts), and logged.
void keepPlaceFacts(TGedReadContext &context, const TLinking::TPlaceFacts &facts)
{
    if (!facts.event) return;
    TKeptLines lines;
    if (facts.latitude > -1000 || facts.longitude > -1000) {
        lines.append({2, u"MAP"_qs, QString()});
        if (facts.latitude > -1000)
            lines.append({3, u"LATI"_qs, FormatGEDCOMCoordinate(u'S', u'N', facts.latitude)});
        if (facts.longitude > -1000)
            lines.append({3, u"LONG"_qs, FormatGEDCOMCoordinate(u'W', u'E', facts.longitude)});
    }
    if (!facts.postcode.isEmpty()) lines.append({2, u"POST"_qs, facts.postcode});
    KeepGEDCOMLinesTakenIn(context, facts.event, facts.event->KeptLinesToFill(), QStringLiteral("PLAC"),
                           lines, QStringLiteral("place facts of an event whose place link names no place:"),
                           0);
}

// The same for the events of record, before its linking on the reading thread drops them;
// the log lines of the links kept go to logs.
void keepUnplacedFacts(TGedReadContext &context, TRecordWithEvents *record,
                       QList<std::pair<QString, QString>> &logs)
{
    const TStringHashTable *places = context.tree ? context.tree->Locations.IDhashTable.get() : nullptr;
    for (int e = 0, n = record->EventCount(); e < n; ++e) {
        TEvent *ev = record->Event(e);
        TEventXREF *x = ev->xrec();
        if (!x || x->IDlocation.isEmpty()) continue;
        const auto *location = dynamic_cast<const TLocation *>(
            static_cast<const TRecord *>(places ? places->GetPointer(x->IDlocation) : nullptr));
        const TLinking::TPlaceFacts facts{nullptr, ev->place.name, x->GEDpostcode, x->GEDlatitude,
                                          x->GEDlongitude, ev->code, ev, x->IDlocation, x->IDlocationLine};
        if (!placeLinkNotTaken(facts, location)) {
            if (location || !ev->place.name.isEmpty()) continue;
            if (x->GEDlatitude <= -1000 && x->GEDlongitude <= -1000 && x->GEDpostcode.isEmpty()) continue;
        } else {
            keepPlaceLink(context, facts, &logs);
        }
        x->IDlocation.clear();
        // The place of the name takes the facts when the record links, as it would
        // without the link.
        if (!ev->place.name.isEmpty()) continue;
        x->GEDlatitude = -1000;
        x->GEDlongitude = -1000;
        x->GEDpostcode.clear();
        keepPlaceFacts(context, facts);
    }
}

// After the family's linking: a married name ("_NAME") that no partner took, as the
// family has none (or links to nothing), goes back as read.
void keepUntakenMarriedName(TFamily *family)
{
    if (!family->xrec || family->xrec->MarriedName.isEmpty() || family->Husband || family->wife) return;
    family->KeptLinesToFill().append({1, QStringLiteral("_NAME"), family->xrec->MarriedName});
}

// What the shares kept, applied in file order. The sources' lists of citations are
// filled on threads threads, each source's on one, unless a share frees citations.
void applyShares(TGedReadContext &context, TFamTree &tree, std::vector<TLinkShare> &shares,
                 TGEDCOMLinksToNothing *linksToNothing, int threads)
{
    bool frees = false;
    TPlacesByName places(tree);
    for (TLinkShare &share : shares) {
        if (linksToNothing) linksToNothing->Append(share.nothing);
        TLinking &linking = share.linking;
        for (TSource *source : linking.made)
            tree.SOURces.append(source);
        linking.TakeNotes(&tree);
        for (const auto &[event, attendee] : linking.attended)
            MakeWitnessEvent(event, attendee);
        for (TLinking::TPlaceFacts &facts : linking.places) {
            if (placeLinkNotTaken(facts, facts.location)) {
                keepPlaceLink(context, facts);
                facts.location = nullptr;
                // As if read without the link: a name alone makes no place here.
                if (!facts.name.isEmpty() && facts.latitude <= -1000 && facts.longitude <= -1000 &&
                    facts.postcode.isEmpty())
                    continue;
            }
            if (!facts.location && !facts.name.isEmpty()) facts.location = places(facts.name);
            if (!facts.Apply(&tree)) keepPlaceFacts(context, facts);
        }
        for (const auto &[source, cit] : linking.cited)
            if (!source) frees = true;
        linking.made.clear();
        linking.attended.clear();
        linking.places.clear();
    }
    if (frees) {
        for (TLinkShare &share : shares)
            TCitedByBatch::Replay(std::exchange(share.linking.cited, {}));
        return;
    }
    TCitedByBatch::Flush();
    const size_t parts = size_t(threads);
    runShares(threads, parts, [&shares, parts](size_t part) {
        for (const TLinkShare &share : shares)
            TCitedByBatch::ReplayPart(share.linking.cited, part, parts);
    });
    for (TLinkShare &share : shares)
        share.linking.cited = {};
}

// linksToNothing: as for resolveReferences.
void linkPersonsAndFamilies(TGedReadContext &context, int threads, int firstIndividual,
                            int firstFamily, TGEDCOMLinksToNothing *linksToNothing)
{
    TFamTree &tree = *context.tree;
    std::unordered_set<const TIndividual *> linkingOthers;
    if (context.Associations || context.AttendeeLinks)
        linkingOthers =
            personsLinkingPersons(tree, firstIndividual, threads, context.AttendeeLinks);
    std::vector<TLinkShare> persons = linkInShares(
        tree, threads, firstIndividual, tree.INDIviduals.Count(),
        [&tree, &linkingOthers, linksToNothing](TLinkShare &share, int i) {
            TIndividual *indi = tree.INDIviduals.at(i);
            // Its own import links only, which no other person's linking changes.
            if (linksToNothing) share.nothing.Collect(indi);
            if (!linkingOthers.empty() && linkingOthers.contains(indi)) {
                TLinkDeferred &d = share.deferred.emplace_back();
                d.person = indi;
                d.madeBefore = share.linking.made.size();
                d.citedBefore = share.linking.cited.size();
                d.placesBefore = share.linking.places.size();
                return;
            }
            indi->XRef(&share.linking);
        });
    if (!linkingOthers.empty()) linkDeferred(persons, tree, context.AttendeeLinks, threads);
    applyShares(context, tree, persons, linksToNothing, threads);

    ReportGEDCOMProgress(context, 95);
    const size_t owners = size_t(threads);
    std::vector<TLinkShare> families = linkInShares(
        tree, threads, firstFamily, tree.FAMilies.Count(),
        [&tree, owners, linksToNothing](TLinkShare &share, int i) {
            TFamily *fam = tree.FAMilies.at(i);
            if (linksToNothing) share.nothing.Collect(fam);
            if (share.members.empty()) share.members.resize(owners);
            thread_local std::vector<TFamily::TMemberLink> links;
            links.clear();
            fam->XRefOwn(links, share.linking);
            keepUntakenMarriedName(fam);
            for (const TFamily::TMemberLink &link : links) {
                if (link.kind == TFamily::TMemberLink::MarriedName || !link.person)
                    share.serialLinks.push_back(link);
                else
                    share.members[memberOwner(link.person, owners)].push_back(link);
            }
            if (fam->xrec) fam->xrec->SortHelper = i;
        });
    applyShares(context, tree, families, linksToNothing, threads);
    runShares(threads, owners, [&families](size_t owner) {
        for (const TLinkShare &share : families)
            if (owner < share.members.size())
                for (const TFamily::TMemberLink &link : share.members[owner])
                    TFamily::MakeMemberLink(link);
    });
    for (const TLinkShare &share : families)
        for (const TFamily::TMemberLink &link : share.serialLinks)
            TFamily::MakeMemberLink(link);
    families.clear();
    if (linksToNothing) linksToNothing->Keep(context);

    ReportGEDCOMProgress(context, 96);
    std::vector<TLinkShare> again = linkInShares(
        tree, threads, firstIndividual, tree.INDIviduals.Count(), [&tree](TLinkShare &share, int i) {
            TIndividual *indi = tree.INDIviduals.at(i);
            if (indi->XREFpostfamilyOwn())
                indi->FinishImport();
            else
                share.later.push_back(indi);
        });
    TGEDCOMLinksToNothing beyond;
    std::vector<TFamily *> full;
    for (const TLinkShare &share : again)
        for (TIndividual *indi : share.later) {
            full.clear();
            indi->XREFpostfamily(&full);
            for (TFamily *fam : full)
                beyond.CollectBeyondPartners(indi, fam);
            indi->FinishImport();
        }
    again.clear();
    beyond.Keep(context);
    linkInShares(tree, threads, 0, tree.FAMilies.Count(),
                 [&tree](TLinkShare &, int i) { tree.FAMilies.at(i)->XREFdone(); });
}

// linksToNothing: gathers the links of the persons and families read that name
// nothing, each right before the record resolves its links; none when they were
// kept before. threads: linking may use so many.
void resolveReferences(TGedReadContext &context, int firstIndividual, int firstFamily,
                       TSource *mergeSource, TGEDCOMLinksToNothing *linksToNothing, int threads)
{
    TFamTree &tree = *context.tree;
    const TCitedByBatch citations;
    ReportGEDCOMProgress(context, 91);
    for (TSource *s : std::as_const(tree.SOURces)) {
        s->XRef();
        s->XREFdone();
    }

    ReportGEDCOMProgress(context, 92);
    for (TRepository *r : std::as_const(tree.REPOsitories)) {
        r->XRef();
        NameRepositoryFromNote(r);
    }
    // While their import links last: the ids of the merged ones then name the kept
    // ones for the links resolved later (tasks, kept lines).
    MergeSameNameRepositories(tree);
    for (TRepository *r : std::as_const(tree.REPOsitories))
        r->XREFdone();
    // Before any citation resolves; the merged repositories' ids name the kept ones.
    StandInForCitedOtherRecords(context);

    ReportGEDCOMProgress(context, 93);
    for (TLocation *l : std::as_const(tree.Locations))
        l->XRef();

    ReportGEDCOMProgress(context, 94);
    // On two threads the work of handing over what the shares kept outweighs the gain.
    if (threads > 2) {
        if (context.AttendeeLinks) logBadAttendees(context, firstIndividual, firstFamily, threads);
        linkPersonsAndFamilies(context, threads, firstIndividual, firstFamily, linksToNothing);
        // Place facts no place took may have been the first unknown data.
        SettleUnknownDataQuestion(context, threads);
    } else {
        // Linking before writes no log line: the attendees are looked at on the way, the
        // persons' before the families', while the records are in the cache anyway.
        // The place links kept are logged after them, as linking on threads does.
        QList<std::pair<QString, QString>> placeLinkLogs;
        for (int i = firstIndividual; i < tree.INDIviduals.Count(); ++i) {
            TIndividual *indi = tree.INDIviduals.at(i);
            if (linksToNothing) linksToNothing->Collect(indi);
            if (context.AttendeeLinks) logBadAttendees(context, indi);
            keepUnplacedFacts(context, indi, placeLinkLogs);
            indi->XRef();
        }

        ReportGEDCOMProgress(context, 95);
        for (int i = firstFamily; i < tree.FAMilies.Count(); ++i) {
            TFamily *fam = tree.FAMilies.at(i);
            if (linksToNothing) linksToNothing->Collect(fam);
            if (context.AttendeeLinks) logBadAttendees(context, fam);
            keepUnplacedFacts(context, fam, placeLinkLogs);
            fam->XRef();
            keepUntakenMarriedName(fam);
            if (fam->xrec) fam->xrec->SortHelper = i;
        }
        for (const auto &[tag, value] : std::as_const(placeLinkLogs))
            logPlaceLink(context, tag, value);
        if (linksToNothing) linksToNothing->Keep(context);
        SettleUnknownDataQuestion(context);

        ReportGEDCOMProgress(context, 96);
        TGEDCOMLinksToNothing beyond;
        std::vector<TFamily *> full;
        for (int i = firstIndividual; i < tree.INDIviduals.Count(); ++i) {
            TIndividual *indi = tree.INDIviduals.at(i);
            full.clear();
            indi->XREFpostfamily(&full);
            for (TFamily *fam : full)
                beyond.CollectBeyondPartners(indi, fam);
            indi->FinishImport();
        }
        beyond.Keep(context);
        for (TFamily *fam : std::as_const(tree.FAMilies))
            fam->XREFdone();
    }
    for (TLocation *l : std::as_const(tree.Locations))
        l->XREFdone();

    ReportGEDCOMProgress(context, 97);
    for (TTask *t : std::as_const(tree.TASKs)) {
        t->XRef();
        if (const TKeptLine *check = SettleGEDCOMTaskCheck(t)) {
            // Logged as a fact of the task, not of the file's last line read.
            const int number = std::exchange(context.GEDCOMLineNumber, 0);
            logSafely(context, 1, QStringLiteral("automatic check without its record kept as read:"),
                      KeptLineTag(*check).toString(), check->value, false);
            context.GEDCOMLineNumber = number;
        }
        t->XREFdone();
    }

    ReportGEDCOMProgress(context, 98);
    // Submitters queue the ids of their notes; without this they would be lost.
    for (TSubmitter *s : std::as_const(tree.SUBMitters))
        s->XRef();
    if (!tree.FileSubmitter) {
        if (!tree.IDSubmitter.isEmpty())
            tree.FileSubmitter = tree.SUBMitters.GetXRefID(tree.IDSubmitter);
        else if (tree.SUBMitters.Count() == 1)
            tree.FileSubmitter = tree.SUBMitters.first();
    } else if (mergeSource && !tree.IDMergeSubmitter.isEmpty()) {
        if (TSubmitter *subm = tree.SUBMitters.GetXRefID(tree.IDMergeSubmitter)) {
            QStringList author{subm->Name};
            if (subm->address) author << subm->address->postal << subm->address->phones;
            mergeSource->Author = author;
        }
    }

    MoveNoteCitationsToUsers(context);

    ReportGEDCOMProgress(context, 99);
    if (tree.HASHhomeIndividual) {
        tree.HomeIndividual = ResolvedRecord<TIndividual>(tree.HASHhomeIndividual);
        tree.HASHhomeIndividual = nullptr;
    }
}

} // namespace

void SetGEDCOMReadOpener(TGEDCOMReadOpener opener)
{
    ReadOpener = std::move(opener);
}

void SetGEDCOMReadThreads(const TGEDCOMReadThreads &threads)
{
    std::lock_guard lock(ReadThreadsMutex);
    ReadThreads = threads;
}

TGEDCOMReadThreads GEDCOMReadThreads()
{
    std::lock_guard lock(ReadThreadsMutex);
    return ReadThreads;
}

void MergeSameNameRepositories(TFamTree &tree)
{
    QHash<QString, QList<TRepository *>> groups;
    QStringList order;
    for (TRepository *r : std::as_const(tree.REPOsitories)) {
        auto it = groups.find(r->name);
        if (it == groups.end()) {
            order.append(r->name);
            it = groups.insert(r->name, {});
        }
        it->append(r);
    }
    // Merged all at once: one at a time, each merge would go through every source.
    QList<std::pair<TRepository *, TRepository *>> merges;
    for (const QString &name : std::as_const(order)) {
        QList<TRepository *> group = groups.value(name);
        if (group.size() < 2) continue;
        // The first of a name and address keeps, the later ones merge into it.
        QHash<QStringList, TRepository *> byAddress;
        group.removeIf([&](TRepository *other) {
            if (!other->address) return false;
            TRepository *&keep = byAddress[other->address->postal];
            if (!keep) {
                keep = other;
                return false;
            }
            // During a read the merged one's id names the kept one from now on.
            if (other->xrec && other->xrec->HASHself &&
                other->xrec->HASHself->ptr() == static_cast<TRecord *>(other))
                other->xrec->HASHself->setPtr(static_cast<TRecord *>(keep));
            // What the model does not hold of it goes on with the kept one.
            if (const TKeptLines *lines = other->KeptLines(); lines && !lines->isEmpty())
                keep->KeptLinesToFill().append(*lines);
            merges.append(std::pair(keep, other));
            return true;
        });
        int number = 2;
        for (qsizetype i = 1; i < group.size(); ++i) {
            QString renamed;
            // A repository without a name gets the number alone: a blank before it
            // would not come back from a save.
            do
                renamed = (name.isEmpty() ? QStringLiteral("(%1)") : name + QStringLiteral(" (%1)"))
                              .arg(number++);
            while (groups.contains(renamed));
            group.at(i)->name = renamed;
            groups.insert(renamed, {group.at(i)});
        }
        groups.insert(name, group);
    }
    tree.MergeRepositories(merges);
}

namespace
{

// Reads the records up to the trailer; the reason when reading failed midway.
// mergeSource: the source every person and family cites; the header makes one when
// there is none and the file describes its source.
// records: counts the level-0 records other than HEAD and TRLR; trailerFound: whether
// they ended with a TRLR line of the file.
// afterFirst, when given, runs once after the first record (the header).
QString readRecords(TGedReadContext &context, TSource *&mergeSource, int &records,
                    bool &trailerFound, const std::function<void()> &afterFirst = {})
{
    bool first = true;
    bool seenSubmitter = false;
    bool endOfRecords = false;
    while (!endOfRecords) {
        try {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.level != 0) {
                logSafely(context, 2, QStringLiteral("indentation fault"), lineTag(context),
                          line.value.toString(), false);
                continue;
            }
            if (line.tagCode == tagTRLR) trailerFound = !context.trailerMadeUp;
            else if (line.tagCode != tagHEAD) ++records;
            if ((line.tagCode == tagINDI || line.tagCode == tagFAM || line.tagCode == tagNOTE ||
                 line.tagCode == tagOBJE) &&
                context.lineSource &&
                context.lineSource->TakeBuiltRecord(context)) {
                first = false;
                continue;
            }
            dispatchRecord(context, mergeSource, seenSubmitter, endOfRecords, first);
            if (first && afterFirst) afterFirst();
            first = false;
        } catch (const std::exception &e) {
            if (context.reader.failed) return QString::fromStdString(e.what());
            try {
                logSafely(context, 2,
                          QStringLiteral("Exception: ") + QString::fromStdString(e.what()),
                          lineTag(context), context.line.value.toString(), true);
            } catch (const std::exception &e2) {
                return QString::fromStdString(e2.what());
            }
        }
    }
    return {};
}

// The tail of the log: the lines read and skipped, when any were skipped.
void logLineCounts(TGedReadContext &context)
{
    if (context.SkippedLineCount <= 0) return;
    const int lines = context.GEDCOMLineNumber;
    context.GEDCOMLineNumber = 0;
    logSafely(context, 0, QStringLiteral("------------------"), {}, {}, false);
    logSafely(context, 0, QStringLiteral("total # lines") + QString::number(lines), {}, {}, false);
    logSafely(context, 0,
              QStringLiteral("skipped#lines") + QString::number(context.SkippedLineCount), {}, {},
              false);
}

} // namespace

bool ReadGEDCOMFile(const QString &FileName, IGEDCOMProgress *progressControl,
                    IGEDCOMProgress *progressTaskbar, bool KeepLocked, TSource *MergeSource,
                    QString *errorMessage)
{
    if (!CurrentTree()) SetCurrentTree(new TFamTree);
    return ReadGEDCOMFile(*CurrentTree(), FileName, progressControl, progressTaskbar, KeepLocked,
                          MergeSource, errorMessage);
}

bool ReadGEDCOMFile(TFamTree &tree, const QString &FileName, IGEDCOMProgress *progressControl,
                    IGEDCOMProgress *progressTaskbar, bool KeepLocked, TSource *MergeSource,
                    QString *errorMessage, TGEDCOMReadCheck *check)
{
    TGEDCOMReadCheck unused;
    TGEDCOMReadCheck &shape = check ? *check : unused;
    shape.HeaderFound = shape.NotGEDCOM = shape.TrailerFound = false;
    shape.Records = 0;
    shape.Threads = 1;
    shape.UnknownDataToNotes = false;

    TGedReadContext context;
    context.tree = &tree;
    std::unique_ptr<QIODevice> file;
    if (shape.RequireHeader) {
        // Looked at before anything changes: a file that is no GEDCOM file leaves
        // the tree, the held file and the last import log alone.
        file = openForReading(FileName);
        if (!file) {
            if (errorMessage) *errorMessage = QStringLiteral("Could not open ") + FileName;
            return false;
        }
        try {
            BeginGEDCOMRead(context, file.get());
            const TGEDCOMLine &first = ReadGEDCOMLine(context);
            shape.HeaderFound = first.level == 0 && first.tagCode == tagHEAD;
        } catch (const std::exception &e) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Reading %1 failed: %2").arg(FileName, QString::fromStdString(e.what()));
            return false;
        }
        if (!shape.HeaderFound) {
            shape.NotGEDCOM = true;
            if (errorMessage)
                *errorMessage = context.trailerMadeUp
                                    ? QStringLiteral("The file is empty.")
                                    : QStringLiteral("It does not begin with a GEDCOM header (0 HEAD).");
            return false;
        }
        // The same file read from its start once more.
        file.reset();
    }
    tree.GEDSource.internal.clear();
    tree.GEDSource.CorpInfo.clear();
    delete tree.GEDSource.Corpaddr;
    tree.GEDSource.Corpaddr = nullptr;

    context.ProgressStartTime = zolt::Clock::now();
    context.ProgressControl = progressControl;
    context.ProgressTaskbar = progressTaskbar;
    ReportGEDCOMProgress(context, 0);

    const int firstIndividual = tree.INDIviduals.Count();
    const int firstFamily = tree.FAMilies.Count();

    // The log's folder comes first: without it nothing is read.
    QString logName;
    try {
        logName = ImportLogFileName(FileName);
    } catch (const std::exception &e) {
        if (errorMessage) *errorMessage = QString::fromStdString(e.what());
        return false;
    }

    file = openForReading(FileName);
    if (!file) {
        if (errorMessage) *errorMessage = QStringLiteral("Could not open ") + FileName;
        if (progressControl) progressControl->SetGEDCOMProgress(0, false);
        return false;
    }
    if (KeepLocked && IsGEDCOMFileLocked()) UnlockGEDCOMFile();

    PrepareImportTries(tree);

    tree.FileCreationDate = 0;
    const QFileInfo info(FileName);
    if (info.exists())
        tree.FileCreationDate = zolt::dateTimeToSerial(info.lastModified());
    tree.LOGfilename = logName;
    QString logError;
    std::unique_ptr<QFile> log = CreateImportLog(logName, &logError);
    if (!log) qWarning("Cannot create the import log %s: %s", qPrintable(logName), qPrintable(logError));

    // A file that can only be read is read all the same and not held.
    if (KeepLocked) HoldGEDCOMFile(FileName);

    tree.GEDfilesize = qint32(std::min<qint64>(file->size(), std::numeric_limits<qint32>::max()));

    // A large file is read whole into memory, so that after its header other threads
    // can split and decode its lines ahead of the records being built.
    const TGEDCOMReadThreads threads = GEDCOMReadThreads();
    const int workers = workerThreads(threads);
    // One worker splits and builds more slowly than it splits alone while this thread
    // builds: the workers build from two on, and this thread builds with them.
    const bool buildRecords = threads.BuildRecords && workers >= 2;
    // Passed pages go back to the system as the workers and the reader move on: the
    // bytes of a large file would otherwise sit in memory beside the whole tree.
    std::optional<zolt::TReleasableBytes> fileBytes;
    QByteArray bytes; // fileBytes, not copied
    QBuffer memory;
    std::optional<zolt::THeapPrefault> prefault;
    if (auto *plain = qobject_cast<QFile *>(file.get());
        plain && workers > 0 && plain->size() >= threads.MinimumBytes &&
        plain->size() <= kLargestInMemory) {
        // The tree of a large file takes several times its size in memory.
        zolt::growHeapInLargeSteps();
        // Where this thread builds the records, its heap is made resident ahead of
        // them. Where the workers build them, this thread's heap grows little until
        // the records are linked, and memory made resident ahead would only add to
        // the peak the read reaches at the end of the records.
        if (!buildRecords || MergeSource) prefault.emplace();
        try {
            fileBytes.emplace(plain->size());
            if (readWhole(*plain, *fileBytes, workers + 1, threads.PieceBytes)) {
                bytes = fileBytes->bytes();
                memory.setBuffer(&bytes);
                memory.open(QIODevice::ReadOnly);
            } else {
                // The device reports its own error when it is read again.
                fileBytes.reset();
                plain->seek(0);
            }
        } catch (const std::bad_alloc &) {
            fileBytes.reset();
            plain->seek(0);
        }
    }
    TSource *mergeSource = MergeSource;
    // While workers build records, they enter ids into the id tries as well.
    const auto lockTries = [&tree](bool on) {
        for (TStringHashTable *trie :
             {tree.INDIviduals.IDhashTable.get(), tree.FAMilies.IDhashTable.get(),
              tree.Notes.IDhashTable.get(), tree.Multimedias.IDhashTable.get(),
              tree.SOURces.IDhashTable.get(), tree.REPOsitories.IDhashTable.get(),
              tree.Locations.IDhashTable.get()})
            if (trie) trie->SetShared(on);
    };
    std::unique_ptr<TGEDCOMLineSource> lineSource;
    qint64 blockBase = 0;
    const auto startWorkers = [&] {
        const bool utf16 = context.encoding == TCharacterSet::UnicodeHL ||
                           context.encoding == TCharacterSet::UnicodeLH;
        if (!memory.isOpen() || context.reader.file != &memory || context.reader.eof || utf16)
            return;
        // The bytes the line reader has not split yet.
        const qint64 from = memory.pos() - (context.reader.blockCount - context.reader.position);
        try {
            // Persons and families are built on the workers unless each cites a source of the read.
            const bool build = !mergeSource && buildRecords;
            if (build) lockTries(true);
            lineSource = std::make_unique<TGEDCOMLineSource>(
                bytes, blockBase, from, context.encoding, workers, threads.ChunkBytes,
                &*fileBytes, build ? &context : nullptr, context.concCarry);
            context.lineSource = lineSource.get();
            shape.Threads = workers + 1;
        } catch (const std::exception &e) {
            lockTries(false);
            // No threads to be had: the calling thread reads on alone.
            qWarning("GEDCOM read on one thread: %s", e.what());
        }
    };

    BeginGEDCOMRead(context, memory.isOpen() ? static_cast<QIODevice *>(&memory) : file.get());
    blockBase = memory.pos(); // past a byte-order mark
    context.importLog = log.get();

    {
        // The first line, given again to the readers.
        const TGEDCOMLine &first = ReadGEDCOMLine(context);
        shape.HeaderFound = first.level == 0 && first.tagCode == tagHEAD;
        PushBackGEDCOMLine(context);
    }
    // The wall and the reading thread's CPU time of each step, for benchmarks.
    QElapsedTimer stepTimer;
    stepTimer.start();
    shape.StepMs.clear();
    shape.StepCpuMs.clear();
    const auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    double stepCpu = threadCpuMs();
    const auto step = [&](const char *name) {
        shape.StepMs.emplace_back(name, double(stepTimer.nsecsElapsed()) / 1e6);
        const double cpu = threadCpuMs();
        shape.StepCpuMs.push_back(cpu - stepCpu);
        stepCpu = cpu;
        stepTimer.start();
    };
    const QString failure =
        readRecords(context, mergeSource, shape.Records, shape.TrailerFound, startWorkers);
    step("records");
    // The keys the media objects built ahead were linked by name what their ids name.
    for (const auto &[key, id] : std::as_const(context.InlineObjectKeys))
        key->setPtr(id->ptr());
    context.InlineObjectKeys.clear();
    // The workers end: the memory the threads that settle and link take next is theirs.
    context.lineSource = nullptr;
    if (lineSource) {
        shape.RecordsBuiltAhead = lineSource->BuiltTaken();
        shape.StepMs.emplace_back("(reader waits)", lineSource->ReaderWaitMs());
        shape.StepCpuMs.push_back(0);
        shape.StepMs.emplace_back("(worker waits)", lineSource->WorkerWaitMs());
        shape.StepCpuMs.push_back(0);
    }
    lineSource.reset();
    lockTries(false);
    step("end workers");
    QElapsedTimer linking;
    linking.start();
    // Before anything is linked or merged: the notes asked about still have their holders.
    SettleUnknownDataQuestion(context, workers + 1);
    step("settle");
    PlaceChildStatusRecords(context);
    shape.UnknownDataToNotes = context.UnknownDataAnswer == 1 && context.UnknownDataNotes > 0;
    if (!failure.isEmpty())
        logSafely(context, 2, QStringLiteral("Reading stopped: ") + failure, {}, {}, false);
    logLineCounts(context);
    SettleGEDCOMLinks(context, shape.Threads);
    // Links that name nothing are kept while the records resolve theirs, when the
    // log and the kept lines then come out alike: each record is looked at once.
    // Attendee links write log lines and kept lines as they resolve.
    TGEDCOMLinksToNothing linksToNothing;
    const bool linksToNothingAlongside = !context.AttendeeLinks;
    if (!linksToNothingAlongside) KeepGEDCOMLinksToNothing(context, firstIndividual, firstFamily);
    step("links");
    memory.close();
    bytes = QByteArray();
    fileBytes.reset();
    file.reset();
    step("free file");

    // What was read is linked among itself also after a failure, so the tree stays
    // consistent.
    resolveReferences(context, firstIndividual, firstFamily, mergeSource,
                      linksToNothingAlongside ? &linksToNothing : nullptr, shape.Threads);
    step("resolve");
    KeepCitationsOfOtherRecords(context);
    ResolveKeptTargets(context, shape.Threads);
    step("kept targets");
    PutNoteCitationsLast(context);
    tree.GEDSource.code = context.encoding;
    FreeNoteSourceLinks(context);
    FreeImportTries(tree, true);
    step("free tries");
    shape.LinkMs = double(linking.nsecsElapsed()) / 1e6;

    if (context.SkippedLineCount > 0) {
        context.GEDCOMLineNumber = 0;
        logSafely(context, 0, QStringLiteral("done."), {}, {}, false);
    }
    ReportGEDCOMProgress(context, 100);
    if (progressTaskbar) progressTaskbar->SetGEDCOMProgress(100, false);
    if (log) log->close();

    if (!failure.isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Reading %1 failed: %2").arg(FileName, failure);
        return false;
    }
    return true;
}
