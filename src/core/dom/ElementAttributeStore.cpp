#include "core/dom/ElementAttributeStore.h"

#include "core/dom/CollectedArray.h"
#include "core/dom/XMLNames.h"

#include <gc.h>

#include <cstring>
#include <new>

namespace Quendril {

namespace {

    // Atoms never move: the address is the key.
    size_t hashAtom(const String* atom)
    {
        auto bits = reinterpret_cast<uintptr_t>(atom);
        bits ^= bits >> 17;
        bits *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(bits ^ (bits >> 29));
    }

    // The index has the smallest power of two of slots at least twice the
    // capacity, so it is at most half full.
    size_t indexSlots(uint32_t capacity)
    {
        size_t slots = 1;
        while (slots < size_t(capacity) * 2)
            slots <<= 1;
        return slots;
    }

} // namespace

void ElementAttributeStore::reallocate(uint32_t capacity)
{
    ElementAttribute* items = capacity ? allocateCollectedItems<ElementAttribute>(capacity) : nullptr;
    if (m_count)
        std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(ElementAttribute));
    if (m_items)
        GC_FREE(m_items);
    m_items = items;
    m_capacity = capacity;
}

void ElementAttributeStore::addToIndex(uint32_t itemIndex)
{
    size_t mask = indexSlots(m_capacity) - 1;
    size_t slot = hashAtom(m_items[itemIndex].name.localName()) & mask;
    while (m_index[slot])
        slot = (slot + 1) & mask;
    m_index[slot] = itemIndex + 1;
}

void ElementAttributeStore::rebuildIndex()
{
    if (m_index)
        GC_FREE(m_index);
    m_index = nullptr;
    if (m_count < hashThreshold)
        return;
    size_t bytes = indexSlots(m_capacity) * sizeof(uint32_t);
    m_index = static_cast<uint32_t*>(GC_MALLOC_ATOMIC(bytes));
    if (!m_index)
        throw std::bad_alloc();
    std::memset(m_index, 0, bytes);
    for (uint32_t i = 0; i < m_count; ++i)
        addToIndex(i);
}

void ElementAttributeStore::reserve(size_t count)
{
    if (count <= m_capacity)
        return;
    reallocate(static_cast<uint32_t>(count));
    rebuildIndex();
}

void ElementAttributeStore::append(ElementAttribute attribute)
{
    if (m_count == m_capacity) {
        // Small stores grow one entry at a time (most elements keep the
        // attributes their tag gave them); large ones double.
        uint32_t capacity = m_count < hashThreshold ? m_count + 1 : m_capacity * 2;
        reallocate(capacity);
        m_items[m_count++] = attribute;
        rebuildIndex();
        return;
    }
    m_items[m_count++] = attribute;
    if (m_index)
        addToIndex(m_count - 1);
    else if (m_count >= hashThreshold)
        rebuildIndex();
}

void ElementAttributeStore::removeAt(size_t index)
{
    std::memmove(static_cast<void*>(m_items + index), m_items + index + 1,
        (m_count - index - 1) * sizeof(ElementAttribute));
    --m_count;
    if (m_count < hashThreshold)
        reallocate(m_count);
    else if (m_count < m_capacity / 4)
        reallocate(m_capacity / 2);
    rebuildIndex();
}

long ElementAttributeStore::find(const QualifiedNameQuery& query) const
{
    // A text query for a prefixed name ("xlink:href") matches attributes by
    // their whole text, not by one local name: it takes the ordered search.
    bool byLocalName = query.kind() != QualifiedNameQuery::MatchQualifiedNameText
        || !query.name().localName() || !query.name().localName()->contains(":", 1);
    if (m_index && byLocalName) {
        String* key = query.name().localName();
        size_t mask = indexSlots(m_capacity) - 1;
        long found = -1;
        for (size_t slot = hashAtom(key) & mask; m_index[slot]; slot = (slot + 1) & mask) {
            uint32_t itemIndex = m_index[slot] - 1;
            if (m_items[itemIndex].name.localName() == key && query.matches(m_items[itemIndex].name)
                && (found < 0 || static_cast<long>(itemIndex) < found))
                found = itemIndex;
        }
        return found;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        if (query.matches(m_items[i].name))
            return static_cast<long>(i);
    }
    return -1;
}

} // namespace Quendril
