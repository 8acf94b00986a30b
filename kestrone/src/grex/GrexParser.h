// The regular-expression pattern parser: one pass from left to right over the
// pattern's own code units (8-bit or 16-bit), reporting what it reads to a
// delegate and returning the first fault as an ErrorCode. It builds nothing.
// Groups and nested class sets are held on explicit stacks, so the depth of a
// pattern costs heap memory only, never native stack.
#pragma once

#include "grex/GrexErrorCode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RUZ {
namespace Grex {

enum class ParseMode : uint8_t {
    Legacy = 0,
    Unicode = 1,
    UnicodeSets = 2,
};

// Class ids handed to the delegate: the built-in classes, then the Unicode
// property classes (4 and above) of the property lookups.
enum BuiltInClassId : uint32_t {
    DigitClassId = 0,
    SpaceClassId = 1,
    WordClassId = 2,
    DotClassId = 3,
};

enum class ClassSetOperation : uint8_t {
    None = 0,
    Union,
    Intersection,
    Subtraction,
};

// The longest pattern source, in code units: 16 Mi and 1 Mi more. Room
// beyond any useful pattern, as a \u{...} escape may carry any number of
// leading zeros (2^24 of them parse, in one pass). What a pattern builds is
// bounded by the pattern's own term and class budgets, not by its length.
constexpr uint32_t maximumPatternLength = (1u << 24) + (1u << 20);
constexpr uint32_t unboundedQuantifier = 0xFFFFFFFF;

// Entry points over plain code units; every caller passes the largest
// back-reference limit and allows forward references. The template itself
// lives in GrexParserImpl.h, included only where a delegate instantiates it.
template<typename Delegate, typename CharType>
ErrorCode parsePattern(Delegate&, const CharType* pattern, uint32_t length, ParseMode,
    uint32_t backReferenceLimit = 0xFFFFFFFF, bool forwardReferencesAllowed = true);

} // namespace Grex
} // namespace RUZ
