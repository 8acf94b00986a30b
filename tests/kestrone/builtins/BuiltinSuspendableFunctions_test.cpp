// Generators, async functions and async generators: pausing inside try,
// catch, finally, with and block runs and resuming there, the resumption
// kinds, delegation, for await, and the builtins of the three families.

#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

using SuspendableFunctions = KestroneTest::ScriptExecution;

// Each script leaves a value that is compared as text, and an uncaught error appears as its name
// and message. Nearly all cases bind the generator object to one variable, because the order of
// next, throw and return calls on that single object is what is tested.
TEST_F(SuspendableFunctions, GeneratorsResumeWhereTheyPaused)
{
    // In the second yield case, a is read as 1 before the yield expression sets it to 5, so
    // resuming with 10 gives 1 + 10 = 11; rereading a after the pause would give 15. When
    // return(9) meets a finally part that yields, the caller gets 2 with done false, and the 9
    // arrives with the following next. On an unstarted generator, return(5) completes it without
    // entering the body, which is why log.length stays 0. JSON.stringify leaves out an undefined
    // value, so a finished generator prints just done.
    static const Case cases[] = {
        { "function* g() { yield 1 } g().next().value", "1" },
        { "function* g() {} String(g())", "[object Generator]" },
        { "function* g() { let a = 1; return a + (yield (a = 5)) } var it = g();"
          " [it.next().value, it.next(10).value, it.next().done].join()",
          "5,11,true" },
        // The body does not run before the first next.
        { "var ran = 0; function* g() { ran++ } var it = g(); ran", "0" },
        { "function* g(a, b) { yield a; yield arguments.length; yield b } [...g(1, 2)].join()", "1,2,2" },
        // Paused in a block whose bindings a closure sees, in a with, in a loop.
        { "function* g() { { let x = 1; const f = () => x; yield f(); x++; yield f() } } [...g()].join()", "1,2" },
        { "function* g() { with ({ v: 3 }) { yield v; v++; yield v } } [...g()].join()", "3,4" },
        { "function* g() { for (let i = 0; i < 3; i++) { try { yield i } finally { log.push('f' + i) } } }"
          " [...g()].join() + ' ' + log.join()",
          "0,1,2 f0,f1,f2" },
        // throw resumes at the yield inside the try; catch and loop go on.
        { "function* g() { for (let i = 0; i < 3; i++) { try { yield i } catch (e) { log.push(e) } } }"
          " var it = g(); [it.next().value, it.throw('x').value, it.next().value, it.next().done, log].join()",
          "0,1,2,true,x" },
        // return runs the finally parts, which may yield again.
        { "function* g() { try { yield 1 } finally { yield 2; log.push('after') } } var it = g(); it.next();"
          " var r = it.return(9); var s = it.next(); [r.value, r.done, s.value, s.done, log].join()",
          "2,false,9,true,after" },
        // A return pending in a finally part that pauses survives the pause.
        { "function* g() { try { return 'r' } finally { yield 'f' } } var it = g();"
          " [it.next().value, it.next().value, it.next().done].join()",
          "f,r,true" },
        { "function* g() { try { throw 't' } finally { yield 'f' } } var it = g(); it.next();"
          " try { it.next() } catch (e) { log.push(e) } log.join()",
          "t" },
        { "function* g() { try { yield 1 } catch (e) { yield e + 1 } } var it = g(); it.next(); it.throw(5).value", "6" },
        // Completed and unstarted generators.
        { "function* g() { log.push('ran') } var it = g(); var r = it.return(5);"
          " [r.value, r.done, it.next().done, log.length].join()",
          "5,true,true,0" },
        { "function* g() { yield 1 } var it = g(); try { it.throw(3) } catch (e) { log.push(e) } [log, it.next().done].join()",
          "3,true" },
        { "function* g() { throw 1 } var it = g(); try { it.next() } catch (e) {} JSON.stringify(it.next())",
          "{\"done\":true}" },
        { "var it; function* g() { it.next() } it = g(); it.next()", "TypeError: Generator is already running" },
        { "function* g() {} g.prototype.next.call({})", "TypeError: Generator.prototype.next: called on incompatible receiver" },
        { "function* g() {} new g()", "TypeError: g is not a constructor" },
    };
    // The prefix gives each script its own log array, which the scripts use without declaring it.
    // A failure prints item.source, the script without that prefix.
    for (const Case& item : cases)
        EXPECT_EQ(run(std::string("var log = []; ") + item.source), item.expected) << item.source;
}

