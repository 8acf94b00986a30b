// The engine's immutable string value. Every kind shares a four-word header
// {virtual table, tag, length and flags, buffer}; readers take the length and
// width from the header and the characters from the buffer word, or, for the
// kinds that need work first (ropes, views, inline and reloadable strings),
// from specialBufferAccess.
#pragma once

#include "kestrone/PointerValue.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrone {

class ExecutionState;
class Value;
class StaticStrings;
class VMInstance;

typedef unsigned char LChar;

// What a reader gets: width, length, characters and an optional hold counter
// the reader must lower (release) when done with the buffer.
struct StringBufferAccess {
    bool has8BitContent;
    size_t length;
    const void* buffer;
    size_t* holdCounter;

    const LChar* latin1() const { return static_cast<const LChar*>(buffer); }
    const char16_t* utf16() const { return static_cast<const char16_t*>(buffer); }
    char16_t charAt(size_t index) const { return has8BitContent ? latin1()[index] : utf16()[index]; }
    void release()
    {
        if (holdCounter) {
            --*holdCounter;
            holdCounter = nullptr;
        }
    }
};

// A collected, NUL-terminated buffer and its length (the NUL not counted).
struct UTF8StringData {
    const char* bytes;
    size_t length;
};

struct UTF16StringData {
    const char16_t* units;
    size_t length;
};

enum class TrimMode : int {
    Start = 0,
    End = 1,
    Both = 2,
};

struct CodePointAtResult {
    char32_t codePoint;
    unsigned unitCount;
    bool isUnpairedSurrogate;
};

class String : public PointerValue {
public:
    static constexpr size_t maximumLength = size_t(1) << 29;
    static constexpr size_t notFound = SIZE_MAX;
    // toUTF8StdString option: replace unpaired surrogates with U+FFFD.
    static constexpr int replaceUnpairedSurrogates = 8;

    size_t length() const { return m_lengthAndFlags >> 2; }
    bool has8BitContent() const { return m_lengthAndFlags & 1; }
    bool hasSpecialBuffer() const { return m_lengthAndFlags & 2; }
    bool isEmpty() const { return length() == 0; }
    uintptr_t tag() const { return m_tag; }
    // The tag word is 1, or `atom | 1` once the string's atom is cached there,
    // or, for a rope not yet flattened, its left half `| 3`.
    bool hasCachedAtom() const { return m_tag > 1 && !(m_tag & 2); }
    void setTag(uintptr_t tag) { m_tag = tag; }
    const void* bufferWord() const { return m_buffer; }

    // The units when they can be read in place (see specialUnitsInPlace),
    // in the width has8BitContent tells; null otherwise.
    __attribute__((always_inline)) const void* unitsInPlace()
    {
        return hasSpecialBuffer() ? specialUnitsInPlace() : m_buffer;
    }

    StringBufferAccess bufferAccess()
    {
        if (!hasSpecialBuffer())
            return StringBufferAccess { has8BitContent(), length(), m_buffer, nullptr };
        return specialBufferAccess();
    }

    virtual bool isStringView() const { return false; }
    virtual bool isCompressibleString() const { return false; }
    virtual bool isReloadableString() const { return false; }
    virtual bool isRopeString() const { return false; }
    virtual bool isAppendableString() const { return false; }
    virtual bool hasExternalBuffer() const { return false; }
    // Whether the collector traces the tag word of this kind, so that an
    // atom cached there stays alive through it.
    virtual bool tracesTagWord() const { return false; }
    virtual char16_t charAt(size_t index);
    virtual UTF16StringData toUTF16Buffer();
    virtual UTF8StringData toUTF8Buffer();
    virtual std::string toUTF8StdString(int options = 0);
    virtual const LChar* latin1Data();
    virtual const char16_t* utf16Data();
    virtual StringBufferAccess specialBufferAccess();
    // For a kind with a special buffer: its units when they sit in memory as
    // they are, so that a reader needs no access record (the inline kinds'
    // buffer word, a view into a plain buffer); null for the kinds whose
    // units need an access that may allocate (ropes, reloadable text).
    virtual const void* specialUnitsInPlace() { return nullptr; }

