/*
 * Checks the public entry point that runs a native callback in a sandbox of its own and turns a
 * thrown value into a result object. The callbacks take public handle types and convert to engine
 * types inside. Beyond results and errors, the tests watch that the sandbox open before a run is
 * the current one again afterwards, even after a throw or a stack overflow.
 */
#include "RuntimeTestSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/Evaluator.h"
#include "runtime/ErrorObject.h"
#include "runtime/Symbol.h"
#include "kestrone/ThreadLocal.h"

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class EvaluatorTest : public RuntimeTest {
protected:
    std::string text(const Value& value) { return value.toString(state)->toUTF8StdString(); }
};

// Has no return statement, since the call throws in every case.
ValueRef* raiseGetDayError(ExecutionStateRef* state)
{
    ErrorObject::throwBuiltinError(
        *toImpl(state), ErrorCode::TypeError, "Date", true, "getDay", "%s: this value is not a Date object");
}

ValueRef* addArguments(ExecutionStateRef*, int a, double b)
{
    return ValueRef::createDouble(a + b);
}

TEST_F(EvaluatorTest, BuiltinErrorOfANativeBecomesTheResultsError)
{
    // Execute does not let the exception through: on failure the result is undefined and the error
    // field holds the thrown value.
    Evaluator::EvaluatorResult result = Evaluator::execute(toRef<ContextRef>(&context), raiseGetDayError);
    ASSERT_FALSE(result.isSuccessful());
    EXPECT_TRUE(result.result->isUndefined());
    const KestroneTest::ThrownError error = describeThrown(toValue(result.error));
    EXPECT_EQ(error.code, ErrorCode::TypeError);
    EXPECT_EQ(error.message, "Date.prototype.getDay: this value is not a Date object");
}

// Also covers conversion: 'a' reaches the int parameter as 97 and 1 reaches the double as 1.0, so
// the sum is 98.
TEST_F(EvaluatorTest, ArgumentsReachTheCallbackAndTheResultComesBack)
{
    ContextRef* handle = toRef<ContextRef>(&context);
    Evaluator::EvaluatorResult result = Evaluator::execute(handle, addArguments, 2, 0.5);
    // Arguments convert to the parameter types.
    EXPECT_EQ(Evaluator::execute(handle, addArguments, 'a', 1).result->asNumber(), 98);
    ASSERT_TRUE(result.isSuccessful());
    EXPECT_EQ(result.result->asNumber(), 2.5);
    // A successful run carries no trace, so there is nothing to free.
    EXPECT_EQ(result.stackTraceData.data, nullptr);
    EXPECT_EQ(result.stackTraceData.count, 0u);
    EXPECT_EQ(result.resultOrErrorToString(handle)->toStdUTF8String(), "2.5");
}

// A native function that calls itself without end, each call with its own
// native frame state and the stack guard on entry.
struct RecursionProbe {
    // Counts the calls that got past the stack guard. It lives with the caller, so the number
    // survives the unwinding.
    size_t depth = 0;
};

// Inlining could merge several levels into one frame; keeping it out makes each level use real
// stack.
__attribute__((noinline)) Value recurseNatively(ExecutionState& caller, RecursionProbe* probe)
{
    // Volatile, so the array and its use of stack cannot be optimised away.
    volatile char frame[256];
    frame[0] = 1;
    // Comes before the count and the next state, so the throw happens while there is still stack
    // left to build the error.
    checkStackLimit(caller);
    // Links to the caller's state, which forms the chain that the stack trace walks.
    ExecutionState callee = ExecutionState::forNativeCall(caller.context(), nullptr, &caller, 0, nullptr, false);
    if (++probe->depth == 0)
        return Value(); // Never: the count cannot wrap before the stack ends.
    Value result = recurseNatively(callee, probe);
    // Reading the array after the call keeps the frame alive across it and prevents a tail call,
    // which would turn the recursion into a loop.
    return frame[0] ? result : Value();
}

ValueRef* startRecursion(ExecutionStateRef* state, RecursionProbe* probe)
{
    return toValueRef(recurseNatively(*toImpl(state), probe));
}

