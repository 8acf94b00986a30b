/*
 * Tests Proxy and Reflect through tables of scripts and the text of their results. They cover the
 * traps and the forwarding to the target when a trap is missing, the checks that hold a trap's
 * answer against the target, revoked proxies, and the Reflect functions. One test builds proxy
 * chains sized from the native stack left to the thread, to see that deep recursion ends in a
 * script error.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "kestrone/HeapStress.h"
#include "kestrone/ThreadLocal.h"

#include <cstdint>
#include <string>

namespace {

using KestroneTest::Case;

class BuiltinProxyReflect : public KestroneTest::ScriptExecution {
};

TEST_F(BuiltinProxyReflect, TrapsAndForwarding)
{
    // In the row that logs the receiver, o only inherits from the proxy, so the get trap is given
    // o and not the proxy. The apply trap turns 1 + 2 into 30. A proxy with only a construct trap
    // still forwards a plain call, giving 7. In the last row the trap must return the value of a
    // fixed property; 'ab' is put together at run time there, so the check has to compare the text
    // and not the identity of the string.
    static const Case cases[] = {
        { "var t = { x: 1 }; new Proxy(t, {}).x + new Proxy(t, { get() { return 1 } }).y", "2" },
        { "var p = new Proxy({}, { has: () => true }); ('k' in p) + ',' + Reflect.has(p, 'k')", "true,true" },
        { "var log = []; var p = new Proxy({}, { get(t, k, r) { log.push(String(k), r === o); return 5 } });"
          "var o = Object.create(p); o.x + ',' + log.join()",
            "5,x,true" },
        { "var p = new Proxy({ a: 1 }, { set(t, k, v) { t[k] = v * 2; return true } }); p.a = 3; p.a", "6" },
        { "var p = new Proxy({ a: 1, b: 2 }, { deleteProperty(t, k) { return k == 'a' } }); delete p.a + ',' + delete p.b",
            "true,false" },
        { "var p = new Proxy({}, { ownKeys: () => ['b', 'a', Symbol.iterator] }); Reflect.ownKeys(p).length + Object.getOwnPropertyNames(p).join()",
            "3b,a" },
        { "var p = new Proxy(function (a, b) { return a + b }, { apply(t, self, args) { return t(...args) * 10 } }); p(1, 2) + typeof p",
            "30function" },
        { "function F(x) { this.x = x } var P = new Proxy(F, {}); new P(4).x + ',' + (new P(1) instanceof F)", "4,true" },
        { "var P = new Proxy(function () {}, { construct: (t, args, nt) => ({ n: args.length, same: nt === P }) }); var r = new P(1, 2); r.n + ',' + r.same",
            "2,true" },
        { "new Proxy(function () { return 7 }, { construct: () => 1 })()", "7" },
        { "new (new Proxy(function () {}, { construct: () => 1 }))", "TypeError: Proxy: The result of [[Construct]] must be an Object." },
        { "Array.isArray(new Proxy([], {})) + ',' + [1, [2]].concat(new Proxy([3], {})).length + ',' + [[1], new Proxy([2], {})].flat().join()",
            "true,3,1,2" },
        { "Array.prototype.join.call(new Proxy([undefined, 7], {}))", ",7" },
        { "var p = new Proxy({}, { getPrototypeOf: () => Array.prototype }); (p instanceof Array) + ',' + Object.getPrototypeOf(p).push.name",
            "true,push" },
        { "var t = {}; Object.defineProperty(t, 'k', { value: 'ab' }); var q = new Proxy({}, { get: (o, k, r) => r }), x = {};"
          "new Proxy(t, { get: () => 'a' + 'b'.repeat(1) }).k + ' ' + (Reflect.get(q, 'y', x) === x)",
            "ab true" },
        
    };
    expectAll(cases, std::size(cases));
}

// Every operation checks the native stack: a long chain of proxies ends in a
// RangeError, not in a crash. The chains outgrow the machine stack the test
// runs on: 100,000 proxies for each 8 MiB of it (a sanitizer run gives its
// tests a larger stack).
TEST_F(BuiltinProxyReflect, ChainsOfProxiesEndWithARangeError)
{
    if (Kestrone::HeapStress::interval())
        GTEST_SKIP() << "too slow under the collector stress mode";
    // The address of a local variable stands for the current stack position; volatile keeps it a
    // real object in memory.
    volatile char here = 0;
    size_t stackBytes = reinterpret_cast<uintptr_t>(&here) - Kestrone::ThreadLocal::stackLimit();
    // The shift by 23 counts whole pieces of 8 MiB, and adding 1 rounds up, so that even a small
    // stack gets a chain. With 5 MiB left the length is 100,000, with 20 MiB it is 300,000.
    std::string length = std::to_string(100000 * ((stackBytes >> 23) + 1));
    // Building the chain does not recurse, as each step only wraps the previous proxy. The
    // descriptor lookup at the end is what has to pass through all of them.
    std::string objects = "var p = {}; for (var i = 0; i < " + length
        + "; i++) p = new Proxy(p, {}); Object.getOwnPropertyDescriptor(p, 'x')";
    // The chain of functions is used as the new target, so construction has to look up its
    // prototype through the whole chain.
    std::string functions = "var f = function () {}; for (var i = 0; i < " + length
        + "; i++) f = new Proxy(f, {}); Reflect.construct(Object, [], f)";
    // The order of the rows matters: the first leaves p and the one with functions leaves f as
    // globals, which the rows after them use. The table borrows the text of the two strings, so
    // they must live until the rows have run.
    const Case cases[] = {
        { objects.c_str(), "RangeError: Maximum call stack size exceeded" },
        { "p.x", "RangeError: Maximum call stack size exceeded" },
        { "'x' in p", "RangeError: Maximum call stack size exceeded" },
        { "p.x = 1", "RangeError: Maximum call stack size exceeded" },
        { "Object.keys(p)", "RangeError: Maximum call stack size exceeded" },
        { "delete p.x", "RangeError: Maximum call stack size exceeded" },
        { "Object.defineProperty(p, 'x', {})", "RangeError: Maximum call stack size exceeded" },
        { functions.c_str(), "RangeError: Maximum call stack size exceeded" },
        { "f()", "RangeError: Maximum call stack size exceeded" },
    };
    expectAll(cases, std::size(cases));
}

// A trap may answer freely only where the target leaves room. A fixed property or a target that
// cannot be extended binds the answer, and a contradiction is a TypeError.
TEST_F(BuiltinProxyReflect, InvariantsAndRevocation)
{
    // Hiding k through an undefined descriptor is allowed because k is configurable and the target
    // extensible, while has may not deny a k that is not configurable. For ownKeys, a target
    // closed with a and b allows no extra c, and a fixed k may not be left out. Revoking twice
    // does no harm, and a revoked function proxy still has the type function although calling it
    // throws.
    static const Case cases[] = {
        { "var t = {}; Object.defineProperty(t, 'k', { value: 1 }); 'k' in new Proxy(t, { has: () => false })",
            "TypeError: Proxy: Proxy Type Error" },
        { "var t = {}; Object.defineProperty(t, 'k', { value: 'ab' }); new Proxy(t, { get: () => 'ba' }).k",
            "TypeError: Proxy: Proxy Type Error." },
        { "var t = {}; Object.defineProperty(t, 'k', { value: 1 }); var p = new Proxy(t, { set: () => true }); Reflect.set(p, 'k', 2)",
            "TypeError: Proxy: Proxy Type Error." },
        { "Object.getOwnPropertyDescriptor(new Proxy({ k: 1 }, { getOwnPropertyDescriptor: () => ({ configurable: false }) }), 'k')",
            "TypeError: Proxy::getOwnPropertyDescriptor error" },
        { "Object.getOwnPropertyDescriptor(new Proxy({ k: 1 }, { getOwnPropertyDescriptor: () => undefined }), 'k')", "undefined" },
        { "Object.keys(new Proxy({}, { ownKeys: () => ['a', 'a'] }))", "TypeError: Proxy Contains duplicated entries." },
        { "Object.keys(new Proxy({}, { ownKeys: () => [1] }))", "TypeError: object: Type(next) is not an element of elementTypes" },
        { "Object.keys(new Proxy(Object.preventExtensions({ a: 1, b: 2 }), { ownKeys: () => ['a', 'b', 'c'] }))",
            "TypeError: Proxy: uncheckedResultKeys is not empty" },
        { "var t = {}; Object.defineProperty(t, 'k', { value: 1 }); Object.keys(new Proxy(t, { ownKeys: () => [] }))",
            "TypeError: Proxy: the key of targetNonconfigurableKeys is not an element of uncheckedResultKeys." },
        { "Object.isExtensible(new Proxy({}, { isExtensible: () => false }))", "TypeError: Proxy: Proxy Type Error" },
        { "Object.preventExtensions(new Proxy({}, { preventExtensions: () => true }))", "TypeError: Proxy: Proxy Type Error" },
        { "Object.getPrototypeOf(new Proxy(Object.preventExtensions({}), { getPrototypeOf: () => Array.prototype }))",
            "TypeError: Proxy: Proxy Type Error" },
        { "Object.defineProperty(new Proxy({}, { defineProperty: () => true }), 'k', { value: 1, configurable: false })",
            "TypeError: Proxy: Proxy Type Error" },
        { "var r = Proxy.revocable({}, {}); r.revoke(); for (var k in r.proxy);", "TypeError: Proxy: Proxy handler should not be null." },
        { "var r = Proxy.revocable({}, {}); r.revoke(); r.revoke(); r.proxy.x", "TypeError: Proxy: Proxy handler should not be null." },
        { "var r = Proxy.revocable({}, {}); r.revoke(); r.proxy.x = 1", "TypeError: Proxy: Proxy Type Error." },
        { "var r = Proxy.revocable({}, {}); r.revoke(); Array.isArray(r.proxy)", "TypeError: Proxy: Proxy handler should not null." },
        { "var r = Proxy.revocable(function () {}, {}); r.revoke(); typeof r.proxy + ',' + (() => { try { r.proxy() } catch (e) { return e.message } })()",
            "function,Proxy: Proxy handler should not be null." },
        { "var r = Proxy.revocable({}, {}); Object.keys(r).length + Object.getOwnPropertyNames(r).join() + r.revoke.name.length + r.revoke.length",
            "0proxy,revoke00" },
        { "Proxy()", "TypeError: Proxy: calling a builtin Proxy constructor without new is forbidden" },
        { "new Proxy(1, 2)", "TypeError: Proxy: 'target' argument of Proxy must be an object" },
        { "new Proxy({}, null)", "TypeError: Proxy: 'handler' argument of Proxy must be an object" },
        { "Object.getOwnPropertyNames(Proxy).join() + Proxy.prototype", "length,name,revocableundefined" },
    };
    expectAll(cases, std::size(cases));
}

// Where the Object functions throw on a refused change, the Reflect ones return false; arguments
// of the wrong type still throw.
TEST_F(BuiltinProxyReflect, ReflectFunctions)
{
    // An explicit undefined as new target is an error, while leaving the argument out uses the
    // target itself, as the row with F shows. A receiver takes the place of this in accessors, so
    // the setter stores y on r. The ownKeys row joins the count 5, which includes the symbol, to
    // the names with integer keys first in ascending order, then b and a as created: 51,2,b,a.
    static const Case cases[] = {
        { "Reflect.apply(Math.max, null, [1, 2])", "2" },
        { "Reflect.apply(Math.max, null, '12')", "TypeError: Reflect.apply: first argument is not an object" },
        { "Reflect.apply({}, null, [])", "TypeError: Reflect: calling a not-callable target in apply function is forbidden" },
        { "Reflect.construct(function () {}, [], 1)", "TypeError: Reflect: The new target of Reflect.construct should be a constructor" },
        { "Reflect.construct(function () {}, [], undefined)", "TypeError: Reflect: The new target of Reflect.construct should be a constructor" },
        { "function F() { this.t = new.target } Reflect.construct(F, []).t === F", "true" },
        { "class A { constructor() { this.p = new.target.prototype } } function B() {} Reflect.construct(A, [], B).p === B.prototype", "true" },
        { "var o = { get x() { return this } }, r = {}; (Reflect.get(o, 'x', r) === r) + ',' + (Reflect.get(o, 'x') === o)", "true,true" },
        { "var o = { set x(v) { this.y = v } }, r = {}; Reflect.set(o, 'x', 1, r); r.y + ',' + Reflect.set(Object.freeze({ a: 1 }), 'a', 2)",
            "1,false" },
        { "Reflect.ownKeys({ b: 1, 2: 1, a: 1, 1: 1, [Symbol.iterator]: 1 }).length + Reflect.ownKeys({ b: 1, 2: 1, a: 1, 1: 1 }).join()",
            "51,2,b,a" },
        { "Reflect.setPrototypeOf({}, 1)", "TypeError: Reflect: The proto of Reflect.setPrototypeOf should be an Object or Null" },
        { "Reflect.setPrototypeOf(Object.preventExtensions({}), {})", "false" },
        { "Reflect.defineProperty({}, 'k', 1)", "TypeError: Reflect: The attributes of Reflect.defineProperty should be an Object" },
        { "Reflect.defineProperty(Object.freeze({}), 'k', { value: 1 }) + ',' + Reflect.deleteProperty(Object.freeze({ k: 1 }), 'k')",
            "false,false" },
        { "Reflect.getOwnPropertyDescriptor({ k: 1 }, 'k').writable + ',' + Reflect.getOwnPropertyDescriptor({}, 'k')", "true,undefined" },
        { "Reflect.getPrototypeOf([]) === Array.prototype && Reflect.isExtensible({}) && !Reflect.preventExtensions({}) === false", "true" },
        { "Reflect.ownKeys(1)", "TypeError: Reflect: The target of Reflect.ownKeys should be an Object" },
        { "Reflect.get(1, 'x')", "TypeError: Reflect: The target of Reflect.get should be an Object" },
        { "Reflect[Symbol.toStringTag] + Object.prototype.toString.call(Reflect)", "Reflect[object Reflect]" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
