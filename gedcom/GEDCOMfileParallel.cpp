#include "gedcom/GEDCOMfileParallel.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileFamily.h"
#include "gedcom/GEDCOMfileIndividual.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileValues.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/LargeListRoom.h"
#include "model/StringHashTable.h"
#include "model/StringTools.h"
#include "platform/HeapGrowth.h"
#include "platform/ReleasableBytes.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

// The size a chunk whose records are built is cut at, in a large file and in others, the
// file's bytes in the window of chunks in flight for each chunk it holds at least, and
// in a large file's window.
constexpr qint64 kLargeFileBytes = qint64(256) << 20;
constexpr qint64 kBuiltChunkBytes = qint64(32) << 10;
constexpr qint64 kLargeFileChunkBytes = qint64(64) << 10;
constexpr qint64 kWindowBytesPerChunk = qint64(64) << 10;
constexpr qint64 kLargeFileWindowBytes = qint64(4) << 20;

inline bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// A vector's allocator that leaves new elements of a plain type unset: the decoders
// write every unit they keep, and zeroing the room first would only cost.
template <typename T> struct TUnsetAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = TUnsetAllocator<U>;
    };
    TUnsetAllocator() = default;
    template <typename U> TUnsetAllocator(const TUnsetAllocator<U> &) noexcept {}
    template <typename U> void construct(U *at) noexcept { ::new (static_cast<void *>(at)) U; }
    template <typename U, typename... A> void construct(U *at, A &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<A>(args)...);
    }
};
using TUnits = std::vector<char16_t, TUnsetAllocator<char16_t>>;

// The first line start at or after at: past the next line end and the run of line
// ends after it, as the byte reader passes over them.
qint64 lineStartFrom(const char *data, qint64 size, qint64 at)
{
    while (at < size && !isLineEnd(data[at]))
        ++at;
    while (at < size && isLineEnd(data[at]))
        ++at;
    return at;
}

// Whether the line at a line start is a level-0 line, told from its first bytes.
bool levelZeroAt(const char *data, qint64 size, qint64 at)
{
    return at < size && data[at] == '0' && (at + 1 == size || data[at + 1] == ' ');
}

struct TLine {
    qint64 offset = 0; // in the file
    int level = 0;
    quint8 tagCode = 0;
    quint8 percent = 0; // of the file before the line, for the progress bar
    // GEDCOMConcAhead for the next line at this line's level + 1, as NextIsConc asks
    // it after this line; -2 when the next line is in another chunk.
    qint8 concAfter = -2;
    quint32 tagAt = 0;
    quint32 tagLength = 0;
    qsizetype valueAt = 0;
    qsizetype valueLength = 0;
    qint32 parsedAt = -1; // in TChunk::parsed; -1 for a line with nothing read ahead
    // See TGEDCOMLine; counts beyond the range stop at its end.
    quint16 notUtf8 = 0;
    quint16 nul = 0;
};

// A record a worker built from the lines of its chunk, for the reader to take over.
// What it made and left is kept in runs of the chunk's lists (TBuilds): a chunk's
// hundreds of records then cost a few blocks, which the reader does not free but
// hands back to the workers with the chunk's other buffers.
struct TBuiltRecord {
    size_t first = 0; // its level-0 line in the chunk
    size_t count = 0; // its lines
    bool failed = false;
    quint32 madeFrom = 0, madeTo = 0; // in TBuilds::made
    quint32 idsFrom = 0, idsTo = 0;   // in TBuilds::ownIds
    // What its readers deferred, in TBuilds::deferred (-1: nothing); the line numbers
    // in it are the record's (its first line 1). Owned until taken: the citations read
    // inside notes.
    qint32 deferredAt = -1;
    size_t logAt = 0, logSize = 0; // its log lines in TBuilds::log (AppendAheadLogLine)
    // The media objects made, each with the prefix of its id (see NextInlineObjectId);
    // the object of a media record built keeps the id it was read with (no prefix).
    // With each, the entry of the id it was made with, found on the worker.
    struct TMedium {
        TMultimedia *object = nullptr;
        QByteArray prefix;
        TStringHashTableEntry *key = nullptr;
    };
    std::vector<TMedium> media;
    // What the record's reader left in the context for the next record: the kept
    // lines' anchor when it set one, and the parents of its levels.
    bool anchorSet = false, linkSet = false;
    int linkLevel = -1;
    quint8 linkCode = 0;
    size_t linkAt = 0, linkSize = 0; // the link's value in TBuilds::linkValues, UTF-16
    const void *anchorList = nullptr;
    qsizetype anchorAt = -1;
    const QChar *anchorTag = nullptr;
    qsizetype anchorSeen = 0;
    int maxLevel = 0;
    size_t levelsAt = 0; // the tag codes of levels 1 to maxLevel in TBuilds::levelTagCodes
};

struct TBuilds {
    std::vector<TBuiltRecord> built; // in file order
    std::vector<TRecord *> made;
    // The kind of each record made, told on the worker that has it in its cache: the
    // reading thread files the records without touching them.
    enum TKind : quint8 { Other, Person, Family, Note, Source, Task };
    std::vector<TKind> madeKinds;
    std::vector<std::pair<TStringHashTableEntry *, TRecord *>> ownIds;
    std::string linkValues;
    // What records deferred, apart: a chunk of a thousand small records that defer
    // nothing then keeps a small list of them, among the buffers passed on.
    std::vector<TGedDeferred> deferred;
    std::vector<quint8> levelTagCodes;
    // The log lines of the records, in one buffer for the chunk.
    std::string log;

    void clear()
    {
        built.clear();
        log.clear();
        deferred.clear();
        levelTagCodes.clear();
        made.clear();
        madeKinds.clear();
        ownIds.clear();
        linkValues.clear();
    }
};

struct TChunk {
    qint64 begin = 0;
    qint64 end = 0;
    std::vector<TLine> lines;
    std::vector<char> tags;
    TUnits values;
    std::vector<TGEDCOMParsedValue> parsed;
    // A line that could not be read: the reader stops there with this message.
    std::string error;
    qsizetype errorAt = -1;
    qint64 errorOffset = 0;
    TBuilds builds;
    size_t builtTaken = 0; // the reader's place in builds.built
    bool ready = false;    // guarded by TState::mutex
};

// Frees what a build made that the tree never took. On the reading thread: the
// records' ends are announced to the tree's watchers. None of the tree's lists holds
// them, so none is searched.
void discardBuilt(TBuilds &builds, TBuiltRecord &b)
{
    // The person or family first: it may hold the notes made after it.
    for (quint32 i = b.madeFrom; i < b.madeTo; ++i)
        FreeUnlistedRecord(std::exchange(builds.made[i], nullptr));
    b.madeTo = b.madeFrom;
    for (TBuiltRecord::TMedium &medium : b.media)
        FreeUnlistedRecord(std::exchange(medium.object, nullptr));
    if (b.deferredAt < 0) return;
    TGedDeferred &d = builds.deferred[size_t(b.deferredAt)];
    delete std::exchange(d.ahead.earliestStandIn, nullptr);
    for (TNote *&freed : d.ahead.freedNotes)
        FreeUnlistedRecord(std::exchange(freed, nullptr));
    for (TNoteSourceLink &link : d.NoteSourceLinks)
        delete std::exchange(link.sourcecit, nullptr);
}

