// The value readers shared by the longhand value parsers: lengths (with the
// calc() fallback), calc(), min(), max() and clamp() expressions, times,
// angles and url().
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quendril {

class CalcSum;
struct CSSValueScanner;
struct CSSValueTokenList;

// Option bits of the length reader. Higher bits may be present (callers
// share the number with identifier flags) and are ignored.
enum LengthParseFlags : uint32_t {
    kAllowNegative = 1,
    kAllowPercentage = 2,
    kAllowAuto = 4,
    kAllowUnitless = 8,
    kAllowNone = 16,
};

// How the factors of a calc expression are read.
enum class CalcParseCategory : uint8_t {
    Length = 0,
    Angle = 1,
    Time = 2,
    LineHeight = 3,
};

// Nested groups deeper than this make an expression invalid.
constexpr unsigned kMaxCalcNestingDepth = 128;

// "px", "em", ... exact, lower case.
bool isLengthUnitName(const char* bytes, size_t length);

// "auto"/"none" when allowed, else a number with a length unit (or "%",
// or nothing for 0 / when unitless numbers are allowed).
bool updateValueLengthOrKeyword(CSSStyleValuePair&, const std::string& word, uint32_t flags);
// updateValueLengthOrKeyword, then the calc reader in the length category.
bool updateValueLength(CSSStyleValuePair&, const std::string& word, uint32_t flags);
bool updateValueSingleLength(CSSStyleValuePair&, const CSSValueTokenList&, uint32_t flags);
bool updateValueLengthFromString(CSSStyleValuePair&, const std::string& text);

// A calc(), min(), max() or clamp() word as kCalc; a word that cannot be
// read but holds var() references as kVariableReference (secondary kCalc).
bool updateValueCalc(CSSStyleValuePair&, const std::string& word, CalcParseCategory, uint32_t flags);
// Reads the expression after its "(" up to and over its ")".
bool parseCalcExpression(CSSValueScanner&, CalcSum*, CalcParseCategory, uint32_t flags, unsigned depth = 0);

// A number with "s" or "ms" (or bare with kAllowUnitless as ms, or 0) as
// kTime; else the calc reader in the time category.
bool updateValueTime(CSSStyleValuePair&, const std::string& word, uint32_t flags);
// A number with "deg", "grad", "rad" or "turn" (bare with kAllowUnitless,
// or 0) as kAngle; else the calc reader in the angle category.
bool updateValueAngle(CSSStyleValuePair&, const std::string& word, uint32_t flags);
// The plain readers, without the calc fallback; the whole word is consumed.
bool parseTime(const std::string& word, uint32_t flags, CSSStyleValuePair&);
bool parseAngle(const std::string& word, uint32_t flags, CSSStyleValuePair&);

// url(address) / url("address") / url('address') as kUrl.
bool updateValueURL(const std::string& word, CSSStyleValuePair&);

} // namespace Quendril
