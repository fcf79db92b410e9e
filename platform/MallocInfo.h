#pragma once

#include <QtGlobal>

namespace zolt
{

// Bytes the process holds in allocated heap blocks (malloc's in-use figure).
qint64 allocatedMemoryBytes();
// Hands free heap memory back to the system; false when nothing was returned.
bool trimMemory();
// Files the blocks freed since the last call into the allocator's size lists, for up
// to budgetMs. glibc leaves freed blocks in one unsorted list until a request of a
// size it cannot serve from its caches walks them all, up to ten thousand at a time
// across the whole heap; work that frees many blocks then makes the next such
// request, often a paint's, take tens of milliseconds.
void sortFreedMemory(double budgetMs);

} // namespace zolt
