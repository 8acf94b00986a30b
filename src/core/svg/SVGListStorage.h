// The item buffer of the SVG lists (lengths, transforms): a collected array
// of item pointers whose capacity is the smallest power of two above the
// count when it grows, and halves once fewer than half of it are in use.
// The list owns the buffer alone, so a replaced buffer is freed at once.
#pragma once

#include "platform/logging/Assertions.h"

#include <gc.h>

#include <cstdint>
#include <cstring>

namespace Quendril {

template<typename Item> class SVGListStorage {
public:
    uint64_t count() const { return m_count; }
    uint64_t capacity() const { return m_capacity; }
    Item* at(uint64_t index) const { return m_items[index]; }
    void set(uint64_t index, Item* item) { m_items[index] = item; }

    // An index at or past the end appends.
    void insert(uint64_t index, Item* item)
    {
        if (m_count + 1 > m_capacity)
            reallocate(capacityAbove(m_count + 1));
        if (index > m_count)
            index = m_count;
        std::memmove(static_cast<void*>(m_items + index + 1), m_items + index, (m_count - index) * sizeof(Item*));
        m_items[index] = item;
        ++m_count;
    }

    void remove(uint64_t index)
    {
        std::memmove(static_cast<void*>(m_items + index), m_items + index + 1, (m_count - index - 1) * sizeof(Item*));
        m_items[--m_count] = nullptr;
        if (!m_count)
            release();
        else if (m_count < m_capacity / 2)
            reallocate(capacityAbove(m_count));
    }

    // Drops every item and the buffer.
    void release()
    {
        if (m_items)
            GC_FREE(m_items);
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

private:
    static uint64_t capacityAbove(uint64_t count)
    {
        uint64_t capacity = 1;
        while (capacity <= count)
            capacity <<= 1;
        return capacity;
    }

    void reallocate(uint64_t capacity)
    {
        auto* items = static_cast<Item**>(GC_MALLOC(capacity * sizeof(Item*)));
        RELEASE_ASSERT(items);
        if (m_items) {
            std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(Item*));
            GC_FREE(m_items);
        }
        m_items = items;
        m_capacity = capacity;
    }

    Item** m_items { nullptr };
    uint64_t m_count { 0 };
    uint64_t m_capacity { 0 };
};

} // namespace Quendril
