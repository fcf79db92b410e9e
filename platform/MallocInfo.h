#pragma once

#include <QtGlobal>

namespace zolt
{

// Bytes the process holds in allocated heap blocks (malloc's in-use figure).
qint64 allocatedMemoryBytes();
// Hands free heap memory back to the system; false when nothing was returned.
bool trimMemory();

} // namespace zolt
