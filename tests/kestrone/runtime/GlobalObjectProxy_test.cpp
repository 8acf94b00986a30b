/*
 * Checks a proxy that stands in front of another realm's global object and calls an access check
 * before it passes an operation on. The fixture builds a second realm, puts two logging getters on
 * its global object and publishes the proxy as `w` in the main realm. Check and getters append to
 * one shared log, so its order shows whether the check ran before the target was touched. The
 * tests run short scripts in either realm and compare the log, with any error text in front. They
 * also change the target, and read through warmed-up sites while the global object changes.
 */
#include "RuntimeTestSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

// Shared by the callbacks, which are plain functions and cannot capture a fixture. `runIn` clears
// it before each script, so a log holds the accesses of one script.
std::vector<std::string> proxyLog;

// Logs each access as "kind:name" ("-" for none) and refuses names that
// start with "blocked".
void recordAccess(ExecutionStateRef* state, GlobalObjectProxyObjectRef*, GlobalObjectRef*,
    GlobalObjectProxyObjectRef::AccessOperationType kind, AtomicStringRef* name)
{
    // The name is null for keys that are not plain names: in the table below an index and a symbol
    // both log "-".
    std::string entry = std::to_string(static_cast<int>(kind)) + ":" + (name ? name->string()->toStdUTF8String() : "-");
    proxyLog.push_back(entry);
    if (name && name->string()->toStdUTF8String().rfind("blocked", 0) == 0)
        state->throwException(TypeErrorObjectRef::create(state, StringRef::createFromASCII("refused", 7)));
}

// The getter behind both probe properties. Its entry in the log proves that a read got as far as
// the target.
ValueRef* logRead(ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool)
{
    proxyLog.push_back("target read");
    return ValueRef::createInt32(1);
}

class GlobalObjectProxyTest : public RuntimeTest {
protected:
    GlobalObjectProxyTest()
        : target(ContextRef::create(toRef<VMInstanceRef>(vm)))
    {
        proxyLog.clear();
        Evaluator::execute(
            toRef<ContextRef>(&context),
            +[](ExecutionStateRef* state, ContextRef* targetContext) -> ValueRef* {
                // The probes are defined on the target's global object itself, not through the
                // proxy, so setting them up runs no check.
                GlobalObjectRef* targetGlobal = targetContext->globalObject();
                FunctionObjectRef::NativeFunctionInfo info(nullptr, logRead, 0, true, false);
                AccessorPropertyDescriptor probe { FunctionObjectRef::create(state, info), nullptr, 0 };
                targetGlobal->defineAccessorProperty(state, AtomicStringRef::create(state->context(), "probe")->string(), probe);
                targetGlobal->defineAccessorProperty(
                    state, AtomicStringRef::create(state->context(), "blockedProbe")->string(), probe);
                GlobalObjectProxyObjectRef* proxy = GlobalObjectProxyObjectRef::create(state, targetGlobal, recordAccess);
                state->context()->globalObject()->defineDataProperty(
                    state, AtomicStringRef::create(state->context(), "w")->string(), proxy, true, true, true);
                return ValueRef::createUndefined();
            },
            target.get());
    }

    std::string run(const char* source) { return runIn(toRef<ContextRef>(&context), source); }

    // Returns the log entries joined by spaces. If the script failed, "!" and the error text come
    // first, as in "!TypeError: refused 0:blocked". The script's own result is dropped on success,
    // so scripts report a wrong value by throwing.
    std::string runIn(ContextRef* where, const char* source)
    {
        proxyLog.clear();
        Evaluator::EvaluatorResult result = Evaluator::execute(
            where,
            +[](ExecutionStateRef* state, const char* source) -> ValueRef* {
                InitializeScriptResult parsed = state->context()->scriptParser()->initializeScript(
                    StringRef::createFromASCII(source, strlen(source)), StringRef::createFromASCII("t", 1));
                return parsed.script->execute(state);
            },
            source);
        std::string text = result.isSuccessful() ? "" : "!" + result.resultOrErrorToString(where)->toStdUTF8String();
        GC_FREE(result.stackTraceData.data);
        for (const std::string& entry : proxyLog)
            text += (text.empty() ? "" : " ") + entry;
        return text;
    }

