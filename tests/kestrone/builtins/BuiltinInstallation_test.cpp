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
    ObjectGetResult own = ownGlobal(name);
    ASSERT_TRUE(own.hasValue());
    EXPECT_TRUE(own.isDataProperty());
    EXPECT_TRUE(own.isWritable());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());
    EXPECT_EQ(run("typeof Boolean"), "function");
    EXPECT_FALSE(isPlaceholder(name)) << "the first read leaves a plain data property";
    own = ownGlobal(name);
    EXPECT_TRUE(own.isWritable());
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(own.isConfigurable());
    EXPECT_EQ(own.value(state, Value(context.globalObject())), Value(context.globalObject()->boolean(state)));
}

TEST_F(BuiltinInstallation, AnEnginePathInstallsTheBuiltinAndReplacesThePlaceholder)
{
    EXPECT_EQ(run("true.toString() + false.valueOf()"), "truefalse");
    EXPECT_FALSE(isPlaceholder(context.staticStrings().Boolean));
    EXPECT_EQ(run("Boolean.prototype === Object(true).constructor.prototype"), "true");
}

TEST_F(BuiltinInstallation, AGlobalAScriptChangedBeforeInstallationStaysAsTheScriptLeftIt)
{
    EXPECT_EQ(run("Boolean = 5; Boolean"), "5");
    EXPECT_EQ(run("true.toString() + Boolean"), "true5");
    EXPECT_EQ(run("Boolean"), "5");

}

TEST_F(BuiltinInstallation, ADeletedGlobalStaysDeleted)
{
    EXPECT_EQ(run("delete globalThis.Boolean"), "true");
    EXPECT_EQ(run("typeof Boolean + (true).toString()"), "undefinedtrue");
    EXPECT_FALSE(ownGlobal(context.staticStrings().Boolean).hasValue());
}

TEST_F(BuiltinInstallation, FunctionAndObjectAreInstalledWithTheRealm)
{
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
    static const Case cases[] = {
        { "[1, 2] + ''", "[object Array]" },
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
