// Reads of index keys of plain array-like objects (a library's wrapper of a
// list of nodes, read as `wrapper[i]` in its loops), answered from a table
// by structure instead of a lookup in the structure.
//
// An array-like object holds index n at position n + offset, the offset
// being the named properties it had before its first index. The entries of
// a structure on the shared chains never change, so an entry made since the
// last collection (while the structure cannot have been freed and its
// address taken again) gives the position of an index to try, and the key
// found there confirms it. For a shared structure the entry also keeps the
// run of indices around the one it was made for that sit at consecutive
// positions as plain data properties: a read inside that run needs no key
// to confirm it (Object::readOwnIndexedDataValue does the rest). One entry
// per structure by its address. An object's own structure (a table keyed by
// element ids, or a wrapper of more elements than the shared chains hold)
// hands its list on when it changes: its entry keeps no list, and a hit
// reads the structure's current one. Its entries below its count stay as
// they are while an object has it (any change gives the object a new
// structure), so its entry keeps a run too, grown one index at a time by
// the reads that confirm them.
#pragma once

#include "heap/SmallBlocks.h"
#include "runtime/Object.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

struct IndexedReadEntry {
    const ObjectStructure* structure;
    GC_word collection;
    // Null for a structure that changes in place.
    const StructureEntry* entries;
    size_t count;
    ptrdiff_t offset;
    // Indices runStart to runStart + runLength - 1 sit at index + offset,
    // each a plain data property (runLength 0: none known).
    uint32_t runStart;
    uint32_t runLength;
};

class IndexedReadTable {
public:
    static constexpr size_t bits = 6;

    static IndexedReadEntry& entryFor(const ObjectStructure* structure)
    {
        uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(structure)) * 0x9E3779B97F4A7C15ull;
        return s_entries[mixed >> (64 - bits)];
    }

    // The element at `index` of an ordinary object when its structure's
    // entry knows the run that holds it; false sends the caller to the
    // structure's lookup. No call and no key comparison, so that
    // Object::readOwnIndexedDataValue, which tries this first, needs no
    // frame of its own for a read inside the run.
    __attribute__((always_inline)) static bool readInRun(const Object* object, uint32_t index, Value& value)
    {
        const ObjectStructure* structure = object->structure();
        const IndexedReadEntry& entry = entryFor(structure);
        if (entry.structure == structure && index - entry.runStart < entry.runLength
            && entry.collection == SmallBlocks::collectionCount()) {
            value = object->values()[static_cast<ptrdiff_t>(index) + entry.offset].toValue();
            return true;
        }
        return false;
    }

private:
    static IndexedReadEntry* const s_entries;
};

} // namespace Kestrone
