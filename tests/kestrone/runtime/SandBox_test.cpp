/*
 * Checks what a sandbox hands back when the code run in it returns or throws: the result or error
 * value, the captured frames, and the stack text rendered from them. The throwing tests go through
 * throwFromNativeFrames, which opens a sandbox inside the fixture's own and throws from two nested
 * native states. They then inspect the returned trace or read the text through the error object's
 * stack getter. The rendering tests throw nothing; they fill a trace by hand and render a record
 * of it, or call the excerpt function directly.
 */
#include "RuntimeTestSupport.h"

#include "runtime/ErrorObject.h"
#include "runtime/StringBuilder.h"

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

// A callable object whose call throws the value it was made with.
class ThrowingFunction : public Object {
public:
    ThrowingFunction(ExecutionState& state, Value thrown)
        : Object(state)
        , m_thrown(thrown)
    {
    }
    bool isCallable() const override { return true; }
    // There is no return statement, so this relies on throwException leaving by unwinding.
    Value call(ExecutionState& state, const Value&, size_t, Value*) override { state.throwException(m_thrown); }

private:
    Value m_thrown;
};

class SandBoxTest : public RuntimeTest {
public:
    // A native-function stand-in with a name, for native frames.
    Object* nativeCallee(const char* name)
    {
        // This method is public because the rethrow test calls it through a SandBoxTest pointer,
        // and a derived fixture cannot reach a protected member that way.
        Object* callee = new Object(state);
        // Native frames take their function name from this property, which is how the tests tell
        // one frame from another.
        callee->directDefineOwnProperty(state, ObjectPropertyName(strings().name),
            ObjectPropertyDescriptor(Value(ascii(name)), ObjectPropertyDescriptor::ConfigurablePresent));
        return callee;
    }

protected:
    std::string stackText(const Value& thrown)
    {
        // The cast is unchecked, so callers must pass an error object, never a primitive or a
        // plain object.
        auto* error = static_cast<ErrorObject*>(thrown.asPointerValue());
        return ErrorObject::stackGetter(state, Value(error)).asString()->toUTF8StdString();
    }
    std::string renderRecord(ErrorStackRecord* record)
    {
        StringBuilder builder;
        ErrorObject::stackTraceString(record, state, builder);
        return builder.finalize(&state)->toUTF8StdString();
    }
    // Throws `value` from a native frame `inner` called by a native frame
    // `outer`, inside a new sandbox, and returns that sandbox's result.
    SandBoxResult throwFromNativeFrames(Value value)
    {
        // The callback below captures nothing, so the fixture and the value travel through the raw
        // data pointer. The struct lives on this stack frame, which stays alive until run returns.
        struct Data {
            SandBoxTest* test;
            Value value;
        } data { this, value };
        SandBox inner(&context);
        return inner.run(
            [](ExecutionState& state, void* raw, void*) -> Value {
                auto* data = static_cast<Data*>(raw);
                // Each state names its parent: the sandbox's state, then this one, then the
                // throwing one. The trace follows that chain outwards, so the throwing frame comes
                // first. Its callee is named "push", and that name, not the variable's, appears in
                // the traces.
                ExecutionState outer
                    = ExecutionState::forNativeCall(state.context(), data->test->nativeCallee("outer"), &state, 0, nullptr, false);
                ExecutionState inner
                    = ExecutionState::forNativeCall(state.context(), data->test->nativeCallee("push"), &outer, 1, nullptr, true);
                inner.throwException(data->value);
            },
            &data);
    }
};

TEST_F(SandBoxTest, NormalRunHasNoErrorAndNoTrace)
{
    SandBox inner(&context);
    // Constructing a sandbox is enough to make it current; run has not been called yet.
    EXPECT_EQ(vm->currentSandBox(), &inner);
    EXPECT_EQ(inner.previous(), &sandBox);
    SandBoxResult result = inner.run([](ExecutionState&, void*, void*) { return Value(42); }, nullptr);
    EXPECT_EQ(result.result.asNumber(), 42);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.stackTrace.count, 0u);
}

