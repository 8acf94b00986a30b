/*
 * Grows, shrinks and copies arrays held in collected memory. Both growing paths take their size
 * from cssGrowthCapacity, copy the elements bytewise and free the old block at once, so pointers
 * into an array do not survive a growth. The pointer list itself always uses scanned blocks, since
 * keeping its objects alive is its purpose.
 */
#include "core/css/values/CSSHeapPointerList.h"

#include "platform/logging/Assertions.h"

#include <gc.h>

#include <cstring>

namespace Quendril {

uint64_t cssGrowthCapacity(uint64_t count)
{
    // Doubling from 1 until the capacity exceeds count gives 1 for 0, 4 for 3 and 8 for 4.
    uint64_t capacity = 1;
    while (capacity <= count)
        capacity <<= 1;
    return capacity;
}

void cssReserveOneMore(void*& items, uint64_t count, uint64_t& capacity, size_t elementSize, bool scanned)
{
    if (count < capacity)
        return;
    uint64_t newCapacity = cssGrowthCapacity(count + 1);
    void* block = scanned ? GC_MALLOC(newCapacity * elementSize) : GC_MALLOC_ATOMIC(newCapacity * elementSize);
    RELEASE_ASSERT(block);
    if (items) {
        // The elements move by memcpy without constructors or destructors, so this suits only
        // types that may be copied bytewise.
        std::memcpy(block, items, count * elementSize);
        GC_FREE(items);
    }
    items = block;
    capacity = newCapacity;
}

namespace {

void** allocatePointers(uint64_t capacity)
{
    void** block = static_cast<void**>(GC_MALLOC(capacity * sizeof(void*)));
    RELEASE_ASSERT(block);
    return block;
}

} // namespace

void CSSHeapPointerList::append(void* object)
{
    if (count == capacity) {
        uint64_t newCapacity = cssGrowthCapacity(count + 1);
        void** block = allocatePointers(newCapacity);
        if (data) {
            std::memcpy(block, data, count * sizeof(void*));
            GC_FREE(data);
        }
        data = block;
        capacity = newCapacity;
    }
    data[count++] = object;
}

void CSSHeapPointerList::removeAll(void* object)
{
    // Kept entries slide down over the removed ones in the same array, which preserves their
    // order.
    uint64_t kept = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (data[i] != object)
            data[kept++] = data[i];
    }
    if (kept == count)
        return;
    // The freed tail is cleared because the block is scanned: stale pointers there would keep
    // removed objects alive.
    for (uint64_t i = kept; i < count; ++i)
        data[i] = nullptr;
    count = kept;
    if (!count) {
        clear();
    } else if (count < capacity / 2) {
        // With capacity 8, dropping to 3 entries moves them to a block of 4, while 4 entries stay
        // where they are.
        uint64_t newCapacity = cssGrowthCapacity(count);
        void** block = allocatePointers(newCapacity);
        std::memcpy(block, data, count * sizeof(void*));
        GC_FREE(data);
        data = block;
        capacity = newCapacity;
    }
}

void CSSHeapPointerList::clear()
{
    if (data)
        GC_FREE(data);
    data = nullptr;
    count = capacity = 0;
}

void CSSHeapPointerList::copyFrom(const CSSHeapPointerList& other)
{
    clear();
    if (!other.count)
        return;
    capacity = cssGrowthCapacity(other.count);
    data = allocatePointers(capacity);
    std::memcpy(data, other.data, other.count * sizeof(void*));
    count = other.count;
}

bool CSSHeapPointerList::contains(const void* object) const
{
    for (uint64_t i = 0; i < count; ++i) {
        if (data[i] == object)
            return true;
    }
    return false;
}

} // namespace Quendril
