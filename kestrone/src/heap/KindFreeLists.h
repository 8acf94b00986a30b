// The free-list arrays of the engine's own collector kinds (GC_new_kind), in
// static storage. The collector's GC_new_free_list takes each array from its
// heap: 129 words in a 1,344-byte size class, three to a 4 KiB block, so the
// engine's kinds started three blocks (a page fault each) for arrays of which
// a run writes a few entries, those of the sizes it allocates. Here untouched
// entries cost no memory.
//
// The collector does not scan the engine's data segments (Heap::initialize
// turns that off), so these arrays keep none of the free objects they link
// alive, as the collector's own pointer-free arrays did not.
#pragma once

namespace Kestrone {

class KindFreeLists {
public:
    // A zeroed array for one new kind (the collector's own once the static
    // ones are all taken).
    static void** take();
};

} // namespace Kestrone
