#include "platform/MallocInfo.h"

#include <malloc.h>

#include <QElapsedTimer>

#include <cstdlib>

// The address sanitizer brings an allocator of its own: glibc's figures then
// count nothing, and its trim works on an arena nobody uses.
#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// The sanitizer's runtime has it; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define ZOLT_SANITIZER_ALLOCATOR 1
#endif

namespace zolt
{

qint64 allocatedMemoryBytes()
{
#ifdef ZOLT_SANITIZER_ALLOCATOR
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // Small blocks and blocks the allocator mapped on their own.
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}

bool trimMemory()
{
#ifdef ZOLT_SANITIZER_ALLOCATOR
    return false;
#else
    return malloc_trim(0) != 0;
#endif
}

void sortFreedMemory(double budgetMs)
{
#ifdef ZOLT_SANITIZER_ALLOCATOR
    Q_UNUSED(budgetMs);
#else
    // A request above every cached size makes glibc sort the unsorted list first; the
    // block comes from the top of the heap or a large free block and goes back at once.
    // Well below the size glibc maps on its own (128 KiB unless set otherwise): no
    // mapping comes and goes with each call. Walking an empty list takes well under
    // the 5 microseconds that end the loop; a few hundred blocks take longer.
    constexpr std::size_t kProbe = 48 * 1024;
    QElapsedTimer total;
    total.start();
    for (;;) {
        const qint64 before = total.nsecsElapsed();
        void *probe = std::malloc(kProbe);
        if (!probe) break;
        std::free(probe);
        const qint64 now = total.nsecsElapsed();
        if (now - before < 5000 || double(now) / 1e6 >= budgetMs) break;
    }
#endif
}

} // namespace zolt
