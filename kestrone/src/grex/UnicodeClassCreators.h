// The table of the creators of the Unicode property classes: the creator of
// class id n stands at index n - 4. Each builds a new class from its constant
// lists with one builder call (UnicodeClassBuilders.h); the caller owns it.
// The creators are generated from the Unicode data at build time
// (scripts/gen_grex_unicode_tables.py); the classes of strings hand their
// strings to the builder as one flat constant list with the strings' lengths.
#pragma once

#include "grex/GrexCharacterClass.h"

#include <cstddef>
#include <memory>

namespace RUZ {
namespace Grex {

using UnicodeClassCreator = std::unique_ptr<GrexCharacterClass> (*)();

constexpr uint32_t firstUnicodeClassId = 4;
// Class ids 4 to 336: the General_Category values, the binary properties, the
// code points of no script (95), the Script values (96 to 258), the
// Script_Extensions values whose set differs from the Script set (259 to 328),
// the classes of strings (329 to 335) and the empty Katakana_Or_Hiragana (336).
constexpr size_t unicodeClassCreatorCount = 333;

extern const UnicodeClassCreator unicodeClassCreators[unicodeClassCreatorCount];

} // namespace Grex
} // namespace RUZ
