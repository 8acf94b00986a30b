// Growable containers for the records of one parse (scope and block
// records), taking their memory from the thread's syntax-tree arena instead
// of the collected heap. Those records die with the arena's reset at the end
// of the parse, so their buffers need neither freeing nor collecting: a
// buffer that grows leaves its old copy in the arena until the reset, and a
// parse adds nothing to the collector's count of allocated bytes (a script
// of some hundred kilobytes made several megabytes of such buffers, a third
// of what loading it allocated, and so a third of its collections).
// The collector never scans the arena: elements must not be the only
// reference to collected memory (atomic strings qualify: their set keeps
// them while the collector is paused for the parse).
#pragma once

#include "kestrone/ThreadLocal.h"
#include "parser/ASTAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Kestrone {

// A vector of plain values in the arena. When full, the capacity doubles
// (at least `firstCapacity`): the old buffers left behind hold less than
// the last one.
template<typename T>
class ArenaVector {
    static_assert(std::is_trivially_copyable<T>::value, "ArenaVector holds plain values");

public:
    static constexpr size_t firstCapacity = 4;

    size_t size() const { return m_size; }
    bool empty() const { return !m_size; }
    T* data() const { return m_data; }
    T& operator[](size_t index) const { return m_data[index]; }
    T* begin() const { return m_data; }
    T* end() const { return m_data + m_size; }

    // By value: the argument may be an element of this vector.
    void append(T value)
    {
        if (m_size == m_capacity)
            reserve(m_capacity ? size_t(m_capacity) * 2 : firstCapacity);
        m_data[m_size++] = value;
    }

    // Makes room for `capacity` elements in all.
    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        if (capacity > UINT32_MAX)
            throw std::bad_alloc();
        T* data = static_cast<T*>(ThreadLocal::astAllocator().allocate(capacity * sizeof(T)));
        if (m_size)
            memcpy(static_cast<void*>(data), m_data, m_size * sizeof(T));
        m_data = data;
        m_capacity = static_cast<uint32_t>(capacity);
    }

    void removeAt(size_t index)
    {
        memmove(static_cast<void*>(m_data + index), m_data + index + 1, (m_size - index - 1) * sizeof(T));
        m_size--;
    }

private:
    T* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

// A standard allocator over the arena, for the hash sets and maps of the
// parse's records: deallocation does nothing (the reset frees it all).
template<typename T>
class ArenaAllocator {
public:
    using value_type = T;

    ArenaAllocator() = default;
    template<typename U>
    ArenaAllocator(const ArenaAllocator<U>&) { }

    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= 8, "the arena aligns to 8 bytes");
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(ThreadLocal::astAllocator().allocate(count * sizeof(T)));
    }
    void deallocate(T*, size_t) { }

    template<typename U>
    bool operator==(const ArenaAllocator<U>&) const { return true; }
    template<typename U>
    bool operator!=(const ArenaAllocator<U>&) const { return false; }
};

// Makes a `T` in the arena; its destructor never runs.
template<typename T>
T* createInArena()
{
    return new (ThreadLocal::astAllocator().allocate(sizeof(T))) T();
}

} // namespace Kestrone