// A yield* hands next, throw and return on to the inner iterator. The value the inner one returns
// becomes the value of the yield* expression and is not yielded, so spreading h gives 1,2 while
// the 3 goes to log.
TEST_F(SuspendableFunctions, Delegation)
{
    // The property named extra survives because the inner result object is passed through and not
    // rebuilt. An inner iterator without a throw method is first closed through its return method,
    // so ret is logged ahead of the TypeError raised at the yield*. A next that gives the
    // primitive 1 is rejected as a result.
    static const Case cases[] = {
        { "function* g() { yield* [1, 2]; return 3 } function* h() { log.push(yield* g()) } [...h()].join() + ' ' + log",
          "1,2 3" },
        // The inner results reach the caller unchanged.
        { "var inner = { [Symbol.iterator]() { return this }, next() { return { value: 7, done: false, extra: 1 } } };"
          " function* g() { yield* inner } g().next().extra",
          "1" },
        { "function* inner() { try { yield 1 } catch (e) { log.push('inner ' + e); yield 2 } }"
          " function* g() { yield* inner() } var it = g(); it.next(); it.throw('x').value + ' ' + log",
          "2 inner x" },
        { "function* inner() { try { yield 1 } finally { log.push('closed') } }"
          " function* g() { yield* inner() } var it = g(); it.next(); JSON.stringify(it.return(4)) + log",
          "{\"value\":4,\"done\":true}closed" },
        { "var inner = { [Symbol.iterator]() { return this }, next() { return { done: false } },"
          " return() { log.push('ret'); return {} } };"
          " function* g() { yield* inner } var it = g(); it.next(); try { it.throw(1) } catch (e) { log.push(e.message) } log.join()",
          "ret,yield* violation. there is no throw method on iterator Object" },
        { "var inner = { [Symbol.iterator]() { return this }, next() { return 1 } }; function* g() { yield* inner } g().next()",
          "TypeError: IteratorResult is not an object" },
    };
    // Scripts that end in + log turn the array into text joined by commas, so a log with a single
    // entry shows up as that bare entry.
    for (const Case& item : cases)
        EXPECT_EQ(run(std::string("var log = []; ") + item.source), item.expected) << item.source;
}

