// Representation, conversions, rounding and the edge cases of the big-number
// library's operations; the transform split; allocation failures.
#include "BigFloatTestSupport.h"

#include <cmath>

namespace {

class BigFloatCore : public BigFloatTest {};

// A finite number is a fraction times a power of two, with the top bit of its highest limb set.
// The value 1 is the limb 2^63, read as one half, with exponent 1. Zero has no limbs and is known
// by its special exponent.
TEST_F(BigFloatCore, MachineIntegersConvertBothWays)
{
    bf_number *r = num();
    bf_from_uint64(r, 0);
    EXPECT_EQ(r->exponent, BF_EXP_ZERO);
    EXPECT_EQ(r->length, 0u);
    bf_from_uint64(r, 1);
    ASSERT_EQ(r->length, 1u);
    EXPECT_EQ(r->limbs[0], 1ull << 63);
    EXPECT_EQ(r->exponent, 1);
    // The magnitude 2^63 has no positive int64_t counterpart, so the conversion must not simply
    // negate the argument. Read as one half, the limb needs exponent 64.
    bf_from_int64(r, INT64_MIN);
    EXPECT_EQ(r->limbs[0], 1ull << 63);
    EXPECT_EQ(r->exponent, 64);
    EXPECT_EQ(r->sign, 1);
    int64_t v = 0;
    EXPECT_EQ(bf_to_int64(&v, r, 0), 0);
    EXPECT_EQ(v, INT64_MIN);

    bf_number *big = fromHex("10000000000000005"); // 2^64 + 5
    // With a last argument of 1 the conversion wraps modulo 2^64, so 2^64 + 5 becomes 5 with
    // status 0. With 0 it reports an invalid operation and stores the nearest limit of the type.
    EXPECT_EQ(bf_to_int64(&v, big, 1), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(bf_to_int64(&v, big, 0), BF_STATUS_INVALID);
    EXPECT_EQ(v, INT64_MAX);
    uint64_t u = 0;
    // Wrapping -1 gives 2^64 - 1, the same word as the upper limit. The calls with the big number
    // are what tell wrapping and limiting apart.
    EXPECT_EQ(bf_to_uint64(&u, fromInt(-1), 1), 0);
    EXPECT_EQ(u, ~0ull);
    EXPECT_EQ(bf_to_uint64(&u, big, 0), BF_STATUS_INVALID);
    EXPECT_EQ(u, ~0ull);
    EXPECT_EQ(bf_to_uint64(&u, big, 1), 0);
    EXPECT_EQ(u, 5u);
}

TEST_F(BigFloatCore, DoublesConvertExactlyAndRoundBack)
{
    bf_number *r = num();
    // The list includes the smallest subnormal, the smallest normal and the largest finite
    // magnitude. Status 0 on the way back shows that converting a subnormal does not count as
    // underflow when nothing is lost.
    for (double d : {1.0, -2.5, 0.1, 5e-324, -1.7976931348623157e308, 2.2250738585072014e-308, 123456789.0}) {
        EXPECT_EQ(bf_from_double(r, d), 0);
        double back = 0;
        EXPECT_EQ(bf_to_double(r, &back, BF_ROUND_NEAREST_EVEN), 0) << d;
        EXPECT_EQ(back, d);
    }
    // Doubles near 2^53 are two apart, so this value lies midway between 2^53 and 2^53 + 2. Ties
    // to even choose the lower one and rounding up the higher one.
    bf_number *x = fromHex("20000000000001"); // 2^53 + 1
    double d = 0;
    EXPECT_EQ(bf_to_double(x, &d, BF_ROUND_NEAREST_EVEN), BF_STATUS_INEXACT);
    EXPECT_EQ(d, 9007199254740992.0);
    EXPECT_EQ(bf_to_double(x, &d, BF_ROUND_UP), BF_STATUS_INEXACT);
    EXPECT_EQ(d, 9007199254740994.0);
    // Scaling at infinite precision only moves the exponent, so x stays finite as a big number.
    // The overflow arises in the conversion, as the value is far above 2^1024.
    bf_scale_by_power_of_two(x, 2000, BF_PREC_INF, 0);
    EXPECT_EQ(bf_to_double(x, &d, BF_ROUND_NEAREST_EVEN), BF_STATUS_OVERFLOW | BF_STATUS_INEXACT);
    EXPECT_TRUE(std::isinf(d));
    bf_from_double(r, -0.0);
    // The zero keeps its sign in a separate field, which has to be checked by itself because the
    // zero test ignores it.
    EXPECT_TRUE(bf_is_zero(r));
    EXPECT_EQ(r->sign, 1);
    bf_make_nan(r);
    EXPECT_EQ(bf_to_double(r, &d, 0), 0);
    EXPECT_TRUE(std::isnan(d));
}

TEST_F(BigFloatCore, ComparisonsOrderSpecialValues)
{
    bf_number *pz = fromInt(0), *nz = num(), *nan = num(), *one = fromInt(1), *m1 = fromInt(-1), *inf = num();
    bf_make_zero(nz, 1);
    bf_make_nan(nan);
    bf_make_infinity(inf, 0);
    EXPECT_EQ(bf_compare_values(nz, pz), 0);
    // The result 2 marks an unordered pair and comes out whichever side the NaN is on. A caller
    // that only tests for a positive result would take NaN as greater.
    EXPECT_EQ(bf_compare_values(nan, one), 2);
    EXPECT_EQ(bf_compare_values(one, nan), 2);
    EXPECT_EQ(bf_compare_values(m1, one), -1);
    EXPECT_EQ(bf_compare_values(inf, one), 1);
    // Comparing magnitudes ignores the sign, so -1 and 1 are equal here although their values
    // differ.
    EXPECT_EQ(bf_compare_magnitudes(m1, one), 0);
    EXPECT_EQ(bf_compare_magnitudes(pz, one), -1);
}

TEST_F(BigFloatCore, RoundingToIntegersAndScaling)
{
    // Each row rounds mantissa x 2^shift to an integer. 5/2 lies midway between 2 and 3 and goes
    // to 2 with ties to even and to 3 with ties away, while 7/2 goes to 4. The rows with a
    // magnitude of one half also report underflow, even where the rounded result is 1 or -1.
    struct Case {
        int64_t mantissa;
        int shift;
        int mode;
        int64_t want;
        int status;
    } cases[] = {
        {1, 0, BF_ROUND_NEAREST_EVEN, 1, 0},
        {1, -1, BF_ROUND_NEAREST_EVEN, 0, BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT},
        {1, -1, BF_ROUND_AWAY, 1, BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT},
        {-1, -1, BF_ROUND_DOWN, -1, BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT},
        {5, -1, BF_ROUND_NEAREST_EVEN, 2, BF_STATUS_INEXACT},
        {7, -1, BF_ROUND_NEAREST_EVEN, 4, BF_STATUS_INEXACT},
        {5, -1, BF_ROUND_NEAREST_AWAY, 3, BF_STATUS_INEXACT},
        {-5, -1, BF_ROUND_TOWARD_ZERO, -2, BF_STATUS_INEXACT},
        {-5, -1, BF_ROUND_DOWN, -3, BF_STATUS_INEXACT},
        {5, -1, BF_ROUND_UP, 3, BF_STATUS_INEXACT},
    };
    for (const Case &c : cases) {
        bf_number *r = fromInt(c.mantissa);
        bf_scale_by_power_of_two(r, c.shift, BF_PREC_INF, 0);
        EXPECT_EQ(bf_round_to_integer(r, c.mode), c.status) << c.mantissa << "/2 mode " << c.mode;
        // The start value 99 is no row's expected result, so a conversion that stores nothing is
        // noticed.
        int64_t v = 99;
        bf_to_int64(&v, r, 0);
        EXPECT_EQ(v, c.want) << c.mantissa << "/2 mode " << c.mode;
    }
    // Scaling far beyond the range is clamped and overflows cleanly.
    bf_number *r = fromInt(3);
    EXPECT_EQ(bf_scale_by_power_of_two(r, INT64_MAX, BF_PREC_INF, 0), BF_STATUS_OVERFLOW | BF_STATUS_INEXACT);
    EXPECT_EQ(r->exponent, BF_EXP_INF);
    // At a finite precision toward zero the overflow gives the largest number.
    bf_number *s = fromInt(3);
    EXPECT_EQ(bf_scale_by_power_of_two(s, INT64_MAX, 10, BF_ROUND_TOWARD_ZERO),
              BF_STATUS_OVERFLOW | BF_STATUS_INEXACT);
    ASSERT_EQ(s->length, 1u);
    // The largest number of 10 bits is ten one bits at the top of the limb, with the largest
    // exponent, 2^60. Rounding toward zero may not pass it, whereas the infinite precision case
    // above becomes infinity.
    EXPECT_EQ(s->limbs[0], 0xffc0000000000000ull);
    EXPECT_EQ(s->exponent, 1ll << 60);
    // Subnormal results shrink their precision instead of flushing.
    bf_number *t = fromInt(3);
    uint32_t dbl = BF_SUBNORMALS | BF_EXP_CODE(BF_EXP_CODE_DOUBLE);
    // The value 3 x 2^-1075 would fit 53 bits, but doubles this small are multiples of 2^-1074. It
    // is 1.5 of those units, midway between one and two, and the tie goes to the even count of
    // two.
    EXPECT_EQ(bf_scale_by_power_of_two(t, -1075, 53, dbl), BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT);
    double d = 0;
    bf_to_double(t, &d, 0);
    EXPECT_EQ(d, 5e-324 * 2);
}

TEST_F(BigFloatCore, ArithmeticSpecialCases)
{
    bf_number *r = num(), *q = num(), *inf = num(), *ninf = num(), *zero = fromInt(0);
    bf_make_infinity(inf, 0);
    bf_make_infinity(ninf, 1);
    // The carry runs out of the top limb and the sum is 2^64. After normalisation a single limb
    // remains, one half again, with exponent 65.
    EXPECT_EQ(bf_sum(r, fromHex("ffffffffffffffff"), fromInt(1), BF_PREC_INF, 0), 0);
    ASSERT_EQ(r->length, 1u);
    EXPECT_EQ(r->limbs[0], 1ull << 63);
    EXPECT_EQ(r->exponent, 65);
    // An exact difference of zero takes its sign from the rounding mode: negative when rounding
    // down, positive when rounding up. The status stays 0 in both cases.
    EXPECT_EQ(bf_difference(r, fromInt(5), fromInt(5), BF_PREC_INF, BF_ROUND_DOWN), 0);
    EXPECT_TRUE(bf_is_zero(r));
    EXPECT_EQ(r->sign, 1);
    EXPECT_EQ(bf_difference(r, fromInt(5), fromInt(5), BF_PREC_INF, BF_ROUND_UP), 0);
    EXPECT_EQ(r->sign, 0);
    EXPECT_EQ(bf_sum(r, inf, ninf, BF_PREC_INF, 0), BF_STATUS_INVALID);
    EXPECT_TRUE(bf_is_nan(r));
    EXPECT_EQ(bf_product(r, zero, inf, BF_PREC_INF, 0), BF_STATUS_INVALID);
    EXPECT_TRUE(bf_is_nan(r));
    // A nonzero number over zero gives infinity with its own status bit. Zero over zero has no
    // meaningful value and is an invalid operation instead.
    EXPECT_EQ(bf_quotient(r, fromInt(1), zero, 53, 0), BF_STATUS_DIV_BY_ZERO);
    EXPECT_EQ(r->exponent, BF_EXP_INF);
    EXPECT_EQ(bf_quotient(r, zero, zero, 53, 0), BF_STATUS_INVALID);
    // Division with remainder by zero does not give an infinite quotient: the quotient becomes
    // zero, the remainder NaN, and the status tells the caller.
    EXPECT_EQ(bf_divrem(q, r, fromInt(7), zero, BF_PREC_INF, 0, BF_ROUND_TOWARD_ZERO), BF_STATUS_INVALID);
    EXPECT_TRUE(bf_is_nan(r));
    EXPECT_TRUE(bf_is_zero(q));
    // An exact sum past the largest exponent overflows to infinity.
    bf_number *huge = fromInt(1);
    // Writing the exponent directly puts the number at the top of the range. Adding it to itself
    // doubles the value and needs exponent 2^60 + 1, one more than allowed.
    huge->exponent = 1ll << 60;
    EXPECT_EQ(bf_sum(r, huge, huge, BF_PREC_INF, 0), BF_STATUS_OVERFLOW | BF_STATUS_INEXACT);
    EXPECT_EQ(r->exponent, BF_EXP_INF);
    // A tiny addend at a finite precision costs the precision, not the gap.
    bf_number *tiny = fromInt(1);
    bf_scale_by_power_of_two(tiny, -(1ll << 50), BF_PREC_INF, 0);
    // The exact sum would span about 2^50 bits, so it cannot be formed first and rounded
    // afterwards. The tiny addend may only influence the rounding direction and the inexact bit.
    EXPECT_EQ(bf_sum(r, fromInt(1), tiny, 53, BF_ROUND_UP), BF_STATUS_INEXACT);
    EXPECT_EQ(bf_difference(r, fromInt(1), tiny, 53, BF_ROUND_DOWN), BF_STATUS_INEXACT);
    double d = 0;
    bf_to_double(r, &d, 0);
    // Just below 1 the numbers of 53 bits are 2^-53 apart. However small the amount taken away,
    // rounding down has to step to the next lower one.
    EXPECT_EQ(d, 1.0 - 0x1p-53);
}

// Each row satisfies a = q b + r, and the mode decides on which side of the exact quotient q lies.
// For -7 / 2 the quotient is -3 with remainder -1 toward zero, but -4 with remainder 1 when
// rounding down. The Euclidean mode keeps the remainder from being negative for either sign of the
// divisor: 7 = -3 x -2 + 1.
TEST_F(BigFloatCore, DivremSignsFollowTheQuotientRounding)
{
    struct Case {
        int64_t a, b;
        int mode;
        int64_t q, r;
    } cases[] = {
        {-7, 2, BF_ROUND_TOWARD_ZERO, -3, -1}, {-7, 2, BF_ROUND_DOWN, -4, 1},
        {-7, 2, BF_DIVREM_EUCLIDEAN, -4, 1},   {7, -2, BF_DIVREM_EUCLIDEAN, -3, 1},
        {5, 2, BF_ROUND_NEAREST_EVEN, 2, 1},   {7, 2, BF_ROUND_NEAREST_EVEN, 4, -1},
        {5, 2, BF_ROUND_NEAREST_AWAY, 3, -1},  {7, -2, BF_ROUND_TOWARD_ZERO, -3, 1},
        {1, 3, BF_ROUND_UP, 1, -2},            {-1, 3, BF_ROUND_AWAY, -1, 2},
    };
    for (const Case &c : cases) {
        bf_number *q = num(), *r = num();
        EXPECT_EQ(bf_divrem(q, r, fromInt(c.a), fromInt(c.b), BF_PREC_INF, 0, c.mode), 0);
        int64_t qv = 99, rv = 99;
        bf_to_int64(&qv, q, 0);
        bf_to_int64(&rv, r, 0);
        EXPECT_EQ(qv, c.q) << c.a << " / " << c.b << " mode " << c.mode;
        EXPECT_EQ(rv, c.r) << c.a << " % " << c.b << " mode " << c.mode;
    }
}

TEST_F(BigFloatCore, SquareRootsOfWordsAndValues)
{
    limb_t rem = 0;
    // The root of a word and its remainder are checked at 2^62, a perfect square, and at the
    // largest word. There the root is 2^32 - 1 and the remainder 2^33 - 2, which no longer fits 32
    // bits.
    EXPECT_EQ(mp_sqrt_64(1ull << 62, &rem), 1ull << 31);
    EXPECT_EQ(rem, 0u);
    EXPECT_EQ(mp_sqrt_64(~0ull, &rem), 0xffffffffull);
    EXPECT_EQ(rem, 0x1fffffffeull);
    // The reference is computed in long double because a double would round the largest word up to
    // 2^64 and give 2^32, one too many. The cast drops the fraction, which matches an integer
    // root.
    for (limb_t a : {1ull, 15ull, 16ull, 17ull, 1ull << 40, ~0ull, 0x123456789abcdefull})
        EXPECT_EQ(isqrt_uint64(a), (limb_t)std::sqrt((long double)a)) << a;
    bf_number *r = num();
    EXPECT_EQ(bf_sqrt(r, fromInt(2), 53, 0), BF_STATUS_INEXACT);
    double d = 0;
    bf_to_double(r, &d, 0);
    EXPECT_EQ(d, std::sqrt(2.0));
    EXPECT_EQ(bf_sqrt(r, fromInt(4), 53, 0), 0);
    EXPECT_EQ(bf_compare_values(r, fromInt(2)), 0);
    bf_number *nz = num();
    bf_make_zero(nz, 1);
    // The root of negative zero is negative zero and valid, as in IEEE arithmetic. Other negative
    // numbers are invalid and give NaN.
    EXPECT_EQ(bf_sqrt(r, nz, 53, 0), 0);
    EXPECT_TRUE(bf_is_zero(r) && r->sign == 1);
    EXPECT_EQ(bf_sqrt(r, fromInt(-1), 53, 0), BF_STATUS_INVALID);
    EXPECT_TRUE(bf_is_nan(r));
    bf_number *rm = num();
    EXPECT_EQ(bf_integer_sqrt_remainder(r, rm, fromInt(10)), BF_STATUS_INEXACT);
    EXPECT_EQ(bf_compare_values(r, fromInt(3)), 0);
    EXPECT_EQ(bf_compare_values(rm, fromInt(1)), 0);
    EXPECT_EQ(bf_integer_sqrt_remainder(r, rm, fromInt(9)), 0);
    EXPECT_TRUE(bf_is_zero(rm));
}

TEST_F(BigFloatCore, PowersAndTheirSpecialCases)
{
    bf_number *r = num(), *nan = num(), *inf = num(), *half = fromInt(1), *third = fromInt(1);
    bf_make_nan(nan);
    bf_make_infinity(inf, 0);
    bf_scale_by_power_of_two(half, -1, BF_PREC_INF, 0);
    EXPECT_EQ(bf_pow(r, fromInt(2), fromInt(10), BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0);
    EXPECT_EQ(bf_compare_values(r, fromInt(1024)), 0);
    EXPECT_EQ(bf_pow(r, fromInt(-2), fromInt(3), BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0);
    EXPECT_EQ(bf_compare_values(r, fromInt(-8)), 0);
    // A zero exponent gives 1 with status 0, even at infinite precision.
    EXPECT_EQ(bf_pow(r, fromInt(3), fromInt(0), BF_PREC_INF, 0), 0);
    EXPECT_EQ(bf_compare_values(r, fromInt(1)), 0);
    EXPECT_EQ(bf_pow(r, fromInt(0), fromInt(5), BF_PREC_INF, 0), 0);
    EXPECT_TRUE(bf_is_zero(r) && !r->sign);
    bf_number *nz = num();
    bf_make_zero(nz, 1);
    // A negative power of zero is a division by zero. For the odd exponent -1 the infinity takes
    // the sign of the base, so -0 leads to minus infinity.
    EXPECT_EQ(bf_pow(r, fromInt(0), fromInt(-1), 53, 0), BF_STATUS_DIV_BY_ZERO);
    EXPECT_TRUE(r->exponent == BF_EXP_INF && !r->sign);
    EXPECT_EQ(bf_pow(r, nz, fromInt(-1), 53, 0), BF_STATUS_DIV_BY_ZERO);
    EXPECT_TRUE(r->exponent == BF_EXP_INF && r->sign);
    // By default 1 to any power is 1, even for a NaN exponent, as with pow in C. With
    // BF_POW_SCRIPT a NaN or infinite exponent gives NaN instead, still with status 0.
    EXPECT_EQ(bf_pow(r, fromInt(1), nan, 53, 0), 0);
    EXPECT_EQ(bf_compare_values(r, fromInt(1)), 0);
    EXPECT_EQ(bf_pow(r, fromInt(1), nan, 53, BF_POW_SCRIPT), 0);
    EXPECT_TRUE(bf_is_nan(r));
    EXPECT_EQ(bf_pow(r, fromInt(1), inf, 53, BF_POW_SCRIPT), 0);
    EXPECT_TRUE(bf_is_nan(r));
    bf_from_text(third, "0.3333", nullptr, 10, 53, 0);
    // The exponent is not an integer, so a negative base has no real power.
    EXPECT_EQ(bf_pow(r, fromInt(-8), third, 53, 0), BF_STATUS_INVALID);
    // The exponent is a fraction but the power is exact. Status 0 requires the library to notice
    // this and not report a rounded approximation.
    EXPECT_EQ(bf_pow(r, fromInt(4), half, 53, 0), 0);
    EXPECT_EQ(bf_compare_values(r, fromInt(2)), 0);
    // 10^(2^62) exactly is beyond every exponent: decided by the range check.
    bf_number *e = fromInt(1);
    bf_scale_by_power_of_two(e, 62, BF_PREC_INF, 0);
    EXPECT_EQ(bf_pow(r, fromInt(10), e, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), BF_STATUS_OVERFLOW | BF_STATUS_INEXACT);
    EXPECT_EQ(r->exponent, BF_EXP_INF);
    // 10^19 is the largest power of ten below 2^64 and 10^20 the first above it, so the pair
    // checks both sides of the word limit.
    EXPECT_EQ(bf_power_of_radix(r, 10, 19, BF_PREC_INF, 0), 0);
    EXPECT_EQ(bf_compare_values(r, fromHex("8ac7230489e80000")), 0);
    EXPECT_EQ(bf_power_of_radix(r, 10, 20, BF_PREC_INF, 0), 0);
    EXPECT_EQ(bf_compare_values(r, fromHex("56bc75e2d63100000")), 0);
}

TEST_F(BigFloatCore, LogarithmSpecialCasesAndCacheRelease)
{
    bf_number *r = num(), *r2 = num();
    // The logarithm of 1 is exactly zero, so the inexact bit has to stay clear. The logarithm of 0
    // is minus infinity with status 0, unlike the division by zero above.
    EXPECT_EQ(bf_log(r, fromInt(1), 53, 0), 0);
    EXPECT_TRUE(bf_is_zero(r) && !r->sign);
    EXPECT_EQ(bf_log(r, fromInt(0), 53, 0), 0);
    EXPECT_TRUE(r->exponent == BF_EXP_INF && r->sign);
    EXPECT_EQ(bf_log(r, fromInt(-1), 53, 0), BF_STATUS_INVALID);
    EXPECT_EQ(bf_log(r, fromInt(2), 53, 0), BF_STATUS_INEXACT);
    double d = 0;
    bf_to_double(r, &d, 0);
    EXPECT_EQ(d, std::log(2.0));
    bf_number *x = fromInt(12345);
    bf_log(r, x, 300, 0);
    // The second logarithm has to rebuild whatever the context kept from the first and must arrive
    // at the same 300 bits. The first result is compared after the release, so it must not depend
    // on the cached data.
    bf_context_release_caches(&ctx);
    bf_log(r2, x, 300, 0);
    EXPECT_EQ(bf_compare_values(r, r2), 0);
    EXPECT_EQ(r->sign, r2->sign);
}

// Operations 0, 1 and 2 are or, xor and and, as the rows with 12 and 10 show. Negative numbers act
// as two's complement with endless sign bits, though they are stored as sign and magnitude: -5 is
// ...11011 and -3 is ...11101, so their and is ...11001, or -7.
TEST_F(BigFloatCore, LogicOperationEdges)
{
    struct Case {
        int64_t a, b;
        int op;
        int64_t want;
    } cases[] = {
        {12, 10, 2, 8}, {12, 10, 0, 14}, {12, 10, 1, 6}, {-1, 77, 2, 77}, {-1, 77, 0, -1},
        {-1, 77, 1, -78}, {-12, 10, 2, 0}, {-12, 10, 0, -2}, {-12, 10, 1, -2}, {-5, -3, 2, -7},
    };
    for (const Case &c : cases) {
        bf_number *r = num();
        EXPECT_EQ(bf_logic_op(r, fromInt(c.a), fromInt(c.b), c.op), 0);
        int64_t v = 99;
        bf_to_int64(&v, r, 0);
        EXPECT_EQ(v, c.want) << c.a << " op" << c.op << " " << c.b;
    }
    bf_number *r = num(), *p64 = fromHex("10000000000000000"), *m64 = fromHex("ffffffffffffffff"),
              *np64 = fromHex("-10000000000000000"), *nz = num();
    bf_make_zero(nz, 1);
    bf_bitwise_and(r, p64, m64);
    EXPECT_TRUE(bf_is_zero(r));
    // In two's complement -2^64 has 64 zero bits at the bottom and ones above. The and with 2^64 -
    // 1 is therefore zero, and the or fills the low word to give -1.
    bf_bitwise_and(r, m64, np64);
    EXPECT_TRUE(bf_is_zero(r));
    bf_bitwise_or(r, np64, m64);
    EXPECT_EQ(bf_compare_values(r, fromInt(-1)), 0);
    // Negative zero must count as plain zero. Extending its sign as one bits would turn the result
    // into -1.
    bf_bitwise_or(r, nz, fromInt(5));
    EXPECT_EQ(bf_compare_values(r, fromInt(5)), 0);
    // A long operand masked to a byte yields one limb.
    bf_number *big = operand({0, 1000, 9, 0});
    bf_bitwise_and(r, big, fromInt(255));
    EXPECT_LE(r->length, 1u);
    uint64_t low = 0;
    bf_to_uint64(&low, r, 0);
    EXPECT_EQ(low, fingerprint(big).low & 255);
}

// The length n is that of the product in limbs, cut into 2^L digits of d bits each, with k moduli.
TEST_F(BigFloatCore, TransformParametersFitTheModuli)
{
    const int usable[] = {0, 61, 123, 185, 246, 307};
    for (limb_t n : {100ull, 200ull, 1000ull, 100000ull, 3000000ull, 10000000ull}) {
        int L = 0, d = 0, k = 0;
        ntt_size_for_length(n, &L, &d, &k);
        EXPECT_GE(k, 3);
        EXPECT_LE(k, 5);
        // A coefficient of the product sums up to 2^L products of two d-bit digits and so needs at
        // most L + 2d bits. It must stay within what k moduli can represent, or it would wrap and
        // the product would be wrong.
        EXPECT_LE(L + 2 * d, usable[k]) << n;
        // The digits together have to cover all 64 n bits of the product, otherwise its top would
        // be cut off.
        EXPECT_GE((limb_t)d << L, 64 * n) << n;
    }
}

TEST_F(BigFloatCore, ProductsAtTheThresholdAgreeAcrossMethods)
{
    for (int n : {99, 100}) {
        bf_number *a = operand({1, n, 1, 0}), *b = operand({1, n, 2, 0}), *x = num(), *y = num();
        bf_set_ntt_mode(1);
        bf_product(x, a, b, BF_PREC_INF, 0);
        bf_set_ntt_mode(2);
        bf_product(y, a, b, BF_PREC_INF, 0);
        // The lengths must agree before the limbs are compared, because std::equal reads as many
        // limbs from y as x has.
        ASSERT_EQ(x->length, y->length);
        EXPECT_TRUE(std::equal(x->limbs, x->limbs + x->length, y->limbs)) << n;
    }
}

TEST_F(BigFloatCore, ProductPastTheTransformSplit)
{
    // (2^k + 1)(2^k - 1) = 2^2k - 1 with the transform longer than 2^19 points.
    const limb_t k = 64ull * 620000;
    int L = 0, d = 0, m = 0;
    // The first factor, 2^k + 1, takes 620001 limbs, so twice that bounds the product's length.
    // The assertion keeps the test meaningful: if the parameters change and the transform becomes
    // shorter, it stops here and does not pass without reaching the split.
    ntt_size_for_length(2 * (k / 64 + 1), &L, &d, &m);
    ASSERT_GT(L, 19);
    bf_number *p = fromInt(1), *a = num(), *b = num(), *r = num(), *want = num();
    bf_scale_by_power_of_two(p, (slimb_t)k, BF_PREC_INF, 0);
    bf_add_int64(a, p, 1, BF_PREC_INF, 0);
    bf_add_int64(b, p, -1, BF_PREC_INF, 0);
    EXPECT_EQ(bf_product(r, a, b, BF_PREC_INF, 0), 0);
    // The reference avoids the long product: p has a single set bit, so its square 2^2k comes from
    // short operands, and subtracting 1 gives the expected value.
    bf_product(want, p, p, BF_PREC_INF, 0);
    bf_add_int64(want, want, -1, BF_PREC_INF, 0);
    ASSERT_EQ(r->length, want->length);
    EXPECT_EQ(r->exponent, want->exponent);
    EXPECT_TRUE(std::equal(r->limbs, r->limbs + r->length, want->limbs));
}

TEST_F(BigFloatCore, FailedAllocationGivesNoMemoryAndLeaksNothing)
{
    // Each step of a run that allocates a lot fails in turn; the result is
    // NaN with the memory status (or no text), and nothing stays allocated.
    long failAt = 0;
    auto run = [&](bool &failed) {
        // Failures are switched off while the operands are built and the call counter restarts
        // afterwards. Allocation numbers thus count only the operations under test and not the
        // setup.
        alloc.failAt = 0;
        bf_number *a = operand({0, 104, 11, 0}), *b = operand({3, 100, 12, 0}), *x = operand({0, 2, 13, 0}),
                  *y = operand({0, 12, 14, 1});
        alloc.calls = 0;
        alloc.failAt = failAt;
        bf_number *p = num(), *q = num(), *r = num(), *s = num(), *t = num(), *back = num();
        int st = 0;
        // A memory status always comes with a NaN result.
        auto check = [&](int status, const bf_number *result) {
            st |= status;
            if (status & BF_STATUS_NO_MEMORY) {
                EXPECT_TRUE(bf_is_nan(result)) << "call " << failAt;
            }
        };
        // The sequence goes on after a failure, so later operations may receive a NaN operand.
        // They have to cope with it and must not leak either.
        check(bf_product(p, a, b, BF_PREC_INF, 0), p);
        check(bf_divrem(q, r, p, a, BF_PREC_INF, 0, BF_ROUND_TOWARD_ZERO), r);
        check(bf_integer_sqrt_remainder(s, nullptr, p), s);
        check(bf_log(t, x, 24, 0), t);
        check(bf_quotient(s, a, b, 3300, 0), s);
        size_t len = 0;
        char *text = bf_to_text(&len, y, 10, 0, BF_FORMAT_FRACTION | BF_ROUND_TOWARD_ZERO);
        // A null text is how the formatting reports a failed allocation. A text that was returned
        // belongs to the caller and goes back through the context, or the live count would not
        // return to zero.
        if (text) {
            check(bf_from_text(back, text, nullptr, 10, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), back);
            bf_free_text(&ctx, text);
        }
        failed = (st & BF_STATUS_NO_MEMORY) || !text;
    };
    long total = 0;
    {
        bool failed = true;
        // The first run is the baseline: it must succeed, and its call count tells how many
        // allocations there are to fail. The flag starts as true so that only the run itself can
        // clear it.
        run(failed);
        EXPECT_FALSE(failed);
        total = alloc.calls;
        for (bf_number *n : owned) {
            bf_number_release(n);
            delete n;
        }
        owned.clear();
        // The caches are emptied after each run so that the next one starts cold and repeats the
        // same allocations. With cached values left over it would make fewer calls, and the last
        // values of n would never trigger a failure.
        bf_context_release_caches(&ctx);
        EXPECT_EQ(alloc.live, 0);
    }
    for (long n = 1; n <= total; n++) {
        failAt = n;
        bool failed = false;
        run(failed);
        // Operands may be the ones that failed; either way, nothing leaks.
        alloc.failAt = 0;
        for (bf_number *x : owned) {
            bf_number_release(x);
            delete x;
        }
        // Clearing the list keeps the next pass from releasing and deleting the same numbers
        // again.
        owned.clear();
        bf_context_release_caches(&ctx);
        // A leak ends the test at once, because the live count would stay above zero and blame
        // each later call as well.
        ASSERT_EQ(alloc.live, 0) << "leak when call " << n << " failed";
        // A failed allocation has to surface as a memory status or a missing text. If neither
        // appears, an operation may have returned a wrong result as a valid one.
        EXPECT_TRUE(failed) << "call " << n << " failed unnoticed";
    }
}

}
