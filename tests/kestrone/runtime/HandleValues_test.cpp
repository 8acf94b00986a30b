/*
 * Tests the handle layer that passes engine values through ValueRef and its relatives. Small
 * integers, booleans, null and undefined sit in the handle word itself, while other numbers are
 * reached through a box, so many checks look at the raw word as well as the value read back. The
 * fixture turns the engine's own state and context into handles with toRef, and evaluate runs
 * script text to obtain objects, functions and symbols. The later tests use those results for type
 * queries, string conversion and calls.
 */
#include "RuntimeTestSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/ValueRef.h"

#include <cmath>
#include <cstring>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class HandleValuesTest : public RuntimeTest {
protected:
    ExecutionStateRef* handleState() { return toRef<ExecutionStateRef>(&state); }
    // Parses the text, runs it and returns the value the script completes with. Object literals
    // and function expressions passed here are wrapped in parentheses, because a leading brace
    // would be parsed as a block and a leading function keyword as a declaration.
    ValueRef* evaluate(const char* source)
    {
        InitializeScriptResult parsed = toRef<ContextRef>(&context)->scriptParser()->initializeScript(
            StringRef::createFromASCII(source, strlen(source)), StringRef::createFromASCII("test", 4));
        EXPECT_TRUE(parsed.script) << parsed.parseErrorMessage->toStdUTF8String();
        return parsed.script->execute(handleState());
    }
};

// Small integers have the low bit set, and the four immediates are even words no larger than 14,
// so an even word above 14 has to be a box. It does not tell a number box from other large even
// words, so callers pass only values created from numbers.
bool isBoxWord(ValueRef* value)
{
    return !(wordOf(value) & 1) && wordOf(value) > 14;
}

TEST_F(HandleValuesTest, Int32CreationUsesTheSmallWordOnlyInItsRange)
{
    // The cases straddle both ends of the small range, -1073741824 to 1073741823. INT32_MIN is a
    // valid int32 but lies outside it, so it is boxed and must still answer isInt32.
    struct Case {
        int32_t value;
        bool small;
    } cases[] = { { 1073741823, true }, { 1073741824, false }, { -1073741824, true }, { -1073741825, false },
        { 0, true }, { INT32_MIN, false } };
    for (const Case& item : cases) {
        ValueRef* value = ValueRef::createInt32(item.value);
        EXPECT_EQ(isBoxWord(value), !item.small) << item.value;
        EXPECT_TRUE(value->isInt32());
        EXPECT_EQ(value->asInt32(), item.value);
        EXPECT_FALSE(value->isObject() || value->isString() || value->isFunctionObject() || value->isArrayObject());
        EXPECT_EQ(toValue(value), Value(item.value));
    }
    // A small integer n is stored as 2n + 1: 1073741823 * 2 + 1 = 2147483647, the largest signed
    // 32-bit value. One more would no longer fit, which is where boxing starts.
    EXPECT_EQ(wordOf(ValueRef::createInt32(1073741823)), 2147483647u);
    // A box holds the int32 value as the engine stores it.
    EXPECT_EQ(toValue(ValueRef::createInt32(1073741824)).word(), Value(1073741824).word());
}

TEST_F(HandleValuesTest, DoublesNarrowOnlyWhenIntegralAndNotNegativeZero)
{
    // Comparing the handles compares words, so this passes only if 3.0 became the same small
    // integer as 3.
    EXPECT_EQ(ValueRef::createDouble(3.0), ValueRef::createInt32(3));
    // -0.0 compares equal to 0, so a plain integral check would narrow it and lose the sign. It
    // has to stay boxed, and signbit is used because == cannot see the difference.
    ValueRef* negativeZero = ValueRef::createDouble(-0.0);
    EXPECT_TRUE(isBoxWord(negativeZero));
    EXPECT_FALSE(negativeZero->isInt32());
    EXPECT_TRUE(std::signbit(negativeZero->asNumber()));
    ValueRef* half = ValueRef::createDouble(0.5);
    ValueRef* otherHalf = ValueRef::createDouble(0.5);
    // Each creation makes its own box, so equal doubles can have different handles. Handle
    // equality is not number equality once a value is boxed.
    EXPECT_NE(half, otherHalf);
    EXPECT_TRUE(half->isNumber() && otherHalf->isNumber());
    EXPECT_EQ(half->asNumber(), 0.5);
    // Every NaN is boxed as the canonical one.
    uint64_t bits = 0xFFFF000000000001ull;
    // The bits are copied with memcpy to keep the sign and payload exactly. This NaN differs from
    // the canonical one, and the loop expects both inputs to end in the same stored word.
    double oddNaN;
    memcpy(&oddNaN, &bits, sizeof(oddNaN));
    for (double nan : { std::nan(""), oddNaN }) {
        ValueRef* value = ValueRef::createDouble(nan);
        EXPECT_TRUE(isBoxWord(value));
        EXPECT_TRUE(std::isnan(value->asNumber()));
        EXPECT_EQ(toValue(value).word(), Value::canonicalNaNBits + Value::doubleOffset);
    }
    // Round trips through the engine form keep the number.
    for (double number : { 1e300, -2.5, 4294967296.0, -1073741825.0 })
        EXPECT_EQ(toValueRef(Value(number))->asNumber(), number);
    // 2147483648 is one above INT32_MAX, so passing it through int32 would turn it negative. The
    // 64-bit creators follow the same idea: -5 narrows to the small integer, while 2 to the power
    // 40 is kept as a double.
    EXPECT_EQ(ValueRef::createUint32(0x80000000u)->asNumber(), 2147483648.0);
    EXPECT_EQ(ValueRef::createInt64(-5), ValueRef::createInt32(-5));
    EXPECT_EQ(ValueRef::createUint64(uint64_t(1) << 40)->asNumber(), 1099511627776.0);
}

