// The element kinds of typed arrays and DataView accesses: their codes, the
// one kind table every installer and class template is generated from, and
// the conversions between script values and element bytes.
#pragma once

#include "kestrone/Value.h"
#include "kestrone/ValueRef.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Kestrone {

class ExecutionState;

// The embedding interface names the kinds; the engine uses the same codes.
using TypedArrayType = TypedArrayKind;

constexpr size_t typedArrayTypeCount = 11;

// The kind table in installation order: (kind, element C type, global name).
#define KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(F)       \
    F(Int8, int8_t, "Int8Array")                    \
    F(Uint8, uint8_t, "Uint8Array")                 \
    F(Uint8Clamped, uint8_t, "Uint8ClampedArray")   \
    F(Int16, int16_t, "Int16Array")                 \
    F(Uint16, uint16_t, "Uint16Array")              \
    F(Int32, int32_t, "Int32Array")                 \
    F(Uint32, uint32_t, "Uint32Array")              \
    F(Float32, float, "Float32Array")               \
    F(Float64, double, "Float64Array")              \
    F(BigInt64, int64_t, "BigInt64Array")           \
    F(BigUint64, uint64_t, "BigUint64Array")

inline bool isBigIntType(TypedArrayType type)
{
    return type == TypedArrayType::BigInt64 || type == TypedArrayType::BigUint64;
}

inline size_t elementSizeOf(TypedArrayType type)
{
    static const uint8_t sizes[typedArrayTypeCount] = { 1, 2, 4, 1, 2, 4, 1, 4, 8, 8, 8 };
    return sizes[static_cast<size_t>(type)];
}

// The global name of a kind ("Int8Array" ...).
const char* typedArrayTypeName(TypedArrayType type);

// ToInt32's modular reduction of a number (NaN and the infinities give 0):
// the low 32 bits of its integer part.
inline uint32_t truncateModulo32(double number)
{
    if (number > -2147483649.0 && number < 2147483648.0)
        return static_cast<uint32_t>(static_cast<int32_t>(number));
    if (!std::isfinite(number))
        return 0;
    double reduced = std::fmod(std::trunc(number), 4294967296.0);
    if (reduced < 0)
        reduced += 4294967296.0;
    return static_cast<uint32_t>(reduced);
}

// ToUint8Clamp: NaN and negatives give 0, above 255 gives 255, the rest
// rounds to the nearest integer with ties to even.
inline uint8_t clampToUint8(double number)
{
    if (!(number > 0))
        return 0;
    if (number >= 255)
        return 255;
    return static_cast<uint8_t>(std::nearbyint(number));
}

// The number a non-BigInt element stores for a value whose conversion runs
// no script (numbers, undefined, null, booleans); false for the rest.
inline bool numberWithoutConversion(const Value& value, double& number)
{
    if (value.isInt32()) {
        number = value.asInt32();
        return true;
    }
    if (value.isNumber()) {
        number = value.asDouble();
        return true;
    }
    if (value.isUndefined()) {
        number = std::nan("");
        return true;
    }
    if (value.isNull() || value.isFalse()) {
        number = 0;
        return true;
    }
    if (value.isTrue()) {
        number = 1;
        return true;
    }
    return false;
}

// Per kind: the element's C type, size and its conversion from a number
// (the BigInt kinds convert from 64-bit integers instead).
template<TypedArrayType T> struct ElementTraits;
#define KESTRONE_ELEMENT_TRAITS(kind, type, expression)                              \
    template<> struct ElementTraits<TypedArrayType::kind> {                            \
        typedef type Element;                                                          \
        static constexpr bool isBigInt = false;                                        \
        static Element fromNumber(double n) { return static_cast<Element>(expression); } \
    };
KESTRONE_ELEMENT_TRAITS(Int8, int8_t, truncateModulo32(n))
KESTRONE_ELEMENT_TRAITS(Uint8, uint8_t, truncateModulo32(n))
KESTRONE_ELEMENT_TRAITS(Uint8Clamped, uint8_t, clampToUint8(n))
KESTRONE_ELEMENT_TRAITS(Int16, int16_t, truncateModulo32(n))
KESTRONE_ELEMENT_TRAITS(Uint16, uint16_t, truncateModulo32(n))
KESTRONE_ELEMENT_TRAITS(Int32, int32_t, truncateModulo32(n))
KESTRONE_ELEMENT_TRAITS(Uint32, uint32_t, truncateModulo32(n))
KESTRONE_ELEMENT_TRAITS(Float32, float, n)
KESTRONE_ELEMENT_TRAITS(Float64, double, n)
#undef KESTRONE_ELEMENT_TRAITS
template<> struct ElementTraits<TypedArrayType::BigInt64> {
    typedef int64_t Element;
    static constexpr bool isBigInt = true;
    static Element fromNumber(double) { return 0; }
};
template<> struct ElementTraits<TypedArrayType::BigUint64> {
    typedef uint64_t Element;
    static constexpr bool isBigInt = true;
    static Element fromNumber(double) { return 0; }
};

// The script value of a number element: an int32 value when it is one
// (not -0), else a double.
inline Value numberElementValue(double number)
{
    return Value(number);
}

// Converts a value for storing into an element of `type`: ToBigInt for the
// BigInt kinds (a BigInt value), ToNumber for the others (a number value).
// May run script.
Value toElementNumeric(ExecutionState& state, TypedArrayType type, const Value& value);

// Reads the element of `type` at `bytes` (machine order) as a script value.
Value readElement(TypedArrayType type, const uint8_t* bytes);
// Writes a value that `toElementNumeric` converted for `type` at `bytes`.
void writeElement(TypedArrayType type, uint8_t* bytes, const Value& numeric);

} // namespace Kestrone
