#include "core/util/AtomicString.h"

#include "core/util/SeededStringHash.h"
#include "platform/logging/Assertions.h"
#include "platform/text/StringUtilities.h"

#include <gc.h>

#include <cstring>

namespace Quendril {

namespace {

// Scratch text up to this many bytes stays on the stack.
constexpr size_t stackScratchLimit = 4095;

template<typename Unit, int Kind>
String* internUnits(AtomicStringTable& table, const Unit* units, size_t count, bool nullTerminated)
{
    StringDataOnStack<Unit, Kind> key(units, count, nullTerminated);
    if (String* found = table.find(&key, seededStringHash(units, count)))
        return found;
    String* string;
    if constexpr (Kind == CharKind8)
        string = StringDataASCII::create(reinterpret_cast<const char*>(units), count);
    else if constexpr (Kind == CharKind16)
        string = StringDataBMP::create(units, count);
    else
        string = StringDataUTF32::create(units, count);
    table.add(string);
    return string;
}

// Lowers A-Z into a scratch buffer of the same width (stack or collected
// heap), then interns the scratch text.
template<typename Unit, int Kind, typename Source>
String* internLowered(AtomicStringTable& table, const Source* source, size_t count)
{
    RELEASE_ASSERT(count < SIZE_MAX / sizeof(Unit) - 1);
    size_t bytes = (count + 1) * sizeof(Unit);
    alignas(8) unsigned char stack[stackScratchLimit];
    Unit* scratch = bytes <= stackScratchLimit ? reinterpret_cast<Unit*>(stack) : static_cast<Unit*>(GC_malloc_atomic(bytes));
    RELEASE_ASSERT(scratch);
    for (size_t i = 0; i < count; ++i)
        scratch[i] = toASCIILower(static_cast<Unit>(source[i]));
    scratch[count] = 0;
    String* interned = internUnits<Unit, Kind>(table, scratch, count, true);
    if (reinterpret_cast<unsigned char*>(scratch) != stack)
        GC_free(scratch);
    return interned;
}

// The last interning of short strings, exact and lowered, by the address
// of the string interned: bindings intern the same converted argument (an
// attribute name, a tag name) over and over, and each time its text was
// hashed with the keyed hash. Only collected strings are remembered (a key
// on the stack may hold other text at the same address later); the
// remembered strings are immutable and kept alive by the block, which is
// uncollectable and so scanned. Entries name their table by its serial.
constexpr size_t internCacheSlots = 256;
constexpr size_t longestCachedInterning = 64;

struct InternCacheEntry {
    const String* source;
    String* atom;
    uint64_t tableSerial;
};

InternCacheEntry& internCacheEntry(const String* string, bool lowered)
{
    static InternCacheEntry* cache
        = static_cast<InternCacheEntry*>(GC_MALLOC_UNCOLLECTABLE(2 * internCacheSlots * sizeof(InternCacheEntry)));
    uintptr_t address = reinterpret_cast<uintptr_t>(string);
    size_t slot = ((address >> 4) ^ (address >> 12)) & (internCacheSlots - 1);
    return cache[lowered ? internCacheSlots + slot : slot];
}

bool remembersInterning(const String* string)
{
    return string->length() <= longestCachedInterning && GC_base(const_cast<String*>(string)) == string;
}

} // namespace

String* AtomicString::createAtomicString(AtomicStringTable& table, String* string)
{
    InternCacheEntry& entry = internCacheEntry(string, false);
    if (entry.source == string && entry.tableSerial == table.serial())
        return entry.atom;
    String* atom = table.find(string);
    if (!atom) {
        atom = string->isStringView() ? string->toNonViewString() : string;
        table.add(atom);
    }
    if (remembersInterning(string))
        entry = { string, atom, table.serial() };
    return atom;
}

String* AtomicString::createAtomicString(AtomicStringTable& table, const char* text)
{
    return createAtomicString(table, text, std::strlen(text));
}

String* AtomicString::createAtomicString(AtomicStringTable& table, const char* bytes, size_t length)
{
    return internUnits<LChar, CharKind8>(table, reinterpret_cast<const LChar*>(bytes), length, false);
}

String* AtomicString::createAtomicString(AtomicStringTable& table, const char16_t* units, size_t count)
{
    return internUnits<char16_t, CharKind16>(table, units, count, false);
}

String* AtomicString::createAtomicString(AtomicStringTable& table, const char32_t* codePoints, size_t count)
{
    return internUnits<char32_t, CharKind32>(table, codePoints, count, false);
}

String* AtomicString::createLowerCaseAtomicString(AtomicStringTable& table, const String* string)
{
    InternCacheEntry& entry = internCacheEntry(string, true);
    if (entry.source == string && entry.tableSerial == table.serial())
        return entry.atom;
    StringBufferAccessData data = string->bufferAccessData();
    String* atom;
    switch (data.charKind) {
    case CharKind8:
        atom = internLowered<LChar, CharKind8>(table, data.bytes(), data.length);
        break;
    case CharKind16:
        atom = internLowered<char16_t, CharKind16>(table, data.units16(), data.length);
        break;
    default:
        atom = internLowered<char32_t, CharKind32>(table, data.units32(), data.length);
        break;
    }
    if (remembersInterning(string))
        entry = { string, atom, table.serial() };
    return atom;
}

String* AtomicString::createLowerCaseAtomicString(AtomicStringTable& table, const char* text)
{
    return createLowerCaseAtomicString(table, text, std::strlen(text));
}

String* AtomicString::createLowerCaseAtomicString(AtomicStringTable& table, const char* bytes, size_t length)
{
    return internLowered<LChar, CharKind8>(table, reinterpret_cast<const LChar*>(bytes), length);
}

String* AtomicString::createLowerCaseAtomicString(AtomicStringTable& table, const char16_t* units, size_t count)
{
    return internLowered<char16_t, CharKind16>(table, units, count);
}

String* AtomicString::createLowerCaseAtomicString(AtomicStringTable& table, const char32_t* codePoints, size_t count)
{
    return internLowered<char32_t, CharKind32>(table, codePoints, count);
}

} // namespace Quendril
