// A script function runs in the realm it was made in, whichever realm calls
// it: its unqualified names, its sloppy undefined this and the globals it
// creates are its own realm's (a frame's function called from its parent).
#include "RuntimeTestSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"

#include <cstring>
#include <string>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class FunctionRealmTest : public RuntimeTest {
protected:
    FunctionRealmTest()
        : other(ContextRef::create(toRef<VMInstanceRef>(vm)))
    {
        // The other realm's global object is "w" in this one.
        Evaluator::execute(
            toRef<ContextRef>(&context),
            +[](ExecutionStateRef* state, ContextRef* otherContext) -> ValueRef* {
                state->context()->globalObject()->defineDataProperty(state,
                    AtomicStringRef::create(state->context(), "w")->string(), otherContext->globalObject(), true, true,
                    true);
                return ValueRef::createUndefined();
            },
            other.get());
    }

    std::string run(ContextRef* where, const char* source)
    {
        Evaluator::EvaluatorResult result = Evaluator::execute(
            where,
            +[](ExecutionStateRef* state, const char* text) -> ValueRef* {
                InitializeScriptResult parsed = state->context()->scriptParser()->initializeScript(
                    StringRef::createFromASCII(text, strlen(text)), StringRef::createFromASCII("t", 1));
                return parsed.script->execute(state);
            },
            source);
        std::string text = result.resultOrErrorToString(where)->toStdUTF8String();
        GC_FREE(result.stackTraceData.data);
        return text;
    }

    PersistentHolder<ContextRef> other;
};

TEST_F(FunctionRealmTest, CalleesRunInTheirOwnRealm)
{
    run(other.get(), "var name = 'other'; function set(v) { created = v; return name; }"
                     "function self() { return this; } function* gen() { yield name; }"
                     "async function later() { return name; }");
    run(toRef<ContextRef>(&context), "var name = 'main';");
    // A call from this realm's code (the interpreter's own frames), through
    // call (a native in between), a generator and an arrow made there.
    EXPECT_EQ(run(toRef<ContextRef>(&context),
                  "[w.set(1), typeof created, w.created, w.set.call(null, 2), w.created, w.self() === w,"
                  " w.self.call(undefined) === w, w.gen().next().value].join()"),
        "other,undefined,1,other,2,true,true,other");
    EXPECT_EQ(run(toRef<ContextRef>(&context), "var seen; w.later().then(v => seen = v); typeof seen"), "undefined");
    VMInstanceRef* vmRef = toRef<VMInstanceRef>(vm);
    while (vmRef->hasPendingJob())
        vmRef->executePendingJob();
    EXPECT_EQ(run(toRef<ContextRef>(&context), "seen"), "other");
}

// The caller's global object (what a window's access checks compare) is the
// one of the nearest state up the callers that runs in another realm, else
// the asking state's own: a native of the other realm called from this one
// sees this realm's global, directly, through call and through a function
// of its own realm; called from its own realm's code alone it sees its own.
TEST_F(FunctionRealmTest, CallerGlobalObjectIsTheNearestOtherRealms)
{
    Evaluator::execute(
        other.get(),
        +[](ExecutionStateRef* state) -> ValueRef* {
            FunctionObjectRef::NativeFunctionInfo info(AtomicStringRef::create(state->context(), "caller"),
                [](ExecutionStateRef* state, ValueRef*, size_t, ValueRef**, bool) -> ValueRef* {
                    return state->callerGlobalObject();
                },
                0, true, false);
            state->context()->globalObject()->defineDataProperty(state,
                AtomicStringRef::create(state->context(), "caller")->string(), FunctionObjectRef::create(state, info),
                true, true, true);
            return ValueRef::createUndefined();
        });
    run(other.get(), "function viaOwn() { return caller(); } function own() { return caller() === globalThis; }");
    EXPECT_EQ(run(toRef<ContextRef>(&context),
                  "[w.caller() === globalThis, w.caller.call(null) === globalThis, w.viaOwn() === globalThis,"
                  " w.own(), w.caller() === w].join()"),
        "true,true,true,false,false");
    EXPECT_EQ(run(other.get(), "[caller() === globalThis, viaOwn() === globalThis, own()].join()"), "true,true,true");
}

} // namespace
