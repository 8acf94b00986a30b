// The DOM's growable array (and below it the exactly sized one): {items,
// count, capacity} with the items in a collected block
// that the collector scans, so the items may be the only references to
// collected objects. An append that needs n entries grows the capacity to the
// next power of two above n; an erase that leaves fewer than half the
// capacity in use shrinks it to the next power of two above the count, and
// an array that becomes empty frees its block. Items are plain values.
#pragma once

#include <gc.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace Quendril {

// A scanned collected block for count items.
template <typename T> T* allocateCollectedItems(size_t count)
{
    T* items = static_cast<T*>(GC_MALLOC(count * sizeof(T)));
    if (!items)
        throw std::bad_alloc();
    return items;
}

template <typename T> class CollectedArray {
    static_assert(std::is_trivially_copyable<T>::value, "CollectedArray holds plain values");

public:
    CollectedArray() = default;
    CollectedArray(const CollectedArray&) = delete;
    CollectedArray& operator=(const CollectedArray&) = delete;
    ~CollectedArray() = default;

    // Replaces the content with a copy of other's items.
    void copyFrom(const CollectedArray& other)
    {
        clear();
        if (!other.m_count)
            return;
        reallocate(capacityAbove(other.m_count));
        std::memcpy(static_cast<void*>(m_items), other.m_items, other.m_count * sizeof(T));
        m_count = other.m_count;
    }

    size_t size() const { return m_count; }
    bool isEmpty() const { return !m_count; }
    size_t capacity() const { return m_capacity; }
    T* data() const { return m_items; }
    T& operator[](size_t index) const { return m_items[index]; }
    T* begin() const { return m_items; }
    T* end() const { return m_items + m_count; }
    T& last() const { return m_items[m_count - 1]; }

    // By value: the argument may live in the block that growing frees.
    void append(T item)
    {
        if (m_count + 1 > m_capacity)
            reallocate(capacityAbove(m_count + 1));
        m_items[m_count++] = item;
    }

    // Empties the array but keeps its block (cleared, so it holds on to
    // nothing) for the next items: for arrays refilled over and over.
    void removeAllKeepingStorage()
    {
        if (m_count)
            std::memset(static_cast<void*>(m_items), 0, m_count * sizeof(T));
        m_count = 0;
    }
    // Removes the last item without shrinking the block: for stacks whose
    // depth swings across a power of two.
    void removeLastKeepingStorage()
    {
        --m_count;
        std::memset(static_cast<void*>(m_items + m_count), 0, sizeof(T));
    }

    void removeAt(size_t index)
    {
        std::memmove(static_cast<void*>(m_items + index), m_items + index + 1,
            (m_count - index - 1) * sizeof(T));
        --m_count;
        if (!m_count)
            clear();
        else if (m_count < m_capacity / 2)
            reallocate(capacityAbove(m_count));
    }

    // Keeps the first count items (count <= size()), shrinking as an erase does.
    void truncate(size_t count)
    {
        m_count = count;
        if (!m_count)
            clear();
        else if (m_count < m_capacity / 2)
            reallocate(capacityAbove(m_count));
    }

    // Index of the first item equal to the argument, or -1.
    long find(const T& item) const
    {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_items[i] == item)
                return static_cast<long>(i);
        }
        return -1;
    }
    bool contains(const T& item) const { return find(item) >= 0; }

    void clear()
    {
        if (m_items)
            GC_FREE(m_items);
        m_items = nullptr;
        m_count = m_capacity = 0;
    }

    // The next power of two above n.
    static size_t capacityAbove(size_t n)
    {
        size_t capacity = 1;
        while (capacity <= n)
            capacity <<= 1;
        return capacity;
    }

private:
    void reallocate(size_t capacity)
    {
        T* items = allocateCollectedItems<T>(capacity);
        if (m_count)
            std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(T));
        if (m_items)
            GC_FREE(m_items);
        m_items = items;
        m_capacity = capacity;
    }

    T* m_items = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// An exactly sized array in one word: null when empty, else a scanned
// collected block that holds the count and then the items. Every insertion
// allocates count + 1 entries and copies, every removal count - 1, and an
// array that becomes empty frees its block. For small stores that rarely
// change size (an element's class names).
template <typename T> class CollectedTightArray {
    static_assert(std::is_trivially_copyable<T>::value, "CollectedTightArray holds plain values");
    static_assert(alignof(T) <= sizeof(size_t), "items follow the count");

public:
    CollectedTightArray() = default;
    CollectedTightArray(const CollectedTightArray&) = delete;
    CollectedTightArray& operator=(const CollectedTightArray&) = delete;

    size_t size() const { return m_block ? *m_block : 0; }
    bool isEmpty() const { return !m_block; }
    T& operator[](size_t index) const { return items()[index]; }
    T* begin() const { return m_block ? items() : nullptr; }
    T* end() const { return m_block ? items() + *m_block : nullptr; }

    // By value: the argument may live in the block that is replaced.
    void append(T item)
    {
        size_t count = size();
        size_t* block = allocate(count + 1);
        if (count)
            std::memcpy(static_cast<void*>(itemsOf(block)), items(), count * sizeof(T));
        itemsOf(block)[count] = item;
        replace(block);
    }

    void removeAt(size_t index)
    {
        size_t count = size();
        if (count == 1) {
            replace(nullptr);
            return;
        }
        size_t* block = allocate(count - 1);
        std::memcpy(static_cast<void*>(itemsOf(block)), items(), index * sizeof(T));
        std::memcpy(static_cast<void*>(itemsOf(block) + index), items() + index + 1,
            (count - index - 1) * sizeof(T));
        replace(block);
    }

    // Replaces the content with a copy of count items.
    void assign(const T* source, size_t count)
    {
        size_t* block = count ? allocate(count) : nullptr;
        if (count)
            std::memcpy(static_cast<void*>(itemsOf(block)), source, count * sizeof(T));
        replace(block);
    }

private:
    static T* itemsOf(size_t* block) { return reinterpret_cast<T*>(block + 1); }
    T* items() const { return itemsOf(m_block); }
    static size_t* allocate(size_t count)
    {
        size_t* block = static_cast<size_t*>(GC_MALLOC(sizeof(size_t) + count * sizeof(T)));
        if (!block)
            throw std::bad_alloc();
        *block = count;
        return block;
    }
    void replace(size_t* block)
    {
        if (m_block)
            GC_FREE(m_block);
        m_block = block;
    }

    // The count, then the items.
    size_t* m_block = nullptr;
};

} // namespace Quendril
