/*
 * Tests native functions, meaning C++ callbacks wrapped as callable engine objects. The fixture
 * builds them with chosen flags, and the tests check which this value the callback receives, how
 * the length and name properties are set up, and that a call made with the stack used up throws
 * before the callback runs.
 */
#include "RuntimeTestSupport.h"

#include "runtime/NativeFunctionObject.h"

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class NativeFunctionObjectTest : public RuntimeTest {
protected:
    NativeFunctionObject* function(uint8_t flags, NativeFunctionPointer callback, size_t argumentCount = 0)
    {
        return new NativeFunctionObject(state, NativeFunctionInfo { flags, AtomicString(state, "f", 1), callback, argumentCount });
    }
};

// Hands back the this value it was given, so the caller can see what the call made of it. It also
// checks that the frame is native and records the same argument count as the parameter.
Value returnThis(ExecutionState& state, const Value& thisValue, size_t argc, Value*, Object*)
{
    EXPECT_TRUE(state.isNativeFrame());
    EXPECT_EQ(state.argc(), argc);
    return thisValue;
}

TEST_F(NativeFunctionObjectTest, SloppyFunctionsSeeTheGlobalObjectForUndefinedOrNullThis)
{
    NativeFunctionObject* sloppy = function(0, returnThis);
    NativeFunctionObject* strict = function(NativeFunctionInfo::Strict, returnThis);
    Value global(context.globalObject());
    // Only undefined and null are replaced by the global object, and only without the Strict flag.
    // The number 3 reaches a sloppy callback unchanged, not wrapped in an object.
    struct Case {
        Value thisValue;
        Value sloppySees;
        Value strictSees;
    } cases[] = {
        { Value(), global, Value() },
        { Value(Value::Null), global, Value(Value::Null) },
        { Value(3), Value(3), Value(3) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sloppy->call(state, c.thisValue, 0, nullptr), c.sloppySees);
        EXPECT_EQ(strict->call(state, c.thisValue, 0, nullptr), c.strictSees);
    }
}

TEST_F(NativeFunctionObjectTest, LengthAndNameAreReadOnlyHiddenProperties)
{
    NativeFunctionObject* f = function(NativeFunctionInfo::Constructor, returnThis, 2);
    EXPECT_TRUE(f->isConstructor());
    EXPECT_TRUE(f->isCallable());
    for (const AtomicString& key : { strings().length, strings().name }) {
        ObjectGetResult own = f->getOwnProperty(state, ObjectPropertyName(key));
        ASSERT_TRUE(own.hasValue());
        EXPECT_FALSE(own.isWritable());
        EXPECT_FALSE(own.isEnumerable());
        EXPECT_TRUE(own.isConfigurable());
    }
    // The argument count given at construction, 2, comes back as the length property.
    EXPECT_EQ(f->getOwnProperty(state, ObjectPropertyName(strings().length)).value(state, Value(f)).asNumber(), 2);
}

struct Exhaustion {
    NativeFunctionObject* function;
    ExecutionState* state;
    std::string message;
};

// Recurses until the stack check reports exhaustion, then makes the call at that depth and stores
// the message of whatever is thrown. The message stays empty if nothing is. Being noinline, using
// a volatile buffer and adding to the result after the recursive call keep every level a real
// frame that uses stack.
__attribute__((noinline)) size_t callWithExhaustedStack(Exhaustion& probe, size_t depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!ThreadLocal::isStackExhausted())
        return callWithExhaustedStack(probe, depth + 1) + frame[0];
    try {
        probe.function->call(*probe.state, Value(), 0, nullptr);
    } catch (const Value& thrown) {
        probe.message = KestroneTest::describeThrown(*probe.state->context(), thrown).message;
    }
    return frame[0];
}

TEST_F(NativeFunctionObjectTest, CallBelowTheStackLimitThrowsBeforeTheCallback)
{
    // A static needs no capture, so the lambda can convert to a plain function pointer. It keeps
    // its value between runs of the test, hence the explicit reset.
    static bool ran;
    ran = false;
    Exhaustion probe;
    probe.function = function(0, [](ExecutionState&, const Value&, size_t, Value*, Object*) {
        ran = true;
        return Value();
    });
    probe.state = &state;
    callWithExhaustedStack(probe, 0);
    EXPECT_EQ(probe.message, "Maximum call stack size exceeded");
    EXPECT_FALSE(ran);
    // With the stack unwound the same object calls normally, which shows that depth caused the
    // earlier throw and that the callback does set ran.
    EXPECT_TRUE(probe.function->call(state, Value(), 0, nullptr).isUndefined());
    EXPECT_TRUE(ran);
}

} // namespace