    // The proxy, also given to the target's own realm as the global `me`.
    GlobalObjectProxyObjectRef* proxyAsMeInTarget()
    {
        // Reading `w` here yields the proxy itself, since it is an ordinary data property of the
        // main realm's global object; no check runs for that.
        ExecutionStateRef* es = toRef<ExecutionStateRef>(&state);
        auto* proxy = static_cast<GlobalObjectProxyObjectRef*>(
            toRef<ContextRef>(&context)->globalObject()->get(es, AtomicStringRef::create(toRef<ContextRef>(&context), "w")->string())->asObject());
        Evaluator::execute(
            target.get(),
            +[](ExecutionStateRef* state, GlobalObjectProxyObjectRef* proxy) -> ValueRef* {
                state->context()->globalObject()->defineDataProperty(
                    state, AtomicStringRef::create(state->context(), "me")->string(), proxy, true, true, true);
                return ValueRef::createUndefined();
            },
            proxy);
        return proxy;
    }

    // The holder keeps the second realm alive while the fixture holds it, as no script variable
    // refers to the context itself.
    PersistentHolder<ContextRef> target;
};

TEST_F(GlobalObjectProxyTest, EachAccessIsCheckedWithItsKindAndNameFirst)
{
    // Reads log kind 0; assignments, definitions, deletions and changes to the object itself log
    // kind 1. The rows share one proxy and run in order, so `delete w.a` finds the property that
    // `w.a = 1` made.
    struct Case {
        const char* source;
        const char* log;
    } cases[] = {
        { "w.probe", "0:probe target read" },
        { "w[0]", "0:-" },
        { "w[Symbol.iterator]", "0:-" },
        { "w['docu' + 'ment']", "0:document" },
        // Long numeric-looking keys stay out of the atom table until the check.
        { "w['1234567890123456789']", "0:1234567890123456789" },
        // An assignment then reads and defines the property on its receiver,
        // the proxy, and each of these is checked too.
        { "w.a = 1", "1:a 0:a 1:a" },
        { "Object.defineProperty(w, 'b', { value: 1 })", "1:b" },
        { "delete w.a", "1:a" },
        { "Object.preventExtensions(w)", "1:-" },
    };
    for (const Case& item : cases)
        EXPECT_EQ(run(item.source), item.log) << item.source;
    EXPECT_EQ(run("Reflect.setPrototypeOf(w, null)"), "1:-");
}

TEST_F(GlobalObjectProxyTest, ARefusingCheckLeavesTheTargetUntouched)
{
    // The log holds one entry where the allowed `w.a = 1` logs three: the refusal at the first
    // check ends the assignment before it reads or defines anything.
    EXPECT_EQ(run("w.blocked = 5"), "!TypeError: refused 1:blocked");
    EXPECT_EQ(run("w.blocked"), "!TypeError: refused 0:blocked");
    // A refused read never reaches the target's getter.
    EXPECT_EQ(run("w.blockedProbe"), "!TypeError: refused 0:blockedProbe");
    ExecutionStateRef* es = toRef<ExecutionStateRef>(&state);
    // Asks the target's global object directly, as a look through the proxy would run the check
    // again and say nothing about the target.
    EXPECT_FALSE(target->globalObject()->hasOwnProperty(es, AtomicStringRef::create(target.get(), "blocked")->string()));
}

TEST_F(GlobalObjectProxyTest, ANewTargetTakesTheNextAccess)
{
    PersistentHolder<ContextRef> second = ContextRef::create(toRef<VMInstanceRef>(vm));
    ExecutionStateRef* es = toRef<ExecutionStateRef>(&state);
    auto* proxy = static_cast<GlobalObjectProxyObjectRef*>(
        toRef<ContextRef>(&context)->globalObject()->get(es, AtomicStringRef::create(toRef<ContextRef>(&context), "w")->string())->asObject());
    proxy->setTarget(second->globalObject());
    EXPECT_EQ(proxy->target(), second->globalObject());
    // The new target has no `probe`, so the check is logged without the "target read" that the old
    // target would add.
    EXPECT_EQ(run("w.probe"), "0:probe");
}

