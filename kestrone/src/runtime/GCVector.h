// A growable array in collected memory, for records that grow one element at
// a time. When full, the capacity becomes 1.25 times the size needed
// (truncated); the old buffer is copied and freed at once. The elements must
// be trivially copyable. By default the buffer is pointer-free, so elements
// must not be the only reference to collected memory (atomic strings qualify:
// their set keeps them); with `Scanned` the collector traces the buffer.
// Size and capacity are counted in 32 bits: the vectors sit in records kept
// by the thousand (one per function of a loaded script), so their size
// counts; a vector asked to hold more fails as an allocation would.
#pragma once

#include "kestrone/HeapStress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gc.h>
#include <new>
#include <type_traits>

namespace Kestrone {

template<typename T, bool Scanned = false>
class GCVector {
    static_assert(std::is_trivially_copyable<T>::value, "GCVector holds plain values");

public:
    size_t size() const { return m_size; }
    bool empty() const { return !m_size; }
    T* data() const { return m_data; }
    T& operator[](size_t index) const { return m_data[index]; }
    T* begin() const { return m_data; }
    T* end() const { return m_data + m_size; }

    // By value: the argument may be an element of this vector, and growing
    // frees the buffer it lives in before the new element is stored.
    void append(T value)
    {
        if (m_size == m_capacity) {
            size_t needed = size_t(m_size) + 1;
            size_t grown = needed + needed / 4;
            reserve(needed <= UINT32_MAX && grown > UINT32_MAX ? size_t(UINT32_MAX) : grown);
        }
        m_data[m_size++] = value;
    }

    // Adds one element, its bytes left as they were, and returns it for the
    // caller to fill field by field; a reserve() must have made room for it.
    T& appendWithinCapacity() { return m_data[m_size++]; }
    // Counts `count` elements written past the end, within the capacity a
    // reserve() made.
    void growWithinCapacity(size_t count) { m_size += static_cast<uint32_t>(count); }

    // Makes room for `capacity` elements in all, so that appending up to
    // that many allocates nothing more.
    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        if (capacity > UINT32_MAX)
            throw std::bad_alloc();
        HeapStress::countAllocation();
        T* data = static_cast<T*>(Scanned ? GC_MALLOC(capacity * sizeof(T)) : GC_MALLOC_ATOMIC(capacity * sizeof(T)));
        if (!data)
            throw std::bad_alloc();
        if (m_size)
            memcpy(static_cast<void*>(data), m_data, m_size * sizeof(T));
        if (m_data)
            GC_FREE(m_data);
        m_data = data;
        m_capacity = static_cast<uint32_t>(capacity);
    }

    // Gives the empty vector `storage`, room for `capacity` elements inside a
    // block the vector does not own (its owner's). The vector must then not
    // grow past that room nor be cleared: its owner first moves the elements
    // to a buffer of the vector's own (see moveToOwnBuffer).
    void useRoomOf(T* storage, size_t capacity)
    {
        m_data = storage;
        m_size = 0;
        m_capacity = static_cast<uint32_t>(capacity);
    }
    // Copies the elements into a new buffer of the vector's own with room for
    // `capacity` (at least the size), leaving the room it used as it was.
    void moveToOwnBuffer(size_t capacity)
    {
        GCVector own;
        own.reserve(capacity);
        if (m_size)
            memcpy(static_cast<void*>(own.m_data), m_data, m_size * sizeof(T));
        own.m_size = m_size;
        *this = own;
    }
    size_t capacity() const { return m_capacity; }

    // Replaces the contents with `count` values in a buffer of that size.
    void assign(const T* values, size_t count)
    {
        clear();
        if (!count)
            return;
        if (count > UINT32_MAX)
            throw std::bad_alloc();
        HeapStress::countAllocation();
        T* data = static_cast<T*>(Scanned ? GC_MALLOC(count * sizeof(T)) : GC_MALLOC_ATOMIC(count * sizeof(T)));
        if (!data)
            throw std::bad_alloc();
        memcpy(static_cast<void*>(data), values, count * sizeof(T));
        m_data = data;
        m_size = m_capacity = static_cast<uint32_t>(count);
    }

    void removeAt(size_t index)
    {
        memmove(static_cast<void*>(m_data + index), m_data + index + 1, (m_size - index - 1) * sizeof(T));
        m_size--;
    }

    void clear()
    {
        if (m_data)
            GC_FREE(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace Kestrone
