// The questions the runtime asks about the running code: the callee, the
// script, the this environment with new.target, the super base and
// constructor, the home object for private names, and whether the code may
// pause. Scripts call a native `probe(kind)` that asks them about its
// caller's state; `setHome` gives a function the class scope a method gets,
// and `setPrototype` stands in for Object.setPrototypeOf.
#include "ScriptExecutionTestSupport.h"

#include "runtime/EnvironmentRecord.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/ScriptFunctionObject.h"

#include <gtest/gtest.h>

using KestroneTest::Case;

namespace {

using namespace Kestrone;

Value asValue(Object* object)
{
    return object ? Value(object) : Value();
}

Value probe(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    std::string kind = argc ? argv[0].toString(state)->toUTF8StdString() : std::string();
    ExecutionState& caller = *state.parent();
    if (kind == "callee")
        return asValue(caller.resolveCallee());
    if (kind == "ownCallee")
        return asValue(state.resolveCallee());
    if (kind == "newTarget")
        return asValue(caller.getNewTarget());
    if (kind == "this")
        return caller.getThisEnvironment()->getThisBinding(caller);
    if (kind == "superBase")
        return Value(caller.getSuperBase());
    if (kind == "superConstructor")
        return Value(caller.getSuperConstructor());
    if (kind == "homeObject")
        return asValue(caller.mostNearestHomeObject());
    if (kind == "privateContext")
        return Value(caller.findPrivateMemberContextObject());
    if (kind == "pauserScope")
        return Value(caller.inPauserScope());
    if (kind == "scriptName") {
        Script* script = state.mostNearestScript();
        return script ? Value(script->sourceName()) : Value();
    }
    if (kind == "functionEnvironment") {
        // The function whose record the nearest function environment holds.
        LexicalEnvironment* environment = caller.mostNearestFunctionLexicalEnvironment();
        return environment ? Value(static_cast<FunctionEnvironmentRecord*>(environment->record())->function()) : Value();
    }
    if (kind == "heapEnvironmentIsCurrent")
        return Value(caller.mostNearestHeapAllocatedLexicalEnvironment() == caller.lexicalEnvironment());
    return Value();
}

Object* objectArgument(size_t argc, Value* argv, size_t index)
{
    return index < argc && argv[index].isObject() ? static_cast<Object*>(argv[index].asPointerValue()) : nullptr;
}

// setHome(function, homeObject[, classKey]): the class scope a method of a
// class body would get.
Value setHome(ExecutionState&, const Value&, size_t argc, Value* argv, Object*)
{
    auto* function = static_cast<ScriptFunctionObject*>(argv[0].asPointerValue());
    function->setClassScope(objectArgument(argc, argv, 1), objectArgument(argc, argv, 2));
    return Value();
}

Value setPrototype(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    static_cast<Object*>(argv[0].asPointerValue())->setPrototype(state, argv[1]);
    return Value();
}

class ExecutionStateQueries : public KestroneTest::ScriptExecution {
protected:
    void SetUp() override
    {
        define("probe", probe);
        define("setHome", setHome);
        define("setPrototype", setPrototype);
    }

