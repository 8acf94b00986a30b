// Text conversions of the big-number library: every radix against the
// Python tables, prefixes and special words, layouts, and decimal numbers.
#include "BigFloatTables.h"

namespace {

class BigFloatText : public BigFloatTest {
protected:
    // A failed conversion becomes a text that matches no expectation instead of a crash. The text
    // is copied by its reported length and given back through the context, or TearDown() would
    // count it as a live block.
    std::string format(const bf_number *a, int radix, limb_t prec, uint32_t flags)
    {
        size_t len = 0;
        char *t = bf_to_text(&len, a, radix, prec, flags);
        if (!t)
            return "<null>";
        std::string s(t, len);
        bf_free_text(&ctx, t);
        return s;
    }

    // FNV-1a with 64 bits: the byte is mixed in before the multiplication, and the order decides
    // the value the tables hold. Reading bytes as unsigned keeps a high byte from being
    // sign-extended.
    static uint64_t fnv(const std::string &s)
    {
        uint64_t h = 0xCBF29CE484222325ull;
        for (unsigned char c : s) {
            h ^= c;
            h *= 0x100000001B3ull;
        }
        return h;
    }
};

TEST_F(BigFloatText, IntegersFormatAndParseInEveryRadix)
{
    for (const TextCase &c : kTextCases) {
        bf_number *a = operand(c.a), *back = num();
        // With the fraction layout and no digits after the point, an integer prints without a
        // point. Length and hash replace the full text in the table, and the first 80 characters
        // are shown on a mismatch.
        std::string text = format(a, c.radix, 0, BF_FORMAT_FRACTION | BF_ROUND_TOWARD_ZERO);
        std::string what = "radix " + std::to_string(c.radix) + " limbs " + std::to_string(c.a.limbs);
        EXPECT_EQ(text.size(), c.length) << what;
        EXPECT_EQ(fnv(text), c.hash) << what << ": " << text.substr(0, 80);
        const char *end = nullptr;
        EXPECT_EQ(bf_from_text(back, text.c_str(), &end, c.radix, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0) << what;
        // The end pointer must reach the terminator: a parser that stopped early could otherwise
        // go unnoticed until the value comparison.
        EXPECT_EQ(end, text.c_str() + text.size()) << what;
        EXPECT_EQ(bf_compare_values(back, a), 0) << what;
    }
}

TEST_F(BigFloatText, DecimalTextRoundsLikeDoubles)
{
    for (const DecimalTextCase &c : kDecimalTextCases) {
        bf_number *r = num();
        // Subnormals and the exponent range of a double are applied while parsing, so the text is
        // rounded once, to the bits a double of that size really has. Rounding to 53 bits first
        // and again in bf_to_double() could change the last bit of a tiny value.
        bf_from_text(r, c.text, nullptr, 10, 53,
                     BF_ROUND_NEAREST_EVEN | BF_SUBNORMALS | BF_EXP_CODE(BF_EXP_CODE_DOUBLE));
        double d = 0;
        bf_to_double(r, &d, BF_ROUND_NEAREST_EVEN);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // Bits are compared rather than values, which also tells -0 from 0.
        EXPECT_EQ(bits, c.bits) << c.text;
        bf_number *x = num();
        // Printing starts from the table's own bits, so a parsing error above does not disturb
        // this half.
        std::memcpy(&d, &c.bits, 8);
        bf_from_double(x, d);
        EXPECT_EQ(format(x, 10, c.prec, BF_FORMAT_FRACTION | BF_ROUND_NEAREST_EVEN), c.fixed) << c.text;
    }
}

TEST_F(BigFloatText, ParsingHandlesPrefixesWordsAndErrors)
{
    // Radix 0 lets the prefix choose the radix, and consumed shows where the parser stopped:
    // "-00123x" ends before the x after 6 characters, "Infinity" after its first 3. An @ exponent
    // counts in the radix, so ff@1 is 0xff x 16 = 0xff0, while p counts in powers of two, so 1p4
    // is 16.
    struct Case {
        const char *text;
        int radix;
        uint32_t flags;
        const char *value; // hex, "nan", "inf", "-inf"
        size_t consumed;
        int status;
    } cases[] = {
        {"0x1F", 0, 0, "1f", 4, 0},
        {"0x1F", 0, BF_TEXT_NO_HEX, "0", 1, 0},
        {"0b101", 0, BF_TEXT_BIN_OCT, "5", 5, 0},
        {"0b101", 0, 0, "0", 1, 0},
        {"0o17", 0, BF_TEXT_BIN_OCT, "f", 4, 0},
        {"0x", 0, 0, "nan", 2, 0},
        {"-", 10, 0, "nan", 1, 0},
        {"Infinity", 10, 0, "inf", 3, 0},
        {"-inf", 10, 0, "-inf", 4, 0},
        {"NaN", 10, 0, "nan", 3, 0},
        {"nan", 10, BF_TEXT_NO_NAN_INF, "nan", 0, 0},
        {"123", 10, 0, "7b", 3, 0},
        {"-00123x", 10, 0, "-7b", 6, 0},
        {"zz", 36, 0, "50f", 2, 0},
        {"1e3", 10, 0, "3e8", 3, 0},
        {"ff@1", 16, 0, "ff0", 4, 0},
        {"1p4", 16, 0, "10", 3, 0},
        {"1e99999999999999999999", 10, 0, "inf", 22, BF_STATUS_OVERFLOW | BF_STATUS_INEXACT},
        {"1e-99999999999999999999", 10, 0, "0", 23, BF_STATUS_UNDERFLOW | BF_STATUS_INEXACT},
        {"12.5e1", 10, 0, "7d", 6, 0},
        {"1.8", 16, 0, "18", 3, 0}, // 1.5 x 16
    };
    for (const Case &c : cases) {
        bf_number *r = num();
        const char *end = nullptr;
        int status = bf_from_text(r, c.text, &end, c.radix, BF_PREC_INF, BF_ROUND_TOWARD_ZERO | c.flags);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ((size_t)(end - c.text), c.consumed) << c.text;
        std::string v = c.value;
        if (v == "nan") {
            EXPECT_TRUE(bf_is_nan(r)) << c.text;
        } else if (v == "inf" || v == "-inf") {
            // Infinity is told by its reserved exponent, and the sign is held apart from it.
            EXPECT_EQ(r->exponent, BF_EXP_INF) << c.text;
            EXPECT_EQ(r->sign, v[0] == '-') << c.text;
        } else if (std::string(c.text) == "1.8") {
            // 1.8 in radix 16 is 1 + 8/16 = 1.5. fromHex() reads integers only, so the expected
            // number is built as 3 x 2^-1.
            bf_number *want = fromInt(3);
            bf_scale_by_power_of_two(want, -1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            EXPECT_EQ(bf_compare_values(r, want), 0) << c.text;
        } else {
            EXPECT_EQ(bf_compare_values(r, fromHex(c.value)), 0) << c.text;
        }
    }
}

TEST_F(BigFloatText, FractionsAndExponentsRoundAtThePrecision)
{
    // 0.1 at 53 bits is the double 0.1; 1/3 in radix 3 is exact at any precision.
    bf_number *r = num();
    EXPECT_EQ(bf_from_text(r, "0.1", nullptr, 10, 53, BF_ROUND_NEAREST_EVEN), BF_STATUS_INEXACT);
    double d = 0;
    bf_to_double(r, &d, BF_ROUND_NEAREST_EVEN);
    EXPECT_EQ(d, 0.1);
    // These 23 digits need more than one limb, and the negative exponent then divides them.
    EXPECT_EQ(bf_from_text(r, "12345678901234567890123e-3", nullptr, 10, 53, BF_ROUND_NEAREST_EVEN),
              BF_STATUS_INEXACT);
    bf_to_double(r, &d, BF_ROUND_NEAREST_EVEN);
    EXPECT_EQ(d, 12345678901234567890.123);
    // Far below the range of a double, yet only inexact: without an exponent range in the flags
    // nothing underflows.
    EXPECT_EQ(bf_from_text(r, "1e-400", nullptr, 10, 53, BF_ROUND_NEAREST_EVEN), BF_STATUS_INEXACT);
    slimb_t e = 0;
    // With this flag the power of ten is handed back in e instead of being multiplied in, so
    // nothing is rounded and the status is 0.
    EXPECT_EQ(bf_atof_internal(r, &e, "1.25e7", nullptr, 10, 53, BF_TEXT_RETURN_EXPONENT, 0), 0);
    // Mantissa 1.25 padded to a 19-digit limb: 1250000000000000000 x 10^(7 - 18).
    EXPECT_EQ(e, 7 - 18);
}

TEST_F(BigFloatText, LayoutsPrefixesAndSpecialValues)
{
    bf_number *v255 = fromInt(255), *m255 = fromInt(-255), *zero = fromInt(0), *two70 = fromInt(1),
              *inf = num(), *ninf = num(), *nan = num(), *onehalf = fromInt(3), *e21 = num(),
              *small = fromInt(1);
    bf_scale_by_power_of_two(two70, 70, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    bf_scale_by_power_of_two(onehalf, -1, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    bf_scale_by_power_of_two(small, -20, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
    bf_make_infinity(inf, 0);
    bf_make_infinity(ninf, 1);
    bf_make_nan(nan);
    bf_from_text(e21, "1e21", nullptr, 10, 53, BF_ROUND_NEAREST_EVEN);
    const uint32_t frac = BF_FORMAT_FRACTION | BF_ROUND_TOWARD_ZERO;
    // What prec counts depends on the layout: digits after the point for the fraction layout,
    // significant digits for the fixed one. 255 at two digits is the tie 2.55 and becomes 2.6; at
    // one hex digit 0xff carries into 0x100, printed as 1p+8. The script flag adds the plus sign
    // to exponents and spells Infinity in full.
    struct Case {
        const bf_number *a;
        int radix;
        limb_t prec;
        uint32_t flags;
        const char *text;
    } cases[] = {
        {v255, 16, 0, frac, "ff"},
        {v255, 16, 0, frac | BF_FORMAT_PREFIX, "0xff"},
        {v255, 2, 0, frac | BF_FORMAT_PREFIX, "0b11111111"},
        {m255, 10, 0, frac, "-255"},
        {m255, 2, 0, frac, "-11111111"},
        {zero, 10, 0, frac, "0"},
        {zero, 10, 2, frac, "0.00"},
        {two70, 10, 0, frac, "1180591620717411303424"},
        {onehalf, 10, 2, BF_FORMAT_FRACTION, "1.50"},
        {onehalf, 16, 3, BF_FORMAT_FRACTION, "1.800"},
        {onehalf, 10, 53, BF_FORMAT_FREE_MIN | BF_FORMAT_SCRIPT, "1.5"},
        {e21, 10, 53, BF_FORMAT_FREE_MIN | BF_FORMAT_SCRIPT, "1e+21"},
        {onehalf, 10, 53, BF_FORMAT_FREE, "1.5"},
        {v255, 10, 5, BF_FORMAT_FIXED, "255.00"},
        {v255, 10, 3, BF_FORMAT_FIXED, "255"},
        {v255, 10, 2, BF_FORMAT_FIXED | BF_FORMAT_SCRIPT, "2.6e+2"},
        {v255, 10, 2, BF_FORMAT_FIXED | BF_FORMAT_FORCE_EXPONENT, "2.6e2"},
        {v255, 16, 1, BF_FORMAT_FIXED | BF_FORMAT_FORCE_EXPONENT | BF_FORMAT_SCRIPT, "1p+8"},
        {small, 10, 53, BF_FORMAT_FREE_MIN, "9.5367431640625e-7"},
        {small, 2, 0, BF_FORMAT_FREE, "1p-20"},
        {inf, 10, 0, frac | BF_FORMAT_SCRIPT, "Infinity"},
        {inf, 10, 0, frac, "Inf"},
        {ninf, 10, 0, frac | BF_FORMAT_SCRIPT, "-Infinity"},
        {nan, 10, 0, frac, "NaN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(c.a, c.radix, c.prec, c.flags), c.text) << c.text;
}

TEST_F(BigFloatText, DecimalNumbersRoundDigitExactly)
{
    // Sets limb and exponent as given, without normalising, so the tests below choose the exact
    // state the rounding code starts from.
    auto dec = [&](limb_t limb, slimb_t exponent) {
        bf_number *r = num();
        bf_resize_limbs(r, 1);
        r->limbs[0] = limb;
        r->exponent = exponent;
        return r;
    };
    // A decimal limb holds 19 digits and the top one must not be zero. Moving 5 up by 18 places
    // gives 5 x 10^18, and the exponent falls from 0 to -18 to keep the value.
    bf_number *five = dec(5, 0);
    EXPECT_EQ(bfdec_renormalise(five, BF_PREC_INF, 0), 0);
    EXPECT_EQ(five->limbs[0], 5000000000000000000ull);
    EXPECT_EQ(five->exponent, -18);
    // Rounding to two digits: 1.25 is a tie, giving 1.2 to even and 1.3 away from zero. 9.95
    // rounds up through all its digits, so the limb restarts at 1 and the exponent grows by one.
    struct Case {
        limb_t limb;
        int mode;
        limb_t want;
        slimb_t exponent;
    } cases[] = {
        {1250000000000000000ull, BF_ROUND_NEAREST_EVEN, 1200000000000000000ull, 0},
        {1250000000000000000ull, BF_ROUND_NEAREST_AWAY, 1300000000000000000ull, 0},
        {9950000000000000000ull, BF_ROUND_NEAREST_EVEN, 1000000000000000000ull, 1},
    };
    for (const Case &c : cases) {
        bf_number *r = dec(c.limb, 0);
        EXPECT_EQ(__bfdec_round(r, 2, c.mode, 1), BF_STATUS_INEXACT);
        ASSERT_EQ(r->length, 1u);
        EXPECT_EQ(r->limbs[0], c.want);
        EXPECT_EQ(r->exponent, c.exponent);
    }
    limb_t one[1] = {9999999999999999999ull}, out[1];
    // Shifting 19 nines right by one digit returns the 9 that falls out, and the 0 passed last
    // comes in at the top.
    EXPECT_EQ(mp_shr_dec(out, one, 1, 1, 0), 9u);
    EXPECT_EQ(out[0], 999999999999999999ull);
    limb_t two[2] = {1234, 7};
    // Digits count from the least significant, 19 to a limb: position 19 is the lowest digit of
    // the second limb, 7, and position 2 of 1234 is 2.
    EXPECT_EQ(mp_decimal_digit_at(two, 2, 19), 7);
    EXPECT_EQ(mp_decimal_digit_at(two, 2, 2), 2);

    // The decimal modes of the parser and formatter.
    bf_number *d = num();
    // In decimal mode the precision counts digits: -1234.56 at four digits is -1235. Both texts
    // printed below start from that rounded number, so the second pads with zeros and does not
    // bring back .56.
    EXPECT_EQ(bf_atof_internal(d, nullptr, "-12.3456e2", nullptr, 10, 4, BF_ROUND_NEAREST_EVEN, 1),
              BF_STATUS_INEXACT);
    size_t len = 0;
    char *t = bf_ftoa_internal(&len, d, 10, 0, BF_FORMAT_FREE, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "-1235");
    bf_free_text(&ctx, t);
    t = bf_ftoa_internal(&len, d, 10, 2, BF_FORMAT_FRACTION, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "-1235.00");
    bf_free_text(&ctx, t);
}

}
