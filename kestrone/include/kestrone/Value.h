// Kestrone::Value: one 64-bit word holding any JavaScript value.
//   top 16 bits 0xFFFF: int32 in the low 32 bits
//   top 16 bits 0x0001-0xFFFE: a double, its bit pattern plus 2^48
//   0x2 false, 0x6 true, 0xA null, 0xE undefined, 0 the empty value
//   otherwise (top 16 bits and bit 1 clear): a PointerValue pointer
#pragma once

#include "kestrone/PointerValue.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Kestrone {

class BigInt;
class Context;
class ExecutionState;
class String;
class VMInstance;

enum class PreferredType : int {
    HintString = 0,
    HintNumber = 1,
    HintDefault = 2,
};

class Value {
public:
    static constexpr uint64_t int32Tag = 0xFFFF000000000000ull;
    static constexpr uint64_t doubleOffset = 1ull << 48;
    static constexpr uint64_t notPointerMask = 0xFFFF000000000002ull;
    static constexpr uint64_t valueEmpty = 0x0;
    static constexpr uint64_t valueFalse = 0x2;
    static constexpr uint64_t valueTrue = 0x6;
    static constexpr uint64_t valueNull = 0xA;
    static constexpr uint64_t valueUndefined = 0xE;
    static constexpr uint64_t canonicalNaNBits = 0x7FF8000000000000ull;

    enum EmptyValueTag { EmptyValue };
    enum NullTag { Null };
    enum UndefinedTag { Undefined };

    Value()
        : m_word(valueUndefined)
    {
    }
    Value(EmptyValueTag)
        : m_word(valueEmpty)
    {
    }
    Value(NullTag)
        : m_word(valueNull)
    {
    }
    Value(UndefinedTag)
        : m_word(valueUndefined)
    {
    }
    explicit Value(bool value)
        : m_word(value ? valueTrue : valueFalse)
    {
    }
    explicit Value(int32_t value)
        : m_word(int32Tag | static_cast<uint32_t>(value))
    {
    }
    // Inline wherever it is used: the interpreter's length reads are past
    // the compiler's limits for inlining.
    __attribute__((always_inline)) explicit Value(uint32_t value)
    {
        if (value <= INT32_MAX)
            m_word = int32Tag | value;
        else
            m_word = encodeDouble(value);
    }
    // Canonical: an integral double in int32 range that is not -0 is an int32.
    explicit Value(double value)
        : m_word(narrowedWord(value))
    {
    }
    // The word of a number: an int32's when the double is one (not -0),
    // else the double's. Inline wherever it is used (StoredValue's encode
    // in the interpreter loop, past the compiler's limits for inlining).
    __attribute__((always_inline)) static uint64_t narrowedWord(double value)
    {
        if (value >= INT32_MIN && value <= INT32_MAX && static_cast<double>(static_cast<int32_t>(value)) == value
            && !(value == 0 && std::signbit(value)))
            return int32Tag | static_cast<uint32_t>(static_cast<int32_t>(value));
        return encodeDouble(value);
    }
    Value(PointerValue* pointer)
        : m_word(reinterpret_cast<uint64_t>(pointer))
    {
    }

    // A double kept as a double even when it is integral: the interpreter's
    // arithmetic gives doubles for double operands without narrowing them.
    static Value fromDoubleUnnarrowed(double value)
    {
        Value result;
        result.m_word = encodeDouble(value);
        return result;
    }
    static Value fromWord(uint64_t word)
    {
        Value value;
        value.m_word = word;
        return value;
    }
    uint64_t word() const { return m_word; }

    bool isEmpty() const { return m_word == valueEmpty; }
    bool isUndefined() const { return m_word == valueUndefined; }
    bool isNull() const { return m_word == valueNull; }
    bool isUndefinedOrNull() const { return (m_word & ~uint64_t(4)) == valueNull; }
    bool isBoolean() const { return (m_word | 4) == valueTrue; }
    bool isTrue() const { return m_word == valueTrue; }
    bool isFalse() const { return m_word == valueFalse; }
    bool isNumber() const { return m_word >> 48; }
    // The int32 tag is the top 16 bits all set: one comparison of the word.
    bool isInt32() const { return m_word >= int32Tag; }
    bool isDouble() const { return isNumber() && !isInt32(); }
    bool isPointerValue() const { return !(m_word & notPointerMask) && m_word; }
    bool isString() const { return isPointerValue() && asPointerValue()->isString(); }
    bool isSymbol() const { return isPointerValue() && asPointerValue()->isSymbol(); }
    bool isBigInt() const { return isPointerValue() && asPointerValue()->isBigInt(); }
    bool isObject() const { return isPointerValue() && asPointerValue()->isObject(); }
    bool isPrimitive() const { return !isObject(); }

    int32_t asInt32() const { return static_cast<int32_t>(static_cast<uint32_t>(m_word)); }
    double asDouble() const
    {
        uint64_t bits = m_word - doubleOffset;
        double result;
        memcpy(&result, &bits, sizeof(result));
        return result;
    }
    double asNumber() const { return isInt32() ? asInt32() : asDouble(); }
    bool asBoolean() const { return m_word == valueTrue; }
    PointerValue* asPointerValue() const { return reinterpret_cast<PointerValue*>(m_word); }
    String* asString() const { return reinterpret_cast<String*>(m_word); }

