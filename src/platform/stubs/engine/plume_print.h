// The platform system log. On the device the platform supplies plume_print;
// here it is a small stand-in that writes one line per call to standard error
// and can hand every line to a sink instead (tests capture log texts so).
// Standard error gets the lines at or above VEXA_LOG_PRIORITY (a number, or
// verbose, debug, info, warn, error, fatal; warnings and above when unset);
// a sink gets every line.
#pragma once

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

// Priorities the engine uses.
enum {
    PLUME_PRIORITY_INFO = 4,
    PLUME_PRIORITY_WARN = 5,
    PLUME_PRIORITY_ERROR = 6,
};

int plume_print(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int plume_vprint(int priority, const char* tag, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Receives each formatted line (without a trailing newline) instead of
// standard error while installed. Pass null to go back to standard error.
typedef void (*plume_sink)(int priority, const char* tag, const char* message, void* data);
void plume_set_sink(plume_sink sink, void* data);

#ifdef __cplusplus
}
#endif
