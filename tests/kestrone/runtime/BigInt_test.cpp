// BigInt values: parsing, text, conversions, the interpreter's operators with
// their errors, the size cap and the asIntN/asUintN truncation.
#include "RuntimeTestSupport.h"

#include "runtime/BigInt.h"
#include "kestrone/ErrorCode.h"
#include "kestrone/Value.h"

#include <cmath>
#include <functional>

using namespace Kestrone;

namespace {

// Tests build operands from decimal text and compare results as text again, so expected values can
// be far wider than any native integer. The helpers use the fixture's `state`, which the operators
// under test also receive.
class BigIntTest : public KestroneTest::RuntimeTest {
protected:
    BigInt* big(const char* text)
    {
        // The check below is not fatal: for text that is no literal, null is still returned and
        // the caller would go on to use it. Pass only valid decimal text here; the parsing test
        // calls parseString itself for the rejected forms.
        BigInt* value = BigInt::parseString(text, std::strlen(text), 10);
        EXPECT_NE(value, nullptr) << text;
        return value;
    }

    std::string text(BigInt* value, int radix = 10) { return value->toString(state, radix)->toUTF8StdString(); }

    // The error thrown by `body`, or code None.
    KestroneTest::ThrownError thrown(const std::function<void()>& body)
    {
        // Script errors travel as C++ exceptions of type Value, so only those are caught here; an
        // exception of another type leaves this helper and fails the test.
        try {
            body();
        } catch (const Value& value) {
            return describeThrown(value);
        }
        // The placeholder message lets a caller assert that nothing was thrown by comparing the
        // message alone, as the operator test does.
        return { ErrorCode::None, "(nothing thrown)" };
    }
};

// A sign goes with decimal digits only, so "-12" parses but "-0x10" does not. Empty text is zero,
// leading zeros are dropped, and a prefix without digits is refused. The radix argument is 10
// throughout the table, yet 0x, 0o and 0b prefixes still select their own base.
TEST_F(BigIntTest, ParsesOnlyBigIntLiterals)
{
    struct Case {
        const char* text;
        const char* value; // null: not a literal
    } cases[] = {
        { "0x1E", "30" }, { "0X1E", "30" }, { "0o17", "15" }, { "0b101", "5" }, { "-12", "-12" },
        { "", "0" }, { "-0", "0" }, { "007", "7" }, { "123456789012345678901234567890", "123456789012345678901234567890" },
        { "1e3", nullptr }, { "-0x10", nullptr }, { "+0x10", nullptr }, { "1.0", nullptr }, { "inf", nullptr },
        { "Infinity", nullptr }, { "12b", nullptr }, { "0x", nullptr }, { "-", nullptr }, { "nan", nullptr },
        { "1 2", nullptr },
    };
    for (const Case& c : cases) {
        BigInt* value = BigInt::parseString(c.text, std::strlen(c.text), 10);
        // The refused forms must leave the loop here, because text() would dereference the null
        // result.
        if (!c.value) {
            EXPECT_EQ(value, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(value, nullptr) << c.text;
        EXPECT_EQ(text(value), c.value) << c.text;
    }
    // U+0100 has a zero low byte, so a parser that narrowed units to bytes would misread it; the
    // whole string must be refused instead. The array has no terminator, hence the explicit length
    // of 2.
    const char16_t wide[] = { u'1', u'\u0100' };
    EXPECT_EQ(BigInt::parseString(String::createUTF16(wide, 2), 10), nullptr);
    EXPECT_EQ(text(BigInt::parseString(ascii("ff"), 16)), "255");
}

// Digits above 9 come out in lower case, a negative value is a minus sign before its magnitude,
// and zero has no sign even when parsed from "-0". The last check is on length: 10000 * log10(2)
// is about 3010.3, so 2^10000 has 3011 decimal digits.
TEST_F(BigIntTest, FormatsInEveryRadix)
{
    EXPECT_EQ(text(big("255"), 16), "ff");
    EXPECT_EQ(text(big("-255"), 2), "-11111111");
    EXPECT_EQ(text(big("35"), 36), "z");
    EXPECT_EQ(text(big("0")), "0");
    EXPECT_EQ(text(big("-0")), "0");
    BigInt* power = BigInt::pow(state, big("2"), big("10000"));
    EXPECT_EQ(power->toString(state, 10)->length(), 3011u);
}

// Division rounds toward zero (7 / -2 is -3) and the remainder takes the dividend's sign, while a
// right shift rounds down (-5 >> 1 is -3). A negative count shifts the other way, so 5 >> -2 is
// 20. Bitwise operators act on endless two's complement: -12 ends in 10100 and 10 is 01010, which
// share no set bit, so both OR and XOR give ...11110, or -2.
TEST_F(BigIntTest, OperatorsFollowTruncationAndFloorShifts)
{
    using Op = BigInt* (*)(ExecutionState&, const BigInt*, const BigInt*);
    // The right shifts by 10^20 show that a count too wide for 64 bits is still valid: the result
    // settles at 0 or -1. Likewise -1 to a huge even power is just 1, so the size of an exponent
    // alone must not raise the memory error.
    struct Case {
        Op op;
        const char *a, *b, *want;
    } cases[] = {
        { BigInt::division, "7", "-2", "-3" },
        { BigInt::remainder, "7", "-2", "1" },
        { BigInt::remainder, "-7", "2", "-1" },
        { BigInt::rightShift, "-5", "1", "-3" },
        { BigInt::rightShift, "5", "1", "2" },
        { BigInt::rightShift, "-1", "5", "-1" },
        { BigInt::rightShift, "-1", "1", "-1" },
        { BigInt::rightShift, "5", "-2", "20" },
        { BigInt::rightShift, "5", "100000000000000000000", "0" },
        { BigInt::rightShift, "-5", "100000000000000000000", "-1" },
        { BigInt::leftShift, "1", "-1", "0" },
        { BigInt::leftShift, "-1", "-1", "-1" },
        { BigInt::leftShift, "5", "64", "92233720368547758080" },
        { BigInt::bitwiseAnd, "5", "-2", "4" },
        { BigInt::bitwiseOr, "-12", "10", "-2" },
        { BigInt::bitwiseXor, "-12", "10", "-2" },
        { BigInt::addition, "18446744073709551615", "1", "18446744073709551616" },
        { BigInt::subtraction, "5", "5", "0" },
        { BigInt::multiply, "-4294967296", "4294967296", "-18446744073709551616" },
        { BigInt::pow, "-2", "3", "-8" },
        { BigInt::pow, "0", "0", "1" },
        { BigInt::pow, "-1", "12345678901234567890", "1" },
    };
    for (const Case& c : cases) {
        // The comparison runs inside thrown(), so an operator that throws unexpectedly is reported
        // with its operands and the remaining cases still run.
        KestroneTest::ThrownError error = thrown([&] {
            EXPECT_EQ(text(c.op(state, big(c.a), big(c.b))), c.want) << c.a << " op " << c.b;
        });
        EXPECT_EQ(error.message, "(nothing thrown)") << c.a << " op " << c.b;
    }
    EXPECT_EQ(text(BigInt::bitwiseNot(state, big("5"))), "-6");
    EXPECT_EQ(text(BigInt::increment(state, big("-1"))), "0");
    EXPECT_EQ(text(BigInt::decrement(state, big("0"))), "-1");
    BigInt* zero = big("0");
    // This compares pointers: negating zero hands back the same object, as there is no negative
    // zero to create.
    EXPECT_EQ(zero->negativeValue(state), zero);
    EXPECT_EQ(text(big("7")->negativeValue(state)), "-7");

    // (2^6400 + 1)(2^6400 - 1) = 2^12800 - 1 through the transform.
    BigInt* p = BigInt::pow(state, big("2"), big("6400"));
    // Both factors are over 6400 bits long, and the identity gives the expected product without
    // performing this multiplication: 2^12800 - 1 is built from a power and a decrement.
    BigInt* product = BigInt::multiply(state, BigInt::increment(state, p), BigInt::decrement(state, p));
    EXPECT_TRUE(product->equals(BigInt::decrement(state, BigInt::pow(state, big("2"), big("12800")))));
}

// Every failure has the same error code, so the message tells division by zero, a negative
// exponent and an oversized result apart. The oversized ones must be refused before the digits are
// produced: 3^1000000000 alone would need about 1.58 billion bits.
TEST_F(BigIntTest, ErrorsAreRangeErrors)
{
    // The bodies capture the fixture by reference and run only in the loop below, so building the
    // table throws nothing. The right shift by -1099511627776 is a left shift by 2^40 and hits the
    // same cap.
    struct Case {
        std::function<void()> body;
        const char* message;
    } cases[] = {
        { [&] { BigInt::remainder(state, big("1"), big("0")); }, "Division by zero" },
        { [&] { BigInt::division(state, big("1"), big("0")); }, "Division by zero" },
        { [&] { BigInt::pow(state, big("2"), big("-1")); }, "Exponent must be positive" },
        { [&] { BigInt::leftShift(state, big("1"), BigInt::pow(state, big("2"), big("40"))); }, "out of memory" },
        { [&] { BigInt::rightShift(state, big("1"), big("-1099511627776")); }, "out of memory" },
        { [&] { BigInt::pow(state, big("2"), BigInt::pow(state, big("2"), big("40"))); }, "out of memory" },
        { [&] { BigInt::pow(state, big("3"), big("1000000000")); }, "out of memory" },
        { [&] { BigInt::asUintN(state, uint64_t(1) << 40, big("-1")); }, "out of memory" },
    };
    for (const Case& c : cases) {
        KestroneTest::ThrownError error = thrown(c.body);
        EXPECT_EQ(error.code, ErrorCode::RangeError) << c.message;
        EXPECT_EQ(error.message, c.message);
    }
}

// The value is reduced modulo 2^bits, and for the signed form results from 2^(bits-1) up have
// 2^bits subtracted. With 8 bits, 255 becomes 255 - 256 = -1, and -129 becomes 127. Zero bits
// leave 0. A width of 2^40 is fine when the value already fits; only asUintN of a negative number
// would need all those bits, which is the error tested above.
TEST_F(BigIntTest, AsIntNAndAsUintNTruncate)
{
    struct Case {
        bool isSigned;
        uint64_t bits;
        const char *value, *want;
    } cases[] = {
        { true, 8, "255", "-1" }, { true, 8, "128", "-128" }, { true, 8, "-128", "-128" }, { true, 8, "-129", "127" },
        { false, 8, "-1", "255" }, { false, 64, "18446744073709551619", "3" }, { true, 0, "5", "0" },
        { false, 0, "5", "0" }, { true, 64, "9223372036854775808", "-9223372036854775808" },
        { false, uint64_t(1) << 40, "1", "1" }, { true, uint64_t(1) << 40, "-1", "-1" },
        { false, 200, "-1", "1606938044258990275541962092341162602522202993782792835301375" },
    };
    for (const Case& c : cases) {
        BigInt* r = c.isSigned ? BigInt::asIntN(state, c.bits, big(c.value)) : BigInt::asUintN(state, c.bits, big(c.value));
        EXPECT_EQ(text(r), c.want) << (c.isSigned ? "asIntN " : "asUintN ") << c.bits << " " << c.value;
    }
}

TEST_F(BigIntTest, ConversionsAndComparisons)
{
    // Conversions to 64 bits wrap and do not saturate: 2^64 becomes 0, and -2^63 - 1 wraps round
    // to INT64_MAX.
    EXPECT_EQ(BigInt::pow(state, big("2"), big("64"))->toInt64(), 0);
    EXPECT_EQ(big("-1")->toUint64(), UINT64_MAX);
    EXPECT_EQ(big("-9223372036854775809")->toInt64(), INT64_MAX);
    // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 2^53. Past the range
    // of a double, as with 2^1024, the result is infinity.
    EXPECT_EQ(big("9007199254740993")->toNumber(), 9007199254740992.0);
    EXPECT_TRUE(std::isinf(BigInt::pow(state, big("2"), big("1024"))->toNumber()));
    EXPECT_TRUE(big("1")->equals(1.0));
    EXPECT_FALSE(big("1")->equals(1.5));
    EXPECT_FALSE(big("1")->equals(NAN));
    // Comparison with a string allows surrounding spaces but otherwise wants a BigInt literal, so
    // "1e1" is unequal to 10 although it is numerically the same.
    EXPECT_TRUE(big("10")->equals(ascii(" 10 ")));
    EXPECT_FALSE(big("10")->equals(ascii("1e1")));
    EXPECT_TRUE(big("-3")->lessThan(big("2")));
    EXPECT_TRUE(big("2")->lessThanEqual(big("2")));
    EXPECT_EQ(big("3")->compare(2.5), 1);
    EXPECT_EQ(big("3")->compare(INFINITY), -1);
    // The magnitude of INT64_MIN does not fit in int64_t, so negating it in that type would
    // overflow; creation has to handle it separately.
    EXPECT_EQ(text(BigInt::create(int64_t(INT64_MIN))), "-9223372036854775808");
    EXPECT_EQ(text(BigInt::create(UINT64_MAX)), "18446744073709551615");
}

TEST_F(BigIntTest, ValuesConvertThroughTheValueOperations)
{
    Value five(BigInt::create(int64_t(-5)));
    EXPECT_EQ(five.toString(state)->toUTF8StdString(), "-5");
    EXPECT_TRUE(five.toBoolean());
    EXPECT_FALSE(Value(BigInt::create(int64_t(0))).toBoolean());
    // The right side is a separate object, so strict equality must compare the numbers and not the
    // pointers.
    EXPECT_TRUE(five.strictEqualsTo(state, Value(big("-5"))));
    EXPECT_TRUE(five.abstractEqualsTo(state, Value(-5.0)));
    EXPECT_TRUE(Value(ascii("-5")).abstractEqualsTo(state, five));
    // Text that is no BigInt literal makes loose equality false without an error, whereas toBigInt
    // on such text throws a SyntaxError, as checked below.
    EXPECT_FALSE(five.abstractEqualsTo(state, Value(ascii("x"))));
    EXPECT_EQ(text(Value(ascii("  0x10 ")).toBigInt(state)), "16");
    EXPECT_EQ(text(Value(true).toBigInt(state)), "1");
    KestroneTest::ThrownError error = thrown([&] { Value(ascii("1.5")).toBigInt(state); });
    EXPECT_EQ(error.code, ErrorCode::SyntaxError);
    EXPECT_EQ(error.message, "Cannot parse String as BigInt");
}

}

namespace {

// Values with the same kind of storage are dropped around one that stays reachable from the local
// `kept`. Its digits must read the same after the collections, which would fail if finalizing the
// others freed storage it still uses.
TEST_F(BigIntTest, CollectedValuesReleaseTheirLimbsAndLiveOnesKeepThem)
{
    BigInt* kept = BigInt::pow(state, big("3"), big("5000"));
    std::string before = text(kept);
    for (int i = 0; i < 200; i++)
        BigInt::pow(state, big("7"), big("3000"));
    // An object with a finalizer survives the collection that finds it unreachable; the finalizer
    // then runs, and a later collection can reclaim the memory. Hence two rounds of both calls.
    GC_gcollect();
    GC_invoke_finalizers();
    GC_gcollect();
    GC_invoke_finalizers();
    EXPECT_EQ(text(kept), before);
}

}