void discardUntaken(TChunk &c)
{
    for (size_t i = c.builtTaken; i < c.builds.built.size(); ++i)
        discardBuilt(c.builds, c.builds.built[i]);
    c.builtTaken = c.builds.built.size();
}

// Threads that wait for the next RunOnGEDCOMThreads, and leave after a while without one.
// Used by one caller at a time; a caller that finds it in use makes threads of its own.
class TShareThreads
{
public:
    // Made once and never freed: a thread still waiting when the process ends must not
    // find it gone.
    static TShareThreads &instance()
    {
        static auto *threads = new TShareThreads;
        return *threads;
    }

    // False, having done nothing, while another caller runs on these threads.
    bool tryRun(int helpers, const std::function<void()> &run)
    {
        bool idle = false;
        if (!inUse.compare_exchange_strong(idle, true)) return false;
        {
            std::lock_guard lock(mutex);
            job = &run;
            open = helpers;
            // A thread more for each one asked for beyond those waiting.
            for (int i = waiting; i < helpers; ++i) {
                try {
                    std::thread([this] { serve(); }).detach();
                } catch (const std::system_error &) {
                    break; // fewer threads: those there take the other shares
                }
                ++waiting;
            }
        }
        wake.notify_all();
        run();
        {
            std::unique_lock lock(mutex);
            // No thread joins in once this one is done: the work is all taken.
            open = 0;
            done.wait(lock, [this] { return running == 0; });
            job = nullptr;
        }
        inUse = false;
        return true;
    }

private:
    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!wake.wait_for(lock, std::chrono::seconds(2), [this] { return open > 0; })) {
                --waiting;
                return;
            }
            --open;
            --waiting;
            ++running;
            const std::function<void()> *mine = job;
            lock.unlock();
            (*mine)();
            lock.lock();
            ++waiting;
            if (--running == 0) done.notify_all();
        }
    }

    std::atomic<bool> inUse{false};
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void()> *job = nullptr; // guarded by mutex, as the counts are
    int open = 0;    // threads that may still join the job
    int waiting = 0; // threads waiting for a job, or made to and not started yet
    int running = 0; // threads in the job
};

} // namespace

void RunOnGEDCOMThreads(int helpers, const std::function<void()> &run)
{
    if (helpers <= 0) {
        run();
        return;
    }
    if (TShareThreads::instance().tryRun(helpers, run)) return;
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < helpers; ++i)
            threads.emplace_back(run);
    } catch (const std::system_error &) {
        // Fewer threads: those there take the other shares.
    }
    run();
    for (std::thread &t : threads)
        t.join();
}

struct TGEDCOMLineSource::TState {
    const QByteArray &data;
    zolt::TReleasableBytes *releasable = nullptr;
    TCharacterSet encoding;
    qint64 blockBase = 0;
    // The start of a character the line before the first chunk cut off, for its first line.
    QByteArray firstCarry;
    std::vector<TChunk> chunks;
    size_t window = 0; // chunks a worker may run ahead of the reader

    std::mutex mutex;
    std::condition_variable readyChanged;
    // A worker waiting for room to fill chunk k waits on roomFor[k % size]: each step of
    // the reader lets one more chunk in and wakes only the worker that waits for it,
    // not every worker. The waiting chunks lie within the window past the reader plus
    // one per worker, so no two share a signal.
    std::vector<std::condition_variable> roomFor;
    std::condition_variable &roomOf(size_t k) { return roomFor[k % roomFor.size()]; }
    size_t nextToTake = 0; // guarded by mutex
    size_t reading = 0;    // the chunk the reader is in; guarded by mutex
    bool stopping = false; // guarded by mutex
    std::vector<std::thread> threads;
    // Buffers of chunks the reader has passed, for the next chunks to fill: fresh
    // large buffers would cost page faults on every chunk. Guarded by mutex.
    struct TBuffers {
        std::vector<TLine> lines;
        std::vector<char> tags;
        TUnits values;
        std::vector<TGEDCOMParsedValue> parsed;
        TBuilds builds;
    };
    std::vector<TBuffers> spare;

    // Room for the lines of a chunk of about bytes.
    static void reserveFor(qint64 bytes, std::vector<TLine> &lines, std::vector<char> &tags,
                           TUnits &values, std::vector<TGEDCOMParsedValue> &parsed)
    {
        lines.reserve(size_t(bytes / 24 + 16));
        tags.reserve(size_t(bytes / 4 + 16));
        values.reserve(size_t(bytes + bytes / 8 + 16));
        parsed.reserve(size_t(bytes / 64 + 16));
    }

    // Records built ahead into this tree; none: lines only.
    TFamTree *tree = nullptr;
    TSchemaTags indiSchemaTags, famSchemaTags;
    double stamp = 0; // the creation time of the records built, taken when the read began
    // Workers' heaps in large pages: a page first touched costs the system far more
    // in small pages than in large ones, and the records are all fresh memory. The
    // large page each worker has begun at the end is little against the tree.
    bool largePages = false;
    std::atomic<bool> stopRequested{false};
    // Time the reader waited for lines and the workers for room (guarded by mutex).
    qint64 readerWaitNs = 0, workerWaitNs = 0;
    // The reading thread's answer about unknown data, as it last told it: it is only
    // ever set once, from unset.
    std::atomic<quint8> unknownDataAnswer{0};
    // The child-status texts of the CSTA records the reading thread has read, as it
    // last told them, with its count of texts set then (see ChildStatusTextsSet).
    std::mutex statusMutex;
    QHash<QByteArray, QString> statusTexts;
    std::atomic<int> statusTextsSet{0};

    // The reader's side; only its thread touches these.
    size_t current = 0;
    size_t line = 0;
    TChunk *chunk = nullptr; // current once ready
    // Builds the records of the chunks the reader fills itself.
    std::unique_ptr<TGedReadContext> readerBuilder;

    TState(const QByteArray &d, TCharacterSet e) : data(d), encoding(e) {}

    void work()
    {
        std::unique_ptr<TGedReadContext> builder;
        for (;;) {
            size_t k;
            {
                std::unique_lock lock(mutex);
                if (stopping || nextToTake >= chunks.size()) return;
                k = nextToTake++;
                if (!(stopping || k < reading + window)) {
                    const auto since = std::chrono::steady_clock::now();
                    roomOf(k).wait(lock, [&] { return stopping || k < reading + window; });
                    workerWaitNs += (std::chrono::steady_clock::now() - since).count();
                }
                if (stopping) return;
            }
            adoptSpare(chunks[k], takeSpare());
            fill(chunks[k]);
            if (tree) buildRecords(chunks[k], builder, true);
            {
                std::lock_guard lock(mutex);
                chunks[k].ready = true;
            }
            readyChanged.notify_all();
        }
    }

    // The buffers of a chunk the reader has passed, if any.
    std::optional<TBuffers> takeSpare()
    {
        std::lock_guard lock(mutex);
        if (spare.empty()) return std::nullopt;
        std::optional<TBuffers> b(std::move(spare.back()));
        spare.pop_back();
        return b;
    }

