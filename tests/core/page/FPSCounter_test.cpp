// The frame-rate overlay's number: the rate rounded, halves away from zero.
#include "core/page/FPSCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Runs rates through formatRate into a 16-byte buffer. The table sets 59.49 against 59.5 to pin
// the rounding edge, and has NaN and 1e300 come out as "0", so neither a non-number nor a huge
// value reaches the overlay.
TEST(FPSCounter, TheRateIsDrawnRoundedHalvesAwayFromZero)
{
    struct Case {
        double rate;
        const char* text;
    };
    const Case cases[] = {
        { 59.5, "60" },
        { 59.49, "59" },
        { 0, "0" },
        { 0.5, "1" },
        { 120.0, "120" },
        { std::numeric_limits<double>::quiet_NaN(), "0" },
        { 1e300, "0" },
    };
    for (const Case& test : cases) {
        char text[16];
        Quendril::FPSCounter::formatRate(test.rate, text, sizeof(text));
        EXPECT_EQ(std::string(text), test.text) << test.rate;
    }
}

} // namespace
