// A growable vector whose array lives in the collected heap, for collected
// objects that hold collected pointers: the array is scanned, so what it
// points to stays alive. A growth that needs room moves the entries to an
// array of the smallest power of two above the new count; a removal that
// leaves fewer entries than half the capacity moves them to an array of the
// smallest power of two above the new count (none when empty). Engine
// thread only.
#pragma once

#include "platform/logging/Assertions.h"
#include "platform/memory/PowerOfTwo.h"

#include <gc.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Quendril {

template<typename T> class GCVector {
    static_assert(std::is_trivially_copyable<T>::value, "GCVector moves its entries as bytes");

public:
    uint64_t size() const { return m_count; }
    uint64_t capacity() const { return m_capacity; }
    bool isEmpty() const { return !m_count; }
    T& operator[](uint64_t index) { return m_array[index]; }
    const T& operator[](uint64_t index) const { return m_array[index]; }
    T* begin() { return m_array; }
    T* end() { return m_array + m_count; }
    const T* begin() const { return m_array; }
    const T* end() const { return m_array + m_count; }
    T& last() { return m_array[m_count - 1]; }

    void append(const T& value) { insert(m_count, value); }
    // Moves the entries to an array of at least this capacity.
    void reserve(uint64_t capacity)
    {
        if (capacity > m_capacity)
            reallocate(capacity);
    }
    void insert(uint64_t index, const T& value)
    {
        T copy = value; // value may live in the array that moves
        if (m_count + 1 > m_capacity)
            reallocate(powerOfTwoAbove(m_count + 1));
        std::memmove(m_array + index + 1, m_array + index, (m_count - index) * sizeof(T));
        m_array[index] = copy;
        ++m_count;
    }
    void removeAt(uint64_t index)
    {
        std::memmove(m_array + index, m_array + index + 1, (m_count - index - 1) * sizeof(T));
        --m_count;
        if (m_count < m_capacity / 2)
            reallocate(m_count ? powerOfTwoAbove(m_count) : 0);
    }
    // Removes the first entry equal to value; false when there is none.
    bool removeFirst(const T& value)
    {
        int64_t index = find(value);
        if (index < 0)
            return false;
        removeAt(static_cast<uint64_t>(index));
        return true;
    }
    int64_t find(const T& value) const
    {
        for (uint64_t i = 0; i < m_count; ++i) {
            if (m_array[i] == value)
                return static_cast<int64_t>(i);
        }
        return -1;
    }
    void clear()
    {
        m_array = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

private:
    void reallocate(uint64_t capacity)
    {
        T* array = nullptr;
        if (capacity) {
            array = static_cast<T*>(GC_MALLOC(capacity * sizeof(T)));
            RELEASE_ASSERT(array);
            // An empty vector has no array yet, and memcpy takes no null
            // source even for no bytes.
            if (m_count)
                std::memcpy(array, m_array, m_count * sizeof(T));
        }
        m_array = array;
        m_capacity = capacity;
    }

    T* m_array { nullptr };
    uint64_t m_count { 0 };
    uint64_t m_capacity { 0 };
};

} // namespace Quendril
