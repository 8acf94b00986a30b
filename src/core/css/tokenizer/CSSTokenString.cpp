/*
 * Edits, compares and converts the text of a token. Reads go through operator[], which hides the
 * split between the inline array and the overflow buffer, while contiguous() joins both parts for
 * callees that want one block. When m_length exceeds inlineCapacity, the overflow holds exactly
 * m_length - inlineCapacity code points; otherwise it is null or empty, and the edits here keep
 * that true. The two width flags choose the storage in toString() and the one-byte path in
 * withUTF8Bytes().
 */
#include "core/css/tokenizer/CSSTokenString.h"

#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <new>
#include <vector>

namespace Quendril {

void CSSTokenString::appendToOverflow(char32_t codePoint)
{
    if (!m_overflow)
        m_overflow = new (GC_MALLOC(sizeof(UTF32String))) UTF32String();
    m_overflow->append(codePoint);
}

void CSSTokenString::clear()
{
    m_isAllASCII = true;
    m_isAllBMP = true;
    // Without this, the next text to pass 24 code points would land behind the old overflow and
    // index 24 would read a stale value. At 24 or fewer the overflow is already null or empty.
    if (m_length > inlineCapacity)
        m_overflow->resize(0);
    m_length = 0;
}

void CSSTokenString::truncate(size_t length)
{
    if (length >= m_length)
        return;
    if (m_length > inlineCapacity)
        m_overflow->resize(length > inlineCapacity ? length - inlineCapacity : 0);
    m_length = length;
    // append() only ever lowers the flags, so they are worked out again from what is left: cutting
    // "aé" to length 1 makes the text all ASCII once more.
    m_isAllASCII = true;
    m_isAllBMP = true;
    for (size_t i = 0; i < m_length; ++i) {
        char32_t c = (*this)[i];
        if (c > 0x7f)
            m_isAllASCII = false;
        if (c > 0xffff)
            m_isAllBMP = false;
    }
}

void CSSTokenString::copyFrom(const CSSTokenString& other)
{
    clear();
    for (size_t i = 0; i < other.m_length; ++i)
        append(other[i]);
}

void CSSTokenString::lowerASCII()
{
    for (size_t i = 0; i < m_length; ++i) {
        // Lowering maps ASCII to ASCII, so the width flags stay right.
        char32_t& c = i < inlineCapacity ? m_inline[i] : (*m_overflow)[i - inlineCapacity];
        if (c >= 'A' && c <= 'Z')
            c += 32;
    }
}

bool CSSTokenString::equals(const char* literal, size_t length) const
{
    if (length != m_length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        // The cast keeps a literal byte above 0x7f from turning negative where char is signed:
        // byte 0xe9 matches U+00E9.
        if ((*this)[i] != static_cast<unsigned char>(literal[i]))
            return false;
    }
    return true;
}

bool CSSTokenString::equals(const char* literal) const
{
    return equals(literal, std::strlen(literal));
}

bool CSSTokenString::equalsIgnoringASCIICase(const char* lowerLiteral, size_t length) const
{
    if (length != m_length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = (*this)[i];
        // Only the text is lowered, so a capital in the literal can never match.
        if (c >= 'A' && c <= 'Z')
            c += 32;
        if (c != static_cast<unsigned char>(lowerLiteral[i]))
            return false;
    }
    return true;
}

bool CSSTokenString::equalsIgnoringASCIICase(const char* lowerLiteral) const
{
    return equalsIgnoringASCIICase(lowerLiteral, std::strlen(lowerLiteral));
}

// scratch needs room for m_length code points once the text passes 24; up to there it is not
// touched and may be null.
const char32_t* CSSTokenString::contiguous(char32_t* scratch) const
{
    if (m_length <= inlineCapacity)
        return m_inline;
    std::memcpy(scratch, m_inline, inlineCapacity * sizeof(char32_t));
    std::memcpy(scratch + inlineCapacity, m_overflow->data(), (m_length - inlineCapacity) * sizeof(char32_t));
    return scratch;
}

String* CSSTokenString::toString() const
{
    if (!m_length)
        return String::emptyString;
    // All-ASCII text has both flags set, so the narrowest width must be tested first.
    if (m_isAllASCII) {
        LChar* units;
        StringDataASCII* string = StringDataASCII::createUninitialized(m_length, units);
        for (size_t i = 0; i < m_length; ++i)
            units[i] = static_cast<LChar>((*this)[i]);
        return string;
    }
    if (m_isAllBMP) {
        char16_t* units;
        StringDataBMP* string = StringDataBMP::createUninitialized(m_length, units);
        for (size_t i = 0; i < m_length; ++i)
            units[i] = static_cast<char16_t>((*this)[i]);
        return string;
    }
    char32_t* units;
    StringDataUTF32* string = StringDataUTF32::createUninitialized(m_length, units);
    for (size_t i = 0; i < m_length; ++i)
        units[i] = (*this)[i];
    return string;
}

String* CSSTokenString::toAtomicString(AtomicStringTable& table) const
{
    std::vector<char32_t> scratch(m_length > inlineCapacity ? m_length : 0);
    return AtomicString::createAtomicString(table, contiguous(scratch.data()), m_length);
}

String* CSSTokenString::toLowerCaseAtomicString(AtomicStringTable& table) const
{
    std::vector<char32_t> scratch(m_length > inlineCapacity ? m_length : 0);
    return AtomicString::createLowerCaseAtomicString(table, contiguous(scratch.data()), m_length);
}

namespace {
constexpr size_t stackBufferSize = 4095;

// needed leaves out the NUL: 4094 bytes still fit on the stack with it, 4095 do not.
char* scratchBuffer(char* stackBuffer, size_t needed)
{
    if (needed < stackBufferSize)
        return stackBuffer;
    return static_cast<char*>(GC_MALLOC_ATOMIC(needed + 1));
}
} // namespace

// The bytes may lie in this stack frame, so the callback must not keep the pointer after it
// returns.
void CSSTokenString::withASCIIBytes(void (*function)(const char*, size_t, void*), void* userData) const
{
    char stackBuffer[stackBufferSize];
    char* bytes = scratchBuffer(stackBuffer, m_length);
    for (size_t i = 0; i < m_length; ++i)
        bytes[i] = static_cast<char>((*this)[i]);
    bytes[m_length] = 0;
    function(bytes, m_length, userData);
}

void CSSTokenString::withUTF8Bytes(void (*function)(const char*, size_t, void*), void* userData) const
{
    if (m_isAllASCII) {
        withASCIIBytes(function, userData);
        return;
    }
    // The first pass only adds up encoded sizes, so that the second can write straight into a
    // buffer that fits: "a€" takes 1 + 3 = 4 bytes, and the callback is told 4, not 2.
    size_t needed = 0;
    char encoded[8];
    for (size_t i = 0; i < m_length; ++i)
        needed += codePointToUTF8((*this)[i], encoded);
    char stackBuffer[stackBufferSize];
    char* bytes = scratchBuffer(stackBuffer, needed);
    size_t offset = 0;
    for (size_t i = 0; i < m_length; ++i)
        offset += codePointToUTF8((*this)[i], bytes + offset);
    bytes[offset] = 0;
    function(bytes, offset, userData);
}

} // namespace Quendril
