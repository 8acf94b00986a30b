// Small collected blocks taken from free lists of the calling thread's
// own, for the objects a page makes by the
// hundred thousand (its elements and text nodes). The collector's own
// allocation call finds its thread's lists through a lookup in the
// collector's shared library and checks its arguments on every call; here
// the common case is one thread-local load and a list pop. An empty list
// is refilled with a run of blocks of its size from the collector
// (GC_generic_malloc_many), which clears them as its allocation call would.
//
// A block on a list is allocated as far as the collector knows, so it must
// stay reachable: CollectedFreeLists (blocks scanned for pointers) keeps
// the list heads in an uncollectable block (a root the collector scans) and
// links each block to the next through its first word; CollectedBlockStacks
// (blocks of a kind whose first word is not scanned: pointer-free blocks,
// strings) keeps the waiting blocks in uncollectable arrays instead. Every
// thread has lists of its own, so no lock is taken.
#pragma once

#include <gc.h>
#include <gc/gc_tiny_fl.h>

#include <cstddef>

namespace Quendril {

// Cleared blocks scanned for pointers (as GC_MALLOC's).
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

// Blocks of a collector kind whose objects' first word is not scanned, for
// the kinds of a fixed set (the kind number is the collector's, given with
// each call of a set).
class CollectedBlockStacks {
public:
    enum Set : unsigned {
        PointerFree, // GC_I_PTRFREE: not cleared, as GC_MALLOC_ATOMIC's.
        Strings, // the string objects' own kind (cleared).
        setCount
    };
    static constexpr size_t granuleBytes = CollectedFreeLists::granuleBytes;
    static constexpr size_t listCount = CollectedFreeLists::listCount;

    // A block of at least size bytes of the given kind (the one that
    // belongs to set); null when none is left.
    static void* allocate(size_t size, Set set, int kind)
    {
        size_t granules = (size + granuleBytes - 1) / granuleBytes;
        Stack** stacks = t_stacks[set];
        if (__builtin_expect(stacks && granules && granules < listCount, 1)) {
            Stack* stack = stacks[granules];
            if (stack && stack->count) {
                size_t index = --stack->count;
                void* block = stack->blocks[index];
                // The stack no longer keeps the block alive.
                stack->blocks[index] = nullptr;
                if (set != PointerFree)
                    *static_cast<void**>(block) = nullptr;
                return block;
            }
        }
        return allocateSlowly(size, set, kind);
    }

private:
    struct Stack {
        size_t count;
        size_t capacity;
        void* blocks[1];
    };
    static void* allocateSlowly(size_t size, Set set, int kind);

    struct ThreadRelease {
        ~ThreadRelease();
    };

    // Per set, the thread's stacks by block size in granules (an
    // uncollectable block of listCount words, each stack one as well).
    static inline thread_local Stack** t_stacks[setCount] = {};
};

} // namespace Quendril
