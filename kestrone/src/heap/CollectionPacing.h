// The adaptive part of the floor between collections (see
// Heap::requestBytesBetweenCollections): called at the end of every
// collection's reclaim, under the allocation lock.
#pragma once

namespace Kestrone {

void paceCollections();

} // namespace Kestrone
