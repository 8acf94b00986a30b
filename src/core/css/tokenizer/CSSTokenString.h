// The text of a CSS token: 32-bit code points, the first 24 inline and the
// rest in an overflow buffer created on the 25th append, with two flags that
// say which string width the text needs.
#pragma once

#include "platform/text/UTF32String.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class String;
class AtomicStringTable;

class CSSTokenString {
public:
    static constexpr size_t inlineCapacity = 24;

    CSSTokenString() = default;
    CSSTokenString(const CSSTokenString&) = delete;
    CSSTokenString& operator=(const CSSTokenString&) = delete;

    size_t length() const { return m_length; }
    bool isEmpty() const { return !m_length; }
    bool isAllASCII() const { return m_isAllASCII; }
    bool isAllBMP() const { return m_isAllBMP; }
    char32_t operator[](size_t index) const
    {
        return index < inlineCapacity ? m_inline[index] : (*m_overflow)[index - inlineCapacity];
    }

    void append(char32_t codePoint)
    {
        if (codePoint > 0x7f) {
            m_isAllASCII = false;
            if (codePoint > 0xffff)
                m_isAllBMP = false;
        }
        if (m_length < inlineCapacity)
            m_inline[m_length] = codePoint;
        else
            appendToOverflow(codePoint);
        ++m_length;
    }
    // Empties the text; an overflow buffer is kept for reuse.
    void clear();
    // Keeps the first length code points (and recomputes the flags).
    void truncate(size_t length);
    // Replaces this text with a copy of another.
    void copyFrom(const CSSTokenString& other);
    // Lowers A-Z in place.
    void lowerASCII();

    // Same length and every code point equal to the literal's byte.
    bool equals(const char* literal, size_t length) const;
    bool equals(const char* literal) const;
    // The same with A-Z of the text lowered; the literal is lower-case.
    bool equalsIgnoringASCIICase(const char* lowerLiteral, size_t length) const;
    bool equalsIgnoringASCIICase(const char* lowerLiteral) const;

    // A new string: 8-bit when all ASCII, else 16-bit when all in the BMP,
    // else 32-bit.
    String* toString() const;
    // Interned as written / with A-Z lowered.
    String* toAtomicString(AtomicStringTable&) const;
    String* toLowerCaseAtomicString(AtomicStringTable&) const;

    // Calls function(bytes, length, userData) with the text in a
    // NUL-terminated buffer (on the stack below 4095 bytes): each code point
    // as one byte (meant for all-ASCII text) / as UTF-8.
    void withASCIIBytes(void (*function)(const char*, size_t, void*), void* userData) const;
    void withUTF8Bytes(void (*function)(const char*, size_t, void*), void* userData) const;

private:
    void appendToOverflow(char32_t);
    // The code points in one contiguous block: the inline ones, or scratch.
    const char32_t* contiguous(char32_t* scratch) const;

    bool m_isAllASCII { true };
    bool m_isAllBMP { true };
    size_t m_length { 0 };
    char32_t m_inline[inlineCapacity];
    // A collected holder of the code points from the 25th on.
    UTF32String* m_overflow { nullptr };
};

} // namespace Quendril
