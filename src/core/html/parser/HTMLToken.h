// The token record the HTML tokenizer builds into: one record is owned by the
// caller and passed to every nextToken call, so a token left half-built when
// the input runs dry is continued on the next call.
#pragma once

#include "core/html/parser/HTMLTextBuffer.h"
#include "platform/text/String.h"
#include "platform/text/UTF32String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quendril {

// The characters of a token (tag name, DOCTYPE name, comment text or character
// run) or of a name kept by the tokenizer. The first 256 code points are
// stored inline; the rest go to an overflow buffer made on first need.
class TokenCharacterBuffer {
public:
    static constexpr size_t inlineCapacity = 256;
    // The largest overflow block (in code points) that clear() keeps.
    static constexpr size_t keptOverflowCapacity = 16384;

    TokenCharacterBuffer() = default;
    ~TokenCharacterBuffer() { releaseOverflow(); }
    TokenCharacterBuffer(const TokenCharacterBuffer&) = delete;
    TokenCharacterBuffer& operator=(const TokenCharacterBuffer&) = delete;

    void append(char32_t c)
    {
        if (c > 0xFFFF) {
            m_allASCII = false;
            m_allBMP = false;
        } else if (c >= 0x80) {
            m_allASCII = false;
        }
        if (m_length < inlineCapacity)
            m_inline[m_length] = c;
        else
            appendToOverflow(c);
        ++m_length;
    }
    // Appends count characters below 0x80 (the flags stay as they are).
    void appendASCII(const unsigned char* bytes, size_t count)
    {
        size_t inlineCount = m_length < inlineCapacity ? inlineCapacity - m_length : 0;
        if (inlineCount > count)
            inlineCount = count;
        for (size_t i = 0; i < inlineCount; ++i)
            m_inline[m_length + i] = bytes[i];
        m_length += inlineCount;
        if (inlineCount < count)
            appendASCIIToOverflow(bytes + inlineCount, count - inlineCount);
    }
    // The same with the letters A-Z lower-cased (a tag's name read from
    // the input).
    void appendLowerCaseASCII(const unsigned char* bytes, size_t count)
    {
        if (m_length + count > inlineCapacity) {
            for (size_t i = 0; i < count; ++i)
                append(lowerCaseASCII(bytes[i]));
            return;
        }
        char32_t* out = m_inline + m_length;
        for (size_t i = 0; i < count; ++i)
            out[i] = lowerCaseASCII(bytes[i]);
        m_length += count;
    }
    // Deep copy of other's flags and characters. A name that fits the
    // inline part, into a buffer without an overflow block (the tokenizer's
    // copy of every start tag's name), is copied here without a call.
    void assign(const TokenCharacterBuffer& other)
    {
        if (other.m_length > inlineCapacity || m_overflow || &other == this) {
            assignWithOverflow(other);
            return;
        }
        m_allASCII = other.m_allASCII;
        m_allBMP = other.m_allBMP;
        m_length = other.m_length;
        std::memcpy(m_inline, other.m_inline, m_length * sizeof(char32_t));
    }
    // Back to the empty state.
    void clear()
    {
        m_allASCII = true;
        m_allBMP = true;
        m_length = 0;
        if (m_overflow)
            clearOverflow();
    }

    size_t length() const { return m_length; }
    bool isEmpty() const { return !m_length; }
    bool allASCII() const { return m_allASCII; }
    bool allBMP() const { return m_allBMP; }
    char32_t at(size_t index) const
    {
        return index < inlineCapacity ? m_inline[index] : (*m_overflow)[index - inlineCapacity];
    }
    const char32_t* inlineData() const { return m_inline; }
    const UTF32String* overflow() const { return m_overflow; }
    // Whether the buffer holds exactly the ASCII text.
    bool equals(const char* ascii, size_t length) const;

    // A new string of the narrowest storage the flags allow.
    String* toString() const;

private:
    static char32_t lowerCaseASCII(unsigned char byte) { return byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte; }
    void appendToOverflow(char32_t);
    void appendASCIIToOverflow(const unsigned char* bytes, size_t count);
    void assignWithOverflow(const TokenCharacterBuffer& other);
    void releaseOverflow();
    // clear's part for a buffer with an overflow block.
    void clearOverflow();

    bool m_allASCII { true };
    bool m_allBMP { true };
    size_t m_length { 0 };
    char32_t m_inline[inlineCapacity];
    UTF32String* m_overflow { nullptr };
};

