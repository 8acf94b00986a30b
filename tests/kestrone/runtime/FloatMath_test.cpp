/*
 * Checks the engine's math functions in three ways: exact answers for special inputs, closeness to
 * the long double library on random samples, and hand-picked cases for rounding, powers and the
 * integer helpers. Exact checks go through a comparison that tells the two zeros apart and accepts
 * NaN for NaN. Sampled checks measure the distance in representable doubles, which makes sense for
 * finite values only, so infinite and NaN references are compared exactly.
 */
#include "runtime/FloatMath.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

namespace FloatMath = Kestrone::FloatMath;

const double infinity = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double pi = 3.141592653589793;

// Same value, telling -0 from +0 and matching NaN with NaN.
bool same(double a, double b)
{
    // NaN equals nothing, itself included, so it is handled first; the sign bits are needed
    // because -0 == +0.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

#define EXPECT_SAME(actual, expected) EXPECT_PRED2(same, actual, expected)

// Maps doubles to integers in numeric order, so that neighbouring doubles differ by 1. Negative
// doubles have bit patterns that grow with magnitude, so they are mirrored: -0 becomes 0 like +0,
// and the smallest negative subnormal becomes -1.
int64_t orderedBits(double x)
{
    int64_t bits;
    // Copies the bits, since reading a double through an integer pointer is undefined.
    memcpy(&bits, &x, sizeof bits);
    return bits < 0 ? INT64_MIN - bits : bits;
}

// Distance in units in the last place between two finite doubles.
uint64_t ulps(double a, double b)
{
    int64_t difference = orderedBits(a) - orderedBits(b);
    return static_cast<uint64_t>(difference < 0 ? -difference : difference);
}

TEST(FloatMathTest, SpecialValues)
{
    EXPECT_SAME(FloatMath::exp(1), 2.718281828459045);
    // The largest finite result is reached near 709.78, and below about -745.13 even the smallest
    // subnormal rounds to 0.
    EXPECT_SAME(FloatMath::exp(709.79), infinity);
    EXPECT_SAME(FloatMath::exp(-746), 0.0);
    EXPECT_SAME(FloatMath::exp(-infinity), 0.0);
    EXPECT_SAME(FloatMath::expm1(-infinity), -1.0);
    EXPECT_SAME(FloatMath::sin(-0.0), -0.0);
    EXPECT_SAME(FloatMath::sin(infinity), nan);
    EXPECT_SAME(FloatMath::cos(1e-30), 1.0);
    EXPECT_SAME(FloatMath::acos(1.0000001), nan);
    EXPECT_SAME(FloatMath::asin(-1.5), nan);
    EXPECT_SAME(FloatMath::asin(-1), -pi / 2);
    EXPECT_SAME(FloatMath::acos(-1), pi);
    EXPECT_SAME(FloatMath::atanh(1), infinity);
    EXPECT_SAME(FloatMath::atanh(-1), -infinity);
    EXPECT_SAME(FloatMath::acosh(0.5), nan);
    EXPECT_SAME(FloatMath::acosh(1), 0.0);
    // With both arguments zero, the sign of x picks pi or 0 and the sign of y becomes the sign of
    // the result.
    EXPECT_SAME(FloatMath::atan2(0.0, -0.0), pi);
    EXPECT_SAME(FloatMath::atan2(-0.0, -0.0), -pi);
    EXPECT_SAME(FloatMath::atan2(0.0, 0.0), 0.0);
    EXPECT_SAME(FloatMath::atan2(-0.0, 0.0), -0.0);
    EXPECT_SAME(FloatMath::atan2(infinity, -infinity), 3 * pi / 4);
    EXPECT_SAME(FloatMath::ceil(-0.5), -0.0);
    EXPECT_SAME(FloatMath::ceil(0.2), 1.0);
    // At this argument exp(x) alone already overflows, but half of it still fits. A kernel that
    // computes exp(x) first and halves it later would answer infinity.
    EXPECT_TRUE(std::isfinite(FloatMath::cosh(710.4758600739439)));
    EXPECT_SAME(FloatMath::cosh(710.48), infinity);
    EXPECT_TRUE(std::isfinite(FloatMath::sinh(-710.4758600739439)));
    EXPECT_SAME(FloatMath::sinh(-710.48), -infinity);
    EXPECT_SAME(FloatMath::tanh(-infinity), -1.0);
    EXPECT_SAME(FloatMath::log(-0.0), -infinity);
    EXPECT_SAME(FloatMath::log(-1), nan);
    EXPECT_SAME(FloatMath::log1p(-1), -infinity);
    EXPECT_SAME(FloatMath::log2(1), 0.0);
    // Exact powers must give exact integers, without a last-place error from dividing logarithms.
    EXPECT_SAME(FloatMath::log2(8), 3.0);
    EXPECT_SAME(FloatMath::log10(1000), 3.0);
    EXPECT_SAME(FloatMath::cbrt(-27), -3.0);
    EXPECT_SAME(FloatMath::cbrt(-0.0), -0.0);
    EXPECT_SAME(FloatMath::asinh(-infinity), -infinity);
    // Arguments that need the multi-precision reduction by pi/2.
    EXPECT_SAME(FloatMath::sin(1e300), -0.8178819121159085);
    // The correctly rounded cosine (0.52321478539513894548 lies nearer the
    // upper neighbour); fdlibm answers the lower one, 0.5232147853951389.
    EXPECT_SAME(FloatMath::cos(1e22), 0x1.0be2cef01c8f4p-1);
    EXPECT_SAME(FloatMath::cbrt(0.125), 0.5);
    EXPECT_SAME(FloatMath::cbrt(1e-300), 1e-100);
}

// Each kernel stays within one unit in the last place of the long double
// function on sampled ranges.
TEST(FloatMathTest, WithinOneUlpOnSampledRanges)
{
    // Pairs each function with its long double counterpart and the range to sample, which stays
    // within the function's domain.
    struct Kernel {
        const char* name;
        double (*kernel)(double);
        long double (*reference)(long double);
        double low;
        double high;
    } kernels[] = {
        { "sin", FloatMath::sin, sinl, -1e6, 1e6 },
        { "cos", FloatMath::cos, cosl, -1e6, 1e6 },
        { "tan", FloatMath::tan, tanl, -10, 10 },
        { "asin", FloatMath::asin, asinl, -1, 1 },
        { "acos", FloatMath::acos, acosl, -1, 1 },
        { "atan", FloatMath::atan, atanl, -100, 100 },
        { "sinh", FloatMath::sinh, sinhl, -700, 700 },
        { "cosh", FloatMath::cosh, coshl, -700, 700 },
        { "tanh", FloatMath::tanh, tanhl, -30, 30 },
        { "asinh", FloatMath::asinh, asinhl, -1e10, 1e10 },
        { "acosh", FloatMath::acosh, acoshl, 1, 1e10 },
        { "atanh", FloatMath::atanh, atanhl, -1, 1 },
        { "exp", FloatMath::exp, expl, -745, 709 },
        { "expm1", FloatMath::expm1, expm1l, -40, 709 },
        { "log", FloatMath::log, logl, 0, 1e300 },
        { "log1p", FloatMath::log1p, log1pl, -1, 1e10 },
        { "log2", FloatMath::log2, log2l, 0, 1e300 },
        { "log10", FloatMath::log10, log10l, 0, 1e300 },
        { "cbrt", FloatMath::cbrt, cbrtl, -1e300, 1e300 },
    };
    // The fixed seed makes every run draw the same arguments, so a failure can be repeated.
    std::mt19937_64 random(42);
    for (const Kernel& k : kernels) {
        std::uniform_real_distribution<double> wide(k.low, k.high);
        // A wide range such as ±1e300 almost never yields a small number, so half the rounds draw
        // from the part of the range within ±2. Clamping keeps the domain: acosh gets 1 to 2, and
        // log gets 0 to 2.
        std::uniform_real_distribution<double> narrow(std::fmax(k.low, -2), std::fmin(k.high, 2));
        for (int round = 0; round < 4000; round++) {
            double x = round & 1 ? wide(random) : narrow(random);
            double expected = static_cast<double>(k.reference(x));
            double actual = k.kernel(x);
            // Covers the edges, such as the logarithm of a drawn 0, where a distance in units
            // would mean nothing.
            if (std::isnan(expected) || std::isinf(expected)) {
                EXPECT_SAME(actual, expected) << k.name << "(" << x << ")";
                continue;
            }
            ASSERT_LE(ulps(actual, expected), 1u) << k.name << "(" << x << ")";
        }
    }
    // Takes two arguments, so it does not fit the table above.
    for (int round = 0; round < 4000; round++) {
        std::uniform_real_distribution<double> range(-1e3, 1e3);
        double y = range(random);
        double x = range(random);
        ASSERT_LE(ulps(FloatMath::atan2(y, x), static_cast<double>(atan2l(y, x))), 1u) << y << ", " << x;
    }
}

// Ties go toward positive infinity, so -2.5 gives -2 and 2.5 gives 3, and results from -0.5 up to
// zero keep the minus sign. Adding 0.5 and rounding down would fail for 0.49999999999999994, whose
// sum rounds to 1. Values from 2^63 on do not fit in int64 and must come back unchanged.
TEST(FloatMathTest, RoundNeverConvertsOutOfRange)
{
    struct Case {
        double x;
        double expected;
    } cases[] = {
        { -2.5, -2 },
        { 2.5, 3 },
        { -0.5, -0.0 },
        { -0.2, -0.0 },
        { 0.2, 0 },
        { -0.0, -0.0 },
        { 0.49999999999999994, 0 },
        { -0.5000000000000001, -1 },
        { 4503599627370495.5, 4503599627370496.0 },
        { -4503599627370495.5, -4503599627370495.0 },
        { 9223372036854775808.0, 9223372036854775808.0 },
        { -1e300, -1e300 },
        { infinity, infinity },
        { -infinity, -infinity },
        { nan, nan },
    };
    for (const Case& c : cases)
        EXPECT_SAME(FloatMath::round(c.x), c.expected) << c.x;
}

// Follows the script language where it departs from C: 1 or -1 to an infinite power is NaN, while
// C's pow gives 1. A plain square root will not do for exponent 0.5, since -infinity must give
// infinity and -0 must give +0. For 2 ** -1074, inverting 2 ** 1074 would give 0, because that
// power overflows.
TEST(FloatMathTest, Pow)
{
    struct Case {
        double x;
        double y;
        double expected;
    } cases[] = {
        { nan, 0, 1 },
        { nan, -0.0, 1 },
        { 2, nan, nan },
        { 1, infinity, nan },
        { -1, -infinity, nan },
        { 1, 0.5, 1 },
        { -8, 1.0 / 3, nan },
        { -0.0, -3, -infinity },
        { -0.0, 3, -0.0 },
        { -0.0, -0.5, infinity },
        { -0.0, 0.5, 0 },
        { 0.0, -0.5, infinity },
        { 2, -1074, 5e-324 },
        { 2, 10, 1024 },
        { -2, 3, -8 },
        { 4, 0.5, 2 },
        { 4, -0.5, 0.5 },
        { infinity, -0.5, 0 },
        { -infinity, 0.5, infinity },
        { -infinity, 3, -infinity },
        { -infinity, -3, -0.0 },
        // Odd integral exponents beyond the int32 range keep the sign.
        { -infinity, 4294967297.0, -infinity },
        { -0.0, -4294967297.0, -infinity },
        { 0.5, 2147483648.0, 0 },
        { 10, -2147483648.0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_SAME(FloatMath::pow(c.x, c.y), c.expected) << c.x << " ** " << c.y;
}

TEST(FloatMathTest, HypotAndSmallFunctions)
{
    double values[] = { 3, 4 };
    EXPECT_SAME(FloatMath::hypot(values, 2), 5.0);
    EXPECT_SAME(FloatMath::hypot(values, 0), 0.0);
    // Infinity wins even after a NaN was seen, so the loop cannot stop at the first NaN. With a
    // count of 1 only the NaN is read.
    double withNaN[] = { nan, infinity };
    EXPECT_SAME(FloatMath::hypot(withNaN, 2), infinity);
    EXPECT_SAME(FloatMath::hypot(withNaN, 1), nan);
    double zeros[] = { -0.0, 0 };
    EXPECT_SAME(FloatMath::hypot(zeros, 2), 0.0);
    // The squares, 1e600, exceed the double range, so the values must be scaled before they are
    // squared.
    double large[] = { 1e300, 1e300 };
    EXPECT_SAME(FloatMath::hypot(large, 2), 1.4142135623730952e300);

    EXPECT_SAME(FloatMath::fround(5.5), 5.5);
    EXPECT_SAME(FloatMath::fround(5.05), 5.050000190734863);
    EXPECT_SAME(FloatMath::fround(-0.0), -0.0);
    EXPECT_EQ(FloatMath::imul(-1, 5), -5);
    // The product is 2^62 - 2^32 + 1, and its low 32 bits are 1. It has to be formed without
    // signed overflow.
    EXPECT_EQ(FloatMath::imul(0x7fffffff, 0x7fffffff), 1);
    // Zero needs care, since the compiler's count-leading-zeros builtin is undefined for it.
    EXPECT_EQ(FloatMath::clz32(0), 32u);
    EXPECT_EQ(FloatMath::clz32(0xffffffff), 0u);
    EXPECT_EQ(FloatMath::clz32(1), 31u);
}

TEST(FloatMathTest, RandomStaysBelowOneAndFollowsTheGenerator)
{
    // Equal seeds must give equal sequences, which shows that the value depends on the generator
    // passed in and on no hidden state.
    std::mt19937 first(1234);
    std::mt19937 second(1234);
    for (int round = 0; round < 1000; round++) {
        double value = FloatMath::random(first);
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        ASSERT_EQ(value, FloatMath::random(second));
    }
    // Two maximal outputs would round up to 1.
    EXPECT_EQ(FloatMath::randomFromWords(0xffffffffu, 0xffffffffu), 0.9999999999999999);
    EXPECT_EQ(FloatMath::randomFromWords(0, 0), 0.0);
    // The second word is the upper one: a 1 there is worth 2^-32.
    EXPECT_EQ(FloatMath::randomFromWords(0, 1), std::ldexp(1, -32));
}

} // namespace