    // Gives the chunk those buffers, emptied here, not under the lock: what the records of
    // the chunk before deferred is freed on the way.
    static void adoptSpare(TChunk &c, std::optional<TBuffers> &&spared)
    {
        if (!spared) return;
        TBuffers &b = *spared;
        b.lines.clear();
        b.tags.clear();
        b.values.clear();
        b.parsed.clear();
        b.builds.clear();
        c.builds = std::move(b.builds);
        c.lines = std::move(b.lines);
        c.tags = std::move(b.tags);
        c.values = std::move(b.values);
        c.parsed = std::move(b.parsed);
    }

    // Splits the chunk's bytes into lines as ReadLine and the 8-bit line reader do.
    void fill(TChunk &c)
    {
        const char *const base = data.constData();
        const qint64 size = data.size();
        const char *p = base + c.begin;
        const char *const end = base + c.end;
        // A line split in place gets terminators written into it: a copy, with room
        // for the zero after it.
        std::vector<char> raw(size_t(std::min<qint64>(end - p, TLineReader::MaxLineLength)) + 1);
        const char *start = p;
        // The line offset at which the progress shown reaches its next percent.
        qint64 nextPercentAt = -1;
        quint8 percent = 0;
        // The tag code of the last line at each level: the parents of a line, as far as
        // the chunk shows them (0: not known).
        quint8 tagCodes[100] = {};
        QByteArray carry, carryNext; // see TakeGEDCOMCutCharacter
        if (&c == &chunks.front()) carry = firstCarry;
        try {
            reserveFor(c.end - c.begin, c.lines, c.tags, c.values, c.parsed);
            while (p != end) {
                start = p;
                p = FindLineEnd(p, end);
                if (p - start > TLineReader::MaxLineLength)
                    throw std::runtime_error(
                        QStringLiteral("A line is longer than %1 bytes; this is no GEDCOM file")
                            .arg(TLineReader::MaxLineLength)
                            .toStdString());
                const qsizetype length = p - start;
                std::memcpy(raw.data(), start, size_t(length));
                raw[size_t(length)] = '\0';
                while (p != end && isLineEnd(*p))
                    ++p;
                TSplit8BitLine split = Split8BitLine(raw.data(), length, encoding);
                // A character cut in two by a CONC line is decoded whole there, as the
                // reader on one thread does it; a chunk ends before a record line.
                const bool carried = !carry.isEmpty();
                if (carried) {
                    carry.append(split.rest, split.restLength);
                    split.rest = carry.constData();
                    split.restLength = carry.size();
                }
                if (const qsizetype cut = GEDCOMCutCharacter(encoding, split);
                    cut > 0 && GEDCOMConcLineAt(p, end, GEDCOMConcLevelAfter(split)) == 1)
                    TakeGEDCOMCutCharacter(split, cut, carryNext);
                TLine l;
                l.offset = start - base;
                if (l.offset >= nextPercentAt) {
                    percent =
                        quint8(std::clamp<qint64>((l.offset * 100 + size / 2) / size, 0, 100));
                    // The first offset with the percent after it: (o * 100 + size / 2) / size
                    // reaches percent + 1 from o = ceil(((percent + 1) * size - size / 2) / 100).
                    nextPercentAt = percent >= 100 ? std::numeric_limits<qint64>::max()
                                                   : ((percent + 1) * size - size / 2 + 99) / 100;
                }
                l.percent = percent;
                l.level = split.level;
                l.tagCode = split.tagCode;
                l.tagAt = quint32(c.tags.size());
                l.tagLength = quint32(split.tag.size());
                // Zero-terminated, as a tag split in place is.
                c.tags.insert(c.tags.end(), split.tag.begin(), split.tag.end());
                c.tags.push_back('\0');
                l.valueAt = qsizetype(c.values.size());
                // The decoders end the text with a zero of their own.
                c.values.resize(c.values.size() + size_t(split.restLength) + 1);
                TLineDecodeFaults faults;
                l.valueLength = DecodeGEDCOMLineText(encoding, split.rest,
                                                     c.values.data() + l.valueAt,
                                                     split.restLength, faults);
                l.notUtf8 = quint16(std::min<qsizetype>(faults.notUtf8, 0xFFFF));
                l.nul = quint16(std::min<qsizetype>(faults.nul + split.dropped, 0xFFFF));
                if (carried) carry.resize(0);
                if (!carryNext.isEmpty()) carry.swap(carryNext);
                c.values.resize(size_t(l.valueAt + l.valueLength));
                c.values.push_back(0); // zero-terminated, as the reader's buffer is
                const bool levelKnown = l.level >= 0 && l.level < int(std::size(tagCodes));
                if (levelKnown) tagCodes[l.level] = l.tagCode;
                if (ReadsGEDCOMValueAhead(l.tagCode)) {
                    // The value as ReadGEDCOMLine gives it: a doubled "@" undone.
                    QStringView value(c.values.data() + l.valueAt, l.valueLength);
                    if (BeginsWith(value, u"@@")) value = value.sliced(1);
                    const quint8 parent = levelKnown && l.level > 0 ? tagCodes[l.level - 1] : 0;
                    l.parsedAt = qint32(c.parsed.size());
                    ParseGEDCOMLineValue(l.tagCode, parent, value, c.parsed.emplace_back());
                }
                if (!c.lines.empty()) {
                    TLine &before = c.lines.back();
                    before.concAfter = qint8(
                        GEDCOMConcAhead(start, base + blockEndFor(l.offset), before.level + 1));
                }
                c.lines.push_back(l);
            }
        } catch (const std::exception &e) {
            c.error = e.what();
            c.errorAt = qsizetype(c.lines.size());
            c.errorOffset = start - base;
        } catch (...) {
            c.error = "The file could not be split into lines";
            c.errorAt = qsizetype(c.lines.size());
            c.errorOffset = start - base;
        }
    }

    // The lines of one record of a chunk, then a level-0 line for the next record.
    class TFeed : public IGEDCOMLineFeed
    {
    public:
        TFeed(const TState &s, const TChunk &c, size_t first, size_t end)
            : state(s), chunk(c), at(first), end(end)
        {
        }
        void Next(TGEDCOMLine &line) override
        {
            if (at >= end) {
                ++past;
                line = TGEDCOMLine{0, tagTRLR, QByteArrayView("TRLR"), QStringView()};
                return;
            }
            const TLine &l = chunk.lines[at++];
            line.level = l.level;
            line.tagCode = l.tagCode;
            line.tag = QByteArrayView(chunk.tags.data() + l.tagAt, l.tagLength);
            line.value = QStringView(chunk.values.data() + l.valueAt, l.valueLength);
            line.parsed = l.parsedAt >= 0 ? &chunk.parsed[size_t(l.parsedAt)] : nullptr;
            line.notUtf8 = l.notUtf8;
            line.nul = l.nul;
        }
        int NextIsConc(int level) const override
        {
            if (at > 0 && at <= chunk.lines.size()) {
                const TLine &given = chunk.lines[at - 1];
                if (given.concAfter != -2 && level == given.level + 1) return given.concAfter;
            }
            const qint64 from = at < chunk.lines.size() ? chunk.lines[at].offset : chunk.end;
            return GEDCOMConcAhead(state.data.constData() + from,
                                   state.data.constData() + state.blockEndFor(from), level);
        }
        int NextLevel() const override
        {
            if (at >= end) return -1;
            const TLine &l = chunk.lines[at];
            return l.notUtf8 || l.nul ? -1 : l.level;
        }
        // Lines asked for past the record's end.
        int past = 0;

