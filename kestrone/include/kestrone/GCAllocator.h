// A standard allocator over the collected heap, for containers (such as the
// robin-map hash tables) whose storage holds pointers to collected objects:
// blocks come from GC_malloc, so the collector scans them, and are released
// with GC_free. Engine thread only. Both engines use it.
//
// Each block is asked one byte longer than the container needs. Containers
// keep a pointer just past their storage (a vector's end of capacity, a full
// vector's end), and the collector, which takes only pointers to an object's
// first byte as references, would read that word as a reference to whatever
// object starts right after the block: a long-lived container would keep an
// unrelated neighbour alive, and everything reachable from it. The spare
// byte keeps the past-the-end address inside the container's own block.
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
        if (count >= static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        HeapStress::countAllocation();
        void* block = GC_malloc(count * sizeof(T) + 1);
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
