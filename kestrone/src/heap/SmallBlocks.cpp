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
void* SmallBlocks::s_scannedLists[listCount];
const GC_word* SmallBlocks::s_collectionCount = &noCollectionCount;
GC_word SmallBlocks::s_listsCount;

void SmallBlocks::initialize()
{
    if (initialized)
        return;
    s_collectionCount = collectionCountVariable();
    s_listsCount = *s_collectionCount;
    initialized = true;
}

void SmallBlocks::dropStaleLists()
{
    if (*s_collectionCount == s_listsCount)
        return;
    for (void*& list : s_pointerFreeLists)
        list = nullptr;
    for (void*& list : s_scannedLists)
        list = nullptr;
    s_listsCount = *s_collectionCount;
}

void* SmallBlocks::allocateSlowly(bool scanned, size_t bytes)
{
    size_t granules = granulesOf(bytes);
    if (!initialized || !granules || granules >= listCount)
        return scanned ? GC_MALLOC(bytes) : GC_MALLOC_ATOMIC(bytes);
    dropStaleLists();
    void* run = nullptr;
    GC_generic_malloc_many(granules * granuleBytes, scanned ? GC_I_NORMAL : GC_I_PTRFREE, &run);
    if (!run)
        return scanned ? GC_MALLOC(bytes) : GC_MALLOC_ATOMIC(bytes);
    // A collection while the run was made made the other lists stale; the
    // run itself is newer.
    dropStaleLists();
    void** lists = scanned ? s_scannedLists : s_pointerFreeLists;
    lists[granules] = *static_cast<void**>(run);
    if (scanned)
        *static_cast<void**>(run) = nullptr;
    return run;
}

} // namespace Kestrone