    private:
        const TState &state;
        const TChunk &chunk;
        size_t at;
        size_t end;
    };

    // Builds the persons, families, note and media records of a filled chunk with their
    // readers, each as far as it needs nothing but its own lines: the reader takes them
    // over in file order. A record is built only when its end is seen in the chunk.
    // A worker's records go to a heap of its own, grown ahead of them (reserveHeap). The
    // reader's heap is the program's main heap, which grows in large steps anyway:
    // stepping it on as well only makes pages resident that the read may never fill.
    void buildRecords(TChunk &c, std::unique_ptr<TGedReadContext> &builder, bool ownHeap)
    {
        thread_local TRecordBuiltAhead made;
        if (ownHeap) reserveHeap();
        const size_t n = c.lines.size();
        // The chunk's last record ends with it, as the line after it tells.
        const bool toEnd = c.errorAt < 0 && recordStartsAt(c.end);
        for (size_t i = 0; i < n && !stopRequested.load(std::memory_order_relaxed);) {
            if (c.lines[i].level != 0) {
                ++i;
                continue;
            }
            // A level skipped or a line the reader logs: its parents and the log are
            // the reading thread's.
            bool plain = true;
            int maxLevel = 0;
            size_t j = i + 1;
            for (int before = 0; j < n && c.lines[j].level != 0; ++j) {
                const TLine &l = c.lines[j];
                if (l.level > before + 1 || l.notUtf8 > 0 || l.nul > 0) plain = false;
                before = l.level;
                maxLevel = std::max(maxLevel, l.level);
            }
            const quint8 kind = c.lines[i].tagCode;
            const bool built =
                kind == tagINDI || kind == tagFAM || kind == tagNOTE || kind == tagOBJE;
            if (plain && built && (j < n || toEnd) &&
                maxLevel < TGedReadContext::PathLevels) {
                if (!builder) {
                    builder = std::make_unique<TGedReadContext>();
                    builder->tree = tree;
                    builder->encoding = encoding;
                    builder->IndiSchemaTags = indiSchemaTags;
                    builder->FamSchemaTags = famSchemaTags;
                }
                TBuiltRecord &b = c.builds.built.emplace_back();
                b.first = i;
                b.count = j - i;
                b.maxLevel = maxLevel;
                made.stamp = stamp;
                buildRecord(c, b, *builder, made, kind);
                if (!made.made.empty()) populateHeapAhead(std::uintptr_t(made.made.back()));
            }
            i = j;
        }
        if (!c.builds.made.empty() && c.builds.made.back())
            heapRecent = std::uintptr_t(c.builds.made.back());
    }

    // The span of one of the allocator's thread heaps: a record beyond the one the
    // last step reserved in is in a heap of its own.
    static constexpr std::uintptr_t kHeapSpan = std::uintptr_t(64) << 20;
    // Where a worker's heap has grown to, told by the last record it made.
    static thread_local std::uintptr_t heapRecent;
    static thread_local std::uintptr_t heapReservedEnd;
    static thread_local std::uintptr_t heapPopulatedEnd;

    // Grows the worker's heap ahead of the records it builds, in large steps (a
    // chunk's records take a few hundred kilobytes), each once the heap has nearly
    // reached the last: every step marks the end of the heap a step ahead, and a
    // large page touched that early could no longer be one.
    void reserveHeap() const
    {
        constexpr std::uintptr_t kStep = std::uintptr_t(16) << 20;
        const bool sameHeap =
            heapReservedEnd != 0 &&
            (heapRecent & ~(kHeapSpan - 1)) == ((heapReservedEnd - 1) & ~(kHeapSpan - 1));
        if (heapRecent != 0 && sameHeap && heapRecent + kStep / 4 < heapReservedEnd) return;
        if (const std::uintptr_t end = zolt::reserveThreadHeap(kStep, largePages))
            heapReservedEnd = end;
    }

    // Makes the worker's heap resident a little ahead of the record made last (recent)
    // in one go, rather than a fault per small page: on a virtual machine each fault
    // is a trip through the host. A little only: what is resident and unused when the
    // read ends stays so.
    void populateHeapAhead(std::uintptr_t recent) const
    {
        constexpr std::uintptr_t kAhead = std::uintptr_t(64) << 10;
        if (recent == 0 || heapReservedEnd == 0) return;
        const auto span = [](std::uintptr_t at) { return at & ~(kHeapSpan - 1); };
        // Only within the heap the last step reserved in.
        if (span(recent) != span(heapReservedEnd - 1)) return;
        if (span(heapPopulatedEnd - 1) != span(recent)) heapPopulatedEnd = 0;
        if (recent + kAhead / 2 < heapPopulatedEnd) return;
        const std::uintptr_t from = std::max(heapPopulatedEnd, recent);
        const std::uintptr_t to = std::min(recent + kAhead, heapReservedEnd);
        if (to > from && zolt::populateHeapRange(from, to)) heapPopulatedEnd = to;
    }

    // Whether the line at a line start is a level-0 line (or the file ends there), as
    // the line splitter reads it.
    bool recordStartsAt(qint64 at) const
    {
        const qint64 size = data.size();
        if (at >= size) return true;
        if (!levelZeroAt(data.constData(), size, at)) return false;
        qint64 end = at;
        while (end < size && !isLineEnd(data[end]) && end - at <= TLineReader::MaxLineLength)
            ++end;
        if (end - at > TLineReader::MaxLineLength) return false;
        QByteArray raw(data.constData() + at, end - at);
        return Split8BitLine(raw, encoding).level == 0;
    }