// The target's own code reaches its global object through the proxy without
// the check (a page reads its window so all the time); other realms' code is
// still checked, also after the target changes.
TEST_F(GlobalObjectProxyTest, TheTargetsOwnRealmIsNotChecked)
{
    GlobalObjectProxyObjectRef* proxy = proxyAsMeInTarget();
    // The two probe reads leave two getter entries and no check entries, and the assignment to a
    // blocked name passes without an error.
    EXPECT_EQ(runIn(target.get(), "me.blockedProbe; me.blocked = 1; me.probe"), "target read target read");
    EXPECT_EQ(run("w.blocked"), "!TypeError: refused 0:blocked");
    PersistentHolder<ContextRef> second = ContextRef::create(toRef<VMInstanceRef>(vm));
    proxy->setTarget(second->globalObject());
    // The exemption follows the current target. After `setTarget` the code of the former target's
    // realm is foreign to the proxy and is refused like that of the main realm.
    EXPECT_EQ(runIn(target.get(), "me.blocked"), "!TypeError: refused 0:blocked");
}

// A read through the proxy from the target's own realm goes to the global
// object through the site's cache: each site below reads many times while
// the global object changes under it, and must see every change, with the
// proxy as the receiver of getters.
TEST_F(GlobalObjectProxyTest, OwnRealmReadsFollowTheGlobalObject)
{
    proxyAsMeInTarget();
    // `expect` throws on a mismatch, which `runIn` turns into a "!" text that cannot equal the
    // expected log. `join` writes undefined as nothing, so '1,1,1,1,1,1,,,,' means six ones and
    // four undefined values.
    const char* prelude = "function expect(got, want) { if (got.join() !== want) throw new Error(got.join()); }"
                          "var got = [], i;";
    std::string tenProbes = "target read";
    for (int i = 1; i < 10; i++)
        tenProbes += " target read";
    // In the first four scripts the change comes at i == 6, after six reads have warmed the site,
    // so six old values must be followed by four new ones. The last script makes no change: it
    // reads an absent index and a getter ten times each, and each getter read must reach the
    // target.
    const struct {
        const char* script;
        std::string log;
    } cases[] = {
        { "var a = 'x'; for (i = 0; i < 10; i++) { if (i == 6) a = 'y'; got.push(me.a); }"
          "expect(got, 'x,x,x,x,x,x,y,y,y,y')", "" },
        { "this.d = 1; for (i = 0; i < 10; i++) { if (i == 6) delete this.d; got.push(me.d); }"
          "expect(got, '1,1,1,1,1,1,,,,')", "" },
        { "Object.prototype.up = 'p'; for (i = 0; i < 10; i++) { if (i == 6) this.up = 'own'; got.push(me.up); }"
          "expect(got, 'p,p,p,p,p,p,own,own,own,own')", "" },
        { "Object.defineProperty(this, 'g', { get: function () { return this === me; }, configurable: true });"
          "for (i = 0; i < 10; i++) { if (i == 6) Object.defineProperty(this, 'g', { value: 'v' }); got.push(me.g); }"
          "expect(got, 'true,true,true,true,true,true,v,v,v,v')", "" },
        { "for (i = 0; i < 10; i++) got.push(me['0'] === undefined, me.probe);"
          "expect(got, 'true,1,true,1,true,1,true,1,true,1,true,1,true,1,true,1,true,1,true,1')", tenProbes },
    };
    for (const auto& entry : cases) {
        std::string source = std::string(prelude) + entry.script;
        EXPECT_EQ(runIn(target.get(), source.c_str()), entry.log) << entry.script;
    }
}

} // namespace
