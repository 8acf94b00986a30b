// Scripts the conformance suite runs found wrong, and what they give now.
#include "ScriptExecutionTestSupport.h"

#include "bytecode/ByteCodeDisassembler.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/ScriptFunctionObject.h"

#include <gtest/gtest.h>
#include <string>

using KestroneTest::Case;
using KestroneTest::ScriptExecution;
using namespace Kestrone;

namespace {

using ConformanceFindings = ScriptExecution;

TEST_F(ConformanceFindings, Cases)
{
    const Case cases[] = {
        // A labelled continue out of a for-of in a loop that is no for-of
        // leaves the for-of's try region (and closes its iterator) once.
        { "var n = 0, after = 0; L: while (n < 3) { n++; for (var x of [1]) continue L; } after++; n + ' ' + after", "3 1" },
        { "var r = 0, it = { [Symbol.iterator]: () => ({ next: () => ({}), return() { r++; return {}; } }) }; "
          "L: do { for (var x of it) { continue L; } } while (false); 'return calls: ' + r",
            "return calls: 1" },
        { "(function () { var n = 0, closed = 0, it = { [Symbol.iterator]: () => ({ next: () => ({ value: 1 }), "
          "return() { closed++; return {}; } }) }; L: for (var i = 0; i < 3; i++) { for (var x of it) continue L; } "
          "M: for (var k in { a: 1, b: 2 }) { for (var y of it) continue M; } return i + ' ' + closed; })()",
            "3 5" },
        // A name a function takes from its binding or key is its "name"
        // only: inside it the name still means the outer binding.
        { "var f = function () { return typeof f; }, g = f; f = 1; g()", "number" },
        { "(function () { var h = function () { return 1; }; return { h: function () { return h(); } }.h(); })()", "1" },
        { "var m = 5; class Methods { m() { return m; } } var q = 2; new Methods().m() + ' ' + ({ q() { return q; } }).q()", "5 2" },
        { "var a = function () {}, b = () => 0, c = { d: function () {}, e() {} }; [a.name, b.name, c.d.name, c.e.name].join()",
            "a,b,d,e" },
        { "var s = function own() { return typeof own; }; s.name + ' ' + s()", "own function" },
        // A spread of a parenthesised assignment ends an array literal.
        { "var t; [0, ...(t = [1, 2])].length + ' ' + [...(t = [4])][0]", "3 4" },
        // Anonymous classes take the field's or the key's name.
        { "class Fields { f = class {}; } ({ id: class {} }).id.name + '/' + new Fields().f.name", "id/f" },
        // A computed key names anonymous functions and classes only.
        { "var o = { ['k']: function F() {}, ['c']: class C {} }; o.k.name + ' ' + o.c.name", "F C" },
        { "var o = { ['a']: function () {}, ['b']: class {}, ['c']: () => 0 }; o.a.name + o.b.name + o.c.name", "abc" },
        // `__proto__: value` sets the prototype and names nothing.
        { "Object.getPrototypeOf({ __proto__: function () {} }).name === ''", "true" },
        // The heritage runs in the class scope: a function there sees the class.
        { "var C = 0, p; var K = class C extends (p = () => C, Object) {}; p() === K", "true" },
        { "var D = 1; try { class D extends D {} } catch (e) { e.name }", "ReferenceError" },
        // `await` may not be a shorthand property in a static block.
        { "class C { static { ({ await }); } }", "SyntaxError: Unexpected token await" },
        // A direct eval may declare a var named like a catch parameter.
        { "try { throw 0; } catch (e) { eval('var e = 2;'); e }", "2" },
        // With a parameter list that is not simple the body's vars are its
        // own: closures in the parameters see what the parameters' eval
        // declared, or the arguments object, or what is around an arrow.
        { "var f = (p = eval('var arguments = \\'param\\''), q = () => arguments) => { var arguments = 'local'; "
          "return q() + ' ' + arguments; }; f()",
            "param local" },
        { "function f(p = eval('var zz = 1'), q = () => zz) { var zz; var r = [zz]; zz = 2; r.push(q()); return r.join(); } f()",
            ",1" },
        { "function f(p = 1, q = () => arguments) { var arguments = 2; return typeof q() + arguments; } f()", "object2" },
        { "var f = (p = 1, q = () => arguments) => { var arguments = 2; return typeof q(); }; try { f() } catch (e) { e.name }",
            "ReferenceError" },
        { "function f(a, b = 1) { var a = 5; var x = 6; eval(''); function g() { return a + x } return g() } f(3)", "11" },
        { "function f(a = 1) { var x = 1; function x() {} return typeof x + typeof g; function g() {} } f()", "numberfunction" },
        { "function f(a, b = 1) { var c = 3; eval('var c = 4; var d = 5'); return [a, c, d].join(); } f(7)", "7,4,5" },
        // A computed key becomes a property key before the target is evaluated.
        { "var l = []; ({ [{ toString() { l.push('key'); return 'p'; } }]: (l.push('target'), {}).q } = "
          "{ get p() { l.push('get'); } }); l.join()",
            "key,target,get" },
        { "var k = 1, o = {}; ({ [k]: o[k = 'x'] } = { 1: 'one' }); o.x + ' ' + k", "one x" },
        // A break out of a finally part carries the finally part's value.
        { "eval('99; do { -99; try { 39 } finally { 42; break; } } while (false);')", "42" },
        { "eval('do { try { 39 } finally { break; } } while (false);')", "undefined" },
        { "eval('do { try { 39 } finally { 42 } } while (false);')", "39" },
        { "eval('L: { try { 1 } finally { 2; break L; } }')", "2" },
        { "eval('var i = 0; do { try { i++; 5 } finally { if (i < 2) continue; } } while (i < 3);')", "5" },
        // `x++` in `with` looks the name up once: Symbol.unscopables is read once.
        { "var n = 0, a, b, v = true; with (a = { x: 7 }) with (b = { x: 4, get [Symbol.unscopables]() { n++; "
          "return { x: v = !v }; } }) x++; n + ' ' + a.x + ' ' + b.x",
            "1 7 5" },
        // Iterator.prototype.map closes the iterator before reading next when
        // the mapper is not callable.
        { "var c = 0, it = { __proto__: Iterator.prototype, get next() { throw 0; }, return() { c++; return {}; } }; "
          "try { it.map(); } catch (e) { e.name + ' ' + c }",
            "TypeError 1" },
        // Arrows in computed method keys, met again when the function first runs.
        { "(function (k = class { [_ => 1]() {} }) {})(); (function () { var o = { [_ => 1]() {} }; })(); 'ran'", "ran" },
        { "(function () { var o = { [(x => 'm')()]() { return 2; } }; return o.m(); })()", "2" },
    };
    expectAll(cases, std::size(cases));
}

// Strict code may not assign to a name that did not exist when the
// assignment began, even when its right side creates it.
TEST_F(ConformanceFindings, StrictAssignmentToANameCreatedByItsRightSide)
{
    const Case cases[] = {
        { "'use strict'; undeclared = (this.undeclared = 5); 'no error'", "ReferenceError: undeclared is not defined" },
        { "'use strict'; var log = []; try { fresh = (log.push('right'), this.fresh = 1); } catch (e) { log.push(e.name); } log.join()",
            "right,ReferenceError" },
        { "'use strict'; var exists = 1; exists = (delete this.other, 2); exists", "2" },
    };
    expectAll(cases, std::size(cases));
}

// Strict code assigning a name an enclosing function declares writes that
// binding through its fixed place, whatever its right side runs (a library's
// closures set their module's variables so); a name no enclosing function
// declares is still resolved before the right side runs, a binding in its
// dead zone still throws, and scopes eval may change still go by name.
TEST_F(ConformanceFindings, StrictAssignmentsToEnclosingNames)
{
    const Case cases[] = {
        { "(function () { 'use strict'; var l = 0, n = 0; function g() { n++; return 5 }"
          " function s() { l = !0; n = g() + n } s(); return l + ',' + n })()", "true,6" },
        { "(function () { 'use strict'; var log = []; (function () { try { made = (log.push('right'), globalThis.made = 1) }"
          " catch (e) { log.push(e.name) } })(); delete globalThis.made; return log.join() })()", "right,ReferenceError" },
        { "{ let elsewhere = 0; } (function () { 'use strict'; try { elsewhere = (globalThis.elsewhere = 1, 2);"
          " return 'no error' } catch (e) { return e.name } finally { delete globalThis.elsewhere } })()",
            "ReferenceError" },
        { "(function () { 'use strict'; { let b = 1; (function () { b = String(2) })(); return b } })()", "2" },
        { "(function () { 'use strict'; try { (function () { t = String(1) })() } catch (e) { return e.name } let t })()",
            "ReferenceError" },
        { "function outer() { var x = 'o'; eval(''); return (function () { 'use strict'; x = String('s'); return x })() + x }"
          " outer()", "ss" },
    };
    expectAll(cases, std::size(cases));
    ASSERT_EQ(run("var setter = (function () { 'use strict'; var flag = 0; return function () { flag = !0; return flag } })();"
                  " setter()"),
        "true");
    GlobalObject* global = context.globalObject();
    Value setter = global->get(state, ObjectPropertyName(AtomicString(&context, "setter", 6))).value(state, Value(global));
    auto* code = static_cast<ScriptFunctionObject*>(setter.asPointerValue())->codeBlock()->compiled;
    std::string text = disassembleByteCode(code->byteCodeBlock());
    EXPECT_EQ(text.find("ResolveNameDepth"), std::string::npos) << text;
    EXPECT_NE(text.find("StoreToEnvironment"), std::string::npos) << text;
}

// A symbol's members are there before the script names Symbol (which
// installs them): this realm has not installed it yet.
TEST_F(ConformanceFindings, SymbolMembersBeforeSymbolIsNamed)
{
    EXPECT_EQ(run("var s = Object.getOwnPropertySymbols(Math)[0]; s.description"), "Symbol.toStringTag");
    EXPECT_EQ(run("Symbol; s.description + ' ' + s.toString()"), "Symbol.toStringTag Symbol(Symbol.toStringTag)");
}

// Global declarations are all checked before any binding is made.
TEST_F(ConformanceFindings, GlobalFunctionThatCannotBeDeclared)
{
    EXPECT_EQ(runAll({ "Object.defineProperty(this, 'd', { value: 0, writable: true })", "var x; function d() {} 'declared'" }),
        "TypeError: Identifier 'd' has already been declared");
    EXPECT_EQ(runAll({ "Object.defineProperty(this, 'e', { value: 0 })", "var y; function e() {}" }),
        "TypeError: Identifier 'e' has already been declared");
    EXPECT_EQ(run("y"), "ReferenceError: y is not defined");
    // A configurable property, or a writable and enumerable one, may be replaced.
    EXPECT_EQ(runAll({ "Object.defineProperty(this, 'g', { value: 0, writable: true, enumerable: true })",
                  "function g() { return 3 } g()" }),
        "3");
}

// Faults a new user met, one row each.
TEST_F(ConformanceFindings, NewUserFindings)
{
    const Case cases[] = {
        // Fields with a string or numeric key name anonymous functions and classes.
        { "class C { 'y' = class {}; 1 = () => 1; 0x10 = function () {}; 'z' = function g() {}; static 's' = () => 0 }"
          "var c = new C(); [c.y.name, c[1].name, c[16].name, c.z.name, C.s.name].join()",
            "y,1,16,g,s" },
        // sort and toSorted read holes through the prototype chain.
        { "var f = new Array(10); f[5] = 1; f[9] = 0;"
          "Object.defineProperty(Array.prototype, 3, { get() { return 7 }, configurable: true });"
          "f.sort(); var r = [f[0], f[1], f[2]].join(); delete Array.prototype[3]; r",
            "0,1,7" },
        { "var f = [1, , 0]; Array.prototype[1] = 5; var r = f.toSorted() + ' ' + f.sort(); delete Array.prototype[1]; r",
            "0,1,5 0,1,5" },
        // Array.prototype[Symbol.unscopables] lists its keys in the standard's order.
        { "Object.keys(Array.prototype[Symbol.unscopables]).join()",
            "at,copyWithin,entries,fill,find,findIndex,findLast,findLastIndex,flat,flatMap,includes,keys,toReversed,"
            "toSorted,toSpliced,values" },
        // A detached resizable buffer stays resizable; resize converts its
        // argument before it refuses the detached buffer.
        { "var b = new ArrayBuffer(8, { maxByteLength: 16 }), seen = 0; b.transfer();"
          "var r = b.resizable; try { b.resize({ valueOf() { seen++; return 1 } }) } catch (e) { r += ' ' + e.name } r + ' ' + seen",
            "true TypeError 1" },
        // ToPropertyDescriptor asks has, then get, for each field.
        { "var o = {}, log = []; var p = new Proxy({ value: 1 }, { has(t, k) { log.push('has:' + k); return k in t },"
          " get(t, k) { log.push('get:' + String(k)); return t[k] } }); Object.defineProperty(o, 'p', p); o.p + ' ' + log",
            "1 has:enumerable,has:configurable,has:value,get:value,has:writable,has:get,has:set" },
        // The RegExp constructor reads new.target's prototype, then converts
        // the flags once.
        { "var log = []; var f = { toString() { log.push('flags'); return 'g' } }, nt = function () {}.bind();"
          "Object.defineProperty(nt, 'prototype', { get() { log.push('proto'); return RegExp.prototype } });"
          "var r = Reflect.construct(RegExp, [/a/i, f], nt); log + ' ' + r.flags + ' ' + RegExp(/x/g).flags",
            "proto,flags g g" },
        // A catch part's completion replaces the try part's value.
        { "[eval(\"try { 'try'; throw 1; } catch (e) { }\"), eval(\"try { throw 1 } catch (e) { 'c' }\"),"
          " eval(\"8; for (;;) { try { 'x'; throw 0 } catch (e) { 'k'; break; } }\"),"
          " eval(\"try { 'a' } catch (e) { 'b' }\")].map(String).join()",
            "undefined,c,k,a" },
        // Object rest asks about the enumerability of the keys it takes only.
        { "var log = []; var p = new Proxy({ a: 1, b: 2 }, { getOwnPropertyDescriptor(t, k) { log.push(k);"
          " return Reflect.getOwnPropertyDescriptor(t, k) } }); var { a, ...r } = p; JSON.stringify(r) + ' ' + log",
            "{\"b\":2} b" },
        { "var { x, ...rest } = Object.defineProperty({ x: 1, y: 2 }, 'z', { value: 3 }); Object.keys(rest).join()", "y" },
        // Under u a back reference to a lone lead does not match half a pair.
        { "[/(\\uD83D)\\1/u.test('\\uD83D\\uD83D\\uDE00'), /(\\uD83D)\\1/.test('\\uD83D\\uD83D\\uDE00'),"
          " /(\\uD83D\\uDE00)\\1/u.test('\\uD83D\\uDE00\\uD83D\\uDE00'), /(a)\\1/u.test('aa')].join()",
            "false,true,true,true" },
        // A generator's return() while an array pattern's element holds its
        // yield closes the pattern's iterator; a non-object result of the
        // iterator's return method is a TypeError, a thrown one propagates.
        { "var log = [], result = { ok: {}, none: null, bad: 1 };"
          "function make(kind) { return { [Symbol.iterator]() { return { next() { return { done: false } },"
          " return() { log.push(kind); if (kind === 'throws') throw new Error('closing'); return result[kind] } } } } }"
          "function* assign(it) { var x; [x = yield] = it; } function* bind(it) { var [y = yield] = it; }"
          "function* rest(it) { var r; [...r[yield]] = it; }"
          "function close(g, kind) { var it = g(make(kind)); it.next(); try { var r = it.return(5); return r.value + '/' + r.done }"
          " catch (e) { return e.name + ':' + e.message } }"
          "[close(assign, 'ok'), close(bind, 'none'), close(assign, 'bad'), close(rest, 'throws')].join() + ' ' + log",
            "5/true,TypeError:Iterator close result is not an object,TypeError:Iterator close result is not an object,"
            "Error:closing ok,none,bad,throws" },
        // A computed field key names the anonymous function or class its
        // initializer makes (not a named one, nor a class with a static name).
        { "var k = 'x', s = Symbol('s'); class Keyed { [k] = function () {}; ['y' + 1] = class {}; [2] = () => 0; [s] = () => 1;"
          " ['n'] = function own() {}; ['m'] = class { static name() {} }; static [k + 'x'] = () => 2 }"
          "var c = new Keyed(); [c.x.name, c.y1.name, c[2].name, c[s].name, c.n.name, typeof c.m.name, Keyed.xx.name].join()",
            "x,y1,2,[s],own,function,xx" },
        // IsArray of Object.prototype.toString looks through proxies before
        // the tag is read, so a proxy revoked by that read still names its
        // array; a revoked proxy as new.target has no realm: TypeError.
        { "var h = Proxy.revocable([], { get(t, k) { if (k === Symbol.toStringTag) h.revoke(); return Reflect.get(t, k) } });"
          "var r = [Object.prototype.toString.call(new Proxy(new Proxy([], {}), {})), Object.prototype.toString.call(h.proxy)];"
          "try { Object.prototype.toString.call(h.proxy) } catch (e) { r.push(e.name) }"
          "var g = Proxy.revocable(function () {}, { get() { g.revoke() } }); try { new g.proxy() } catch (e) { r.push(e.name) }"
          "var d = Proxy.revocable(function () {}, {}); d.revoke();"
          "try { Reflect.construct(function () {}, [], d.proxy) } catch (e) { r.push(e.name) } r.join()",
            "[object Array],[object Array],TypeError,TypeError,TypeError" },
        // A pattern's name target is resolved before its value is read and
        // before its default runs (a with object's has trap sees it first).
        { "var log = [], seen = [], d = 0, x, src = { get p() { log.push('get'); } };"
          "var env = new Proxy({}, { has(t, k) { log.push(String(k)); return false } });"
          "function step() { seen.push(log.join()); log = []; }"
          "with (env) ({ p: x = d } = src); step(); with (env) var { p: y = d } = src; step();"
          "with (env) [x = d] = []; step(); with (env) ({ p = d } = src); step(); with (env) ({ ...x } = src); step();"
          "seen.join(' | ')",
            "src,x,get,d | src,y,get,d | x,d | src,p,get,d | src,x,get" },
        // Date.UTC computes in doubles: a day and a time far out of range on
        // their own may meet in range; only the result is clipped.
        { "[Date.UTC(1970, 0, 213503982336, 0, 0, 0, -18446744073709552000), Date.UTC(275760, 8, 13),"
          " Date.UTC(275760, 8, 13, 0, 0, 0, 1), Date.UTC(2000, -1, 1), Date.UTC(1e10), Date.UTC(2016, 1, 29.9, 1.5)].join()",
            "34447360,8640000000000000,NaN,944006400000,NaN,1456707600000" },
        // Leading zeros of a code point escape are allowed, however many.
        { "new RegExp('[\\\\u{' + '0'.repeat(1 << 24) + '1234}]', 'u').test('\\u1234')", "true" },
    };
    expectAll(cases, std::size(cases));
}

// Async iteration faults: the answers arrive through jobs.
TEST_F(ConformanceFindings, AsyncIterationFindings)
{
    // AsyncFromSyncIterator throw() without a sync throw closes the iterator
    // and rejects with a TypeError.
    EXPECT_EQ(runJobs("var sync = { [Symbol.iterator]() { return { next() { return { value: 1, done: false } },"
                      " return() { log.push('return'); return {} } } } };"
                      "var it = (async function* () { yield* sync })();"
                      "it.next().then(() => it.throw(new Error('x'))).then(v => log.push('resolved'), e => log.push(e.name))"),
        "return,TypeError");
    // AsyncGenerator return() with a promise whose resolution throws answers
    // a rejected promise.
    EXPECT_EQ(runJobs("var broken = Promise.resolve(1);"
                      "Object.defineProperty(broken, 'constructor', { get() { throw new Error('broken') } });"
                      "var r = (async function* () { yield 1 })().return(broken); log.push(r instanceof Promise);"
                      "r.then(v => log.push('ok'), e => log.push(e.message))"),
        "true,broken");
}

} // namespace