    // Conversions: an inline fast path and an out-of-line slow case.
    String* toString(ExecutionState& state) const
    {
        if (isString())
            return asString();
        return toStringSlowCase(state);
    }
    // ToString that never throws: a failed conversion gives the text "Error
    // while converting to string, but do not throw an exception". The state
    // must belong to an open sandbox; the context form opens one itself, for
    // callers outside any run of engine code (the embedding interface).
    String* toStringWithoutException(ExecutionState& state) const;
    String* toStringWithoutException(Context* context) const;
    Value toPropertyKey(ExecutionState& state) const;
    Value toPrimitive(ExecutionState& state, PreferredType hint = PreferredType::HintDefault) const
    {
        if (!isObject())
            return *this;
        return toPrimitiveSlowCase(state, hint);
    }
    bool toBoolean() const
    {
        if (isBoolean())
            return isTrue();
        if (isInt32())
            return asInt32() != 0;
        // Every object is true (told by its kind word, without a call).
        if (isPointerValue() && asPointerValue()->isObject())
            return true;
        // An absent value (`if (options)`, `x && x.y`) is false.
        if (isUndefinedOrNull())
            return false;
        // A double is true unless it is +-0 or NaN (neither less nor more
        // than 0).
        if (isNumber()) {
            double number = asDouble();
            return number < 0 || number > 0;
        }
        return toBooleanSlowCase();
    }
    double toNumber(ExecutionState& state) const
    {
        if (isInt32())
            return asInt32();
        if (isNumber())
            return asDouble();
        if (isUndefined())
            return NAN;
        if (isNull() || isFalse())
            return 0;
        if (isTrue())
            return 1;
        return toNumberSlowCase(state);
    }
    struct NumericResult;
    NumericResult toNumeric(ExecutionState& state) const;
    int32_t toInt32(ExecutionState& state) const
    {
        if (isInt32())
            return asInt32();
        return toInt32SlowCase(state);
    }
    uint32_t toUint32(ExecutionState& state) const { return static_cast<uint32_t>(toInt32(state)); }

    bool strictEqualsTo(ExecutionState& state, const Value& other) const;
    bool equalsToBySameValue(ExecutionState& state, const Value& other) const;
    bool equalsToBySameValueZero(ExecutionState& state, const Value& other) const;
    bool abstractEqualsTo(ExecutionState& state, const Value& other) const;
    bool isConstructor() const;
    Object* toObject(ExecutionState& state) const
    {
        if (isObject())
            return reinterpret_cast<Object*>(m_word);
        return toObjectSlowCase(state);
    }
    BigInt* toBigInt(ExecutionState& state) const;
    bool instanceOf(ExecutionState& state, const Value& constructor) const;
    bool canBeHeldWeakly(VMInstance& instance) const;

    uint64_t tryToUseAsIndex(ExecutionState& state) const;
    uint32_t tryToUseAsArrayIndex(ExecutionState& state) const;

    String* toStringSlowCase(ExecutionState& state) const;
    Value toPrimitiveSlowCase(ExecutionState& state, PreferredType hint) const;
    bool toBooleanSlowCase() const;
    double toNumberSlowCase(ExecutionState& state) const;
    int32_t toInt32SlowCase(ExecutionState& state) const;
    Object* toObjectSlowCase(ExecutionState& state) const;

    // ToInt32 of a double: the ECMAScript modulo-2^32 conversion. A double
    // in [-2^63, 2^63) truncates exactly to an int64 whose low 32 bits are the
    // result; NaN, the infinities and larger magnitudes take the bit-level
    // conversion out of line.
    static int32_t doubleToInt32(double number)
    {
        if (number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(number)));
        return doubleToInt32SlowCase(number);
    }
    static int32_t doubleToInt32SlowCase(double number);

    bool operator==(const Value& other) const { return m_word == other.m_word; }
    bool operator!=(const Value& other) const { return m_word != other.m_word; }

private:
    static uint64_t encodeDouble(double value)
    {
        uint64_t bits;
        memcpy(&bits, &value, sizeof(bits));
        // A NaN whose encoding would reach the int32 range is made canonical.
        if (bits >= 0xFFFE000000000000ull)
            bits = canonicalNaNBits;
        return bits + doubleOffset;
    }

    uint64_t m_word;
};

static_assert(sizeof(Value) == 8, "one word");

struct Value::NumericResult {
    Value value;
    bool isBigInt;
};

// ToNumber of a string's text (the StringToNumber grammar).
double stringToNumber(String* string);

// A two-word box holding a number: the embedding handles' form of a number
// outside the small-integer range (see ValueRef).
struct NumberBox {
    uint64_t valueWord;
    uint64_t kindTag;

    static constexpr uint64_t tag = 6;
    static NumberBox* create(const Value& number);
};

// The word in which slots keep values: the value's own word, a number in
// its canonical form (an integral double in int32 range that is not -0 is
// the int32). No number needs memory of its own: a double's word lies at or
// above 2^48, outside every heap address, so the collector passes it over.
class StoredValue {
public:
    StoredValue()
        : m_word(Value::valueUndefined)
    {
    }
    // Inline as encode is (below): a call in the interpreter loop's cached
    // writes costs more than the store.
    __attribute__((always_inline)) StoredValue(const Value& value)
        : m_word(encode(value))
    {
    }

    __attribute__((always_inline)) void set(const Value& value) { m_word = encode(value); }
    Value toValue() const { return Value::fromWord(m_word); }
    uint64_t word() const { return m_word; }

private:
    // Arithmetic leaves integral doubles unnarrowed; a slot narrows them, so
    // that a read gives the int32 the integer paths expect. Kept inline even
    // in the interpreter loop, whose size otherwise makes the compiler call
    // it out of line on every cached property write.
    __attribute__((always_inline)) static uint64_t encode(const Value& value)
    {
        if (!value.isDouble())
            return value.word();
        return Value::narrowedWord(value.asDouble());
    }

    uint64_t m_word;
};

} // namespace Kestrone
