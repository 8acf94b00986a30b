// Fatal checks of the web engine: a failed check logs at error priority with
// the file, function and line, then aborts the process.
#pragma once

#include "platform/logging/Logging.h"

namespace Quendril {

[[noreturn]] void releaseAssertFailure(
    const char* file, const char* function, int line, const char* what);

} // namespace Quendril

#define RELEASE_ASSERT(condition)                                                         \
    do {                                                                                  \
        if (__builtin_expect(!(condition), 0))                                            \
            ::Quendril::releaseAssertFailure(                                             \
                ::Quendril::sourceBaseName(__FILE__), __func__, __LINE__, "RELEASE_ASSERT"); \
    } while (0)

#define RELEASE_ASSERT_NOT_REACHED()                                                    \
    ::Quendril::releaseAssertFailure(::Quendril::sourceBaseName(__FILE__), __func__, \
        __LINE__, "RELEASE_ASSERT_NOT_REACHED")

#ifdef NDEBUG
#define ASSERT(condition) ((void)0)
#else
#define ASSERT(condition) RELEASE_ASSERT(condition)
#endif
