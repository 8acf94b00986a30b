// The fixed classes of \d, \s, \w, their complements, the ignore-case word
// classes (which add U+017F and U+212A, the two non-ASCII case forms of s and
// k) and the line terminators of the dot, ^ and $. Each call builds a new
// class that the caller owns.
#pragma once

#include "grex/GrexCharacterClass.h"

#include <memory>

namespace RUZ {
namespace Grex {

std::unique_ptr<GrexCharacterClass> makeDigitClass();
std::unique_ptr<GrexCharacterClass> makeNonDigitClass();
std::unique_ptr<GrexCharacterClass> makeSpaceClass();
std::unique_ptr<GrexCharacterClass> makeNonSpaceClass();
std::unique_ptr<GrexCharacterClass> makeWordClass();
std::unique_ptr<GrexCharacterClass> makeNonWordClass();
std::unique_ptr<GrexCharacterClass> makeWordIgnoreCaseClass();
std::unique_ptr<GrexCharacterClass> makeNonWordIgnoreCaseClass();
std::unique_ptr<GrexCharacterClass> makeLineTerminatorClass();

} // namespace Grex
} // namespace RUZ
