// A standard allocator over collected, scanned memory, for containers whose
// elements hold collected pointers (the engine's hash maps and vectors).
#pragma once

#include <cstddef>
#include <gc.h>
#include <new>

namespace Kestrone {

template<typename T>
class GCAllocator {
public:
    typedef T value_type;

    GCAllocator() = default;
    template<typename U>
    GCAllocator(const GCAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        void* memory = GC_MALLOC(count * sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { GC_FREE(pointer); }

    template<typename U>
    bool operator==(const GCAllocator<U>&) const { return true; }
    template<typename U>
    bool operator!=(const GCAllocator<U>&) const { return false; }
};

} // namespace Kestrone
