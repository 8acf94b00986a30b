// Shared element name records: see ElementNameTable.h.
#include "core/dom/ElementNameTable.h"

#include "platform/logging/Assertions.h"

#include <gc.h>

#include <cstring>
#include <new>

namespace Quendril {

namespace {

    constexpr uint32_t initialCapacity = 64;

    const QualifiedName* newRecord(const QualifiedName& name)
    {
        // A plain scanned block: the record's three strings stay alive with it.
        void* block = GC_MALLOC(sizeof(QualifiedName));
        RELEASE_ASSERT(block);
        return new (block) QualifiedName(name);
    }

} // namespace

ElementNameTable& ElementNameTable::documentless()
{
    // An uncollectable block: the collector scans no static data, and the
    // table's arrays must stay reachable.
    static ElementNameTable* table = [] {
        void* block = GC_MALLOC_UNCOLLECTABLE(sizeof(ElementNameTable));
        RELEASE_ASSERT(block);
        return new (block) ElementNameTable;
    }();
    return *table;
}

size_t ElementNameTable::hashOf(const QualifiedName& name)
{
    // The strings are atoms: their addresses identify them. Blocks are
    // 16-byte aligned, so the low bits carry nothing.
    uint64_t hash = (reinterpret_cast<uintptr_t>(name.localName()) >> 4) * 0x9e3779b97f4a7c15ull;
    hash ^= (reinterpret_cast<uintptr_t>(name.namespaceURI()) >> 4) * 0xc2b2ae3d27d4eb4full;
    hash ^= (reinterpret_cast<uintptr_t>(name.prefix()) >> 4) * 0x165667b19e3779f9ull;
    hash ^= hash >> 31;
    return static_cast<size_t>(hash);
}

uint32_t ElementNameTable::numberOf(const QualifiedName& name)
{
    // Two entries per local name's address bits, the one found last first:
    // an element's name and its attributes' names (a div and its class, a
    // link and its href) that share the bits take one each instead of
    // pushing each other out on every element.
    uint32_t* pair = m_recent + (reinterpret_cast<uintptr_t>(name.localName()) >> 4) % (recentCount / 2) * 2;
    uint32_t first = pair[0];
    if (first && *m_records[first - 1] == name)
        return first - 1;
    uint32_t second = pair[1];
    uint32_t number = second && *m_records[second - 1] == name ? second - 1 : findInSlots(name);
    pair[1] = first;
    pair[0] = number + 1;
    return number;
}

uint32_t ElementNameTable::findInSlots(const QualifiedName& name)
{
    if (m_count + 1 > m_capacity / 2)
        grow();
    size_t mask = m_capacity - 1;
    for (size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
        uint32_t entry = m_slots[slot];
        if (!entry) {
            uint32_t number = m_count++;
            m_records[number] = newRecord(name);
            m_slots[slot] = number + 1;
            return number;
        }
        if (*m_records[entry - 1] == name)
            return entry - 1;
    }
}

void ElementNameTable::grow()
{
    uint32_t capacity = m_capacity ? m_capacity * 2 : initialCapacity;
    RELEASE_ASSERT(capacity > m_capacity);
    // The slots hold numbers only; the records array keeps the records.
    auto* slots = static_cast<uint32_t*>(GC_MALLOC_ATOMIC(capacity * sizeof(uint32_t)));
    RELEASE_ASSERT(slots);
    memset(slots, 0, capacity * sizeof(uint32_t));
    // Half the slots may be used, so as many records as that.
    auto** records = static_cast<const QualifiedName**>(GC_MALLOC(capacity / 2 * sizeof(QualifiedName*)));
    RELEASE_ASSERT(records);
    // Cleared by the collector: no upper-cased name made yet.
    auto** upperCasedNames = static_cast<String**>(GC_MALLOC(capacity / 2 * sizeof(String*)));
    RELEASE_ASSERT(upperCasedNames);
    size_t mask = capacity - 1;
    for (uint32_t number = 0; number < m_count; ++number) {
        records[number] = m_records[number];
        upperCasedNames[number] = m_upperCasedNames[number];
        size_t slot = hashOf(*records[number]) & mask;
        while (slots[slot])
            slot = (slot + 1) & mask;
        slots[slot] = number + 1;
    }
    m_slots = slots;
    m_records = records;
    m_upperCasedNames = upperCasedNames;
    m_capacity = capacity;
}

String* ElementNameTable::makeUpperCasedName(uint32_t number)
{
    String* name = m_records[number]->toString()->toUpperCaseASCII();
    m_upperCasedNames[number] = name;
    return name;
}

} // namespace Quendril
