// Growable code-unit buffers in pointer-free collected memory. The string
// factories and the string builder assemble text in them and then hand the
// finished block to a new string as its data, without another copy.
//
// A buffer is {units, length, capacity}; whenever it holds a block, the unit
// after the last one is 0. Blocks come from GC_malloc_atomic (never scanned)
// and are released with GC_free when the buffer outgrows them.
#pragma once

#include "platform/logging/Assertions.h"

#include <gc.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quendril {

template<typename Unit>
class CodeUnitBuffer {
public:
    CodeUnitBuffer() = default;
    CodeUnitBuffer(const CodeUnitBuffer&) = delete;
    CodeUnitBuffer& operator=(const CodeUnitBuffer&) = delete;
    CodeUnitBuffer(CodeUnitBuffer&& other) noexcept
        : m_units(other.m_units)
        , m_length(other.m_length)
        , m_capacity(other.m_capacity)
    {
        other.m_units = nullptr;
        other.m_length = other.m_capacity = 0;
    }
    ~CodeUnitBuffer()
    {
        if (m_units)
            GC_free(m_units);
    }

    Unit* data() { return m_units; }
    const Unit* data() const { return m_units; }
    size_t length() const { return m_length; }
    size_t capacity() const { return m_capacity; }
    Unit operator[](size_t index) const { return m_units[index]; }
    Unit& operator[](size_t index) { return m_units[index]; }

    // Appends one unit. When the block is full its capacity becomes the
    // smallest power of two strictly greater than length + 2.
    void append(Unit unit)
    {
        if (m_length + 1 >= m_capacity)
            reallocate(smallestPowerOfTwoAbove(m_length + 2));
        m_units[m_length++] = unit;
        m_units[m_length] = 0;
    }

    // Truncates or grows to the given length; new units are left for the
    // caller to fill. Growth takes a block of the smallest power of two
    // strictly greater than length + 1 units; resize(0) keeps a 2-unit block.
    void resize(size_t length)
    {
        if (length + 1 > m_capacity || !m_units)
            reallocate(length == 0 ? 2 : smallestPowerOfTwoAbove(length + 1));
        m_length = length;
        m_units[m_length] = 0;
    }

    // Gives up the block (terminated, or null when nothing was ever stored)
    // to a new owner, typically a string that takes it as its data.
    Unit* release()
    {
        Unit* units = m_units;
        m_units = nullptr;
        m_length = m_capacity = 0;
        return units;
    }

    static size_t smallestPowerOfTwoAbove(size_t value)
    {
        size_t power = 1;
        while (power <= value) {
            RELEASE_ASSERT(power <= SIZE_MAX / 2);
            power <<= 1;
        }
        return power;
    }

private:
    void reallocate(size_t capacity)
    {
        RELEASE_ASSERT(capacity <= SIZE_MAX / sizeof(Unit));
        Unit* units = static_cast<Unit*>(GC_malloc_atomic(capacity * sizeof(Unit)));
        RELEASE_ASSERT(units);
        size_t keep = m_length < capacity ? m_length : capacity - 1;
        if (m_units) {
            std::memcpy(units, m_units, keep * sizeof(Unit));
            GC_free(m_units);
        }
        units[keep] = 0;
        m_units = units;
        m_capacity = capacity;
    }

    Unit* m_units { nullptr };
    size_t m_length { 0 };
    size_t m_capacity { 0 };
};

// 32-bit code points, 16-bit units and 8-bit units (ASCII or Latin-1 bytes).
using UTF32String = CodeUnitBuffer<char32_t>;
using UTF16UnitString = CodeUnitBuffer<char16_t>;
using Latin1String = CodeUnitBuffer<unsigned char>;

} // namespace Quendril
