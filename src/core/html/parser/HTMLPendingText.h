// The text the tree builder collects for one place before it makes a node
// of it, kept in the storage the node's string will have: bytes while every
// character is ASCII (nearly all the text of a page), code points from the
// first character that is not. The string is then made from the bytes as
// they are, without another pass over 32-bit characters.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace Quendril {

class HTMLPendingText {
public:
    HTMLPendingText() = default;
    HTMLPendingText(const HTMLPendingText&) = delete;
    HTMLPendingText& operator=(const HTMLPendingText&) = delete;

    bool isEmpty() const { return m_wide ? m_codePoints.empty() : !m_length; }
    // Whether every character so far is ASCII: the text is the length()
    // bytes at bytes().
    bool isASCII() const { return !m_wide; }
    const char* bytes() const { return m_bytes.get(); }
    size_t length() const { return m_length; }
    // The text when it is not all ASCII.
    const std::u32string& codePoints() const { return m_codePoints; }

    void append(const char32_t* characters, size_t length)
    {
        if (m_wide) {
            m_codePoints.append(characters, length);
            return;
        }
        if (m_capacity - m_length < length)
            grow(length);
        char* out = m_bytes.get() + m_length;
        for (size_t i = 0; i < length; ++i) {
            char32_t c = characters[i];
            if (c >= 0x80) {
                m_length += i;
                widen(characters + i, length - i);
                return;
            }
            out[i] = static_cast<char>(c);
        }
        m_length += length;
    }

    // Empty again; both buffers keep their storage for the next text.
    void clear()
    {
        m_length = 0;
        m_codePoints.clear();
        m_wide = false;
    }

private:
    // Room for at least more bytes after the length.
    void grow(size_t more)
    {
        size_t capacity = m_capacity ? m_capacity * 2 : 64;
        while (capacity - m_length < more)
            capacity *= 2;
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (m_length)
            std::memcpy(bytes.get(), m_bytes.get(), m_length);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }
    // Moves the bytes to the code points and appends the rest of the
    // characters there.
    void widen(const char32_t* rest, size_t restLength)
    {
        const char* bytes = m_bytes.get();
        m_codePoints.assign(bytes, bytes + m_length);
        m_codePoints.append(rest, restLength);
        m_length = 0;
        m_wide = true;
    }

    std::unique_ptr<char[]> m_bytes;
    size_t m_length { 0 };
    size_t m_capacity { 0 };
    std::u32string m_codePoints;
    bool m_wide { false };
};

} // namespace Quendril