TEST_F(HandleValuesTest, ImmediatesAndTheirTests)
{
    // Each of the four words is even and at most 14, which is the bound isBoxWord relies on.
    // Changing one of these encodings means changing that helper too.
    EXPECT_EQ(wordOf(ValueRef::createBoolean(true)), 6u);
    EXPECT_EQ(wordOf(ValueRef::createBoolean(false)), 2u);
    EXPECT_EQ(wordOf(ValueRef::createNull()), 10u);
    EXPECT_EQ(wordOf(ValueRef::createUndefined()), 14u);
    EXPECT_TRUE(ValueRef::createBoolean(false)->isBoolean());
    EXPECT_TRUE(ValueRef::createNull()->isUndefinedOrNull());
    EXPECT_FALSE(ValueRef::createUndefined()->isNumber());
}

TEST_F(HandleValuesTest, ToIndexClampsAndMarksWhatIsOutOfRange)
{
    ExecutionStateRef* es = handleState();
    // UINT64_MAX marks a value that is no valid index: -1 is below the range and 9007199254740992
    // is one past the largest, 9007199254740991. Fractions truncate, so 3.7 gives 3, and NaN and
    // undefined give 0.
    struct Case {
        ValueRef* value;
        uint64_t expected;
    } cases[] = {
        { ValueRef::createInt32(-1), UINT64_MAX },
        { ValueRef::createDouble(9007199254740992.0), UINT64_MAX },
        { ValueRef::createDouble(3.7), 3 },
        { ValueRef::createUndefined(), 0 },
        { ValueRef::createDouble(std::nan("")), 0 },
        { ValueRef::createInt32(7), 7 },
        { ValueRef::createDouble(9007199254740991.0), 9007199254740991ull },
    };
    for (const Case& item : cases)
        EXPECT_EQ(item.value->toIndex(es), item.expected) << item.value->asNumber();
    // toLength clamps instead of marking: -4 becomes 0 and infinity becomes the largest index.
    EXPECT_EQ(ValueRef::createDouble(-4)->toLength(es), 0);
    EXPECT_EQ(ValueRef::createDouble(INFINITY)->toLength(es), 9007199254740991.0);
}

TEST_F(HandleValuesTest, StringOfAThrowingObjectIsTheFixedTextWithNothingPending)
{
    ValueRef* object = evaluate("({ toString() { throw new Error('no') } })");
    ASSERT_TRUE(object->isObject());
    // The current sandbox is remembered because the conversion must catch the script's error
    // itself and leave the same sandbox current, with no exception recorded in the fixture's own.
    SandBox* before = vm->currentSandBox();
    StringRef* text = object->toStringNoThrow(toRef<ContextRef>(&context));
    EXPECT_EQ(text->toStdUTF8String(), "Error while converting to string, but do not throw an exception");
    EXPECT_EQ(vm->currentSandBox(), before);
    EXPECT_TRUE(sandBox.exception().isUndefined());
    EXPECT_EQ(ValueRef::createInt32(12)->toStringNoThrow(toRef<ContextRef>(&context))->toStdUTF8String(), "12");
}

