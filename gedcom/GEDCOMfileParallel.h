#pragma once

#include "gedcom/GEDCOMfileLines.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct TGedReadContext;
struct TLineReader;

// Calls run on the calling thread and on up to helpers other threads at once, and
// returns once every call has returned; run takes its work from state it shares and
// throws nothing. The other threads are kept waiting a little while for the next such
// call: a read calls this a dozen times in a row, and a thread made anew each time costs
// more than a small share of work.
void RunOnGEDCOMThreads(int helpers, const std::function<void()> &run);

// Runs work(share) for shares 0 .. shares - 1 on up to threads threads, the calling one
// among them. The first exception of a share is thrown here once all have stopped.
template <class Work> void RunGEDCOMShares(int threads, size_t shares, const Work &work)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto run = [&] {
        for (size_t share; (share = next.fetch_add(1)) < shares && !failed;) {
            try {
                work(share);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    const size_t helpers = shares > 1 && threads > 1 ? std::min(size_t(threads), shares) - 1 : 0;
    if (helpers == 0)
        run();
    else
        RunOnGEDCOMThreads(int(helpers), run);
    if (error) std::rethrow_exception(error);
}
// Sorts values and drops repeats: in parts of fewest values at least, each part on a
// thread, the parts merged pairwise after, the pairs of a round each on a thread.
template <class T>
void SortUniqueOnThreads(std::vector<T> &values, int threads, size_t fewest = size_t(1) << 16)
{
    const size_t parts = std::clamp<size_t>(values.size() / std::max<size_t>(fewest, 1), 1,
                                            size_t(std::max(threads, 1)));
    std::vector<size_t> bounds(parts + 1);
    for (size_t i = 0; i <= parts; ++i)
        bounds[i] = values.size() * i / parts;
    const auto at = [&](size_t bound) { return values.begin() + std::ptrdiff_t(bounds[bound]); };
    RunGEDCOMShares(threads, parts, [&](size_t part) { std::sort(at(part), at(part + 1)); });
    std::vector<T> merged(parts > 1 ? values.size() : 0);
    for (size_t width = 1; width < parts; width *= 2) {
        RunGEDCOMShares(threads, (parts + 2 * width - 1) / (2 * width), [&](size_t pair) {
            const size_t from = pair * 2 * width;
            const size_t middle = std::min(from + width, parts);
            const size_t to = std::min(from + 2 * width, parts);
            std::merge(at(from), at(middle), at(middle), at(to),
                       merged.begin() + std::ptrdiff_t(bounds[from]));
        });
        values.swap(merged);
    }
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

namespace zolt
{
class TReleasableBytes;
}

// The lines of an 8-bit GEDCOM file split and decoded on worker threads, handed out
// in file order to the one thread that builds the records. The bytes from a start
// offset are cut at line starts into chunks; each worker takes the next chunk and
// fills it with its lines (level, tag, tag code and decoded value, and the values
// that depend on nothing but their text read ahead: see GEDCOMfileValues.h), and the
// reader takes them chunk by chunk. Workers stay a bounded number of chunks ahead, and a
// chunk is freed once the reader has passed the one after it, so the lines of a
// large file never all sit in memory; nor do its bytes, when they are releasable.
class TGEDCOMLineSource
{
public:
    // data must outlive the source. workers: threads besides the caller's (at least
    // one); chunkBytes: the size a chunk is cut at (at the next line start after it).
    // blockBase: where the byte reader began its blocks (after a byte-order mark).
    // buildFor, when given: the workers also build the persons and families of their
    // chunks for the tree of that read, as its readers would (with the custom tags its
    // header declared), each as far as it needs nothing but its own lines
    // (TakeBuiltRecord).
    // releasable, when given, holds data: the bytes the reader has passed go back to
    // the system, all but a block before the chunk it is in (the byte reader may take
    // up the lines there from the start of their block).
    // carry: the first bytes of a character the line before from cut off, which the
    // first line's value begins with (TakeGEDCOMCutCharacter).
    TGEDCOMLineSource(const QByteArray &data, qint64 blockBase, qint64 from,
                      TCharacterSet encoding, int workers, qint64 chunkBytes,
                      zolt::TReleasableBytes *releasable = nullptr,
                      const TGedReadContext *buildFor = nullptr, const QByteArray &carry = {});
    ~TGEDCOMLineSource();
    TGEDCOMLineSource(const TGEDCOMLineSource &) = delete;
    TGEDCOMLineSource &operator=(const TGEDCOMLineSource &) = delete;

    // The next line into line (its views stay valid until two chunks later) and the
    // share of the file read into reader.percent: 1. 0 when the lines are all given.
    // -1 when encoding is no longer the one the lines were decoded in: the line is
    // not taken, and the bytes from ResumeOffset are to be read in the new one. A
    // line the workers could not read throws as the byte reader would have, with
    // reader.failed set.
    int Next(TCharacterSet encoding, TGEDCOMLine &line, TLineReader &reader);
    // Whether the next line is a CONC line at level, told from its bytes as the byte
    // reader tells it within its current block (GEDCOMConcAhead).
    int NextIsConc(TCharacterSet encoding, int level) const;
    // The level of the line Next gives next, when the workers split it in encoding
    // and its reading logs nothing; -1 otherwise (not split yet, or split in another
    // chunk than the current one).
    int NextLevel(TCharacterSet encoding) const;
    // When the level-0 line Next gave last begins a record built ahead, takes the
    // record over into context as its reader would have left both, passes over its
    // lines and answers true; false: the record is to be read as ever.
    bool TakeBuiltRecord(TGedReadContext &context);
    // Records taken over so far.
    int BuiltTaken() const { return builtTaken; }
    // Wall time the reader waited for lines, and the workers (summed) for room.
    double ReaderWaitMs() const;
    double WorkerWaitMs() const;

    // The file offset of the line Next did not take.
    qint64 ResumeOffset() const { return resumeOffset; }
    qint64 BlockBase() const { return blockBase; }

private:
    struct TState;
    std::unique_ptr<TState> state;
    qint64 blockBase = 0;
    qint64 resumeOffset = 0;
    int builtTaken = 0;
};
