// The double-precision functions behind the Math builtins. Each takes numbers
// that the caller has already converted and has no state and no allocation.
//
// The transcendental kernels call the C library's functions (glibc's libm,
// whose results are correctly rounded or within one unit in the last place)
// and keep the special values ECMAScript asks for. The remaining functions
// carry the engine's own rules for round, pow, hypot, fround, imul, clz32
// and random.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace Kestrone {

namespace FloatMath {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double sinh(double x);
double cosh(double x);
double tanh(double x);
double asinh(double x);
double acosh(double x);
double atanh(double x);
double exp(double x);
double expm1(double x);
double log(double x);
double log1p(double x);
double log2(double x);
double log10(double x);
double cbrt(double x);
double ceil(double x);

// Math.round: halves go towards +Infinity, -0 and values in [-0.5, 0)
// give -0; NaN, the infinities and every value of magnitude 2^52 or more
// (all of which are integral) come back unchanged.
double round(double x);

// Math.pow: int32 exponents by repeated squaring, the ECMAScript special
// cases (NaN exponent, |x| = 1 with an infinite exponent, -0, infinities),
// and the C library for the rest.
double pow(double x, double y);

// Math.hypot of already converted values: +Infinity when any is infinite,
// then NaN when any is NaN, otherwise the largest magnitude times the root
// of the compensated sum of the squared ratios.
double hypot(const double* values, size_t count);

// Math.fround: rounded to single precision (ties to even) and widened back.
inline double fround(double x) { return static_cast<double>(static_cast<float>(x)); }

// Math.imul: the low 32 bits of the product as a signed integer.
inline int32_t imul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Math.clz32: leading zero bits of the 32-bit pattern, 32 for zero.
inline unsigned clz32(uint32_t x) { return x ? static_cast<unsigned>(__builtin_clz(x)) : 32; }

// Math.random: two 32-bit outputs a, b of the generator; (a + b * 2^32) / 2^64
// rounded once, and never 1.
double random(std::mt19937& generator);
double randomFromWords(uint32_t low, uint32_t high);

} // namespace FloatMath

} // namespace Kestrone
