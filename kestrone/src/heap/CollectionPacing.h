// The adaptive part of the floor between collections (see
// Heap::requestBytesBetweenCollections) and the memory reserve taken again
// after a stop for low memory: called at the end of every collection's
// reclaim, under the allocation lock.
#pragma once

namespace Kestrone {

void paceCollections();

} // namespace Kestrone
