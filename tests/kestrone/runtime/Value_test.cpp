/*
 * Checks how a script value is boxed into a 64-bit word, converted to numbers, text, booleans and
 * indexes, compared, and kept in a storage slot. Cases that convert or compare run on the
 * RuntimeTest fixture, which supplies state, the static strings and vm; encoding and slot cases
 * need no engine and use plain TEST. Larger cases are tables of input and expected result walked
 * by one loop. Where equality of doubles would hide a difference, as with NaN and the two zeros,
 * the checks compare raw words or sign bits instead. Failing conversions throw a Value, which
 * describeThrown turns into an error code and message.
 */
#include "RuntimeTestSupport.h"

#include "runtime/ErrorObject.h"
#include "runtime/StaticStrings.h"
#include "kestrone/Value.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST(ValueEncoding, WordsFollowTheBoxingScheme)
{
    // An int32 has 0xFFFF in its top 16 bits and its payload in the low 32. The double 0.0 is
    // integral, so it takes this form with payload 0.
    EXPECT_EQ(Value(0.0).word(), 0xFFFF000000000000ull);
    // The payload is not sign-extended: -1 fills only the low 32 bits, and bits 32 to 47 stay
    // zero.
    EXPECT_EQ(Value(-1).word(), 0xFFFF0000FFFFFFFFull);
    EXPECT_EQ(Value(false).word(), 0x2u);
    EXPECT_EQ(Value(true).word(), 0x6u);
    EXPECT_EQ(Value(Value::Null).word(), 0xAu);
    EXPECT_EQ(Value(Value::Undefined).word(), 0xEu);
    EXPECT_EQ(Value(Value::EmptyValue).word(), 0u);

    EXPECT_TRUE(Value(2.0).isInt32()) << "integral doubles are canonical int32";
    EXPECT_TRUE(Value(-0.0).isDouble()) << "-0 stays a double";
    EXPECT_TRUE(Value(2147483648.0).isDouble());
    // A double is stored as its IEEE bits plus 2^48, here 0x3FF8000000000000 becoming
    // 0x3FF9000000000000. The offset keeps doubles clear of the small words used by the constants
    // above.
    EXPECT_EQ(Value(1.5).word(), 0x3FF8000000000000ull + (1ull << 48));
    EXPECT_DOUBLE_EQ(Value(1.5).asDouble(), 1.5);

    double negativeNaN;
    uint64_t negativeNaNBits = 0xFFFF000000000001ull;
    // Copying the bytes sets the exact bit pattern, which arithmetic could not be relied on to
    // produce.
    memcpy(&negativeNaN, &negativeNaNBits, sizeof(negativeNaN));
    // With the plain offset these bits would overflow 64 bits and wrap to the word 1. The expected
    // word is instead the quiet NaN 0x7FF8000000000000 plus 2^48.
    EXPECT_EQ(Value(negativeNaN).word(), 0x7FF9000000000000ull) << "a NaN that would look like an int32 is canonical";

    EXPECT_TRUE(Value(Value::Null).isUndefinedOrNull());
    EXPECT_TRUE(Value(Value::Undefined).isUndefinedOrNull());
    EXPECT_FALSE(Value(false).isUndefinedOrNull());
    EXPECT_TRUE(Value(false).isBoolean());
    EXPECT_FALSE(Value(Value::Null).isBoolean());
    // The empty value is the word 0, with no tag bit set, so the pointer test has to exclude it
    // explicitly.
    EXPECT_FALSE(Value(Value::EmptyValue).isPointerValue());
}

