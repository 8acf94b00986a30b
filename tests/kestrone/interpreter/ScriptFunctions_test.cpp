// Script functions, closures, calls and receivers, conditionals and loops
// with their completion values, and array objects, run from source.
#include "ScriptExecutionTestSupport.h"

#include "runtime/ArrayObject.h"
#include "kestrone/HeapStress.h"

#include <gc.h>
#include <gtest/gtest.h>

using namespace Kestrone;
using KestroneTest::Case;
using KestroneTest::ScriptExecution;

namespace {

using ScriptFunctions = ScriptExecution;

TEST_F(ScriptFunctions, CallsAndClosures)
{
    const Case cases[] = {
        { "function f(n){return n<2?n:f(n-1)+f(n-2)} f(20)", "6765" },
        { "g(); function g(){ return 1 } g()", "1" },
        { "function mk(){ var c = 0; return function(){ c = c + 1; return c } } var a = mk(), b = mk(); a(); a(); b(); a() + '' + b()",
            "32" },
        { "function adder(x){ return y => x + y } adder(2)(3)", "5" },
        { "function f(a, b){ return b } f(1)", "undefined" },
        { "function f(a){ return a } f(1, 2, 3)", "1" },
        { "function f(a, a){ return a } f(1, 2)", "2" },
        { "function f(){ var v = 1; { let v = 2 } return v } f()", "1" },
        { "function f(){ return t; let t = 1 } f()", "ReferenceError: Cannot access 't' before initialization" },
        { "function f(){ const k = 1; k = 2 } f()", "TypeError: Assignment to constant variable 'k'" },
        { "function f(){ undeclaredName } f()", "ReferenceError: undeclaredName is not defined" },
        { "function f(){ leaked = 4 } f(); leaked", "4" },
        { "let globalLet = 5; function readsGlobal(){ return globalLet } readsGlobal()", "5" },
        { "function readsLater(){ return laterLet } readsLater(); let laterLet = 1",
            "ReferenceError: Cannot access 'laterLet' before initialization" },
        { "const globalConst = 1; function writesConst(){ globalConst = 2 } writesConst()",
            "TypeError: Assignment to constant variable 'globalConst'" },
        { "function strictWrite(){ 'use strict'; neverDeclared = 1 } strictWrite()",
            "ReferenceError: neverDeclared is not defined" },
        { "var counter = 0; function bump(){ counter = counter + 1 } bump(); bump(); counter", "2" },
        { "var fac = function me(n){ return n ? n * me(n - 1) : 1 }; fac(5)", "120" },
        { "var h = function me(){ me = 1; return typeof me }; h()", "function" },
        { "var h = function me(){ 'use strict'; me = 1 }; h()", "TypeError: Assignment to constant variable 'me'" },
        { "function f(){ function inner(){ return 7 } return inner() } f()", "7" },
        { "function f(){} f()", "undefined" },
        { "function f(){ return } f()", "undefined" },
        { "(function(){ return 9 })()", "9" },
        { "(() => 4)()", "4" },
        { "function f(a, b){} f.length + f.name", "2f" },
        { "var o = globalThis; o.k = 3; o.m = function(){ return this.k }; o.m()", "3" },
        { "1()", "TypeError: Callee is not a function object" },
        { "function P(x){ this.x = x } var p = new P(3); p.x + ':' + (p.constructor === P)", "3:true" },
        { "function R(){ return globalThis } new R() === globalThis", "true" },
        { "function S(){ return 1 } typeof new S()", "object" },
        { "var arrow = () => 1; new arrow()", "TypeError: arrow is not a constructor" },
        { "function f(a, ...rest){ return rest.length + ':' + rest[1] } f(1, 2, 3)", "2:3" },
        { "function f(a, ...rest){ return rest.length } f()", "0" },
        { "function f(...rest){} f.length", "0" },
        { "function f([a], ...[b]) { return a + b } f([1], 2)", "3" },
    };
    expectAll(cases, std::size(cases));
}

// A named function expression's closure is made without the record that
// binds its name when nothing can look the name up there: every way code
// inside it can name it (its body, its parameters, functions and classes
// inside it, eval, with) must still find the function, and closures made in
// a loop that do not name themselves keep reading the names around them.
TEST_F(ScriptFunctions, NamedFunctionExpressionsFindTheirNameWhereverTheirCodeNamesIt)
{
    const Case cases[] = {
        { "var f = function g() { return typeof g }; f()", "function" },
        { "var f = function g() { return delete g }; f()", "false" },
        { "var f = function g() { var g; return typeof g }; f()", "undefined" },
        { "var f = function g(a = () => g) { return a() }; f() === f", "true" },
        { "var f = function g(a = g) { return a }; f() === f", "true" },
        { "var f = function g() { var { a = g } = {}; return a }; f() === f", "true" },
        { "var f = function g() { return function () { return g } }; f()() === f", "true" },
        { "var f = function g() { return function () { return delete g } }; f()()", "false" },
        { "var f = function g() { return () => () => g }; f()()() === f", "true" },
        { "var f = function g() { return function* () { yield g } }; f()().next().value === f", "true" },
        { "var f = function g() { return class { static s = g } }; f().s === f", "true" },
        { "var f = function g() { return { get p() { return g } } }; f().p === f", "true" },
        { "var f = function g() { return function (g) { return g } }; f()(7)", "7" },
        { "var f = function g() { return eval('g') }; f() === f", "true" },
        { "var f = function g() { return (function () { return eval('typeof g') })() }; f()", "function" },
        { "var f = function g() { with ({}) return g }; f() === f", "true" },
        { "var o = { g: 1 }; with (o) { var f = function g() { return g } } f() === f", "true" },
        { "var f = function g() { return (0, eval)('typeof g') }; f()", "undefined" },
        { "var f = function g() { return new Function('return typeof g')() }; f()", "undefined" },
        { "var f = function g(n) { return n ? g(n - 1) + 1 : 0 }; f(3)", "3" },
        { "var fs = []; for (var i = 0; i < 3; i++) fs.push(function k() { return i }); fs[0]() + fs[2]()", "6" },
        { "function outer(s) { var i = 0, out = []; while (i < s.length) { var next = function next() { return s[i++] };"
          " out.push(next()) } return out.join('') } outer('abc')",
            "abc" },
    };
    expectAll(cases, std::size(cases));
}

// Names of enclosing functions and blocks are read and written at the place
// the instruction found them first; each run must still see its own records,
// their dead zones and their constants.
TEST_F(ScriptFunctions, CapturedNamesAtRememberedPlaces)
{
    const Case cases[] = {
        { "function mk(n){ var a = n; let b = 0; return () => { b = b + a; return b } }"
          " var p = mk(1), q = mk(10); p(); q(); p(); q() + ':' + p()",
            "20:3" },
        { "function f(){ function r(){ return late } var out = ''; for (var i = 0; i < 3; i++) {"
          " try { out += r() } catch (e) { out += 'E' } } let late = 5; return out + r() + r() } f()",
            "EEE55" },
        { "function f(){ const k = 1; function w(){ k = 2 } var n = 0; for (var i = 0; i < 2; i++) {"
          " try { w() } catch (e) { n++ } } return n + ':' + k } f()",
            "2:1" },
        { "function f(){ var fs = []; for (let i = 0; i < 3; i++) fs.push(() => i++); fs[0](); fs[0]();"
          " return fs.map(g => g()).join() } f()",
            "2,1,2" },
        { "function f(){ var t = 1; { let t = 2; var g = () => t } { let u = 3; var h = () => t + u } return g() + h() } f()",
            "6" },
        { "var h = function me(){ return (() => { me = 1; return typeof me })() }; h() + h()", "functionfunction" },
        { "function o(){ var x = 1; function m(){ return x } var s = '' + m(); x = 2; s += m(); eval('var x = 3'); return s + m() } o()",
            "123" },
        // Calls of one code under two outer records, taking turns, read
        // each its own names, before and after the call's own record is
        // built (by the closure made in it), element reads of a typed array
        // among them.
        { "function mk(n){ var h = new Int32Array([n, n * 10]), k = n; return function(i){"
          " var s = h[i & 1] + k; var g = () => h[0] + k; return s + g() + h[1] } }"
          " var a = mk(1), b = mk(2), t = ''; for (var i = 0; i < 6; i++) t += (i & 2 ? a : b)(i) + ','; t",
            "28,46,14,23,28,46," },
        // A closure that only writes a captured name, and one that only
        // tests it in a comparison, of two outer records taking turns: each
        // call keeps its own record's place.
        { "function mk(){ var c = 0; return [function(v){ c = v }, function(x){ return x < c ? 'L' : 'G' },"
          " function(){ return c }] }"
          " var p = mk(), q = mk(), t = ''; for (var i = 1; i < 5; i++) { p[0](i); q[0](10 * i);"
          " t += p[1](2) + q[1](15) + p[2]() + q[2]() + ',' } t",
            "GG110,GL220,LL330,LL440," },
        // A closure of global code: the names of the global record above.
        { "var top = new Uint8Array([7]); function readTop(){ return top[0] + (() => top[0])() }"
          " readTop() + readTop()",
            "28" },
        // Names of the innermost record (a block's lets that a closure
        // keeps, a function expression's own name) read in calls whose own
        // record is built and in calls where it is not, beside names of the
        // records above, each call under its own outer records.
        { "function f(n){ var s = 0; for (let i = 0; i < n; i++) { let j = i * 2; var g = () => j; s += j + g() }"
          " return s } f(3) + ':' + f(4)",
            "12:24" },
        { "function mk(v){ return function(){ var r = v; { let w = v * 10; r += (() => w)() + w } return r } }"
          " var a = mk(1), b = mk(2), t = ''; for (var i = 0; i < 4; i++) t += (i & 1 ? a : b)() + ','; t",
            "42,21,42,21," },
        { "var k = 5; var h = function me(n){ return n ? me(n - 1) + k : typeof me }; h(2) + h(1)",
            "function55function5" },
        { "function outer(){ var x = 1; function mid(){ let y = x; function inner(){ return x + y }"
          " return inner() + (() => y)() } var s = '' + mid(); x = 7; return s + mid() + mid() } outer()",
            "32121" },
    };
    expectAll(cases, std::size(cases));
}

// A name read both inside a block and around it is a use in each: a closure
// that reads an outer name next to a block (a catch clause, a switch, a loop
// head) that declares the same name still finds the outer binding.
TEST_F(ScriptFunctions, NamesReadInAndAroundABlockOfTheirOwn)
{
    const Case cases[] = {
        { "function o(){ var x = 1; return function(){ { let x = 2; x } return x } } o()()", "1" },
        { "function o(){ let y = 5; return () => { { const y = 3; y } return y } } o()()", "5" },
        { "function o(){ var e = 'outer'; return function(){ try { throw 1 } catch (e) { e } return e } } o()()", "outer" },
        { "function o(){ var s = 's'; return function(){ switch (1) { case 1: let s = 2; s } return s } } o()()", "s" },
        { "function o(){ var i = 'i'; return function(){ for (let i = 0; i < 1; i++) i; return i } } o()()", "i" },
        { "function o(){ var v = 'v'; return function(){ { let v = 1; { let w = 2; v } } return v } } o()()", "v" },
        { "function o(){ var a = 'a'; return function(){ { let a = 1; a } { let b = 1; a } return a } } o()()", "a" },
        // Read around the block first, then inside it.
        { "function o(){ var z = 'z'; return function(){ var r = z; { let q = 1; r += z; { let z = 2 } } return r + (() => z)() } } o()()",
            "zzz" },
        { "function o(){ var g = 'g'; return function(){ { function g(){} g } return typeof g } } o()()", "function" },
    };
    expectAll(cases, std::size(cases));
}

// A call whose names a closure captures binds its parameters and vars in a
// fresh record, in one pass: a repeated parameter name keeps the last
// argument, a list with defaults starts its parameters in their dead zone,
// a var of a parameter's name keeps the argument, and each call gets its own
// bindings.
TEST_F(ScriptFunctions, CapturedParametersAndVarsOfACall)
{
    const Case cases[] = {
        { "function f(a, b){ var c = a + b, d; return () => [a, b, c, d].join() } f(1, 2)() + ' ' + f(3)()",
            "1,2,3, 3,,NaN," },
        { "function f(a, a){ return () => a } f(1, 2)() + ',' + f(1)()", "2,undefined" },
        { "function f(a, b, a){ var b; return () => a + b } f(1, 2, 3)()", "5" },
        { "function f(a = b, b){ return () => a } try { f() } catch (e) { e.name }", "ReferenceError" },
        { "function f(a, b = a + 1){ var c = b; return () => a + b + c } f(1)()", "5" },
        { "function f(a){ var a; function a2(){} return () => typeof a + a2.name } f('s')()", "stringa2" },
        { "function f(p0, p1, p2, p3, p4, p5, p6, p7, p8, p9){ var v0, v1, v2, v3, v4, v5, v6, v7, v8, v9;"
          " v9 = p9; v0 = p0; return () => '' + p0 + p9 + v0 + v9 + v5 } f(0, 1, 2, 3, 4, 5, 6, 7, 8, 9)()",
            "0909undefined" },
        { "var fs = []; function mk(i){ var j = i * 2; fs.push(() => i + ':' + j) }"
          " for (var n = 0; n < 50; n++) mk(n); fs[0]() + ' ' + fs[49]()",
            "0:0 49:98" },
        { "function f(a){ var g = () => arguments[0] + a; a = 5; return g() } f(1)", "10" },
        { "function f(a){ 'use strict'; var g = () => arguments[0] + a; a = 5; return g() } f(1)", "6" },
        // Captured parameters between ones that stay in slots, with fewer
        // and with more arguments than parameters.
        { "function f(a, b, c, d, e){ var v = a + c; var g = () => [b, d, v, typeof e].join(); a = c = 0;"
          " return g() + '|' + a + c } f(1, 2, 3, 4) + ' ' + f(1, 2, 3, 4, 5, 6) + ' ' + f()",
            "2,4,4,undefined|00 2,4,4,number|00 ,,NaN,undefined|00" },
        // Function declarations beside function expressions in the body.
        { "function f(a){ var g = function(){ return a + h() }; function h(){ return a * 10 } var k = () => a;"
          " return g() + k() } f(2) + f(3)",
            "60" },
        // A derived constructor's this, unbound until super() returns, in
        // the record its arrows capture.
        { "class A { constructor(x){ this.x = x } } class B extends A { constructor(x){ var t = () => this.x;"
          " var early; try { t() } catch (e) { early = e.name } super(x);"
          " try { super(x) } catch (e) { early += e.name } this.s = early + t() } } new B(7).s",
            "ReferenceErrorReferenceError7" },
    };
    expectAll(cases, std::size(cases));
}

// A call whose names a closure captures, a function expression's own name
// and each pass of a loop's let bindings keep their record, its environment
// and its first bindings in one block: closures that hold only the
// environment keep all of it alive through collections, and bindings added
// later (by direct eval, by a block function) move out of the block's room
// without losing a value.
TEST_F(ScriptFunctions, RecordsEnvironmentsAndBindingsInOneBlock)
{
    size_t interval = HeapStress::interval();
    HeapStress::setInterval(3);
    const Case cases[] = {
        { "function mk(i){ var j = i * 2, o = { k: 'o' + i }; return () => i + ':' + j + ':' + o.k }"
          " var fs = []; for (var n = 0; n < 300; n++) fs.push(mk(n)); var junk = [];"
          " for (var n = 0; n < 600; n++) junk.push({ n: n }); fs[0]() + ' ' + fs[150]() + ' ' + fs[299]()",
            "0:0:o0 150:300:o150 299:598:o299" },
        { "function grow(a){ var g = () => a + ':' + b1 + b2 + b3 + b4 + b5 + b6;"
          " eval('var b1 = 1, b2 = 2, b3 = 3, b4 = 4, b5 = 5, b6 = 6'); a = 'A'; return g }"
          " var gs = []; for (var n = 0; n < 50; n++) gs.push(grow(n)); gs[0]() + ' ' + gs[49]()",
            "A:123456 A:123456" },
        { "function grow(a){ var g = () => a + (typeof x1) + x1; eval('var x1 = a * 10'); return g }"
          " grow(4)() + ',' + grow(5)()",
            "4number40,5number50" },
        { "function outer(){ return function inner(){ return typeof outer } } outer()()", "function" },
        { "function blockFunction(p){ var g = () => p + typeof h; { function h(){} } return g() } blockFunction(1)",
            "1function" },
        { "function* counter(start){ var seen = []; while (true) { seen.push(start); yield () => seen.join(); start++ } }"
          " var it = counter(7); it.next(); it.next(); it.next().value()",
            "7,8,9" },
        { "function deep(n){ var mine = 'd' + n; var g = () => mine; return n ? deep(n - 1) + g() : g() } deep(30).length",
            "83" },
        { "var fs = []; for (var n = 0; n < 200; n++) fs.push(function self(k){ return k ? self(k - 1) + 1 : 0 });"
          " var junk = []; for (var n = 0; n < 600; n++) junk.push([n]); fs[0](3) + fs[199](5)",
            "8" },
        { "(function named(){ named = 1; return typeof named })()", "function" },
        { "(function named(){ 'use strict'; try { named = 1 } catch (e) { return e.name } })()", "TypeError" },
        { "var fs = []; for (let i = 0, j = 10; i < 300; i++, j++) fs.push(() => i + ':' + j);"
          " var junk = []; for (var n = 0; n < 600; n++) junk.push({ n: n }); fs[0]() + ' ' + fs[299]()",
            "0:10 299:309" },
    };
    expectAll(cases, std::size(cases));
    HeapStress::setInterval(interval);
}

// Small register files live in the call's native frame, large ones in
// collected memory; both must hold their values across nested calls and
// collections.
TEST_F(ScriptFunctions, RegisterFilesOfEitherKind)
{
    const Case cases[] = {
        { "function big(n){ var v0 = 0; var v1 = 1; var v2 = 2; var v3 = 3; var v4 = 4; var v5 = 5; var v6 = 6; var v7 = 7; var v8 = 8; var v9 = 9; var v10 = 10; var v11 = 11; var v12 = 12; var v13 = 13; var v14 = 14; var v15 = 15; var v16 = 16; var v17 = 17; var v18 = 18; var v19 = 19; var v20 = 20; var v21 = 21; var v22 = 22; var v23 = 23; var v24 = 24; var v25 = 25; var v26 = 26; var v27 = 27; var v28 = 28; var v29 = 29; var v30 = 30; var v31 = 31; var v32 = 32; var v33 = 33; var v34 = 34; var v35 = 35; var v36 = 36; var v37 = 37; var v38 = 38; var v39 = 39; var v40 = 40; var v41 = 41; var v42 = 42; var v43 = 43; var v44 = 44; var v45 = 45; var v46 = 46; var v47 = 47; var v48 = 48; var v49 = 49; var v50 = 50; var v51 = 51; var v52 = 52; var v53 = 53; var v54 = 54; var v55 = 55; var v56 = 56; var v57 = 57; var v58 = 58; var v59 = 59; var v60 = 60; var v61 = 61; var v62 = 62; var v63 = 63; var v64 = 64; var v65 = 65; var v66 = 66; var v67 = 67; var v68 = 68; var v69 = 69; var o = n ? big(n - 1) : 0; return o + v0 + v1 + v2 + v3 + v4 + v5 + v6 + v7 + v8 + v9 + v10 + v11 + v12 + v13 + v14 + v15 + v16 + v17 + v18 + v19 + v20 + v21 + v22 + v23 + v24 + v25 + v26 + v27 + v28 + v29 + v30 + v31 + v32 + v33 + v34 + v35 + v36 + v37 + v38 + v39 + v40 + v41 + v42 + v43 + v44 + v45 + v46 + v47 + v48 + v49 + v50 + v51 + v52 + v53 + v54 + v55 + v56 + v57 + v58 + v59 + v60 + v61 + v62 + v63 + v64 + v65 + v66 + v67 + v68 + v69 } big(3)", "9660" },
        { "function small(n){ var o = { n: n, s: 'x' + n }; return n ? small(n - 1) + o.s : o.s } small(4)", "x0x1x2x3x4" },
    };
    expectAll(cases, std::size(cases));
}

// Calls that nothing can outlive keep their environment in the native
// frame; what code finds through it (this, new.target, super, with, names
// by name, the callee for errors) must be as for a collected one.
TEST_F(ScriptFunctions, EnvironmentsInTheFrame)
{
    const Case cases[] = {
        // Calls that only copy their arguments into slots.
        { "function p(a, b){ return a + ',' + b } p(1) + ';' + p(1, 2, 3) + ';' + p()",
            "1,undefined;1,2;undefined,undefined" },
        { "function q(a, a){ return a } q(1, 2) + ',' + q(1)", "2,undefined" },
        { "function r(a){ var t = a; a = 5; return t + a } r(1) + r(2)", "13" },
        { "function NF(){ this.t = new.target === NF } new NF().t + ':' + (function(){ return new.target })()",
            "true:undefined" },
        { "class A { m(){ return 1 } } class B extends A { m(){ return super.m() + 1 } } new B().m()", "2" },
        { "class P1 { constructor(){ this.a = 1 } } class C1 extends P1 { constructor(){ super(); this.b = 2 } }"
          " var b = new C1(); b.a + b.b",
            "3" },
        { "function w(o){ with (o) { return x + y } } w({ x: 1, y: 2 }) + w({ x: 3, y: 4 })", "10" },
        { "function s(){ 'use strict'; return this } function l(){ return this === globalThis } s() + ':' + l()",
            "undefined:true" },
        { "function f(a, b = a + 1){ return a + b } f(1) + f(1, 5)", "9" },
        { "function d(n){ var o = { v: n }; return n ? d(n - 1) + o.v : 0 } var t = 0;"
          " for (var i = 0; i < 200; i++) t += d(20); t",
            "42000" },
        { "function thrower(){ throw new Error('x') } function mid(){ return thrower() }"
          " var n = 0; for (var i = 0; i < 3; i++) { try { mid() } catch (e) { n++ } } n",
            "3" },
    };
    expectAll(cases, std::size(cases));
}

// Calls whose code makes closures on some paths only start with their
// record in the frame and move it to collected memory at the first closure:
// the closures keep every name the call had (through collections, and after
// later calls took the frame's memory), the code that goes on in the call
// and the closures read and write the same bindings, and closures made in
// blocks, in a try, in a class or in a loop's passes all reach the moved
// record.
TEST_F(ScriptFunctions, RecordsMovedOutOfTheFrameByAClosure)
{
    size_t interval = HeapStress::interval();
    HeapStress::setInterval(3);
    const Case cases[] = {
        // One branch wraps the callback (as a library's bulk access does).
        { "function access(fn, key, value, wrap){ var bulk = key == null; if (wrap) { bulk = fn;"
          " fn = function(v){ return bulk(v) + '!' } } return fn(value) }"
          " function id(v){ return '' + v } var out = [], kept = [];"
          " for (var n = 0; n < 200; n++) { out.push(access(id, null, n, n % 3 == 0));"
          " if (n % 50 == 0) kept.push(function(){ return access(id, null, n, true) }) }"
          " out[0] + out[1] + out[3] + out[199] + kept.length",
            "0!13!1994" },
        // Closures used after their calls returned, with other calls in
        // between taking the frames' memory.
        { "function mk(n, make){ var v = n; var g = null; if (make) g = function(){ return v }; v = v * 2;"
          " return g ? g : v } var fs = [], s = 0; for (var i = 0; i < 100; i++) { var r = mk(i, i % 4 == 0);"
          " if (typeof r == 'function') fs.push(r); else s += r }"
          " function spill(a, b, c){ var x = a + b + c, y = [x, a]; return y.length } for (var i = 0; i < 50; i++) spill(i, i, i);"
          " var junk = []; for (var n = 0; n < 600; n++) junk.push({ n: n }); fs[0]() + ',' + fs[1]() + ',' + fs[24]() + ',' + s",
            "0,8,192,7500" },
        // A closure made in a block, kept past its call: the block's
        // environment goes on to the moved record, not to the frame's, which
        // later calls of the same function fill again.
        { "function inBlock(a, make){ var t = a; if (make) { let p = a + 1; return () => t + ':' + p } return t }"
          " var keep = []; for (var i = 0; i < 20; i++) { var r = inBlock(i, i % 5 == 0); if (typeof r == 'function') keep.push(r) }"
          " for (var i = 0; i < 20; i++) inBlock(100 + i, false); keep.map(f => f()).join()",
            "0:1,5:6,10:11,15:16" },
        // The same reads and writes before and after the move, in a loop:
        // what they remembered of the frame's room no longer holds.
        { "function loop(n){ var v = 0, g = null; for (var i = 0; i < n; i++) { v = v + 1; if (i == 2) g = () => v += 100;"
          " if (g) g() } return v } loop(2) + ',' + loop(5) + ',' + loop(5)",
            "2,305,305" },
        // Code that moves its record on every call makes it in collected
        // memory from the start after a while, calls then on either way.
        { "function sw(k){ var v = k; var g = k >= 0 ? () => v : null; v++; return g ? g() : v }"
          " var t = 0, fs = []; for (var i = 0; i < 40; i++) { t += sw(i); fs.push(sw(i) && (() => i)) }"
          " t + ',' + sw(-1) + ',' + sw(-5) + ',' + sw(3)",
            "820,0,-4,4" },
        // Writes on either side after the move.
        { "function both(k){ var x = 1; var inc = k ? () => x++ : null; x = 10; if (inc) { inc(); inc() } return x + ':' + (inc ? inc() : '-') }"
          " both(0) + ' ' + both(1) + ' ' + both(1)",
            "10:- 12:12 12:12" },
        // A closure made in a block, then another one at the call's level.
        { "function blocks(a){ var tot = a; var fs = []; { let b = a + 1; fs.push(() => tot + b) } tot += 100;"
          " fs.push(() => tot); tot += 1000; return fs[0]() + ',' + fs[1]() } blocks(1) + ' ' + blocks(2)",
            "1103,1101 1105,1102" },
        // Two blocks deep, and after a try's end (which puts the frame's
        // environment back).
        { "function nested(a){ var t = a; var g; { let p = 1; { let q = 2; g = () => t + p + q } } t = 50; return g() }"
          " function tried(a){ var t = a, f, h; try { f = () => t++ } finally { t += 10 } h = () => t; f(); return h() + ',' + f() }"
          " nested(1) + ' ' + tried(1) + ' ' + tried(5)",
            "53 12,12 16,16" },
        // A loop's passes each with their own let binding.
        { "function passes(m){ var base = m, fs = []; for (let i = 0; i < 4; i++) { if (i % 2) fs.push(() => base + i) } base = 100;"
          " return fs.map(f => f()).join() } passes(1) + ' ' + passes(2)",
            "101,103 101,103" },
        // A class, a named function expression, this and new.target in arrows.
        { "function classy(k){ var v = k; if (k > 1) { class C { m(){ return v } } v++; return new C().m() } return v }"
          " function named(k){ var v = k; var f = k ? function self(n){ return n ? self(n - 1) + v : 0 } : null; v = 3; return f ? f(2) : v }"
          " function Maker(k){ var v = k; if (k) this.get = () => this.tag + v + (new.target === Maker); this.tag = 't'; v = k * 10 }"
          " classy(1) + ',' + classy(5) + ',' + named(0) + ',' + named(1) + ',' + new Maker(4).get()",
            "1,6,3,6,t40true" },
        // Recursion: each call's record is its own.
        { "function rec(n){ var mine = n; var g = n % 2 ? () => mine : null; var below = n ? rec(n - 1) : ''; mine = mine + 'x';"
          " return below + (g ? g() : mine) } rec(7)",
            "0x1x2x3x4x5x6x7x" },
    };
    expectAll(cases, std::size(cases));
    HeapStress::setInterval(interval);
}

// Operands that are variable slots are read in place and assignments and
// updates write slots directly, unless code evaluated later writes the name.
TEST_F(ScriptFunctions, OperandsReadInPlaceKeepEvaluationOrder)
{
    const Case cases[] = {
        { "(function(a){ return a + (a = 2) })(1)", "3" },
        { "(function(){ var a = 1; return (a = 2) + a })()", "4" },
        { "(function(){ var a = 1; return a + a++ })()", "2" },
        { "(function(){ var a = 1, b = 2; return a + (b + (a = 10)) })()", "13" },
        { "(function(){ var x = [1, 2, 3], i = 0; x[i] = (i = 2, 9); return x.join() + i })()", "9,2,32" },
        { "(function(){ var x = [1, 2, 3], i = 0; return x[i] + x[++i] + x[i++] + i })()", "7" },
        { "(function(){ var x = [5, 6], y = [7, 8]; var o = x; x[0] = (x = y, 1); return o.join() + y.join() })()",
            "1,67,8" },
        { "(function(){ var i = 5; i++; ++i; i--; var j = i++; var k = --i; return i + ',' + j + ',' + k })()", "6,6,6" },
        { "(function(){ var o = { valueOf(){ return 3 } }; var p = o; p++; return p + typeof o })()", "4object" },
        { "(function(){ var a = 1; return a + (a = 5) * a })()", "26" },
        { "(function(){ var x = [1, 2], k = 0; return x[k] + x[(k = 1)] })()", "3" },
        { "(function(){ let q = 1; q = q + 1; q++; return q })()", "3" },
        { "(function(a, b){ var x = a; a = b; b = x; return a + ',' + b })(1, 2)", "2,1" },
        { "(function(){ var o = { v: 1 }, p = { v: 2 }; return o.v + (o = p).v })()", "3" },
        { "(function(){ var a = [0, 0], i = 0; a[i++] = i; return a.join() })()", "1,0" },
        { "(function(){ var f = function(){ return 1 }; return f() + (f = function(){ return 2 })() })()", "3" },
        { "(function(){ var o = { a: { b: 3 } }; o = o.a; o = o.b; return o })()", "3" },
        { "(function(){ var x = [1, 2, 3], i = 0; x[++i] = (i = 2, 9); return x.join() + i })()", "1,9,32" },
        { "(function(){ var x = [1, 2, 3], i = 0; x[++i] = i; return x.join() + x[++i] })()", "1,1,33" },
        { "(function(){ var x = [1, 2, 3], y = x, i = 0; x[i] += (x = [7], 5); return y.join() + x.join() })()",
            "6,2,37" },
        { "(function(){ var x = [1, 2, 3], i = 0; x[i] += (i = 2, 5); x[i] -= 1; return x.join() })()", "6,2,2" },
        { "(function(){ var c = 0; function f(){ return c } c = 4; var k = { toString(){ c++; return '0' } };"
          " var x = [1]; x[k] += f(); return x[0] + ',' + c })()",
            "6,5" },
        { "(function(){ var x = [1, 2, 3], v = 5, i = 0; v = x[i] = v + 1; var w = x[1] = w; return x.join() + v + w })()",
            "6,,36undefined" },
        { "(function(){ var x = [[0]], v = x; v = v[0][0] = 7; return v + ',' + x[0][0] })()", "7,7" },
        { "(function(){ var x = [1, 2], v = 0; v = x[v] = 9; return x.join() + v })()", "9,29" },
        { "(function(){ var x = [1, 2, 3, 4], i = 0, s = ''; s += x[++i]; s += x[--i]; var j = 2147483647; var y = {};"
          " y[2147483648] = 'big'; s += y[++j]; var k = '1'; s += x[++k] + typeof k; return s + i + j })()",
            "21big3number02147483648" },
        { "(function(){ var u, i = 0; try { u[++i] } catch (e) { return i } })()", "1" },
        { "(function(){ let t = u + 1; var u = 1; return t })()", "NaN" },
        { "(function(){ v++; let v = 1 })()", "ReferenceError: Cannot access 'v' before initialization" },
        // Operands naming more names than the check keeps in its frame.
        { "(function(){ var a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8,i=9,j=10,k=11,l=12,m=13,n=14,o=15,p=16,q=17, r=18; "
          "return (a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r) + (r = 100) })()", "271" },
        { "(function(){ var a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8,i=9,j=10,k=11,l=12,m=13,n=14,o=15,p=16,q=17, r=18; "
          "return r + (a=0,b=0,c=0,d=0,e=0,f=0,g=0,h=0,i=0,j=0,k=0,l=0,m=0,n=0,o=0,p=0,q=0, r=0) })()", "18" },
        { "(function(){ var x=[0,0], a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8,i=9,j=10,k=11,l=12,m=13,n=14,o=15,p=16,q=17, r=1; "
          "x[r] = (a=0,b=0,c=0,d=0,e=0,f=0,g=0,h=0,i=0,j=0,k=0,l=0,m=0,n=0,o=0,p=0,q=0, r=0, 7); return x.join() + r })()", "0,70" },
    };
    expectAll(cases, std::size(cases));
}

// Keyed reads and writes of int32 keys take the fast-element path first;
// negative keys, holes and keys past the length must still reach the
// ordinary lookup (own properties named "-1", the prototype chain).
TEST_F(ScriptFunctions, IntegerKeysOutsideTheFastElements)
{
    const Case cases[] = {
        { "(function(){ var a = [1, , 3]; a[-1] = 'm'; var s = a[-1] + a[1] + a[5]; a[1] = 2; a[-1] = 'n';"
          " return s + a.join() + a[-1] + Object.keys(a).length })()",
            "mundefinedundefined1,2,3n4" },
        { "(function(){ Array.prototype[1] = 'p'; var a = [0, , 2]; var r = a[1]; delete Array.prototype[1];"
          " return r + a[1] })()",
            "pundefined" },
        { "(function(){ var a = [0]; for (var i = 0; i < 3; i++) a[i] = i * 2; return a.join() + a.length })()", "0,2,43" },
        // A plain array-like object: own data elements behind named
        // properties, a getter, an element of its prototype, keys that are
        // no index or too large for one, and a key added later.
        { "(function(){ var p = { 3: 'proto' }, o = Object.create(p); o.length = 0; o.prev = null;"
          " for (var i = 0; i < 3; i++) o[o.length++] = 'e' + i;"
          " Object.defineProperty(o, 4, { get: function(){ return 'g' + this.length } }); o[-1] = 'neg';"
          " o[4294967295] = 'big'; var s = ''; for (var r = 0; r < 2; r++) for (var k = -1; k < 6; k++) s += o[k] + ',';"
          " o[5] = 'late'; return s + o[5] + o[4294967295] })()",
            "neg,e0,e1,e2,proto,g3,undefined,neg,e0,e1,e2,proto,g3,undefined,latebig" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ScriptFunctions, ParameterDefaults)
{
    const Case cases[] = {
        { "function f(x, y = x + 1){ return y } f(1)", "2" },
        { "function f(x, y = x + 1){ return y } f(1, undefined)", "2" },
        { "function f(x, y = x + 1){ return y } f(1, null)", "null" },
        { "function f(x, y = 10){ return y } f(1, 0)", "0" },
        { "function f(x = y, y){ return x } f()", "ReferenceError: Cannot access 'y' before initialization" },
        { "var calls = 0; function d(){ calls++; return 1 } function f(a = d()){ return a } f(5); f(); calls", "1" },
        { "function f(a, b = 1, c){} f.length", "1" },
        // Functions made by parameter expressions see the parameters, not the body's names.
        { "var x = 'out'; function f(a = () => x){ var x = 'in'; var b = () => x; return a() + b() } f()", "outin" },
        { "var y = 'out'; function f(a = () => y){ let y = 'in'; return a() } f()", "out" },
        { "var x = 'out'; ((a = () => x) => { var x = 'in'; return a() })()", "out" },
        { "var x = 'out'; function f(a = function(){ return () => x }){ var x = 'in'; return a()() } f()", "out" },
        { "var x = 'out'; var o = { m(a = class { get v(){ return x } }){ var x = 'in'; return new a().v } }; o.m()", "out" },
        { "var g = function named(a = () => typeof named){ var named = 1; return a() }; g()", "function" },
        { "function f(p, a = () => p){ var q = 2; return a() + q } f(1)", "3" },
        // A body function named like a parameter or `arguments` is made when the
        // body starts: the parameters' expressions still see the parameter or the
        // arguments object.
        { "var seen; function f(x = seen = arguments){ function arguments(){} return typeof arguments } f() + typeof seen",
          "functionobject" },
        { "function f(a, b = typeof a){ function a(){} return typeof a + b } f(1)", "functionnumber" },
        { "var k = (p = eval('var arguments = 1')) => { function arguments(){} return typeof arguments }; k()", "function" },
        { "function f(a){ function a(){} return typeof a } f(1)", "function" },
        // A parameter the body declares again as a var is the body's own
        // binding, starting with the parameter's value; the parameters'
        // expressions keep the parameter.
        { "function f(a = 1, g = () => a){ var a; var r = a + '' + g(); a = 2; return r + a + g() } f()", "1121" },
        { "function f(a, g = () => a, s = v => { a = v }){ var a; s(9); return a + ',' + g() } f(1)", "1,9" },
        { "function f(a, g = () => a){ { var a = 7 } try { return a + ',' + g() } finally { a = 0 } } f(6)", "7,6" },
        { "function f(a, g = () => a){ var a = 2; eval('a = 3'); return a + ',' + g() + ',' + arguments[0] } f(1)", "3,1,1" },
        { "((a, g = () => a) => { var a = 'body'; return a + ',' + g() })('param')", "body,param" },
        { "function f(a, g = () => a){ var a = 5; return () => a } f(3)()", "5" },
        // Eval code in the body may repeat a parameter as a var; in the parameters it may not.
        { "function f(a = 0){ eval('var a = 2'); return a } f()", "2" },
        { "function f(a, g = () => a){ var a = 1; eval('var a = 2'); return a + ',' + g() } f(0)", "2,0" },
        { "function f(a = eval('var a = 3')){} f()", "SyntaxError: Identifier 'a' has already been declared" },
        { "((a = eval('var a = 3')) => a)()", "SyntaxError: Identifier 'a' has already been declared" },
        // With eval in the parameters, the body's top-level lexical names have a record of their own.
        { "((p = eval('var arguments = 1'), q = () => arguments) => { let arguments = 2; return arguments + ',' + q() })()",
          "2,1" },
        { "function f(a = eval('var z = 1'), b = () => z){ let z = 2; return z + ',' + b() } f()", "2,1" },
        { "function f(a = eval('1')){ let x = 1; eval('var x = 2') } f()", "SyntaxError: Identifier 'x' has already been declared" },
    };
    expectAll(cases, std::size(cases));
}

// The receiver of a plain call is undefined: a sloppy function sees the global
// object, a strict one undefined; arrows keep their creator's; a native
// called with fewer arguments than its length sees undefined for the rest.
TEST_F(ScriptFunctions, Receivers)
{
    const Case cases[] = {
        { "function f(){ return this === globalThis } f()", "true" },
        { "function f(){ 'use strict'; return this } f()", "undefined" },
        { "'use strict'; function f(){ return this } f()", "undefined" },
        { "function f(){ 'use strict'; return (() => this)() } f()", "undefined" },
        { "var o = globalThis; o.arrowThis = function(){ return (() => this)() }; o.arrowThis() === o", "true" },
        { "parseInt.length + ':' + parseInt('10')", "2:10" },
    };
    expectAll(cases, std::size(cases));
}

// Receivers, arguments, new.target and throws of calls that only set up
// their frame, beside the kinds of function that need more (arrows, derived
// constructors, field initialisers).
TEST_F(ScriptFunctions, PlainCallsMeetEveryReceiver)
{
    const Case cases[] = {
        { "function t(){ return typeof this } function s(){ 'use strict'; return typeof this } "
          "[t.call(1), t.call('a'), t.call(null), t.call(undefined), s.call(1), s.call(null), s.call(undefined),"
          " t.call(true)].join()",
            "object,object,object,object,number,object,undefined,object" },
        { "function w(){ return this } var n = w.call(7); "
          "(n instanceof Number) + ':' + (n + 1) + ':' + (w.call(7) === w.call(7))",
            "true:8:false" },
        { "function S(){ 'use strict'; return this } "
          "S.call(7) === 7 && S.call('x') === 'x' && S() === undefined",
            "true" },
        { "function NT(a, b){ this.s = a + b; this.t = new.target === NT } var o = new NT(1, 2); "
          "o.s + ':' + o.t + ':' + NT.call({}, 1, 1)",
            "3:true:undefined" },
        { "class P { constructor(v){ this.v = v } } class Q extends P { constructor(){ try { this.x = 1 } "
          "catch (e) { super(2); this.e = e.name } } } var q = new Q(); q.v + q.e",
            "2ReferenceError" },
        { "var o = { f(){ return this.k }, k: 4 }; var g = o.f; "
          "o.f() + ':' + g.call({ k: 5 }) + ':' + typeof g()",
            "4:5:undefined" },
        { "function outer(){ var a = () => this; return a() } var r = {}; outer.call(r) === r",
            "true" },
        { "class F { x = this; static y = this } var f = new F(); (f.x === f) + ':' + (F.y === F)",
            "true:true" },
        { "function rec(n, acc){ return n ? rec(n - 1, acc + n) : acc } "
          "rec(200, 0) + ':' + rec(3) + ':' + rec()",
            "20100:NaN:undefined" },
        { "function boom(){ throw new TypeError('b') } function caller(){ try { return boom() } "
          "catch (e) { return e.message } } caller() + caller()",
            "bb" },
    };
    expectAll(cases, std::size(cases));
}

// A plain call's frame: the arguments in the parameters' slots, every other
// variable slot (inner blocks' names before the parameters, vars after them)
// undefined on each entry whatever an earlier call left there, numeral
// literals in place.
TEST_F(ScriptFunctions, PlainCallFramesAroundTheParameters)
{
    const Case cases[] = {
        { "function g(a, b){ var v; if (b) v = a + b; return v } [g(1, 2), g(1), g(1, 2, 3), g()].join()", "3,,3," },
        { "function h(x, y){ var r = []; for (let i = 0; i < 2; i++) { let k; if (x) k = i; r.push(k) }"
          " return r.join() + ':' + y + ':' + (x + 0.5) } h(1, 2) + ';' + h(0)",
            "0,1:2:1.5;,:undefined:0.5" },
        { "function z(n, acc){ var keep; if (n % 2) keep = n; return n ? z(n - 1, acc + (keep === undefined ? 0 : keep)) : acc }"
          " z(9, 0) + ':' + z(8, 0)",
            "25:16" },
    };
    expectAll(cases, std::size(cases));
}

// "var l0, l1, ..., l29": a function with it needs more room in the loop's
// frame stack than one without.
std::string thirtyLocals()
{
    std::string declaration = "var ";
    for (int i = 0; i < 30; i++)
        declaration += (i ? ", l" : "l") + std::to_string(i);
    return declaration;
}

// Plain calls the loop runs in frames of its own: a throw from several
// calls deep reaches the caller's catch (through a native call, or as a
// value through calls made straight from the try part) and the calls after
// it return to the right places; receivers as a native call sees them;
// constructs answer their receiver or the object the body returns; recursion deeper
// than the loop's frames hold goes on natively and comes back.
TEST_F(ScriptFunctions, CallsTheLoopRunsItself)
{
    const std::string manyLocals = thirtyLocals();
    const Case cases[] = {
        { "function t(n){ if (!n) throw new Error('deep'); return t(n - 1) + 1 }"
          " function c(n){ try { return t.call(null, n) + t(n) } catch (e) { return e.message } }"
          " function sum(n){ return n ? n + sum(n - 1) : 0 }"
          " [c(5), c(0), sum(10), c(3), t.length, sum(3)].join()",
            "deep,deep,55,deep,1,6" },
        { "function s(){ return this === globalThis } function p(){ 'use strict'; return typeof this }"
          " function w(){ return typeof this } var o = { s, p, w };"
          " [s(), p(), w.call(1), p.call(1), o.p(), o.w()].join()",
            "true,undefined,object,number,object,object" },
        { "function P(a, b){ this.a = a; this.b = b } function R(x){ this.x = x; return { r: x } }"
          " function Q(x){ 'use strict'; this.x = x; return 5 } function N(){ this.t = new.target === N }"
          " function T(){ throw new Error('in ctor') } function k(){ try { new T() } catch (e) { return e.message } }"
          " var r = [new P(1, 2).b, new R(3).r, new Q(4).x, new N().t, Object.getPrototypeOf(new P(1, 2)) === P.prototype, k()];"
          " P.prototype = null; r.push(Object.getPrototypeOf(new P(1, 2)) === Object.prototype); r.join()",
            "2,3,4,true,true,in ctor,true" },
    };
    expectAll(cases, std::size(cases));
    EXPECT_EQ(run("function d(n){ " + manyLocals + "; return n ? d(n - 1) + 1 : 0 } d(4000) + d(3)"), "4003");
}

// Calls that reach a plain script function through Function.prototype.call,
// a bound function, or `apply(x, arguments)` passing a call's own arguments
// on run in the loop's frames too: receivers and arguments as the native
// ways give them (bound arguments before the given ones), throws from
// several such calls deep reaching a caller's catch, the native `call` frame
// still in stack traces, recursion past the loop's frames and back, and
// runaway recursion a RangeError.
TEST_F(ScriptFunctions, ForwardedCallsTheLoopRunsItself)
{
    const std::string manyLocals = thirtyLocals();
    const Case cases[] = {
        { "function f(a, b){ return [this.k, a, b].join('/') } function sf(){ 'use strict'; return typeof this }"
          " var o = { k: 1 }, g = f.bind(o), h = f.bind(o, 9); function ap(){ return f.apply(o, arguments) }"
          " [f.call(o, 2, 3), f.call(o), f.call(), g(4), g(4, 5, 6), h(7), ap(8, 9, 10), ap(), sf.call(1),"
          " sf.bind(undefined)(), sf.call(), (o.m = g, o.m(2))].join()",
            "1/2/3,1//,//,1/4/,1/4/5,1/9/7,1/8/9,1//,number,undefined,undefined,1/2/" },
        { "function t(n, f){ if (!n) { if (f) throw new Error('deep'); return 0 } return t.call(null, n - 1, f) + 1 }"
          " var bt = t.bind(null); function c(n, f){ try { return bt(n, f) } catch (e) { return e.message } }"
          " function via(){ return t.apply(null, arguments) } function v2(n){ try { return via(n, 1) } catch (e) { return 'v' } }"
          " [c(4), c(4, 1), via(3), c(2, 1) + via(2), v2(3), bt(1)].join()",
            "4,deep,3,deep2,v,1" },
        { "function s(){ return new Error('x').stack } var b = s.bind(null);"
          " [/\\bcall\\b/.test(s.call(null)), s.call(null).split('\\n').length === s().split('\\n').length + 1,"
          " b().split('\\n').length === s().split('\\n').length].join()",
            "true,true,true" },
        { "function r(){ r.call() } r()", "RangeError: Maximum call stack size exceeded" },
        { "var rb = function(){ rb() }.bind(null); rb()", "RangeError: Maximum call stack size exceeded" },
        { "function ra(){ ra.apply(this, arguments) } ra(1)", "RangeError: Maximum call stack size exceeded" },
        { "function bf(a, b, c){ return [this.k, a, b, c].join('/') } function bs(x){ 'use strict'; return typeof this + x }"
          " function bu(x){ return arguments.length + x } var bo = { k: 1 }, h1 = bf.bind(bo, 9), h2 = bf.bind(bo, 8, 7);"
          " [h1(), h1(7, 6, 5), h2(6), bf.bind(null, 1, 2, 3)(4), bs.bind(5, 'a')(), bs.bind(undefined, 'b')(),"
          " bu.bind(null, 1)(2, 3)].join()",
            "1/9//,1/9/7/6,1/8/7/6,/1/2/3,numbera,undefinedb,4" },
        { "function bt(n, f){ if (!n) { if (f) throw 'deep'; return 0 } return bt1(n - 1, f) + 1 } var bt1 = bt.bind(null);"
          " var bt3 = bt.bind(null, 3), r = []; try { r.push(bt3()); bt3(1) } catch (e) { r.push(e) } r.join()",
            "3,deep" },
        { "var rbb = function(n){ rbb1(n) }, rbb1 = rbb.bind(null, 1); rbb1()",
            "RangeError: Maximum call stack size exceeded" },
        // The joined arguments of a bound call lie past the room the set-up
        // of the callee's registers may write into: the callee forwards them
        // with apply, its variables ending the register file at each place
        // of a four-register clearing round. The second round runs in the
        // loop's frames (the first call of a process makes them ready).
        { "function fj(a, b, c){ return [this.k, a, b, c].join('/') } var oj = { k: 1 };"
          " function j0(){ return fj.apply(oj, arguments) } function j1(){ var t = fj; return t.apply(oj, arguments) }"
          " function j2(){ var t = fj, u = oj; return t.apply(u, arguments) }"
          " function j3(){ var t = fj, u = oj, w = t; return w.apply(u, arguments) } var r = [];"
          " for (var i = 0; i < 2; i++)"
          "   r.push(j0.bind(null, 1, 2)(3), j1.bind(null, 4, 5)(6), j2.bind(null, 7)(8, 9), j3.bind(null, 2, 3)(4));"
          " r.join()",
            "1/1/2/3,1/4/5/6,1/7/8/9,1/2/3/4,1/1/2/3,1/4/5/6,1/7/8/9,1/2/3/4" },
    };
    expectAll(cases, std::size(cases));
    EXPECT_EQ(run("function d(n){ " + manyLocals + "; return n ? d.call(null, n - 1) + 1 : 0 }"
                  " var bd = function(n){ " + manyLocals + "; return n ? bd(n - 1) + 1 : 0 }.bind(null);"
                  " var ba = function(x, n){ " + manyLocals + "; return n ? ba(n - 1) + x : 0 }.bind(null, 1);"
                  " d(3000) + bd(3000) + ba(3000)"),
        "9000");
}

// "var v0 = 0, ..., v69 = 69" and "v0 + ... + v69" (2415): a function with
// them has a register file larger than a native call's frame holds.
std::string seventyLocals(std::string& sum)
{
    std::string declaration = "var ";
    sum.clear();
    for (int i = 0; i < 70; i++) {
        declaration += (i ? ", v" : "v") + std::to_string(i) + " = " + std::to_string(i);
        sum += (i ? " + v" : "v") + std::to_string(i);
    }
    return declaration;
}

// Plain calls of functions with large register files run in the loop's
// frames and, past what those hold (deep recursion) or from native code
// (Array.prototype.map), in collected memory: every variable starts
// undefined or at its value on each entry, values survive collections made
// in callees, receivers, constructs and throws behave as for small frames,
// and runaway recursion is a RangeError.
TEST_F(ScriptFunctions, LargeRegisterFilesInPlainCalls)
{
    std::string sum;
    const std::string locals = seventyLocals(sum);
    const std::string prelude = "function big(n, t){ " + locals + "; var o = n ? big(n - 1, t) : 0;"
        " if (typeof t == 'string' && !n) throw t; return o + " + sum + " }"
        " function B(n){ 'use strict'; " + locals + "; this.s = " + sum + " + n; }"
        " function fresh(f){ var u; if (f) { u = 1; } " + locals + "; return [typeof u, v69].join() }"
        " function strictBig(n){ 'use strict'; return big.call(undefined, n) } ";
    const struct {
        std::string source;
        const char* expected;
    } cases[] = {
        { "big(3)", "9660" },
        { "big(3000) / 2415", "3001" },
        { "strictBig(2)", "7245" },
        { "try { big(5, 'deep') } catch (e) { e }", "deep" },
        { "new B(5).s + ',' + (Object.getPrototypeOf(new B(1)) === B.prototype)", "2420,true" },
        { "fresh(1) + ';' + fresh(0)", "number,69;undefined,69" },
        { "[1, 2, 3].map(function (n) { return big(n) }).join()", "4830,7245,9660" },
        { "[0, 1].map(big).join()", "2415,4830" },
        { "big.call(null, 1) + big.bind(null, 0)()", "7245" },
        { "class K { constructor(n) { " + locals + "; this.s = " + sum + " + n } }"
          " class D extends K { constructor() { " + locals + "; super(v1); this.t = v2 } }"
          " var d = new D(); [d.s, d.t, d instanceof K].join()",
            "2416,2,true" },
        { "function r(){ " + locals + "; r() } r()", "RangeError: Maximum call stack size exceeded" },
    };
    size_t interval = HeapStress::interval();
    HeapStress::setInterval(3);
    for (const auto& c : cases)
        EXPECT_EQ(run(prelude + c.source), c.expected) << c.source;
    HeapStress::setInterval(interval);
}

// Calls of functions that are no plain calls (they make closures, bind an
// arguments object or run try statements) with large register files hand
// the file back to the collector when they return: what such a call leaves
// behind (closures over its variables, its arguments object, the values it
// returned or threw) must stay intact while later calls take the freed
// memory, called from script and from native code, nested and recursive.
TEST_F(ScriptFunctions, LargeRegisterFilesOfOtherCallsGoBackOnReturn)
{
    std::string sum;
    const std::string locals = seventyLocals(sum);
    const std::string prelude = "function keep(n){ " + locals + "; var c = 'c' + n + ':' + (" + sum + ");"
        " return [function () { return c }, { n: n, s: 's' + n }] }"
        " function args(a, b){ " + locals + "; a = a + v1; return arguments }"
        " function deep(n, t){ " + locals + "; var g = function () { return n };"
        " try { if (!n) { if (t) throw t + g(); return 0 } return deep(n - 1, t) + " + sum + " + g() - n }"
        " finally { v0 = -1 } }"
        " function churn(){ var r = []; for (var i = 0; i < 64; i++) r.push({ i: i, s: 'x' + i }); return r.length } ";
    const struct {
        std::string source;
        const char* expected;
    } cases[] = {
        { "var ks = []; for (var i = 0; i < 50; i++) { ks.push(keep(i)); churn() }"
          " ks[0][0]() + ',' + ks[49][0]() + ',' + ks[17][1].s + ks[17][1].n",
            "c0:2415,c49:2415,s1717" },
        { "var as = []; for (var i = 0; i < 50; i++) { as.push(args(i, 'b' + i)); churn() }"
          " as[3][0] + as[3][1] + ',' + as[40][0] + as[40].length",
            "4b3,412" },
        { "deep(3)", "7245" },
        { "var r = []; for (var i = 0; i < 30; i++) { try { deep(4, 'e') } catch (e) { r.push(e) } churn() } r[0] + r[29]",
            "e0e0" },
        { "[1, 2, 3].map(function (n) { return keep(n)[0]() + deep(n) }).join()", "c1:24152415,c2:24154830,c3:24157245" },
        { "keep.call(null, 5)[0]() + args.apply(null, [1, 2])[0]", "c5:24152" },
    };
    size_t interval = HeapStress::interval();
    HeapStress::setInterval(3);
    for (const auto& c : cases)
        EXPECT_EQ(run(prelude + c.source), c.expected) << c.source;
    HeapStress::setInterval(interval);
}

// Values only the frames of the loop's own calls hold survive collections
// made in a callee.
TEST_F(ScriptFunctions, CallFramesOfTheLoopAreRoots)
{
    size_t interval = HeapStress::interval();
    HeapStress::setInterval(2);
    std::string result = run("function leaf(n){ return [n, { v: n }] }"
                             " function mid(o, n){ var a = leaf(n), b = leaf(n + 1); return o.k + a[1].v + b[1].v }"
                             " function top(){ var o = { k: 'k' }, s = ''; for (var i = 0; i < 40; i++)"
                             " if (mid(o, i) !== 'k' + i + (i + 1)) s += i + ' '; return s + o.k } top()");
    HeapStress::setInterval(interval);
    EXPECT_EQ(result, "k");
}

TEST_F(ScriptFunctions, UnboundedRecursionIsARangeErrorAndTheRealmGoesOn)
{
    EXPECT_EQ(run("function r(){ r() } r()"), "RangeError: Maximum call stack size exceeded");
    EXPECT_EQ(runAll({ "function r(){ r() } 1", "function f(n){ return n ? f(n - 1) + 1 : 0 } f(500)" }), "500");
}

// if, ?:, do-while and labels, with the completion values of the statements
// (a statement that completes empty leaves undefined).
TEST_F(ScriptFunctions, ConditionalsAndLoops)
{
    const Case cases[] = {
        { "if (1) 2; else 3", "2" },
        { "if (0) 2; else 3", "3" },
        { "1; if (false) 2;", "undefined" },
        { "1; while (false) 2;", "undefined" },
        { "var i = 0; do { if (i++ == 0) 5; } while (i < 2)", "undefined" },
        { "var i = 0; do { i++; 7 } while (i < 3)", "7" },
        { "var i = 0; do i++; while (i < 0); i", "1" },
        { "var n = 0; outer: do { n++; if (n < 3) continue outer; break; } while (true); n", "3" },
        { "var n = 0; do { n++; if (n == 4) break; } while (n < 10); n", "4" },
        { "function sign(x){ if (x < 0) return -1; else if (x > 0) return 1; return 0 } sign(-5) + sign(5) + sign(0)", "0" },
        { "function f(x){ return x ? 'yes' : 'no' } f(1) + f(0)", "yesno" },
        // Loops whose comparison is tested again at the bottom: edge values,
        // operands read anew each time, left operand converted first.
        { "var i = 0; while (i < 2) i++", "1" },
        { "var i = 0; for (; i < 3; i++) 'x' + i", "x2" },
        { "var n = 0; for (var i = 0; i < NaN; i++) n++; n", "0" },
        { "var u, n = 0; for (var i = 0; i < u; i++) n++; n", "0" },
        { "var x = 0, n = 0; while (x < 3) { n++; x = x + 1; if (n == 2) x = NaN } n", "2" },
        { "var x = 0, n = 0; while (x <= 3) { n++; x = x + 1; if (n == 2) x = NaN } n", "2" },
        { "var x = 5, n = 0; while (x > 0) { n++; x--; if (n == 2) x = NaN } n", "2" },
        { "var x = 5, n = 0; while (x >= 0) { n++; x--; if (n == 2) x = NaN } n", "2" },
        { "var n = 0; for (var i = 2147483645; i <= 2147483647; i++) n++; n + ',' + i", "3,2147483648" },
        { "var n = 0; for (var i = -2147483646; i > -2147483649; i--) n++; n + ',' + i", "3,-2147483649" },
        { "var z = -0, n = 0; while (z <= 0) { n++; z = n == 1 ? 0 : 1 } n", "2" },
        { "var z = 0, n = 0; while (z >= -0) { n++; z = n == 1 ? -0 : -1 } n", "2" },
        { "var s = 'a', n = 0; while (s < 'aaa') { s += 'a'; n++ } n", "2" },
        { "var s = '1', n = 0; while (s < '9') { s = s + '0'; n++; if (n > 4) break } s", "100000" },
        { "var log = ''; var o = { valueOf(){ log += 'o'; return 2 } }; var i = 0; while (i < o) i++; log", "ooo" },
        { "var log = '', n = 0; var a = { valueOf(){ log += 'a'; return 0 } }, b = { valueOf(){ log += 'b'; return 1 } };"
          " while (b > a) { if (++n == 2) break } while (a >= b) n++; for (; a <= b;) { if (++n == 4) break } log",
            "babaababab" },
        { "var k = null, n = 0; while (k !== undefined) { n++; k = n < 2 ? null : undefined } n", "2" },
        { "var k = null, n = 0; while (k == undefined) { n++; if (n == 3) k = 0 } n", "3" },
        { "var k = '1', n = 0; while (k != 3) { n++; k = n + '' } n", "3" },
        { "var k = 1, n = 0; while (k === 1) { n++; if (n == 2) k = '1' } n", "2" },
        { "var a = [1, 2, 3], s = 0; for (var i = 0; i < a.length; i++) { s += a[i]; if (i == 0) a.push(4) } s", "10" },
        { "var g = 0; var o = { get n(){ g++; return 3 } }; for (var i = 0; i < o.n; i++); g", "4" },
        { "var o = { n: 3, run(){ var c = 0; for (var i = 0; i < this.n; i++) c++; return c } }; o.run()", "3" },
        { "var i = 0, n = 0; outer: while (i < 5) { i++; if (i % 2) continue outer; n++ } n", "2" },
        { "var n = 0; for (var i = 0; i < 6; i++) { if (i == 3) continue; if (i == 5) break; n += i } n", "7" },
        { "let ls = ''; for (let i = 0; i < 3; i++) ls += i; ls", "012" },
        { "let lf = []; for (let i = 0; i < 3; i++) lf.push(() => i); lf.map(g => g()).join()", "0,1,2" },
        { "var r = (function(n){ var c = 0; while (c < n) c += 2; return c })(5); r", "6" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ScriptFunctions, ArrayLengthRules)
{
    const Case cases[] = {
        { "var a = []; a[4294967294] = 1; a.length", "4294967295" },
        { "var a = []; a.length = 4294967296", "RangeError: Invalid array length" },
        { "var a = []; a.length = 1.5", "RangeError: Invalid array length" },
        { "var a = []; a.length = -1", "RangeError: Invalid array length" },
        { "var b = [1, 2, 3]; b.length = 1; b[2]", "undefined" },
        { "var b = [1, 2, 3]; b.length = 1; b.length = 3; b[1]", "undefined" },
        { "var b = [1, 2, 3]; b['length'] = '2'; b.length + ':' + b[1]", "2:2" },
        { "var c = [1, , 3]; c.length + ':' + c[1] + ':' + c[2]", "3:undefined:3" },
        { "var a = []; a[4294967295] = 1; a.length", "0" },
        { "var a = [1]; a[2000000] = 7; a.length + ':' + a[0] + ':' + a[2000000]", "2000001:1:7" },
        { "var a = [1, 2, 3]; a[2000000] = 7; a.length = 2; a[2000000] + ':' + a[1] + ':' + a[2]", "undefined:2:undefined" },
        { "var a = [], i = 0; while (i < 3000) { a[i] = i * 2; i++ } a.length + ':' + a[2999]", "3000:5998" },
        { "var a = 1; [a, a = 2][0]", "1" },
        // One read site seeing arrays of every kind and objects with a length.
        { "class XA extends Array {} function len(o){ return o.length } var fa = Object.freeze([1, 2]);"
          " var sa = [1]; sa[3000000] = 2; var r;"
          " for (var i = 0; i < 8; i++) r = [len([]), len([1, 2, 3]), len(XA.from([1])), len(fa), len(sa),"
          " len({ length: 'x' }), len('abcd'), len(function(a, b){})].join(); r",
            "0,3,1,2,3000001,x,4,2" },
        { "var big = []; big.length = 4294967295; function bl(o){ return o.length } bl(big) + bl(big) + bl(big)",
            "12884901885" },
    };
    expectAll(cases, std::size(cases));
}

// Keyed reads of fast elements test only the vector's capacity: slots the
// length dropped read as holes after it grows again, and an array moved to
// slow mode (an accessor element, a far index) reads its properties. Keyed
// stores into holes go into the vector unless a prototype has an index
// setter or the array cannot grow.
TEST_F(ScriptFunctions, ElementsPastTheLengthInHolesAndInSlowMode)
{
    const Case cases[] = {
        { "var b = new Array(5); for (var i = 4; i >= 0; i -= 2) b[i] = i; b.join() + ':' + b.length + ':' + (1 in b)",
            "0,,2,,4:5:false" },
        { "Object.defineProperty(Array.prototype, 3, { set(v) { this.seen = v }, configurable: true });"
          " var b = new Array(5); b[3] = 'v'; delete Array.prototype[3]; b.seen + ':' + (3 in b)",
            "v:false" },
        { "var b = []; b[5] = 1; b[2] = 'x'; Object.preventExtensions(b); try { b[0] = 1 } catch (e) {}"
          " b.join() + ':' + (0 in b)",
            ",,x,,,1:false" },
        { "var b = [1, 2, 3, 4]; b.length = 1; b.length = 4; var s = '';"
          " for (var i = 0; i < 5; i++) s += b[i] + (i in b ? '+' : '-'); s",
            "1+undefined-undefined-undefined-undefined-" },
        { "var b = [1, 2, 3]; b.length = 0; var s = ''; for (var i = 0; i < 3; i++) { b[i + 1] = i; s += b[i] + ',' }"
          " s + b.length",
            "undefined,0,1,4" },
        { "var a = [1, 2, 3]; Object.defineProperty(a, 1, { get: function () { return 9 } }); var s = 0;"
          " for (var i = 0; i < 3; i++) s += a[i]; s",
            "13" },
        { "var a = [5, 6]; a[2000000] = 7; var s = ''; for (var i = 0; i < 3; i++) s += a[i] + ',';"
          " s + a[2000000]",
            "5,6,undefined,7" },
        { "Array.prototype[1] = 'p'; var a = [0, , 2]; a.length = 1; a.length = 3; var s = '';"
          " for (var i = 0; i < 3; i++) s += a[i]; delete Array.prototype[1]; s",
            "0pundefined" },
        { "var a = [1, 2, 3]; a.length = 1; var s = ''; for (var i = 0; i < 3; i++) { a[i] = i * 10; s += a[i] + ',' } s",
            "0,10,20," },
    };
    expectAll(cases, std::size(cases));
}

// Functions made after the first of their kind take remembered structures:
// each must still get its own properties with the same attributes and
// values, its own prototype object, and changes to one must not reach
// another.
TEST_F(ScriptFunctions, FunctionsMadeAgainHaveTheirOwnProperties)
{
    const char* prelude
        = "function descs(o) { return Object.getOwnPropertyNames(o).map(function (k) {"
          " var d = Object.getOwnPropertyDescriptor(o, k);"
          " return k + ':' + (typeof d.value === 'object' || typeof d.value === 'function' ? typeof d.value : d.value)"
          " + ':' + (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') + (d.configurable ? 'c' : '') }).join(' ') }"
          " function kinds() { return [function f(a, b) {}, (x) => x, { m(a) {} }.m, function* g() {},"
          " async function h(a, b, c) {}, class K { constructor(q) {} }] }";
    const std::string kinds = "length:2:c name:f:c prototype:object:w | length:1:c name::c | length:1:c name:m:c"
                              " | length:0:c name:g:c prototype:object:w | length:3:c name:h:c"
                              " | length:1:c name:K:c prototype:object:";
    const Case cases[] = {
        { "var out = []; for (var i = 0; i < 3; i++) out.push(kinds().map(descs).join(' | '));"
          " out[1] === out[0] && out[2] === out[0] ? out[0] : out.join(' // ')",
            kinds.c_str() },
        { "var a = kinds()[0], b = kinds()[0]; [a.prototype !== b.prototype, a.prototype.constructor === a,"
          " b.prototype.constructor === b, descs(b.prototype), Object.getPrototypeOf(b.prototype) === Object.prototype].join()",
            "true,true,true,constructor:function:wc,true" },
        { "var a = kinds()[0], b = kinds()[0]; delete a.name; a.prototype.x = 1; a.length2 = 3;"
          " [descs(a), descs(b), descs(b.prototype), b.prototype.x].join(' / ')",
            "length:2:c prototype:object:w length2:3:wec / length:2:c name:f:c prototype:object:w"
            " / constructor:function:wc / " },
        // Each kind, made again and again, takes its own kind's prototype.
        { "var protos = [Function.prototype, Function.prototype, Function.prototype,"
          " Object.getPrototypeOf(function* () {}), Object.getPrototypeOf(async function () {}), Function.prototype];"
          " var seen = []; for (var r = 0; r < 3; r++) seen.push(kinds().map(function (f, i) {"
          " return Object.getPrototypeOf(f) === protos[i] }).join()); seen.join(' ')",
            "true,true,true,true,true,true true,true,true,true,true,true true,true,true,true,true,true" },
        { "var made = []; for (var j = 0; j < 4; j++) made.push(function (p, q) { return p + j });"
          " made.map(function (f) { return f.length + f.name + typeof f.prototype + (f.prototype.constructor === f) }).join()",
            "2objecttrue,2objecttrue,2objecttrue,2objecttrue" },
        { "function C(v) { this.v = v } var objs = []; for (var k = 0; k < 3; k++) {"
          " var D = function (v) { this.v = v }; D.prototype.get = function () { return this.v }; objs.push(new D(k)) }"
          " objs.map(function (o) { return o.get() + ':' + (o instanceof C) + ':' + (o instanceof D) }).join()",
            "0:false:false,1:false:false,2:false:true" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(runAll({ prelude, c.source }), c.expected) << c.source;
}

// A function made after the first of its kind keeps its values at the end
// of its own block: properties added later fill the room left there, then
// move to a values array of their own; a deletion closes them up; every
// value, and an arrow's this value before them, outlives collections, and
// no function sees another's.
TEST_F(ScriptFunctions, FunctionValuesKeptInTheirOwnBlock)
{
    const char* prelude
        = "function descs(o) { return Object.getOwnPropertyNames(o).map(function (k) {"
          " var d = Object.getOwnPropertyDescriptor(o, k);"
          " return k + ':' + (typeof d.value === 'object' || typeof d.value === 'function' ? typeof d.value : d.value)"
          " + ':' + (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') + (d.configurable ? 'c' : '') }).join(' ') }"
          " function make() { return [function f(a) {}, (x, y) => x] } var first = make();";
    const Case cases[] = {
        { "var f = make()[0]; f.p = 1; descs(f)", "length:1:c name:f:c prototype:object:w p:1:wec" },
        { "var g = make()[0]; for (var i = 0; i < 7; i++) g['q' + i] = i * 10; descs(g)",
            "length:1:c name:f:c prototype:object:w q0:0:wec q1:10:wec q2:20:wec q3:30:wec q4:40:wec q5:50:wec"
            " q6:60:wec" },
        { "var h = make()[0]; delete h.name; h.r = 'x'; h.s = 'y'; delete h.r; descs(h) + ' ' + typeof h.prototype",
            "length:1:c prototype:object:w s:y:wec object" },
        { "var a = make()[1]; a.t = 2; a.u = 3; delete a.length; descs(a)", "name::c t:2:wec u:3:wec" },
        { "var b = make(); b[0].v = 1; b[1].w = 2; [descs(make()[0]), descs(make()[1]), descs(first[0])].join(' / ')",
            "length:1:c name:f:c prototype:object:w / length:2:c name::c / length:1:c name:f:c prototype:object:w" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(runAll({ prelude, c.source }), c.expected) << c.source;

    // Objects held only by such values survive a collection.
    EXPECT_EQ(run("var held = []; for (var n = 0; n < 200; n++) { var m = make()[n % 2]; m.box = { n: n };"
                  " if (n % 3) { m.more = [n]; m.most = 'k' + n } held.push(m) } held.length"),
        "200");
    GC_gcollect();
    EXPECT_EQ(run("var sum = 0, bad = 0; held.forEach(function (m, n) { sum += m.box.n;"
                  " if (n % 3 && (m.more[0] !== n || m.most !== 'k' + n)) bad++ }); sum + ':' + bad"),
        "19900:0");
    EXPECT_EQ(run("var arrows = []; for (var n = 0; n < 100; n++) {"
                  " var a = (function () { return () => this }).call({ n: n });"
                  " if (n % 2) { a.x = n; a.y = [n]; a.z = 'z' + n } arrows.push(a) } arrows.length"),
        "100");
    GC_gcollect();
    EXPECT_EQ(run("var bad = 0; arrows.forEach(function (a, n) { if (a().n !== n || a.length !== 0"
                  " || (n % 2 && (a.y[0] !== n || a.z !== 'z' + n))) bad++ }); bad"),
        "0");
}

// A store far past the end moves the elements to properties without first
// growing the vector to that index.
TEST_F(ScriptFunctions, AFarIndexSwitchesToSlowModeWithoutAGiantVector)
{
    auto* array = new ArrayObject(state);
    array->set(state, ObjectPropertyName(state, Value(1)), Value(5));
    EXPECT_TRUE(array->isFastMode());
    size_t before = GC_get_heap_size();
    array->set(state, ObjectPropertyName(state, Value(2000000)), Value(7));
    EXPECT_FALSE(array->isFastMode());
    size_t after = GC_get_heap_size();
    // The heap may also shrink (the stress mode collects here).
    EXPECT_LT(after > before ? after - before : 0, size_t(4) << 20);
    EXPECT_EQ(array->length(), 2000001u);
    EXPECT_EQ(array->get(state, ObjectPropertyName(state, Value(1))).value(state, Value(array)).asInt32(), 5);
    array->set(state, ObjectPropertyName(state, Value(3)), Value(9));
    EXPECT_FALSE(array->isFastMode());
}

// Own keys: indices ascending, "length", then the named keys, in both modes.
TEST_F(ScriptFunctions, ArrayOwnKeys)
{
    auto keysOf = [this](ArrayObject* array) {
        std::string text;
        for (const Value& key : array->ownPropertyKeys(state))
            text += key.toStringWithoutException(state)->toUTF8StdString() + " ";
        return text;
    };
    for (bool slow : { false, true }) {
        auto* array = new ArrayObject(state);
        array->set(state, ObjectPropertyName(state, Value(2)), Value(3));
        array->set(state, ObjectPropertyName(state, Value(0)), Value(1));
        array->set(state, ObjectPropertyName(AtomicString(state, "x")), Value(4));
        if (slow)
            array->set(state, ObjectPropertyName(state, Value(5000)), Value(5));
        EXPECT_EQ(array->isFastMode(), !slow);
        EXPECT_EQ(keysOf(array), slow ? "0 2 5000 length x " : "0 2 length x ");
    }
}

} // namespace
