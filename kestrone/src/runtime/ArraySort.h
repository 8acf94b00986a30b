// The ordering behind Array.prototype.sort and toSorted: the comparator over
// script values (holes last, then undefined, the rest by the comparison
// function or by their strings) and the stable bottom-up merge sort that
// every sort of script values goes through.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>
#include <cstring>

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
// `lessThan`, keeping equal elements in their order: runs of width 1, 2, 4,
// ... merged pairwise between the two buffers. The right run's element is
// taken only when it is strictly less than the left run's, and the
// comparison is always asked as (right element, left element).
template<typename T, typename LessThan>
void mergeSort(T* buffer, size_t count, T* auxiliary, const LessThan& lessThan)
{
    if (count < 2)
        return;
    T* from = buffer;
    T* to = auxiliary;
    for (size_t width = 1;; width *= 2) {
        for (size_t start = 0; start < count; start += 2 * width) {
            size_t middle = start + width < count ? start + width : count;
            size_t end = start + 2 * width < count ? start + 2 * width : count;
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
        }
        T* swap = from;
        from = to;
        to = swap;
        if (2 * width >= count)
            break;
    }
    if (from != buffer)
        memcpy(static_cast<void*>(buffer), from, count * sizeof(T));
}

} // namespace Kestrone
