// The operators on BigInt operands: results, the errors of the operators
// themselves, and BigInts met by numbers and strings.
#include "ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class BigIntOperators : public KestroneTest::ScriptExecution {
};

// Quotients drop their fraction toward zero and a remainder takes the sign of the dividend: 7n /
// -2n is -3 with 7n % -2n at 1, while -7n % 2n is -1. A right shift floors instead, so -5n >> 1n
// is -3 and -1n stays -1 for any count. A negative count shifts the other way, which makes 1n <<
// -1n equal to 0.
TEST_F(BigIntOperators, ArithmeticTruncatesAndShiftsRoundTowardMinusInfinity)
{
    // Negative operands act as endless two's complement, so -6n & 0xffn is 256 - 6 = 250. The
    // large product is checked through (x + 1)(x - 1) = x * x - 1 with x = 2n ** 6400n, which
    // needs no long literal.
    static const Case cases[] = {
        { "`${7n / -2n} ${7n % -2n} ${-7n % 2n} ${-5n >> 1n} ${1n << -1n} ${~5n} ${5n >> 1n} ${-1n >> 5n}`",
            "-3 1 -1 -3 0 -6 2 -1" },
        { "-1n >> 1n", "-1" },
        { "5n << 64n", "92233720368547758080" },
        { "5n & -2n", "4" },
        { "`${5n | 2n} ${5n ^ 1n} ${-6n & 0xffn} ${-1n | 1n} ${-8n ^ 3n}`", "7 4 250 -1 -5" },
        { "1n >> 100000n", "0" },
        { "-1n >> 100000n", "-1" },
        { "1n << -100000n", "0" },
        { "`${2n ** 0n} ${0n ** 0n} ${(-2n) ** 3n} ${2n ** 64n}`", "1 1 -8 18446744073709551616" },
        { "10n ** 30n / 3n", "333333333333333333333333333333" },
        { "(2n ** 6400n + 1n) * (2n ** 6400n - 1n) === 2n ** 12800n - 1n", "true" },
        { "(2n ** 10000n).toString().length", "3011" },
        { "0x1Fn + 0o17n + 0b101n + 1_000n", "1051" },
        { "-(0n) === 0n && -0n === 0n", "true" },
        { "-(2n ** 63n)", "-9223372036854775808" },
        { "1n + 'a' + 2n", "1a2" },
        { "typeof 1n", "bigint" },
        { "`${!0n} ${!1n} ${0n ? 1 : 2}`", "true false 2" },
    };
    expectAll(cases, std::size(cases));
}

// Compound assignments are traced by hand: c goes 3, 5, 125 and then 62, because 125 >> 1 drops
// the last bit, and d.v goes 1, 2, 20.
TEST_F(BigIntOperators, UpdateAndCompoundAssignmentKeepBigInts)
{
    static const Case cases[] = {
        { "let a = 1n; let old = a++; `${old} ${a}`", "1 2" },
        { "let b = 5n; `${--b} ${b}`", "4 4" },
        { "let c = 3n; c += 2n; c **= 3n; c >>= 1n; c", "62" },
        { "let d = { v: 1n }; d.v++; d.v *= 10n; d.v", "20" },
        { "var e = 2n ** 70n; e--; e", "1180591620717411303423" },
        { "let s = ''; for (let i = 0n; i < 3n; i++) s += i; s", "012" },
        { "1n + { valueOf() { return 2n; } }", "3" },
        // Literals of compiled function bodies and eval code stay alive with
        // their code (the collector stress run checks it).
        { "function f() { return 10n ** 20n + 0xffffffffffffffffffffn; } let t = 0n;"
          " for (let i = 0; i < 300; i++) t += f(); t",
            "362707745884388752411852500" },
        { "eval('123456789012345678901234567890n * 2n')", "246913578024691357802469135780" },
    };
    expectAll(cases, std::size(cases));
}

// The huge shifts and powers must fail with a RangeError rather than try to build the number. 1n
// >> -(2n ** 40n) is a left shift by 2 ** 40, so it fails like the row above it, and ** groups to
// the right, giving the last row that same exponent.
TEST_F(BigIntOperators, ErrorsOfTheOperators)
{
    static const Case cases[] = {
        { "1n + 1", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        { "1 * 1n", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        { "1n << 1", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        { "let m = 1n; m += 1; m", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        { "1n >>> 0n", "TypeError: BigInts have no unsigned right shift, use >> instead" },
        { "2n ** -1n", "RangeError: Exponent must be positive" },
        { "1n % 0n", "RangeError: Division by zero" },
        { "1n / 0n", "RangeError: Division by zero" },
        { "1n << 2n ** 40n", "RangeError: out of memory" },
        { "1n >> -(2n ** 40n)", "RangeError: out of memory" },
        { "2n ** 2n ** 40n", "RangeError: out of memory" },
    };
    expectAll(cases, std::size(cases));
}

// Mixed comparisons use exact values: 2n ** 53n + 1n would round to 2 ** 53 as a double, yet it
// must compare greater. A string that is no number, such as 'x', makes both < and >= false, as NaN
// does.
TEST_F(BigIntOperators, ComparisonsWithNumbersAndStrings)
{
    static const Case cases[] = {
        { "`${1n < 2} ${2n > 1.5} ${1n <= 1} ${1n < 1} ${2n >= 2.5}`", "true true true false false" },
        { "`${1n < '2'} ${'10' > 9n} ${1n < 'x'} ${1n >= 'x'} ${' 3 ' >= 3n}`", "true true false false true" },
        { "`${NaN < 1n} ${1n <= NaN} ${1n < Infinity} ${-Infinity < -(10n ** 400n)}`", "false false true true" },
        { "`${10n ** 20n > 1e20} ${10n ** 20n >= 1e20} ${2n ** 53n + 1n > 2 ** 53}`", "false true true" },
        { "`${1n == 1} ${1n == '1'} ${0n == ''} ${1n == 1.5} ${1n === 1} ${2n ** 64n == 2 ** 64}`",
            "true true true false false true" },
        { "`${{ valueOf() { return 1n; } } < 2} ${Object(1n) == 1n} ${Object(2n) + 1n}`", "true true 3" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