    void buildRecord(TChunk &c, TBuiltRecord &b, TGedReadContext &w, TRecordBuiltAhead &made,
                     quint8 kind)
    {
        TFeed feed(*this, c, b.first, b.first + b.count);
        w.feed = &feed;
        w.GEDCOMLineNumber = 0;
        w.pushedBack = false;
        w.replay.clear();
        w.replayAt = 0;
        // Unset, to tell whether the record set them.
        w.linkLevel = -2;
        w.anchorList = nullptr;
        w.anchorAt = -1;
        w.anchorTag = nullptr;
        w.anchorSeen = 0;
        w.eventLevel = -1;
        w.keepNoteLinks = true;
        w.UnknownDataAnswer = unknownDataAnswer.load(std::memory_order_relaxed);
        if (statusTextsSet.load(std::memory_order_acquire) != w.ChildStatusTextsSet) {
            std::lock_guard lock(statusMutex);
            w.ChildStatusTexts = statusTexts;
            w.ChildStatusTextsSet = statusTextsSet.load(std::memory_order_relaxed);
        }
        {
            // The log's room stays with the builder for the next record.
            std::string log = std::move(w.ahead.log);
            static_cast<TGedDeferred &>(w) = {};
            log.clear();
            w.ahead.log = std::move(log);
        }
        made.made.clear();
        made.media.clear();
        made.ownIds.clear();
        made.noteRecord = kind == tagNOTE;
        RecordBuildingAhead = &made;
        try {
            ReadGEDCOMLine(w);
            if (kind == tagINDI)
                ReadGEDCOMIndividual(w, nullptr);
            else if (kind == tagFAM)
                ReadGEDCOMFamily(w, nullptr);
            else if (kind == tagNOTE)
                ReadGEDCOMNote(w);
            else
                ReadGEDCOMObject(w, nullptr);
        } catch (const TBuildAheadStop &) {
            b.failed = true;
        } catch (...) {
            // The reading thread meets the same fault and logs it in its place.
            b.failed = true;
        }
        w.feed = nullptr;
        // The reader took exactly the record's lines; nothing it left needs the file
        // order.
        if (feed.past != 1 || !w.pushedBack || w.replayAt < w.replay.size() ||
            !w.CitedSourceIds.isEmpty() || !w.CitationStandIns.isEmpty() ||
            w.InlineObjectNumber != 1 || w.InlineSourceNumber != 1 || w.EarliestAncestorNote)
            b.failed = true;
        TBuilds &out = c.builds;
        b.madeFrom = quint32(out.made.size());
        out.made.insert(out.made.end(), made.made.begin(), made.made.end());
        b.madeTo = quint32(out.made.size());
        for (TRecord *record : made.made)
            out.madeKinds.push_back(RecordAs<TIndividual>(record) ? TBuilds::Person
                                    : RecordAs<TFamily>(record)   ? TBuilds::Family
                                    : RecordAs<TNote>(record)     ? TBuilds::Note
                                    : RecordAs<TSource>(record)   ? TBuilds::Source
                                    : RecordAs<TTask>(record)     ? TBuilds::Task
                                                                  : TBuilds::Other);
        // Each object with the prefix of the id it was made for; a media record's
        // object, made first, with its own id.
        const bool mediaRecord = kind == tagOBJE && !made.media.empty();
        TStringHashTable *mediaIds = tree->Multimedias.IDhashTable.get();
        const auto keyOf = [mediaIds](const TMultimedia *object) {
            return mediaIds && !object->xref_id.isEmpty() ? mediaIds->Add(object->xref_id, 0)
                                                          : nullptr;
        };
        if (mediaRecord)
            b.media.push_back({made.media.front(), QByteArray(), keyOf(made.media.front())});
        for (TMultimedia *object : made.media) {
            if (mediaRecord && object == made.media.front()) continue;
            const auto &ids = w.ahead.inlineObjectIds;
            const auto id = std::find_if(ids.cbegin(), ids.cend(), [object](const auto &id) {
                return id.second == object->xref_id;
            });
            if (id == ids.cend()) b.failed = true;
            b.media.push_back({object, id == ids.cend() ? QByteArray() : id->first, keyOf(object)});
        }
        if (made.media.size() != size_t(w.ahead.inlineObjectIds.size()) + (mediaRecord ? 1 : 0))
            b.failed = true;
        // The log goes with the chunk: a record that deferred nothing else keeps no copy.
        b.logAt = out.log.size();
        b.logSize = w.ahead.log.size();
        out.log.append(w.ahead.log);
        std::string log = std::move(w.ahead.log);
        log.clear();
        if (!w.Empty()) {
            b.deferredAt = qint32(out.deferred.size());
            out.deferred.push_back(std::move(static_cast<TGedDeferred &>(w)));
        }
        w.ahead.log = std::move(log);
        if (b.failed) {
            w.CitedSourceIds.clear();
            w.CitationStandIns.clear();
            w.InlineObjectNumber = w.InlineSourceNumber = 1;
            w.EarliestAncestorNote = nullptr;
            w.replay.clear();
            w.replayAt = 0;
            RecordBuildingAhead = nullptr;
            return;
        }
        RecordBuildingAhead = nullptr;
        b.idsFrom = quint32(out.ownIds.size());
        out.ownIds.insert(out.ownIds.end(), made.ownIds.begin(), made.ownIds.end());
        b.idsTo = quint32(out.ownIds.size());
        b.linkSet = w.linkLevel != -2;
        if (b.linkSet) {
            b.linkLevel = w.linkLevel;
            b.linkCode = w.linkCode;
            b.linkAt = out.linkValues.size();
            b.linkSize = size_t(w.linkValue.size()) * sizeof(char16_t);
            out.linkValues.append(reinterpret_cast<const char *>(w.linkValue.constData()),
                                  b.linkSize);
        }
        b.anchorSet = w.anchorList != nullptr;
        b.anchorList = w.anchorList;
        b.anchorAt = w.anchorAt;
        b.anchorTag = w.anchorTag;
        b.anchorSeen = w.anchorSeen;
        b.levelsAt = out.levelTagCodes.size();
        out.levelTagCodes.insert(out.levelTagCodes.end(), w.levelTagCodes + 1,
                                 w.levelTagCodes + 1 + b.maxLevel);
    }

    // The end of the byte reader's block that holds the byte at.
    qint64 blockEndFor(qint64 at) const
    {
        const qint64 size = data.size();
        return at < blockBase ? size
                              : std::min(size, at - (at - blockBase) % TLineReader::BlockSize +
                                                   TLineReader::BlockSize);
    }

    // Waits for the reader's current chunk; none past the last.
    TChunk *currentChunk()
    {
        if (chunk) return chunk;
        if (current >= chunks.size()) return nullptr;
        std::unique_lock lock(mutex);
        while (!chunks[current].ready) {
            // Where records are built, the reader has far less to do than a worker:
            // rather than wait, it fills and builds the next chunk no worker has taken.
            if (tree && nextToTake < chunks.size() && nextToTake < reading + window) {
                TChunk &c = chunks[nextToTake++];
                lock.unlock();
                adoptSpare(c, takeSpare());
                fill(c);
                buildRecords(c, readerBuilder, false);
                lock.lock();
                c.ready = true;
                continue;
            }
            const auto since = std::chrono::steady_clock::now();
            readyChanged.wait(lock);
            readerWaitNs += (std::chrono::steady_clock::now() - since).count();
        }
        chunk = &chunks[current];
        return chunk;
    }

    // Moves the reader to the next chunk. The one before the chunk left is freed: the
    // views of the line last given, and of the one pushed back, may still be in use.
    void advance()
    {
        if (current >= 1) {
            TChunk &old = chunks[current - 1];
            discardUntaken(old);
            // Here, not on the worker that takes the buffers next: the values read
            // ahead share their texts with the records built from them.
            old.parsed.clear();
            TBuffers b{std::move(old.lines), std::move(old.tags), std::move(old.values),
                       std::move(old.parsed), std::move(old.builds)};
            old.lines = {};
            old.tags = {};
            old.values = {};
            old.parsed = {};
            old.builds = {};
            std::lock_guard lock(mutex);
            spare.push_back(std::move(b));
        }
        ++current;
        line = 0;
        chunk = nullptr;
        // Workers are at this chunk or later, and NextIsConc and the byte reader look
        // no further back than the start of a block.
        if (releasable && current < chunks.size())
            releasable->ReleaseBefore(chunks[current].begin - TLineReader::BlockSize);
        {
            std::lock_guard lock(mutex);
            reading = current;
        }
        roomOf(current + window - 1).notify_all();
    }

