// Base of the engine's classes that live in the collected heap. `new` takes
// the block from the collector (scanned conservatively for pointers to the
// start of other blocks); `delete` gives it back at once. Objects that are
// never deleted are reclaimed by the collector once nothing points at them.
#pragma once

#include <gc.h>

#include <cstddef>
#include <new>

namespace Quendril {

class Collected {
public:
    static void* operator new(size_t size)
    {
        void* block = GC_MALLOC(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) { GC_FREE(block); }
    static void operator delete(void*, void*) noexcept { }
};

} // namespace Quendril
