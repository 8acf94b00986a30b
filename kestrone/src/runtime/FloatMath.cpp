#include "runtime/FloatMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Kestrone {

namespace FloatMath {

// glibc's double functions for these are correctly rounded or within one
// unit in the last place.
double sin(double x) { return std::sin(x); }
double cos(double x) { return std::cos(x); }
double tan(double x) { return std::tan(x); }
double asin(double x) { return std::asin(x); }
double acos(double x) { return std::acos(x); }
double atan(double x) { return std::atan(x); }
double atan2(double y, double x) { return std::atan2(y, x); }
double exp(double x) { return std::exp(x); }
double log(double x) { return std::log(x); }
double log2(double x) { return std::log2(x); }
double ceil(double x) { return std::ceil(x); }

// The double forms of these may be off by two units in the last place; the
// extended-precision forms rounded once to double are within one. Results
// beyond the double range overflow to the infinities in the conversion.
double sinh(double x) { return static_cast<double>(sinhl(x)); }
double cosh(double x) { return static_cast<double>(coshl(x)); }
double tanh(double x) { return static_cast<double>(tanhl(x)); }
double asinh(double x) { return static_cast<double>(asinhl(x)); }
double acosh(double x) { return static_cast<double>(acoshl(x)); }
double atanh(double x) { return static_cast<double>(atanhl(x)); }
double expm1(double x) { return static_cast<double>(expm1l(x)); }
double log1p(double x) { return static_cast<double>(log1pl(x)); }
double log10(double x) { return static_cast<double>(log10l(x)); }

double cbrt(double x)
{
    if (x == 0 || !std::isfinite(x))
        return x + x;
    // Of the extended-precision root and its two neighbours, the one whose
    // cube is nearest to x: exact cubes (27, -0.125) give their exact roots.
    double root = static_cast<double>(cbrtl(x));
    double best = root;
    long double bestError = fabsl(static_cast<long double>(root) * root * root - x);
    for (double candidate : { std::nextafter(root, -HUGE_VAL), std::nextafter(root, HUGE_VAL) }) {
        long double error = fabsl(static_cast<long double>(candidate) * candidate * candidate - x);
        if (error < bestError) {
            best = candidate;
            bestError = error;
        }
    }
    return best;
}

double round(double x)
{
    // Every double of magnitude 2^52 or more is integral, and NaN and the
    // infinities stay as they are: test that before any integer conversion.
    if (!(std::fabs(x) < 4503599627370496.0))
        return x;
    if (x == std::trunc(x))
        return x;
    if (x == -0.5)
        return -0.0;
    // Below 2^52 adding one half is exact.
    if (x < -0.5)
        return std::floor(x + 0.5);
    // Halves away from zero; for x in (-0.5, 0) this is -0.
    return std::round(x);
}

static bool isInt32Value(double y)
{
    return y >= -2147483648.0 && y <= 2147483647.0 && y == static_cast<double>(static_cast<int32_t>(y));
}

static double integerPower(double x, double y)
{
    int32_t exponent = static_cast<int32_t>(y);
    uint32_t n = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
    double result = 1;
    double base = x;
    while (n) {
        if (n & 1)
            result *= base;
        n >>= 1;
        if (n)
            base *= base;
    }
    if (exponent >= 0)
        return result;
    double reciprocal = 1 / result;
    // The product overflowed where the true power is a tiny finite value
    // (2^-1074): let the library compute it.
    if (reciprocal == 0 && std::isinf(result) && !std::isinf(x))
        return std::pow(x, y);
    return reciprocal;
}

double pow(double x, double y)
{
    if (std::isnan(y))
        return std::numeric_limits<double>::quiet_NaN();
    bool int32Exponent = isInt32Value(y);
    if (std::fabs(x) == 1) {
        if (std::isinf(y))
            return std::numeric_limits<double>::quiet_NaN();
        if (int32Exponent)
            return integerPower(x, y);
    } else {
        if (int32Exponent)
            return integerPower(x, y);
        // An infinite base with an odd integral exponent beyond the int32
        // range keeps its sign: the library knows those cases.
        if (std::isinf(x))
            return std::pow(x, y);
    }
    if (x == 0 && std::signbit(x))
        return std::pow(x, y);
    if (y == 0.5)
        return std::sqrt(x);
    if (y == -0.5)
        return 1 / std::sqrt(x);
    return std::pow(x, y);
}

double hypot(const double* values, size_t count)
{
    double largest = 0;
    bool sawInfinity = false;
    bool sawNaN = false;
    for (size_t index = 0; index < count; index++) {
        double magnitude = std::fabs(values[index]);
        if (std::isinf(magnitude))
            sawInfinity = true;
        else if (std::isnan(magnitude))
            sawNaN = true;
        else if (magnitude > largest)
            largest = magnitude;
    }
    if (sawInfinity)
        return std::numeric_limits<double>::infinity();
    if (sawNaN)
        return std::numeric_limits<double>::quiet_NaN();
    if (largest == 0)
        return 0;
    double sum = 0;
    double compensation = 0;
    for (size_t index = 0; index < count; index++) {
        double ratio = values[index] / largest;
        double term = std::fma(ratio, ratio, -compensation);
        double next = sum + term;
        compensation = (next - sum) - term;
        sum = next;
    }
    return largest * std::sqrt(sum);
}

double random(std::mt19937& generator)
{
    uint32_t low = static_cast<uint32_t>(generator());
    uint32_t high = static_cast<uint32_t>(generator());
    return randomFromWords(low, high);
}

double randomFromWords(uint32_t low, uint32_t high)
{
    double result = std::fma(static_cast<double>(high), 4294967296.0, static_cast<double>(low)) / 18446744073709551616.0;
    if (result >= 1)
        return std::nextafter(1.0, 0.0);
    return result;
}

} // namespace FloatMath

} // namespace Kestrone
