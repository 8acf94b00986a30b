/*
 * Checks the built-in Promise by running scripts and draining the job queue, then comparing what
 * was logged, returned or thrown. The tables cover the order of reactions, the combinators, and
 * which errors are thrown at once and which become rejections. The last tests work from C++: one
 * records the calls of a promise hook, the other drives a PromiseObject by hand and counts its
 * reactions and jobs.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/NativeFunctionObject.h"
#include "runtime/PromiseObject.h"

#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::Case;

using BuiltinPromise = KestroneTest::ScriptExecution;

TEST_F(BuiltinPromise, ReactionsRunAsJobsInOrder)
{
    // In the thenable row the call of then is a job of its own, queued before the one that logs x.
    // It runs first and fulfills the promise, and only that queues the reaction logging 2, so the
    // order is then,x,2. A handler given to finally cannot replace the outcome by returning: the 3
    // is dropped and the reason 2 goes on, unlike a throw, which does replace it. A race over
    // nothing stays pending, so 'settled' is missing from the log.
    static const Case cases[] = {
        { "Promise.resolve(1).then(v => log.push('a' + v)); log.push('sync')", "sync,a1" },
        // Resolving with a thenable defers its then by one job.
        { "new Promise(r => r({ then(f) { log.push('then'); f(2) } })).then(v => log.push(v)); "
          "Promise.resolve().then(() => log.push('x'))",
          "then,x,2" },
        // A "then" getter that throws rejects at once.
        { "var p = new Promise(r => r({ get then() { throw 'boom' } })); p.catch(e => log.push(e))", "boom" },
        // Resolve twice, resolve after reject: the first call wins.
        { "new Promise((res, rej) => { res(1); res(2); rej(3) }).then(v => log.push(v))", "1" },
        { "new Promise((res, rej) => { rej(1); res(2) }).catch(v => log.push('r' + v))", "r1" },
        // An executor that throws after resolving leaves the promise fulfilled.
        { "new Promise(r => { r(4); throw 5 }).then(v => log.push(v), e => log.push('e' + e))", "4" },
        // Handlers that are not callable pass values and reasons through.
        { "Promise.resolve(6).then(1, 2).then(v => log.push(v)); Promise.reject(7).then(1, 2).catch(e => log.push(e))",
          "6,7" },
        { "Promise.resolve().then(() => { throw 8 }).catch(e => log.push(e))", "8" },
        { "Promise.resolve(1).finally(() => log.push('f')).then(v => log.push(v)); "
          "Promise.reject(2).finally(() => 3).catch(e => log.push('c' + e))",
          "f,1,c2" },
        { "Promise.resolve(1).finally(() => { throw 9 }).catch(e => log.push(e))", "9" },
        { "Promise.all([1, Promise.resolve(2), { then(f) { f(3) } }]).then(v => log.push(v.join('')))", "123" },
        { "Promise.all([1, Promise.reject(2)]).catch(e => log.push('e' + e))", "e2" },
        { "Promise.race([new Promise(() => {}), Promise.resolve(5)]).then(v => log.push(v))", "5" },
        { "Promise.race([]).then(() => log.push('settled')); log.push('pending')", "pending" },
        { "Promise.any([Promise.reject(1), Promise.resolve(2)]).then(v => log.push(v))", "2" },
        { "Promise.any([]).catch(e => log.push(e.constructor.name, e.message, e.errors.length, "
          "Object.getOwnPropertyDescriptor(e, 'errors').enumerable))",
          "AggregateError,Got AggregateError on processing Promise.any,0,false" },
        { "Promise.allSettled([Promise.reject(1), 2]).then(r => log.push(r.map(o => Object.keys(o).join('+')).join(' ')))",
          "status+reason status+value" },
        // A thenable that calls its callbacks twice changes nothing after the first.
        { "Promise.all([{ then(f) { f(1); f(2) } }]).then(v => log.push(v[0]))", "1" },
        { "var w = Promise.withResolvers(); w.promise.then(v => log.push(v)); w.resolve(3); "
          "log.push(Object.keys(w).join('+'))",
          "promise+resolve+reject,3" },
    };
    expectLogs(cases, std::size(cases));
}

// Reading v.length also shows that each reaction receives an empty array; undefined would make the
// handler throw and log nothing.
TEST_F(BuiltinPromise, EmptyListsSettleBeforeReturning)
{
    // Promise.all and allSettled of nothing resolve during the call: the
    // reaction is the first job.
    EXPECT_EQ(runJobs("Promise.all([]).then(v => log.push('all' + v.length)); "
                      "Promise.allSettled([]).then(v => log.push('settled' + v.length))"),
        "all0,settled0");
}

TEST_F(BuiltinPromise, ErrorsThrownOrRejected)
{
    // These errors are thrown by the call itself, since with a bad this value there is no promise
    // to reject. The constructor C must call its executor once with two functions: a second call
    // after functions were stored throws, and so do the numbers 1 and 2. P.resolve(p) makes a new
    // promise because p was constructed by Promise, not by P.
    static const Case cases[] = {
        { "Promise()", "TypeError: Promise: Promise constructor should be called with new Promise()" },
        { "new Promise()", "TypeError: Promise: Promise executor is not a function object" },
        { "new Promise(1)", "TypeError: Promise: Promise executor is not a function object" },
        { "Promise.all.call(1, [])", "TypeError: Promise.all: this value is not an object" },
        { "Promise.any.call(1, [])", "TypeError: Promise.any: this value is not an object" },
        { "Promise.race.call(1, [])", "TypeError: Promise.race: this value is not an object" },
        { "Promise.allSettled.call(1, [])", "TypeError: this value of allSettled is not Object" },
        { "Promise.resolve.call(1)", "TypeError: Promise.resolve: PromiseResolve called on non-object" },
        { "Promise.prototype.then.call({})", "TypeError: Promise.then: not a Promise object" },
        { "Promise.prototype.finally.call(1)", "TypeError: Promise.finally: not a Promise object" },
        { "Promise.prototype.catch.call(undefined)", "TypeError: cannot convert undefined into object" },
        { "Promise.withResolvers.call(1)", "TypeError: Callee is not a constructor" },
        { "Promise.reject.call(1)", "TypeError: Callee is not a constructor" },
        { "function C(e) { e(() => {}, () => {}); e(() => {}, () => {}) } Promise.resolve.call(C, 1)",
          "TypeError: Executor function has already called" },
        { "function C(e) { e(1, 2) } Promise.resolve.call(C, 1)",
          "TypeError: Promise resolve or reject function is not callable" },
        { "Promise.prototype.finally.call({ then(a, b) { return 7 } })", "7" },
        { "var args; Promise.prototype.finally.call({ then(a, b) { args = [a, b] } }, 5); args.join()", "5,5" },
        { "var p = Promise.resolve(); Promise.resolve(p) === p", "true" },
        { "class P extends Promise {} var p = Promise.resolve(); P.resolve(p) === p", "false" },
        { "[Promise.length, Promise.prototype.then.length, Promise.withResolvers.length, Promise.all.length]", "1,2,0,1" },
        { "var d = Object.getOwnPropertyDescriptor(Promise.prototype, Symbol.toStringTag); d.value + d.writable",
          "Promisefalse" },
    };
    expectAll(cases, std::size(cases));
    // Here the result promise exists before the error occurs, so the error arrives as a rejection
    // and is read from the log. The iterator in the last row does not report done at any point;
    // only the throwing then ends the iteration.
    static const Case rejections[] = {
        // Promise.resolve that is not callable: rejected before the iterable is touched.
        { "var touched = false; var C = function(e) { return new Promise(e) }; C.resolve = 1; "
          "Promise.all.call(C, { get [Symbol.iterator]() { touched = true } }).catch(e => log.push(e.message, touched))",
          "Promise resolve is not callable,false" },
        { "Promise.all(5).catch(e => log.push(e.constructor.name))", "TypeError" },
        // An error from the iterator itself does not close it; an error of
        // then closes it, and the first error wins over return's.
        { "var it = { [Symbol.iterator]() { return this }, next() { throw 'next' }, return() { log.push('closed') } }; "
          "Promise.all(it).catch(e => log.push(e))",
          "next" },
        { "var D = function(e) { return new Promise(e) }; D.resolve = v => ({ then() { throw 'then' } }); "
          "var it = { [Symbol.iterator]() { return this }, next() { return { value: 1 } }, "
          "return() { log.push('closed'); throw 'return' } }; Promise.all.call(D, it).catch(e => log.push(e))",
          "closed,then" },
    };
    expectLogs(rejections, std::size(rejections));
}

// One call of the hook. The promise pointer is only compared for identity.
struct HookEvent {
    int event;
    PromiseObject* promise;
};

// The data pointer is the one given at registration, so it must point to a vector of HookEvent.
void recordHookEvent(ExecutionState&, int event, PromiseObject* promise, const Value&, void* data)
{
    static_cast<std::vector<HookEvent>*>(data)->push_back({ event, promise });
}

TEST_F(BuiltinPromise, HookSeesInitResolveBeforeAndAfter)
{
    std::vector<HookEvent> events;
    // Registered before the script runs, as the creation of the first promise must already be
    // recorded.
    vm->registerPromiseHook(recordHookEvent, &events);
    // The script's value is that of its last expression, the promise returned by then. The parent
    // is fetched by a second script through the global p.
    Value derived = evaluate("var p = Promise.resolve(1); p.then(function() {})");
    Value parent = evaluate("p");
    while (vm->hasPendingJob())
        vm->executePendingJob();
    // The vector is local to this test, so the hook must be gone before the vector is destroyed.
    vm->registerPromiseHook(nullptr, nullptr);
    auto* first = static_cast<PromiseObject*>(parent.asPointerValue());
    auto* second = static_cast<PromiseObject*>(derived.asPointerValue());
    // This has to stop the test on a mismatch, because the loop below indexes six events.
    ASSERT_EQ(events.size(), 6u);
    // In the order of the test's name, 0 to 3 are init, resolve, before and after. The derived
    // promise is created by then, and its own resolve falls between before and after, since the
    // handler's result settles it within the same job.
    const HookEvent expected[] = { { 0, first }, { 1, first }, { 0, second }, { 2, second }, { 1, second }, { 3, second } };
    for (size_t index = 0; index < 6; index++) {
        EXPECT_EQ(events[index].event, expected[index].event) << index;
        EXPECT_EQ(events[index].promise, expected[index].promise) << index;
    }
}

// Throws its first argument, the value the promise was fulfilled with. There is no return
// statement, so this relies on throwException not coming back.
Value throwingHandler(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    state.context()->throwException(state, argv[0]);
}

TEST_F(BuiltinPromise, HandlerWithoutCapabilityMakesTheJobFail)
{
    auto* promise = new PromiseObject(state);
    NativeFunctionInfo info { NativeFunctionInfo::Strict, AtomicString(), throwingHandler, 1 };
    // Called without a capability, then has no derived promise to return and gives null.
    EXPECT_EQ(promise->then(state, Value(new NativeFunctionObject(state, info)), Value()), nullptr);
    EXPECT_EQ(promise->pendingReactionCount(), 1u);
    promise->fulfill(state, Value(42));
    EXPECT_EQ(promise->pendingReactionCount(), 0u);
    ASSERT_EQ(vm->pendingJobCount(), 1u);
    SandBoxResult result = vm->executePendingJob();
    // With no derived promise to reject, the value 42 thrown by the handler comes out as the error
    // of the job.
    EXPECT_EQ(result.error.asNumber(), 42);
    // Then on a settled promise queues exactly one job.
    promise->then(state, Value(), Value());
    EXPECT_EQ(vm->pendingJobCount(), 1u);
    EXPECT_TRUE(vm->executePendingJob().error.isEmpty());
}

} // namespace
