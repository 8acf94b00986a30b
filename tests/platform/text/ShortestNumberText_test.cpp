/*
 * Checks that floats and doubles are written in plain decimal notation, with enough digits to read
 * back as the same value. Rows compare the exact text first and then parse it with the C library
 * at the width of the input.
 */
#include "platform/text/ShortestNumberText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

using Quendril::shortestNumberText;

namespace {

TEST(ShortestNumberText, ReadsBackWithoutExponent)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        { 1.25f, "1.25" }, { 10.55f, "10.55" }, { 1234567.5f, "1234567.5" }, { 0.1f, "0.1" }, { 1e6f, "1000000" },
        { 0.000001f, "0.000001" }, { -2.5f, "-2.5" }, { 0.0f, "0" }, { -0.0f, "0" }, { 16777216.0f, "16777216" },
        { 3.4e38f, "340000000000000000000000000000000000000" },
        { std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001" },
        { infinity, "inf" }, { -infinity, "-inf" }, { std::numeric_limits<float>::quiet_NaN(), "nan" },
    };
    for (const Case& c : cases) {
        std::string text = shortestNumberText(c.value);
        EXPECT_EQ(text, c.text) << c.text;
        // NaN is unequal to itself, so the first condition skips it; the infinities are skipped
        // too. -0 stays in: its text "0" reads back as +0, which compares equal.
        if (c.value == c.value && c.value != infinity && c.value != -infinity) {
            EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value) << c.text;
        }
    }
    // Doubles keep their own digits; the extremes fit.
    EXPECT_EQ(shortestNumberText(0.1), "0.1");
    EXPECT_EQ(shortestNumberText(1.0 / 3), "0.3333333333333333");
    // Without an exponent the largest double takes 309 digits and the smallest 324 decimal places.
    for (double extreme : { std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
             std::numeric_limits<double>::denorm_min() }) {
        std::string text = shortestNumberText(extreme);
        EXPECT_EQ(text.find('e'), std::string::npos);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), extreme) << text;
    }
}

} // namespace
