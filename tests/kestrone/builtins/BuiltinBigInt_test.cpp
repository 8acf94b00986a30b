// BigInt, BigInt.asUintN/asIntN, BigInt.prototype and the BigInt wrapper.
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/BigInt.h"
#include "runtime/BigIntObject.h"
#include "kestrone/ThreadLocal.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

// Adds nothing to the base fixture; it gives the suite its name and the inherited run, expectAll,
// state and context. Google Test builds a new fixture object for each TEST_F, while globals made
// by one run stay visible to later runs in the same test.
class BuiltinBigInt : public KestroneTest::ScriptExecution {
};

// The big-number context's allocator while a test refuses every new block:
// releases still reach the real allocator.
struct RefusingAllocator {
    // The context's own function and opaque pointer, saved here because the hook is a plain
    // function pointer that can capture nothing. Both must be set before reallocate is installed,
    // since a release calls through real.
    static bf_realloc_func* real;
    static void* realOpaque;
    // Follows the realloc convention in which size 0 means release. Any other size returns null,
    // so growing an existing block fails as well as making a new one. The opaque argument is
    // ignored in favour of the saved one.
    static void* reallocate(void*, void* pointer, size_t size)
    {
        return size ? nullptr : real(realOpaque, pointer, 0);
    }
};
bf_realloc_func* RefusingAllocator::real;
void* RefusingAllocator::realOpaque;

