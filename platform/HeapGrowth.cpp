#include "platform/HeapGrowth.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QtGlobal>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace zolt
{

namespace
{

constexpr int kMB = 1024 * 1024;
constexpr std::uintptr_t kStep = 2 * kMB;
constexpr std::uintptr_t kLargePage = 2 * kMB;
// What the heap grows by beyond each request.
constexpr std::uintptr_t kTopPad = 8 * kMB;

std::once_flag HeapSettingsOnce;

std::uintptr_t pageSize()
{
    static const std::uintptr_t size = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return size;
}

// The current end of the heap, from the system (not glibc's cached copy, which the
// allocating thread may be changing).
std::uintptr_t heapEnd()
{
    return std::uintptr_t(syscall(SYS_brk, 0));
}

} // namespace

void growHeapInLargeSteps()
{
    std::call_once(HeapSettingsOnce, [] {
        // Each time the heap grows, it grows by 8 MB more than asked: fewer, larger
        // steps, which THeapPrefault fills ahead of use. More would stay resident
        // unused at the top, a fair share of a 100,000-person tree.
        mallopt(M_TOP_PAD, int(kTopPad));
        // Up to 64 MB free at the top of the heap stay with the process, so that the
        // next file read finds part of its memory resident; the rest goes back.
        mallopt(M_TRIM_THRESHOLD, 64 * kMB);
        // Blocks up to 32 MB (the largest glibc takes) come from the heap, not from
        // mappings of their own that are cleared anew each time.
        mallopt(M_MMAP_THRESHOLD, 32 * kMB);
        // Small blocks go back to the heap at once rather than waiting in fast lists:
        // a read frees hundreds of thousands of them, and every later large block
        // would first sweep them all together on the thread that builds the tree
        // (a tenth of its time in links and clean-up). The per-thread caches stay.
        mallopt(M_MXFAST, 0);
    });
}

std::uintptr_t reserveThreadHeap(std::size_t bytes, bool largePages)
{
    // Taken and given back at once: the heap grows by the whole block in one step.
    void *block = std::malloc(bytes);
    if (!block) return 0;
    const std::uintptr_t end = std::uintptr_t(block) + bytes;
    if (largePages) {
        // Whole large pages only; the block's ends share pages with other blocks.
        const std::uintptr_t from = (std::uintptr_t(block) + kLargePage - 1) & ~(kLargePage - 1);
        const std::uintptr_t to = end & ~(kLargePage - 1);
        if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    }
    std::free(block);
    return end;
}

bool populateHeapRange(std::uintptr_t from, std::uintptr_t to)
{
    const std::uintptr_t page = pageSize();
    from &= ~(page - 1);
    to &= ~(page - 1);
    if (to <= from) return false;
    return madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

namespace
{
std::atomic<int> runningThreads{0};
} // namespace

int THeapPrefault::running()
{
    return runningThreads.load();
}

struct THeapPrefault::TState {
    std::mutex mutex;
    std::condition_variable stopChanged;
    bool stopping = false; // guarded by mutex
    std::thread thread;

    void run()
    {
        const std::uintptr_t page = pageSize();
        // The top of the heap as it stands may not be resident yet either; what lies
        // below it is left as it is (memory handed back on purpose stays so).
        std::uintptr_t done = heapEnd() & ~(page - 1);
        done = done > kTopPad ? done - kTopPad : 0;
        std::unique_lock lock(mutex);
        while (!stopping) {
            lock.unlock();
            const std::uintptr_t end = heapEnd() & ~(page - 1);
            if (end < done) done = end; // the heap shrank: what grows again is fresh
            // Faults the pages in as a write would, without writing, a step at a time:
            // the heap and other mappings can change between steps. A range the heap
            // no longer covers (trimmed meanwhile) fails harmlessly; a system that
            // does not know the request ends the thread.
            while (done < end) {
                const std::uintptr_t step = std::min<std::uintptr_t>(end - done, kStep);
                if (madvise(reinterpret_cast<void *>(done), step, MADV_POPULATE_WRITE) != 0 &&
                    (errno == EINVAL || errno == EPERM))
                    return;
                done += step;
            }
            lock.lock();
            stopChanged.wait_for(lock, std::chrono::microseconds(250), [&] { return stopping; });
        }
    }
};

THeapPrefault::THeapPrefault() : state(std::make_unique<TState>())
{
    try {
        runningThreads.fetch_add(1);
        state->thread = std::thread([s = state.get()] {
            s->run();
            runningThreads.fetch_sub(1);
        });
    } catch (const std::system_error &) {
        runningThreads.fetch_sub(1);
        // No thread to be had: pages are faulted in where they are first used.
    }
}

THeapPrefault::~THeapPrefault()
{
    {
        std::lock_guard lock(state->mutex);
        state->stopping = true;
    }
    state->stopChanged.notify_all();
    if (state->thread.joinable()) state->thread.join();
}

} // namespace zolt
