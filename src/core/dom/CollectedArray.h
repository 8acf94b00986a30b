// The DOM's growable array (and below it the exactly sized one): {items, count, capacity} in a collected block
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

// An exactly sized array {items, count} in a scanned collected block: every
// insertion allocates count + 1 entries and copies, every removal count - 1,
// and an array that becomes empty frees its block. For small stores that
// rarely change size (an element's attributes and class names).
template <typename T> class CollectedTightArray {
    static_assert(std::is_trivially_copyable<T>::value, "CollectedTightArray holds plain values");

public:
    CollectedTightArray() = default;
    CollectedTightArray(const CollectedTightArray&) = delete;
    CollectedTightArray& operator=(const CollectedTightArray&) = delete;

    size_t size() const { return m_count; }
    bool isEmpty() const { return !m_count; }
    T& operator[](size_t index) const { return m_items[index]; }
    T* begin() const { return m_items; }
    T* end() const { return m_items + m_count; }

    // By value: the argument may live in the block that is replaced.
    void append(T item)
    {
        T* items = allocate(m_count + 1);
        if (m_count)
            std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(T));
        items[m_count] = item;
        replace(items, m_count + 1);
    }

    void removeAt(size_t index)
    {
        if (m_count == 1) {
            replace(nullptr, 0);
            return;
        }
        T* items = allocate(m_count - 1);
        std::memcpy(static_cast<void*>(items), m_items, index * sizeof(T));
        std::memcpy(static_cast<void*>(items + index), m_items + index + 1,
            (m_count - index - 1) * sizeof(T));
        replace(items, m_count - 1);
    }

    // Replaces the content with a copy of count items.
    void assign(const T* source, size_t count)
    {
        T* items = count ? allocate(count) : nullptr;
        if (count)
            std::memcpy(static_cast<void*>(items), source, count * sizeof(T));
        replace(items, count);
    }

private:
    static T* allocate(size_t count) { return allocateCollectedItems<T>(count); }
    void replace(T* items, size_t count)
    {
        if (m_items)
            GC_FREE(m_items);
        m_items = items;
        m_count = count;
    }

    T* m_items = nullptr;
    size_t m_count = 0;
};

} // namespace Quendril
