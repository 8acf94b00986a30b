// for-of loops, spread elements and arguments, and array patterns over the
// iteration protocol (arrays and strings are walked directly until they have
// their iterator methods), with the closing of iterators left early.

#include "ScriptExecutionTestSupport.h"

#include "runtime/VMInstance.h"

namespace KestroneTest {

class Iteration : public ScriptExecution {
protected:
    // The realm has no Symbol global yet: scripts reach Symbol.iterator as `iteratorSymbol`.
    void SetUp() override
    {
        context.globalObject()->defineOwnProperty(state, ObjectPropertyName(AtomicString(state, "iteratorSymbol")),
            ObjectPropertyDescriptor(Value(vm->iteratorSymbol()), ObjectPropertyDescriptor::AllPresent));
    }
};

// An iterable over 1, 2, 3 whose `return` counts its calls and answers `result`.
static const std::string counted = "var closed = 0; function counted(result) { var i = 0; var it = {"
                                   " next() { i++; return {done: i > 3, value: i} },"
                                   " return() { closed++; return result } };"
                                   " var iterable = {}; iterable[iteratorSymbol] = function () { return it }; return iterable } ";

TEST_F(Iteration, ForOf)
{
    static const Case cases[] = {
        { "var s = 0; for (const x of [1, 2, 3]) s += x; s", "6" },
        { "var s = ''; for (var c of 'a\\u{1F600}b') s += c.length; s", "121" },
        { "var r = ''; for (var x of [1, 2, 3]) { if (x == 2) continue; if (x == 3) break; r += x } r", "1" },
        { "var r = ''; outer: for (var x of [1, 2]) { for (var y of [3, 4]) { r += x + '' + y; continue outer } } r", "1323" },
        { "(function () { for (var x of [5, 6]) { return x } })()", "5" },
        { "(function () { var fs = []; for (let x of [1, 2]) fs[fs.length] = () => x; return fs[0]() + fs[1]() })()", "3" },
        { "var o = {}; for (o.k of [7]); o.k", "7" },
        // Closures in the head expression see the loop's names in their dead zone.
        { "for (let x of [() => x]) x()", "ReferenceError: Cannot access 'x' before initialization" },
        { "for (const x in { [typeof x]: 1 });", "ReferenceError: Cannot access 'x' before initialization" },
        { "var x = 1; var f; for (let x of [f = () => x]); f()", "ReferenceError: Cannot access 'x' before initialization" },
        { "var s = ''; for (var [a, b] of [[1, 2], [3, 4]]) s += a + b; s", "37" },
        { "for (var x of 5);", "TypeError: 5 is not iterable" },
        { "for (var x of {});", "TypeError: object is not iterable" },
        // A body using many temporaries never reaches the iterator's register.
        { "var s = 0; for (var x of [1, 2]) { var a = [x, x + 1, x + 2, [x, [x, x]]]; s += a[3][1][0] } s", "3" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Iteration, IteratorsLeftEarlyAreClosed)
{
    // Each case runs after the script that defines `counted`.
    static const Case cases[] = {
        { "for (var x of counted({})) ; closed", "0" },
        { "for (var x of counted({})) break; closed", "1" },
        { "(function () { for (var x of counted({})) return x })() + ' ' + closed", "1 1" },
        { "outer: for (var y of [1]) { for (var x of counted({})) continue outer } closed", "1" },
        { "for (var x of counted(1)) break", "TypeError: Iterator close result is not an object" },
        // The body's exception wins over what `return` does.
        { "try { for (var x of counted(1)) throw 'body' } catch (e) { e + closed }", "body1" },
        { "var it = {next() { return {done: false} }, return() { throw 'from return' }}; var iterable = {};"
          " iterable[iteratorSymbol] = () => it; try { for (var x of iterable) throw 'body' } catch (e) { e }",
          "body" },
        // An exception from next() leaves the iterator alone.
        { "var closed = 0; var it = {next() { throw 'next' }, return() { closed++; return {} }}; var iterable = {};"
          " iterable[iteratorSymbol] = () => it; try { for (var x of iterable); } catch (e) { e + closed }",
          "next0" },
        { "var it = {next() { return 1 }}; var iterable = {}; iterable[iteratorSymbol] = () => it; for (var x of iterable);",
          "TypeError: IteratorResult is not an object" },
        // Array patterns close what they did not use up.
        { "var [a] = counted({}); a + ' ' + closed", "1 1" },
        { "var [a, b, c, d] = counted({}); d + ' ' + closed", "undefined 0" },
        { "var [...all] = counted({}); all.length + ' ' + closed", "3 0" },
        // A target that throws closes the iterator; the target's error wins.
        { "var o = {set x(v) { throw 'store' }}; try { [o.x] = counted(1) } catch (e) { e + closed }", "store1" },
        { "try { var [z = (() => { throw 'default' })()] = [undefined] } catch (e) { e }", "default" },
    };
    for (const Case& item : cases)
        EXPECT_EQ(runAll({ counted, item.source }), item.expected) << item.source;
}

TEST_F(Iteration, SpreadAndArrayPatterns)
{
    static const Case cases[] = {
        { "var a = [1, ...[2, 3], , 4, ...'xy']; a.length + ':' + a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6]",
          "7:123undefined4xy" },
        { "var a = [...[], ,]; a.length", "1" },
        { "function f(a, b, c) { return a + b + c } f(...[1, 2], 3) + f(0, ...'ab')", "60ab" },
        { "var o = {m(a, b) { return this.k + a + b }, k: 'k'}; o.m(...['x', 'y']) + o['m'](...['z', 'w'])", "kxykzw" },
        { "function F(a, b) { this.s = a + b } new F(...[1, 2]).s", "3" },
        // The spread's assignment is seen: `a` is copied before it changes.
        { "(function () { let a = 1; function f(x, y) { return x + ',' + y } return f(a, ...[a = 2]) })()", "1,2" },
        { "var [p, , q = 9, ...r] = [1, 2, undefined, 4, 5]; p + ' ' + q + ' ' + r.length + r[1]", "1 9 25" },
        { "var x, y; [x, y] = [1, 2]; [x, y] = [y, x]; x + '' + y", "21" },
        { "var [a, [b, {c}]] = [1, [2, {c: 3}]]; a + b + c", "6" },
        { "function f([a, b] = [3, 4], ...[c]) { return a + b + c } f(undefined, 5) + ' ' + f([1, 1], 1)", "12 3" },
        { "try { throw [1, 2] } catch ([a, b]) { a + b }", "3" },
        { "var [a] = null", "TypeError: null is not iterable" },
    };
    expectAll(cases, std::size(cases));
}

// A number or boolean is iterated by its prototype's iterator method when one
// is set, found with the primitive as receiver and called with it as `this`;
// without one, and for null and undefined, iteration is a TypeError. A string
// keeps its own method.
TEST_F(Iteration, APrimitiveIsIteratedByItsPrototypesMethod)
{
    static const Case without[] = {
        { "[...5]", "TypeError: 5 is not iterable" },
        { "Math.max(...true)", "TypeError: true is not iterable" },
        { "var [a] = 1.5", "TypeError: 1.5 is not iterable" },
        { "Array.from(5).length + ':' + Array.from(true).length", "0:0" },
        { "[...undefined]", "TypeError: undefined is not iterable" },
        { "Math.max(...null)", "TypeError: null is not iterable" },
        { "for (var x of undefined);", "TypeError: undefined is not iterable" },
        { "Object.defineProperty(Boolean.prototype, iteratorSymbol, { get() { 'use strict'; var t = typeof this;"
          " return function* () { 'use strict'; yield t; yield typeof this } }, configurable: true });"
          " try { [...true].join() } finally { delete Boolean.prototype[iteratorSymbol] }",
            "boolean,boolean" },
        { "[...'a\\uD835\\uDFD8b'].length + ':' + [...''].length", "3:0" },
        { "var saved = String.prototype[iteratorSymbol]; String.prototype[iteratorSymbol] = function* () { yield 'own' };"
          " try { [...'ab'].join() } finally { String.prototype[iteratorSymbol] = saved }",
            "own" },
    };
    expectAll(without, std::size(without));

    // Strict, so `this` stays a number.
    EXPECT_EQ(run("Number.prototype[iteratorSymbol] = function* () { 'use strict'; yield typeof this; yield this + 1 }; ''"), "");
    static const Case with[] = {
        { "[...5].join()", "number,6" },
        { "function f(a, b) { return a + ':' + b } f(...7)", "number:8" },
        { "var s = ''; for (var x of 1) s += x; s", "number2" },
        { "var [a, b] = 2; a + b", "number3" },
        { "var a, b; [a, b] = 3; a + b", "number4" },
        { "function* g() { yield* 4 } [...g()].join()", "number,5" },
        { "Array.from(5).join()", "number,6" },
        { "[...null]", "TypeError: null is not iterable" },
        { "delete Number.prototype[iteratorSymbol]; [...5]", "TypeError: 5 is not iterable" },
    };
    expectAll(with, std::size(with));
}

} // namespace KestroneTest
