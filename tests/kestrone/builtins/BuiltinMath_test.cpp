/*
 * Runs script snippets that use Math and compares the text of each result with the expected text.
 * Four tests hand a table of source and result pairs to expectAll, while the last one reads keys
 * and property flags straight from the runtime object. Text shows no sign on a zero, so rows that
 * care about -0 divide 1 by the result and expect -Infinity or Infinity.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

class BuiltinMath : public KestroneTest::ScriptExecution { };

// Halves round towards positive infinity, so -2.5 gives -2 and 2.5 gives 3. The input
// 0.49999999999999994 is the largest double below 0.5: adding 0.5 to it rounds to 1, so a plain
// floor(x + 0.5) would fail that row. A base of 1 with an infinite exponent gives NaN, where C's
// pow returns 1.
TEST_F(BuiltinMath, RoundPowAndTheInt32Functions)
{
    // Math.imul wraps its operands to 32 bits: 4294967295 becomes -1, and -1 times 5 is -5. The
    // cosh rows sit on either side of the overflow limit; exp(710.4758600739439) alone is already
    // infinite, so halving a sum of exponentials afterwards would lose the finite answer.
    const Case cases[] = {
        { "Math.round(-2.5)", "-2" },
        { "1 / Math.round(-0.5)", "-Infinity" },
        { "Math.round(NaN)", "NaN" },
        { "Math.round(2 ** 63) === 2 ** 63", "true" },
        { "Math.round(2.5)", "3" },
        { "1 / Math.round(-0.2)", "-Infinity" },
        { "Math.round(0.49999999999999994)", "0" },
        { "Math.round(-Infinity)", "-Infinity" },
        { "Math.round(-(2 ** 80))", "-1.2089258196146292e+24" },
        { "Math.round(4503599627370495.5)", "4503599627370496" },
        { "Math.round(Infinity)", "Infinity" },
        { "Math.pow(2, -1074)", "5e-324" },
        { "Math.pow(NaN, 0)", "1" },
        { "Math.pow(1, Infinity)", "NaN" },
        { "Math.pow(-8, 1 / 3)", "NaN" },
        { "Math.pow(-0, -3)", "-Infinity" },
        { "Math.pow(-0, -0.5)", "Infinity" },
        { "Math.pow(4, 0.5)", "2" },
        { "Math.pow(2, 10)", "1024" },
        { "Math.imul(4294967295, 5)", "-5" },
        { "Math.imul(2, 3)", "6" },
        { "Math.clz32(0)", "32" },
        { "Math.clz32(-1)", "0" },
        { "Math.clz32(1)", "31" },
        { "Math.fround(5.05)", "5.050000190734863" },
        { "Math.fround(5.5)", "5.5" },
        { "Math.cosh(710.48)", "Infinity" },
        { "isFinite(Math.cosh(710.4758600739439))", "true" },
        { "1 / Math.sign(-0)", "-Infinity" },
        { "Math.sign(-3)", "-1" },
        { "Math.sign(2)", "1" },
        { "Math.sign(NaN)", "NaN" },
        { "Math.sign(null)", "0" },
    };
    // The division gives the number of rows, which works because cases is an array here and not a
    // pointer.
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// A NaN must not end the argument scan early. The counter reaches 3 because max converts o once
// after a NaN, and min converts it on both sides of one. In hypot an Infinity wins even when a NaN
// came first. Zeros are ordered by sign, so max(-0, 0) is 0 in either argument order.
TEST_F(BuiltinMath, MaxMinAndHypotConvertEveryArgument)
{
    const Case cases[] = {
        { "Math.max()", "-Infinity" },
        { "Math.min()", "Infinity" },
        { "1 / Math.max(-0)", "-Infinity" },
        { "1 / Math.max(-0, 0)", "Infinity" },
        { "1 / Math.max(0, -0)", "Infinity" },
        { "1 / Math.min(0, -0)", "-Infinity" },
        { "var calls = 0, o = new Number(7); o.valueOf = function () { calls++; return 1; };"
          "Math.max(NaN, o) + ' ' + Math.min(o, NaN, o) + ' ' + calls",
            "NaN NaN 3" },
        { "Math.max(1, '3', 2)", "3" },
        { "Math.min(1, -5, 2)", "-5" },
        { "Math.hypot()", "0" },
        { "Math.hypot(NaN, Infinity)", "Infinity" },
        { "Math.hypot(3, 4)", "5" },
        { "Math.hypot(NaN, 1)", "NaN" },
        { "1 / Math.hypot(-0)", "Infinity" },
        { "var calls = 0, o = new Number(7); o.valueOf = function () { calls++; return 3; };"
          "Math.hypot(o, 4) + ' ' + calls",
            "5 1" },
        { "var o = new Number(7); o.valueOf = function () { throw 'stop'; }; Math.max(1, o)", "Error: (not an error)" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// The exp rows lie just outside the double range: 709.79 exceeds the logarithm of the largest
// double, about 709.78, and -746 falls below the smallest subnormal. The sine of 1e300 comes out
// right only if the argument is reduced with many more digits of pi than a double holds.
TEST_F(BuiltinMath, KernelsAndConstants)
{
    const Case cases[] = {
        { "Math.exp(1)", "2.718281828459045" },
        { "Math.exp(709.79)", "Infinity" },
        { "Math.exp(-746)", "0" },
        { "1 / Math.sin(-0)", "-Infinity" },
        { "Math.acos(1.0000001)", "NaN" },
        { "Math.asin(-1.5)", "NaN" },
        { "Math.atanh(1)", "Infinity" },
        { "Math.acosh(0.5)", "NaN" },
        { "Math.atan2(0, -0) === Math.PI", "true" },
        { "Math.atan2(-0, -0) === -Math.PI", "true" },
        { "Math.atan2(Infinity, -Infinity) === 3 * Math.PI / 4", "true" },
        { "1 / Math.ceil(-0.5)", "-Infinity" },
        { "Math.ceil(0.2)", "1" },
        { "Math.floor(-0.5)", "-1" },
        { "Math.trunc(-1.7)", "-1" },
        { "Math.abs(-2)", "2" },
        { "Math.sqrt(16)", "4" },
        { "Math.cbrt(27)", "3" },
        { "Math.log10(1000)", "3" },
        { "Math.log2(8)", "3" },
        { "Math.expm1(0)", "0" },
        { "Math.log1p(0)", "0" },
        { "Math.PI", "3.141592653589793" },
        { "Math.E", "2.718281828459045" },
        { "Math.LN2", "0.6931471805599453" },
        { "Math.LN10", "2.302585092994046" },
        { "Math.LOG2E", "1.4426950408889634" },
        { "Math.LOG10E", ""
            "0.4342944819032518" },
        { "Math.SQRT1_2", "0.7071067811865476" },
        { "Math.SQRT2", "1.4142135623730951" },
        { "Math.sin(1e300)", "-0.8178819121159085" },
        { "var r = Math.random(); r >= 0 && r < 1 && r !== Math.random()", "true" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// Constants cannot be changed or deleted: a sloppy delete returns false, a strict one throws, and
// the assignment is ignored. Functions can be deleted, and the row that removes Math.abs comes
// after those that read it.
TEST_F(BuiltinMath, TheObjectAndItsProperties)
{
    const Case cases[] = {
        { "Object.prototype.toString.call(Math)", "[object Math]" },
        { "typeof Math + ' ' + Math.max.length + ' ' + Math.random.length + ' ' + Math.abs.name", "object 2 0 abs" },
        { "new Math.abs()", "TypeError: abs is not a constructor" },
        { "delete Math.PI", "false" },
        { "'use strict'; delete Math.PI", "TypeError: Cannot delete property 'PI': property is not configurable" },
        { "Math.PI = 3; Math.PI", "3.141592653589793" },
        { "delete Math.abs; typeof Math.abs", "undefined" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(BuiltinMath, PropertyOrderAndAttributes)
{
    Object* math = context.globalObject()->math(state);
    ValueVector keys = math->ownPropertyKeys(state);
    // A wrong count ends the test here, before the substr calls below, where an order shorter than
    // last would make the unsigned subtraction wrap.
    ASSERT_EQ(keys.size(), 44u) << "eight constants, thirty-five functions and the tag";
    std::string order;
    // Each name gets a trailing space, so that a prefix ending in "asin " cannot match "asinh".
    for (const Value& key : keys)
        order += (key.isString() ? key.asString()->toUTF8StdString() : "@@tag") + " ";
    const std::string first = "PI E LN2 LN10 LOG2E LOG10E SQRT1_2 SQRT2 abs acos acosh asin ";
    const std::string last = "round sign sin sinh sqrt tan tanh trunc @@tag ";
    EXPECT_EQ(order.substr(0, first.size()), first);
    EXPECT_EQ(order.substr(order.size() - last.size()), last) << "symbol keys come after string keys in the key list";
    ObjectGetResult pi = math->getOwnProperty(state, ObjectPropertyName(context.staticStrings().PI));
    EXPECT_FALSE(pi.isWritable() || pi.isEnumerable() || pi.isConfigurable());
    ObjectGetResult abs = math->getOwnProperty(state, ObjectPropertyName(context.staticStrings().abs));
    EXPECT_TRUE(abs.isWritable() && !abs.isEnumerable() && abs.isConfigurable());
    ObjectGetResult tag = math->getOwnProperty(state, ObjectPropertyName(vm->toStringTagSymbol()));
    EXPECT_TRUE(!tag.isWritable() && !tag.isEnumerable() && tag.isConfigurable());
}

} // namespace