TEST_F(EvaluatorTest, UnboundedNativeRecursionGivesRangeErrorAndTheEngineStaysUsable)
{
    RecursionProbe probe;
    ContextRef* handle = toRef<ContextRef>(&context);
    Evaluator::EvaluatorResult result = Evaluator::execute(handle, startRecursion, &probe);
    ASSERT_FALSE(result.isSuccessful());
    const KestroneTest::ThrownError error = describeThrown(toValue(result.error));
    EXPECT_EQ(error.code, ErrorCode::RangeError);
    EXPECT_EQ(error.message, "Maximum call stack size exceeded");
    // A loose bound, because the real depth depends on the stack and frame sizes.
    EXPECT_GT(probe.depth, 100u);
    // Every native frame of the recursion was recorded.
    EXPECT_GT(result.stackTraceData.count, 100u);
    GC_FREE(result.stackTraceData.data);

    // The overflow must leave no mark: the exhausted flag is clear, the fixture's sandbox is
    // current, and both a successful and a throwing run still work.
    EXPECT_FALSE(ThreadLocal::isStackExhausted());
    EXPECT_EQ(vm->currentSandBox(), &sandBox);
    Evaluator::EvaluatorResult after = Evaluator::execute(handle, addArguments, 1, 1.0);
    ASSERT_TRUE(after.isSuccessful());
    EXPECT_EQ(after.result->asNumber(), 2);
    Evaluator::EvaluatorResult again = Evaluator::execute(handle, raiseGetDayError);
    EXPECT_EQ(describeThrown(toValue(again.error)).code, ErrorCode::TypeError);
}

ValueRef* runInner(ExecutionStateRef* state, Evaluator::EvaluatorResult* inner)
{
    VMInstance* vm = toImpl(state->context())->vmInstance();
    SandBox* outer = vm->currentSandBox();
    *inner = Evaluator::execute(state->context(), raiseGetDayError);
    // The inner run closed its sandbox although its callback threw.
    EXPECT_EQ(vm->currentSandBox(), outer);
    // Throws a different value than the inner run did, so a mix-up of the two errors would show in
    // the test.
    state->throwException(ValueRef::createInt32(7));
}

TEST_F(EvaluatorTest, NestedRunsRestoreThePreviousSandbox)
{
    // Declared outside the outer run, so the inner result is still readable after the outer
    // callback has thrown.
    Evaluator::EvaluatorResult inner;
    Evaluator::EvaluatorResult outer = Evaluator::execute(toRef<ContextRef>(&context), runInner, &inner);
    EXPECT_EQ(describeThrown(toValue(inner.error)).code, ErrorCode::TypeError);
    ASSERT_FALSE(outer.isSuccessful());
    EXPECT_EQ(outer.error->asNumber(), 7);
    EXPECT_EQ(vm->currentSandBox(), &sandBox);
}

TEST(EvaluatorDeathTest, ThrowWithoutSandboxDies)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The VM is created inside the statement, so it exists only in the child process that dies.
    // The pattern allows a line break between the message and the assertion text.
    EXPECT_DEATH(
        {
            VMInstance* vm = VMInstance::create("en_US", "UTC");
            Context context(vm);
            ExecutionState state(&context);
            state.throwException(Value(1));
        },
        "there is no sandbox but exception occurred.*\n?.*RELEASE_ASSERT_NOT_REACHED at "
        "kestrone/src/runtime/Context \\([0-9]+\\)");
}

// A symbol cannot be converted to a string implicitly, so turning this error into text throws a
// second time.
ValueRef* throwSymbol(ExecutionStateRef* state)
{
    state->throwException(toValueRef(Value(Symbol::create(String::fromASCII("s", 1)))));
}

// No sandbox is open around the conversion here, unlike in the fixtures: the
// text must come from a sandbox of the conversion's own.
TEST(EvaluatorResultText, FailedConversionGivesAFixedText)
{
    VMInstance* vm = VMInstance::create("en_US", "UTC");
    Context context(vm);
    Evaluator::EvaluatorResult result = Evaluator::execute(toRef<ContextRef>(&context), throwSymbol);
    ASSERT_FALSE(result.isSuccessful());
    ASSERT_TRUE(result.error->isSymbol());
    EXPECT_EQ(result.resultOrErrorToString(toRef<ContextRef>(&context))->toStdUTF8String(),
        "Error while converting to string, but do not throw an exception");
    // No sandbox was open before, so none may be left after the run and the failed conversion.
    EXPECT_EQ(vm->currentSandBox(), nullptr);
    GC_FREE(result.stackTraceData.data);
}

} // namespace