TEST_F(SandBoxTest, ThrownNumberBecomesTheErrorWithTheFramesInnermostFirst)
{
    SandBoxResult result = throwFromNativeFrames(Value(3));
    EXPECT_TRUE(result.result.isUndefined());
    EXPECT_EQ(result.error.asNumber(), 3);
    ASSERT_EQ(result.stackTrace.count, 2u);
    const StackTraceData& push = result.stackTrace.data[0];
    // A native frame carries its whole display text, trailing space included, in sourceName. It
    // has no source text, and -1 stands for the missing line, column and index.
    EXPECT_EQ(push.sourceName->toUTF8StdString(), "function push() { [native function] } ");
    EXPECT_EQ(push.sourceText->length(), 0u);
    EXPECT_EQ(push.functionName->toUTF8StdString(), "push");
    EXPECT_EQ(push.line, -1);
    EXPECT_EQ(push.column, -1);
    EXPECT_EQ(push.sourceIndex, -1);
    EXPECT_EQ(push.isFunction, 1);
    EXPECT_EQ(push.hasScriptCode, 0);
    EXPECT_EQ(push.isEval, 0);
    EXPECT_EQ(result.stackTrace.data[1].functionName->toUTF8StdString(), "outer");
    result.stackTrace.clear();
    // The helper's sandbox was destroyed when it returned, so the fixture's sandbox must be
    // current again.
    EXPECT_EQ(vm->currentSandBox(), &sandBox);
}

TEST_F(SandBoxTest, CaughtErrorGetsItsStackText)
{
    Value error(ErrorObject::createError(state, ErrorCode::TypeError, ascii("x is not a function"), false));
    SandBoxResult result = throwFromNativeFrames(error);
    EXPECT_EQ(result.error, error);
    // Collecting between the throw and the read means the stack text has to come from data that
    // survived a collection.
    GC_gcollect();
    EXPECT_EQ(stackText(error),
        "TypeError: x is not a function\n"
        "at function push() { [native function] } \n"
        "at function outer() { [native function] } ");
    result.stackTrace.clear();
}

TEST_F(SandBoxTest, FirstLineFollowsTheNameAndMessageProperties)
{
    Object* prototype = new Object(state);
    prototype->directDefineOwnProperty(state, ObjectPropertyName(strings().name),
        ObjectPropertyDescriptor(Value(ascii("Oops")), ObjectPropertyDescriptor::ConfigurablePresent));
    const char* frames = "at function push() { [native function] } \nat function outer() { [native function] } ";

    // No "message" anywhere: the name and ": ", then the frames at once.
    Value noMessage(new ErrorObject(state, prototype, String::emptyString(), false));
    // The returned result is not needed here: the throw also leaves the frames with the error
    // object, where stackText finds them.
    throwFromNativeFrames(noMessage);
    EXPECT_EQ(stackText(noMessage), std::string("Oops: ") + frames);

    // A "message" getter that throws ends the first line where it stands.
    Object* throwing = new ErrorObject(state, prototype, String::emptyString(), false);
    // An own accessor with a getter and no setter. The 9 it throws must not escape from stackText;
    // the text keeps "Oops: " and goes on with the frames.
    throwing->directDefineOwnProperty(state, ObjectPropertyName(strings().message),
        ObjectPropertyDescriptor::accessor(Value(new ThrowingFunction(state, Value(9))), Value(Value::EmptyValue),
            ObjectPropertyDescriptor::ConfigurablePresent));
    throwFromNativeFrames(Value(throwing));
    EXPECT_EQ(stackText(Value(throwing)), std::string("Oops: ") + frames);
    EXPECT_EQ(vm->currentSandBox(), &sandBox);
}

TEST_F(SandBoxTest, NonErrorValuesRenderOnlyTheFrames)
{
    StackTraceVector trace;
    StackTraceData frame = StackTraceData::empty();
    frame.sourceName = ascii("function f() { [native function] } ");
    trace.append(frame);
    // Neither a primitive nor a plain object gets a "name: message" line, so the text starts at
    // the first frame.
    EXPECT_EQ(renderRecord(ErrorStackRecord::create(trace, Value(5))), "at function f() { [native function] } ");
    EXPECT_EQ(renderRecord(ErrorStackRecord::create(trace, Value(new Object(state)))),
        "at function f() { [native function] } ");
    trace.clear();
}

