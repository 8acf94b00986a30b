/*
 * Checks how error objects get their message, prototype and stack text, and what the throwing
 * helpers hand to a catcher. Message building is tested first through a string helper, then whole
 * objects made with and without a recorded stack. A stack can be recorded at creation, when the
 * last argument of createError is true, or when a sandbox catches the thrown value. The stack
 * tests use both ways.
 */
#include "RuntimeTestSupport.h"

#include "runtime/ErrorObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class ErrorObjectTest : public RuntimeTest {
protected:
    // Builds the message without creating an error, checks its string width, and returns it as
    // UTF-8 so that cases can compare plain literals.
    std::string message(String* objectName, bool prototype, String* functionName, const char* templateString)
    {
        String* result = ErrorObject::builtinErrorMessage(objectName, prototype, functionName, templateString);
        EXPECT_FALSE(result->has8BitContent()) << "messages are 16-bit strings";
        return result->toUTF8StdString();
    }
    // Throws `value` inside a new sandbox from a native function named "test".
    void throwFromNativeFrame(Value value)
    {
        // The callback throws its only argument, so it never reaches a return.
        NativeFunctionInfo info { 0, AtomicString(state, "test", 4),
            [](ExecutionState& state, const Value&, size_t, Value* argv, Object*) -> Value {
                state.throwException(argv[0]);
            },
            1 };
        // The sandbox takes plain function pointers, so the lambda cannot capture; the function
        // and the value travel through the untyped pointer instead. Both live on this stack frame,
        // which outlasts the run.
        struct Data {
            NativeFunctionObject* function;
            Value value;
        } data { new NativeFunctionObject(state, info), value };
        // Catching in a sandbox of its own keeps the exception from leaving the helper. It also
        // records the trace into a thrown error object, which is what the test of the stack
        // property reads afterwards.
        SandBox inner(&context);
        SandBoxResult result = inner.run(
            [](ExecutionState& state, void* raw, void*) -> Value {
                auto* data = static_cast<Data*>(raw);
                return data->function->call(state, Value(), 1, &data->value);
            },
            &data);
        // The caught value must be the very one thrown, not a wrapper or a copy.
        EXPECT_EQ(result.error, value);
        result.stackTrace.clear();
    }
    Value property(Object* object, const AtomicString& name)
    {
        // The object is passed again as receiver, so that an accessor such as the stack getter
        // runs on it, even if the property was found on a prototype.
        return object->get(state, ObjectPropertyName(name)).value(state, Value(object));
    }
};

