// new and its errors, argument evaluation order, new.target (also through
// arrows), and the calls the loop hands to its call routines.

#include "ScriptExecutionTestSupport.h"

namespace KestroneTest {

using CallsAndConstruction = ScriptExecution;

TEST_F(CallsAndConstruction, NewAndNewTarget)
{
    static const Case cases[] = {
        { "new 1", "TypeError: Callee is not a constructor" },
        { "const a = () => 1; new a", "TypeError: a is not a constructor" },
        { "new (() => {})", "TypeError:  is not a constructor" },
        // Code that has run as a call still refuses `new` unless its
        // function constructs.
        { "var fs = [() => 1, { m() { return 2 } }.m, function* g() {}, function F() { this.x = 3 }], r = [];"
          "(function(){ for (var f of fs) { f(); f(); try { r.push(new f().x) } catch (e) { r.push(e.name) } } })(); r.join()",
            "TypeError,TypeError,TypeError,3" },
        // Arguments are evaluated in order, before the assignment among them.
        { "var r; function C(x, y){ r = x + ',' + y }; (function(){ let a = 1; new C(a, a = 2) })(); r", "1,2" },
        { "var r; function G(){ r = (() => new.target)() === G }; new G(); r", "true" },
        { "function G(){ return new.target } G() + ',' + (new G() === G)", "undefined,true" },
        { "function G(){ this.t = new.target } new G().t === G", "true" },
        // Arrows keep their creator's new.target; plain functions inside get their own.
        { "function F(){ return () => () => new.target } new F()()() === F", "true" },
        { "function F(){ return function(){ return new.target } } typeof new F()()", "undefined" },
        { "function G(){ var t; { let x = 1; t = () => new.target; (function(){ return x }) } return t() } new G(); G()",
          "undefined" },
        { "function G(){ if (new.target) { let n = new.target; return function(){ return n }; } } new G()() === G", "true" },
        // The new object's prototype is the constructor's "prototype" as it
        // stands, also after properties before it were deleted or it was
        // redefined; a non-object gives Object.prototype.
        { "function P(){} P.prototype.k = 1; var first = new P().k; P.prototype = { k: 2 }; first + ',' + new P().k", "1,2" },
        { "function P(){} delete P.length; delete P.name; P.prototype.k = 3; new P().k", "3" },
        { "function P(){} Object.defineProperty(P, 'prototype', { value: { k: 4 }, writable: false }); new P().k", "4" },
        { "function P(){} P.prototype = 5; Object.getPrototypeOf(new P()) === Object.prototype", "true" },
        { "function P(){} function Q(){} Q.prototype.k = 6; Reflect.construct(P, [], Q).k", "6" },
        // Once its prototype object is made a constructor shares a structure
        // with others of its realm; each still reads its own slot, and a
        // replaced value, a read-only "prototype" or another own property
        // (which move it off that structure) give the current one.
        { "function A(){} function B(){} A.prototype.k = 'a'; B.prototype.k = 'b';"
          " var r = ''; for (var i = 0; i < 3; i++) r += new A().k + new B().k; r",
            "ababab" },
        { "function P(){} var p = new P(); P.prototype = null; var q = new P();"
          " [Object.getPrototypeOf(q) === Object.prototype, Object.getPrototypeOf(p) === Object.prototype].join()",
            "true,false" },
        { "function P(){} var p = new P(); P.prototype = {}; [p instanceof P, new P() instanceof P].join()", "false,true" },
        // instanceof of such constructors against chains of plain objects,
        // primitives, chains with other objects in them (a proxy, an array)
        // and a prototype that is no object.
        { "(function () { function P(){} function Q(){} Q.prototype = Object.create(P.prototype); var q = new Q(), p = new P();"
          " function S(){} S.prototype = 5; var s; try { ({}) instanceof S } catch (e) { s = e.name }"
          " var a = []; Object.setPrototypeOf(Q.prototype, Array.prototype);"
          " return [q instanceof Q, q instanceof Array, p instanceof Q, ({}) instanceof P, 1 instanceof P, null instanceof P,"
          " Object.create(null) instanceof P, new Proxy(p, {}) instanceof P, Object.create(a) instanceof Array, s].join() })()",
            "true,true,false,false,false,false,false,true,true,TypeError" },
        // A prototype that is no object fails only a walk from an object that
        // ends without meeting it; primitives and strings are no instances,
        // and a deep chain meets its prototype, on every round.
        { "function P(){} function S(){} S.prototype = 5; var p = new P(), deep = Object.create(Object.create(p)), r = [];"
          " for (var i = 0; i < 2; i++) { r.push('s' instanceof S, 1 instanceof S, 's' instanceof P, deep instanceof P);"
          " try { Object.create(null) instanceof S } catch (e) { r.push(e.name) }"
          " try { deep instanceof S } catch (e) { r.push(e.name) } } r.join()",
            "false,false,false,true,TypeError,TypeError,false,false,false,true,TypeError,TypeError" },
        { "function P(){} P.prototype.k = 1; Object.defineProperty(P, 'prototype', { writable: false });"
          " P.prototype = { k: 2 }; new P().k", "1" },
        { "function P(){} P.prototype.k = 8; P.extra = 1; var r = new P().k; P.prototype = { k: 9 }; r + ',' + new P().k",
            "8,9" },
    };
    expectAll(cases, std::size(cases));
}

// A throw out of functions called straight from a try or catch part comes
// back to it as a value; everything around it must behave as if it had
// unwound: finally parts, nested tries, throws through natives and
// generators, and later calls that do not throw.
TEST_F(CallsAndConstruction, ThrowsLeavingCalledFunctions)
{
    static const Case cases[] = {
        { "function t(v){ throw v } var r; try { t(1) } catch (e) { r = e } r", "1" },
        { "var o = { m(v){ throw v + 1 } }; var r; try { o.m(1); r = 'no' } catch (e) { r = e } r", "2" },
        // Through a chain of calls, the value left in the callers' registers untouched.
        { "function a(){ throw 'deep' } function b(){ var x = a(); return 'b' + x } function c(){ return b() + 'c' }"
          " var r = 'r'; try { r = c() } catch (e) { r += e } r",
          "rdeep" },
        // The callee's own try takes it first; a rethrow from its catch goes on.
        { "function t(){ try { throw 1 } catch (e) { return e + 1 } } var r; try { r = t() } catch (e) { r = 'x' } r", "2" },
        { "function t(){ try { throw 1 } catch (e) { throw e + 1 } } var r; try { t() } catch (e) { r = e } r", "2" },
        { "var log = ''; function t(){ try { throw 'a' } finally { log += 'f' } }"
          " try { t() } catch (e) { log += e } log",
          "fa" },
        { "var log = ''; function t(){ throw 'a' } try { try { t() } finally { log += 'f' } } catch (e) { log += e } log",
          "fa" },
        // A throw out of a catch part, and one after a call that returned.
        { "function t(v){ throw v } function k(){ return 'k' } var r = '';"
          " try { try { t(1) } catch (e) { r += e + k(); t(2) } } catch (e) { r += e } r",
          "1k2" },
        // Natives, bound functions, getters and generators in the way unwind as before.
        { "function t(v){ throw v } var r; try { [1].forEach(function(x){ t(x + 1) }) } catch (e) { r = e } r", "2" },
        { "function t(v){ throw v } var r; try { t.bind(null, 3)() } catch (e) { r = e } r", "3" },
        { "var o = { get g(){ throw 4 } }; function f(){ return o.g } var r; try { f() } catch (e) { r = e } r", "4" },
        { "function* g(){ throw 5 } function f(){ return g().next() } var r; try { f() } catch (e) { r = e } r", "5" },
        { "async function a(){ throw 6 } var r; try { r = typeof a().then } catch (e) { r = e } r", "function" },
        // A caught throw leaves nothing behind: later throws from getters and
        // callees reach their own catches, and plain calls return their values.
        { "function t(v){ throw v } var o = { get g(){ throw 'g' } }; var r = '';"
          " for (var i = 0; i < 3; i++) { try { t(i) } catch (e) { r += e } try { o.g } catch (e) { r += e } }"
          " r + (function(){ return 'end' })()",
          "0g1g2gend" },
        { "function t(){ throw new TypeError('bad') } var r; try { t() } catch (e) { r = e instanceof TypeError && e.message } r",
          "bad" },
    };
    expectAll(cases, std::size(cases));
}

// Calls made from a try or catch part run in the loop's own frames like
// other calls, and a throw in them, however deep, comes back to the part as
// a value: the part's registers and the calls after it as before, a catch
// part's throw reaching the statement around it and its finally part, a
// construct's throw, throws through `call`, bound functions and
// `apply(x, arguments)`, callees that take the native way (their own try
// statements) calling plain functions in turn, generators and async
// functions pausing inside try parts, and runaway recursion a RangeError.
TEST_F(CallsAndConstruction, ThrowsFromCallsOfTryParts)
{
    static const Case cases[] = {
        { "function t(n){ if (!n) throw 'x'; return t(n - 1) + 1 } function k(){ return 'k' }"
          " function c(d){ var a = 'a', r; try { r = t(d) } catch (e) { r = e + a } return r + k() + a }"
          " function ok(d){ try { return t.length + k() } catch (e) { return 'no' } }"
          " [c(3), c(0), c(40), ok(), c(1)].join()",
            "xaka,xaka,xaka,1k,xaka" },
        { "function t(v){ throw v } function k(v){ return v + 1 } var r = '';"
          " try { try { throw 1 } catch (e) { r += k(e); t(e + 5) } } catch (e) { r += e }"
          " try { try { t(2) } finally { r += 'f' + k(2) } } catch (e) { r += e }"
          " try { try { t(3) } catch (e) { r += e; t(e + 1) } finally { r += 'f' } } catch (e) { r += e } r",
            "26f323f4" },
        { "function T(v){ if (v) throw new Error('ctor' + v); this.v = 'ok' } function U(v){ return new T(v) } var r = [];"
          " for (var i = 0; i < 3; i++) { try { r.push(new T(i & 1).v); r.push(U(i).v) } catch (e) { r.push(e.message) } }"
          " r.join()",
            "ok,ok,ctor1,ok,ctor2" },
        { "function t(n, f){ if (!n) { if (f) throw 'deep'; return 0 } return t.call(null, n - 1, f) + 1 }"
          " var bt = t.bind(null); function via(){ return t.apply(null, arguments) } var r = [];"
          " try { r.push(bt(3)); bt(3, 1) } catch (e) { r.push(e) }"
          " try { r.push(via(2)); via(2, 1) } catch (e) { r.push(e) }"
          " try { r.push(t.call(null, 1)); t.call(null, 4, 1) } catch (e) { r.push(e) } r.join()",
            "3,deep,2,deep,1,deep" },
        { "function t(v){ throw v } function e2(){ return 'e' } function g(v){ try { e2() } finally {} return t(v) + 1 }"
          " function h(v){ return g(v) } function m(v){ return h(v) + 'm' } var r = '';"
          " try { h(1) } catch (e) { r += e } try { m(2) } catch (e) { r += e }"
          " function g2(v){ try { return t(v) } catch (e) { return 'g' + e } } try { r += g2(3) } catch (e) { r += 'no' }"
          " function g3(v){ try { t(v) } catch (e) { return h(v + 1) } } try { g3(4) } catch (e) { r += e } r",
            "12g35" },
        { "function t(v){ if (v > 1) throw v; return v }"
          " function* g(){ for (var i = 0; i < 4; i++) { try { yield t(i) } catch (e) { yield 'c' + e } } } [...g()].join()",
            "0,1,c2,c3" },
        // A throw a finally part lets through goes on to the parts around
        // it, in the same function and in its callers, and in generators.
        { "function t(v){ throw v } var log = '';"
          " function f(v){ try { try { t(v) } finally { log += 'a' } } finally { log += 'b' } }"
          " function g(v){ try { f(v) } catch (e) { log += e }"
          " try { try { return f(v + 1) } finally { log += 'c' } } catch (e) { return log + e } } g(1)",
            "ab1abc2" },
        { "function* q(){ try { try { yield 1; throw 'z' } finally { yield 2 } } catch (e) { yield e } } [...q()].join()",
            "1,2,z" },
        { "function r(){ r() } var s = []; try { r() } catch (e) { s.push(e instanceof RangeError) }"
          " function ok(n){ return n ? ok(n - 1) + 1 : 0 } try { r() } catch (e) { s.push(ok(100)) } s.join()",
            "true,100" },
    };
    expectAll(cases, std::size(cases));
    EXPECT_EQ(runJobs("function t(v){ if (v > 1) throw v; return v } (async function(){ for (var i = 0; i < 4; i++)"
                      " { try { await null; log.push(t(i)) } catch (e) { log.push('c' + e) } } })()"),
        "0,1,c2,c3");
}

TEST_F(CallsAndConstruction, OptionalCalls)
{
    static const Case cases[] = {
        { "function f(){ return 1 } var u; f?.() + ',' + u?.() + ',' + u?.(1)(2).x", "1,undefined,undefined" },
        // The receiver stays; a missing method ends the chain before its arguments run.
        { "function o(){} o.f = function(){ return this === o }; var n = 0;"
          " o.f?.() + ',' + o.g?.(n++) + ',' + o?.f() + ',' + o.g?.().x.y + ',' + n",
          "true,undefined,true,undefined,0" },
        { "var n = null; n?.f() + ',' + n?.f?.()", "undefined,undefined" },
        // Only null and undefined short-circuit: other values are called and fail.
        { "var z = 0; z?.()", "TypeError: Callee is not a function object" },
        { "function o(){} o.g = null; (o.g?.()) + ''", "undefined" },
        // Sloppy methods of primitives see wrappers; strict ones the primitive.
        { "Number.prototype.kind = function(){ return typeof this };"
          " Number.prototype.strictKind = function(){ 'use strict'; return typeof this }; (5).kind() + ',' + (5).strictKind()",
          "object,number" },
        // A parenthesised chain as callee keeps its receiver; cut short, it is undefined.
        { "var a = { b(){ return this._b }, _b: { c: 42 } }; (a?.b)().c + ',' + (a?.b)?.().c + ',' + (a?.['b'])().c",
          "42,42,42" },
        { "var nothing = null; (nothing?.b)?.() + ''", "undefined" },
        { "var nothing = null; (nothing?.b)()", "TypeError: Callee is not a function object" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(CallsAndConstruction, SpreadArguments)
{
    static const Case cases[] = {
        { "function f(a, b, c){ return a + ',' + b + ',' + c } f(...[1, 2]) + ' ' + f(0, ...[1], ...'x') + ' ' + f(...'abc')",
          "1,2,undefined 0,1,x a,b,c" },
        { "function o(){} o.m = function(a, b){ return (this === o) + ':' + a + b }; o.m(...[1, 2]) + ' ' + o?.m(...['x'])",
          "true:12 true:xundefined" },
        { "function C(a, b){ this.s = a + b } new C(...[1, 2]).s + ' ' + new C(...'ab').s", "3 ab" },
        { "function count(){ return arguments.length } count(...[]) + ',' + count(...[1, 2, 3], 4)", "0,4" },
        { "function join(a, b){ return a + b } function pass(){ return join(...arguments) } pass(2, 3)", "5" },
        // Arguments are evaluated in order, spread ones included.
        { "var log = ''; function t(v){ log += v; return [v] } function none(){} none(...t(1), t(2), ...t(3)); log", "123" },
        { "function none(){} none(...1)", "TypeError: 1 is not iterable" },
        { "var u; u(...[1])", "TypeError: Callee is not a function object" },
    };
    expectAll(cases, std::size(cases));
}

// `f.apply(thisArgument, list)`: the callee gets a copy of the list's
// elements as they are when apply reads them (holes through the
// prototypes, an arguments object's current values, redefined and deleted
// entries and a changed length read as properties), whatever it then does to
// the list; callees that run in the loop's own frames and those that take
// the native way answer alike, throws and runaway recursion included.
TEST_F(CallsAndConstruction, ApplyWithArgumentLists)
{
    run("function pair(a, b){ return a + ',' + b }"
        " function count(){ return arguments.length + ':' + arguments[0] + ':' + arguments[2] }"
        " function kind(){ return typeof this + (this === globalThis) }"
        " function strictKind(){ 'use strict'; return typeof this + ':' + this }");
    static const Case cases[] = {
        { "[pair.apply(null, [1, 2]), pair.apply(null, [1]), pair.apply(null, [1, 2, 3]), count.apply(null, [4, 5, 6, 7])].join(' ')",
            "1,2 1,undefined 1,2 4:4:6" },
        { "[pair.apply(null, []), pair.apply(null), pair.apply(), pair.apply(null, undefined), count.apply(null, null)].join(' ')",
            "undefined,undefined undefined,undefined undefined,undefined undefined,undefined 0:undefined:undefined" },
        { "kind.apply(undefined, []) + ' ' + kind.apply(5, [1]) + ' ' + strictKind.apply(5, []) + ' ' + strictKind.apply()",
            "objecttrue objectfalse number:5 undefined:undefined" },
        { "Array.prototype[1] = 'p'; var r = pair.apply(null, [1, , 3]) + ' ' + count.apply(null, [, , ]);"
          " delete Array.prototype[1]; r",
            "1,p 2:undefined:undefined" },
        { "var a = [1, 2]; function f(x, y){ a[0] = 9; a.length = 0; return x + ',' + y + ',' + arguments[0] + arguments.length }"
          " f.apply(null, a) + ' ' + a.length",
            "1,2,12 0" },
        { "pair.apply(null, { length: 2, 0: 'a', 1: 'b' })", "a,b" },
        { "pair.apply(null, 'ab')", "TypeError: Function.prototype.apply: first argument is not an object" },
        { "function m(a, b){ a = 'A'; return pair.apply(null, arguments) + ' ' + count.apply(null, arguments) } m(1, 2, 3)",
            "A,2 3:A:3" },
        { "function m(a, b){ 'use strict'; a = 'A'; return pair.apply(null, arguments) } m(1, 2, 3)", "1,2" },
        { "function m(a, b){ Object.defineProperty(arguments, 0, { get(){ return 'g' } }); return pair.apply(null, arguments) }"
          " m(1, 2)",
            "g,2" },
        { "function m(a, b){ delete arguments[0]; Object.prototype[0] = 'o'; var r = pair.apply(null, arguments);"
          " delete Object.prototype[0]; return r } m(1, 2)",
            "o,2" },
        { "function m(a, b){ arguments.length = 1; var r = pair.apply(null, arguments); arguments.length = '2';"
          " r += ' ' + pair.apply(null, arguments); arguments.length = 3; return r + ' ' + count.apply(null, arguments) } m(1, 2)",
            "1,undefined 1,2 3:1:undefined" },
        { "var a = []; for (var i = 0; i < 100; i++) a.push(i);"
          " function sum(){ var s = 0; for (var i = 0; i < arguments.length; i++) s += arguments[i]; return s }"
          " function last(){ return arguments.length + ':' + arguments[99] } sum.apply(null, a) + ' ' + last.apply(null, a)",
            "4950 100:99" },
        { "function r(n){ return n ? r.apply(null, [n - 1]) + 1 : 0 } function away(){ return away.apply(null, [1]) }"
          " var s = r(3000); try { away() } catch (e) { s += ',' + (e instanceof RangeError) } s",
            "3000,true" },
        { "function th(v){ throw v } var r = ''; try { th.apply(null, ['x']) } catch (e) { r += e }"
          " try { (function(){ try { return th.apply(null, ['y']) } finally { r += 'f' } })() } catch (e) { r += e } r",
            "xfy" },
        { "function inner(a, b){ return a * b } function outer(a, b){ return inner.apply(this, [a, b]) + 1 }"
          " function withTry(a, b){ try { return a + b } catch (e) {} } var s = 0;"
          " for (var i = 0; i < 5; i++) s += outer.apply(null, [i, 2]) + withTry.apply(null, [i, 1]); s",
            "40" },
        { "function own(a){ return a } own.apply = function(){ return 'own' }; own.apply(null, [1])", "own" },
        // `target.apply(x, arguments)` passing a call's own arguments on: a
        // constructor passing them to an initializer (a library's class
        // maker), and the other targets: a bound function, an object that
        // only carries the built-in apply, a class, a native function.
        { "var Class = { create: function(){ return function(){ this.initialize.apply(this, arguments) } } };"
          " var P = Class.create(); P.prototype = { initialize: function(x, y){ this.s = x + y + arguments.length } };"
          " function f(){ return this.k + arguments.length }"
          " var bound = f.bind({ k: 'b' }), carrier = { apply: Function.prototype.apply }; class K {}"
          " function via(t){ try { return t.apply({ k: 'v' }, arguments) } catch (e) { return e.name } }"
          " [new P(1, 2).s, new P('a').s, via(f, 1), via(bound), via(carrier), via(K), via(Math.max, 4)].join()",
          "5,aundefined1,v2,b1,TypeError,TypeError,NaN" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(CallsAndConstruction, CallsInsideWith)
{
    static const Case cases[] = {
        { "function o(){} o.f = function(){ return this === o }; var r; with (o) r = f(); r", "true" },
        // A name found outside the with object gets no this of its own.
        { "function sloppy(){ return this === globalThis } function strict(){ 'use strict'; return this }"
          " function p(){} var r; with (p) r = sloppy() + ',' + strict(); r",
          "true,undefined" },
        // Functions created inside with see the object too.
        { "function q(){} q.g = function(){ return this === q }; var r; with (q) r = (function(){ return g() })(); r", "true" },
        { "function w(){} var r; try { with (w) missingFunction() } catch (e) { r = e.message } r",
          "missingFunction is not defined" },
        { "function v(){} v.h = function(a, b){ return this === v && a + b }; var r; with (v) r = h(...[2, 3]); r", "5" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(CallsAndConstruction, DirectEval)
{
    static const Case cases[] = {
        { "var r = eval('1; var x = 2;') + ' ' + x; r", "1 2" },
        { "(function(){ let a; eval('var a') })()", "SyntaxError: Identifier 'a' has already been declared" },
        { "(function(){ { let z = 1; eval('var z = 2') } })()", "SyntaxError: Identifier 'z' has already been declared" },
        // The caller's names, arguments, this and new.target.
        { "(function(){ var a = 1; return eval('a + 1') })()", "2" },
        { "(function(){ eval('var b = 5; function h(){ return b + 1 }'); return b + h() })()", "11" },
        { "(function(a){ eval('arguments[0] = 9'); return a + eval('arguments.length') })(1)", "10" },
        { "(function(a){ return (() => () => eval('arguments[0] + arguments.length'))()() })(5, 6)", "7" },
        { "function M(){} M.f = function(){ return eval('this') === M }; M.f()", "true" },
        { "function N(){ return eval('new.target') } (new N() === N) + ',' + N()", "true,undefined" },
        // super and private names inside eval code are the caller method's.
        { "var sp = { m(){ return eval('super.x') + eval('eval(\"super.x\")') } }; Object.setPrototypeOf(sp, { x: 1 }); sp.m()", "2" },
        { "class WithPrivate { #p = 5; m(){ return eval('this.#p') } } new WithPrivate().m()", "5" },
        // Strict eval code keeps its vars; eval's own lexical names stay inside.
        { "(function(){ 'use strict'; eval('var c = 1'); return typeof c })()", "undefined" },
        { "(function(){ eval(\"'use strict'; var d = 1\"); return typeof d })()", "undefined" },
        { "eval('let k = 3; k') + ',' + typeof k", "3,undefined" },
        // Vars of sloppy eval code can be deleted; declared ones cannot.
        { "(function(){ var kept; eval('var e = 1'); return delete e + ',' + typeof e + ',' + delete kept })()",
          "true,undefined,false" },
        // Other calls of eval are indirect: global scope.
        { "var q = 'global'; (function(){ var q = 'local'; var e2 = eval; return eval('q') + ',' + (0, eval)('q') + ',' + e2('q') })()",
          "local,global,global" },
        { "var q = 'global'; (function(){ var q = 'local'; return eval?.('q') })()", "global" },
        { "eval(5) + ',' + eval()", "5,undefined" },
        // Eval code in a parameter initializer may not declare arguments; in the body it may.
        { "function p1(p = eval('var arguments = 1')) {} p1()", "SyntaxError: Identifier 'arguments' has already been declared" },
        { "function p2(p = 1, q = eval('function arguments(){}')) {} p2()",
          "SyntaxError: Identifier 'arguments' has already been declared" },
        { "function p3(p = eval('var x3 = 1')) { return x3 + ',' + (function(){ eval('var arguments = 2'); return arguments })() } p3()",
          "1,2" },
        { "var p4 = (p = eval('var arguments = 4')) => arguments; p4()", "4" },
        { "eval('a b')", "SyntaxError: Unexpected token b" },
        { "function o(){} o.eval = function(){ return this === o }; var r; with (o) r = eval('x'); r", "true" },
    };
    expectAll(cases, std::size(cases));
}

// A call whose names closures capture binds, each time, its inner function
// declarations (fresh functions per call, a sloppy block function's var first
// undefined) and its arguments object (named by the code, or by eval in an
// arrow inside it), and a parameter named arguments hides the object.
TEST_F(CallsAndConstruction, CapturedCallBindings)
{
    static const Case cases[] = {
        { "(function(a){ function g(){ return a } var h = () => g; return h()() + arguments.length })(3, 4)", "5" },
        { "(function(){ var c = () => eval('arguments.length'); return c() })(1, 2, 3)", "3" },
        { "(function(){ var before = typeof b; var k = () => typeof b; { function b(){} } return before + ',' + k() })()",
          "undefined,function" },
        { "function fresh(){ function g(){} var k = () => g; return k } fresh()() === fresh()()", "false" },
        { "(function(x){ var k = () => x; function x(){} return typeof k() })(1)", "function" },
        { "(function(arguments){ var k = () => arguments; return k() })(7)", "7" },
    };
    expectAll(cases, std::size(cases));
}

// A plain call or construct builds its record and environment only when
// something reads them: the names of the code around it, a catch clause's
// record, super and private names, new.target, stack traces, and calls
// reaching it through call, apply and bound functions. Each call still sees its own record,
// also in recursion and after another call of the same code returned.
TEST_F(CallsAndConstruction, PlainCallsReadTheirRecordsWhenNeeded)
{
    static const Case cases[] = {
        { "(function(){ var k = 5; function f(a){ return a + k } var s = 0; for (var i = 0; i < 50; i++) s += f(i); return s })()",
            "1475" },
        // Recursion reads the outer name at every depth; a construct of the
        // same code builds its record at once.
        { "(function(){ var one = 1; function fib(n){ return n < 2 ? n : fib(n - one) + fib(n - 2) }"
          " function P(n){ this.v = fib(n) + one } return fib(15) + ',' + new P(10).v })()",
            "610,56" },
        { "(function(){ var base = 10; function g(x){ try { throw x } catch (e) { return e + base } } return g(1) + g(2) })()",
            "23" },
        { "(function(){ var t = 3; function h(a){ return this.m * a + t } var o = { m: 2 };"
          " return [h.call(o, 1), h.apply(o, [2]), h.bind(o)(3), h.bind(o, 4)()].join() })()",
            "5,7,9,11" },
        { "var p = { m(){ return 'p' } }; var o = { __proto__: p, m(){ return super.m() + '!' } }; o.m() + o.m()", "p!p!" },
        { "class C { #x = 4; get(){ return this.#x } } var c = new C(); c.get() + c.get()", "8" },
        { "function nt(){ return new.target } String(nt()) + String(nt())", "undefinedundefined" },
        // Constructs keep their new.target for a record built late: the
        // function, the class (also through a derived class's default
        // constructor) or the one Reflect.construct names.
        { "function F(){ this.t = new.target === F } function G(){} var r = [];"
          " for (var i = 0; i < 3; i++) r.push(new F().t); r.push(Reflect.construct(F, [], G).t); r.join()",
            "true,true,true,false" },
        { "class A { constructor(){ this.t = new.target } } class B extends A {}"
          " [new A().t === A, new B().t === B, new A().t === A].join()",
            "true,true,true" },
        { "function K(){ this.s = new Error('e').stack } var s = new K().s; s.indexOf('K') >= 0", "true" },
        { "function inner(){ return new Error('e').stack } function outer(){ return inner() }"
          " var s = outer(); [s.indexOf('inner') >= 0, s.indexOf('outer') >= 0, s.indexOf('inner') < s.indexOf('outer')].join()",
            "true,true,true" },
    };
    expectAll(cases, std::size(cases));
}

// A warm constructor whose code only stores its parameters in fields of
// `this` gives its objects the fields the stores give, in their order, with
// missing arguments undefined, whatever comes between: a setter or a
// read-only property of the name coming into a prototype (the constructor's
// own, a link above it, Object.prototype), a replaced, frozen or proxy
// "prototype", another new.target, a call on another object, a subclass,
// stores first met in calls rather than constructs.
// Constructors that store a name twice, a parameter twice, more fields or
// do anything else behave as their code says.
TEST_F(CallsAndConstruction, ConstructorsThatStoreTheirParametersInFields)
{
    const char* prefix = "var seen = ''; function P(a, b){ this.car = a; this.cdr = b }"
                         " function S(a, b){ 'use strict'; this.car = a; this.cdr = b }"
                         " for (var i = 0; i < 10; i++) { new P(i, i); new S(i, i) }"
                         " function show(o){ return [Object.keys(o).join(''), String(o.car), String(o.cdr), seen].join('|') }"
                         " function warm(F){ for (var i = 0; i < 10; i++) new F(i, i) } ";
    static const Case cases[] = {
        { "show(new P(1, 2)) + show(new S(3, 4))", "carcdr|1|2|carcdr|3|4|" },
        { "show(new P(1)) + show(new P()) + show(new P(1, 2, 3))",
            "carcdr|1|undefined|carcdr|undefined|undefined|carcdr|1|2|" },
        { "var o = new P(1, 2); [Object.getPrototypeOf(o) === P.prototype, o instanceof P, o.hasOwnProperty('cdr')].join()",
            "true,true,true" },
        { "Object.defineProperty(P.prototype, 'cdr', { set: function(v){ seen += 'set ' + v } }); show(new P(1, 2))",
            "car|1|undefined|set 2" },
        { "Object.defineProperty(Object.prototype, 'car', { set: function(v){ seen += 'root ' + v }, configurable: true });"
          " var r = show(new P(1, 2)); delete Object.prototype.car; r",
            "cdr|undefined|2|root 1" },
        { "Object.setPrototypeOf(P.prototype, { set cdr(v){ seen += 'link ' + v } }); show(new P(1, 2))",
            "car|1|undefined|link 2" },
        { "Object.defineProperty(P.prototype, 'car', { value: 'ro' }); show(new P(1, 2))", "cdr|ro|2|" },
        { "Object.defineProperty(S.prototype, 'car', { value: 'ro' }); try { new S(1, 2) } catch (e) { e.name }",
            "TypeError" },
        { "P.prototype = { k: 'k' }; var o = new P(1, 2); show(o) + o.k", "carcdr|1|2|k" },
        { "P.prototype = 5; var o = new P(1, 2); show(o) + (Object.getPrototypeOf(o) === Object.prototype)",
            "carcdr|1|2|true" },
        { "Object.freeze(P.prototype); show(new P(1, 2))", "carcdr|1|2|" },
        { "P.prototype = new Proxy({}, { set: function(t, k){ seen += k; return true } }); show(new P(1, 2))",
            "|undefined|undefined|carcdr" },
        { "var o = Reflect.construct(P, [1, 2], Array); show(o) + Array.isArray(o) + (o instanceof Array)",
            "carcdr|1|2|falsetrue" },
        { "var g = { y: 1 }; P.call(g, 7, 8); show(new P(1, 2)) + show(g)", "carcdr|1|2|ycarcdr|7|8|" },
        { "class D extends P { constructor(a, b){ super(a, b); this.d = 1 } } var o = new D(1, 2); show(o) + o.d",
            "carcdrd|1|2|1" },
        { "function C(a, b){ this.a = a; this.b = b } for (var i = 0; i < 10; i++) C.call(Object.create(C.prototype), i, i);"
          " var c = new C(1, 2); [Object.keys(c).join(''), c.a, c.b, c instanceof C].join()",
            "ab,1,2,true" },
        { "function Q(a, b){ this.x = a; this.x = b } warm(Q); var q = new Q(1, 2); Object.keys(q).join() + q.x", "x2" },
        { "function T(a){ this.x = a; this.y = a } warm(T); var t = new T(3); [t.x, t.y].join()", "3,3" },
        { "function R(a){ this.x = a; seen += 'body' } warm(R); seen = ''; new R(1).x + seen", "1body" },
        { "function R(a){ this.x = a; seen = void 0 } warm(R); seen = 's'; new R(1).x + String(seen)", "1undefined" },
        { "function R(a){ this.x = a; return { z: a } } warm(R); var r = new R(1); Object.keys(r).join() + r.z", "z1" },
        { "function R(a, b = 5){ this.x = a; this.y = b } warm(R); var r = new R(1); [r.x, r.y].join()", "1,5" },
        // Values keep their kind and sign; a constructor first warmed by
        // calls makes its first objects with no room learned yet.
        { "var o = new P(4 / 2, -0), d = new S(0.5, 2 ** 31); [Object.is(o.car, 2), Object.is(o.cdr, -0), d.car, d.cdr].join()",
            "true,true,0.5,2147483648" },
        { "function C(a, b, c){ this.a = a; this.b = b; this.c = c }"
          " for (var i = 0; i < 10; i++) C.call(Object.create(C.prototype), i, i, i);"
          " var x = new C(1, 2, 3), y = new C(4, 5, 6); [Object.keys(x).join(''), x.c, Object.keys(y).join(''), y.a, y.c].join()",
            "abc,3,abc,4,6" },
        { "function M(a, b, c, d, e, f, g, h, i){ this.a = a; this.b = b; this.c = c; this.d = d; this.e = e; this.f = f;"
          " this.g = g; this.h = h; this.i = i } warm(M); var m = new M(1, 2, 3, 4, 5, 6, 7, 8, 9);"
          " Object.keys(m).join('') + m.h + m.i",
            "abcdefghi89" },
    };
    expectAll(prefix, cases, std::size(cases));
}

// A constructor learns the most properties its objects had when it returned
// (at most 32), also from an object that left the shared structures (a
// deleted property) and from one it dropped for an object it returned; the
// next objects start with room for them, and objects that outgrow the room
// keep every value.
TEST_F(CallsAndConstruction, ConstructorsLearnTheRoomOfTheirObjects)
{
    struct RoomCase {
        const char* source;
        const char* expected;
        unsigned learned;
    };
    static const RoomCase cases[] = {
        { "function F(n){ for (var i = 0; i < n; i++) this['p' + i] = i * 1.5 }"
          " var a = new F(1), b = new F(5), c = new F(3), d = new F(9), e = new F(2);"
          " [Object.keys(b).join(''), b.p4, c.p2, d.p8, Object.keys(d).length, e.p1].join()",
            "p0p1p2p3p4,6,3,12,9,1.5", 9 },
        { "function F(n){ this.a = 1; for (var i = 0; i < n; i++) this['p' + i] = i; delete this.a }"
          " var o = new F(1); o = new F(4); [Object.keys(o).join(''), o.p3].join()", "p0p1p2p3,3", 4 },
        { "function F(n){ for (var i = 0; i < n; i++) this['p' + i] = i; return { other: true } }"
          " var o = new F(1); o = new F(3); Object.keys(o).join()", "other", 3 },
        { "function F(){ for (var i = 0; i < 40; i++) this['p' + i] = i } new F(); [new F().p39, new F().p0].join()",
            "39,0", 32 },
        { "function F(){ this.x = 1; return 7 } new F(); new F().x", "1", 1 },
        // A constructor that stores its parameters in fields learns from the
        // objects it fills itself: past no room (warmed by calls) and past
        // the room of one field (a setter took the other, then went).
        { "function F(a, b, c){ this.a = a; this.b = b; this.c = c }"
          " for (var i = 0; i < 10; i++) F.call(Object.create(F.prototype), i, i, i);"
          " var x = new F(1, 2, 3), y = new F(4, 5, 6); [Object.keys(y).join(''), y.c].join()",
            "abc,6", 3 },
        { "function F(a, b){ this.car = a; this.cdr = b }"
          " Object.defineProperty(F.prototype, 'cdr', { set: function(v){}, configurable: true });"
          " for (var i = 0; i < 10; i++) new F(i, i); delete F.prototype.cdr; for (var i = 0; i < 10; i++) new F(i, i);"
          " var o = new F(1, 2); [Object.keys(o).join(''), o.cdr].join()",
            "carcdr,2", 2 },
    };
    for (const RoomCase& c : cases) {
        EXPECT_EQ(run(c.source), c.expected) << c.source;
        GlobalObject* global = context.globalObject();
        Value function
            = global->get(state, ObjectPropertyName(AtomicString(&context, "F", 1))).value(state, Value(global));
        ASSERT_TRUE(function.isObject());
        CodeBlockInfo* code = static_cast<ScriptFunctionObject*>(function.asPointerValue())->codeBlock();
        EXPECT_EQ(static_cast<unsigned>(code->constructedPropertyCount), c.learned) << c.source;
    }
}

} // namespace KestroneTest
