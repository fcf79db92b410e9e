#pragma once

#include <cstddef>
#include <cstdint>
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
// the process pays for too). Pages still become resident only when used. With
// largePages the system backs them with large pages where it can: a fault per two
// megabytes costs far less than one per page, but the large page a thread has begun
// is resident whole. Answers the end of the bytes reserved (0: none): the allocator
// marks its heap there, which makes that page resident, so the next call is best
// left until the heap has nearly reached it.
std::uintptr_t reserveThreadHeap(std::size_t bytes, bool largePages);

// Makes the pages of [from, to) resident as writes would, in one system call rather
// than a fault per page: on a virtual machine each fault is a trip through the host
// that costs far more than clearing the page. Only for memory the calling thread's
// heap already covers; a range it does not cover is left alone. Answers whether the
// system did it.
bool populateHeapRange(std::uintptr_t from, std::uintptr_t to);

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
