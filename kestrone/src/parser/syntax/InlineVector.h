// A growable array of plain values that keeps its first `Inline` elements
// inside itself and moves to the heap only past them. The parser keeps one
// per function for what its parameter list names: nearly every list is short,
// so reading a function's head then allocates nothing.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace Kestrone {

template<typename T, size_t Inline>
class InlineVector {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
        "InlineVector holds plain values");

public:
    InlineVector() = default;
    InlineVector(const InlineVector&) = delete;
    InlineVector& operator=(const InlineVector&) = delete;
    ~InlineVector()
    {
        if (m_data != inlineData())
            free(m_data);
    }

    size_t size() const { return m_size; }
    bool empty() const { return !m_size; }
    const T* data() const { return m_data; }
    T& operator[](size_t index) { return m_data[index]; }
    const T& operator[](size_t index) const { return m_data[index]; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    // By value: the argument may be an element of this vector.
    void push_back(T value)
    {
        if (m_size == m_capacity)
            grow();
        m_data[m_size++] = value;
    }

private:
    T* inlineData() { return reinterpret_cast<T*>(m_inline); }

    void grow()
    {
        size_t capacity = m_capacity * 2;
        T* data = static_cast<T*>(malloc(capacity * sizeof(T)));
        if (!data)
            throw std::bad_alloc();
        memcpy(static_cast<void*>(data), m_data, m_size * sizeof(T));
        if (m_data != inlineData())
            free(m_data);
        m_data = data;
        m_capacity = capacity;
    }

    alignas(T) unsigned char m_inline[Inline * sizeof(T)];
    T* m_data = inlineData();
    size_t m_size = 0;
    size_t m_capacity = Inline;
};

} // namespace Kestrone
