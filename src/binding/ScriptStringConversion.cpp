#include "binding/ScriptStringConversion.h"

#include "kestrone/StringRef.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Quendril {

namespace {

// The last conversions of short strings in each direction, by the address
// of the string converted: bindings return the same attribute values and
// take the same literal names over and over, and each conversion would
// otherwise be a new string for the collector. Both kinds of string are
// immutable and never freed explicitly, and the table (uncollectable, so
// scanned) keeps every string it names alive: an address found there is
// still the string that was converted. A JavaScript string that a context
// has interned as a property key carries that VM's atom, so it is handed
// out again only while it has none (views and navigations have VMs of
// their own).
constexpr size_t conversionSlots = 512;
constexpr size_t longestCachedConversion = 64;

struct ConversionCache {
    struct ToScript {
        String* native;
        Kestrone::StringRef* script;
    };
    struct ToNative {
        Kestrone::StringRef* script;
        String* native;
    };
    ToScript toScript[conversionSlots];
    ToNative toNative[conversionSlots];
};

ConversionCache& conversionCache()
{
    static ConversionCache* cache = static_cast<ConversionCache*>(GC_MALLOC_UNCOLLECTABLE(sizeof(ConversionCache)));
    return *cache;
}

size_t conversionSlot(const void* string)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(string);
    return ((address >> 4) ^ (address >> 13)) & (conversionSlots - 1);
}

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

namespace {

Kestrone::StringRef* convertToScript(const StringBufferAccessData& data)
{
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

} // namespace

Kestrone::StringRef* createScriptString(String* string)
{
    if (!string)
        return Kestrone::StringRef::emptyString();
    ConversionCache::ToScript& entry = conversionCache().toScript[conversionSlot(string)];
    if (entry.native == string && !entry.script->hasCachedAtom())
        return entry.script;
    StringBufferAccessData data = string->bufferAccessData();
    Kestrone::StringRef* script = convertToScript(data);
    if (data.length <= longestCachedConversion)
        entry = { string, script };
    return script;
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

namespace {

String* convertToNative(Kestrone::StringRef* string)
{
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

} // namespace

String* stringFromScriptString(Kestrone::StringRef* string)
{
    if (!string)
        return String::fromASCII("", 0);
    ConversionCache::ToNative& entry = conversionCache().toNative[conversionSlot(string)];
    if (entry.script == string)
        return entry.native;
    String* native = convertToNative(string);
    if (native->length() <= longestCachedConversion)
        entry = { string, native };
    return native;
}

} // namespace Quendril
