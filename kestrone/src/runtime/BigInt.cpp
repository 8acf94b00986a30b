/*
 * Implements BigInt arithmetic, comparison, parsing and formatting on top of a big-number library.
 * An operator typically checks the expected size, computes into a local BigIntData at infinite
 * precision and passes number and status to finish, which either throws or moves the number into a
 * new collected object. Ownership of the limbs follows that path: the local BigIntData holds them
 * until create takes them over, and from then on the finalizer releases them. Unreadable text
 * travels as a NaN number, which parseString turns into null.
 */
#include "runtime/BigInt.h"

#include "kestrone/ErrorCode.h"
#include "runtime/ErrorObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/String.h"
#include "kestrone/ThreadLocal.h"

#include <cmath>
#include <gc.h>
#include <string>

namespace Kestrone {

namespace {

// Goes with BF_PREC_INF, where integer results need no rounding; the mode is there because the
// calls take one.
const uint32_t exact = BF_ROUND_TOWARD_ZERO;

bf_number_context* context()
{
    bf_number_context* context = ThreadLocal::bigNumberContext();
    KESTRONE_RELEASE_ASSERT(context);
    return context;
}

[[noreturn]] void throwOutOfMemory(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "out of memory");
}

// Results larger than the cap fail before their limbs are allocated.
void ensureBits(ExecutionState& state, uint64_t bits)
{
    if (bits > BigIntData::maximumBits)
        throwOutOfMemory(state);
}

uint64_t maxBits(const BigInt* a, const BigInt* b)
{
    uint64_t x = a->data().bitLength(), y = b->data().bitLength();
    return x > y ? x : y;
}

// Moves a finished result into a new BigInt, or throws for its status.
BigInt* finish(ExecutionState& state, BigIntData& result, int status)
{
    if (status) {
        result.release();
        throwBigIntStatusError(state, status);
    }
    // Division, remainder and pow arrive here without an exact size check beforehand, so the
    // finished length is tested as well.
    if (result.bitLength() > BigIntData::maximumBits) {
        result.release();
        throwOutOfMemory(state);
    }
    return BigInt::create(std::move(result));
}

// A copy of a BigInt's number.
void copyInto(ExecutionState& state, BigIntData& result, const BigInt* a)
{
    if (bf_copy_value(result.number(), a->number()))
        throwOutOfMemory(state);
}

} // namespace

void throwBigIntStatusError(ExecutionState& state, int status)
{
    const char* message = "overflow occurred";
    // The order decides when several bits are set: memory comes first, so a status with both the
    // memory and the invalid bit reads "out of memory". A status with none of the three bits is
    // reported as overflow.
    if (status & BF_STATUS_NO_MEMORY)
        message = "out of memory";
    else if (status & BF_STATUS_DIV_BY_ZERO)
        message = "Division by zero";
    else if (status & BF_STATUS_INVALID)
        message = "%s: invalid range";
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", message);
}

// BigIntData ---------------------------------------------------------------

BigIntData::BigIntData()
{
    bf_number_init(context(), &m_number);
}

BigIntData::BigIntData(BigIntData&& other) noexcept
    : m_number(other.m_number)
{
    // The record was copied with its limb pointer, so the source is reset to an empty number;
    // otherwise both destructors would release the same limbs.
    bf_number_init(other.m_number.context, &other.m_number);
}

BigIntData& BigIntData::operator=(BigIntData&& other) noexcept
{
    if (this != &other) {
        // The old limbs have to go before the record is overwritten, since its pointer to them is
        // the only one. The self-assignment test keeps this from releasing the very number being
        // moved.
        release();
        m_number = other.m_number;
        bf_number_init(other.m_number.context, &other.m_number);
    }
    return *this;
}

BigIntData::BigIntData(const char* text, size_t length, int radix)
{
    bf_number_init(context(), &m_number);
    parse(text, length, radix);
}

