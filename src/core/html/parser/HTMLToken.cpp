/*
 * Implements the storage behind a token: the overflow part of its character buffer, its reusable
 * attribute list and its DOCTYPE data. Overflow buffers, attribute arrays and DOCTYPE data come
 * from the collected heap and are built with placement new. The code that frees a buffer or an
 * array therefore runs destructors itself before GC_FREE. Clearing keeps moderate blocks, so later
 * appends must reset what an earlier token left in them.
 */
#include "core/html/parser/HTMLToken.h"

#include "platform/logging/Assertions.h"

#include <gc.h>

#include <cstring>
#include <new>
#include <utility>

namespace Quendril {

static UTF32String* newCodePointBuffer()
{
    // The buffer object points at its unit block, so it is scanned memory.
    void* memory = GC_MALLOC(sizeof(UTF32String));
    RELEASE_ASSERT(memory);
    return new (memory) UTF32String();
}

static void deleteCodePointBuffer(UTF32String* buffer)
{
    buffer->~UTF32String();
    GC_FREE(buffer);
}

// Leaves m_length alone, because the inline append that calls it counts the character;
// appendASCIIToOverflow does its own counting.
void TokenCharacterBuffer::appendToOverflow(char32_t c)
{
    if (!m_overflow)
        m_overflow = newCodePointBuffer();
    m_overflow->append(c);
}

void TokenCharacterBuffer::appendASCIIToOverflow(const unsigned char* bytes, size_t count)
{
    if (!m_overflow)
        m_overflow = newCodePointBuffer();
    size_t length = m_overflow->length();
    m_overflow->resize(length + count);
    // Fetched after the resize, which may move the block.
    char32_t* units = m_overflow->data() + length;
    for (size_t i = 0; i < count; ++i)
        units[i] = bytes[i];
    // Adds only the overflow's share: for 10 bytes at length 250, the caller stored and counted 6
    // inline, and the last 4 are counted here, giving 260.
    m_length += count;
}

void TokenCharacterBuffer::releaseOverflow()
{
    if (m_overflow) {
        deleteCodePointBuffer(m_overflow);
        m_overflow = nullptr;
    }
}

void TokenCharacterBuffer::clearOverflow()
{
    // A moderate overflow block is kept for the next long run of text; a
    // large one goes back to the collector.
    if (m_overflow && m_overflow->capacity() <= keptOverflowCapacity) {
        if (m_overflow->length())
            m_overflow->resize(0);
        return;
    }
    releaseOverflow();
}

void TokenCharacterBuffer::assignWithOverflow(const TokenCharacterBuffer& other)
{
    // Must come before clear, which would empty the source as well.
    if (&other == this)
        return;
    clear();
    m_allASCII = other.m_allASCII;
    m_allBMP = other.m_allBMP;
    m_length = other.m_length;
    size_t inlineUsed = m_length < inlineCapacity ? m_length : inlineCapacity;
    std::memcpy(m_inline, other.m_inline, inlineUsed * sizeof(char32_t));
    // A kept overflow block can be empty, so its length is tested too. A text of 300 characters
    // has 256 inline and 44 here.
    if (other.m_overflow && other.m_overflow->length()) {
        if (!m_overflow)
            m_overflow = newCodePointBuffer();
        for (size_t i = 0; i < other.m_overflow->length(); ++i)
            m_overflow->append((*other.m_overflow)[i]);
    }
}

bool TokenCharacterBuffer::equals(const char* ascii, size_t length) const
{
    if (length != m_length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (at(i) != static_cast<unsigned char>(ascii[i]))
            return false;
    }
    return true;
}

String* TokenCharacterBuffer::toString() const
{
    if (!m_length)
        return String::emptyString;
    // ASCII text has both flags set, so the narrower test has to come first.
    if (m_allASCII) {
        LChar* units;
        String* string = StringDataASCII::createUninitialized(m_length, units);
        for (size_t i = 0; i < m_length; ++i)
            units[i] = static_cast<LChar>(at(i));
        return string;
    }
    if (m_allBMP) {
        char16_t* units;
        String* string = StringDataBMP::createUninitialized(m_length, units);
        for (size_t i = 0; i < m_length; ++i)
            units[i] = static_cast<char16_t>(at(i));
        return string;
    }
    char32_t* units;
    String* string = StringDataUTF32::createUninitialized(m_length, units);
    for (size_t i = 0; i < m_length; ++i)
        units[i] = at(i);
    return string;
}

// Keeps m_size <= m_constructed <= m_capacity. Growing moves the entries to a new array, so
// references returned by earlier calls become invalid.
HTMLTokenAttribute& HTMLTokenAttributeList::append()
{
    if (m_size < m_constructed) {
        // A kept entry: its blocks are reused.
        HTMLTokenAttribute& entry = m_entries[m_size++];
        // The word would otherwise still hold the name of an earlier tag's attribute.
        entry.shortNameWord = 0;
        if (entry.name.length())
            entry.name.resize(0);
        entry.value.clear();
        return entry;
    }
    if (m_size + 1 > m_capacity) {
        size_t capacity = UTF32String::smallestPowerOfTwoAbove(m_size + 1);
        auto* entries = static_cast<HTMLTokenAttribute*>(GC_MALLOC(capacity * sizeof(HTMLTokenAttribute)));
        RELEASE_ASSERT(entries);
        // Here m_size equals m_constructed, so every constructed entry is in use. Each is moved
        // and its old shell destroyed before the old array is freed.
        for (size_t i = 0; i < m_constructed; ++i) {
            new (&entries[i]) HTMLTokenAttribute {
                std::move(m_entries[i].name), std::move(m_entries[i].value), m_entries[i].shortNameWord
            };
            m_entries[i].~HTMLTokenAttribute();
        }
        if (m_entries)
            GC_FREE(m_entries);
        m_entries = entries;
        m_capacity = capacity;
    }
    ++m_constructed;
    return *new (&m_entries[m_size++]) HTMLTokenAttribute();
}

// A kept array leaves its entries constructed; only m_size drops, and append hands them out again.
void HTMLTokenAttributeList::clear()
{
    if (m_capacity > keptCapacity)
        release();
    m_size = 0;
}

void HTMLTokenAttributeList::release()
{
    if (!m_entries)
        return;
    // Runs to m_constructed rather than m_size, since entries past the size still own value blocks
    // that GC_FREE on the array would not release.
    for (size_t i = 0; i < m_constructed; ++i)
        m_entries[i].~HTMLTokenAttribute();
    GC_FREE(m_entries);
    m_entries = nullptr;
    m_size = m_capacity = m_constructed = 0;
}

// Reads the word from its lowest byte up: 0x7262 with length 2 gives 0x62, then 0x72, which is
// "br". It appends to data, so tagName calls it only while data is empty.
void HTMLToken::spellShortName()
{
    for (size_t i = 0; i < shortNameLength; ++i)
        data.append(static_cast<char32_t>((shortNameWord >> (i * 8)) & 0xff));
}

DOCTYPETokenData* DOCTYPETokenData::create()
{
    // Scanned memory: the identifier buffers point at their blocks.
    void* memory = GC_MALLOC(sizeof(DOCTYPETokenData));
    RELEASE_ASSERT(memory);
    return new (memory) DOCTYPETokenData();
}

// An identifier without characters gives the empty string, so the result alone does not tell an
// absent identifier from an empty one.
static String* identifierString(const UTF32String& characters)
{
    if (!characters.length())
        return String::emptyString;
    return String::fromUTF32Vector(characters);
}

String* DOCTYPETokenData::publicIdentifier() const
{
    return identifierString(publicIdentifierCharacters);
}

String* DOCTYPETokenData::systemIdentifier() const
{
    return identifierString(systemIdentifierCharacters);
}

} // namespace Quendril