TEST_F(HandleValuesTest, TypeTestsAskTheHeapValue)
{
    ValueRef* array = evaluate("[1, 2]");
    ValueRef* function = evaluate("(function f() {})");
    ValueRef* date = evaluate("new Date(0)");
    EXPECT_TRUE(array->isArrayObject());
    EXPECT_FALSE(array->isArrayPrototypeObject());
    // A length property alone does not make an array; the test asks what kind of heap value it is.
    EXPECT_FALSE(evaluate("({ length: 0 })")->isArrayObject());
    EXPECT_TRUE(evaluate("Array.prototype")->isArrayPrototypeObject());
    EXPECT_TRUE(function->isFunctionObject() && function->isCallable() && function->isConstructor());
    EXPECT_FALSE(evaluate("() => 1")->isConstructor());
    EXPECT_TRUE(date->isDateObject() && date->isObject());
    EXPECT_TRUE(evaluate("new Map")->isMapObject());
    EXPECT_TRUE(evaluate("'text'")->isString());
    EXPECT_TRUE(evaluate("Symbol()")->isSymbol());
    EXPECT_TRUE(evaluate("globalThis")->isGlobalObject());
    EXPECT_EQ(array->asObject()->get(handleState(), ValueRef::createInt32(1))->asInt32(), 2);
    // Numbers answer no heap-value test: small integers of every bit
    // pattern, and boxed ones.
    for (int32_t number : { 0, 1, 42, -42, 1073741823, INT32_MIN }) {
        // INT32_MIN is the boxed case here and the others are small. 0 and 1 become the words 1
        // and 3, so both values of the second lowest bit are covered.
        ValueRef* value = ValueRef::createInt32(number);
        EXPECT_FALSE(value->isObject() || value->isString() || value->isSymbol() || value->isFunctionObject()) << number;
    }
    EXPECT_FALSE(ValueRef::createDouble(0.5)->isObject());
}

TEST_F(HandleValuesTest, StringHandlesMakeAndCompareUnits)
{
    StringRef* empty = StringRef::createFromUTF16(u"", 0);
    EXPECT_EQ(empty->length(), 0u);
    {
        // Even a string of length 0 must hand out a real buffer with a terminator that can be
        // read. The content is 16-bit, which is what makes the cast to char16_t correct.
        StringRef::StringBufferAccessData data = empty->stringBufferAccessData();
        EXPECT_FALSE(data.has8BitContent);
        ASSERT_TRUE(data.buffer);
        EXPECT_EQ(static_cast<const char16_t*>(data.buffer)[0], u'\0');
    }
    // The accented letter is one UTF-16 unit, 0xE9, so the length is 4. Where char is signed the
    // byte \xe9 is negative, and comparing it without going through unsigned would fail to match.
    StringRef* accented = StringRef::createFromUTF16(u"caf\u00e9", 4);
    struct Case {
        const char* characters;
        size_t length;
        bool equal;
    } cases[] = {
        // Bytes compare unsigned with the units.
        { "caf\xe9", 4, true },
        { "caf", 3, false },
        { "caf\xe9s", 5, false },
        { "cafe", 4, false },
    };
    for (const Case& item : cases)
        EXPECT_EQ(accented->equalsWithASCIIString(item.characters, item.length), item.equal) << item.characters;
    // The end index is exclusive: units 1 and 2 are taken.
    EXPECT_TRUE(accented->substring(1, 3)->equalsWithASCIIString("af", 2));
    EXPECT_EQ(accented->toStdUTF8String(), "caf\xc3\xa9");
    EXPECT_TRUE(StringRef::createFromUTF8("caf\xc3\xa9", 5)->equals(accented));
}

TEST_F(HandleValuesTest, CallPassesEveryArgumentAndRefusesNumbers)
{
    ExecutionStateRef* es = handleState();
    ValueRef* callee = evaluate("(function () { let s = 0; for (const a of arguments) s += a; return s })");
    // The callee sums its arguments, which are 1 to count, so a lost or repeated one changes the
    // total: 64 arguments give 64 * 65 / 2 = 2080. None at all gives 0.
    for (size_t count : { 0, 1, 63, 64, 200 }) {
        std::vector<ValueRef*> arguments;
        for (size_t i = 0; i < count; i++)
            arguments.push_back(ValueRef::createInt32(static_cast<int32_t>(i + 1)));
        ValueRef* result = callee->call(es, ValueRef::createUndefined(), count, arguments.data());
        EXPECT_EQ(result->asNumber(), count * (count + 1) / 2.0) << count;
    }
    // A number is no callee.
    struct Refused {
        // A static member of a local struct serves as a plain function for Evaluator::execute,
        // which reports the throw as an unsuccessful result carrying the error.
        static ValueRef* run(ExecutionStateRef* state)
        {
            return ValueRef::createInt32(5)->call(state, ValueRef::createUndefined(), 0, nullptr);
        }
    };
    Evaluator::EvaluatorResult result = Evaluator::execute(toRef<ContextRef>(&context), Refused::run);
    ASSERT_FALSE(result.isSuccessful());
    EXPECT_EQ(describeThrown(toValue(result.error)).message, "Callee is not a function object");
}

} // namespace
