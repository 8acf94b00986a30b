/*
 * Checks how doubles and 64-bit integers are turned into text. Fixed tables pin known strings,
 * while randomized tests compare the text with a result computed independently here or parse it
 * back to a double. Radix tests go through radixText, whose output is checked against exactBinary
 * in radix 2 and against strtod or readBack in other radixes. The generators have fixed seeds, so
 * a failing value comes up again on the next run.
 */
#include "runtime/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace {

using Kestrone::NumberText;

std::string radixText(double x, unsigned radix)
{
    // The buffer is reused by each call, so the text is handed out as an owned std::string that a
    // later call cannot overwrite.
    static char buffer[NumberText::radixBufferSize];
    return NumberText::toRadixText(buffer, radix, x);
}

// The exact binary digits of a finite double: in radix 2 every digit is
// needed to identify the value, so this is also the shortest text.
std::string exactBinary(double x)
{
    // Negative zero is not less than zero, so it gets no sign here, matching the "0" expected of
    // the converter.
    std::string sign = x < 0 ? "-" : "";
    x = std::fabs(x);
    double integer = std::floor(x);
    double fraction = x - integer;
    std::string integerDigits;
    // The lowest bit goes to the front each round: 6 gives 0, then 1, then 1, hence "110". Testing
    // at the end lets a zero integer part still yield "0".
    do {
        integerDigits.insert(integerDigits.begin(), std::fmod(integer, 2) == 1 ? '1' : '0');
        integer = std::floor(integer / 2);
    } while (integer != 0);
    std::string fractionDigits;
    // Doubling and subtracting 1 are exact on a binary fraction, so the loop ends once the last
    // set bit is out: 0.625 gives 1, 0, 1 and leaves 0.
    while (fraction != 0) {
        fraction *= 2;
        fractionDigits.push_back(fraction >= 1 ? '1' : '0');
        if (fraction >= 1)
            fraction -= 1;
    }
    return sign + integerDigits + (fractionDigits.empty() ? "" : "." + fractionDigits);
}

// Reads a radix text back with more precision than a double holds.
double readBack(const std::string& text, unsigned radix)
{
    long double value = 0;
    size_t index = 0;
    bool negative = text[0] == '-';
    if (negative)
        index++;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (; index < text.size() && text[index] != '.'; index++)
        value = value * radix + digit(text[index]);
    long double scale = 1;
    // The increment steps over the point. Without a point, index already equals the size and moves
    // past it, so the loop does not run.
    for (index++; index < text.size(); index++) {
        scale /= radix;
        value += digit(text[index]) * scale;
    }
    return static_cast<double>(negative ? -value : value);
}

