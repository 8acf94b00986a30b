// A standard allocator over the collected heap, for containers (such as the
// robin-map hash tables) whose storage holds pointers to collected objects:
// blocks come from GC_malloc, so the collector scans them, and are released
// with GC_free. Engine thread only. Both engines use it.
#pragma once

#include "kestrone/HeapStress.h"

#include <gc.h>

#include <cstddef>
#include <new>

namespace Kestrone {

template<typename T>
class GCAllocator {
public:
    using value_type = T;

    GCAllocator() noexcept = default;
    template<typename U>
    GCAllocator(const GCAllocator<U>&) noexcept { }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        HeapStress::countAllocation();
        void* block = GC_malloc(count * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { GC_free(block); }

    template<typename U>
    bool operator==(const GCAllocator<U>&) const noexcept { return true; }
    template<typename U>
    bool operator!=(const GCAllocator<U>&) const noexcept { return false; }
};

} // namespace Kestrone