BigIntData::BigIntData(String* string, int radix)
{
    bf_number_init(context(), &m_number);
    size_t length = string->length();
    std::string bytes;
    bytes.reserve(length);
    for (size_t i = 0; i < length; i++) {
        char16_t unit = string->charAt(i);
        // Units above 255 do not fit the byte string the parser takes. Narrowing them could turn a
        // foreign character into a digit: U+0131 would become 0x31, the digit 1.
        if (unit > 255) {
            bf_make_nan(&m_number);
            return;
        }
        bytes.push_back(static_cast<char>(unit));
    }
    parse(bytes.data(), length, radix);
}

void BigIntData::parse(const char* text, size_t length, int radix)
{
    // Empty text is zero, not an error, so a string of nothing but whitespace, once trimmed by
    // equals(String*), equals 0n.
    if (length == 0) {
        bf_make_zero(&m_number, 0);
        return;
    }
    // A literal this long would exceed the size cap in any radix up to 16.
    if (length > maximumBits / 4 + 2) {
        bf_make_nan(&m_number);
        return;
    }
    bool hexPrefix = length >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    bool signedText = text[0] == '-' || text[0] == '+';
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        // Refuses forms the library's number syntax could take but a BigInt literal may not have:
        // fractions ("1.5"), exponents ("1e3") and a sign before a radix prefix ("-0x10"). After
        // 0x an e is a digit, so "0x1e" passes and gives 30.
        bool bad = c == '.' || c == '\0' || ((c == 'e' || c == 'E') && !hexPrefix)
            || (signedText && (c == 'o' || c == 'O' || c == 'b' || c == 'B' || c == 'x' || c == 'X'));
        if (bad) {
            bf_make_nan(&m_number);
            return;
        }
    }
    std::string copy(text, length);
    const char* end = nullptr;
    // Radix 10 is passed as 0 to let the library recognise the 0x, 0o and 0b prefixes. The copy
    // supplies the terminating null that the caller's text may lack.
    int status = bf_from_text(&m_number, copy.c_str(), &end, radix == 10 ? 0 : radix, BF_PREC_INF,
        exact | BF_TEXT_BIN_OCT | BF_TEXT_NO_NAN_INF);
    // The parser must have consumed everything: "12z" stops at the z, so end falls short and the
    // result is NaN.
    if (status || end != copy.c_str() + length || !bf_is_finite(&m_number)) {
        bf_make_nan(&m_number);
        return;
    }
    // "-0" has to read as plain 0, because BigInt has no negative zero.
    if (bf_is_zero(&m_number))
        m_number.sign = 0;
}

bool BigIntData::lessThan(const BigInt* other) const
{
    return bf_compare_values(&m_number, other->number()) == -1;
}

bool BigIntData::lessThanEqual(const BigInt* other) const
{
    int c = bf_compare_values(&m_number, other->number());
    return c == -1 || c == 0;
}

// BigInt -------------------------------------------------------------------

