// `for` loops (head bindings, continue/break with and without labels),
// `switch` (source-order matching, fall-through, default in the middle) and
// try/catch/finally (nested runs left by throw, return, break and continue),
// and blocks whose names closures capture (records of their own, renewed
// for every iteration of a for loop), with the completion values a script
// gets from them.
#include "ScriptExecutionTestSupport.h"

#include <gtest/gtest.h>

using KestroneTest::Case;
using KestroneTest::ScriptExecution;

namespace {

using LoopsAndSwitch = ScriptExecution;

TEST_F(LoopsAndSwitch, ForLoops)
{
    const Case cases[] = {
        { "let s = 0; for (let i = 0; i < 5; i = i + 1) s = s + i; s", "10" },
        { "var t = ''; for (var j = 0; j < 4; j++) { if (j == 1) continue; t = t + j } t + ':' + j", "023:4" },
        { "var n = 0; for (; n < 3;) n++; n", "3" },
        { "var n = 0; for (;;) { if (++n == 5) break } n", "5" },
        { "var k; for (k = 10; k > 7; k--); k", "7" },
        { "let m = 0; o: for (let i = 0; i < 2; i = i + 1) for (;;) { m = m + 1; break o } m", "1" },
        { "let p = 0; o: for (let i = 0; i < 3; i++) for (let j = 0; j < 3; j++) { if (j == 1) continue o; p++ } p", "3" },
        { "function q(){ let a = ''; for (let i = 0, j = 3; i < j; i++) a = a + i + j; return a } q()", "031323" },
        { "function q(){ for (let i = 0; i < 9; i++) if (i * i > 10) return i } q()", "4" },
        { "let i = 'outer'; for (let i = 0; i < 2; i++); i", "outer" },
        { "for (const k = 0; k < 1; k++) {}", "TypeError: Assignment to constant variable 'k'" },
        { "for (let i = i; ;) {}", "ReferenceError: Cannot access 'i' before initialization" },
        // Completion values: the last value the body produced, undefined when it produced none.
        { "1; for (var j = 0; j < 2; j = j + 1) j;", "1" },
        { "1; for (var j = 0; j < 0; j++) 5;", "undefined" },
        { "for (var j = 0; j < 3; j++) { if (j == 0) 5; }", "undefined" },
        { "L: while (true) { 5; break L }", "5" },
        { "var c = true; while (c) { 5; c = false; }", "false" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(LoopsAndSwitch, Switch)
{
    const Case cases[] = {
        { "function s(x){ let r = ''; switch (x) { case 1: r = r + 'a'; default: r = r + 'd'; case 2: r = r + 'b' } return r } "
          "s(1) + ' ' + s(2) + ' ' + s(5)",
            "adb b db" },
        { "function f(x){ switch (x) { case 1: return 'one'; case 2: { let y = 5; return y } } return 'none' } f(1) + f(2) + f(3)",
            "one5none" },
        { "switch ('1') { case 1: 'number'; break; default: 'other' }", "other" },
        { "var log = ''; function t(v){ log = log + v; return v } switch (2) { case t(1): case t(2): case t(3): } log", "12" },
        { "var r = ''; for (let i = 0; i < 4; i++) { switch (i) { case 1: continue; case 2: break; default: r = r + 'x' } r = r + i } r",
            "x02x3" },
        { "var n = 0; o: for (;;) { switch (n) { case 3: break o; default: n++ } } n", "3" },
        // Whether a case's lexical name is initialised depends on the case entered: checked at run time.
        { "function f(x){ switch (x) { case 0: let v = 'zero'; return v; case 1: return v } } f(0)", "zero" },
        { "function f(x){ switch (x) { case 0: let v = 'zero'; return v; case 1: return v } } f(1)",
            "ReferenceError: Cannot access 'v' before initialization" },
        { "switch (1) { case 0: let w = 'zero'; case 1: w }", "ReferenceError: Cannot access 'w' before initialization" },
        { "switch (0) { case 0: let u = 'zero'; case 1: u }", "zero" },
        { "switch (3) { case 1: 7 }", "undefined" },
        { "1; switch (1) { case 1: }", "undefined" },
        { "switch (1) { case 1: 7; case 2: 8; break; case 3: 9 }", "8" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(LoopsAndSwitch, TryCatchFinally)
{
    const Case cases[] = {
        { "(function(){ try { throw 1 } finally { return 2 } })()", "2" },
        { "var r; try { throw 7 } catch (e) { r = e * 2 } r", "14" },
        { "let n = 0; o: for (let i = 0; i < 2; i = i + 1) for (;;) try { break o } finally { n = n + 1 } n", "1" },
        { "var log = ''; function f(){ for (var i = 0; i < 5; i++) { try { if (i == 3) return i; continue } finally { log = log + i } } } "
          "f() + ':' + log",
            "3:0123" },
        { "var log = ''; function g(){ try { return 'try' } finally { log = log + 'fin' } } g() + log", "tryfin" },
        { "var log = ''; try { try { throw 1 } finally { log = log + 'inner' } } catch (e) { log = log + e } log", "inner1" },
        { "function h(){ try { throw 1 } catch (e) { try { throw e + 1 } catch (e2) { return e2 + e } } } h()", "3" },
        { "var w = 0; try { throw 1 } catch { w = 'no parameter' } w", "no parameter" },
        { "function k(){ try { return 1 } finally { try { throw 2 } catch (e) {} } } k()", "1" },
        { "function m(){ for (;;) { try { throw 1 } finally { break } } return 'broke' } m()", "broke" },
        { "function p(){ try { return 1 } finally { return 2 } } p()", "2" },
        // A return the finally part starts and then drops keeps the pending one.
        { "function d(){ try { return 1 } finally { b: try { return 2 } finally { break b } } } d()", "1" },
        { "function r(){ try { throw 0 } catch (e) { return 'c' } finally { b: try { return 'f' } finally { break b } } } r()", "c" },
        { "var q = ''; for (var i = 0; i < 3; i++) { try { try { if (i == 1) continue; q = q + i } finally { q = q + '.' } } finally { q = q + '|' } } q",
            "0.|.|2.|" },
        // Errors of the engine are script exceptions like any other.
        { "var c; try { undefinedName } catch (e) { c = e.message } c", "undefinedName is not defined" },
        { "var c; function deep(){ deep() } try { deep() } catch (e) { c = e.message } c", "Maximum call stack size exceeded" },
        { "var c; try { try { 1 } finally { throw 5 } } catch (e) { c = e } c", "5" },
        { "var c; try { try { throw 1 } catch (e) { e = 2; throw e } } catch (e) { c = e } c", "2" },
        { "var c; try { try { throw 1 } finally { throw 3 } } catch (e) { c = e } c", "3" },
        // A throw in the try or catch part's own run is handed over without
        // unwinding; throws from a block, a call or a finally part unwind.
        { "var s = 0; for (var i = 0; i < 1000; i++) { try { throw i } catch (e) { s += e } } s", "499500" },
        { "var c; try { { let b = 4; (() => b); throw b } } catch (e) { c = e } c", "4" },
        { "function t(){ try { throw 'inner' } catch (e) { return e } } var c; try { c = t(); throw c + '!' } catch (e) { c = e } c",
            "inner!" },
        { "var c = ''; try { try { throw 1 } catch (e) { c += e; throw 2 } finally { c += 'f' } } catch (e) { c += e } c", "1f2" },
        { "var c = ''; try { try { c += 'a' } finally { throw 'fin' } } catch (e) { c += e } try { throw 'after' } catch (e) { c += e } c",
            "afinafter" },
        { "function* g(){ try { yield 1; throw 2 } catch (e) { yield e * 10 } } [...g()].join()", "1,20" },
        { "var c; try { try { throw 1 } catch (e) { try { throw e + 1 } catch (f) { throw f + 1 } } } catch (e) { c = e } c", "3" },
        // Completion values: the try or catch part's, never the finally part's.
        { "try { 3 } catch (e) { 4 } finally { 5 }", "3" },
        { "try { throw 0 } catch (e) { 4 } finally { 5 }", "4" },
        { "1; try { } finally { 5 }", "undefined" },
        { "L: try { 6; break L } finally { 7 }", "6" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(LoopsAndSwitch, CapturedBlockNames)
{
    const Case cases[] = {
        { "(function(){ { let f = () => x; f(); let x = 1 } })()", "ReferenceError: Cannot access 'x' before initialization" },
        { "(function(){ { const c = 1; (() => { c = 2 })() } })()", "TypeError: Assignment to constant variable 'c'" },
        { "{ let a = 1; var get = () => a; a = 5 } get()", "5" },
        { "let f = () => ''; for (let i = 0; i < 3; i = i + 1) { const g = f; f = () => g() + i; continue } f()", "012" },
        { "function mk(){ var fs = []; for (let i = 0; i < 3; i++) fs[i] = () => i; return fs[0]() + '' + fs[1]() + fs[2]() } mk()",
            "012" },
        { "var r = ''; for (let i = 0; i < 3; i++) { let j = i * 2; r = r + (() => j)() } r", "024" },
        { "function s(){ let o = 0; while (o < 3) { let k = o; o++; if (k == 1) continue; var z = () => k } return z() } s()", "2" },
        // Leaving a block by break, return or throw takes its record off.
        { "function t(){ let q = 'outer'; for (;;) { let q = 1; let h = () => q; try { break } finally { q = 2 } } return q } t()",
            "outer" },
        { "function u(){ let v = 'outer'; try { { let v = 1; let h = () => v; throw 0 } } catch (e) { return v } } u()", "outer" },
        { "function w(){ let v = 'outer'; { let v = 'inner'; let h = () => v; if (h()) return h() } } w()", "inner" },
        { "function c(){ var log = ''; for (let i = 0; i < 3; i++) { log = log + (() => i)(); if (i == 1) break } return log } c()",
            "01" },
        // Every catch gives a captured parameter a binding of its own.
        { "function c(){ var fs = []; for (var i = 0; i < 2; i++) try { throw i } catch (e) { fs[i] = () => e } "
          "return fs[0]() + '' + fs[1]() } c()",
            "01" },
        { "(function(){ var e = 'outer'; try { throw 1 } catch (e) { var g = () => e } return e + g() })()", "outer1" },
        { "(function(){ o: for (var i = 0; i < 3; i++) { try { throw i } catch (e) { (() => e); if (e == 1) continue o; "
          "if (e == 2) break o } } return i })()",
            "2" },
        { "var seen; with ({ a: 2 }) { try { throw 3 } catch (e) { seen = e + a } } seen", "5" },
        // Completion values pass through a block with a record.
        { "{ let b = 4; (() => b); b * 2 }", "8" },
        // A captured catch parameter lives in a record of each catch run;
        // inside with it is initialised there, not in the with object's record.
        { "var fs = []; for (var i = 0; i < 3; i++) { try { throw i } catch (e) { fs[i] = () => e } } fs[0]() + fs[1]() + fs[2]()",
            "3" },
        { "var order = ''; for (var i = 0; i < 3; i++) { try { throw i } catch (e) { fs[i] = () => e } } order + fs[0]() + fs[2]()",
            "02" },
        { "function o(){} o.e = 'property'; var r; with (o) try { throw 'thrown' } catch (e) { r = e + ',' + o.e } r",
            "thrown,property" },
        // A with property that a Symbol.unscopables getter deletes: strict code
        // meets a ReferenceError, sloppy code reads undefined.
        { "function u(strict) { var env = {b: 1, get [Symbol.unscopables]() { delete env.b; return null }};"
          " with (env) return strict ? (function () { 'use strict'; return b })() : b } var r = typeof u(false);"
          " try { u(true) } catch (e) { r += ' ' + e.message } r",
            "undefined b is not defined" },
        // `var x = init` under with finds its record before the initialiser runs.
        { "var obj = {v: 1}; with (obj) { var v = delete obj.v } obj.v + ' ' + v", "true undefined" },
    };
    expectAll(cases, std::size(cases));
}

// Closures in a for head: those of the init keep the head's own bindings,
// which no iteration changes; those of the update and body see the
// iteration they were made in.
TEST_F(LoopsAndSwitch, ClosuresInForHead)
{
    const Case cases[] = {
        { "var r = ''; for (let i = 0, f = () => i; i < 3; i++) r = r + f() + i; r", "000102" },
        { "var g; for (let i = 0; i < 3; i++, g = () => i); g()", "3" },
        { "var fs = [], n = 0; for (let i = 0, f = () => i; i < 3; i++) fs[n++] = () => i * 10 + f(); "
          "fs[0]() + ',' + fs[1]() + ',' + fs[2]()",
            "0,10,20" },
        // A closure of the init writes the head's binding, never the iteration's.
        { "var r = '', inc; for (let i = 0, f = () => i, g = () => ++i; i < 2; i++) { inc = g; r = r + i + f() } "
          "r + ':' + inc() + inc()",
            "0010:12" },
        { "function q(){ for (let i = 0, f = () => i; ; i++) if (i == 2) return f() + i } q()", "2" },
        { "var s = ''; for (const a = 'x', f = () => a; s.length < 2;) s = s + f(); s", "xx" },
        { "for (let i = (() => i)(); ;) {}", "ReferenceError: Cannot access 'i' before initialization" },
        { "for (let i = 7, f = () => i; false;) ;", "undefined" },
        // Labelled continue and break stay inside the loop's records, or leave them.
        { "var fs = [], n = 0; o: for (let i = 0, f = () => i; i < 5; i++) { for (;;) { if (i == 1) continue o; "
          "if (i == 3) break o; break } fs[n++] = () => i } n + ':' + fs[0]() + fs[1]()",
            "2:02" },
        { "var n = 0; o: for (let i = 0; i < 4; i++) { (() => i); if (i == 1) continue o; n++ } n", "3" },
        { "var n = 0; o: for (let i = 0, f = () => i; i < 5; i++) { for (let j = 0; j < 3; j++) { (() => j); "
          "if (j == 1) continue o; n++ } } n",
            "5" },
        { "var n = 0; o: for (let i = 0, f = () => i; i < 5; i++) { try { if (i == 1) continue o; n++ } finally { n += 10 } } n",
            "54" },
    };
    expectAll(cases, std::size(cases));
}

// let and const patterns in a for head: every name they bind is copied into
// the iteration's bindings, captured or not.
TEST_F(LoopsAndSwitch, PatternsInForHead)
{
    const Case cases[] = {
        { "var r = ''; for (const [a, b] = [1, 2]; r.length < 2;) r += a + b; r", "33" },
        { "var r; for (let {x, y: [z = 7], ...rest} = {x: 3, y: [], q: 5}; ;) { r = x + ',' + z + ',' + rest.q; break } r",
          "3,7,5" },
        { "var fs = []; for (let [i, j] = [0, 10]; i < 3; i++, j--) fs.push(() => i * 100 + j); fs.map(f => f()).join()",
          "10,109,208" },
        { "var g; for (let [i] = [0], f = () => i; i < 2; i++) g = f; g()", "0" },
        { "var h; for (let [a] = [() => a]; ;) { h = a; break } h() === h", "true" },
        { "for (const {c} = {c: 1}; ; c++) {}", "TypeError: Assignment to constant variable 'c'" },
    };
    expectAll(cases, std::size(cases));
}

// A function declared in a block holds its closure, made in the block's
// scope, from the block's first statement on.
TEST_F(LoopsAndSwitch, BlockFunctionDeclarations)
{
    const Case cases[] = {
        { "{ var r = f(); function f(){ return 1 } } r", "1" },
        { "(function(){ { let z = 4; var r = f(); function f(){ return z } } return r })()", "4" },
        { "(function(){ 'use strict'; { let z = 4; function f(){ return z } function g(){ return f() + 1 } return f() + ',' + g() } })()",
            "4,5" },
        { "var fs = [], n = 0; for (let i = 0; i < 3; i++) { function k(){ return i } fs[n++] = k } fs[0]() + '' + fs[1]() + fs[2]()",
            "012" },
        { "var r; switch (1) { case 1: r = h(); break; case 2: function h(){ return 'h' } } r", "h" },
        // The block's declaration shadows an outer binding of the same name.
        { "(function(){ let f = 'outer'; { var r = f(); function f(){ return 'inner' } } return r + ',' + f })()", "inner,outer" },
        // Only sloppy code's plain functions are seen outside their block: as a var that is undefined
        // until the declaration is evaluated, then holds the block's closure (which sees the block's names).
        { "(function(){ { function sloppyOnly(){ return 1 } } return typeof sloppyOnly })()", "function" },
        { "(function(){ var before = typeof late; { function late(){} } return before + ',' + typeof late })()",
            "undefined,function" },
        { "(function(){ { let z = 'block'; function seesBlock(){ return z } } return seesBlock() })()", "block" },
        { "(function(){ function twice(){ return 'top' } { function twice(){ return 'inner' } } return twice() })()",
            "inner" },
        { "(function(){ var v = 3; { function v(){ return 4 } } return v() })()", "4" },
        { "(function(){ if (true) function inIf(){ return 9 } return inIf() })()", "9" },
        // A lexical name around the block or a parameter of the name keeps it in the block.
        { "(function(){ let clash = 1; { function clash(){} } return clash })()", "1" },
        { "(function(){ { let inner; { function inner(){} } } return typeof inner })()", "undefined" },
        { "(function(param){ { function param(){} } return param })(5)", "5" },
        // A catch clause's single parameter does not stop it; the parameter keeps its own value.
        { "(function(){ var r = typeof caught; try { throw null } catch (caught) { { function caught(){ return 1 } } "
          "r += caught } return r + typeof caught })()",
            "undefinednullfunction" },
        { "(function(){ try { throw {} } catch ({ pat }) { { function pat(){} } } return typeof pat })()", "undefined" },
        // A function with an arguments object keeps it.
        { "(function(){ { function arguments(){ return 1 } } return typeof arguments })()", "object" },
        { "{ function globalBlockFunction(){ return 'g' } } globalBlockFunction()", "g" },
        { "(function(){ 'use strict'; { function strictOnly(){ return 1 } } return typeof strictOnly })()", "undefined" },
        { "(function(){ { function* gen(){} async function asy(){} } return typeof gen + typeof asy })()",
            "undefinedundefined" },
        { "switch (0) { default: function* x(){} } x", "ReferenceError: x is not defined" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(LoopsAndSwitch, With)
{
    const Case cases[] = {
        { "var n; with ([1, 2, 3]) n = length; n", "3" },
        { "with (null) {}", "TypeError: cannot convert null into object" },
        { "with (undefined) {}", "TypeError: cannot convert undefined into object" },
        { "var o = []; o.a = 1; var a = 'global'; var seen; with (o) { seen = a; a = 2 } seen + ':' + o.a + ':' + a", "1:2:global" },
        { "function f(o){ with (o) { return x } } var p = []; p.x = 5; f(p)", "5" },
        { "function g(o){ var y = 'local'; with (o) { y = 'o' } return y } var q = []; q.y = 1; g(q) + ':' + q.y", "local:o" },
        { "function h(o){ with (o) { return () => z } } var t = []; t.z = 9; var z = 0; h(t)()", "9" },
        { "var r = ''; for (var i = 0; i < 3; i++) with ([i, i]) { if (i == 1) continue; r = r + length } r", "22" },
        { "function k(){ for (;;) with ([]) { break } return 'left' } k()", "left" },
        { "with ([]) 4", "4" },
    };
    expectAll(cases, std::size(cases));
}

// An assignment inside `with`, or in a function that calls eval, resolves its
// name before the right side runs and writes the binding it found then.
TEST_F(LoopsAndSwitch, AssignmentsResolveTheirNameFirst)
{
    const Case cases[] = {
        { "function f(){ var x = 0, s = {x: 1}; with (s) { x = (delete s.x, 2) } return s.x + ',' + x } f()", "2,0" },
        { "function f(){ var x = 0, s = {x: 1}; with (s) { x += (delete s.x, 2) } return s.x + ',' + x } f()", "3,0" },
        { "function f(){ var x = 0, s = {x: 1}; with (s) { x ||= 5; x &&= (delete s.x, 7) } return s.x + ',' + x } f()", "7,0" },
        { "function f(){ var x = 0, s = {x: 1}; with (s) { x++; ++x } return s.x + ',' + x } f()", "3,0" },
        // A binding that the right side adds does not take the write.
        { "function f(){ var x = 0, s = {}; with (s) { x = (s.x = 1, 2) } return s.x + ',' + x } f()", "1,2" },
        { "function f(){ var x = 0; var inner = (function(){ x = (eval('var x = 2'), 1); return x })(); return inner + ',' + x } f()",
          "2,1" },
    };
    expectAll(cases, std::size(cases));
}

// Indirect eval runs its text as a script of the realm; its answer is the
// completion value, which an expression statement and a false `if` both set.
TEST_F(LoopsAndSwitch, IndirectEvalCompletionValues)
{
    const Case cases[] = {
        { "var e = eval; e('var v = 1'); v", "1" },
        { "var e = eval; e('for (var j = 0; j < 2; j = j + 1) j;')", "1" },
        { "var e = eval; e('L: while (true) { 5; break L }')", "5" },
        { "var e = eval; e('switch (3) { case 1: 7 }')", "undefined" },
        { "var e = eval; e('var c = true; while (c) { 5; c = false; }')", "false" },
        { "var e = eval; e('var i = 0; do { if (i++ == 0) 5; } while (i < 2)')", "undefined" },
        { "eval(3) + ':' + eval()", "3:undefined" },
        { "eval('1 +')", "SyntaxError: Unexpected end of input " },
        // Strict eval code keeps its declarations in a record of its own.
        { "var e = eval; e('\"use strict\"; var q = 1'); q", "ReferenceError: q is not defined" },
        { "var e = eval; e('\"use strict\"; var q = 1; q + 1')", "2" },
        { "var e = eval; e('\"use strict\"; function f(){ return g() } function g(){ return 7 } f()') + typeof f", "7undefined" },
        // Sloppy eval code keeps its lexical names to itself; its vars and functions become deletable globals.
        { "let outside = 23; var e = eval; e('let outside = 1; let inside = 2'); outside + ':' + typeof inside", "23:undefined" },
        { "var e = eval; e('let hidden = 4; function reader(){ return hidden }'); reader() + ':' + typeof hidden", "4:undefined" },
        { "var e = eval; e('var gone = 1'); delete gone + ':' + typeof gone", "true:undefined" },
        { "let taken = 1; var e = eval; e('var taken')", "SyntaxError: Identifier 'taken' has already been declared" },
        { "var e = eval; e('function NaN(){}')", "TypeError: Identifier 'NaN' has already been declared" },
        { "var e = eval; e('\"use strict\"; let a = 2; const b = 3; var c = () => a * b; c()') + typeof a", "6undefined" },
        { "var z = 5; var e = eval; e('\"use strict\"; z = z + 1; z') + ':' + z", "6:6" },
        { "var e = eval; e('\"use strict\"; undeclared = 1')", "ReferenceError: undeclared is not defined" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
