// Cutting one property value into the words the value parsers read. Byte
// oriented and simple: it splits at white space outside quotes and
// parentheses, keeps a function call with its arguments and a quoted string
// as one word each, can emit chosen separator bytes as words of their own,
// and lower-cases the words unless told not to.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Quendril {

// The words of one value: up to four held inline; from the fifth on all of
// them live in a heap vector.
struct CSSValueTokenList {
    static constexpr size_t inlineCapacity = 4;

    CSSValueTokenList() = default;
    CSSValueTokenList(const CSSValueTokenList&) = delete;
    CSSValueTokenList& operator=(const CSSValueTokenList&) = delete;

    size_t size() const { return m_count; }
    bool empty() const { return !m_count; }
    const std::string& operator[](size_t index) const
    {
        return m_count <= inlineCapacity ? m_inline[index] : m_heap[index];
    }
    std::string& operator[](size_t index) { return m_count <= inlineCapacity ? m_inline[index] : m_heap[index]; }

    void append(std::string&& word);
    void append(const char* bytes, size_t length) { append(std::string(bytes, length)); }
    // Appends a copy of word; the new count.
    uint64_t push_back(const std::string& word)
    {
        append(std::string(word));
        return m_count;
    }
    void clear();

private:
    size_t m_count { 0 };
    std::string m_inline[inlineCapacity];
    std::vector<std::string> m_heap;
};

// The token list a longhand value parser receives, under the name the
// presentational-attribute code builds its one-token values with.
using InlineStringVector = CSSValueTokenList;

// Appends the words of text to out. separators: bytes that become words of
// their own outside quotes and parentheses (a "-" right after a lower-case
// "e" stays part of its number). keepCase keeps letters as written;
// rawWhiteSpace keeps white space inside quotes and parentheses unchanged.
void tokenizeCSSValue(CSSValueTokenList& out, const char* text, size_t length, const char* separators,
    size_t separatorCount, bool keepCase, bool rawWhiteSpace);

// White space of the value scanners: space and U+0009 to U+000D. Bytes of
// 0x80 or more never are (no code point up to U+00FF is bidi class WS).
bool isCSSValueWhiteSpace(unsigned char byte);

} // namespace Quendril
