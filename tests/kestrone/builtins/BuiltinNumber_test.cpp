/*
 * Checks Number and parseInt, mostly through script snippets whose result text or error message is
 * compared with a table by expectAll. The rows cover radix and decimal formatting, the constructor
 * with its constants and predicates, and integer parsing. The last test calls the constructor from
 * C++ instead, so that it can compare the converted double itself rather than its printed form.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/BigInt.h"
#include "runtime/NumberObject.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

class BuiltinNumber : public KestroneTest::ScriptExecution { };

// The radix is converted to an integer before the range check from 2 to 36: 16.9 acts as 16,
// undefined means 10, and null becomes 0 and is rejected. Powers 2**63 and 2**64 print exactly
// although they no longer fit signed and unsigned 64-bit integers respectively.
TEST_F(BuiltinNumber, ToStringWithARadix)
{
    // Some rows join several results without a separator: "ff-111111110.10" is ff, -11111111, 0.1
    // and 0, the last showing that -0 loses its sign.
    const Case cases[] = {
        { "(255.5).toString(16) + ' ' + (-255.5).toString(16)", "ff.8 -ff.8" },
        { "(2**63).toString(2).length", "64" },
        { "(2**64).toString(2)", "1" "0000000000000000000000000000000000000000000000000000000000000000" },
        { "(-(2**63)).toString(16)", "-8000000000000000" },
        { "(255).toString(16) + (-255).toString(2) + (0.5).toString(2) + (-0).toString(2)", "ff-111111110.10" },
        { "NaN.toString(2) + Infinity.toString(36) + (-Infinity).toString(3)", "NaNInfinity-Infinity" },
        { "(1).toString(16.9) + (10).toString(undefined) + (35).toString(36)", "110z" },
        { "(0.1).toString(10) + ' ' + (1e21).toString()", "0.1 1e+21" },
        { "Number.prototype.toString.call(new Number(31), 16)", "1f" },
        { "(1).toString(37)", "RangeError: Number.prototype.toString: radix is invalid range" },
        { "(1).toString(1)", "RangeError: Number.prototype.toString: radix is invalid range" },
        { "(1).toString(0)", "RangeError: Number.prototype.toString: radix is invalid range" },
        { "(1).toString(null)", "RangeError: Number.prototype.toString: radix is invalid range" },
        { "(1).toString(Infinity)", "RangeError: Number.prototype.toString: radix is invalid range" },
        { "Number.prototype.toString.call('1')",
            "TypeError: Number.prototype.toString: this value is not Number nor Number object" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// The order of checks differs between methods. toFixed tests the digit count first, so
// NaN.toFixed(101) throws, whereas toExponential and toPrecision return the text of NaN or
// Infinity before they look at the range.
TEST_F(BuiltinNumber, DecimalNotations)
{
    // The double nearest 1.005 lies slightly below it, hence 1.00, while 1.25 is exact and its tie
    // goes up to 1.3. In the row expecting 1.31 the final 1 is the call counter: the digit count
    // is converted exactly once.
    const Case cases[] = {
        { "(1.005).toFixed(2) + ' ' + (0.000001).toPrecision(2)", "1.00 0.0000010" },
        { "(1e21).toFixed(2) + ' ' + (-0).toFixed(2) + ' ' + (1.5).toFixed()", "1e+21 0.00 2" },
        { "(1).toFixed(101)", "RangeError: Number.prototype.toFixed: invalid range" },
        { "NaN.toFixed(101)", "RangeError: Number.prototype.toFixed: invalid range" },
        { "NaN.toFixed(2) + (-Infinity).toFixed(2)", "NaN-Infinity" },
        { "NaN.toExponential(-1) + ' ' + Infinity.toPrecision(0)", "NaN Infinity" },
        { "(123456).toExponential(2) + ' ' + (1.5e-7).toExponential() + ' ' + (0).toExponential()",
            "1.23e+5 1.5e-7 0e+0" },
        { "(1).toExponential(-1)", "RangeError: Number.prototype.toExponential: invalid range" },
        { "(123.456).toPrecision(4) + ' ' + (1e-7).toPrecision(1) + ' ' + (5).toPrecision()", "123.5 1e-7 5" },
        { "(1).toPrecision(0)", "RangeError: Number.prototype.toPrecision: invalid range" },
        { "(1).toPrecision(101)", "RangeError: Number.prototype.toPrecision: invalid range" },
        { "var calls = 0, o = new Number(7); o.valueOf = function () { calls++; return 1; };"
          "(1.25).toFixed(o) + calls",
            "1.31" },
        { "Number.prototype.toFixed.call(true)",
            "TypeError: Number.prototype.toFixed: this value is not Number nor Number object" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// A missing argument gives 0 but an explicit undefined gives NaN, so the constructor must look at
// the argument count. The predicates on Number do not convert: isInteger('5') and isFinite('1')
// are false.
TEST_F(BuiltinNumber, ConstructorConstantsAndPredicates)
{
    const Case cases[] = {
        { "Number() + ' ' + Number(undefined) + ' ' + Number(null) + ' ' + Number('0x10') + ' ' + Number(true)",
            "0 NaN 0 16 1" },
        { "var n = new Number(-0); typeof n + ' ' + (1 / n.valueOf())", "object -Infinity" },
        { "var n = new Number(1); n.constructor === Number && n.toFixed === Number.prototype.toFixed", "true" },
        { "Number.prototype.valueOf() + ' ' + typeof Number.prototype", "0 object" },
        { "Number.EPSILON === 2 ** -52 && Number.MAX_SAFE_INTEGER === 2 ** 53 - 1 && Number.MIN_VALUE === 5e-324",
            "true" },
        { "Number.MAX_VALUE + ' ' + Number.MIN_SAFE_INTEGER + ' ' + Number.NaN + ' ' + Number.NEGATIVE_INFINITY",
            "1.7976931348623157e+308 -9007199254740991 NaN -Infinity" },
        { "Number.isInteger(5.0) + ' ' + Number.isInteger('5') + ' ' + Number.isInteger(-0) + ' '"
          " + Number.isInteger(Infinity)",
            "true false true false" },
        { "Number.isSafeInteger(2 ** 53) + ' ' + Number.isSafeInteger(2 ** 53 - 1) + ' ' + Number.isSafeInteger(1.5)",
            "false true false" },
        { "Number.isNaN(NaN) + ' ' + Number.isNaN('NaN') + ' ' + Number.isFinite(1) + ' ' + Number.isFinite('1')",
            "true false true false" },
        { "Number.parseInt === parseInt && Number.parseFloat === parseFloat", "true" },
        { "Number.length + ' ' + Number.name + ' ' + Number.prototype.toFixed.length + ' ' + Number.isNaN.name",
            "1 Number 1 isNaN" },
        { "Number.NaN = 3; delete Number.NaN", "false" },
        { "Number.prototype.valueOf.call('1')", "TypeError: : this value is not Number nor Number object" },
        { "(5).valueOf() + (5).constructor.name", "5Number" },
        { "typeof (1).toLocaleString() + ' ' + (1.5).toLocaleString('en-US')", "string 1.5" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// A number is turned into text and then parsed in the given radix, so 15 in radix 16 is 21, 35 in
// radix 36 is 3 * 36 + 5 = 113, and 1e-7 gives 1. Returning a number argument unchanged would be
// wrong for such cases, and for -0, whose text "0" has no sign; the string '-0' keeps it.
TEST_F(BuiltinNumber, ParseIntOfNumbersAndDigitRuns)
{
    // The radix object's valueOf must run even when the first argument is already an integer,
    // which the trailing v in "3v" proves.
    const Case cases[] = {
        // A number argument reads its own text back.
        { "parseInt(-7) + ' ' + parseInt(2147483647) + ' ' + parseInt(-2147483648)", "-7 2147483647 -2147483648" },
        { "parseInt(42, 10) + parseInt(42, 0) + parseInt(42, undefined)", "126" },
        { "parseInt(15, 16) + ' ' + parseInt(10, 2) + ' ' + parseInt(35, 36) + ' ' + parseInt(7, 1)", "21 2 113 NaN" },
        { "parseInt(19, '8') + ' ' + parseInt(12, 10.5) + ' ' + parseInt(12, null)", "1 12 12" },
        { "1 / parseInt(-0) + ' ' + parseInt(2.9) + ' ' + parseInt(-2.9) + ' ' + parseInt(1e-7)", "Infinity 2 -2 1" },
        { "var r = ''; parseInt(3, { valueOf() { r += 'v'; return 10 } }) + r", "3v" },
        // Runs of decimal digits, up to 15 exactly and longer ones rounded.
        { "parseInt('999999999999999') + ' ' + parseInt('000000000000000000012') + ' ' + 1 / parseInt('-0')",
            "999999999999999 12 -Infinity" },
        { "parseInt('9007199254740993') + ' ' + parseInt('1234567890123456789')",
            "9007199254740992 1234567890123456800" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(BuiltinNumber, ABigIntBecomesTheNearestDouble)
{
    // This is 2^53 + 1, halfway between the doubles 2^53 and 2^53 + 2. It is passed as an int64_t
    // because a double would already have rounded it before the conversion under test.
    Value big(BigInt::create(int64_t(9007199254740993)));
    Value number(context.globalObject()->number(state));
    Value result = Object::call(state, number, Value(), 1, &big);
    EXPECT_EQ(result.asNumber(), 9007199254740992.0) << "ties go to even";
    auto* constructor = static_cast<Object*>(number.asPointerValue());
    // Construction must round the same way as the plain call above, but it yields a wrapper object
    // whose primitive value holds the result.
    Value wrapper = constructor->construct(state, 1, &big, constructor);
    // The static_cast below checks nothing at run time, so the test stops here unless the result
    // really is a number object.
    ASSERT_TRUE(wrapper.isObject() && wrapper.asPointerValue()->isNumberObject());
    EXPECT_EQ(static_cast<NumberObject*>(wrapper.asPointerValue())->primitiveValue(), 9007199254740992.0);
}

} // namespace
