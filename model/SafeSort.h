#pragma once

// Sorting with comparators that need not be strict weak orderings, such as the
// date comparisons where a missing part compares equal to anything. std::sort
// may read past the range with those; this merge sort only ever indexes inside
// it, always terminates, and keeps equal elements in their order.

#include <QList>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace zolt
{

// compare(a, b) is negative when a belongs before b (Delphi list-sort style).
template <class It, class Compare> void SafeSort(It first, It last, Compare compare)
{
    using T = typename std::iterator_traits<It>::value_type;
    using Diff = typename std::iterator_traits<It>::difference_type;
    const Diff n = last - first;
    if (n < 2) return;
    constexpr Diff kRun = 16;
    // Insertion sort of short runs: a later element moves left only past
    // elements it strictly precedes, and never beyond the start of its run.
    for (Diff start = 0; start < n; start += kRun) {
        const auto end = std::min(start + kRun, n);
        for (auto i = start + 1; i < end; ++i) {
            T value = std::move(first[i]);
            auto j = i;
            while (j > start && compare(value, first[j - 1]) < 0) {
                first[j] = std::move(first[j - 1]);
                --j;
            }
            first[j] = std::move(value);
        }
    }
    if (n <= kRun) return;
    std::vector<T> buffer(static_cast<size_t>(n));
    for (Diff width = kRun; width < n; width *= 2) {
        for (Diff lo = 0; lo < n; lo += 2 * width) {
            const auto mid = std::min(lo + width, n);
            const auto hi = std::min(lo + 2 * width, n);
            auto i = lo, j = mid, k = lo;
            // Take from the right only when it strictly precedes: stable.
            while (i < mid && j < hi)
                buffer[k++] =
                    compare(first[j], first[i]) < 0 ? std::move(first[j++]) : std::move(first[i++]);
            while (i < mid)
                buffer[k++] = std::move(first[i++]);
            while (j < hi)
                buffer[k++] = std::move(first[j++]);
        }
        for (Diff k = 0; k < n; ++k)
            first[k] = std::move(buffer[k]);
    }
}

template <class T, class Compare> void SafeSort(QList<T> &list, Compare compare)
{
    if (list.size() < 2) return;
    SafeSort(list.begin(), list.end(), compare);
}

} // namespace zolt
