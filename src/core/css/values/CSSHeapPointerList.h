// The collected objects that pairs in pointer-free memory point to. The
// owner of a pair array keeps one of these beside it, in scanned memory, so
// that the collector keeps those objects alive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

struct CSSHeapPointerList {
    void** data { nullptr };
    uint64_t count { 0 };
    uint64_t capacity { 0 };

    // Grows to the smallest power of two strictly greater than the new count.
    void append(void* object);
    // Removes every occurrence, keeping the order of the rest; shrinks
    // below half the capacity and frees the storage when empty.
    void removeAll(void* object);
    void clear();
    // Replaces the contents with a copy of other's.
    void copyFrom(const CSSHeapPointerList& other);
    bool contains(const void* object) const;
};

// The smallest power of two strictly greater than count.
uint64_t cssGrowthCapacity(uint64_t count);

// Makes room for one more element in a collected array of count elements:
// when it is full, moves the elements to a new block of cssGrowthCapacity
// (count + 1) elements (scanned or pointer-free), frees the old block and
// updates items and capacity.
void cssReserveOneMore(void*& items, uint64_t count, uint64_t& capacity, size_t elementSize, bool scanned);

} // namespace Quendril