    // The deleting destructor gives the object back to the collector.
    static void operator delete(void* pointer);

    // Factories.
    // Bytes below 128 give an ASCII kind; any other byte makes the text Latin-1,
    // so that no byte sequence that is not UTF-8 can leave the engine later.
    static String* fromASCII(const char* bytes, size_t length);
    static String* fromLatin1(const LChar* characters, size_t length);
    static String* fromLatin1(const char* characters, size_t length)
    {
        return fromLatin1(reinterpret_cast<const LChar*>(characters), length);
    }
    // Every unit must be below 256.
    static String* fromUTF16(const char16_t* units, size_t length);
    // With `maybeASCII` false the text is kept in 16 bits; otherwise text
    // whose characters all lie below U+0100 is kept in 8.
    static String* fromUTF8(const char* bytes, size_t length, bool maybeASCII = true);
    static String* fromCodePoint(char32_t codePoint);
    // The shortest text of a finite number.
    static String* fromDouble(double number);
    static String* fromDoubleCached(StaticStrings& staticStrings, double number);
    // A new 16-bit string over a copy of `units`.
    static String* createUTF16(const char16_t* units, size_t length);

    static String* emptyString() { return s_emptyString; }
    static void initializeEmptyString();

    // Index parsing: the limit itself means "not an index".
    uint64_t parseIndex(uint64_t limit);
    uint64_t tryToUseAsIndex() { return parseIndex(UINT64_MAX); }
    uint32_t tryToUseAsArrayIndex() { return static_cast<uint32_t>(parseIndex(UINT32_MAX)); }

    // Operations. equals answers the same string and different lengths
    // inline: most comparisons of a value with the program's literals end
    // there, before the characters are read.
    bool equals(String* other) { return this == other || (length() == other->length() && equalsSameLength(other)); }
    bool equalsASCII(const char* text, size_t length);
    size_t find(String* needle, size_t position = 0);
    size_t find(const char* needle, size_t needleLength, size_t position = 0);
    size_t rfind(String* needle, size_t position);
    // Up to this length a substring is a copy; a longer one is a view of
    // this string.
    static constexpr size_t longestCopiedSubstring = 32;
    String* substring(size_t start, size_t end);
    String* trim(TrimMode mode);
    bool isWellFormed();
    String* toWellFormed();
    CodePointAtResult codePointAt(size_t position);
    size_t advanceStringIndex(size_t index, bool unicode);
    bool allASCIIUnitsMatch(bool (*predicate)(char));

protected:
    String(size_t lengthAndFlags, const void* buffer)
        : m_tag(1)
        , m_lengthAndFlags(lengthAndFlags)
        , m_buffer(const_cast<void*>(buffer))
    {
    }

    static size_t makeLengthAndFlags(size_t length, bool is8Bit, bool special)
    {
        return (length << 2) | (special ? 2 : 0) | (is8Bit ? 1 : 0);
    }

    uintptr_t m_tag;
    size_t m_lengthAndFlags;
    void* m_buffer;

private:
    // equals of two strings of one length: the characters compared.
    bool equalsSameLength(String* other);

    static String* s_emptyString;
};

// Code-unit order: -1, 0 or 1; a proper prefix sorts first.
int stringCompare(size_t lengthA, size_t lengthB, String* a, String* b);
inline int stringCompare(String* a, String* b) { return stringCompare(a->length(), b->length(), a, b); }

bool isCanonicalIndexString(String* string);

// The ECMAScript Number::toString(10) text of a finite number.
std::string doubleToECMAScriptString(double number);

// White space and line terminators as trimming and ToNumber see them.
bool isWhiteSpaceOrLineTerminator(char16_t unit);

} // namespace Kestrone
