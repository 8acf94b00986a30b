#include "heap/KindFreeLists.h"

#include "runtime/KestroneAssert.h"

#include <cstddef>
#include <gc.h>
#include <gc/gc_mark.h>
#include <gc/gc_tiny_fl.h>

namespace Kestrone {

namespace {

// One entry per size in granules, from 0 up to the collector's largest small
// object (half of its 4 KiB block).
constexpr size_t largestSmallObjectBytes = 2048;
constexpr size_t freeListEntries = largestSmallObjectBytes / GC_GRANULE_BYTES + 1;

// The object kind, the three vector kinds, the enumerable pair kind and the
// uncleared scanned kind of large pages.
constexpr size_t staticArrayCount = 6;
void* staticArrays[staticArrayCount][freeListEntries];
size_t staticArraysTaken;

} // namespace

void** KindFreeLists::take()
{
    if (staticArraysTaken == staticArrayCount)
        return GC_new_free_list();
    // The collector's size map ends at its largest small object: an index
    // past ours is out of it, so its free-list arrays are no longer than
    // ours (a collector built with larger blocks stops here instead of
    // writing past them).
    if (!staticArraysTaken)
        KESTRONE_RELEASE_ASSERT(GC_get_size_map_at(static_cast<int>(largestSmallObjectBytes) + 1) == static_cast<size_t>(-1));
    // From the last array back: the first kind made (the objects') writes
    // the last entries of its array at start, which end the arrays, next to
    // the variables that follow them.
    return staticArrays[staticArrayCount - ++staticArraysTaken];
}

} // namespace Kestrone
