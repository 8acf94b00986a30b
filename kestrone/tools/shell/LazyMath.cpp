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
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <gc.h>

namespace {

// The library, once mapped and relocated and its functions run, keeps about
// 500 KiB resident. A script that first needs it late (a benchmark harness
// taking the geometric mean of its scores once the work is done) has by then
// reached its peak heap and dropped much of it: the collector first gives
// the heap's free blocks back to the system, so that the library takes their
// place instead of adding to the process's peak (deltablue's by 650 KiB,
// navier-stokes' by 300 KiB). The collector unmaps a block once it has been
// free for two collections, hence three. A heap larger than
// largestHeapGivenBack is left alone: the library is little beside it, and a heap given back early in a
// run collects more often until it has grown again (pdfjs' heap, 9 MB when
// the library came in, collected 71 times instead of 64).
// So is a heap with less room to give back than half what the library takes
// (its free blocks and what was allocated since the last collection, the
// most that collection can free): a script that formats a number or asks
// for a random number as it starts loads the library long before its peak,
// and the collections would only move its later ones (splay's, at start-up:
// 64 KiB, and 4 more collections of its large heap later on).
constexpr size_t largestHeapGivenBack = 4 * 1024 * 1024;
constexpr size_t leastRoomGivenBack = 256 * 1024;

void giveBackFreeHeap()
{
    if (!GC_is_init_called() || GC_get_heap_size() > largestHeapGivenBack
        || GC_get_free_bytes() + GC_get_bytes_since_gc() < leastRoomGivenBack)
        return;
    for (int i = 0; i < 3; i++)
        GC_gcollect_and_unmap();
}

void* lookUpMathFunction(const char* name)
{
    static bool opened = false;
    if (!opened) {
        opened = true;
        giveBackFreeHeap();
    }
    // Opening an open library again only counts a reference.
    void* library = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    void* function = library ? dlsym(library, name) : nullptr;
    if (!function) {
        fprintf(stderr, "kestrone: cannot load %s from the math library\n", name);
        abort();
    }
    return function;
}

} // namespace

// One forwarding function per name: Parameters is its parameter list with
// names, Arguments those names. The pointer is atomic (relaxed, a plain load
// on the targets the shell runs on) for the collector's threads.
#define KESTRONE_LAZY_MATH(name, Result, Parameters, Arguments)                               \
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
    }                                                                                         \
    extern "C" Result name Parameters { return name##Target.load(std::memory_order_relaxed) Arguments; }

#define KESTRONE_LAZY_MATH_1(name, Type) KESTRONE_LAZY_MATH(name, Type, (Type x), (x))
#define KESTRONE_LAZY_MATH_2(name, Type) KESTRONE_LAZY_MATH(name, Type, (Type x, Type y), (x, y))

KESTRONE_LAZY_MATH_1(acos, double)
KESTRONE_LAZY_MATH_1(asin, double)
KESTRONE_LAZY_MATH_1(atan, double)
KESTRONE_LAZY_MATH_2(atan2, double)
KESTRONE_LAZY_MATH_1(cos, double)
KESTRONE_LAZY_MATH_1(exp, double)
KESTRONE_LAZY_MATH_1(floor, double)
KESTRONE_LAZY_MATH(fma, double, (double x, double y, double z), (x, y, z))
KESTRONE_LAZY_MATH_2(fmod, double)
KESTRONE_LAZY_MATH(frexp, double, (double x, int* exponent), (x, exponent))
KESTRONE_LAZY_MATH(ldexp, double, (double x, int exponent), (x, exponent))
KESTRONE_LAZY_MATH_1(log, double)
KESTRONE_LAZY_MATH_1(log2, double)
KESTRONE_LAZY_MATH_1(nearbyint, double)
KESTRONE_LAZY_MATH_2(nextafter, double)
KESTRONE_LAZY_MATH_2(pow, double)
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