    void define(const char* name, NativeFunctionPointer callback)
    {
        AtomicString atom(state, name);
        NativeFunctionInfo info { 0, atom, callback, 1 };
        context.globalObject()->defineOwnProperty(state, ObjectPropertyName(atom),
            ObjectPropertyDescriptor(Value(new NativeFunctionObject(state, info)),
                ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::ConfigurablePresent));
    }
};

TEST_F(ExecutionStateQueries, Callee)
{
    const Case cases[] = {
        { "function f(){ return probe('callee') === f } f()", "true" },
        { "var a = () => probe('callee') === a; a()", "true" },
        // Blocks and with statements run under records of their own on the same state.
        { "function g(){ { let x = 1; var h = () => x; with ([]) return probe('callee') === g } } g()", "true" },
        { "function C(){ this.c = probe('callee') } (new C).c === C", "true" },
        // A native frame is its own callee; global code has none.
        { "probe('ownCallee') === probe", "true" },
        { "probe('callee')", "undefined" },
        { "function o(){ return (function(){ return probe('functionEnvironment') })() === o } o()", "false" },
        { "function q(){ { let y = 2; (() => y); return probe('functionEnvironment') === q } } q()", "true" },
        { "function r(){ { let y = 2; (() => y); return probe('heapEnvironmentIsCurrent') } } r()", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ExecutionStateQueries, ThisAndNewTarget)
{
    const Case cases[] = {
        { "function C(){ this.t = probe('newTarget') } (new C).t === C", "true" },
        { "function E(){ this.t = (() => probe('newTarget'))() } (new E).t === E", "true" },
        { "function D(){ return probe('newTarget') } D()", "undefined" },
        { "probe('newTarget')", "undefined" },
        { "function T(){ 'use strict'; return probe('this') } T()", "undefined" },
        { "function S(){ return probe('this') === this } S()", "true" },
        { "var o = []; o.m = function(){ return (() => probe('this'))() === o }; o.m()", "true" },
        { "probe('this') === this", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ExecutionStateQueries, SuperBaseAndConstructor)
{
    const Case cases[] = {
        { "function m(){ return probe('superBase') } m()", "ReferenceError: Invalid super binding" },
        { "var home = [], p = []; setPrototype(home, p); function m(){ return probe('superBase') === p } setHome(m, home); m()",
            "true" },
        // An arrow has no super binding of its own: the method's is used.
        { "var home = [], p = []; setPrototype(home, p); function m(){ return (() => probe('superBase'))() === p } "
          "setHome(m, home); m()",
            "true" },
        { "var a = () => probe('superBase'); setHome(a, []); a()", "ReferenceError: Invalid super binding" },
        // A home object whose prototype is null: the conversion refuses it.
        { "var home = []; setPrototype(home, null); function m(){ return probe('superBase') } setHome(m, home); m()",
            "TypeError: cannot convert null into object" },
        { "function B(){} function D(){ return probe('superConstructor') === B } setPrototype(D, B); D()", "true" },
        { "function B(){} function D(){ return (() => probe('superConstructor'))() === B } setPrototype(D, B); new D; D()",
            "true" },
        { "function D(){ return probe('superConstructor') } setPrototype(D, []); D()", "TypeError: Invalid super binding" },
        { "function D(){ return probe('superConstructor') } setPrototype(D, () => 1); D()",
            "TypeError: Invalid super binding" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ExecutionStateQueries, HomeObjectAndPrivateNames)
{
    const Case cases[] = {
        { "probe('privateContext')", "TypeError: Cannot read/write private member here" },
        { "function f(){ return probe('homeObject') } f()", "undefined" },
        // A function nested in a method finds the method's home object and class.
        { "var home = [], key = []; function m(){ return (function(){ return probe('homeObject') })() === home } "
          "setHome(m, home, key); m()",
            "true" },
        { "var home = [], key = []; function m(){ return (() => probe('privateContext'))() === key } setHome(m, home, key); m()",
            "true" },
        { "function h(){ return probe('privateContext') } setHome(h, []); h()",
            "TypeError: Cannot read/write private member here" },
        { "var outer = [], inner = []; function m(){ function n(){ return probe('homeObject') === inner } setHome(n, inner); "
          "return n() } setHome(m, outer); m()",
            "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ExecutionStateQueries, PauserScope)
{
    const Case cases[] = {
        { "function f(){ return probe('pauserScope') } f()", "false" },
        { "function* g(){ return probe('pauserScope') } g().next().value", "true" },
        { "var seen; async function h(){ seen = probe('pauserScope') } h(); seen", "true" },
        // An ordinary function called from a generator is out of its scope.
        { "function f(){ return probe('pauserScope') } function* g(){ return f() } g().next().value", "false" },
        { "function* g(){ { let z = 1; (() => z); return (() => probe('pauserScope'))() } } g().next().value", "false" },
        { "probe('pauserScope')", "false" },
    };
    expectAll(cases, std::size(cases));
}

// Top-level code may pause only when a pauser runs it; the pauser's state is
// found from the states below it.
TEST_F(ExecutionStateQueries, PauserOfTopLevelCode)
{
    auto* environment = new LexicalEnvironment(new GlobalEnvironmentRecord(&context), nullptr);
    ExtendedExecutionState topLevel(&context, environment, &state, 0, nullptr, false);
    EXPECT_FALSE(topLevel.inPauserScope());
    int pauser = 0;
    topLevel.setPauser(&pauser);
    EXPECT_TRUE(topLevel.inPauserScope());
    ExecutionState native = ExecutionState::forNativeCall(&context, nullptr, &topLevel, 0, nullptr, false);
    ExecutionState::PauserLookup found = native.resolveExecutionPauser();
    EXPECT_EQ(found.pauser, &pauser);
    EXPECT_EQ(found.state, &topLevel);
    EXPECT_TRUE(native.inPauserScope());
}

TEST_F(ExecutionStateQueries, NearestScript)
{
    EXPECT_EQ(run("function f(){ return probe('scriptName') } f() + ',' + probe('scriptName')", "named.js"),
        "named.js,named.js");
    // A function keeps the script it came from when another script calls it.
    EXPECT_EQ(run("function fromFirst(){ return probe('scriptName') }", "first.js"), "undefined");
    EXPECT_EQ(run("fromFirst()", "second.js"), "first.js");
}

} // namespace
