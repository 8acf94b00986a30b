// A table from heap values held weakly (objects and unregistered symbols) to
// values held strongly, indexed by the key's identity: the keys sit hidden in
// pointer-free collected memory behind disappearing links, which the
// collector clears when a key dies, so no finalizer ever runs for an entry.
// An entry whose key was cleared is found by no lookup; its value is let go
// the next time the table is rebuilt. The backing stores are collected
// memory reached from the owner.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class PointerValue;

// Collected memory for weak tables, scanned or not (an unscanned block comes
// zeroed); throws bad_alloc when none is left.
void* allocateWeakTableMemory(size_t bytes, bool scanned);
// The object a disappearing link hides, or null once the collector has
// cleared the link (or for an empty slot).
PointerValue* revealWeakLink(uintptr_t hidden);

class WeakValueTable {
public:
    WeakValueTable() = default;
    WeakValueTable(const WeakValueTable&) = delete;
    WeakValueTable& operator=(const WeakValueTable&) = delete;

    // Empty when the key has no live entry.
    Value get(PointerValue* key) const;
    bool has(PointerValue* key) const { return find(key) != notFound; }
    void set(PointerValue* key, const Value& value);
    // Whether there was an entry to remove.
    bool remove(PointerValue* key);

private:
    static constexpr size_t notFound = SIZE_MAX;
    static constexpr uint32_t emptySlot = 0;
    static constexpr uint32_t deletedSlot = UINT32_MAX;

    size_t find(PointerValue* key) const;
    // Drops the dead and removed entries and makes room for `needed` more.
    void rebuild(size_t needed);
    void insertIndex(PointerValue* key, uint32_t entry);
    static size_t hashOf(PointerValue* key);

    // Hidden keys (0 once a key died or was removed), in entry order.
    uintptr_t* m_keys = nullptr;
    // Their values (scanned).
    Value* m_values = nullptr;
    size_t m_entryCount = 0;
    size_t m_entryCapacity = 0;
    // Open addressing over entry numbers + 1 (0 empty, all ones deleted).
    uint32_t* m_index = nullptr;
    size_t m_indexMask = 0;
};

} // namespace Kestrone
