// The flat storage kinds of Kestrone::String. Each kind is created through its
// own `create`, which picks the collector allocation the kind needs.
#pragma once

#include "runtime/String.h"

namespace Kestrone {

// 8-bit ASCII text with its own NUL-terminated, pointer-free buffer.
class ASCIIString : public String {
public:
    // Copies `length` bytes; every byte must be below 128.
    static ASCIIString* create(const char* bytes, size_t length);
    // Takes a collected buffer of length + 1 bytes ending in NUL.
    static ASCIIString* adopt(const char* buffer, size_t length);
    char16_t charAt(size_t index) override { return static_cast<const LChar*>(m_buffer)[index]; }
    std::string toUTF8StdString(int options = 0) override;
    bool tracesTagWord() const override { return true; }

protected:
    ASCIIString(size_t length, const void* buffer)
        : String(makeLengthAndFlags(length, true, false), buffer)
    {
    }
    friend class String;
};

// 8-bit Latin-1 text with its own NUL-terminated, pointer-free buffer.
class Latin1String : public String {
public:
    static Latin1String* create(const LChar* characters, size_t length);
    static Latin1String* adopt(const LChar* buffer, size_t length);
    char16_t charAt(size_t index) override { return static_cast<const LChar*>(m_buffer)[index]; }
    bool tracesTagWord() const override { return true; }

private:
    Latin1String(size_t length, const void* buffer)
        : String(makeLengthAndFlags(length, true, false), buffer)
    {
    }
};

// 16-bit text with its own NUL-terminated buffer; the tag and buffer words are
// traced.
class UTF16String : public String {
public:
    static UTF16String* create(const char16_t* units, size_t length);
    // Takes a collected, pointer-free buffer of length + 1 units ending in NUL.
    static UTF16String* adopt(const char16_t* buffer, size_t length);
    char16_t charAt(size_t index) override { return static_cast<const char16_t*>(m_buffer)[index]; }
    std::string toUTF8StdString(int options = 0) override;
    bool tracesTagWord() const override { return true; }

private:
    UTF16String(size_t length, const void* buffer)
        : String(makeLengthAndFlags(length, false, false), buffer)
    {
    }
    static void* allocate();
};

// Up to 8 characters stored in the buffer word itself.
class InlineASCIIString : public String {
public:
    static InlineASCIIString* create(const char* bytes, size_t length);
    char16_t charAt(size_t index) override { return reinterpret_cast<const LChar*>(&m_buffer)[index]; }
    StringBufferAccess specialBufferAccess() override { return { true, length(), &m_buffer, nullptr }; }
    const void* specialUnitsInPlace() override { return &m_buffer; }

private:
    explicit InlineASCIIString(size_t length)
        : String(makeLengthAndFlags(length, true, true), nullptr)
    {
    }
};

class InlineLatin1String : public String {
public:
    static InlineLatin1String* create(const LChar* characters, size_t length);
    char16_t charAt(size_t index) override { return reinterpret_cast<const LChar*>(&m_buffer)[index]; }
    StringBufferAccess specialBufferAccess() override { return { true, length(), &m_buffer, nullptr }; }
    const void* specialUnitsInPlace() override { return &m_buffer; }

private:
    explicit InlineLatin1String(size_t length)
        : String(makeLengthAndFlags(length, true, true), nullptr)
    {
    }
};

// One code point (one or two units) stored in the buffer word.
class InlineUTF16String : public String {
public:
    static InlineUTF16String* create(const char16_t* units, size_t length);
    char16_t charAt(size_t index) override { return reinterpret_cast<const char16_t*>(&m_buffer)[index]; }
    StringBufferAccess specialBufferAccess() override { return { false, length(), &m_buffer, nullptr }; }
    const void* specialUnitsInPlace() override { return &m_buffer; }

private:
    explicit InlineUTF16String(size_t length)
        : String(makeLengthAndFlags(length, false, true), nullptr)
    {
    }
};

// 9 to 24 Latin-1 characters stored right after the header; each length is
// its own class with its own object size (6 words up to 16, 7 words above).
template<size_t Length>
class FixedLengthLatin1String : public String {
    static_assert(Length >= 9 && Length <= 24, "fixed-length strings hold 9 to 24 characters");

public:
    static constexpr size_t storageSize = Length <= 16 ? 16 : 24;
    static FixedLengthLatin1String* create(const LChar* characters);
    char16_t charAt(size_t index) override { return m_characters[index]; }

private:
    FixedLengthLatin1String()
        : String(makeLengthAndFlags(Length, true, false), nullptr)
    {
        m_buffer = m_characters;
    }
    LChar m_characters[storageSize];
};

// 25 to 64 Latin-1 characters stored right after the header, in one
// pointer-free block sized to the text: what a short chain of concatenations
// (a + b + c) ends as (see RopeString::createRopeString).
class ShortLatin1String : public String {
public:
    static constexpr size_t minimumLength = 25;
    static constexpr size_t maximumLength = 64;
    // A string of `length` characters whose characters the caller writes
    // (through `characters`) before anything else reads it.
    static ShortLatin1String* createUninitialized(size_t length, LChar*& characters);
    char16_t charAt(size_t index) override { return static_cast<const LChar*>(m_buffer)[index]; }

private:
    explicit ShortLatin1String(size_t length)
        : String(makeLengthAndFlags(length, true, false), nullptr)
    {
        m_buffer = this + 1;
    }
};

// Creates the fixed-length kind for a length from 9 to 24.
String* createFixedLengthLatin1String(const LChar* characters, size_t length);

// 8-bit text over characters owned elsewhere (constant text, tables).
class ExternalASCIIString : public String {
public:
    static ExternalASCIIString* create(const char* bytes, size_t length);
    bool hasExternalBuffer() const override { return true; }
    char16_t charAt(size_t index) override { return static_cast<const LChar*>(m_buffer)[index]; }

private:
    ExternalASCIIString(size_t length, const void* buffer)
        : String(makeLengthAndFlags(length, true, false), buffer)
    {
    }
};

class ExternalLatin1String : public String {
public:
    static ExternalLatin1String* create(const LChar* characters, size_t length);
    bool hasExternalBuffer() const override { return true; }
    char16_t charAt(size_t index) override { return static_cast<const LChar*>(m_buffer)[index]; }

private:
    ExternalLatin1String(size_t length, const void* buffer)
        : String(makeLengthAndFlags(length, true, false), buffer)
    {
    }
};

} // namespace Kestrone
