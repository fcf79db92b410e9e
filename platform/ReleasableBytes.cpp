#include "platform/ReleasableBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace zolt
{

TReleasableBytes::TReleasableBytes(qint64 size) : length(std::max<qint64>(size, 0))
{
    mapped = std::max<qint64>(length, 1);
    void *p = mmap(nullptr, size_t(mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base = static_cast<char *>(p);
    view = QByteArray::fromRawData(base, length);
}

TReleasableBytes::~TReleasableBytes()
{
    view = QByteArray();
    munmap(base, size_t(mapped));
}

void TReleasableBytes::ReleaseBefore(qint64 offset)
{
    static const qint64 page = qint64(sysconf(_SC_PAGESIZE));
    const qint64 end = std::min(offset, length) / page * page;
    if (end <= released) return;
    // Fails only for a range that is not mapped, which this never asks for.
    madvise(base + released, size_t(end - released), MADV_DONTNEED);
    released = end;
}

} // namespace zolt
