// Strings as the embedder makes and reads them, including the compressible
// strings that hold large script sources.
#pragma once

#include "kestrone/ValueRef.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrone {

class StringRef : public ValueRef {
public:
    static StringRef* createFromASCII(const char* characters, size_t length);
    static StringRef* createFromUTF8(const char* bytes, size_t length, bool maybeASCII = true);
    static StringRef* createFromUTF16(const char16_t* units, size_t length);
    static StringRef* emptyString();

    // Compressible strings: the characters live outside the collected heap
    // and may be kept compressed while nobody reads them.
    static bool isCompressibleStringEnabled() { return true; }
    static StringRef* createCompressibleFromLatin1(VMInstanceRef* vm, const unsigned char* characters, size_t length);
    static StringRef* createCompressibleFromUTF16(VMInstanceRef* vm, const char16_t* units, size_t length);
    // A buffer to fill and then hand over with createCompressibleFromAdoptedBuffer.
    static void* allocateStringDataBufferForCompressibleString(size_t byteLength);
    static StringRef* createCompressibleFromAdoptedBuffer(VMInstanceRef* vm, void* buffer, size_t length, bool is8Bit);

    size_t length();
    // Whether a context interned the string as a property key: the string
    // then keeps that VM's atom and must not be handed to another VM.
    bool hasCachedAtom();
    char16_t charAt(size_t index);
    bool equals(StringRef* other);
    bool equalsWithASCIIString(const char* characters, size_t length);
    StringRef* substring(size_t from, size_t to);
    std::string toStdUTF8String();

    // The characters, held: the buffer stays valid (a compressible string
    // is not compressed) until the record is destroyed or released.
    class StringBufferAccessData {
    public:
        StringBufferAccessData(bool is8Bit, size_t length, const void* buffer, size_t* holdCounter)
            : has8BitContent(is8Bit)
            , length(length)
            , buffer(buffer)
            , m_holdCounter(holdCounter)
        {
        }
        StringBufferAccessData(StringBufferAccessData&& other)
            : has8BitContent(other.has8BitContent)
            , length(other.length)
            , buffer(other.buffer)
            , m_holdCounter(other.m_holdCounter)
        {
            other.m_holdCounter = nullptr;
        }
        StringBufferAccessData(const StringBufferAccessData&) = delete;
        StringBufferAccessData& operator=(const StringBufferAccessData&) = delete;
        ~StringBufferAccessData() { release(); }

        char16_t charAt(size_t index) const
        {
            return has8BitContent ? static_cast<const unsigned char*>(buffer)[index]
                                  : static_cast<const char16_t*>(buffer)[index];
        }
        // Ends the hold; the buffer must not be read afterwards.
        void release()
        {
            if (m_holdCounter)
                --*m_holdCounter;
            m_holdCounter = nullptr;
        }

        const bool has8BitContent;
        const size_t length;
        const void* const buffer;

    private:
        size_t* m_holdCounter;
    };
    StringBufferAccessData stringBufferAccessData();
};

class AtomicStringRef {
public:
    // Interns 8-bit characters in the context's VM.
    static AtomicStringRef* create(ContextRef* context, const char* characters, size_t length);
    static AtomicStringRef* create(ContextRef* context, const char* text);
    static AtomicStringRef* emptyAtomicString();
    StringRef* string();
};

class SymbolRef : public ValueRef {
public:
    StringRef* description();
};

} // namespace Kestrone
