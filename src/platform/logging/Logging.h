// The engine's log helpers. Every line goes to the platform log with the tag
// "Quendril" and the prefix "<file>: <function>(<line>) > <version>: ".
#pragma once

#include "platform/logging/Version.h"

namespace Quendril {

constexpr const char* kLogTag = "Quendril";

enum LogPriority : int {
    LogPriorityInfo = 4,
    LogPriorityWarn = 5,
    LogPriorityError = 6,
};

// The file name without its directories, as the log prefix shows it.
constexpr const char* sourceBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/')
            base = p + 1;
    }
    return base;
}

// Logs one line with an explicit source location; the macros below fill it
// in from the call site.
void logWithLocation(int priority, const char* file, const char* function, int line,
    const char* format, ...) __attribute__((format(printf, 5, 6)));

// A page's warnings: between startLogPage and the next startLogPage or
// endLogPage, a warning whose text and source line were already logged is
// counted instead of printed again; the end of the page prints one line with
// the counts of those repeated. The page host calls them as a document
// starts loading and as its view ends. Outside a page every line prints.
void startLogPage();
void endLogPage();

} // namespace Quendril

#define QUENDRIL_LOG_AT(priority, ...)                                                          \
    ::Quendril::logWithLocation((priority), ::Quendril::sourceBaseName(__FILE__), __func__, \
        __LINE__, __VA_ARGS__)
#define QUENDRIL_LOG_INFO(...) QUENDRIL_LOG_AT(::Quendril::LogPriorityInfo, __VA_ARGS__)
#define QUENDRIL_LOG_WARN(...) QUENDRIL_LOG_AT(::Quendril::LogPriorityWarn, __VA_ARGS__)
#define QUENDRIL_LOG_ERROR(...) QUENDRIL_LOG_AT(::Quendril::LogPriorityError, __VA_ARGS__)
