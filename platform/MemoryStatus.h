#pragma once

#include <QtGlobal>
#include <functional>

namespace zolt
{

// The machine's physical memory in bytes.
struct TMemoryStatus {
    quint64 total = 0;
    quint64 available = 0;
};

class MemoryStatus
{
public:
    using Source = std::function<TMemoryStatus()>;
    // Zeros when the system does not tell.
    static TMemoryStatus current();
    // Tests replace the system's figures; an empty source restores them.
    static void setSource(Source s);
};

} // namespace zolt
