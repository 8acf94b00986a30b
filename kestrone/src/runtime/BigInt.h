// The engine's BigInt value: {operations, tag word 4, a big-number record}.
// The record's limbs live in the process heap, owned through the thread's
// big-number context; a collector finalizer releases them. Values are
// immutable: every operation makes a new BigInt.
#pragma once

#include "kestrone/PointerValue.h"

#include <bigfloat.h>
#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;
class String;

// A BigInt's number: the big-number library's record with its operations.
class BigIntData {
public:
    // The largest BigInt, in bits. Larger results fail as "out of memory"
    // before anything is allocated.
    static constexpr uint64_t maximumBits = uint64_t(1) << 30;

    // Zero in the thread's context.
    BigIntData();
    BigIntData(BigIntData&& other) noexcept;
    BigIntData& operator=(BigIntData&& other) noexcept;
    BigIntData(const BigIntData&) = delete;
    BigIntData& operator=(const BigIntData&) = delete;
    ~BigIntData() { release(); }

    // Parses a BigInt literal of `length` bytes (NaN when it is not one).
    BigIntData(const char* text, size_t length, int radix);
    BigIntData(String* string, int radix);

    void release() { bf_number_release(&m_number); }
    bool isNaN() const { return bf_is_nan(&m_number); }
    bool isZero() const { return bf_is_zero(&m_number); }
    // The bit length of the magnitude (0 for zero).
    uint64_t bitLength() const { return m_number.length ? static_cast<uint64_t>(m_number.exponent) : 0; }

    bf_number* number() { return &m_number; }
    const bf_number* number() const { return &m_number; }

    bool lessThan(const class BigInt* other) const;
    bool lessThanEqual(const class BigInt* other) const;

private:
    void parse(const char* text, size_t length, int radix);

    bf_number m_number;
};

class BigInt : public PointerValue {
public:
    static BigInt* create(int64_t value);
    static BigInt* create(uint64_t value);
    // Takes over the number; `data` is left as zero.
    static BigInt* create(BigIntData&& data);

    // Null when the text is not a BigInt literal in the radix (10 also
    // accepts the 0x, 0o and 0b prefixes).
    static BigInt* parseString(const char* text, size_t length, int radix);
    static BigInt* parseString(String* string, int radix);

    const bf_number* number() const { return m_data.number(); }
    const BigIntData& data() const { return m_data; }

    // The integer in the radix; RangeError "out of memory" when the text
    // cannot be made.
    String* toString(ExecutionState& state, int radix) const;
    // The same, null when the text cannot be made (for callers without a state).
    String* toStringOrNull(int radix) const;
    double toNumber() const;
    // The value modulo 2^64.
    int64_t toInt64() const;
    uint64_t toUint64() const;

    bool isZero() const { return m_data.isZero(); }
    bool isNaN() const { return m_data.isNaN(); }
    bool isInfinity() const { return !bf_is_finite(number()); }
    bool isNegative() const { return number()->sign; }

    bool equals(const BigInt* other) const;
    bool equals(const BigIntData& other) const;
    // Exact: NaN and non-integers are never equal.
    bool equals(double other) const;
    // The string read as a decimal BigInt literal.
    bool equals(String* other) const;
    bool lessThan(const BigInt* other) const;
    bool lessThanEqual(const BigInt* other) const;
    bool lessThan(const BigIntData& other) const;
    bool lessThanEqual(const BigIntData& other) const;
    // -1, 0 or 1 against a number; 2 when it is NaN.
    int compare(double other) const;

    // The interpreter's operators; errors are RangeErrors.
    static BigInt* addition(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* subtraction(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* multiply(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* division(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* remainder(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* pow(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* bitwiseAnd(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* bitwiseOr(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* bitwiseXor(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* leftShift(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* rightShift(ExecutionState& state, const BigInt* a, const BigInt* b);
    static BigInt* increment(ExecutionState& state, const BigInt* a);
    static BigInt* decrement(ExecutionState& state, const BigInt* a);
    static BigInt* bitwiseNot(ExecutionState& state, const BigInt* a);
    BigInt* negativeValue(ExecutionState& state);
    BigInt* negativeValue();

    // BigInt.asUintN and BigInt.asIntN: n modulo 2^bits, unsigned or signed,
    // by truncating the magnitude (no mask of `bits` bits is built).
    static BigInt* asUintN(ExecutionState& state, uint64_t bits, const BigInt* n);
    static BigInt* asIntN(ExecutionState& state, uint64_t bits, const BigInt* n);

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

private:
    explicit BigInt(BigIntData&& data);
    static void finalize(void* object, void* data);

    // The kind word read through PointerValue::kindTag().
    [[maybe_unused]] uintptr_t m_tag;
    BigIntData m_data;
};

// RangeError for a big-number status: "out of memory", "Division by zero",
// ": invalid range" or "overflow occurred", the first that applies.
[[noreturn]] void throwBigIntStatusError(ExecutionState& state, int status);

} // namespace Kestrone
