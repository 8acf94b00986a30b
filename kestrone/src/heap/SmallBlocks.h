// Small collected blocks for the records the engine makes by the hundred
// thousand (short strings, ropes), taken from lists of the engine's own: the
// collector's allocation call takes its lock and finds the free list of the
// size on every call (about 90 instructions), a list here is popped in a
// few. An empty list is refilled with the free blocks of one collector
// block of its size and kind (GC_generic_malloc_many). Only the engine
// thread allocates, and only its allocations collect, so no lock is taken.
//
// A block waiting on a list is allocated as far as the collector knows. A
// collection may free the waiting ones (pointer-free blocks are not
// scanned, so their links hold nothing alive) or keep them: either way the
// lists remember the collector's collection count of their filling and are
// dropped at the first allocation after a collection; a dropped list is at
// most one collector block's worth per size and kind, which that collection
// or the next takes back. Before the heap's start-up (a program that never
// started it) the lists stay empty and every block comes from the
// collector's allocation call.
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

    // The collector's count of collections (GC_get_gc_no() without the
    // call), for memory that remembers objects until the next collection;
    // 0 until start-up.
    static GC_word collectionCount() { return *s_collectionCount; }

    // A block of at least `bytes` that the collector does not scan (as
    // GC_MALLOC_ATOMIC's, not cleared); null when no memory is left.
    static void* allocatePointerFree(size_t bytes)
    {
        void* block = pop(s_pointerFreeLists, bytes);
        return block ? block : allocateSlowly(false, bytes);
    }

    // A cleared block of at least `bytes` whose words the collector scans
    // (as GC_MALLOC's); null when no memory is left.
    static void* allocateScanned(size_t bytes)
    {
        void* block = pop(s_scannedLists, bytes);
        if (!block)
            return allocateSlowly(true, bytes);
        // The rest of the block came cleared; its first word linked it.
        *static_cast<void**>(block) = nullptr;
        return block;
    }

private:
    static void* pop(void** lists, size_t bytes)
    {
        size_t granules = (bytes + granuleBytes - 1) / granuleBytes;
        if (__builtin_expect(granules < listCount, 1)) {
            void** list = &lists[granules];
            void* block = *list;
            if (block && *s_collectionCount == s_listsCount) {
                *list = *static_cast<void**>(block);
                return block;
            }
        }
        return nullptr;
    }
    // Refills an empty list, or hands larger and empty requests (and any
    // request before start-up) to the collector's allocation call.
    static void* allocateSlowly(bool scanned, size_t bytes);
    // Empties the lists when a collection came after their filling.
    static void dropStaleLists();

    static void* s_pointerFreeLists[listCount];
    static void* s_scannedLists[listCount];
    // The collector's count of collections, and its value when the lists
    // that hold blocks were filled.
    static const GC_word* s_collectionCount;
    static GC_word s_listsCount;
};

} // namespace Kestrone