TEST_F(RuntimeTest, StringToNumberTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Blanks at both ends are skipped, including U+00A0, U+3000, U+FEFF and U+2028, and a blank
    // text gives 0. A sign is accepted before decimal digits and Infinity but not before a 0x
    // prefix. The last row has 65 binary ones, 2^65 - 1, which needs more than 53 bits and rounds
    // up to 2^65.
    struct Case {
        std::u16string text;
        double expected;
    } cases[] = {
        { u"", 0 },
        { u"   ", 0 },
        { u" 12 ", 12 },
        { u"  12  ", 12 },
        { u"\u00A012\u3000", 12 },
        { u"\uFEFF-3.5e2\u2028", -350 },
        { u"12 x", nan },
        { u"junk", nan },
        { u"0x10", 16 },
        { u"0x1F", 31 },
        { u"0X1f", 31 },
        { u"-0x1F", nan },
        { u"+0x1F", nan },
        { u"-0X1F", nan },
        { u"  -0x1F", nan },
        { u"0b101", 5 },
        { u"0B2", nan },
        { u"0o17", 15 },
        { u"0O8", nan },
        { u"0b", nan },
        { u"Infinity", inf },
        { u"+Infinity", inf },
        { u"-Infinity", -inf },
        { u"infinity", nan },
        { u"1e1000", inf },
        { u"\u0661", nan },
        { u"1\u0661", nan },
        { u".5", 0.5 },
        { u"-0", -0.0 },
        { u"0b" + std::u16string(65, u'1'), 36893488147419103232.0 },
    };
    for (const Case& test : cases) {
        Value value(utf16(test.text));
        double result = value.toNumber(state);
        // Each UTF-16 unit is narrowed to one char, so non-ASCII texts are garbled here; the label
        // only serves failure messages.
        std::string label(test.text.begin(), test.text.end());
        // NaN is unequal to itself, so rows expecting it need their own check.
        if (std::isnan(test.expected)) {
            EXPECT_TRUE(std::isnan(result)) << "'" << label << "' gave " << result;
        } else {
            EXPECT_EQ(result, test.expected) << "'" << label << "'";
            // 0.0 == -0.0 holds, so only the sign bit shows that the text "-0" gives negative
            // zero.
            EXPECT_EQ(std::signbit(result), std::signbit(test.expected)) << "'" << label << "'";
        }
    }
}

TEST_F(RuntimeTest, ToNumberOfPrimitives)
{
    EXPECT_TRUE(std::isnan(Value(Value::Undefined).toNumber(state)));
    EXPECT_EQ(Value(Value::Null).toNumber(state), 0);
    EXPECT_EQ(Value(true).toNumber(state), 1);
    EXPECT_EQ(Value(false).toNumber(state), 0);
    EXPECT_EQ(Value(ascii("42")).toNumber(state), 42) << "8-bit strings convert too";
}

