// Names as engine strings: building a name from the code points the parser
// reads, the key hash of name tables (alike for 8-bit and 16-bit storage), and
// the table from a pattern's group names to their group numbers.
#pragma once

#include "kestrone/GCAllocator.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Kestrone {
class String;
class StringBuilder;
}

namespace RUZ {
namespace Grex {

// Appends one code point of a name as UTF-16 units, one piece each: two for
// a supplementary code point, U+FFFD for a surrogate or a value past U+10FFFF.
// The built name keeps 8-bit storage while every unit is at most 0xFF.
void appendNameCodePoint(Kestrone::StringBuilder& builder, uint32_t codePoint);

// The name hash over the string's own storage width; 0 for null.
uint32_t hashNameKey(Kestrone::String* name);

struct NameKeyHash {
    size_t operator()(Kestrone::String* name) const { return hashNameKey(name); }
};

// Equal contents; null equals only null.
struct NameKeyEqual {
    bool operator()(Kestrone::String* a, Kestrone::String* b) const;
};

// For a name used by one group: its number. For a name used by several: the
// name's duplicate index (from 1), then the group numbers in pattern order.
using NamedGroupNumbers = std::vector<uint32_t, Kestrone::GCAllocator<uint32_t>>;

// The nodes live in the collected heap, so the names they hold stay alive.
using NamedGroupMap = std::unordered_map<Kestrone::String*, NamedGroupNumbers, NameKeyHash, NameKeyEqual,
    Kestrone::GCAllocator<std::pair<Kestrone::String* const, NamedGroupNumbers>>>;

// The numbers of the name, or null when no group has that name.
const NamedGroupNumbers* findNamedGroup(const NamedGroupMap& namedGroups, Kestrone::String* name);

} // namespace Grex
} // namespace RUZ
