#include "platform/ReleasableBytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace zolt
{

namespace
{
// Released in whole steps of this, which are also the large pages the system may
// back the bytes with: far fewer page faults, and a release never splits a page.
constexpr qint64 kStep = qint64(2) << 20;
} // namespace

TReleasableBytes::TReleasableBytes(qint64 size) : length(std::max<qint64>(size, 0))
{
    mapped = length + kStep;
    void *p = mmap(nullptr, size_t(mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    mapping = static_cast<char *>(p);
    const auto at = reinterpret_cast<std::uintptr_t>(mapping);
    base = mapping + (std::uintptr_t(kStep) - at % std::uintptr_t(kStep)) % std::uintptr_t(kStep);
    // A hint only: without large pages the bytes are in ordinary ones.
    madvise(base, size_t(length / kStep * kStep), MADV_HUGEPAGE);
    view = QByteArray::fromRawData(base, length);
}

TReleasableBytes::~TReleasableBytes()
{
    view = QByteArray();
    munmap(mapping, size_t(mapped));
}

void TReleasableBytes::ReleaseBefore(qint64 offset)
{
    // Each release also makes every thread of the process drop the pages from its
    // address cache: a few megabytes at a time, all at the end.
    const qint64 end = offset >= length ? length : offset / kStep * kStep;
    if (end - released < 2 * kStep && !(offset >= length && end > released)) return;
    // Fails only for a range that is not mapped, which this never asks for.
    madvise(base + released, size_t(end - released), MADV_DONTNEED);
    released = end;
}

} // namespace zolt
