// The double-by-double arithmetic of the interpreter's handlers, shared by
// the library's loop and the switch-dispatch build of the benchmarks.
#pragma once

#include "kestrone/Value.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestrone {

enum class DoubleOperation { Add, Subtract, Multiply };

// Two operands combined as doubles in the vector unit, without testing
// their kinds first: the value goes from the register file through the
// operation back to the register file without a trip through the integer
// registers (the loop's arithmetic is latency bound). Taking 2^48 off a word
// gives back a double's bits; every other kind (an int32's top 16 bits are
// all ones, a pointer's and the other constants' all zero) comes out as a
// NaN pattern, and a NaN operand gives a NaN result. So a result that is no
// NaN says both operands were doubles, and it is stored (true). A NaN result
// stores nothing (false): the caller then sorts out the kinds (an int32 and
// a double, a NaN from double operands such as Infinity - Infinity, or
// operands that are not numbers).
// The operands come by value: one read from an element or an enclosing
// scope then stays in a machine register instead of a slot of the stack.
template<DoubleOperation operation>
inline bool combineIfBothDoubles(Value left, Value right, Value& destination)
{
#if defined(__SSE2__)
    const __m128i offset = _mm_set1_epi64x(static_cast<long long>(Value::doubleOffset));
    __m128d a = _mm_castsi128_pd(_mm_sub_epi64(_mm_cvtsi64_si128(static_cast<long long>(left.word())), offset));
    __m128d b = _mm_castsi128_pd(_mm_sub_epi64(_mm_cvtsi64_si128(static_cast<long long>(right.word())), offset));
    __m128d result;
    if constexpr (operation == DoubleOperation::Add)
        result = _mm_add_sd(a, b);
    else if constexpr (operation == DoubleOperation::Subtract)
        result = _mm_sub_sd(a, b);
    else
        result = _mm_mul_sd(a, b);
    double number = _mm_cvtsd_f64(result);
    if (__builtin_expect(number != number, 0))
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&destination), _mm_add_epi64(_mm_castpd_si128(result), offset));
    return true;
#else
    if (!left.isDouble() || !right.isDouble())
        return false;
    double a = left.asDouble();
    double b = right.asDouble();
    double number;
    if constexpr (operation == DoubleOperation::Add)
        number = a + b;
    else if constexpr (operation == DoubleOperation::Subtract)
        number = a - b;
    else
        number = a * b;
    if (number != number)
        return false;
    destination = Value::fromDoubleUnnarrowed(number);
    return true;
#endif
}

// Whether both operands are int32: their top 16 bits are all ones only
// when both words' are, so one test of the words' AND answers (as
// Value::isInt32 tests one word).
inline bool bothInt32(const Value& left, const Value& right)
{
    return Value::fromWord(left.word() & right.word()).isInt32();
}

// Whether an operand equals an operand of the same word, by either kind of
// equality: a value equals itself, but for a NaN.
inline bool sameWordEquals(const Value& value)
{
    return !value.isDouble() || value.asDouble() == value.asDouble();
}

// Equality of two operands told without a call where their words and kind
// tags settle it (true: `equal` holds the answer). Both kinds of equality:
// two numbers compare their values (NaN is unequal to itself, -0 equals 0,
// an int32 equals the same double); equal words that are no number are the
// same value. Different words: for strict equality only two strings or two
// BigInts may still be equal (by their contents); for loose equality two
// objects are unequal, and the rest (conversions) is the routine's.
inline bool decideEquality(const Value& left, const Value& right, bool strict, bool& equal)
{
    if (left.isNumber() && right.isNumber()) {
        equal = left.asNumber() == right.asNumber();
        return true;
    }
    if (left.word() == right.word()) {
        equal = true;
        return true;
    }
    if (!left.isPointerValue() || !right.isPointerValue()) {
        equal = false;
        return strict;
    }
    uintptr_t leftKind = left.asPointerValue()->kindTag();
    uintptr_t rightKind = right.asPointerValue()->kindTag();
    if (!strict) {
        equal = false;
        return left.asPointerValue()->isObject() && right.asPointerValue()->isObject();
    }
    equal = false;
    return !((leftKind & 1) && (rightKind & 1)) && !(leftKind == 4 && rightKind == 4);
}

// ToInt32 of a number operand of a bitwise operator: an int32 as it is; a
// double by the modular conversion (inline for magnitudes under 2^63).
inline int32_t numberToInt32(const Value& number)
{
    if (number.isInt32())
        return number.asInt32();
    return Value::doubleToInt32(number.asDouble());
}

// ToInt32 of an operand that needs no call to convert: a number as above, a
// boolean as 1 or 0, undefined and null as 0 (ToNumber gives NaN or 0).
// Strings, objects, symbols and BigInts (true: `result` holds it) are left
// to the routine. Compiled code combines comparisons with `&` and `|`.
inline bool primitiveToInt32(const Value& operand, int32_t& result)
{
    if (operand.isNumber()) {
        result = numberToInt32(operand);
        return true;
    }
    if (operand.isPointerValue() || operand.isEmpty())
        return false;
    result = operand.isTrue();
    return true;
}

} // namespace Kestrone