// The qualified name is the object name, then ".prototype" if the flag is set, then a dot and the
// function name unless that is empty. It replaces the first "%s" only.
TEST_F(ErrorObjectTest, TemplateFirstPlaceholderTakesTheQualifiedName)
{
    String* none = String::emptyString();
    // Two literals need care. The NUL case passes its length, 5, since a plain literal would
    // already end at the NUL. The expected "\xC3\xA9" stands apart from "A" because a hex escape
    // would take the A as another digit.
    struct Case {
        String* objectName;
        bool prototype;
        String* functionName;
        const char* templateString;
        const char* expected;
    } cases[] = {
        { ascii("Date"), true, ascii("getDay"), "%s: this value is not a Date object",
            "Date.prototype.getDay: this value is not a Date object" },
        { ascii("x"), false, none, "Assignment to constant variable '%s'", "Assignment to constant variable 'x'" },
        { none, false, none, "Invalid array length", "Invalid array length" },
        // A dot goes before the function name even when nothing precedes it.
        { none, false, ascii("push"), "%s: oops", ".push: oops" },
        { none, true, none, "%s!", ".prototype!" },
        // Only the first placeholder; a lone percent stays.
        { ascii("A"), false, none, "%s and %s at 100% %d", "A and %s at 100% %d" },
        { ascii("A"), false, none, "ends with %", "ends with %" },
        // Template bytes are widened one by one, not decoded.
        { ascii("A"), false, none, "\xE9%s", "\xC3\xA9" "A" },
        // The replacer ends at its first NUL unit.
        { utf16(std::u16string(u"ab\0cd", 5)), false, none, "[%s]", "[ab]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(message(c.objectName, c.prototype, c.functionName, c.templateString), c.expected) << c.expected;
}

TEST_F(ErrorObjectTest, EachCodeTakesItsRealmPrototypeOnFirstNeed)
{
    GlobalObject* global = context.globalObject();
    // Has to run before the loop, since creating a TypeError there installs the prototype.
    EXPECT_EQ(global->errorPrototype(ErrorCode::TypeError), nullptr) << "installed lazily";
    // Codes without a kind of their own, here 8 and 255, fall back to the plain Error prototype
    // instead of failing.
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        { 0, "Error" },
        { 1, "ReferenceError" },
        { 2, "TypeError" },
        { 3, "SyntaxError" },
        { 4, "RangeError" },
        { 5, "URIError" },
        { 6, "EvalError" },
        { 7, "AggregateError" },
        { 8, "Error" },
        { 255, "Error" },
    };
    for (const Case& c : cases) {
        auto code = static_cast<ErrorCode>(c.code);
        // The final false asks for no stack at creation, hence the null trace data below.
        ErrorObject* error = ErrorObject::createError(state, code, ascii("m"), false);
        EXPECT_TRUE(error->isErrorObject());
        // The lookup comes after the creation on purpose: it reads the prototype that createError
        // has just installed.
        EXPECT_EQ(error->getPrototypeObject(state), global->errorPrototype(code)) << c.code;
        EXPECT_EQ(property(error, strings().name).asString()->toUTF8StdString(), c.name);
        EXPECT_EQ(property(error, strings().message).asString()->toUTF8StdString(), "m");
        EXPECT_EQ(error->stackTraceData(), nullptr);
    }
    // The specific prototypes inherit from the plain Error prototype, so creating a TypeError must
    // make that one available too.
    EXPECT_EQ(global->errorPrototype(ErrorCode::TypeError)->getPrototypeObject(state),
        global->errorPrototype(ErrorCode::None));
}

TEST_F(ErrorObjectTest, MessageIsAnOwnHiddenPropertyOnlyWhenNotEmpty)
{
    ErrorObject* withMessage = ErrorObject::createError(state, ErrorCode::RangeError, ascii("bad"), false);
    // Looks at the object alone, without its prototypes, so an inherited message cannot satisfy
    // the check.
    ObjectGetResult own = withMessage->getOwnProperty(state, ObjectPropertyName(strings().message));
    ASSERT_TRUE(own.hasValue());
    EXPECT_TRUE(own.isWritable());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());

    // An empty message adds no own property. Reading it then reaches the prototype's empty string,
    // so scripts see "" either way and only an own-property check tells the difference.
    ErrorObject* withoutMessage = ErrorObject::createError(state, ErrorCode::RangeError, String::emptyString(), false);
    EXPECT_FALSE(withoutMessage->getOwnProperty(state, ObjectPropertyName(strings().message)).hasValue());
    EXPECT_EQ(property(withoutMessage, strings().message).asString()->length(), 0u) << "the prototype's";
}

TEST_F(ErrorObjectTest, ThrowingFormsThrowTheErrorValue)
{
    try {
        ErrorObject::throwBuiltinError(state, ErrorCode::EvalError, ascii("code generation refused"));
        // Reached only if nothing was thrown; it leaves the test function, so the later parts do
        // not run.
        FAIL() << "no throw";
    } catch (const Value& thrown) {
        const KestroneTest::ThrownError error = describeThrown(thrown);
        EXPECT_EQ(error.code, ErrorCode::EvalError);
        EXPECT_EQ(error.message, "code generation refused") << "taken as is, no template";
        // The throw stores the value in the open sandbox before the C++ exception travels, so both
        // views must hold the same value.
        EXPECT_EQ(sandBox.exception(), thrown);
    }
    try {
        // With an empty function name and no prototype flag, the object name alone fills the
        // placeholder, without a trailing dot.
        ErrorObject::throwBuiltinError(state, ErrorCode::URIError, ascii("decodeURI"), false, String::emptyString(),
            "%s: malformed URI");
        FAIL() << "no throw";
    } catch (const Value& thrown) {
        EXPECT_EQ(describeThrown(thrown).message, "decodeURI: malformed URI");
        // Errors raised this way get their stack from the catching sandbox only.
        EXPECT_EQ(static_cast<ErrorObject*>(thrown.asPointerValue())->stackTraceData(), nullptr);
    }
    // Names given as text are UTF-8.
    try {
        // This overload decodes the name from UTF-8, unlike the template, whose bytes are widened
        // one by one. The two-byte é must therefore come back as one character and not as two.
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "\xC3\xA9t\xC3\xA9", false, "", "Cannot modify non-writable property '%s'");
        FAIL() << "no throw";
    } catch (const Value& thrown) {
        EXPECT_EQ(describeThrown(thrown).message, "Cannot modify non-writable property '\xC3\xA9t\xC3\xA9'");
    }
}

