/*
 * Moves typed array elements between script values and raw bytes, switching on the kind at run
 * time. A store takes two steps: toElementNumeric converts the value, possibly running script,
 * then writeElement narrows the result and copies it to memory. Neither readElement nor
 * writeElement checks bounds, so the caller must test the index after the conversion, which may
 * have detached or shrunk the buffer.
 */
#include "runtime/TypedArrayType.h"

#include "runtime/BigInt.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"

namespace Kestrone {

const char* typedArrayTypeName(TypedArrayType type)
{
    switch (type) {
#define KESTRONE_TYPE_NAME(kind, element, name) \
    case TypedArrayType::kind:                  \
        return name;
        KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_TYPE_NAME)
#undef KESTRONE_TYPE_NAME
    }
    // Each table entry returns from its case, so only a code outside the table gets here.
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

Value toElementNumeric(ExecutionState& state, TypedArrayType type, const Value& value)
{
    if (isBigIntType(type))
        return Value(value.toBigInt(state));
    // Range is not applied yet: 300 stays 300 until writeElement narrows it.
    if (value.isNumber())
        return value;
    return Value::fromDoubleUnnarrowed(value.toNumber(state));
}

namespace {

template<typename T>
T load(const uint8_t* bytes)
{
    // Copying through a local puts no alignment demand on `bytes`, unlike dereferencing a cast
    // pointer.
    T value;
    memcpy(&value, bytes, sizeof(T));
    return value;
}

template<typename T>
void store(uint8_t* bytes, T value)
{
    memcpy(bytes, &value, sizeof(T));
}

} // namespace

Value readElement(TypedArrayType type, const uint8_t* bytes)
{
    switch (type) {
    case TypedArrayType::Int8:
        return Value(static_cast<int32_t>(load<int8_t>(bytes)));
    case TypedArrayType::Int16:
        return Value(static_cast<int32_t>(load<int16_t>(bytes)));
    case TypedArrayType::Int32:
        return Value(load<int32_t>(bytes));
    case TypedArrayType::Uint8:
    case TypedArrayType::Uint8Clamped:
        return Value(static_cast<int32_t>(load<uint8_t>(bytes)));
    case TypedArrayType::Uint16:
        return Value(static_cast<int32_t>(load<uint16_t>(bytes)));
    case TypedArrayType::Uint32:
        // Stays unsigned, since a cast to int32_t would turn 4294967295 into -1.
        return Value(load<uint32_t>(bytes));
    case TypedArrayType::Float32:
        return Value(static_cast<double>(load<float>(bytes)));
    case TypedArrayType::Float64:
        return Value(load<double>(bytes));
    case TypedArrayType::BigInt64:
        // The loaded type decides the sign: eight 0xFF bytes give -1 here and 18446744073709551615
        // for BigUint64.
        return Value(BigInt::create(load<int64_t>(bytes)));
    case TypedArrayType::BigUint64:
        return Value(BigInt::create(load<uint64_t>(bytes)));
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void writeElement(TypedArrayType type, uint8_t* bytes, const Value& numeric)
{
    if (isBigIntType(type)) {
        // The cast is unchecked, so `numeric` must already be a BigInt.
        auto* bigInt = static_cast<BigInt*>(numeric.asPointerValue());
        if (type == TypedArrayType::BigInt64)
            store(bytes, bigInt->toInt64());
        else
            store(bytes, bigInt->toUint64());
        return;
    }
    double number = numeric.asNumber();
    switch (type) {
// For 300, Uint8 stores 44 (300 modulo 256) and Uint8Clamped stores 255. The BigInt cases only
// complete the switch, having returned above.
#define KESTRONE_WRITE_NUMBER(kind, element, name)                                                  \
    case TypedArrayType::kind:                                                                      \
        if constexpr (!ElementTraits<TypedArrayType::kind>::isBigInt)                               \
            store(bytes, ElementTraits<TypedArrayType::kind>::fromNumber(number));                  \
        return;
        KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_WRITE_NUMBER)
#undef KESTRONE_WRITE_NUMBER
    }
}

} // namespace Kestrone
