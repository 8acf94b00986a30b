#include "heap/SmallBlocks.h"

#include <gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

namespace Kestrone {

namespace {

bool initialized;

size_t granulesOf(size_t bytes)
{
    return (bytes + SmallBlocks::granuleBytes - 1) / SmallBlocks::granuleBytes;
}

// The collector's count of collections; the read of its variable is the
// one the deprecated declaration warns of (the call that answers it would
// cost a call per allocation).
const GC_word* collectionCountVariable()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return &GC_gc_no;
#pragma GCC diagnostic pop
}

// Stands for the count until start-up: the lists are empty then.
const GC_word noCollectionCount = 0;

} // namespace

void* SmallBlocks::s_pointerFreeLists[listCount];
const GC_word* SmallBlocks::s_collectionCount = &noCollectionCount;
GC_word SmallBlocks::s_pointerFreeListsCount;

void SmallBlocks::initialize()
{
    if (initialized)
        return;
    s_collectionCount = collectionCountVariable();
    s_pointerFreeListsCount = *s_collectionCount;
    initialized = true;
}

void SmallBlocks::dropFreedPointerFreeLists()
{
    if (*s_collectionCount == s_pointerFreeListsCount)
        return;
    for (void*& list : s_pointerFreeLists)
        list = nullptr;
    s_pointerFreeListsCount = *s_collectionCount;
}

void* SmallBlocks::allocatePointerFreeSlowly(size_t bytes)
{
    size_t granules = granulesOf(bytes);
    if (!initialized || !granules || granules >= listCount)
        return GC_MALLOC_ATOMIC(bytes);
    dropFreedPointerFreeLists();
    void* run = nullptr;
    GC_generic_malloc_many(granules * granuleBytes, GC_I_PTRFREE, &run);
    if (!run)
        return GC_MALLOC_ATOMIC(bytes);
    // A collection while the run was made freed the other lists' blocks;
    // the run itself is newer.
    dropFreedPointerFreeLists();
    s_pointerFreeLists[granules] = *static_cast<void**>(run);
    return run;
}

} // namespace Kestrone
