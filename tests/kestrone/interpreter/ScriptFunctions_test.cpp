// Script functions, closures, calls and receivers, conditionals and loops
// with their completion values, and array objects, run from source.
#include "ScriptExecutionTestSupport.h"

#include "runtime/ArrayObject.h"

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
    };
    expectAll(cases, std::size(cases));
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