TEST(NumberTextTest, RadixTextOfTheUsualCases)
{
    // The hexadecimal literals fix the exact double under test, with no decimal rounding in
    // between. The last case is 1 - 2^-53, which is why its text has 53 ones.
    struct Case {
        double x;
        unsigned radix;
        const char* expected;
    } cases[] = {
        { 255.5, 16, "ff.8" },
        { -255.5, 16, "-ff.8" },
        { 0.5, 2, "0.1" },
        { 255, 16, "ff" },
        { -255, 2, "-11111111" },
        { -0.0, 2, "0" },
        { 0, 36, "0" },
        { 35, 36, "z" },
        { std::nan(""), 2, "NaN" },
        { std::numeric_limits<double>::infinity(), 16, "Infinity" },
        { -std::numeric_limits<double>::infinity(), 16, "-Infinity" },
        { 0.1, 10, "0.1" },
        { 1e21, 10, "1e+21" },
        { 0.1, 2, "0.0001100110011001100110011001100110011001100110011001101" },
        { -9223372036854775808.0, 16, "-8000000000000000" },
        { 9223372036854774784.0, 16, "7ffffffffffffc00" },
        // Rounding carries through the highest digits into the integer part.
        // Shortest texts checked exactly against the digits' rational value.
        { 0x1.2dc10e1dffd0bp+6, 3, "2210.1022112001210010102210102222" },
        { 0x1.40a2d5bcd40d1p+12, 3, "21001000.01121001111021011201202111" },
        { 0x1.5e93568dfd6efp-6, 7, "0.010224246411102125215" },
        { 0x1.8a36454e04d8bp-7, 36, "0.0flag03rtegp" },
        { 0.9999999999999999, 2, "0.11111111111111111111111111111111111111111111111111111" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(radixText(c.x, c.radix), c.expected) << c.x << " in radix " << c.radix;
}

TEST(NumberTextTest, LargeIntegralValuesAreExact)
{
    EXPECT_EQ(radixText(std::ldexp(1, 63), 2), "1" + std::string(63, '0'));
    EXPECT_EQ(radixText(std::ldexp(1, 64), 2), "1" + std::string(64, '0'));
    // 2^100 is 16^25, hence a one and 25 zeros.
    EXPECT_EQ(radixText(-std::ldexp(1, 100), 16), "-1" + std::string(25, '0'));
    std::string largest = radixText(std::numeric_limits<double>::max(), 2);
    // The largest double is (2^53 - 1) * 2^971: 53 ones, then 971 zeros. With a minus sign that
    // makes 1025 characters.
    EXPECT_EQ(largest, std::string(53, '1') + std::string(971, '0'));
    EXPECT_EQ(radixText(-std::numeric_limits<double>::max(), 2).size(), 1025u);
    EXPECT_EQ(radixText(std::ldexp(1, 70) + std::ldexp(1, 18), 36), "6x5kxtvuwirgu8");
}

TEST(NumberTextTest, SmallestSubnormalFitsTheBuffer)
{
    double smallest = std::numeric_limits<double>::denorm_min();
    // The smallest subnormal is 2^-1074, so its single one stands at the 1074th place after the
    // point.
    EXPECT_EQ(radixText(smallest, 2), "0." + std::string(1073, '0') + "1");
    EXPECT_EQ(radixText(-smallest, 2), "-0." + std::string(1073, '0') + "1");
    std::string ternary = radixText(smallest, 3);
    EXPECT_EQ(ternary.substr(0, 2), "0.");
    // Strictly less, so that a terminating null fits as well.
    EXPECT_LT(ternary.size(), NumberText::radixBufferSize);
}

TEST(NumberTextTest, BinaryTextIsTheExactExpansion)
{
    std::mt19937_64 random(20261212);
    for (int round = 0; round < 2000; round++) {
        uint64_t bits = random();
        // Exponents across the whole range, biased towards values with
        // fractions.
        bits = (bits & ~(uint64_t(0x7ff) << 52)) | (uint64_t(random() % 1100) << 52);
        double x;
        memcpy(&x, &bits, sizeof x);
        ASSERT_EQ(radixText(x, 2), exactBinary(x)) << x;
    }
}

TEST(NumberTextTest, TextReadsBackAsTheSameDouble)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (unsigned radix : { 3u, 5u, 7u, 16u, 31u, 36u }) {
        for (int round = 0; round < 500; round++) {
            // The power of ten runs from -4 to 7, which mixes small fractions with values of
            // several integer digits.
            double x = unit(random) * std::pow(10.0, static_cast<int>(random() % 12) - 4);
            if (round & 1)
                x = -x;
            std::string text = radixText(x, radix);
            if (radix == 16) {
                // The C library reads hexadecimal fractions with correct rounding.
                std::string hex = text[0] == '-' ? "-0x" + text.substr(1) : "0x" + text;
                ASSERT_EQ(std::strtod(hex.c_str(), nullptr), x) << text;
            } else {
                // Reading back in long double can be a unit off near ties.
                ASSERT_LE(std::fabs(readBack(text, radix) - x), std::fabs(std::nextafter(x, 0.0) - x))
                    << text << " in radix " << radix;
            }
            // Shortest: one digit less no longer identifies the value.
            size_t point = text.find('.');
            // At least two fraction digits are required, so that dropping one still leaves a digit
            // after the point. Only radix 16 is tested because strtod can judge the shortened text
            // exactly.
            if (point != std::string::npos && text.size() > point + 2 && radix == 16) {
                std::string shorter = text.substr(0, text.size() - 1);
                std::string hex = shorter[0] == '-' ? "-0x" + shorter.substr(1) : "0x" + shorter;
                EXPECT_NE(std::strtod(hex.c_str(), nullptr), x) << text;
            }
        }
    }
}

TEST(NumberTextTest, IntegerToRadixText)
{
    // 64 binary digits of the largest value and the terminating null.
    char buffer[65];
    EXPECT_EQ(NumberText::integerToRadixText(0, buffer, 2), 1u);
    EXPECT_STREQ(buffer, "0");
    EXPECT_EQ(NumberText::integerToRadixText(UINT64_MAX, buffer, 2), 64u);
    EXPECT_EQ(std::string(buffer), std::string(64, '1'));
    NumberText::integerToRadixText(UINT64_MAX, buffer, 36);
    EXPECT_STREQ(buffer, "3w5e11264sgsf");
}

TEST(NumberTextTest, DecimalNotations)
{
    char buffer[NumberText::notationBufferSize];
    // The conversions return the length written. The call finishes before the string constructor
    // reads the buffer, so the text is in place by then.
    auto fixed = [&](double x, int digits) { return std::string(buffer, NumberText::toFixed(x, digits, buffer)); };
    auto exponential
        = [&](double x, int digits) { return std::string(buffer, NumberText::toExponential(x, digits, buffer)); };
    auto precision
        = [&](double x, int digits) { return std::string(buffer, NumberText::toPrecision(x, digits, buffer)); };
    // The double nearest 1.005 lies slightly below it, so it rounds down; 1.45 behaves the same.
    // The exact ties 0.5 and -1.5 round away from zero.
    EXPECT_EQ(fixed(1.005, 2), "1.00");
    EXPECT_EQ(fixed(-0.0, 2), "0.00");
    EXPECT_EQ(fixed(1.45, 1), "1.4");
    EXPECT_EQ(fixed(0.5, 0), "1");
    EXPECT_EQ(fixed(-1.5, 0), "-2");
    EXPECT_EQ(fixed(123.456, 100).size(), 104u);
    // A sign, 21 integer digits, the point and 100 decimals make 123.
    EXPECT_EQ(fixed(-9.99e20, 100).size(), 123u);
    EXPECT_EQ(exponential(123456, 2), "1.23e+5");
    // A digit count of -1 asks for as many digits as the value needs.
    EXPECT_EQ(exponential(1.5e-7, -1), "1.5e-7");
    EXPECT_EQ(exponential(0, 0), "0e+0");
    EXPECT_EQ(exponential(-1e21, -1), "-1e+21");
    EXPECT_EQ(exponential(1, 100).size(), 105u);
    // Precision counts significant digits, so leading zeros are free: 0.000001 stays in plain
    // notation, while 1e-7 turns exponential. So does 123456 with 2 digits, as its integer part is
    // longer than the precision.
    EXPECT_EQ(precision(0.000001, 2), "0.0000010");
    EXPECT_EQ(precision(123.456, 4), "123.5");
    EXPECT_EQ(precision(1e-7, 1), "1e-7");
    EXPECT_EQ(precision(123456, 2), "1.2e+5");
    EXPECT_EQ(precision(-0.0, 3), "0.00");
    // Sign, leading digit, point, 99 decimals and "e+308" add up to 107.
    EXPECT_EQ(precision(-1.7976931348623157e308, 100).size(), 107u);
}

} // namespace
