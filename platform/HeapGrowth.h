#pragma once

#include <cstddef>
#include <memory>

namespace zolt
{

// Has the allocator grow its heap in large steps and keep what is freed for the next
// large piece of work (another file read), rather than hand each freed run back to
// the system and fault it in afresh; small blocks freed are merged back at once. Takes
// effect once per process; later calls do nothing.
void growHeapInLargeSteps();

// Makes sure the calling thread's allocator has at least bytes (below the size it
// maps on its own, see growHeapInLargeSteps) free at the top of its heap, in one step
// rather than a page at a time (each step a system call that every other thread of
// the process pays for too), and has the system back them with large pages where it
// can: the memory of a worker thread's heap is faulted in where it is first used, and
// a fault per two megabytes costs far less than one per page. Pages still become
// resident only when used.
void reserveThreadHeap(std::size_t bytes);

// While it lives, a thread of its own makes the pages the heap grows into resident
// before the allocating thread first writes them: the system clears every fresh page
// on its first touch, which otherwise costs the thread that builds a large tree a
// fifth of its time. The contents of memory do not change. Does nothing where the
// system cannot fault pages in ahead.
class THeapPrefault
{
public:
    THeapPrefault();
    ~THeapPrefault();
    THeapPrefault(const THeapPrefault &) = delete;
    THeapPrefault &operator=(const THeapPrefault &) = delete;

    // The prefault threads running now in this process.
    static int running();

private:
    struct TState;
    std::unique_ptr<TState> state;
};

} // namespace zolt
