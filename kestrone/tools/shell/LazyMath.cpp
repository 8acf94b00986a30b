// The shell's math functions, loaded from the C math library on first use.
//
// Mapping and relocating the math library at start cost an empty script
// about 320 KiB of its peak memory (the kernel maps a library's code and
// data in 64 KiB runs around each page its loader touches) and part of its
// start-up time, yet only scripts that compute with Math or format some
// numbers call into it. The shell defines the functions the engine calls
// itself: each jumps through a pointer that first holds a resolver, which
// opens the library, looks the function up and stores it there. The shell is
// linked with --as-needed, so the library is no longer among the ones loaded
// at start.
//
// Only this program defines these names: a library or a program that links
// the engine without this file calls the C math library directly.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// Set once the library is open.
std::atomic<bool> libraryOpen { false };

void* lookUpMathFunction(const char* name)
{
    // Opening an open library again only counts a reference.
    void* library = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    libraryOpen.store(true, std::memory_order_relaxed);
    void* function = library ? dlsym(library, name) : nullptr;
    if (!function) {
        fprintf(stderr, "kestrone: cannot load %s from the math library\n", name);
        abort();
    }
    return function;
}

} // namespace

// One library function per name: name##FromLibrary calls it through a
// pointer that first holds a resolver. Parameters is its parameter list with
// names, Arguments those names. The pointer is atomic (relaxed, a plain load
// on the targets the shell runs on) for the collector's threads.
#define KESTRONE_LIBRARY_MATH(name, Result, Parameters, Arguments)                            \
    namespace {                                                                               \
    typedef Result(*name##Function) Parameters;                                               \
    Result name##Resolve Parameters;                                                          \
    std::atomic<name##Function> name##Target { name##Resolve };                               \
    Result name##Resolve Parameters                                                           \
    {                                                                                         \
        auto function = reinterpret_cast<name##Function>(lookUpMathFunction(#name));          \
        name##Target.store(function, std::memory_order_relaxed);                              \
        return function Arguments;                                                            \
    }                                                                                         \
    inline Result name##FromLibrary Parameters { return name##Target.load(std::memory_order_relaxed) Arguments; } \
    }

// The functions the shell forwards to the library as they are.
#define KESTRONE_LAZY_MATH(name, Result, Parameters, Arguments)                               \
    KESTRONE_LIBRARY_MATH(name, Result, Parameters, Arguments)                                \
    extern "C" Result name Parameters { return name##FromLibrary Arguments; }

#define KESTRONE_LAZY_MATH_1(name, Type) KESTRONE_LAZY_MATH(name, Type, (Type x), (x))
#define KESTRONE_LAZY_MATH_2(name, Type) KESTRONE_LAZY_MATH(name, Type, (Type x, Type y), (x, y))

KESTRONE_LAZY_MATH_1(acos, double)
KESTRONE_LAZY_MATH_1(asin, double)
KESTRONE_LAZY_MATH_1(atan, double)
KESTRONE_LAZY_MATH_2(atan2, double)
KESTRONE_LAZY_MATH_1(cos, double)
KESTRONE_LAZY_MATH_1(exp, double)
KESTRONE_LAZY_MATH_1(floor, double)
KESTRONE_LIBRARY_MATH(fma, double, (double x, double y, double z), (x, y, z))
KESTRONE_LIBRARY_MATH(fmod, double, (double x, double y), (x, y))
KESTRONE_LAZY_MATH(frexp, double, (double x, int* exponent), (x, exponent))
KESTRONE_LIBRARY_MATH(log, double, (double x), (x))
KESTRONE_LAZY_MATH_1(log2, double)
KESTRONE_LAZY_MATH_1(nearbyint, double)
KESTRONE_LAZY_MATH_2(nextafter, double)
KESTRONE_LIBRARY_MATH(pow, double, (double x, double y), (x, y))
KESTRONE_LAZY_MATH_1(round, double)
KESTRONE_LAZY_MATH_1(sin, double)
KESTRONE_LAZY_MATH_1(sqrt, double)
KESTRONE_LAZY_MATH_1(tan, double)
KESTRONE_LAZY_MATH_1(trunc, double)
KESTRONE_LAZY_MATH_1(acoshl, long double)
KESTRONE_LAZY_MATH_1(asinhl, long double)
KESTRONE_LAZY_MATH_1(atanhl, long double)
KESTRONE_LAZY_MATH_1(cbrtl, long double)
KESTRONE_LAZY_MATH_1(coshl, long double)
KESTRONE_LAZY_MATH_1(expm1l, long double)
KESTRONE_LAZY_MATH_1(log10l, long double)
KESTRONE_LAZY_MATH_1(log1pl, long double)
KESTRONE_LAZY_MATH_1(sinhl, long double)
KESTRONE_LAZY_MATH_1(tanhl, long double)

// Every Octane run and most scripts call a few of the functions below (the
// lexer scales hexadecimal literals with ldexp; a score's mean takes log and
// pow; % takes fmod; Math.random rounds with fma), and opening the library
// for them cost each such run about 500 KiB of its peak memory. The shell
// computes them itself: ldexp, fmod and fma are exact operations (one
// rounding of the true result, or none), so any correct way gives the
// library's double; log and pow are computed with the x87 unit's 64-bit
// significand (measured errors under 0.0005 and 0.0035 of a double's unit in
// the last place) and rounded to the nearest double where that value lies far
// enough from the midpoint between two doubles to decide it; nearer, the
// library computes them.
// - log: for x from 0.7 to 1.45 the library's result is within 0.52 units of
//   the true value and, over tens of millions of random inputs, rounds one in
//   a few thousand the other way; there the shell keeps its own result only
//   farther than 0.025 units from a midpoint, where the library's rounding is
//   certain, so the two agree. Elsewhere the library rounded every one of the
//   inputs to nearest, and 0.002 units of margin cover the shell's error.
// - pow: for |t| = |y log2 x| <= 64 the shell's error grows with |t| (under
//   0.002 units below 8, 0.0035 below 16, 0.0065 below 32, 0.013 below 64),
//   so it keeps its result farther than 0.025 + |t| / 2000 units from a
//   midpoint, where the library's rounding (within 0.52 units) is certain.
// The x87 instructions take two to five times the library's time, so a
// script that calls log or pow more than a few hundred times has the library
// opened for them, and every call goes to the library once it is open.
namespace {

double fromBits(uint64_t bits)
{
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// True when the extended-precision value rounds to nearest as surely as the
// library's result: its distance from the midpoint next to it, in units of
// the double spacing there, is at least margin. False for zeros, subnormals
// and values beyond the double range, which the library handles.
bool roundsSurely(long double value, double nearest, double margin)
{
    double magnitude = __builtin_fabs(nearest);
    if (!(magnitude >= 0x1p-1022 && magnitude <= 0x1.fffffffffffffp1023))
        return false;
    uint64_t bits;
    memcpy(&bits, &nearest, sizeof bits);
    // The neighbouring double on value's side: away from zero if value is
    // farther from zero than nearest.
    bool outward = (value > nearest) == (nearest > 0);
    long double neighbour = fromBits(outward ? bits + 1 : bits - 1);
    long double spacing = __builtin_fabsl(neighbour - nearest);
    long double offset = __builtin_fabsl(value - nearest) / spacing;
    return offset <= 0.5L - margin;
}

// factor * log2(x) for x > 0; near 1 through log2(1 + (x - 1)), whose
// instruction keeps its accuracy there.
long double log2Times(long double x, long double factor)
{
    long double result;
    if (x > 0.75L && x < 1.5L) {
        long double fraction = x - 1;
        __asm__("fyl2xp1" : "=t"(result) : "0"(fraction), "u"(factor) : "st(1)");
    } else {
        __asm__("fyl2x" : "=t"(result) : "0"(x), "u"(factor) : "st(1)");
    }
    return result;
}

// 2^t for |t| <= 64.
long double exp2Extended(long double t)
{
    long double whole;
    __asm__("frndint" : "=t"(whole) : "0"(t));
    long double power;
    __asm__("f2xm1" : "=t"(power) : "0"(t - whole));
    power += 1;
    long double result;
    __asm__("fscale" : "=t"(result) : "0"(power), "u"(whole));
    return result;
}

bool libraryIsBetter()
{
    static std::atomic<unsigned> calls { 0 };
    return libraryOpen.load(std::memory_order_relaxed) || calls.fetch_add(1, std::memory_order_relaxed) >= 256;
}

long double naturalLogarithmOfTwo()
{
    long double value;
    __asm__("fldln2" : "=t"(value));
    return value;
}

__attribute__((target("fma"))) double fusedMultiplyAdd(double x, double y, double z)
{
    return __builtin_fma(x, y, z);
}

} // namespace

extern "C" double ldexp(double x, int exponent)
{
    // Scaled in at most three steps so that each intermediate is exact while
    // the result is normal; a subnormal result is rounded once, by the last
    // product (2^-969 is 2^-1022 times 2^53).
    double value = x;
    if (exponent > 1023) {
        value *= 0x1p1023;
        exponent -= 1023;
        if (exponent > 1023) {
            value *= 0x1p1023;
            exponent -= 1023;
            if (exponent > 1023)
                exponent = 1023;
        }
    } else if (exponent < -1022) {
        value *= 0x1p-969;
        exponent += 969;
        if (exponent < -1022) {
            value *= 0x1p-969;
            exponent += 969;
            if (exponent < -1022)
                exponent = -1022;
        }
    }
    return value * fromBits(static_cast<uint64_t>(0x3ff + exponent) << 52);
}

extern "C" double fmod(double x, double y)
{
    if (!(__builtin_fabs(x) <= 0x1.fffffffffffffp1023) || !(__builtin_fabs(y) <= 0x1.fffffffffffffp1023) || y == 0)
        return fmodFromLibrary(x, y);
    // The partial remainder instruction subtracts exact multiples of y
    // until the remainder is below |y| (it reports an unfinished reduction
    // in status bit C2); the result has the sign of x and is exact.
    long double remainder;
    __asm__("1: fprem\n\t"
            "fnstsw %%ax\n\t"
            "testw $0x400, %%ax\n\t"
            "jnz 1b"
            : "=t"(remainder)
            : "0"(static_cast<long double>(x)), "u"(static_cast<long double>(y))
            : "ax", "cc");
    return static_cast<double>(remainder);
}

extern "C" double fma(double x, double y, double z)
{
    static const bool hasInstruction = __builtin_cpu_supports("fma");
    return hasInstruction ? fusedMultiplyAdd(x, y, z) : fmaFromLibrary(x, y, z);
}

extern "C" double log(double x)
{
    if (x > 0 && x <= 0x1.fffffffffffffp1023 && x >= 0x1p-1022 && x != 1 && !libraryIsBetter()) {
        long double value = log2Times(x, naturalLogarithmOfTwo());
        double nearest = static_cast<double>(value);
        if (roundsSurely(value, nearest, x > 0.7 && x < 1.45 ? 0.025 : 0.002))
            return nearest;
    }
    return logFromLibrary(x);
}

extern "C" double pow(double x, double y)
{
    if (x > 0 && x <= 0x1.fffffffffffffp1023 && x >= 0x1p-1022 && x != 1 && __builtin_fabs(y) <= 0x1p20 && !libraryIsBetter()) {
        long double exponent = log2Times(x, y);
        double magnitude = static_cast<double>(__builtin_fabsl(exponent));
        if (magnitude <= 64) {
            long double value = exp2Extended(exponent);
            double nearest = static_cast<double>(value);
            if (roundsSurely(value, nearest, 0.025 + magnitude / 2000))
                return nearest;
        }
    }
    return powFromLibrary(x, y);
}
