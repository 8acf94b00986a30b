#include "heap/FreshPages.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

extern "C" {
long __wrap_strtol(const char* text, char** end, int base);
unsigned long __wrap_strtoul(const char* text, char** end, int base);
int __wrap_clock_gettime(clockid_t clock, struct timespec* time);
long __real_strtol(const char* text, char** end, int base);
unsigned long __real_strtoul(const char* text, char** end, int base);
int __real_clock_gettime(clockid_t clock, struct timespec* time);
}

namespace {

using Kestrone::FreshPages;

// The shell's strtol and strtoul give what the C library's give: the value,
// where the reading ended and errno, for the plain decimal texts they read
// themselves and for every other text they hand on (other bases, prefixes,
// overflow, no digits, negative unsigned values).
TEST(CollectorStartCalls, ConversionsReadAsTheLibrary)
{
    struct Case {
        const char* text;
        int base;
    };
    const Case cases[] = {
        { "0", 10 }, { "7", 10 }, { "42 cpu", 10 }, { "  \t\n15", 10 }, { "+8", 10 }, { "-12abc", 10 },
        { "-0", 10 }, { "0012", 10 }, { "123456789012345678", 10 }, { "-123456789012345678", 10 },
        { "1234567890123456789", 10 }, { "9223372036854775807", 10 }, { "9223372036854775808", 10 },
        { "-9223372036854775808", 10 }, { "18446744073709551615", 10 }, { "99999999999999999999999", 10 },
        { "", 10 }, { "   ", 10 }, { "-", 10 }, { "+ 1", 10 }, { "x1", 10 }, { "12.5", 10 },
        { "17", 0 }, { "017", 0 }, { "0x1f", 0 }, { "0", 0 }, { "-017", 0 }, { "ff", 16 }, { "0x10", 16 },
        { "777", 8 }, { "z", 36 }, { "12", 1 }, { "12", 37 },
    };
    for (const Case& test : cases) {
        std::string label = std::string("\"") + test.text + "\" in base " + std::to_string(test.base);
        char* end = nullptr;
        char* expectedEnd = nullptr;
        errno = 0;
        long value = __wrap_strtol(test.text, &end, test.base);
        int error = errno;
        errno = 0;
        long expected = __real_strtol(test.text, &expectedEnd, test.base);
        EXPECT_EQ(value, expected) << label;
        EXPECT_EQ(end, expectedEnd) << label;
        EXPECT_EQ(error, errno) << label;

        errno = 0;
        unsigned long unsignedValue = __wrap_strtoul(test.text, &end, test.base);
        error = errno;
        errno = 0;
        unsigned long unsignedExpected = __real_strtoul(test.text, &expectedEnd, test.base);
        EXPECT_EQ(unsignedValue, unsignedExpected) << label;
        EXPECT_EQ(end, expectedEnd) << label;
        EXPECT_EQ(error, errno) << label;
    }
    // A null end is allowed.
    EXPECT_EQ(__wrap_strtol("-31", nullptr, 10), -31);
    EXPECT_EQ(__wrap_strtoul("31", nullptr, 0), 31u);
}

long long nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// While the engine starts, the clock is read by a system call; after it,
// through the library. Both read the same clock.
TEST(CollectorStartCalls, ClockReadsTheSameClockDuringTheStartAndAfter)
{
    for (bool starting : { true, false }) {
        if (starting)
            FreshPages::begin();
        timespec before {}, during {}, after {};
        ASSERT_EQ(__real_clock_gettime(CLOCK_MONOTONIC, &before), 0);
        ASSERT_EQ(__wrap_clock_gettime(CLOCK_MONOTONIC, &during), 0);
        ASSERT_EQ(__real_clock_gettime(CLOCK_MONOTONIC, &after), 0);
        if (starting)
            FreshPages::end();
        EXPECT_LE(nanoseconds(before), nanoseconds(during)) << starting;
        EXPECT_LE(nanoseconds(during), nanoseconds(after)) << starting;
        errno = 0;
        EXPECT_EQ(__wrap_clock_gettime(static_cast<clockid_t>(-100), &during), -1);
        EXPECT_EQ(errno, EINVAL);
    }
}

} // namespace
