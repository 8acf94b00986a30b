// The shell's strtol, strtoul and clock_gettime (the link wraps them, see
// CMakeLists.txt). The collector's start is the only caller of these in a
// short script's run: it reads the processor count from /proc/stat and the
// C library's version number with the first two, and notes its start time
// with the third. The kernel maps a library's code in 64 KiB runs around
// each page touched, and the C library's conversions and its clock lie
// apart from the rest of what a run calls, so those few calls kept up to
// two more such runs resident. Plain decimal texts are read here; any other
// text (another base, a 0x or octal prefix, more digits than certainly fit,
// a negative unsigned value, no digits) goes to the library's own function,
// as does the clock once the engine has started (its clock is read in the
// process's own memory, without a system call).
#include "heap/FreshPages.h"

#include <cstdint>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {

long __real_strtol(const char* text, char** end, int base);
unsigned long __real_strtoul(const char* text, char** end, int base);
int __real_clock_gettime(clockid_t clock, struct timespec* time);

}

namespace {

// Reads [spaces][sign]digits in base 10 (base 0 takes it too, unless the
// digits start with 0, which may be a prefix): answers false, leaving the
// text to the library, for anything else or past 18 digits (which always
// fit in 63 bits).
bool readPlainDecimal(const char* text, int base, bool& negative, uint64_t& value, const char*& end)
{
    if (base != 10 && base != 0)
        return false;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    if (*p < '0' || *p > '9' || (base == 0 && *p == '0'))
        return false;
    value = 0;
    for (int digits = 0; *p >= '0' && *p <= '9'; p++) {
        if (++digits > 18)
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    end = p;
    return true;
}

} // namespace

extern "C" {

long __wrap_strtol(const char* text, char** end, int base)
{
    bool negative;
    uint64_t value;
    const char* after;
    if (!readPlainDecimal(text, base, negative, value, after))
        return __real_strtol(text, end, base);
    if (end)
        *end = const_cast<char*>(after);
    long magnitude = static_cast<long>(value);
    return negative ? -magnitude : magnitude;
}

unsigned long __wrap_strtoul(const char* text, char** end, int base)
{
    bool negative;
    uint64_t value;
    const char* after;
    if (!readPlainDecimal(text, base, negative, value, after) || negative)
        return __real_strtoul(text, end, base);
    if (end)
        *end = const_cast<char*>(after);
    return value;
}

int __wrap_clock_gettime(clockid_t clock, struct timespec* time)
{
    if (Kestrone::FreshPages::isActive())
        return static_cast<int>(syscall(SYS_clock_gettime, clock, time));
    return __real_clock_gettime(clock, time);
}
}
