// Small pointer-free collected blocks for the records the engine makes by
// the hundred thousand (number boxes), taken from lists of the engine's own:
// the collector's allocation call takes its lock and finds the free list of
// the size on every call (about 90 instructions), a list here is popped in a
// few. An empty list is refilled with the free blocks of one collector block
// of its size (GC_generic_malloc_many). Only the engine thread allocates, and
// only its allocations collect, so no lock is taken.
//
// A block waiting on a list is allocated as far as the collector knows, but
// pointer-free blocks are not scanned, so their links hold nothing alive: a
// collection frees the waiting ones. The lists remember the collector's
// collection count of their filling and are dropped at the first allocation
// after a collection; a dropped list is at most one collector block's worth
// per size, which that collection takes back. Before the heap's start-up (a
// program that never started it) the lists stay empty and every block comes
// from the collector's allocation call.
#pragma once

#include <cstddef>
#include <gc.h>
#include <gc/gc_tiny_fl.h>

namespace Kestrone {

class SmallBlocks {
public:
    static constexpr size_t granuleBytes = GC_GRANULE_BYTES;
    // Blocks of up to (listCount - 1) granules come from the lists.
    static constexpr size_t listCount = GC_TINY_FREELISTS;

    // Starts the lists (once).
    static void initialize();

    // A block of at least `bytes` that the collector does not scan (as
    // GC_MALLOC_ATOMIC's, not cleared); null when no memory is left.
    static void* allocatePointerFree(size_t bytes)
    {
        size_t granules = (bytes + granuleBytes - 1) / granuleBytes;
        if (__builtin_expect(granules < listCount, 1)) {
            void** list = &s_pointerFreeLists[granules];
            void* block = *list;
            if (block && *s_collectionCount == s_pointerFreeListsCount) {
                *list = *static_cast<void**>(block);
                return block;
            }
        }
        return allocatePointerFreeSlowly(bytes);
    }

private:
    // Refills an empty list, or hands larger and empty requests (and any
    // request before start-up) to the collector's allocation call.
    static void* allocatePointerFreeSlowly(size_t bytes);
    // Empties the pointer-free lists when a collection came after their
    // filling.
    static void dropFreedPointerFreeLists();

    static void* s_pointerFreeLists[listCount];
    // The collector's count of collections, and its value when the
    // pointer-free lists that hold blocks were filled.
    static const GC_word* s_collectionCount;
    static GC_word s_pointerFreeListsCount;
};

} // namespace Kestrone
