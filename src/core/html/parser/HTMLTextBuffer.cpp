/*
 * Grows, widens and empties the storage of a text run. Text stays in the byte block until a
 * character of 0x80 or more arrives; widen then moves it all to code points, and m_wide keeps
 * later appends there until the buffer is cleared. The inline fast paths in the class fall back to
 * these functions.
 */
#include "core/html/parser/HTMLTextBuffer.h"

namespace Quendril {

void HTMLTextBuffer::append(const char32_t* characters, size_t length)
{
    if (m_wide) {
        m_codePoints.append(characters, length);
        return;
    }
    if (m_capacity - m_length < length)
        grow(length);
    char* out = m_bytes + m_length;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = characters[i];
        if (c >= 0x80) {
            // The i bytes already written are not yet counted, and widen copies only m_length of
            // them.
            m_length += i;
            widen(characters + i, length - i);
            return;
        }
        out[i] = static_cast<char>(c);
    }
    m_length += length;
}

void HTMLTextBuffer::grow(size_t more)
{
    size_t capacity = m_capacity ? m_capacity * 2 : minimumCapacity;
    // With capacity 64, length 60 and 200 more bytes, 128 and 256 leave too little room, so the
    // block becomes 512.
    while (capacity - m_length < more)
        capacity *= 2;
    void* bytes = std::realloc(m_bytes, capacity);
    if (!bytes)
        std::abort();
    m_bytes = static_cast<char*>(bytes);
    // realloc leaves the added part uninitialized, and readers may load whole words past the
    // length.
    std::memset(m_bytes + m_capacity, 0, capacity - m_capacity);
    m_capacity = capacity;
}

void HTMLTextBuffer::widen(const char32_t* rest, size_t restLength)
{
    m_codePoints.assign(m_bytes, m_bytes + m_length);
    m_codePoints.append(rest, restLength);
    m_length = 0;
    m_wide = true;
}

void HTMLTextBuffer::clearStorage()
{
    m_wide = false;
    if (m_capacity > keptCapacity) {
        std::free(m_bytes);
        m_bytes = nullptr;
        m_capacity = 0;
    }
    if (m_codePoints.capacity() > keptCapacity)
        std::u32string().swap(m_codePoints);
    else
        m_codePoints.clear();
}

} // namespace Quendril
