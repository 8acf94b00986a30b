// The one-byte error code that every stage of the regular-expression engine
// reports, 0 for success, and its fixed message text.
#pragma once

#include <cstdint>

namespace RUZ {
namespace Grex {

enum class ErrorCode : uint8_t {
    NoError = 0,
    RegExpTooLarge,
    QuantifierBoundsOutOfOrder,
    NothingToRepeat,
    QuantifierNumberTooLarge,
    IncompleteBraceQuantifier,
    InvalidQuantifier,
    MissingCloseParenthesis,
    UnmatchedCloseBracket,
    UnmatchedParentheses,
    UnknownGroupPrefix,
    InvalidGroupName,
    DuplicateGroupName,
    UnterminatedCharacterClass,
    ClassRangeOutOfOrder,
    InvalidClassRange,
    UnterminatedClassStringDisjunction,
    TrailingBackslash,
    InvalidUnicodeEscape,
    InvalidCodePointEscape,
    InvalidBackreference,
    InvalidNamedBackreference,
    InvalidEscapedCharacter,
    InvalidOctalEscape,
    InvalidControlEscape,
    InvalidPropertyExpression,
    TooManyNestedDisjunctions,
    ExceedsStringLengthLimits,
    InvalidFlags,
    InvalidClassSetOperation,
    NegatedClassSetWithStrings,
    InvalidClassSetCharacter,
};

constexpr unsigned errorCodeCount = 32;

// The static text of a code, null for NoError. Only the low 8 bits count.
const char* errorMessage(unsigned code);
inline const char* errorMessage(ErrorCode code) { return errorMessage(static_cast<unsigned>(code)); }

} // namespace Grex
} // namespace RUZ
