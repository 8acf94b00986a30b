// The table of the creators of the Unicode property classes: the creator of
// class id n stands at index n - 4. Each builds a new class from its constant
// lists with one builder call (UnicodeClassBuilders.h); the caller owns it.
// The creators are generated from the Unicode data at build time
// (scripts/gen_grex_unicode_tables.py).
#pragma once

#include "grex/GrexCharacterClass.h"

#include <cstddef>
#include <memory>

namespace RUZ {
namespace Grex {

using UnicodeClassCreator = std::unique_ptr<GrexCharacterClass> (*)();

constexpr uint32_t firstUnicodeClassId = 4;
constexpr size_t unicodeClassCreatorCount = 332;
// Class ids 4 to this one have their data; the creators of the later ids (the
// Script and Script_Extensions values and the classes of strings) return null
// until theirs is added.
constexpr uint32_t lastBuiltUnicodeClassId = 95;

extern const UnicodeClassCreator unicodeClassCreators[unicodeClassCreatorCount];

} // namespace Grex
} // namespace RUZ