    void stop()
    {
        stopRequested = true;
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        for (std::condition_variable &room : roomFor)
            room.notify_all();
        for (std::thread &t : threads)
            t.join();
        threads.clear();
    }
};

thread_local std::uintptr_t TGEDCOMLineSource::TState::heapRecent = 0;
thread_local std::uintptr_t TGEDCOMLineSource::TState::heapReservedEnd = 0;
thread_local std::uintptr_t TGEDCOMLineSource::TState::heapPopulatedEnd = 0;

TGEDCOMLineSource::TGEDCOMLineSource(const QByteArray &data, qint64 blockBase, qint64 from,
                                     TCharacterSet encoding, int workers, qint64 chunkBytes,
                                     zolt::TReleasableBytes *releasable,
                                     const TGedReadContext *buildFor, const QByteArray &carry)
    : state(std::make_unique<TState>(data, encoding)), blockBase(blockBase), resumeOffset(from)
{
    state->releasable = releasable;
    state->firstCarry = carry;
    if (buildFor && buildFor->tree) {
        state->tree = buildFor->tree;
        state->indiSchemaTags = buildFor->IndiSchemaTags;
        state->famSchemaTags = buildFor->FamSchemaTags;
        state->stamp = buildFor->tree->LoadingStamp();
        state->unknownDataAnswer = buildFor->UnknownDataAnswer;
        state->largePages = true;
        // The reader's own heap as the last read left it is no guide to this one.
        TState::heapRecent = TState::heapReservedEnd = TState::heapPopulatedEnd = 0;
    }
    state->blockBase = blockBase;
    const qint64 size = data.size();
    const char *bytes = data.constData();
    chunkBytes = std::max<qint64>(chunkBytes, 1);
    // Chunks whose records are built stay with the reader longer, and every worker
    // has one: smaller ones keep the memory they take while in flight small, and a
    // chunk held up (its worker descheduled, its records larger than most) then holds
    // the reader, and the workers past it, up for a shorter while. A large file's long
    // window (below) keeps the workers going past such a chunk anyway: there, larger
    // chunks spare the reader the steps from one chunk to the next.
    if (state->tree)
        chunkBytes = std::min(chunkBytes, size >= kLargeFileBytes ? kLargeFileChunkBytes
                                                                  : kBuiltChunkBytes);
    // Cut at record starts, chunks are no smaller than chunkBytes but the last.
    state->chunks.reserve(size_t(std::max<qint64>(size - from, 0) / chunkBytes + 1));
    for (qint64 at = from; at < size;) {
        qint64 end = lineStartFrom(bytes, size, std::min(size, at + chunkBytes) - 1);
        // At the start of a record: a worker then sees whole records.
        while (end < size && !levelZeroAt(bytes, size, end))
            end = lineStartFrom(bytes, size, end);
        TChunk c;
        c.begin = at;
        c.end = end;
        state->chunks.push_back(std::move(c));
        at = end;
    }
    workers = std::max(1, workers);
    // A chunk's lines take several times its bytes: the window is kept to about half
    // a megabyte of the file whatever the thread count. Workers fill chunks several
    // times faster than the records are built from them, so a few suffice.
    state->window = std::clamp<size_t>(size_t((qint64(1) << 19) / chunkBytes), 2, size_t(workers) + 2);
    // Building the persons of a chunk takes a worker longer than the reader takes to
    // adopt them: every worker needs a chunk of its own, and so does the reader, which
    // builds chunks too while it would wait.
    // The window is measured in bytes of the file, so that smaller chunks keep as
    // much work in flight in as much memory: a chunk per worker and three besides, of
    // 64 KiB each.
    if (state->tree) {
        const size_t least = size_t(workers) + 3;
        state->window = std::clamp<size_t>(
            size_t(qint64(least) * kWindowBytesPerChunk / chunkBytes), least, least * 4);
    }
    // In a large file the chunks in flight are little against the tree: a longer
    // window lets the workers build on past a chunk whose worker is held up (on a busy
    // machine, by the scheduler) rather than all wait for it.
    if (state->tree && size >= kLargeFileBytes)
        state->window = std::max<size_t>(
            state->window, size_t(std::min<qint64>(kLargeFileWindowBytes / chunkBytes, 256)));
    // Where the workers build the records, the buffers of the chunks in flight are
    // taken here, from this thread's heap: once the read is over, the records are
    // linked on this thread, which takes their memory up again, where a worker's heap
    // would only hold it. Capacity not used is not made resident (this thread's heap
    // is then not made resident ahead). A worker grows a buffer for a chunk larger
    // than most.
    state->roomFor = std::vector<std::condition_variable>(state->window + size_t(workers) + 1);
    if (state->tree) {
        state->spare.resize(state->window + 2);
        for (TState::TBuffers &b : state->spare)
            TState::reserveFor(chunkBytes + chunkBytes / 4, b.lines, b.tags, b.values, b.parsed);
    }
    try {
        for (int i = 0; i < workers && i < int(state->chunks.size()); ++i)
            state->threads.emplace_back([s = state.get()] { s->work(); });
    } catch (...) {
        state->stop();
        throw;
    }
}

TGEDCOMLineSource::~TGEDCOMLineSource()
{
    state->stop();
    for (TChunk &c : state->chunks)
        discardUntaken(c);
}

namespace
{

// The log lines of a record built ahead, numbered as the lines of the file. A log
// that fails is given up, as the reader's driver does, rather than ending the read.
void writeLog(TGedReadContext &context, std::string_view log)
{
    if (!context.importLog) return;
    QByteArray &bytes = context.logBuffer;
    // All lines of the record in one piece: the number prefixed to each.
    qsizetype room = 0;
    ForEachAheadLogLine(log, [&room](int, std::string_view text) { room += 32 + qsizetype(text.size()); });
    if (bytes.size() < room) bytes.resize(room);
    char *const begin = bytes.data();
    char *p = begin;
    ForEachAheadLogLine(log, [&](int line, std::string_view text) {
        std::memcpy(p, "Line #", 6);
        p = std::to_chars(p + 6, p + 26, context.GEDCOMLineNumber + line - 1).ptr;
        *p++ = ':';
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    });
    const qsizetype length = p - begin;
    if (context.importLog->write(begin, length) != length) {
        qWarning("GEDCOM import log disabled: Cannot write the import log: %s",
                 qPrintable(context.importLog->errorString()));
        context.importLog = nullptr;
    }
}

} // namespace

