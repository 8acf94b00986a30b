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

} // namespace

String* AtomicString::createAtomicString(AtomicStringTable& table, String* string)
{
    if (String* found = table.find(string))
        return found;
    if (string->isStringView())
        string = string->toNonViewString();
    table.add(string);
    return string;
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
    StringBufferAccessData data = string->bufferAccessData();
    switch (data.charKind) {
    case CharKind8:
        return internLowered<LChar, CharKind8>(table, data.bytes(), data.length);
    case CharKind16:
        return internLowered<char16_t, CharKind16>(table, data.units16(), data.length);
    default:
        return internLowered<char32_t, CharKind32>(table, data.units32(), data.length);
    }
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
