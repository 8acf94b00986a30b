// Shared element name records: see ElementNameTable.h.
#include "core/dom/ElementNameTable.h"

#include "platform/logging/Assertions.h"

#include <gc.h>

#include <new>

namespace Quendril {

namespace {

    constexpr uint32_t initialCapacity = 64;

} // namespace

const QualifiedName* ElementNameTable::newRecord(const QualifiedName& name)
{
    // A plain scanned block: the record's three strings stay alive with it.
    void* block = GC_MALLOC(sizeof(QualifiedName));
    RELEASE_ASSERT(block);
    return new (block) QualifiedName(name);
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

const QualifiedName* ElementNameTable::find(const QualifiedName& name)
{
    const QualifiedName*& recent = m_recent[(reinterpret_cast<uintptr_t>(name.localName()) >> 4) % recentCount];
    if (recent && *recent == name)
        return recent;
    recent = findInSlots(name);
    return recent;
}

const QualifiedName* ElementNameTable::findInSlots(const QualifiedName& name)
{
    if (m_count + 1 > m_capacity / 2)
        grow();
    size_t mask = m_capacity - 1;
    for (size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
        const QualifiedName* record = m_slots[slot];
        if (!record) {
            record = newRecord(name);
            m_slots[slot] = record;
            ++m_count;
            return record;
        }
        if (*record == name)
            return record;
    }
}

void ElementNameTable::grow()
{
    uint32_t capacity = m_capacity ? m_capacity * 2 : initialCapacity;
    RELEASE_ASSERT(capacity > m_capacity);
    auto** slots = static_cast<const QualifiedName**>(GC_MALLOC(capacity * sizeof(QualifiedName*)));
    RELEASE_ASSERT(slots);
    size_t mask = capacity - 1;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        const QualifiedName* record = m_slots[i];
        if (!record)
            continue;
        size_t slot = hashOf(*record) & mask;
        while (slots[slot])
            slot = (slot + 1) & mask;
        slots[slot] = record;
    }
    m_slots = slots;
    m_capacity = capacity;
}

} // namespace Quendril
