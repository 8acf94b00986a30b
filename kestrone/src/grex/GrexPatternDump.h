// Text forms of a pattern tree for people and tests: terms in a compact
// notation (a{2} a{0,3}, (#1 a | b), (?<= ...), [61-7A], DotStarSpan), with the
// layout fields on request, and the members of a class as hexadecimal runs.
#pragma once

#include "grex/GrexCharacterClass.h"

#include <string>

namespace RUZ {
namespace Grex {

class GrexPattern;
struct GrexDisjunction;

// The alternatives of a disjunction joined by " | ". With `layout`, every
// term carries @inputPosition (and /frameLocation where it has frame slots)
// and every alternative its {minimum length, flags}.
std::string dumpDisjunction(const GrexPattern&, const GrexDisjunction&, bool layout);

// The code points of a class as ascending hexadecimal runs ("41-5A 5F 61-7A"),
// then its strings in quotes of code points ("<61 62>").
std::string dumpClassMembers(const GrexCharacterClass&);

// The group names as name:[numbers], then duplicateNameOf when it is used.
std::string dumpGroupNames(const GrexPattern&);

// Everything: header fields, each body alternative on its own line with
// layout, the names, and every class with its members.
std::string dumpPattern(const GrexPattern&);

} // namespace Grex
} // namespace RUZ