TEST_F(BuiltinBigInt, TheFunctionConvertsIntegralNumbersStringsAndBooleans)
{
    // Errors are matched as text, name and message included. 2 ** 63 is one past the largest
    // int64_t and 2 ** 64 one past the largest uint64_t, so a detour through either type would
    // show. The largest double is (2 - 2^-52) * 2^1023, which is exactly 2^1024 - 2^971. A sign is
    // refused before a radix prefix, hence the error for '-0x10'.
    static const Case cases[] = {
        { "`${BigInt(2 ** 63)} ${BigInt(-(2 ** 63))} ${BigInt(2 ** 64)} ${BigInt(-0)} ${BigInt(42)}`",
            "9223372036854775808 -9223372036854775808 18446744073709551616 0 42" },
        { "BigInt(1.7976931348623157e308) === 2n ** 1024n - 2n ** 971n", "true" },
        { "`${BigInt('0x10')} ${BigInt(' 12 ')} ${BigInt(true)} ${BigInt('')} ${BigInt({ valueOf() { return 7; } })}`",
            "16 12 1 0 7" },
        { "BigInt(5n) === 5n", "true" },
        { "BigInt(1.5)", "RangeError: The value you input to BigInt constructor is not integer" },
        { "BigInt(NaN)", "RangeError: The value you input to BigInt constructor is not integer" },
        { "BigInt(-Infinity)", "RangeError: The value you input to BigInt constructor is not integer" },
        { "BigInt('1.5')", "SyntaxError: Cannot parse String as BigInt" },
        { "BigInt('-0x10')", "SyntaxError: Cannot parse String as BigInt" },
        { "BigInt()", "TypeError: Cannot convert undefined to BigInt" },
        { "BigInt(null)", "TypeError: Cannot convert null to BigInt" },
        { "new BigInt(1)", "TypeError: illegal constructor BigInt" },
        { "`${BigInt.length} ${BigInt.name} ${BigInt.asUintN.length} ${BigInt.asIntN.name}`", "1 BigInt 2 asIntN" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinBigInt, AsUintNAndAsIntNWrapToTheBitWidth)
{
    // asUintN keeps the value modulo 2^bits: -1 in 8 bits is 256 - 1 = 255. asIntN then subtracts
    // 2^bits once the top bit is set: 128 becomes 128 - 256 = -128, while 127 stays. A count of
    // 3.9 truncates to 3, so 15 gives 15 mod 8 = 7. The largest count accepted is 2^53 - 1.
    static const Case cases[] = {
        { "`${BigInt.asUintN(8, -1n)} ${BigInt.asIntN(8, 255n)} ${BigInt.asIntN(8, 128n)} ${BigInt.asIntN(8, 127n)}`",
            "255 -1 -128 127" },
        { "BigInt.asUintN(64, 2n ** 64n + 3n)", "3" },
        { "`${BigInt.asIntN(64, 2n ** 63n)} ${BigInt.asUintN(64, -1n)} ${BigInt.asIntN(65, 2n ** 64n)}`",
            "-9223372036854775808 18446744073709551615 -18446744073709551616" },
        { "`${BigInt.asUintN(0, 5n)} ${BigInt.asIntN(0, -5n)} ${BigInt.asUintN(undefined, 5n)}`", "0 0 0" },
        { "BigInt.asUintN(3.9, 15n)", "7" },
        { "BigInt.asUintN('8', '257')", "1" },
        // Counts far beyond the value build no mask of that many bits.
        { "`${BigInt.asUintN(2 ** 40, 1n)} ${BigInt.asIntN(2 ** 40, -1n)} ${BigInt.asIntN(2 ** 53 - 1, 5n)}`",
            "1 -1 5" },
        { "BigInt.asUintN(2 ** 40, -1n)", "RangeError: out of memory" },
        { "BigInt.asUintN(-1, 5n)", "RangeError: Cannot convert value to index" },
        { "BigInt.asIntN(2 ** 53, 5n)", "RangeError: Cannot convert value to index" },
        // The bit count is converted before the value.
        { "BigInt.asUintN(-1, 1.5)", "RangeError: Cannot convert value to index" },
        { "BigInt.asUintN(8, 1)", "TypeError: Cannot convert number to BigInt" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinBigInt, PrototypeMethodsReadBigIntsAndTheirWrappers)
{
    // The radix is truncated first, so 2.9 works as 2, and NaN becomes 0 and fails the 2 to 36
    // range. Undefined selects 10.
    static const Case cases[] = {
        { "`${(255n).toString(16)} ${(-255n).toString(2)} ${(35n).toString(36)} ${(0n).toString()} ${(5n).toString(2.9)}`",
            "ff -11111111 z 0 101" },
        { "(2n ** 64n).toString(16) + ' ' + (-(36n ** 5n)).toString(36)", "10000000000000000 -100000" },
        { "(5n).toString(undefined)", "5" },
        { "(5n).toString(1)", "RangeError: BigInt.prototype.toString: radix is invalid range" },
        { "(5n).toString(37)", "RangeError: BigInt.prototype.toString: radix is invalid range" },
        { "(5n).toString(0)", "RangeError: BigInt.prototype.toString: radix is invalid range" },
        { "(5n).toString(NaN)", "RangeError: BigInt.prototype.toString: radix is invalid range" },
        { "BigInt.prototype.valueOf.call(1)", "TypeError: BigInt.prototype.valueOf: called on incompatible receiver" },
        { "BigInt.prototype.toString.call({})", "TypeError: BigInt.prototype.toString: called on incompatible receiver" },
        { "BigInt.prototype.toLocaleString.call('1')",
            "TypeError: BigInt.prototype.toLocaleString: called on incompatible receiver" },
        { "BigInt.prototype.valueOf.call(Object(1n)) === 1n", "true" },
        { "BigInt.prototype.toString.call(Object(7n), 2)", "111" },
        { "(-1234567n).toLocaleString('en-US')", "-1,234,567" },
        { "Object.prototype.toString.call(1n) + Object.prototype.toString.call(Object(1n))",
            "[object BigInt][object BigInt]" },
        { "(5n).constructor === BigInt && BigInt.prototype.constructor === BigInt", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinBigInt, TheWrapperOfABigInt)
{
    EXPECT_EQ(run("typeof Object(5n) + ' ' + (Object(5n).valueOf() === 5n) + ' ' + (Object(5n) + 1n)"),
        "object true 6");
    // The first wrapper of a realm installs BigInt and takes its prototype.
    GlobalObject* global = context.globalObject();
    auto* wrapper = new BigIntObject(state, BigInt::create(int64_t(5)));
    EXPECT_TRUE(wrapper->isBigIntObject());
    EXPECT_EQ(wrapper->getPrototypeObject(state), global->bigIntPrototype(state));
    // The cast is unchecked and relies on the proxy being a BigIntObject; its primitive value is
    // zero.
    EXPECT_TRUE(static_cast<BigIntObject*>(global->bigIntProxy(state))->primitiveValue()->isZero());
}

TEST_F(BuiltinBigInt, TextThatCannotBeMadeIsARangeErrorNotAnEmptyString)
{
    // The value is built while allocation still works, so only making its text can fail later.
    // 10000 * log10(2) is about 3010.3, which gives 3011 digits.
    EXPECT_EQ(run("var big = 2n ** 10000n; big.toString().length"), "3011");
    bf_number_context* bigNumbers = ThreadLocal::bigNumberContext();
    RefusingAllocator::real = bigNumbers->realloc_func;
    RefusingAllocator::realOpaque = bigNumbers->opaque;
    // Installed only after both originals are saved. The change affects whatever uses this
    // thread's big-number context until it is undone.
    bigNumbers->realloc_func = RefusingAllocator::reallocate;
    std::string toString = run("big.toString()");
    std::string concatenation = run("'' + big");
    std::string radix = run("big.toString(7)");
    // Restored before the results are compared, so the expectations and later tests on this thread
    // run with the real allocator.
    bigNumbers->realloc_func = RefusingAllocator::real;
    EXPECT_EQ(toString, "RangeError: out of memory");
    EXPECT_EQ(concatenation, "RangeError: out of memory");
    EXPECT_EQ(radix, "RangeError: out of memory");
    // The failures left the value intact and the context usable: 2^10000 in hex is a 1 followed by
    // 10000 / 4 = 2500 zeros.
    EXPECT_EQ(run("big.toString(16).length"), "2501");
}

TEST_F(BuiltinBigInt, TheGlobalIsAHiddenDataPropertyOnceRead)
{
    EXPECT_EQ(run("typeof BigInt"), "function");
    ObjectGetResult own = context.globalObject()->getOwnProperty(state, ObjectPropertyName(context.staticStrings().BigInt));
    // An assertion rather than an expectation, because the attribute checks below mean nothing
    // without a property.
    ASSERT_TRUE(own.hasValue());
    EXPECT_TRUE(own.isDataProperty());
    EXPECT_TRUE(own.isWritable());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());
}

} // namespace