bool TGEDCOMLineSource::TakeBuiltRecord(TGedReadContext &context)
{
    TState &s = *state;
    s.unknownDataAnswer.store(context.UnknownDataAnswer, std::memory_order_relaxed);
    if (context.ChildStatusTextsSet != s.statusTextsSet.load(std::memory_order_relaxed)) {
        std::lock_guard lock(s.statusMutex);
        s.statusTexts = context.ChildStatusTexts;
        s.statusTextsSet.store(context.ChildStatusTextsSet, std::memory_order_release);
    }
    TChunk *c = s.chunk;
    if (!c || s.line == 0 || c->builtTaken >= c->builds.built.size()) return false;
    // The line given last, not one given again from lines read ahead.
    const size_t given = s.line - 1;
    const TLine &l = c->lines[given];
    // The line from the chunk, or the same line given again: the reader of the record
    // before read ahead of its end, and the line read last is given last.
    const bool fromChunk = context.line.tag.constData() == c->tags.data() + l.tagAt;
    const bool givenAgain =
        !fromChunk && context.replay.isEmpty() && !context.pushedBack &&
        context.line.tag.constData() == context.replayed.tag.constData() &&
        context.line.level == 0 && l.level == 0 &&
        context.line.tag == QByteArrayView(c->tags.data() + l.tagAt, l.tagLength);
    if (!fromChunk && !givenAgain) return false;
    TBuilds &builds = c->builds;
    while (c->builtTaken < builds.built.size() && builds.built[c->builtTaken].first < given)
        discardBuilt(builds, builds.built[c->builtTaken++]);
    if (c->builtTaken >= builds.built.size() || builds.built[c->builtTaken].first != given)
        return false;
    TBuiltRecord &b = builds.built[c->builtTaken++];
    TGedDeferred none;
    TGedDeferred &d = b.deferredAt >= 0 ? builds.deferred[size_t(b.deferredAt)] : none;
    // Read with child-status texts that the CSTA records read since have changed.
    for (const auto &[id, text] : std::as_const(d.ahead.childStatusTexts))
        if (context.ChildStatusTexts.value(id) != text) b.failed = true;
    if (b.failed) {
        discardBuilt(builds, b);
        return false;
    }
    for (const auto &[id, text] : std::as_const(d.ahead.childStatusTexts))
        (text.isEmpty() ? context.ChildStatusesMissed : context.ChildStatusesUsed).insert(id);

    TFamTree &tree = *context.tree;
    // The file's line numbers of the record's lines from its first line (1 in the build).
    const int lineBase = context.GEDCOMLineNumber - 1;
    const int notesBefore = int(tree.Notes.size());
    const int linksBefore = int(context.PendingKeptLinks.size());
    if (b.logSize > 0) writeLog(context, std::string_view(builds.log).substr(b.logAt, b.logSize));
    PassGEDCOMLines(context, int(b.count) - 1);
    s.line = given + b.count;
    // The note the EARL Y lines share, made here at its first use, where the record's
    // first such line came.
    const bool earliestMade = d.ahead.earliestStandIn && !context.EarliestAncestorNote;
    const quint32 earliestAt = earliestMade ? b.madeFrom + quint32(d.ahead.earliestMade) : 0;
    for (quint32 i = b.madeFrom; i <= b.madeTo; ++i) {
        if (earliestMade && i == earliestAt)
            context.EarliestAncestorNote = MakeEarliestAncestorNote(&tree);
        if (i == b.madeTo) break;
        TRecord *record = std::exchange(builds.made[i], nullptr);
        switch (builds.madeKinds[i]) {
        case TBuilds::Person:
            MakeRoomApartForLargeList(tree.INDIviduals);
            tree.INDIviduals.append(static_cast<TIndividual *>(record));
            break;
        case TBuilds::Family:
            tree.FAMilies.append(static_cast<TFamily *>(record));
            break;
        case TBuilds::Note:
            MakeRoomApartForLargeList(tree.Notes);
            tree.Notes.append(static_cast<TNote *>(record));
            break;
        case TBuilds::Source:
            tree.SOURces.append(static_cast<TSource *>(record));
            break;
        case TBuilds::Task:
            tree.TASKs.append(static_cast<TTask *>(record));
            break;
        case TBuilds::Other:
            break;
        }
    }
    for (TSource *source : std::as_const(d.ahead.inlineSources))
        source->XREFprepare("INLINESOURCE" + QByteArray::number(context.InlineSourceNumber++));
    if (d.ahead.homePerson) tree.SetHomeIndividual(d.ahead.homePerson);
    if (TNote *standIn = std::exchange(d.ahead.earliestStandIn, nullptr)) {
        d.ahead.earliestHolder->ReplaceNote(standIn, context.EarliestAncestorNote);
        delete standIn;
    }
    for (quint32 i = b.idsFrom; i < b.idsTo; ++i)
        builds.ownIds[i].first->setPtr(builds.ownIds[i].second);
    // The media objects numbered as they would have been here.
    for (TBuiltRecord::TMedium &medium : b.media) {
        TMultimedia *object = std::exchange(medium.object, nullptr);
        tree.Multimedias.append(object);
        if (medium.prefix.isEmpty()) {
            // A media record's object: its id is the one read.
            if (medium.key) medium.key->setPtr(object);
            continue;
        }
        TStringHashTable *ids = tree.Multimedias.IDhashTable.get();
        TStringHashTableEntry *key = medium.key || !ids ? medium.key : ids->Add(object->xref_id, 0);
        // The prefix and the number, made in one piece.
        char digits[16];
        const auto number = std::to_chars(digits, digits + sizeof digits, context.InlineObjectNumber++);
        QByteArray id(medium.prefix.size() + (number.ptr - digits), Qt::Uninitialized);
        std::memcpy(id.data(), medium.prefix.constData(), size_t(medium.prefix.size()));
        std::memcpy(id.data() + medium.prefix.size(), digits, size_t(number.ptr - digits));
        object->xref_id = std::move(id);
        if (ids) context.InlineObjectKeys.emplaceBack(key, ids->AddPointer(object->xref_id, object));
    }
    // Lists of the build are changed only where they hold something: a list's
    // non-const begin() gives an empty one a block of its own, a cost on every record.
    if (!d.ahead.citedSourceIds.isEmpty())
        for (auto &[entry, key] : d.ahead.citedSourceIds)
            if (!entry->ptr() && !context.CitedSourceIds.contains(entry))
                context.CitedSourceIds.insert(entry, std::move(key));
    if (d.ahead.quay1or3) tree.GEDSource.hasQUAY1or3 = true;
    if (d.ahead.marc) tree.GEDSource.hasMARC = true;
    if (d.ahead.mars) tree.GEDSource.hasMARS = true;
    if (d.ahead.askedUnknownData && context.UnknownDataAnswer == 0)
        AskConvertUnknownToNotes(context);
    s.unknownDataAnswer.store(context.UnknownDataAnswer, std::memory_order_relaxed);
    for (const auto &[number, note] : std::as_const(d.ahead.noteGuards))
        GuardKeptNote(number, note, &tree);
    // The notes of places given to their place records, as the reader would have
    // given them. A redundant one had gone before the notes made after it were: it
    // goes at the end, once what the record made is filed (its holders are told).
    QList<std::tuple<TNote *, TNote *, int>> redundantPlaceNotes;
    for (const auto &[note, place, pending] : std::as_const(d.ahead.placeNotes))
        if (TNote *kept = GiveGEDCOMNoteToPlace(tree, place, note))
            redundantPlaceNotes.append({note, kept, pending});
    // Each numbered in the read as its lines are marked in the build (from 1).
    for (const TPendingUnknownNote &p : std::as_const(d.PendingUnknownNotes))
        if (p.into)
            for (TKeptLine &line : *p.into)
                if (line.pending > 0 && line.pending < kPendingMarkAhead) line.pending |= kPendingMarkAhead;
    for (qsizetype i = 0; i < d.PendingUnknownNotes.size(); ++i) {
        TPendingUnknownNote &p = d.PendingUnknownNotes[i];
        // Its place among the tree's notes: the notes the record made before it.
        int notes = notesBefore;
        for (quint32 m = b.madeFrom; m < b.madeTo && m < b.madeFrom + quint32(p.treeNotes); ++m)
            if (builds.madeKinds[m] == TBuilds::Note) ++notes;
        if (earliestMade && i >= d.ahead.earliestPending) ++notes;
        for (const auto &[note, kept, pending] : std::as_const(redundantPlaceNotes))
            if (i >= pending) --notes;
        TakePendingUnknownNote(context, std::move(p), quint32(i + 1) | kPendingMarkAhead, notes,
                               linksBefore);
    }
    context.UnknownDataNotes += d.UnknownDataNotes;
    context.SkippedLineCount += d.SkippedLineCount;
    context.AttendeeLinks |= d.AttendeeLinks;
    context.Associations |= d.Associations;
    context.KeptTargets.append(std::move(d.KeptTargets));
    // The guards are made on the context's copies: the build's lists go back to the
    // workers.
    MakeRoomApartForLargeList(context.PendingKeptLinks, d.PendingKeptLinks.size());
    for (qsizetype i = 0; i < d.PendingKeptLinks.size(); ++i)
        TakeGEDCOMLinkHolder(context, context.PendingKeptLinks.emplaceBack(std::move(d.PendingKeptLinks[i])),
                             d.AheadLinkHolders.value(i));
    for (const auto &[i, note] : std::as_const(d.AheadNotesBelow))
        context.PendingKeptLinks[linksBefore + i].notesBelow.append(TRecordRef<TNote>(note));
    const qsizetype noteLinksBefore = context.NoteSourceLinks.size();
    if (!d.NoteSourceLinks.isEmpty())
        for (TNoteSourceLink &link : d.NoteSourceLinks) {
            link.lineno += lineBase;
            context.NoteSourceLinks.append(std::exchange(link, {}));
        }
    for (const auto &[note, kept, pending] : std::as_const(redundantPlaceNotes)) {
        // Citations found inside the redundant note now travel with the kept one.
        for (qsizetype i = noteLinksBefore; i < context.NoteSourceLinks.size(); ++i)
            if (context.NoteSourceLinks[i].note == note) context.NoteSourceLinks[i].note = kept;
        delete note;
    }
    if (!d.ahead.freedNotes.isEmpty())
        for (TNote *&freed : d.ahead.freedNotes)
            FreeUnlistedRecord(std::exchange(freed, nullptr));
    context.NoteCitationsMarked |= d.NoteCitationsMarked;
    if (b.linkSet) {
        context.linkLevel = b.linkLevel;
        context.linkCode = b.linkCode;
        context.linkValue.resize(qsizetype(b.linkSize / sizeof(char16_t)));
        if (b.linkSize > 0)
            std::memcpy(context.linkValue.data(), builds.linkValues.data() + b.linkAt, b.linkSize);
    }
    if (b.anchorSet) {
        context.anchorList = b.anchorList;
        context.anchorAt = b.anchorAt;
        context.anchorTag = b.anchorTag;
        context.anchorSeen = b.anchorSeen;
    }
    std::copy_n(builds.levelTagCodes.begin() + qsizetype(b.levelsAt), b.maxLevel,
                context.levelTagCodes + 1);
    context.levelTagTop = std::max(context.levelTagTop, b.maxLevel);
    ++builtTaken;
    // The reader ends so: the next record's line read and pushed back.
    ReadGEDCOMLine(context);
    PushBackGEDCOMLine(context);
    return true;
}

