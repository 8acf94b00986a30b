// The adaptive part of the floor between collections (see
// Heap::requestBytesBetweenCollections) and the memory reserve taken again
// after a stop for low memory: called at the end of every collection's
// reclaim, under the allocation lock.
#pragma once

namespace Kestrone {

void paceCollections();

// Called as each collection starts, under the allocation lock: keeps the
// bytes given back with GC_FREE in the cycle that ends, which the collector
// forgets before its reclaim ends.
void noteCollectionStarted();

} // namespace Kestrone