TEST_F(ErrorObjectTest, StackAccessorsCheckTheirReceiver)
{
    ErrorObject* error = ErrorObject::createError(state, ErrorCode::None, ascii("m"), false);
    // An error that was never thrown and recorded no frames answers with an empty string, not
    // undefined.
    EXPECT_EQ(ErrorObject::stackGetter(state, Value(error)).asString()->length(), 0u) << "no trace recorded";
    // The setter takes only the receiver: it checks it, returns undefined and stores nothing.
    EXPECT_TRUE(ErrorObject::stackSetter(state, Value(error)).isUndefined());

    // Being an object is not enough as a receiver: a plain object is refused just like a number or
    // undefined.
    struct Case {
        Value (*accessor)(ExecutionState&, const Value&);
        Value receiver;
        const char* message;
    } cases[] = {
        { ErrorObject::stackGetter, Value(1), "get Error.prototype.stack called on incompatible receiver" },
        { ErrorObject::stackGetter, Value(new Object(state)), "get Error.prototype.stack called on incompatible receiver" },
        { ErrorObject::stackSetter, Value(Value::Undefined), "set Error.prototype.stack called on incompatible receiver" },
    };
    for (const Case& c : cases) {
        try {
            c.accessor(state, c.receiver);
            // Records the failure without leaving the loop, so the remaining receivers are still
            // tried.
            ADD_FAILURE() << "no throw: " << c.message;
        } catch (const Value& thrown) {
            const KestroneTest::ThrownError thrownError = describeThrown(thrown);
            EXPECT_EQ(thrownError.code, ErrorCode::TypeError);
            EXPECT_EQ(thrownError.message, c.message);
        }
    }
}

TEST_F(ErrorObjectTest, FillStackInfoRecordsTheNativeFrames)
{
    // A plain object can stand in for the callee, because the frame text takes the function's name
    // from its "name" property.
    Object* callee = new Object(state);
    callee->directDefineOwnProperty(state, ObjectPropertyName(strings().name),
        ObjectPropertyDescriptor(Value(ascii("parse")), ObjectPropertyDescriptor::ConfigurablePresent));
    // The new state names the fixture's state as its parent. That outer state adds no line of its
    // own, so a single frame is expected.
    ExecutionState native = ExecutionState::forNativeCall(&context, callee, &state, 0, nullptr, true);
    // With true as last argument the frames of the given state are recorded at once, before any
    // throw.
    ErrorObject* error = ErrorObject::createError(native, ErrorCode::SyntaxError, ascii("Unexpected token"), true);
    ASSERT_NE(error->stackTraceData(), nullptr);
    // Forces a collection between recording and reading: the trace must stay reachable through the
    // error object, or the text below would come from freed memory.
    GC_gcollect();
    // Not thrown yet: the record has no thrown value, so only the frames show.
    EXPECT_EQ(ErrorObject::stackGetter(state, Value(error)).asString()->toUTF8StdString(),
        "at function parse() { [native function] } ");
}

TEST_F(ErrorObjectTest, StackIsAnOwnAccessorWithNativeGetterAndSetter)
{
    // The error owns the accessor itself, so it is found without looking at the prototype.
    ErrorObject* error = ErrorObject::createError(state, ErrorCode::TypeError, ascii("m"), false);
    ObjectGetResult own = error->getOwnProperty(state, ObjectPropertyName(strings().stack));
    ASSERT_TRUE(own.hasValue());
    EXPECT_FALSE(own.isDataProperty());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());
    ErrorObject* other = ErrorObject::createError(state, ErrorCode::TypeError, ascii("m"), false);
    // Two errors of the same kind must not share a getter function; identity is compared, not
    // behaviour.
    EXPECT_NE(own.accessorPair()->getterValue(), other->getOwnProperty(state, ObjectPropertyName(strings().stack)).accessorPair()->getterValue())
        << "made for each error";
    // Getter and setter have to pass the same checks, including the shared name, strict mode, and
    // not being usable as constructors.
    for (Value accessor : { own.accessorPair()->getterValue(), own.accessorPair()->setterValue() }) {
        ASSERT_TRUE(accessor.isObject());
        auto* function = static_cast<NativeFunctionObject*>(accessor.asPointerValue());
        ASSERT_TRUE(function->isNativeFunctionObject());
        EXPECT_EQ(function->info().name, strings().stack);
        EXPECT_TRUE(function->info().isStrict());
        EXPECT_FALSE(function->isConstructor());
        EXPECT_EQ(function->info().argumentCount, 0u);
    }

    // Reading goes through the getter; writing changes nothing.
    throwFromNativeFrame(Value(error));
    std::string text = property(error, strings().stack).asString()->toUTF8StdString();
    EXPECT_EQ(text, "TypeError: m\nat function test() { [native function] } ");
    // The write reports success although the text stays the same, so strict code does not get an
    // error from it.
    EXPECT_TRUE(error->set(state, ObjectPropertyName(strings().stack), Value(1)));
    EXPECT_EQ(property(error, strings().stack).asString()->toUTF8StdString(), text);
}

} // namespace