// These cases are judged by what they push to log, not by their completion value, since promise
// reactions run after the script's own statements. The expected texts include entries pushed by
// then callbacks, so the log has to be read once the pending jobs have run.
TEST_F(SuspendableFunctions, AsyncFunctionsAndGenerators)
{
    // Calling f(21) runs the body as far as its await, so sync is logged before 21 and 42. In the
    // queue case four next calls are made before any promise reaction runs; the third one's y
    // becomes the value of yield 2, and the generator resumes with it at once, so xy is logged
    // before the callback that reports 2:false. Throwing into an unstarted async generator rejects
    // with 4 and never logs ran. A wrong receiver also gives a rejected promise, not an exception,
    // which is why that script can use catch.
    static const Case cases[] = {
        { "async function f() { await 1 } log.push(String(f()))", "[object Promise]" },
        { "async function f(x) { log.push('start'); const v = await x; log.push(v); return v * 2 }"
          " f(21).then(v => log.push(v)); log.push('sync')",
          "start,sync,21,42" },
        { "async function f() { try { await Promise.reject('no') } catch (e) { log.push(e) } finally { log.push('fin') } }"
          " f()",
          "no,fin" },
        { "async function f() { throw 5 } f().catch(e => log.push('r' + e))", "r5" },
        { "const af = async a => { await null; return a + 1 }; af(1).then(v => log.push(v))", "2" },
        { "async function f() { let s = 0; for (let i = 0; i < 4; i++) s += await i; return s } f().then(v => log.push(v))",
          "6" },
        { "async function f() {} new f()", "TypeError: f is not a constructor" },
        // Requests queue; their promises settle in order.
        { "async function* g() { yield 1; const x = yield 2; log.push('x' + x); return 3 } var it = g();"
          " for (const v of [undefined, undefined, 'y', undefined])"
          " it.next(v).then(r => log.push(r.value + ':' + r.done))",
          "1:false,xy,2:false,3:true,undefined:true" },
        { "async function* g() { log.push('ran') } g().throw(4).catch(e => log.push('e' + e))", "e4" },
        { "async function* g() { try { yield 1 } finally { log.push('fin') } } var it = g();"
          " it.next().then(() => it.return(8)).then(r => log.push(r.value))",
          "fin,8" },
        { "async function* g() { yield Promise.resolve('p') } g().next().then(r => log.push(r.value))", "p" },
        { "Object.getPrototypeOf(async function* () {}).prototype.next.call({}).catch(e => log.push(e.message))",
          "This value is not Async Generator Object." },
        { "(async () => { for await (const x of [1, Promise.resolve(2)]) log.push(x) })()", "1,2" },
        { "async function* g() { yield 'a'; yield 'b' }"
          " (async () => { for await (const x of g()) { log.push(x); break } log.push('out') })()",
          "a,out" },
        { "async function* inner() { yield 1; yield 2 } async function* g() { yield* inner(); yield* [3] }"
          " (async () => { for await (const x of g()) log.push(x) })()",
          "1,2,3" },
        { "(async () => { try { for await (const x of { [Symbol.asyncIterator]() { return { next() { return 1 } } } }); }"
          " catch (e) { log.push(e.message) } })()",
          "IteratorResult is not an object" },
    };
    // std::size takes the count from the table, so an added case runs without a second number to
    // update.
    expectLogs(cases, std::size(cases));
}

// The three constructors are not global names, so the scripts reach them through the prototype of
// a function literal. They take source text like Function does: the last argument is the body and
// those before it are parameters, so GF('a', 'yield a') called with 3 yields 3.
TEST_F(SuspendableFunctions, FamiliesOfConstructors)
{
    // A generator object takes its prototype from the function's prototype property at the time of
    // the call. If that property is null, the shared default prototype of the family is used
    // instead. AF.prototype has no prototype property, because async functions are not
    // constructors and create no iterator objects.
    static const Case cases[] = {
        { "var GF = Object.getPrototypeOf(function* () {}).constructor; var g = GF('a', 'yield a');"
          " log.push(GF.name, g(3).next().value, Object.getPrototypeOf(g) === GF.prototype)",
          "GeneratorFunction,3,true" },
        { "var AF = Object.getPrototypeOf(async function () {}).constructor;"
          " log.push(AF.name, 'prototype' in AF.prototype, String(AF('return 1')()))",
          "AsyncFunction,false,[object Promise]" },
        { "var AGF = Object.getPrototypeOf(async function* () {}).constructor; log.push(AGF.name)",
          "AsyncGeneratorFunction" },
        { "function* g() {} log.push(Object.getPrototypeOf(g()) === g.prototype, g.hasOwnProperty('caller'))",
          "true,false" },
        { "function* g() {} g.prototype = null; log.push(Object.getPrototypeOf(g()) === Object.getPrototypeOf(function* () {}).prototype)",
          "true" },
        { "log.push(Object.prototype.toString.call((async function* () {})()))", "[object AsyncGenerator]" },
    };
    // Several values pushed in one call are still separate log entries, hence the commas in the
    // expected texts.
    expectLogs(cases, std::size(cases));
}

} // namespace
