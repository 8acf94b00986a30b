/*
 * Maps weakly held keys to values through parallel key and value arrays, filled in order, and a
 * hash index that stores positions in them. Lookups probe the index and compare revealed keys;
 * insertion appends an entry and links its key to the collector. Entry numbers are not reused
 * between rebuilds, so a full array triggers a rebuild even if many entries are dead.
 */
#include "runtime/WeakValueTable.h"

#include "kestrone/HeapStress.h"
#include "kestrone/PointerValue.h"

#include <cstring>
#include <gc.h>
#include <new>

namespace Kestrone {

void* allocateWeakTableMemory(size_t bytes, bool scanned)
{
    HeapStress::countAllocation();
    void* memory = scanned ? GC_MALLOC(bytes) : GC_MALLOC_ATOMIC(bytes);
    if (!memory)
        throw std::bad_alloc();
    // GC_MALLOC returns cleared memory but the atomic variant does not, and zero has to mean "no
    // key" and "empty slot".
    if (!scanned)
        memset(memory, 0, bytes);
    return memory;
}

PointerValue* revealWeakLink(uintptr_t hidden)
{
    return hidden ? static_cast<PointerValue*>(GC_REVEAL_POINTER(hidden)) : nullptr;
}

size_t WeakValueTable::hashOf(PointerValue* key)
{
    uint64_t bits = reinterpret_cast<uintptr_t>(key);
    // Aligned addresses share their low bits, and the mask keeps just the low bits, so the higher
    // ones are mixed down.
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 29;
    return static_cast<size_t>(bits);
}

size_t WeakValueTable::find(PointerValue* key) const
{
    if (!m_index)
        return notFound;
    // The probe ends because the index has at least two slots per entry of capacity, so an empty
    // one remains. Deleted slots and slots of dead keys are stepped over, since the wanted key may
    // lie behind them.
    for (size_t slot = hashOf(key) & m_indexMask;; slot = (slot + 1) & m_indexMask) {
        uint32_t entry = m_index[slot];
        if (entry == emptySlot)
            return notFound;
        if (entry != deletedSlot && revealWeakLink(m_keys[entry - 1]) == key)
            return entry - 1;
    }
}

Value WeakValueTable::get(PointerValue* key) const
{
    size_t entry = find(key);
    return entry == notFound ? Value(Value::EmptyValue) : m_values[entry];
}

void WeakValueTable::insertIndex(PointerValue* key, uint32_t entry)
{
    size_t slot = hashOf(key) & m_indexMask;
    while (m_index[slot] != emptySlot && m_index[slot] != deletedSlot)
        slot = (slot + 1) & m_indexMask;
    m_index[slot] = entry + 1;
}

void WeakValueTable::set(PointerValue* key, const Value& value)
{
    size_t entry = find(key);
    if (entry != notFound) {
        m_values[entry] = value;
        return;
    }
    if (m_entryCount == m_entryCapacity)
        rebuild(1);
    entry = m_entryCount++;
    m_keys[entry] = GC_HIDE_POINTER(key);
    GC_general_register_disappearing_link(reinterpret_cast<void**>(&m_keys[entry]), key);
    m_values[entry] = value;
    insertIndex(key, static_cast<uint32_t>(entry));
}

bool WeakValueTable::remove(PointerValue* key)
{
    size_t entry = find(key);
    if (entry == notFound)
        return false;
    GC_unregister_disappearing_link(reinterpret_cast<void**>(&m_keys[entry]));
    m_keys[entry] = 0;
    m_values[entry] = Value();
    for (size_t slot = hashOf(key) & m_indexMask;; slot = (slot + 1) & m_indexMask) {
        if (m_index[slot] == entry + 1) {
            // Marking the slot empty would cut the probe chain and hide keys placed further along.
            m_index[slot] = deletedSlot;
            break;
        }
    }
    return true;
}

void WeakValueTable::rebuild(size_t needed)
{
    size_t live = 0;
    for (size_t entry = 0; entry < m_entryCount; entry++)
        live += m_keys[entry] != 0;
    // With 8 live entries and 1 needed, the capacity is 18 and the index grows from 16 to 64, the
    // first power of two not below 36.
    size_t capacity = (live + needed) * 2;
    if (capacity < 8)
        capacity = 8;
    size_t indexSize = 16;
    while (indexSize < capacity * 2)
        indexSize *= 2;
    auto* keys = static_cast<uintptr_t*>(allocateWeakTableMemory(capacity * sizeof(uintptr_t), false));
    auto* values = static_cast<Value*>(allocateWeakTableMemory(capacity * sizeof(Value), true));
    for (size_t entry = 0; entry < capacity; entry++)
        new (&values[entry]) Value();
    auto* index = static_cast<uint32_t*>(allocateWeakTableMemory(indexSize * sizeof(uint32_t), false));
    // The allocations above may have collected: keys cleared meanwhile are
    // skipped like the others that died.
    uintptr_t* oldKeys = m_keys;
    Value* oldValues = m_values;
    size_t oldCount = m_entryCount;
    m_keys = keys;
    m_values = values;
    m_index = index;
    m_indexMask = indexSize - 1;
    m_entryCapacity = capacity;
    m_entryCount = 0;
    for (size_t entry = 0; entry < oldCount; entry++) {
        if (!oldKeys[entry])
            continue;
        size_t target = m_entryCount++;
        m_keys[target] = oldKeys[entry];
        // The registration follows the word to its new address; otherwise the collector would
        // clear the old array and leave a stale key here.
        GC_move_disappearing_link(reinterpret_cast<void**>(&oldKeys[entry]), reinterpret_cast<void**>(&m_keys[target]));
        m_values[target] = oldValues[entry];
        insertIndex(revealWeakLink(m_keys[target]), static_cast<uint32_t>(target));
    }
}

} // namespace Kestrone
