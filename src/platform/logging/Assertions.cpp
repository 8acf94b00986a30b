/*
 * Out-of-line end of the assertion macros: it logs first because abort() never returns.
 */
#include "platform/logging/Assertions.h"

#include <cstdlib>

namespace Quendril {

void releaseAssertFailure(const char* file, const char* function, int line, const char* what)
{
    logWithLocation(LogPriorityError, file, function, line, "%s", what);
    abort();
}

} // namespace Quendril
