/*
 * Resolves Unicode property names to class ids, and class ids to newly built character classes. A
 * name, alone or as a property with a value, picks one or more static tables; its hash picks a
 * bucket there, and the chain from that bucket is compared by text. The entry found gives the id,
 * which later indexes the table of creators. Unknown names come back as nullopt, while an id out
 * of range is a caller's error and asserts.
 */
#include "grex/UnicodePropertyLookup.h"

#include "grex/GrexNameHash.h"
#include "grex/UnicodeClassCreators.h"
#include "grex/UnicodePropertyNameTables.h"
#include "runtime/KestroneAssert.h"
#include "runtime/SourceStringView.h"
#include "runtime/String.h"

#include <cstring>

namespace RUZ {
namespace Grex {

namespace {

// Ids 4 to 6, which share the table, lie below this and are refused as values of General_Category.
constexpr uint32_t firstGeneralCategoryValueId = 7;
// Both bounds repeat the id layout in UnicodeClassCreators.h and must change with it.
constexpr uint32_t firstClassOfStringsId = 329;
constexpr uint32_t lastClassOfStringsId = 335;
// No table name is longer; a longer text is compared on this many characters.
constexpr size_t maximumEntryNameLength = 1024;

// Both hash functions must agree on equal text, or a name stored in 16-bit units would be sought
// in another bucket than the same name in 8-bit ones.
uint32_t hashName(Kestrone::String* name)
{
    Kestrone::StringBufferAccess access = name->bufferAccess();
    uint32_t length = static_cast<uint32_t>(access.length);
    uint32_t hash = access.has8BitContent ? hashString8(access.latin1(), length) : hashString16(access.utf16(), length);
    access.release();
    return hash;
}

bool nameIs(Kestrone::String* name, const char* text)
{
    return name->equalsASCII(text, strlen(text));
}

} // namespace

// The name must not be null, as hashing reads it at once; the callers below test for that first.
std::optional<uint32_t> findUnicodePropertyName(const UnicodePropertyNameTable& table, Kestrone::String* name)
{
    // The mask works as a remainder only if bucketCount is a power of two: with 64 buckets, a hash
    // of 200 gives slot 8.
    int32_t slot = hashName(name) & (table.bucketCount - 1);
    // A negative index marks an empty bucket and must be caught before it is used on values. Only
    // the first slot is tested, so slots reached through next must hold an entry.
    if (table.index[slot].valueIndex < 0)
        return std::nullopt;
    for (; slot >= 0; slot = table.index[slot].next) {
        const UnicodePropertyNameEntry& entry = table.values[table.index[slot].valueIndex];
        // The table's text as an 8-bit engine string over the static characters.
        Kestrone::SourceStringView entryName(true, entry.name, strnlen(entry.name, maximumEntryNameLength));
        if (!entryName.equals(name))
            continue;
        // The name is in the table but has no class, which the caller sees as an unknown name.
        if (entry.rawId < 0)
            return std::nullopt;
        return static_cast<uint32_t>(entry.rawId) + firstUnicodeClassId;
    }
    return std::nullopt;
}

std::optional<uint32_t> unicodeMatchPropertyValue(Kestrone::String* propertyName, Kestrone::String* valueName)
{
    if (!propertyName)
        return std::nullopt;
    const UnicodePropertyNameTable* table;
    if (nameIs(propertyName, "Script") || nameIs(propertyName, "sc"))
        table = &scriptValueTable;
    else if (nameIs(propertyName, "Script_Extensions") || nameIs(propertyName, "scx"))
        table = &scriptExtensionsValueTable;
    else if (nameIs(propertyName, "General_Category") || nameIs(propertyName, "gc"))
        table = &generalCategoryValueTable;
    else
        return std::nullopt;
    if (!valueName)
        return std::nullopt;
    std::optional<uint32_t> classId = findUnicodePropertyName(*table, valueName);
    // Any, ASCII and Assigned share the General_Category table so that they
    // resolve alone, but they are not values of General_Category.
    if (classId && table == &generalCategoryValueTable && *classId < firstGeneralCategoryValueId)
        return std::nullopt;
    return classId;
}

// The first table that knows the name wins. The script tables are not tried, so a script has to be
// named together with its property.
std::optional<uint32_t> unicodeMatchProperty(Kestrone::String* name, uint8_t mode)
{
    if (!name)
        return std::nullopt;
    if (std::optional<uint32_t> classId = findUnicodePropertyName(binaryPropertyTable, name))
        return classId;
    if (std::optional<uint32_t> classId = findUnicodePropertyName(generalCategoryValueTable, name))
        return classId;
    // In other modes the name of a class of strings fails like an unknown one.
    if (mode == unicodeSetsMode)
        return findUnicodePropertyName(stringPropertyTable, name);
    return std::nullopt;
}

std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClassFor(uint32_t classId)
{
    // Callers pass ids that a lookup gave; anything else would call through
    // an address outside the table.
    KESTRONE_RELEASE_ASSERT(classId >= firstUnicodeClassId && classId - firstUnicodeClassId < unicodeClassCreatorCount);
    // Id 4 calls entry 0 and id 336 the last one, 332.
    return unicodeClassCreators[classId - firstUnicodeClassId]();
}

// Answers from the id alone, so a caller can ask before any class is built.
bool characterClassMayContainStrings(uint32_t classId)
{
    return classId >= firstClassOfStringsId && classId <= lastClassOfStringsId;
}

} // namespace Grex
} // namespace RUZ
