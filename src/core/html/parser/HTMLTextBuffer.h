// A run of HTML text kept in the storage its string will have: bytes while
// every character is ASCII (nearly all the text of a page), code points from
// the first character that is not. The tokenizer builds a character token's
// run in one, the tree builder reads the run through an HTMLTextView and
// collects the text of one place in another, so ASCII text goes from the
// input's bytes to a Text node's 8-bit string without being widened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace Quendril {

// A stretch of text the view does not own: ASCII bytes or code points. Two
// words (the width is the length's lowest bit), so it is passed in registers.
class HTMLTextView {
public:
    HTMLTextView() = default;
    HTMLTextView(const char* bytes, size_t length)
        : m_characters(bytes)
        , m_lengthAndWidth(length << 1)
    {
    }
    HTMLTextView(const char32_t* codePoints, size_t length)
        : m_characters(codePoints)
        , m_lengthAndWidth(length << 1 | 1)
    {
    }

    size_t length() const { return m_lengthAndWidth >> 1; }
    bool isEmpty() const { return m_lengthAndWidth < 2; }
    // Whether the text is bytes (all ASCII) rather than code points.
    bool isASCII() const { return !(m_lengthAndWidth & 1); }
    const char* bytes() const { return static_cast<const char*>(m_characters); }
    const char32_t* codePoints() const { return static_cast<const char32_t*>(m_characters); }
    char32_t operator[](size_t index) const
    {
        return isASCII() ? static_cast<unsigned char>(bytes()[index]) : codePoints()[index];
    }
    // The text from start on, and its first count characters.
    HTMLTextView from(size_t start) const
    {
        return isASCII() ? HTMLTextView(bytes() + start, length() - start)
                         : HTMLTextView(codePoints() + start, length() - start);
    }
    HTMLTextView first(size_t count) const
    {
        return isASCII() ? HTMLTextView(bytes(), count) : HTMLTextView(codePoints(), count);
    }
    // The number of leading characters for which test(c) holds.
    template<typename Test>
    size_t countLeading(Test test) const
    {
        size_t i = 0;
        size_t count = length();
        if (isASCII()) {
            const char* text = bytes();
            while (i < count && test(static_cast<char32_t>(static_cast<unsigned char>(text[i]))))
                ++i;
        } else {
            const char32_t* text = codePoints();
            while (i < count && test(text[i]))
                ++i;
        }
        return i;
    }

private:
    const void* m_characters { nullptr };
    size_t m_lengthAndWidth { 0 };
};

class HTMLTextBuffer {
public:
    // The smallest block of bytes. Every byte of the block is initialized
    // (zero where nothing was written yet), so a reader may load whole words
    // past length() up to minimumCapacity once the buffer has a block.
    static constexpr size_t minimumCapacity = 64;
    // The most bytes (or code points) a cleared buffer keeps for the next
    // text; a larger block is freed.
    static constexpr size_t keptCapacity = 16384;

    HTMLTextBuffer() = default;
    ~HTMLTextBuffer() { std::free(m_bytes); }
    HTMLTextBuffer(const HTMLTextBuffer&) = delete;
    HTMLTextBuffer& operator=(const HTMLTextBuffer&) = delete;
    // Takes other's storage (an attribute list moving its entries to a
    // larger array); other is left empty without a block.
    HTMLTextBuffer(HTMLTextBuffer&& other) noexcept
        : m_bytes(other.m_bytes)
        , m_length(other.m_length)
        , m_capacity(other.m_capacity)
        , m_codePoints(std::move(other.m_codePoints))
        , m_wide(other.m_wide)
    {
        other.m_bytes = nullptr;
        other.m_length = other.m_capacity = 0;
        other.m_codePoints.clear();
        other.m_wide = false;
    }
    HTMLTextBuffer& operator=(HTMLTextBuffer&&) = delete;