TEST_F(SandBoxTest, ScriptFramesShowLineColumnAndExcerptUnlessOpaque)
{
    StackTraceVector trace;
    StackTraceData frame = StackTraceData::empty();
    frame.sourceName = ascii("https://a.example/app.js");
    frame.sourceText = ascii("let a = 1;\nthrow new Error(a);\n");
    frame.line = 2;
    frame.column = 1;
    frame.sourceIndex = 11;
    frame.hasScriptCode = 1;
    trace.append(frame);
    frame.sourceName = ascii("https://b.example/lib.js");
    // Text and position stay as in the first frame, so the flag alone accounts for the missing
    // excerpt. Line and column are still shown.
    frame.isOpaqueSource = 1;
    trace.append(frame);
    EXPECT_EQ(renderRecord(ErrorStackRecord::create(trace, Value(1))),
        "at https://a.example/app.js:2:1\nthrow new Error(a);\n^\n"
        "at https://b.example/lib.js:2:1");
    trace.clear();
}

TEST_F(SandBoxTest, SourceExcerptKeepsFortyCharactersOnEitherSide)
{
    const std::string longLine = std::string(60, 'a') + "X" + std::string(60, 'b');
    // The caret is indented by the index's distance from the start of the excerpt: index 5 in the
    // first case is the "w" of "two", one past the line start at 4, hence one space. In the long
    // line the excerpt covers indexes 20 to 99: 40 characters before the "X" at 60, then the "X"
    // and 39 after it.
    struct Case {
        std::string source;
        int64_t index;
        std::string expected;
    } cases[] = {
        { "one\ntwo\nthree", 5, "\ntwo\n ^" },
        // The last line without a final line break ends at the end of the text.
        { "one\nlast", 6, "\nlast\n  ^" },
        { "x", 0, "\nx\n^" },
        { longLine, 60, "\n" + std::string(40, 'a') + "X" + std::string(39, 'b') + "\n" + std::string(40, ' ') + "^" },
        // CR ends lines too.
        { "ab\r\ncd", 4, "\ncd\n^" },
        // Nothing outside the text, for a negative index, or on a line break.
        { "abc", 3, "" },
        { "abc", -1, "" },
        { "", 0, "" },
        { "a\nb", 1, "" },
    };
    for (const Case& c : cases) {
        StringBuilder builder;
        appendSourceExcerpt(builder, ascii(c.source), c.index);
        EXPECT_EQ(builder.finalize(&state)->toUTF8StdString(), c.expected) << c.source << " @" << c.index;
    }
}

TEST_F(SandBoxTest, RethrowStartsFromTheEarlierTrace)
{
    SandBoxResult first = throwFromNativeFrames(Value(1));
    ASSERT_EQ(first.stackTrace.count, 2u);
    struct Data {
        SandBoxTest* test;
        // Points into the first result, so that trace may be cleared only after the second run.
        StackTraceVector* earlier;
    } data { this, &first.stackTrace };
    SandBox inner(&context);
    SandBoxResult second = inner.run(
        [](ExecutionState& state, void* raw, void*) -> Value {
            auto* data = static_cast<Data*>(raw);
            ExecutionState native
                = ExecutionState::forNativeCall(state.context(), data->test->nativeCallee("then"), &state, 0, nullptr, false);
            // The current sandbox here is the one whose run is in progress, so the rethrown value
            // ends up in its result.
            state.context()->vmInstance()->currentSandBox()->rethrowWithStackTrace(native, Value(2), *data->earlier);
        },
        &data);
    EXPECT_EQ(second.error.asNumber(), 2);
    // The two earlier frames, "push" and "outer", come first and the rethrowing frame "then"
    // follows at index 2. The error is the new value 2, not the 1 thrown first.
    ASSERT_EQ(second.stackTrace.count, 3u);
    EXPECT_EQ(second.stackTrace.data[0].functionName->toUTF8StdString(), "push");
    EXPECT_EQ(second.stackTrace.data[2].functionName->toUTF8StdString(), "then");
    first.stackTrace.clear();
    second.stackTrace.clear();
}

} // namespace
