// The collector kind that holds JavaScript objects, marked by a procedure of
// the engine's own instead of word by word.
//
// Every object starts with four words {operations table, structure,
// prototype or side record, values}. Most objects share their structure and
// prototype with many others, and a plain object's values often sit in its
// own block right after those words, so marking word by word looks up the
// same few structures and prototypes again for every object and the object's
// own block once more. The procedure skips a values word that points into
// the object itself, skips a structure or prototype word that the object
// it scanned just before had too, and lets a small table of the structure
// and prototype words it passed on in this marking phase answer for the
// other repeats; the words
// after the four are passed on as the collector passes on those of any
// scanned block, through a second such table for the values many objects
// share while that table answers enough of the phase's first lookups,
// except an array's elements inside its own block: an object of the class
// given to setInlineElementsClass whose word 4 points to its own word 6 has
// its element vector there, and word 5 bit 30 set says the vector holds no
// collected value, so those words are not read. Objects of the kind that one
// call marks are scanned by the same call through a short queue, each asked
// of memory a few objects before it is read, up to a bound per call.
#pragma once

#include <cstddef>
#include <gc/gc_inline.h>

namespace Kestrone {

class ObjectMarking {
public:
    // Registers the kind and its procedure (once).
    static void initialize();
    // Cleared memory of `bytes` bytes in the kind; null when none is left.
    static void* allocate(size_t bytes);
    // The same in the caller's code while the allocation list of the size
    // has a block (the call fills an empty one).
    static void* allocateFromList(size_t bytes)
    {
        size_t granules = (bytes + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES;
        if (granules && granules < GC_TINY_FREELISTS) {
            void** list = &allocationLists[granules];
            if (void* block = *list) {
                *list = *static_cast<void**>(block);
                *static_cast<void**>(block) = nullptr;
                return block;
            }
        }
        return allocate(bytes);
    }
    // The operations table of the class that keeps elements inside its
    // block (see above).
    static void setInlineElementsClass(const void* operations);
    static constexpr unsigned inlineElementsPointerFreeBit = 30;

    // The collector's marking phase begins or ends (the engine's collection
    // event hook). The table of words already passed on is used only
    // between the two: every word in it then refers to a block marked in
    // this phase. Marking outside (the collector's finalization marking
    // after the phase, any marking the hook did not announce) passes on
    // every word.
    static void markPhaseStarted();
    static void markPhaseEnded();

private:
    static void* allocationLists[GC_TINY_FREELISTS];
};

} // namespace Kestrone
