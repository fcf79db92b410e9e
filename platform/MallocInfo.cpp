#include "platform/MallocInfo.h"

#include <malloc.h>

namespace zolt
{

qint64 allocatedMemoryBytes()
{
    const struct mallinfo2 info = mallinfo2();
    // Small blocks and blocks the allocator mapped on their own.
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

bool trimMemory()
{
    return malloc_trim(0) != 0;
}

} // namespace zolt
