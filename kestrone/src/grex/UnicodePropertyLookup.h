// The lookups that turn the names of a \p{...} or \P{...} escape into a class
// id (4 to 336), and the dispatch from a class id to its class. Names are
// exact and case-sensitive; the lookups allocate nothing and never fail: a name
// that no table holds, or a null string, gives no class.
#pragma once

#include "grex/GrexCharacterClass.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Kestrone {
class String;
}

namespace RUZ {
namespace Grex {

struct UnicodePropertyNameTable;

// The parser's Unicode mode byte: 0 neither u nor v, 1 the u flag, 2 the v flag.
constexpr uint8_t unicodeSetsMode = 2;

// \p{name=value}: "Script"/"sc", "Script_Extensions"/"scx" or
// "General_Category"/"gc" select the table the value is looked up in.
// Any, ASCII and Assigned are lone names only, not General_Category values.
std::optional<uint32_t> unicodeMatchPropertyValue(Kestrone::String* propertyName, Kestrone::String* valueName);

// \p{name}: a binary property, then a General_Category value (or Any, ASCII,
// Assigned), then, under the v flag only, a property of strings.
std::optional<uint32_t> unicodeMatchProperty(Kestrone::String* name, uint8_t mode);

// One probe of one table, for the lookups and their tests.
std::optional<uint32_t> findUnicodePropertyName(const UnicodePropertyNameTable&, Kestrone::String* name);

// A new class for a class id from 4 to 336, owned by the caller; every call
// builds a new one.
std::unique_ptr<GrexCharacterClass> createUnicodeCharacterClassFor(uint32_t classId);

// True for the classes of strings (329 to 335), which \P{...} may not negate.
bool characterClassMayContainStrings(uint32_t classId);

} // namespace Grex
} // namespace RUZ
