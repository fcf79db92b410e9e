#pragma once

#include <QtGlobal>

#include <algorithm>

// A list that grows to megabytes in the heap, while other blocks are made after it, is
// copied at each growth, and each copy it leaves behind stays resident as a hole: as
// much memory again as the list at its largest. Once a list passes a megabyte, this
// gives it room beyond the size from which the allocator maps a block apart: the list
// then grows in its own mapping, extended in place without copying, and the room it
// has not reached yet takes no memory.
template <class List> void MakeRoomApartForLargeList(List &list, qsizetype more = 1)
{
    using T = typename List::value_type;
    constexpr qsizetype kLarge = qsizetype(1) << 20;
    // The largest threshold the allocator maps blocks apart from is 32 MB.
    constexpr qsizetype kApart = (qsizetype(32) << 20) + (qsizetype(1) << 16);
    const qsizetype need = list.size() + more;
    if (need <= list.capacity()) return;
    if (need * qsizetype(sizeof(T)) < kLarge || list.capacity() * qsizetype(sizeof(T)) >= kApart)
        return;
    list.reserve(std::max(need, kApart / qsizetype(sizeof(T)) + 1));
}