void* BigInt::operator new(size_t size)
{
    // Pointer-free: the collector never looks inside; the limbs are in the
    // process heap and the finalizer releases them.
    void* memory = GC_MALLOC_ATOMIC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

void BigInt::operator delete(void* pointer)
{
    GC_FREE(pointer);
}

BigInt::BigInt(BigIntData&& data)
    : m_tag(4)
    , m_data(std::move(data))
{
    // isNegative() reads only the sign field, so a zero that kept a sign would count as negative.
    // bitwiseNot relies on this: for -1 it flips the sign of a zero.
    if (m_data.isZero())
        m_data.number()->sign = 0;
}

void BigInt::finalize(void* object, void*)
{
    // Only the limbs are released here; the collector reclaims the object itself.
    static_cast<BigInt*>(object)->m_data.release();
}

BigInt* BigInt::create(BigIntData&& data)
{
    BigInt* value = new BigInt(std::move(data));
    // The other create overloads and parseString end up here, so this one registration covers
    // them. An object built without it would leak its limbs, which the collector cannot see.
    GC_register_finalizer_no_order(value, finalize, nullptr, nullptr, nullptr);
    return value;
}

BigInt* BigInt::create(int64_t value)
{
    BigIntData data;
    // The conversion itself runs inside the assertion, so the macro must evaluate its argument in
    // release builds too; otherwise the value would stay zero.
    KESTRONE_RELEASE_ASSERT(!bf_from_int64(data.number(), value));
    return create(std::move(data));
}

BigInt* BigInt::create(uint64_t value)
{
    BigIntData data;
    KESTRONE_RELEASE_ASSERT(!bf_from_uint64(data.number(), value));
    return create(std::move(data));
}

BigInt* BigInt::parseString(const char* text, size_t length, int radix)
{
    BigIntData data(text, length, radix);
    if (data.isNaN())
        return nullptr;
    return create(std::move(data));
}

BigInt* BigInt::parseString(String* string, int radix)
{
    BigIntData data(string, radix);
    if (data.isNaN())
        return nullptr;
    return create(std::move(data));
}

String* BigInt::toString(ExecutionState& state, int radix) const
{
    String* result = toStringOrNull(radix);
    if (!result)
        throwOutOfMemory(state);
    return result;
}

String* BigInt::toStringOrNull(int radix) const
{
    if (isZero())
        return String::fromASCII("0", 1);
    size_t length = 0;
    char* text = bf_to_text(&length, number(), radix, 0, BF_FORMAT_FRACTION | exact);
    if (!text)
        return nullptr;
    String* result = String::fromASCII(text, length);
    // The text was allocated through the number's context and has to be returned to the same one.
    bf_free_text(number()->context, text);
    return result;
}

double BigInt::toNumber() const
{
    double result = 0;
    // Beyond 53 bits this rounds to the nearest double, ties to even: 9007199254740993 becomes
    // 9007199254740992.
    bf_to_double(number(), &result, BF_ROUND_NEAREST_EVEN);
    return result;
}

int64_t BigInt::toInt64() const
{
    int64_t result = 0;
    // The last argument 1 asks for wrapping, so 2^63 comes out as INT64_MIN; shiftCount passes 0
    // to saturate instead.
    bf_to_int64(&result, number(), 1);
    return result;
}

uint64_t BigInt::toUint64() const
{
    uint64_t result = 0;
    // Negative values wrap as well: -1 gives 18446744073709551615.
    bf_to_uint64(&result, number(), 1);
    return result;
}

bool BigInt::equals(const BigInt* other) const
{
    return bf_compare_values(number(), other->number()) == 0;
}

bool BigInt::equals(const BigIntData& other) const
{
    return bf_compare_values(number(), other.number()) == 0;
}

int BigInt::compare(double other) const
{
    if (std::isnan(other))
        return 2;
    // The double is converted to a big number, not the BigInt to a double, which would lose bits:
    // 9007199254740993n against 9007199254740992.0 gives 1, not 0. The answer 2 means unordered,
    // so callers must not read the result as a mere sign.
    BigIntData value;
    if (bf_from_double(value.number(), other))
        return 2;
    return bf_compare_values(number(), value.number());
}

bool BigInt::equals(double other) const
{
    return compare(other) == 0;
}

bool BigInt::equals(String* other) const
{
    BigIntData value(other->trim(TrimMode::Both), 10);
    // Text that is no literal equals nothing, so the NaN test comes before the comparison.
    return !value.isNaN() && equals(value);
}

bool BigInt::lessThan(const BigInt* other) const
{
    return bf_compare_values(number(), other->number()) == -1;
}

bool BigInt::lessThanEqual(const BigInt* other) const
{
    int c = bf_compare_values(number(), other->number());
    return c == -1 || c == 0;
}

bool BigInt::lessThan(const BigIntData& other) const
{
    return bf_compare_values(number(), other.number()) == -1;
}

bool BigInt::lessThanEqual(const BigIntData& other) const
{
    int c = bf_compare_values(number(), other.number());
    return c == -1 || c == 0;
}

// Arithmetic -----------------------------------------------------------------

BigInt* BigInt::addition(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    // A sum can carry one bit past the longer operand: 7 + 1 = 8 goes from 3 bits to 4.
    ensureBits(state, maxBits(a, b) + 1);
    BigIntData r;
    return finish(state, r, bf_sum(r.number(), a->number(), b->number(), BF_PREC_INF, exact));
}

BigInt* BigInt::subtraction(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    ensureBits(state, maxBits(a, b) + 1);
    BigIntData r;
    return finish(state, r, bf_difference(r.number(), a->number(), b->number(), BF_PREC_INF, exact));
}

BigInt* BigInt::multiply(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    // The lengths add up to an upper bound: two 2-bit factors need 3 bits for 2 x 2 = 4 and 4 bits
    // for 3 x 3 = 9. A zero factor needs no room.
    if (!a->isZero() && !b->isZero())
        ensureBits(state, a->data().bitLength() + b->data().bitLength());
    BigIntData r;
    return finish(state, r, bf_product(r.number(), a->number(), b->number(), BF_PREC_INF, exact));
}

BigInt* BigInt::division(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    if (b->isZero())
        throwBigIntStatusError(state, BF_STATUS_DIV_BY_ZERO);
    BigIntData q, r;
    // The quotient is cut toward zero, so -7 / 2 gives -3; the remainder the library also delivers
    // is dropped.
    int status = bf_divrem(q.number(), r.number(), a->number(), b->number(), BF_PREC_INF, exact, BF_ROUND_TOWARD_ZERO);
    return finish(state, q, status);
}

BigInt* BigInt::remainder(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    if (b->isZero())
        throwBigIntStatusError(state, BF_STATUS_DIV_BY_ZERO);
    BigIntData r;
    // Rounding the implied quotient toward zero gives the remainder the dividend's sign: -7 % 2 is
    // -1, which matches division.
    int status = bf_remainder(r.number(), a->number(), b->number(), BF_PREC_INF, exact, BF_ROUND_TOWARD_ZERO);
    // A zero divisor was ruled out above, so a NaN is treated as a lack of memory. The mask below
    // then drops all other status bits, since finish throws for any bit left set.
    if (r.isNaN())
        status |= BF_STATUS_NO_MEMORY;
    return finish(state, r, status & (BF_STATUS_INVALID | BF_STATUS_NO_MEMORY));
}

BigInt* BigInt::pow(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    if (b->isNegative())
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Exponent must be positive");
    uint64_t aBits = a->data().bitLength();
    // The bases 0, 1 and -1 have at most one bit and their powers do not grow, so any exponent may
    // pass; an exponent of 0 gives 1.
    if (!b->isZero() && aBits > 1) {
        // |a| >= 2: the power has at least b x log2 |a| bits (estimated from
        // below with the top limb).
        if (b->data().bitLength() > 40)
            throwOutOfMemory(state);
        const bf_number* x = a->number();
        // The top limb has its highest bit set, so dividing by 2^63 gives the leading part of |a|
        // in [1, 2). For 10 that is 1.25, and log2a becomes 3 + 0.3219 = 3.3219.
        double top = static_cast<double>(x->limbs[x->length - 1]) / 9223372036854775808.0;
        double log2a = static_cast<double>(aBits - 1) + std::log2(top);
        // With base 10, an exponent of 400000000 needs about 1.33e9 bits and is refused, while
        // 300000000 needs about 0.997e9 and goes on. The factor just under 1 keeps rounding in the
        // estimate from refusing a power that fits; finish checks the real length.
        if (static_cast<double>(b->toUint64()) * log2a * (1 - 1e-9) > static_cast<double>(BigIntData::maximumBits))
            throwOutOfMemory(state);
    }
    BigIntData r;
    return finish(state, r, bf_pow(r.number(), a->number(), b->number(), BF_PREC_INF, exact));
}

BigInt* BigInt::bitwiseAnd(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    // Negative operands act as two's complement, which can lengthen the magnitude by a bit: -3 &
    // -2 is -4, from 2 bits to 3.
    ensureBits(state, maxBits(a, b) + 1);
    BigIntData r;
    return finish(state, r, bf_bitwise_and(r.number(), a->number(), b->number()));
}

BigInt* BigInt::bitwiseOr(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    ensureBits(state, maxBits(a, b) + 1);
    BigIntData r;
    return finish(state, r, bf_bitwise_or(r.number(), a->number(), b->number()));
}

BigInt* BigInt::bitwiseXor(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    // The extra bit is needed for mixed signs: 3 ^ -1 is -4.
    ensureBits(state, maxBits(a, b) + 1);
    BigIntData r;
    return finish(state, r, bf_bitwise_xor(r.number(), a->number(), b->number()));
}

namespace {

// The shift count: b as a signed 64-bit integer, saturating, with the
// smallest value replaced by that value plus one so that it can be negated.
int64_t shiftCount(const BigInt* b)
{
    int64_t n = 0;
    // Saturating keeps a huge count huge. Wrapped, a count of 2^64 would become 0 and the shift
    // would do nothing.
    bf_to_int64(&n, b->number(), 0);
    return n == INT64_MIN ? INT64_MIN + 1 : n;
}

// a x 2^n; a right shift (n < 0) rounds toward minus infinity and reports
// nothing but a lack of memory.
BigInt* shift(ExecutionState& state, const BigInt* a, int64_t n)
{
    // Zero stays zero for any count, so even a left shift beyond the size cap succeeds. Handing
    // back the operand itself is possible because values are immutable.
    if (a->isZero())
        return const_cast<BigInt*>(a);
    if (n > 0) {
        if (static_cast<uint64_t>(n) > BigIntData::maximumBits)
            throwOutOfMemory(state);
        ensureBits(state, a->data().bitLength() + static_cast<uint64_t>(n));
    }
    // At this point |a| is below 2^-n: 5 >> 3 gives 0 and -5 >> 3 gives -1.
    if (n < 0 && static_cast<uint64_t>(-n) >= a->data().bitLength()) {
        // Every bit shifted out: floor gives 0 or -1.
        return BigInt::create(int64_t(a->isNegative() ? -1 : 0));
    }
    BigIntData r;
    copyInto(state, r, a);
    int status;
    if (n >= 0) {
        status = bf_scale_by_power_of_two(r.number(), n, BF_PREC_INF, exact);
    } else {
        // The scaled number may have a fraction until the next step floors it: -5 >> 1 is first
        // -2.5, then -3. Rounding toward zero would give -2.
        bf_scale_by_power_of_two(r.number(), n, BF_PREC_INF, exact);
        status = bf_round_to_integer(r.number(), BF_ROUND_DOWN);
        // Losing low bits is the purpose of a right shift, so a status that merely reports
        // inexactness must not reach finish, which would throw.
        status &= BF_STATUS_NO_MEMORY | BF_STATUS_OVERFLOW;
    }
    if (r.isNaN())
        status |= BF_STATUS_NO_MEMORY;
    return finish(state, r, status);
}

} // namespace

BigInt* BigInt::leftShift(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    return shift(state, a, shiftCount(b));
}

BigInt* BigInt::rightShift(ExecutionState& state, const BigInt* a, const BigInt* b)
{
    // Both operators share one routine in which the sign is the direction, so 8n >> -1n shifts
    // left and gives 16n.
    return shift(state, a, -shiftCount(b));
}

BigInt* BigInt::increment(ExecutionState& state, const BigInt* a)
{
    ensureBits(state, a->data().bitLength() + 1);
    BigIntData r;
    return finish(state, r, bf_add_int64(r.number(), a->number(), 1, BF_PREC_INF, exact));
}

BigInt* BigInt::decrement(ExecutionState& state, const BigInt* a)
{
    ensureBits(state, a->data().bitLength() + 1);
    BigIntData r;
    return finish(state, r, bf_add_int64(r.number(), a->number(), -1, BF_PREC_INF, exact));
}

BigInt* BigInt::bitwiseNot(ExecutionState& state, const BigInt* a)
{
    ensureBits(state, a->data().bitLength() + 1);
    BigIntData r;
    // Uses ~a = -(a + 1): for 5 this computes 6 and then flips the sign to -6.
    int status = bf_add_int64(r.number(), a->number(), 1, BF_PREC_INF, exact);
    r.number()->sign ^= 1;
    return finish(state, r, status);
}

BigInt* BigInt::negativeValue(ExecutionState& state)
{
    // Zero has no negative counterpart, so the same object is returned. Otherwise the sign is
    // flipped on a copy, as other holders may share this value; the length stays the same and
    // needs no check.
    if (isZero() || isNaN())
        return this;
    BigIntData r;
    copyInto(state, r, this);
    r.number()->sign ^= 1;
    return create(std::move(r));
}

BigInt* BigInt::negativeValue()
{
    if (isZero() || isNaN())
        return this;
    BigIntData r;
    // Without a state there is nothing to throw with, so a failed copy stops the process.
    KESTRONE_RELEASE_ASSERT(!bf_copy_value(r.number(), number()));
    r.number()->sign ^= 1;
    return create(std::move(r));
}

namespace {

// |n| modulo 2^bits for bits below the bit length of n: the low bits only.
void lowBits(ExecutionState& state, BigIntData& result, const BigInt* n, uint64_t bits)
{
    BigIntData mask, magnitude;
    copyInto(state, magnitude, n);
    // Without its sign the number is masked as a plain magnitude, not as two's complement. For 13
    // and 3 bits the mask is 8 - 1 = 7 and the result 5.
    magnitude.number()->sign = 0;
    int status = bf_from_uint64(mask.number(), 1);
    status |= bf_scale_by_power_of_two(mask.number(), static_cast<slimb_t>(bits), BF_PREC_INF, exact);
    status |= bf_add_int64(mask.number(), mask.number(), -1, BF_PREC_INF, exact);
    status |= bf_bitwise_and(result.number(), magnitude.number(), mask.number());
    if (status & BF_STATUS_NO_MEMORY)
        throwOutOfMemory(state);
}

} // namespace

BigInt* BigInt::asUintN(ExecutionState& state, uint64_t bits, const BigInt* n)
{
    if (n->isZero() || bits == 0)
        return create(int64_t(0));
    uint64_t length = n->data().bitLength();
    // A non-negative value that already fits is its own result, whatever the size of bits, so
    // nothing is allocated.
    if (!n->isNegative() && bits >= length)
        return const_cast<BigInt*>(n);
    BigIntData m;
    if (bits < length)
        lowBits(state, m, n, bits);
    else
        copyInto(state, m, n);
    m.number()->sign = 0;
    // A negative multiple of 2^bits ends here as 0: for -16 and 3 bits the subtraction below would
    // give 8, which is out of range.
    if (!n->isNegative() || m.isZero())
        return finish(state, m, 0);
    // 2^bits - (|n| mod 2^bits)
    ensureBits(state, bits);
    // For -13 and 3 bits, m is 5 and the result 8 - 5 = 3. With bits above the length, as for -3
    // and 8 bits, m is the whole magnitude and the result 256 - 3 = 253.
    BigIntData r;
    int status = bf_from_uint64(r.number(), 1);
    status |= bf_scale_by_power_of_two(r.number(), static_cast<slimb_t>(bits), BF_PREC_INF, exact);
    status |= bf_difference(r.number(), r.number(), m.number(), BF_PREC_INF, exact);
    return finish(state, r, status);
}

BigInt* BigInt::asIntN(ExecutionState& state, uint64_t bits, const BigInt* n)
{
    if (n->isZero() || bits == 0)
        return create(int64_t(0));
    // Values inside [-2^(bits-1), 2^(bits-1)) stay as they are.
    if (n->data().bitLength() < bits)
        return const_cast<BigInt*>(n);
    // What remains has at least as many bits as requested, so bits cannot exceed the size cap
    // here. The lower bound itself also takes this way: -128 at 8 bits becomes 128, then 128 - 256
    // = -128.
    BigInt* r = asUintN(state, bits, n);
    // A clear top bit means a non-negative result: 300 at 8 bits leaves 44, which is returned. 200
    // has all 8 bits and becomes 200 - 256 = -56.
    if (r->data().bitLength() < bits)
        return r;
    // r >= 2^(bits-1): r - 2^bits
    BigIntData power, result;
    int status = bf_from_uint64(power.number(), 1);
    status |= bf_scale_by_power_of_two(power.number(), static_cast<slimb_t>(bits), BF_PREC_INF, exact);
    status |= bf_difference(result.number(), r->number(), power.number(), BF_PREC_INF, exact);
    return finish(state, result, status);
}

} // namespace Kestrone
