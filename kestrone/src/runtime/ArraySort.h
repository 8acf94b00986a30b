// The ordering behind Array.prototype.sort and toSorted: the comparator over
// script values (holes last, then undefined, the rest by the comparison
// function or by their strings) and the stable merge sort of runs that
// every sort of script values goes through.
#pragma once

#include "kestrone/Value.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Kestrone {

class ExecutionState;

class SortLessThan {
public:
    // `comparison` points at the comparison function argument; `useDefault`
    // orders by ToString instead.
    SortLessThan(ExecutionState& state, bool useDefault, const Value* comparison)
        : m_useDefault(useDefault)
        , m_comparison(comparison)
        , m_state(&state)
    {
    }

    bool usesDefaultOrder() const { return m_useDefault; }
    ExecutionState& state() const { return *m_state; }

    // Whether x sorts strictly before y. Holes (empty values) go last, then
    // undefined; the comparison function sees neither.
    bool operator()(const Value& x, const Value& y) const
    {
        if (x.isEmpty())
            return false;
        if (x.isUndefined())
            return y.isEmpty();
        if (y.isEmpty() || y.isUndefined())
            return true;
        return compare(x, y);
    }

private:
    bool compare(const Value& x, const Value& y) const;

    bool m_useDefault;
    const Value* m_comparison;
    ExecutionState* m_state;
};

// Sorts buffer[0, count) with the help of `auxiliary` (as many elements) by
// `lessThan`, keeping equal elements in their order. The buffer is first cut
// into runs: a stretch already in order is one run, a strictly descending
// one is reversed into one (it holds no equal elements, so order among
// equals is kept), and a run shorter than minimumSortRun grows to that
// length by binary insertion. Neighbouring runs are then merged pairwise
// between the two buffers until one is left: a merge takes the right run's
// element only when it is strictly less than the left run's. Input that is
// mostly in order (the nodes a tree walk collects) then costs about one
// comparison per element. The comparison is always asked as (later element,
// earlier element).
constexpr size_t minimumSortRun = 32;

template<typename T, typename LessThan>
void mergeSort(T* buffer, size_t count, T* auxiliary, const LessThan& lessThan)
{
    if (count < 2)
        return;
    std::vector<size_t> runEnds;
    for (size_t start = 0; start < count;) {
        size_t end = start + 1;
        if (end < count) {
            if (lessThan(buffer[end], buffer[start])) {
                for (end++; end < count && lessThan(buffer[end], buffer[end - 1]); end++) { }
                std::reverse(buffer + start, buffer + end);
            } else {
                for (end++; end < count && !lessThan(buffer[end], buffer[end - 1]); end++) { }
            }
        }
        size_t wanted = count - start < minimumSortRun ? count : start + minimumSortRun;
        for (; end < wanted; end++) {
            // After the last element that the new one is not less than.
            T element = buffer[end];
            size_t low = start, high = end;
            while (low < high) {
                size_t middle = low + (high - low) / 2;
                if (lessThan(element, buffer[middle]))
                    high = middle;
                else
                    low = middle + 1;
            }
            std::move_backward(buffer + low, buffer + end, buffer + end + 1);
            buffer[low] = element;
        }
        runEnds.push_back(end);
        start = end;
    }
    T* from = buffer;
    T* to = auxiliary;
    while (runEnds.size() > 1) {
        size_t kept = 0;
        size_t start = 0;
        for (size_t run = 0; run < runEnds.size(); run += 2) {
            size_t middle = runEnds[run];
            size_t end = run + 1 < runEnds.size() ? runEnds[run + 1] : middle;
            size_t left = start, right = middle, out = start;
            while (left < middle && right < end) {
                if (lessThan(from[right], from[left]))
                    to[out++] = from[right++];
                else
                    to[out++] = from[left++];
            }
            while (left < middle)
                to[out++] = from[left++];
            while (right < end)
                to[out++] = from[right++];
            runEnds[kept++] = end;
            start = end;
        }
        runEnds.resize(kept);
        T* swap = from;
        from = to;
        to = swap;
    }
    if (from != buffer)
        memcpy(static_cast<void*>(buffer), from, count * sizeof(T));
}

} // namespace Kestrone
