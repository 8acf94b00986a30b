// The shell's GC_malloc_kind, GC_generic_malloc and GC_clear_stack (the link
// wraps them, see CMakeLists.txt): while the engine starts, its blocks come
// in fewer sizes and the collector leaves the stack below it alone. Every
// allocation call but the engine's own lists (ObjectMarking, SmallBlocks)
// goes through the first two: GC_malloc, the atomic and the typed calls end
// in GC_malloc_kind.
//
// The collector hands out each size from blocks (pages) of that size only,
// and it clears a whole block when it starts one. Installing the builtins
// asked for blocks of some twenty sizes, most of them a few times each, so
// that a page was cleared (a page fault, and a page resident for the rest of
// the run) for every one or two blocks. Rounded up to a power of two of at
// least eight granules, those few blocks share five sizes and pages: ten
// fewer of the start's faults, for about 3 KiB of room at the ends of the
// blocks (which later blocks of those sizes take).
//
// Clearing the stack below the caller drops stale words that might keep
// dead objects alive in a later collection; the start runs none, and the
// clearing touched three pages of stack nothing else reaches.
#include "heap/FreshPages.h"

#include <cstddef>
#include <gc.h>
#include <gc/gc_tiny_fl.h>

extern "C" {

void* __real_GC_malloc_kind(size_t bytes, int kind);
void* __real_GC_generic_malloc(size_t bytes, int kind);
void* __real_GC_clear_stack(void* result);

static size_t startSize(size_t bytes)
{
    constexpr size_t granule = GC_GRANULE_BYTES;
    // Blocks of up to three granules are made by the hundred and fill their
    // pages as they are; larger blocks than this come one to a page anyway.
    if (Kestrone::FreshPages::isActive() && bytes > 3 * granule && bytes <= 128 * granule) {
        size_t granules = (bytes + granule - 1) / granule;
        size_t rounded = 8;
        while (rounded < granules)
            rounded <<= 1;
        // Above 32 granules the collector's sizes are no powers of two (it
        // gave 64 granules a size of 84, three to a block): those few
        // blocks take its largest small size, two to a block.
        if (rounded > 32)
            rounded = 128;
        bytes = rounded * granule;
    }
    return bytes;
}

void* __wrap_GC_malloc_kind(size_t bytes, int kind)
{
    return __real_GC_malloc_kind(startSize(bytes), kind);
}

void* __wrap_GC_generic_malloc(size_t bytes, int kind)
{
    return __real_GC_generic_malloc(startSize(bytes), kind);
}

void* __wrap_GC_clear_stack(void* result)
{
    return Kestrone::FreshPages::isActive() ? result : __real_GC_clear_stack(result);
}
}
