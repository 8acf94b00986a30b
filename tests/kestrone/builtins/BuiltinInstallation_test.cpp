/*
 * Checks when a realm's builtins are installed on its global object and which realm they belong
 * to. Boolean starts as a native-accessor placeholder, which a first read or the engine's own use
 * of the builtin replaces, while Function and Object are in place from the start. Scripts and
 * native checks in a test work on the same context, so the order of steps matters: reading a
 * global or calling a boolean method can itself install the builtin under test. Later groups use a
 * second Context to tell realms apart, and call toPrimitive directly from native code.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/NativeFunctionObject.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

class BuiltinInstallation : public KestroneTest::ScriptExecution {
protected:
    ObjectGetResult ownGlobal(const AtomicString& name)
    {
        return context.globalObject()->getOwnProperty(state, ObjectPropertyName(name));
    }
    // Reads the attributes from the structure entry and does not ask for the value, because a
    // value read would install the builtin and destroy the state being tested. A name that is not
    // found also answers false, so false alone does not prove that the builtin is installed.
    bool isPlaceholder(const AtomicString& name)
    {
        ObjectStructure::FindResult found = context.globalObject()->structure()->findProperty(
            ObjectPropertyName(name).toStructureKey(state));
        return found.found() && found.entry->attributes.isNativeAccessor();
    }
};

TEST_F(BuiltinInstallation, APlaceholderReadsAsAHiddenWritableConfigurableDataProperty)
{
    const AtomicString& name = context.staticStrings().Boolean;
    EXPECT_TRUE(isPlaceholder(name));
    // The descriptor is examined without calling value(), so these checks describe the
    // placeholder. The typeof below is the first read.
    ObjectGetResult own = ownGlobal(name);
    ASSERT_TRUE(own.hasValue());
    EXPECT_TRUE(own.isDataProperty());
    EXPECT_TRUE(own.isWritable());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());
    EXPECT_EQ(run("typeof Boolean"), "function");
    EXPECT_FALSE(isPlaceholder(name)) << "the first read leaves a plain data property";
    // The earlier result was taken before the read replaced the property, so it has to be looked
    // up again.
    own = ownGlobal(name);
    EXPECT_TRUE(own.isWritable());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());
    EXPECT_EQ(own.value(state, Value(context.globalObject())), Value(context.globalObject()->boolean(state)));
}

TEST_F(BuiltinInstallation, AnEnginePathInstallsTheBuiltinAndReplacesThePlaceholder)
{
    // The script never names the global Boolean. Calling a method on a primitive makes the engine
    // fetch Boolean.prototype, and that alone must remove the placeholder.
    EXPECT_EQ(run("true.toString() + false.valueOf()"), "truefalse");
    EXPECT_FALSE(isPlaceholder(context.staticStrings().Boolean));
    EXPECT_EQ(run("Boolean.prototype === Object(true).constructor.prototype"), "true");
}

TEST_F(BuiltinInstallation, AGlobalAScriptChangedBeforeInstallationStaysAsTheScriptLeftIt)
{
    EXPECT_EQ(run("Boolean = 5; Boolean"), "5");
    // true.toString() makes the engine need the builtin after the script has already stored 5.
    // Installing it must not write over the global, so the sum is "true" + 5.
    EXPECT_EQ(run("true.toString() + Boolean"), "true5");
    EXPECT_EQ(run("Boolean"), "5");

}

TEST_F(BuiltinInstallation, ADeletedGlobalStaysDeleted)
{
    EXPECT_EQ(run("delete globalThis.Boolean"), "true");
    // typeof of a missing name gives "undefined" instead of throwing, and toString() then brings
    // the builtin in. The native lookup that follows shows that this did not create the property
    // again.
    EXPECT_EQ(run("typeof Boolean + (true).toString()"), "undefinedtrue");
    EXPECT_FALSE(ownGlobal(context.staticStrings().Boolean).hasValue());
}

TEST_F(BuiltinInstallation, FunctionAndObjectAreInstalledWithTheRealm)
{
    // These two checks come before the calls below, which ask the global object for its builtins,
    // so they see what creating the realm left behind.
    EXPECT_FALSE(isPlaceholder(context.staticStrings().Function));
    EXPECT_FALSE(isPlaceholder(context.staticStrings().Object));
    GlobalObject* global = context.globalObject();
    Object* functionPrototype = global->functionPrototype(state);
    EXPECT_TRUE(functionPrototype->isCallable());
    EXPECT_EQ(functionPrototype->getPrototypeObject(state), global->objectPrototype());
    EXPECT_EQ(global->function(state)->getPrototypeObject(state), functionPrototype);
    static const Case cases[] = {
        { "Object.prototype.isPrototypeOf.call(Function.prototype, parseInt)", "true" },
        { "Object.prototype.isPrototypeOf.call(Function.prototype, function () {})", "true" },
        { "Function.prototype()", "undefined" },
        { "Function.prototype.constructor === Function && Object.prototype.constructor === Object", "true" },
    };
    expectAll(cases, std::size(cases));
}

// Reads argv[1] although argc is 0. This relies on the call filling argv with undefined up to the
// function's declared length, so register it with a length of at least 2.
Value secondArgument(ExecutionState&, const Value&, size_t argc, Value* argv, Object*)
{
    EXPECT_EQ(argc, 0u);
    return argv[1];
}

TEST_F(BuiltinInstallation, ANativeSeesUndefinedForArgumentsMissingUpToItsLength)
{
    for (size_t length : { 2, 12 }) {
        NativeFunctionObject* function
            = Builtins::createFunction(state, context.staticStrings().name, secondArgument, length);
        EXPECT_TRUE(function->call(state, Value(), 0, nullptr).isUndefined());
    }
}

TEST_F(BuiltinInstallation, Boolean)
{
    // A primitive's truth follows its content, so '' and NaN are false and 'false' is true, but a
    // wrapper object is true even around false. Boolean.prototype itself holds false, hence
    // "falsefalse", and 1 + "Boolean" gives "1Boolean".
    static const Case cases[] = {
        { "Boolean()", "false" },
        { "Boolean(0) || Boolean('') || Boolean(NaN)", "false" },
        { "Boolean('false') && Boolean(new Object())", "true" },
        { "typeof new Boolean(false)", "object" },
        { "new Boolean(false).valueOf()", "false" },
        { "!!new Boolean(false)", "true" },
        { "Boolean.prototype.valueOf() + Boolean.prototype.toString()", "falsefalse" },
        { "Boolean.prototype.toString.call(1)", "TypeError: : this value is not Boolean nor Boolean object" },
        { "Boolean.prototype.valueOf.call(new Object())", "TypeError: : this value is not Boolean nor Boolean object" },
        { "Boolean.length + Boolean.name", "1Boolean" },
        { "Object.prototype.toString.call(new Boolean(true))", "[object Boolean]" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinInstallation, ObjectsConvertToPrimitivesThroughValueOfAndToString)
{
    // With no exotic method, valueOf is tried first here and toString second. An array's valueOf
    // returns the array itself, so its toString answers "1,2". When valueOf returns a new object,
    // toString gives "[object Object]", which times 2 is NaN. With both methods null nothing is
    // left to try, and that is a TypeError.
    static const Case cases[] = {
        { "[1, 2] + ''", "1,2" },
        { "var o = new Object(); o.valueOf = function () { return 7 }; o + 1", "8" },
        { "var o = new Object(); o.toString = function () { return 'x' }; o + ''", "x" },
        { "var o = new Object(); o.valueOf = o.toString = null; o + ''",
            "TypeError: Cannot convert object to primitive value" },
        { "var o = new Object(); o.valueOf = function () { return new Object() }; o * 2", "NaN" },
        { "var o = new Object(); o.valueOf = function () { return 3 }; o == 3", "true" },
        { "Object.prototype.toString.call(undefined) + Object.prototype.toString.call(null)",
            "[object Undefined][object Null]" },
        { "Object.prototype.toString.call(parseInt)", "[object Function]" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace

namespace {

using namespace Kestrone;

class BuiltinRealms : public KestroneTest::ScriptExecution { };

TEST_F(BuiltinRealms, APrototypeThatIsNotAnObjectFallsBackToTheRealmOfNewTarget)
{
    Context other(vm);
    ExecutionState otherState(&other);
    GlobalObject* otherGlobal = other.globalObject();
    // A constructor of the other realm whose "prototype" is not an object.
    NativeFunctionObject* newTarget = Builtins::createConstructor(
        otherState, strings().name, [](ExecutionState&, const Value&, size_t, Value*, Object*) { return Value(); }, 0);
    EXPECT_EQ(newTarget->getFunctionRealm(state), &other);
    EXPECT_EQ(newTarget->getPrototypeObject(state), otherGlobal->functionPrototype(otherState));

    Object* booleanConstructor = context.globalObject()->boolean(state);
    // The state and the constructor are this realm's, and newTarget alone belongs to the other.
    // Getting the other realm's Boolean.prototype therefore shows that the fallback goes by
    // newTarget.
    Value made = booleanConstructor->construct(state, 0, nullptr, newTarget);
    ASSERT_TRUE(made.isObject());
    EXPECT_EQ(static_cast<Object*>(made.asPointerValue())->getPrototypeObject(state),
        otherGlobal->booleanPrototype(otherState));
    // If both realms shared one prototype, the check above would pass whichever realm was used.
    EXPECT_NE(otherGlobal->booleanPrototype(otherState), context.globalObject()->booleanPrototype(state));

    Object* errorConstructor = context.globalObject()->errorConstructor(state, ErrorCode::RangeError);
    made = errorConstructor->construct(state, 0, nullptr, newTarget);
    EXPECT_EQ(static_cast<Object*>(made.asPointerValue())->getPrototypeObject(state),
        otherGlobal->errorPrototype(otherState, ErrorCode::RangeError));
}

TEST_F(BuiltinRealms, ALazyGlobalInstallsInTheRealmThatHoldsIt)
{
    Context other(vm);
    ExecutionState otherState(&other);
    GlobalObject* otherGlobal = other.globalObject();
    // The read runs with this realm's state on the other realm's global object, so an installation
    // that went by the running state would give the wrong function realm below.
    Value otherBoolean = otherGlobal->get(state, ObjectPropertyName(strings().Boolean)).value(state, Value(otherGlobal));
    ASSERT_TRUE(otherBoolean.isObject());
    Object* constructor = static_cast<Object*>(otherBoolean.asPointerValue());
    EXPECT_EQ(constructor->getFunctionRealm(state), &other);
    EXPECT_EQ(constructor->getPrototypeObject(state), otherGlobal->functionPrototype(otherState));
    EXPECT_EQ(context.globalObject()->structure()->findProperty(
                  ObjectPropertyName(strings().Boolean).toStructureKey(state)).entry->attributes.isNativeAccessor(),
        true)
        << "this realm's Boolean is still a placeholder";
}

} // namespace

namespace {

using namespace Kestrone;

class ToPrimitive : public KestroneTest::ScriptExecution {
protected:
    // An object whose Symbol.toPrimitive is `method`.
    Object* withExoticToPrimitive(const Value& method)
    {
        Object* object = new Object(state);
        object->set(state, ObjectPropertyName(vm->toPrimitiveSymbol()), method);
        return object;
    }
};

// Hands back its first argument, which makes the hint passed by toPrimitive the result of the
// conversion.
Value answerHint(ExecutionState&, const Value&, size_t, Value* argv, Object*)
{
    return argv[0];
}

Value answerAnObject(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    return Value(new Object(state));
}

TEST_F(ToPrimitive, SymbolToPrimitiveDecidesFirstAndReceivesTheHint)
{
    Object* object = withExoticToPrimitive(Value(Builtins::createFunction(state, strings().name, answerHint, 1)));
    EXPECT_EQ(Value(object).toPrimitive(state, PreferredType::HintString).asString()->toUTF8StdString(), "string");
    EXPECT_EQ(Value(object).toPrimitive(state, PreferredType::HintNumber).asString()->toUTF8StdString(), "number");
    EXPECT_EQ(Value(object).toPrimitive(state).asString()->toUTF8StdString(), "default");
}

TEST_F(ToPrimitive, ABadSymbolToPrimitiveThrowsTypeError)
{
    struct Case {
        Value method;
        const char* message;
    } cases[] = {
        { Value(3), "Symbol.toPrimitive is not a function" },
        { Value(Builtins::createFunction(state, strings().name, answerAnObject, 0)),
            "Cannot convert object to primitive value" },
    };
    for (const Case& c : cases) {
        Object* object = withExoticToPrimitive(c.method);
        // The sandbox keeps the thrown value in result.error, so the loop can go on to the next
        // case. The lambda captures nothing and receives the object through the data pointer.
        SandBoxResult result = sandBox.run(
            [](ExecutionState& state, void* data, void*) -> Value {
                return Value(static_cast<Object*>(data)).toPrimitive(state);
            },
            object);
        KestroneTest::ThrownError error = describeThrown(result.error);
        EXPECT_EQ(error.code, ErrorCode::TypeError);
        EXPECT_EQ(error.message, c.message);
    }
}

} // namespace