    bool isEmpty() const { return m_wide ? m_codePoints.empty() : !m_length; }
    size_t length() const { return m_wide ? m_codePoints.size() : m_length; }
    // Whether every character so far is ASCII: the text is the length()
    // bytes at bytes().
    bool isASCII() const { return !m_wide; }
    const char* bytes() const { return m_bytes; }
    // The text when it is not all ASCII.
    const std::u32string& codePoints() const { return m_codePoints; }
    HTMLTextView view() const
    {
        return m_wide ? HTMLTextView(m_codePoints.data(), m_codePoints.size())
                      : HTMLTextView(m_bytes, m_length);
    }
    // The text as code points, whatever its storage.
    std::u32string toCodePoints() const
    {
        return m_wide ? m_codePoints : std::u32string(m_bytes, m_bytes + m_length);
    }

    void append(char32_t c)
    {
        if (c < 0x80 && !m_wide && m_length < m_capacity) {
            m_bytes[m_length++] = static_cast<char>(c);
            return;
        }
        appendOne(c);
    }
    // Appends count bytes, each below 0x80.
    void appendASCII(const unsigned char* bytes, size_t count)
    {
        appendASCII(reinterpret_cast<const char*>(bytes), count);
    }
    void appendASCII(const char* bytes, size_t count)
    {
        if (m_wide || m_capacity - m_length < count) {
            appendASCIIWithRoom(bytes, count);
            return;
        }
        copyBytes(m_bytes + m_length, bytes, count);
        m_length += count;
    }
    void append(const char32_t* characters, size_t length);
    void append(HTMLTextView text)
    {
        if (text.isASCII())
            appendASCII(text.bytes(), text.length());
        else
            append(text.codePoints(), text.length());
    }

    // Empty again, keeping up to keptCapacity of storage for the next text.
    void clear()
    {
        m_length = 0;
        if (m_wide || m_capacity > keptCapacity)
            clearStorage();
    }

private:
    // Copies `count` bytes, sizeof(Word) <= count <= 2 * sizeof(Word), as two
    // overlapping words: the first and the last of the run.
    template<typename Word>
    static void copyHeadAndTail(char* out, const char* in, size_t count)
    {
        Word head;
        Word tail;
        std::memcpy(&head, in, sizeof(Word));
        std::memcpy(&tail, in + count - sizeof(Word), sizeof(Word));
        std::memcpy(out, &head, sizeof(Word));
        std::memcpy(out + count - sizeof(Word), &tail, sizeof(Word));
    }
    // memcpy, with the short runs of a page (a word, the white space between
    // two tags) copied in a few moves rather than a call.
    static void copyBytes(char* out, const char* in, size_t count)
    {
        if (count > 16) {
            std::memcpy(out, in, count);
            return;
        }
        if (count >= 8)
            return copyHeadAndTail<uint64_t>(out, in, count);
        if (count >= 4)
            return copyHeadAndTail<uint32_t>(out, in, count);
        for (size_t i = 0; i < count; ++i)
            out[i] = in[i];
    }
    // appendASCII when the text is wide or the block too small.
    __attribute__((noinline)) void appendASCIIWithRoom(const char* bytes, size_t count)
    {
        if (m_wide) {
            m_codePoints.append(bytes, bytes + count);
            return;
        }
        grow(count);
        copyBytes(m_bytes + m_length, bytes, count);
        m_length += count;
    }
    __attribute__((noinline)) void appendOne(char32_t c)
    {
        if (m_wide) {
            m_codePoints.push_back(c);
            return;
        }
        append(&c, 1);
    }
    // Room for at least more bytes after the length.
    void grow(size_t more);
    // Moves the bytes to the code points and appends the rest of the
    // characters there.
    void widen(const char32_t* rest, size_t restLength);
    // clear's part for a wide text or a large block.
    void clearStorage();

    char* m_bytes { nullptr };
    size_t m_length { 0 };
    size_t m_capacity { 0 };
    std::u32string m_codePoints;
    bool m_wide { false };
};

} // namespace Quendril
