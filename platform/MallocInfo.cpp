#include "platform/MallocInfo.h"

#include <malloc.h>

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

} // namespace zolt
