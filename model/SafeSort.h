#pragma once

// Sorting with comparators that need not be strict weak orderings, such as the
// date comparisons where a missing part compares equal to anything. std::sort
// may read past the range with those; this merge sort only ever indexes inside
// it, always terminates, and keeps equal elements in their order.

#include <QList>
#include <QVarLengthArray>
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

// Sorts a list whose elements are either dated (dated(element)) or not. The dated
// ones are ordered by compare, the others by compareUndated (both strict weak
// orderings, same style as above, stable), and the two runs are merged: an undated
// element goes before the next dated one when before(undated, dated). The result
// depends on the elements alone, not on their order before, so sorting a sorted list
// changes nothing. (One comparator that calls an undated element equal to every
// dated one is no ordering: sorts with it drift from call to call.)
template <class T, class Dated, class Compare, class CompareUndated, class Before>
void SortMergingUndated(QList<T> &list, Dated dated, Compare compare,
                        CompareUndated compareUndated, Before before)
{
    if (list.size() < 2) return;
    // A record's few events: the runs stay on the stack, and short ones are sorted by
    // insertion, stable as std::stable_sort, without its buffer.
    QVarLengthArray<T, 16> withDate, without;
    for (const T &item : std::as_const(list))
        (dated(item) ? withDate : without).append(item);
    const auto sortRun = [](QVarLengthArray<T, 16> &run, const auto &order) {
        const auto less = [&order](const T &a, const T &b) { return order(a, b) < 0; };
        if (run.size() > 16) {
            std::stable_sort(run.begin(), run.end(), less);
            return;
        }
        for (qsizetype i = 1; i < run.size(); ++i) {
            T value = std::move(run[i]);
            qsizetype j = i;
            for (; j > 0 && less(value, run[j - 1]); --j)
                run[j] = std::move(run[j - 1]);
            run[j] = std::move(value);
        }
    };
    sortRun(withDate, compare);
    sortRun(without, compareUndated);
    T *out = list.data();
    qsizetype i = 0, j = 0;
    while (i < withDate.size() && j < without.size())
        *out++ = before(without[j], withDate[i]) ? without[j++] : withDate[i++];
    while (i < withDate.size())
        *out++ = withDate[i++];
    while (j < without.size())
        *out++ = without[j++];
}

} // namespace zolt