// One attribute of a tag token.
struct HTMLTokenAttribute {
    UTF32String name;
    // Bytes while every character is ASCII, as a character run's text.
    HTMLTextBuffer value;
    // The name of at most eight ASCII characters as one word, as
    // HTMLToken::shortNameWord has the tag's: set when the tokenizer read
    // the whole tag in one stretch of 8-bit input, zero otherwise.
    uint64_t shortNameWord { 0 };
};

// The attributes of a tag token in source order, duplicates included. The
// entry array lives in the collected heap (it points at the name blocks);
// its capacity is the smallest power of two above the count. The values'
// blocks are outside it: the list's release runs the entries' destructors,
// which free them. A cleared list keeps a small array and its entries'
// blocks for the next tag, so a page of ordinary tags allocates nothing here
// after the first few.
class HTMLTokenAttributeList {
public:
    HTMLTokenAttributeList() = default;
    ~HTMLTokenAttributeList() { release(); }
    HTMLTokenAttributeList(const HTMLTokenAttributeList&) = delete;
    HTMLTokenAttributeList& operator=(const HTMLTokenAttributeList&) = delete;

    size_t size() const { return m_size; }
    bool isEmpty() const { return !m_size; }
    HTMLTokenAttribute& operator[](size_t index) { return m_entries[index]; }
    const HTMLTokenAttribute& operator[](size_t index) const { return m_entries[index]; }
    // Adds an attribute with empty name and value and returns it.
    HTMLTokenAttribute& append();
    // Empties the list. Up to keptCapacity entries stay for reuse; a larger
    // array is freed with every name and value.
    void clear();

    static constexpr size_t keptCapacity = 32;

private:
    void release();

    HTMLTokenAttribute* m_entries { nullptr };
    size_t m_size { 0 };
    size_t m_capacity { 0 };
    // Entries constructed so far (in use or kept for reuse).
    size_t m_constructed { 0 };
};

// What a DOCTYPE token carries besides its name. The identifiers grow one
// character at a time, so they are kept as code-point buffers; the accessors
// make strings of them. Allocated in the collected heap by create().
class DOCTYPETokenData {
public:
    static DOCTYPETokenData* create();

    bool hasPublicIdentifier { false };
    bool hasSystemIdentifier { false };
    UTF32String publicIdentifierCharacters;
    UTF32String systemIdentifierCharacters;
    bool forceQuirks { false };

    String* publicIdentifier() const;
    String* systemIdentifier() const;
};

class HTMLToken {
public:
    enum Type : uint32_t {
        None = 0,
        DOCTYPE = 1,
        StartTag = 2,
        EndTag = 3,
        Comment = 4,
        Character = 5,
        EndOfFile = 6,
    };

    HTMLToken() = default;
    HTMLToken(const HTMLToken&) = delete;
    HTMLToken& operator=(const HTMLToken&) = delete;

    // What the caller does after using a returned token: the type becomes
    // none and the data empty; attributes and selfClosing stay until the next
    // tag begins.
    void clear()
    {
        type = None;
        data.clear();
        text.clear();
        shortNameWord = 0;
    }

    // Makes the token a tag of the given type with an empty name and no
    // attributes.
    void beginTag(Type tagType)
    {
        type = tagType;
        shortNameWord = 0;
        selfClosing = false;
        attributes.clear();
        currentAttribute = nullptr;
    }
    void addAttribute() { currentAttribute = &attributes.append(); }

    // A tag's name, spelled out from shortNameWord where it is kept there.
    TokenCharacterBuffer& tagName()
    {
        if (shortNameWord && data.isEmpty())
            spellShortName();
        return data;
    }

    Type type { None };
    // The name of a tag or DOCTYPE, or a comment's text.
    TokenCharacterBuffer data;
    // A character token's run.
    HTMLTextBuffer text;
    // A tag's name of at most eight ASCII characters as one word, the
    // first in the lowest byte and zero bytes past the name, lower-cased:
    // set when the tokenizer read the whole tag in one stretch of 8-bit
    // input (as the tree builder's name lookup keys it), zero otherwise.
    // The name is then in the word only: tagName() spells it out.
    uint64_t shortNameWord { 0 };
    // The length of that name (valid while shortNameWord is set).
    size_t shortNameLength { 0 };
    bool selfClosing { false };
    HTMLTokenAttributeList attributes;
    HTMLTokenAttribute* currentAttribute { nullptr };
    DOCTYPETokenData* doctype { nullptr };

private:
    void spellShortName();
};

} // namespace Quendril
