#include "binding/ScriptStringConversion.h"

#include "kestrone/StringRef.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    // Native strings converted from short ASCII script strings, by a hash of
    // their text: a key made afresh in a loop ("id" + n) repeats one text
    // in new script strings, which then share one native string instead of
    // a copy each (and the native interning's cache, by address, finds it).
    String* byText[conversionSlots];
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

namespace {

constexpr size_t longestTextKeyedConversion = 32;

size_t textSlot(const unsigned char* bytes, size_t length)
{
    uint64_t hash = length;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return static_cast<size_t>(hash ^ (hash >> 32)) & (conversionSlots - 1);
}

bool isASCII(const unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80)
            return false;
    }
    return true;
}

} // namespace

String* stringFromScriptString(Kestrone::StringRef* string)
{
    if (!string)
        return String::fromASCII("", 0);
    ConversionCache& cache = conversionCache();
    ConversionCache::ToNative& entry = cache.toNative[conversionSlot(string)];
    if (entry.script == string)
        return entry.native;
    String** byText = nullptr;
    {
        Kestrone::StringRef::StringBufferAccessData data = string->stringBufferAccessData();
        if (data.has8BitContent && data.length <= longestTextKeyedConversion) {
            auto* bytes = static_cast<const unsigned char*>(data.buffer);
            byText = &cache.byText[textSlot(bytes, data.length)];
            // Only ASCII texts are stored there, and their native bytes are
            // the script string's.
            if (String* known = *byText) {
                StringBufferAccessData knownData = known->bufferAccessData();
                if (knownData.length == data.length && !memcmp(knownData.bytes(), bytes, data.length)) {
                    entry = { string, known };
                    return known;
                }
            }
            if (!isASCII(bytes, data.length))
                byText = nullptr;
        }
    }
    String* native = convertToNative(string);
    if (native->length() <= longestCachedConversion)
        entry = { string, native };
    if (byText && native->bufferAccessData().charKind == CharKind8)
        *byText = native;
    return native;
}

} // namespace Quendril
