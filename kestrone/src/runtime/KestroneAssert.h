// Fatal checks of the JavaScript engine. A failed check prints
// "RELEASE_ASSERT at <path> (<line>)\n" (or the NOT_REACHED form) through the
// engine's error logger and aborts. The macros carry a KESTRONE_ prefix so that
// they never clash with the web engine's own RELEASE_ASSERT; this header is
// internal to the engine and no public API header includes it.
#pragma once

namespace Kestrone {

// `file` is __FILE__; the reported path starts at "kestrone/src/"
// on, without the extension (the way the build names the source).
[[noreturn]] void releaseAssertFailure(const char* file, int line);
[[noreturn]] void releaseAssertNotReachedFailure(const char* file, int line);

} // namespace Kestrone

#define KESTRONE_RELEASE_ASSERT(condition)                                  \
    do {                                                                    \
        if (__builtin_expect(!(condition), 0))                              \
            ::Kestrone::releaseAssertFailure(__FILE__, __LINE__);           \
    } while (0)

#define KESTRONE_RELEASE_ASSERT_NOT_REACHED() \
    ::Kestrone::releaseAssertNotReachedFailure(__FILE__, __LINE__)

#ifdef NDEBUG
#define KESTRONE_ASSERT(condition) ((void)0)
#else
#define KESTRONE_ASSERT(condition) KESTRONE_RELEASE_ASSERT(condition)
#endif