TEST_F(RuntimeTest, ToInt32Table)
{
    const double two31 = 2147483648.0;
    // The fraction is cut off toward zero, the rest is taken modulo 2^32, and results from 2^31 up
    // wrap to negative. So -4294967297.5 becomes -4294967297 and then -1. The rows around 2^63 sit
    // on both sides of the int64 limit, where a plain cast to a 64-bit integer stops being usable:
    // 2^63 + 6144 must still give 6144.
    struct Case {
        double input;
        int32_t expected;
    } cases[] = {
        { 4294967296.0 + 5, 5 },
        { -1.9, -1 },
        { 1.9, 1 },
        { two31, INT32_MIN },
        { -two31 - 1, INT32_MAX },
        { 4294967295.0, -1 },
        { std::ldexp(1.0, 84), 0 },
        { std::ldexp(1.0, 83) + std::ldexp(1.0, 31), INT32_MIN },
        { std::ldexp(3.0, 60), 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), 0 },
        { -std::numeric_limits<double>::infinity(), 0 },
        { -0.0, 0 },
        { 0.5, 0 },
        { 1e300, 0 },
        { std::ldexp(1.0, 53) + 2, 2 },
        { -4294967297.5, -1 },
        { std::ldexp(1.0, 63) - 1024, -1024 },
        { 1024 - std::ldexp(1.0, 63), 1024 },
        { std::ldexp(1.0, 63), 0 },
        { -std::ldexp(1.0, 63), 0 },
        { std::ldexp(1.0, 63) + std::ldexp(1.0, 11) * 3, 6144 },
        { -std::ldexp(1.0, 63) - std::ldexp(1.0, 11) * 3, -6144 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(Value(test.input).toInt32(state), test.expected) << test.input;
    // The string is first read as the number 2^32 + 1, then wrapped to 1.
    EXPECT_EQ(Value(ascii("4294967297")).toInt32(state), 1);
    EXPECT_EQ(Value(true).toInt32(state), 1);
    EXPECT_EQ(Value(Value::Undefined).toUint32(state), 0u);
    // The same 32 bits are read as unsigned, so -1 gives 2^32 - 1.
    EXPECT_EQ(Value(-1).toUint32(state), 4294967295u);
}

TEST_F(RuntimeTest, NumberToTextTable)
{
    // Plain digits are used from 0.000001 up to below 1e21, and exponent form outside that range,
    // always with an explicit sign on the exponent. The digits are the shortest that read back as
    // the same double, and negative zero loses its sign.
    struct Case {
        double input;
        const char* expected;
    } cases[] = {
        { -0.0, "0" },
        { 128, "128" },
        { -1, "-1" },
        { 1e21, "1e+21" },
        { 1e20, "100000000000000000000" },
        { 0.1, "0.1" },
        { 0.000001, "0.000001" },
        { 1e-7, "1e-7" },
        { 123.456, "123.456" },
        { -0.5, "-0.5" },
        { 5e-324, "5e-324" },
        { 1.7976931348623157e+308, "1.7976931348623157e+308" },
        { 1.5e-10, "1.5e-10" },
        { 123e25, "1.23e+27" },
        { std::numeric_limits<double>::quiet_NaN(), "NaN" },
        { std::numeric_limits<double>::infinity(), "Infinity" },
        { -std::numeric_limits<double>::infinity(), "-Infinity" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(Value(test.input).toString(state)->toUTF8StdString(), test.expected) << test.input;
}

TEST_F(RuntimeTest, ToStringUsesStaticStrings)
{
    // These checks compare String pointers, not contents: the conversion must return the shared
    // string itself rather than an equal copy.
    EXPECT_EQ(Value(127).toString(state), strings().numeral(127).string()) << "0-127 are the interned numerals";
    EXPECT_EQ(Value(-0.0).toString(state), strings().numeral(0).string());
    EXPECT_EQ(Value(true).toString(state), strings().stringTrue.string());
    EXPECT_EQ(Value(false).toString(state), strings().stringFalse.string());
    EXPECT_EQ(Value(Value::Null).toString(state), strings().null.string());
    EXPECT_EQ(Value(Value::Undefined).toString(state), strings().undefined.string());
    EXPECT_EQ(Value(std::nan("")).toString(state), strings().NaN.string());
    EXPECT_EQ(Value(-INFINITY).toString(state), strings().NegativeInfinity.string());
    String* text = ascii("same");
    // Converting a string value returns the very same object.
    EXPECT_EQ(Value(text).toString(state), text);
}

TEST_F(RuntimeTest, NumberCacheKeepsTheFiveMostRecent)
{
    // A fraction is used because small integers come from the interned numerals and would not
    // exercise the cache.
    String* first = Value(0.5).toString(state);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Value(0.5).toString(state), first) << "a repeated number is converted once";
    // With 0.5 already cached, 1.5 to 4.5 fill the five places and 5.5 pushes out 0.5, the oldest.
    for (double other : { 1.5, 2.5, 3.5, 4.5, 5.5 })
        Value(other).toString(state);
    EXPECT_EQ(strings().numberCacheCount(), 5u);
    // The entry is gone, so this converts 0.5 anew and makes another String with the same text;
    // comparing pointers reveals it.
    String* again = Value(0.5).toString(state);
    EXPECT_NE(again, first) << "after five other numbers, 0.5 was dropped";
    EXPECT_EQ(again->toUTF8StdString(), "0.5");
    EXPECT_EQ(strings().numberCacheEntries()[0].text, again) << "the newest entry is first";
}

TEST_F(RuntimeTest, ToBooleanAndIndexes)
{
    EXPECT_FALSE(Value(std::nan("")).toBoolean());
    EXPECT_FALSE(Value(-0.0).toBoolean());
    EXPECT_FALSE(Value(0).toBoolean());
    EXPECT_TRUE(Value(0.5).toBoolean());
    // Doubles of either sign and size are true; only zeros and NaNs are false.
    const double infinity = std::numeric_limits<double>::infinity();
    for (double value : { -0.5, 5e-324, -5e-324, 1e308, infinity, -infinity, 4294967296.0 })
        EXPECT_TRUE(Value(value).toBoolean()) << value;
    // The sign bit of a NaN must not make it true.
    EXPECT_FALSE(Value(-std::nan("")).toBoolean());
    EXPECT_FALSE(Value(String::emptyString()).toBoolean());
    // A string is judged by its length, not its numeric value, so "0" is true although it converts
    // to 0.
    EXPECT_TRUE(Value(ascii("0")).toBoolean());
    EXPECT_FALSE(Value(Value::Null).toBoolean());
    EXPECT_FALSE(Value().toBoolean());
    EXPECT_FALSE(Value(false).toBoolean());
    EXPECT_TRUE(Value(true).toBoolean());

    EXPECT_EQ(Value(7).tryToUseAsArrayIndex(state), 7u);
    // 0xFFFFFFFF is the answer for "no array index". It cannot clash with a real one, since the
    // largest array index is 2^32 - 2.
    EXPECT_EQ(Value(-1).tryToUseAsArrayIndex(state), 0xFFFFFFFFu);
    // The wider index method signals failure with UINT64_MAX, so callers must test against the
    // constant that belongs to the method they call.
    EXPECT_EQ(Value(1.5).tryToUseAsIndex(state), UINT64_MAX);
}

TEST_F(RuntimeTest, EqualityRelations)
{
    Value nan(std::nan(""));
    Value zero(0);
    Value negativeZero(-0.0);
    EXPECT_FALSE(nan.strictEqualsTo(state, nan));
    // The relations differ only on NaN and the zeros: strict equality rejects NaN but equates the
    // zeros, SameValue does the reverse, and SameValueZero equates the zeros.
    EXPECT_TRUE(nan.equalsToBySameValue(state, nan));
    EXPECT_FALSE(zero.equalsToBySameValue(state, negativeZero));
    EXPECT_TRUE(zero.equalsToBySameValueZero(state, negativeZero));
    EXPECT_TRUE(zero.strictEqualsTo(state, negativeZero));
    EXPECT_TRUE(Value(ascii("abc")).strictEqualsTo(state, Value(utf16(u"abc")))) << "strings compare by content";
    EXPECT_FALSE(Value(1).strictEqualsTo(state, Value(ascii("1"))));

    Value null(Value::Null);
    Value undefined(Value::Undefined);
    EXPECT_TRUE(null.abstractEqualsTo(state, undefined));
    // Null and undefined equal each other loosely but are not converted to numbers, so neither
    // equals 0 or false.
    EXPECT_FALSE(null.abstractEqualsTo(state, zero));
    EXPECT_FALSE(undefined.abstractEqualsTo(state, Value(false)));
    EXPECT_TRUE(Value(ascii("1")).abstractEqualsTo(state, Value(1)));
    EXPECT_TRUE(Value(true).abstractEqualsTo(state, Value(1)));
    // Both sides become numbers: true gives 1 and "1" gives 1.
    EXPECT_TRUE(Value(true).abstractEqualsTo(state, Value(ascii("1"))));
    // Two strings are compared as text. Converted to numbers, both would be NaN.
    EXPECT_FALSE(Value(ascii("x")).abstractEqualsTo(state, Value(ascii("y"))));
    EXPECT_FALSE(nan.abstractEqualsTo(state, nan));
}

TEST(StoredValue, NumbersStayInTheSlotInCanonicalForm)
{
    // Every number is kept in the slot's word, with no memory of its own;
    // an integral double arithmetic left unnarrowed comes back as the int32,
    // while -0, NaN, infinities and integers past int32 stay doubles.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // stored is what goes into the slot, and read is what must come out. They differ only where an
    // unnarrowed integral double fits int32: 3.0 and -2147483648.0 are narrowed, while
    // 2147483648.0 is one past INT32_MAX and stays a double.
    struct Case {
        Value stored;
        Value read;
    } cases[] = {
        { Value(1073741823), Value(1073741823) },
        { Value(INT32_MIN), Value(INT32_MIN) },
        { Value(INT32_MAX), Value(INT32_MAX) },
        { Value(1.5), Value(1.5) },
        { Value(-0.0), Value(-0.0) },
        { Value(nan), Value(nan) },
        { Value(-infinity), Value(-infinity) },
        { Value(4294967296.0), Value(4294967296.0) },
        { Value::fromDoubleUnnarrowed(3.0), Value(3) },
        { Value::fromDoubleUnnarrowed(-2147483648.0), Value(INT32_MIN) },
        { Value::fromDoubleUnnarrowed(2147483648.0), Value(2147483648.0) },
        { Value::fromDoubleUnnarrowed(-0.0), Value(-0.0) },
    };
    for (const Case& test : cases) {
        StoredValue slot(test.stored);
        // Comparing words lets NaN match itself, tells -0 from 0, and tells an int32 3 from a
        // double 3.0.
        EXPECT_EQ(slot.word(), test.read.word()) << test.stored.asNumber();
        EXPECT_EQ(slot.toValue().word(), test.read.word()) << test.stored.asNumber();
        // Starting from a non-number checks that set() narrows just as the constructor does.
        StoredValue overwritten(Value(Value::Null));
        overwritten.set(test.stored);
        EXPECT_EQ(overwritten.toValue().word(), test.read.word()) << test.stored.asNumber();
    }
    EXPECT_TRUE(std::signbit(StoredValue(Value(-0.0)).toValue().asDouble()));
    EXPECT_EQ(StoredValue(Value(Value::Null)).word(), 0xAu);
    EXPECT_EQ(StoredValue(Value(Value::EmptyValue)).word(), 0u);
}

TEST(StoredValue, OverwritingASlotKeepsNoTraceOfTheOldValue)
{
    // Two slots given the same double stay independent when one of them is
    // overwritten, whatever the new value's kind.
    StoredValue first(Value(1.5));
    // The copy must hold the number itself; a reference to shared storage would let first.set()
    // below change it.
    StoredValue second = first;
    // The kinds alternate between double, int32, negative zero and a constant, so each write also
    // replaces a value of another kind or another number.
    const Value sequence[] = { Value(2.5), Value(3), Value(-0.0), Value(Value::Undefined), Value(7.25) };
    for (const Value& value : sequence) {
        first.set(value);
        EXPECT_EQ(first.toValue().word(), value.word());
        EXPECT_EQ(second.toValue().asDouble(), 1.5);
    }
}

TEST_F(RuntimeTest, BigIntToNumberThrowsTypeError)
{
    // A stand-in heap value with the BigInt kind tag.
    struct FakeBigInt : PointerValue {
        // The tag word tells heap kinds apart: 4 reads as BigInt here, while the value tagged 8 in
        // the next test reads as an object.
        uintptr_t tag = 4;
    } bigint;
    try {
        Value(&bigint).toNumber(state);
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "no error";
    } catch (const Value& thrown) {
        const KestroneTest::ThrownError error = describeThrown(thrown);
        EXPECT_EQ(error.code, ErrorCode::TypeError);
        EXPECT_EQ(error.message, "Could not convert BigInt to number");
    }
}

TEST(PointerValueTypeTests, APlainHeapValueAnswersFalseToEveryTest)
{
    struct Plain : PointerValue {
        uintptr_t tag = 8;
    } plain;
    unsigned count = 0;
    unsigned answeredTrue = 0;
// Expanded once for each name in the type-test list, this counts the tests and adds 1 for each
// that answers true, so a test added to the list is covered without editing this code.
#define KESTRONE_CHECK_TEST(name) \
    count++;                      \
    answeredTrue += plain.name();
    KESTRONE_FOR_EACH_POINTER_VALUE_TYPE_TEST(KESTRONE_CHECK_TEST)
#undef KESTRONE_CHECK_TEST
    EXPECT_EQ(count, PointerValue::typeTestCount);
    EXPECT_EQ(answeredTrue, 0u);
    // isObject is not part of the list, otherwise the sum above would be 1.
    EXPECT_TRUE(plain.isObject());
    EXPECT_FALSE(plain.isString());
}

} // namespace

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST_F(RuntimeTest, ConversionErrorsOfPrimitives)
{
    struct Case {
        // The call is wrapped so that it runs inside the try block below, not while the table is
        // being built.
        std::function<void()> conversion;
        const char* message;
    } cases[] = {
        { [&] { Value(Value::Null).toObject(state); }, "cannot convert null into object" },
        { [&] { Value(Value::Undefined).toObject(state); }, "cannot convert undefined into object" },
        { [&] { Value(Value::Undefined).toBigInt(state); }, "Cannot convert undefined to BigInt" },
        { [&] { Value(Value::Null).toBigInt(state); }, "Cannot convert null to BigInt" },
        { [&] { Value(1.5).toBigInt(state); }, "Cannot convert number to BigInt" },
        { [&] { Value(1).instanceOf(state, Value(1)); }, "Invalid operand to 'instanceof': right expr is not a function object" },
    };
    for (const Case& test : cases) {
        try {
            test.conversion();
            // Unlike FAIL, this records the failure and lets the loop go on to the remaining rows.
            ADD_FAILURE() << "no error for " << test.message;
        } catch (const Value& thrown) {
            const KestroneTest::ThrownError error = describeThrown(thrown);
            EXPECT_EQ(error.code, ErrorCode::TypeError);
            EXPECT_EQ(error.message, test.message);
        }
    }
    // Primitives, strings included, cannot be held weakly; the question is answered with false
    // rather than an error.
    EXPECT_FALSE(Value(1).canBeHeldWeakly(*vm));
    EXPECT_FALSE(Value(ascii("key")).canBeHeldWeakly(*vm));
}

} // namespace