int TGEDCOMLineSource::Next(TCharacterSet encoding, TGEDCOMLine &line, TLineReader &reader)
{
    TState &s = *state;
    for (;;) {
        TChunk *c = s.currentChunk();
        if (!c) return 0;
        if (s.line == size_t(c->errorAt)) {
            reader.failed = true;
            throw std::runtime_error(c->error);
        }
        if (s.line >= c->lines.size()) {
            s.advance();
            continue;
        }
        const TLine &l = c->lines[s.line];
        if (encoding != s.encoding) {
            resumeOffset = l.offset;
            return -1;
        }
        ++s.line;
        line.level = l.level;
        line.tagCode = l.tagCode;
        line.tag = QByteArrayView(c->tags.data() + l.tagAt, l.tagLength);
        line.value = QStringView(c->values.data() + l.valueAt, l.valueLength);
        line.parsed = l.parsedAt >= 0 ? &c->parsed[size_t(l.parsedAt)] : nullptr;
        line.notUtf8 = l.notUtf8;
        line.nul = l.nul;
        reader.percent = l.percent;
        return 1;
    }
}

int TGEDCOMLineSource::NextLevel(TCharacterSet encoding) const
{
    const TState &s = *state;
    const TChunk *c = s.chunk;
    if (encoding != s.encoding || !c || s.line >= c->lines.size()) return -1;
    const TLine &l = c->lines[s.line];
    return l.notUtf8 || l.nul ? -1 : l.level;
}

int TGEDCOMLineSource::NextIsConc(TCharacterSet encoding, int level) const
{
    if (encoding == TCharacterSet::UnicodeHL || encoding == TCharacterSet::UnicodeLH) return -1;
    const TState &s = *state;
    // The next line's first byte: of the line itself, of the one the workers could not
    // read, or past the chunk.
    qint64 at = s.data.size();
    if (const TChunk *c = s.chunk) {
        if (s.line < c->lines.size()) {
            // Worked out by the worker, for the level the line given last asks it at.
            if (s.line > 0) {
                const TLine &given = c->lines[s.line - 1];
                if (given.concAfter != -2 && level == given.level + 1) return given.concAfter;
            }
            at = c->lines[s.line].offset;
        } else if (c->errorAt >= 0) {
            at = c->errorOffset;
        } else {
            at = c->end;
        }
    } else if (s.current < s.chunks.size()) {
        at = s.chunks[s.current].begin;
    }
    return GEDCOMConcAhead(s.data.constData() + at, s.data.constData() + s.blockEndFor(at), level);
}

double TGEDCOMLineSource::ReaderWaitMs() const
{
    std::lock_guard lock(state->mutex);
    return double(state->readerWaitNs) / 1e6;
}

double TGEDCOMLineSource::WorkerWaitMs() const
{
    std::lock_guard lock(state->mutex);
    return double(state->workerWaitNs) / 1e6;
}
