// Arithmetic of the big-number library against tables computed with Python
// integers, across the transform and Newton-division thresholds.
#include "BigFloatTables.h"

namespace {

// The rounded table's operations 0 to 3 (4 is the square root).
const bf_binary_op kRoundedOps[] = {bf_sum, bf_difference, bf_product, bf_quotient};

class BigFloatArithmetic : public BigFloatTest {
protected:
    // m x 2^e as a number.
    bf_number *expected(const char *mantissa, long long exponent) { return fromHex(mantissa, exponent); }

    // The sign is compared apart from the value because bf_compare_values takes -0 and +0 as
    // equal. A NaN result fails the first check, since a comparison with NaN gives 2.
    void expectSame(const bf_number *got, const bf_number *want, const std::string &what)
    {
        EXPECT_EQ(bf_compare_values(got, want), 0) << what;
        EXPECT_EQ(got->sign, want->sign) << what;
    }
};

TEST_F(BigFloatArithmetic, ExactSumDifferenceProductMatchTheTables)
{
    // The mode is set without a context, so it stays in force for each product until the next
    // call. Running the whole table in all three modes holds the transform and the plain
    // multiplication to the same fingerprints.
    for (int ntt : {0, 1, 2}) {
        bf_set_ntt_mode(ntt); // automatic, never, always
        for (const ArithmeticCase &c : kArithmeticCases) {
            bf_number *a = operand(c.a), *b = operand(c.b), *r = num();
            std::string what = "limbs " + std::to_string(c.a.limbs) + "x" + std::to_string(c.b.limbs) +
                               " ntt mode " + std::to_string(ntt);
            // At infinite precision nothing is rounded, so the status has to be 0 and the rounding
            // mode passed along has no influence on the result.
            EXPECT_EQ(bf_sum(r, a, b, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0) << what;
            EXPECT_EQ(fingerprint(r), c.sum) << what;
            EXPECT_EQ(bf_difference(r, a, b, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0) << what;
            EXPECT_EQ(fingerprint(r), c.difference) << what;
            EXPECT_EQ(bf_product(r, a, b, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0) << what;
            EXPECT_EQ(fingerprint(r), c.product) << what;
            // In place: r = r x b and the square through one array.
            bf_copy_value(r, a);
            // The result is also the left operand here, so the library must not overwrite limbs of
            // r that it still has to read. The copy above gives r the value of a and leaves a
            // itself untouched.
            bf_product(r, r, b, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            EXPECT_EQ(fingerprint(r), c.product) << what << " in place";
        }
    }
}

// The reference comes from two separate arrays with the transform switched off, and the tested
// call passes one number as result and as both operands in automatic mode. The sizes 99 and 100
// sit on either side of the switch between the two methods.
TEST_F(BigFloatArithmetic, SquaringThroughOneArrayMatchesTheProductOfCopies)
{
    for (int n : {3, 99, 100, 257}) {
        bf_number *a = operand({3, n, 77u + (uint64_t)n, 0}), *b = num(), *want = num();
        bf_copy_value(b, a);
        bf_set_ntt_mode(1);
        // The reference has to be computed first, because the squaring below replaces the value of
        // a.
        bf_product(want, a, b, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        bf_set_ntt_mode(0);
        bf_product(a, a, a, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        EXPECT_EQ(bf_compare_values(a, want), 0) << n << " limbs";
    }
}

// The last argument of bf_divrem rounds the quotient to an integer, while the precision and flags
// before it are infinite and so leave the remainder exact. Status 0 is therefore expected even
// when the division leaves a remainder.
TEST_F(BigFloatArithmetic, DivremMatchesTheTablesInEveryQuotientRounding)
{
    for (const DivremCase &c : kDivremCases) {
        bf_number *a = operand(c.a), *b = operand(c.b), *q = num(), *r = num();
        std::string what = "limbs " + std::to_string(c.a.limbs) + "/" + std::to_string(c.b.limbs) + " mode " +
                           std::to_string(c.mode);
        EXPECT_EQ(bf_divrem(q, r, a, b, BF_PREC_INF, BF_ROUND_TOWARD_ZERO, c.mode), 0) << what;
        Fingerprint fq = fingerprint(q), fr = fingerprint(r);
        EXPECT_EQ(fq, c.quotient) << what;
        EXPECT_EQ(fr, c.remainder) << what;
    }
}

TEST_F(BigFloatArithmetic, NewtonDivisionAgreesWithSchoolbookDivision)
{
    // 200 by 60 limbs goes through the reciprocal; the limb routine with a
    // divisor below the threshold splits the same division into schoolbook steps.
    bf_number *a = operand({3, 200, 5, 0}), *b = operand({0, 60, 6, 0});
    // A dividend of 201 limbs over a divisor of 60 gives 201 - 60 + 1 = 142 quotient limbs. From
    // here on the vector hides the fixture's num() helper, so no further numbers can be created
    // through it in this test.
    std::vector<uint64_t> num(a->limbs, a->limbs + a->length), q1(142), q2(142);
    std::vector<uint64_t> num2 = num;
    // The extra zero limb on top makes the leading 60 limbs smaller than the divisor, whose top
    // bit is set. The highest quotient limb is then 0, which matches q2[141], a limb the loop
    // below never writes.
    num.push_back(0);
    num2.push_back(0);
    // The division works in place: num goes in as the dividend and comes out with the remainder in
    // its low 60 limbs, which the last check compares. That is why num2 was copied before this
    // call.
    ASSERT_EQ(mp_divide_normalised(&ctx, q1.data(), num.data(), 201, b->limbs, 60), 0);
    // Schoolbook: divide 201 limbs in chunks whose quotient stays below 50 limbs.
    for (size_t i = 0; i < 142; i++)
        q2[i] = 0;
    // This is long division with one quotient limb per step, from position 140 down to 0. Each
    // window is the remainder of the step before with one lower dividend limb added beneath it.
    for (int64_t pos = 201 - 61; pos >= 0; pos--) {
        // rem holds the 61-limb window num2[pos .. pos + 60]
        std::vector<uint64_t> w(num2.begin() + pos, num2.begin() + pos + 61), qq(2);
        ASSERT_EQ(mp_divide_normalised(&ctx, qq.data(), w.data(), 61, b->limbs, 60), 0);
        // The upper 60 limbs of the window are a previous remainder and so below the divisor,
        // which means the quotient fits one limb. A nonzero second limb would show that the step
        // before left too large a remainder.
        EXPECT_EQ(qq[1], 0u);
        q2[pos] = qq[0];
        // Writing the window back puts the remainder where the next step reads it. The next window
        // ends at pos + 59, so the top limb written here is not read again.
        std::copy(w.begin(), w.end(), num2.begin() + pos);
    }
    EXPECT_EQ(q1, q2);
    EXPECT_TRUE(std::equal(num.begin(), num.begin() + 60, num2.begin()));
}

TEST_F(BigFloatArithmetic, ReciprocalNeverExceedsTheTrueValue)
{
    // X approximates floor((B^2n - 1) / a) from below: a X < B^2n <= a (X + 8).
    for (uint64_t size : {1, 2, 3, 5, 8, 50, 77, 130}) {
        // Odd sizes take operand kind 0 and even sizes kind 3, so both kinds are covered. The
        // length is then read back from the number, and the buffers follow the limbs it really
        // has.
        bf_number *a = operand({size % 2 ? 0 : 3, (int)size, 100 + size, 0});
        uint64_t n = a->length;
        std::vector<uint64_t> x(n + 1), prod(2 * n + 2, 0);
        ASSERT_EQ(mp_reciprocal(&ctx, x.data(), a->limbs, n), 0);
        mp_multiply_schoolbook(prod.data(), a->limbs, n, x.data(), n + 1);
        // The product of n and n + 1 limbs fills limbs 0 to 2n, and limb 2n counts multiples of
        // B^2n, with B = 2^64. It is zero exactly when a X < B^2n.
        EXPECT_EQ(prod[2 * n], 0u) << n << " limbs: a x X >= B^2n";
        int steps = 0;
        // Adding a once more to the product amounts to raising X by one, so steps ends as the
        // smallest s with a (X + s) >= B^2n. For a = 2^63 and X = 2^65 - 1 the product is 2^128 -
        // 2^63, and one step reaches 2^128. The bound of 9 ends the loop when X is far too small
        // and still makes the check below fail.
        while (prod[2 * n] == 0 && steps < 9) {
            unsigned __int128 carry = 0;
            // The sum runs through limb 2n, past the end of a, so that a carry can reach the limb
            // the loop condition looks at.
            for (uint64_t i = 0; i < 2 * n + 1; i++) {
                carry += (unsigned __int128)prod[i] + (i < n ? a->limbs[i] : 0);
                prod[i] = (uint64_t)carry;
                carry >>= 64;
            }
            steps++;
        }
        EXPECT_LE(steps, 8) << n << " limbs: X too small";
    }
}

TEST_F(BigFloatArithmetic, RoundedOperationsMatchTheTablesInEveryMode)
{
    for (const RoundedCase &c : kRoundedCases) {
        bf_number *a = operand(c.a), *b = operand(c.b, c.shift), *r = num();
        uint32_t flags = (uint32_t)c.mode;
        int status;
        if (c.op < 4) {
            status = kRoundedOps[c.op](r, a, b, c.prec, flags);
        } else {
            // A square root of a negative number would be an invalid operation with a NaN result,
            // so the operand is made positive first. Operand b plays no part in this case.
            a->sign = 0;
            status = bf_sqrt(r, a, c.prec, flags);
        }
        std::string what = "op " + std::to_string(c.op) + " limbs " + std::to_string(c.a.limbs) + "," +
                           std::to_string(c.b.limbs) + " shift " + std::to_string(c.shift) + " prec " +
                           std::to_string(c.prec) + " mode " + std::to_string(c.mode);
        expectSame(r, expected(c.mantissa, c.exponent), what);
        // The inexact bit must agree with the table in both directions: set when rounding changed
        // the value, clear when the result fits the precision. No other status bit may appear.
        EXPECT_EQ((status & BF_STATUS_INEXACT) != 0, c.inexact != 0) << what;
        EXPECT_EQ(status & ~BF_STATUS_INEXACT, 0) << what;
    }
}

TEST_F(BigFloatArithmetic, FaithfulRoundingGivesOneOfTheTwoNeighbours)
{
    for (const RoundedCase &c : kRoundedCases) {
        // The square root has no entry in kRoundedOps, so its rows must be skipped before the
        // index is used. The test chooses its own roundings, so rows that differ only in their
        // mode would repeat the same work.
        if (c.op > 3 || c.mode != BF_ROUND_DOWN)
            continue;
        bf_number *a = operand(c.a), *b = operand(c.b, c.shift), *lo = num(), *hi = num(), *r = num();
        // Rounding down goes toward minus infinity and rounding up toward plus infinity, so lo and
        // hi enclose the exact value for negative results too.
        kRoundedOps[c.op](lo, a, b, c.prec, BF_ROUND_DOWN);
        kRoundedOps[c.op](hi, a, b, c.prec, BF_ROUND_UP);
        int status = kRoundedOps[c.op](r, a, b, c.prec, BF_ROUND_FAITHFUL);
        EXPECT_TRUE(bf_compare_values(r, lo) == 0 || bf_compare_values(r, hi) == 0) << "op " << c.op;
        // The inexact bit is demanded here without consulting the row's own inexact column.
        EXPECT_NE(status & BF_STATUS_INEXACT, 0);
    }
}

TEST_F(BigFloatArithmetic, IntegerSquareRootsMatchTheTables)
{
    for (const SqrtCase &c : kSqrtCases) {
        bf_number *a = operand(c.a), *s = num(), *rem = num();
        int status = bf_integer_sqrt_remainder(s, rem, a);
        EXPECT_EQ(fingerprint(s), c.root) << c.a.limbs << " limbs";
        EXPECT_EQ(fingerprint(rem), c.remainder) << c.a.limbs << " limbs";
        // The status says whether the operand was a perfect square: 10 has root 3 and remainder 1
        // and is inexact, while 9 leaves 0 and gives status 0.
        EXPECT_EQ(status, c.remainder.bits ? BF_STATUS_INEXACT : 0);
    }
}

// The same power is taken through the machine-integer entry point and through the general one with
// the exponent as a number. Both must meet one fingerprint, so the general routine has to give
// exact results for integer exponents.
TEST_F(BigFloatArithmetic, IntegerPowersMatchTheTables)
{
    for (const PowCase &c : kPowCases) {
        bf_number *a = operand(c.a), *r = num(), *r2 = num(), *e = num();
        EXPECT_EQ(bf_pow_ui(r, a, c.e, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0);
        EXPECT_EQ(fingerprint(r), c.result) << c.a.limbs << " limbs ^ " << c.e;
        bf_from_uint64(e, c.e);
        EXPECT_EQ(bf_pow(r2, a, e, BF_PREC_INF, BF_ROUND_TOWARD_ZERO), 0);
        EXPECT_EQ(fingerprint(r2), c.result) << "general power " << c.a.limbs << " limbs ^ " << c.e;
    }
}

TEST_F(BigFloatArithmetic, LogicOperationsMatchTheTables)
{
    for (const LogicCase &c : kLogicCases) {
        bf_number *a = operand(c.a), *b = operand(c.b), *r = num();
        EXPECT_EQ(bf_bitwise_and(r, a, b), 0);
        EXPECT_EQ(fingerprint(r), c.andResult) << c.a.limbs << "&" << c.b.limbs;
        EXPECT_EQ(bf_bitwise_or(r, a, b), 0);
        EXPECT_EQ(fingerprint(r), c.orResult) << c.a.limbs << "|" << c.b.limbs;
        EXPECT_EQ(bf_bitwise_xor(r, a, b), 0);
        EXPECT_EQ(fingerprint(r), c.xorResult) << c.a.limbs << "^" << c.b.limbs;
    }
}

TEST_F(BigFloatArithmetic, TranscendentalFunctionsAreCorrectlyRounded)
{
    for (const TranscendentalCase &c : kTranscendentalCases) {
        bf_number *x = fromInt(c.mantissa), *r = num(), *y = num();
        bf_scale_by_power_of_two(x, c.shift, BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
        uint32_t flags = (uint32_t)c.mode;
        int status;
        if (c.fn == 0) {
            status = bf_log(r, x, c.prec, flags);
        } else if (c.fn == 1) {
            status = bf_exp(r, x, c.prec, flags);
        } else {
            // Function 2 raises x to 3 x 2^-2 = 0.75 and function 3 to -5 x 2^-1 = -2.5. Both
            // exponents are exact in binary, so the only rounding is that of the result.
            bf_from_int64(y, c.fn == 2 ? 3 : -5);
            bf_scale_by_power_of_two(y, -2 + (c.fn == 3), BF_PREC_INF, BF_ROUND_TOWARD_ZERO);
            status = bf_pow(r, x, y, c.prec, flags);
        }
        std::string what = "fn " + std::to_string(c.fn) + " x " + std::to_string(c.mantissa) + "*2^" +
                           std::to_string(c.shift) + " prec " + std::to_string(c.prec) + " mode " +
                           std::to_string(c.mode);
        expectSame(r, fromHex(c.resultMantissa, c.resultExponent), what);
        // The whole status is compared, so each row must be inexact and must not raise overflow,
        // underflow or any other bit.
        EXPECT_EQ(status, BF_STATUS_INEXACT) << what;
    }
}

}

namespace {

class BigFloatIdentities : public BigFloatTest {};

// Division and square root over many size pairs: q b + r = a with |r| < |b|
// and the remainder's sign from a; s^2 <= a < (s + 1)^2.
TEST_F(BigFloatIdentities, DivisionAndRootHoldAcrossSizes)
{
    // The fixed seed makes each run draw the same sizes and operands, so a failure can be
    // repeated.
    uint64_t state = 2026;
    for (int i = 0; i < 120; i++) {
        int nb = 1 + (int)(splitmix(state) % 160);
        // The dividend gets at least as many limbs as the divisor, from 1 up to 419 against at
        // most 160.
        int na = nb + (int)(splitmix(state) % 260);
        // Braced initialisers are evaluated from left to right, so the draws for kind, seed and
        // sign come in a fixed order. As plain function arguments their order would be up to the
        // compiler.
        bf_number *a = operand({(int)(splitmix(state) % 4), na, splitmix(state), (int)(splitmix(state) & 1)});
        bf_number *b = operand({(int)(splitmix(state) % 4), nb, splitmix(state), (int)(splitmix(state) & 1)});
        bf_number *q = num(), *r = num(), *t = num();
        ASSERT_EQ(bf_divrem(q, r, a, b, BF_PREC_INF, 0, BF_ROUND_TOWARD_ZERO), 0);
        bf_product(t, q, b, BF_PREC_INF, 0);
        bf_sum(t, t, r, BF_PREC_INF, 0);
        EXPECT_EQ(bf_compare_values(t, a), 0) << na << "/" << nb;
        EXPECT_LT(bf_compare_magnitudes(r, b), 0) << na << "/" << nb;
        // A zero remainder is exempt from the sign rule, because its sign says nothing about the
        // value.
        EXPECT_TRUE(bf_is_zero(r) || r->sign == a->sign) << na << "/" << nb;

        // The sign is cleared only after the division checks, which still compare against the
        // signed dividend.
        a->sign = 0;
        bf_number *s = num(), *rem = num(), *s1 = num();
        bf_integer_sqrt_remainder(s, rem, a);
        EXPECT_FALSE(rem->sign && !bf_is_zero(rem)) << na << " limbs";
        bf_add_int64(s1, s, 1, BF_PREC_INF, 0);
        bf_product(t, s1, s1, BF_PREC_INF, 0);
        // Together with a remainder that is not negative this pins the root down: for a = 10, s =
        // 3 is right because 16 > 10, while s = 2 would fail with 9.
        EXPECT_GT(bf_compare_values(t, a), 0) << na << " limbs";
    }
}

}
