// Engine statics that point into the collected heap. The collector does not
// scan the data segments of loaded libraries (GC_set_no_dls), so the heap
// set-up registers this record as a root explicitly. Add new statics here.
#pragma once

namespace Kestrone {

struct StaticRoots {
    // The rope most recently indexed (see RopeString::charAt).
    void* lastIndexedRope;
};

extern StaticRoots staticRoots;

} // namespace Kestrone
