// Small collected blocks (scanned for pointers, cleared) taken from free
// lists of the calling thread's own, for the objects a page makes by the
// hundred thousand (its elements and text nodes). The collector's own
// allocation call finds its thread's lists through a lookup in the
// collector's shared library and checks its arguments on every call; here
// the common case is one thread-local load and a list pop. An empty list
// is refilled with a run of blocks of its size from the collector
// (GC_generic_malloc_many), which clears them as for any allocation.
//
// A block on a list is allocated as far as the collector knows: it stays
// alive because the list heads are kept in an uncollectable block (a root
// the collector scans) and each block links to the next. Every thread has
// lists of its own, so no lock is taken.
#pragma once

#include <gc.h>
#include <gc/gc_tiny_fl.h>

#include <cstddef>

namespace Quendril {

class CollectedFreeLists {
public:
    static constexpr size_t granuleBytes = GC_GRANULE_BYTES;
    // Blocks of up to (listCount - 1) granules come from the lists.
    static constexpr size_t listCount = GC_TINY_FREELISTS;

    // A cleared block of at least size bytes, scanned for pointers by the
    // collector (as GC_MALLOC's). Throws std::bad_alloc when none is left.
    static void* allocate(size_t size)
    {
        size_t granules = (size + granuleBytes - 1) / granuleBytes;
        void** lists = t_lists;
        if (__builtin_expect(lists && granules && granules < listCount, 1)) {
            if (void* block = lists[granules]) {
                // The link to the next block is the block's first word: the
                // rest was cleared when the list was filled.
                lists[granules] = *static_cast<void**>(block);
                *static_cast<void**>(block) = nullptr;
                return block;
            }
        }
        return allocateSlowly(size);
    }

private:
    // Makes the thread's lists, refills an empty one, or hands larger and
    // empty requests to the collector's allocation call.
    static void* allocateSlowly(size_t size);

    // Gives the thread's list heads back when the thread ends: the blocks
    // still on its lists are garbage then, and a collection takes them.
    struct ThreadRelease {
        ~ThreadRelease();
    };

    // The thread's list heads (an uncollectable block of listCount words),
    // null until its first allocation here.
    static inline thread_local void** t_lists = nullptr;
};

} // namespace Quendril
