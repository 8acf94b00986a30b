#include "binding/ScriptStringConversion.h"

#include "kestrone/StringRef.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <cstdlib>
#include <vector>

namespace Quendril {

namespace {

std::u16string utf16OfBuffer(const StringBufferAccessData& data)
{
    std::u16string units;
    units.reserve(data.length);
    for (size_t i = 0; i < data.length; ++i) {
        char16_t pair[2];
        size_t count = codePointToUTF16(data.charAt(i), pair);
        RELEASE_ASSERT(count == 1 || count == 2);
        units.append(pair, count);
    }
    return units;
}

} // namespace

Kestrone::StringRef* createScriptString(String* string)
{
    if (!string)
        return Kestrone::StringRef::emptyString();
    StringBufferAccessData data = string->bufferAccessData();
    switch (data.charKind) {
    case CharKind8:
        return Kestrone::StringRef::createFromASCII(reinterpret_cast<const char*>(data.bytes()), data.length);
    case CharKind16:
        return Kestrone::StringRef::createFromUTF16(data.units16(), data.length);
    default: {
        std::u16string units = utf16OfBuffer(data);
        return Kestrone::StringRef::createFromUTF16(units.data(), units.size());
    }
    }
}

Kestrone::StringRef* createCompressibleScriptString(Kestrone::VMInstanceRef* vm, String* string)
{
    StringBufferAccessData data = string->bufferAccessData();
    switch (data.charKind) {
    case CharKind8:
        return Kestrone::StringRef::createCompressibleFromLatin1(vm, data.bytes(), data.length);
    case CharKind16:
        return Kestrone::StringRef::createCompressibleFromUTF16(vm, data.units16(), data.length);
    default: {
        std::u16string units = utf16OfBuffer(data);
        return Kestrone::StringRef::createCompressibleFromUTF16(vm, units.data(), units.size());
    }
    }
}

String* stringFromScriptString(Kestrone::StringRef* string)
{
    if (!string)
        return String::fromASCII("", 0);
    Kestrone::StringRef::StringBufferAccessData data = string->stringBufferAccessData();
    if (data.has8BitContent) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data.buffer);
        for (size_t i = 0; i < data.length; ++i) {
            if (bytes[i] >= 0x80) {
                data.release();
                return String::fromUTF8(string->toStdUTF8String());
            }
        }
        return String::fromASCII(reinterpret_cast<const char*>(bytes), data.length);
    }
    return String::fromUTF16(static_cast<const char16_t*>(data.buffer), data.length);
}

} // namespace Quendril
