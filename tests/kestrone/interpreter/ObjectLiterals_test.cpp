// Object literals: data properties, computed keys, methods, accessors,
// `__proto__`, spread, remembered structures; templates, tagged-template
// sites and regular-expression literals.

#include "ScriptExecutionTestSupport.h"

#include "runtime/ObjectPropertyDescriptor.h"

namespace KestroneTest {

class ObjectLiterals : public ScriptExecution {
protected:
    std::string nameOf(const Value& function)
    {
        auto* object = static_cast<Object*>(function.asPointerValue());
        return object->get(state, ObjectPropertyName(context.staticStrings().name))
            .value(state, function)
            .toStringWithoutException(state)
            ->toUTF8StdString();
    }
};

TEST_F(ObjectLiterals, PropertiesKeysAndValues)
{
    static const Case cases[] = {
        { "var o = {a: 1, b: 'x', c: {d: 2}}; o.a + o.b + o.c.d", "1x2" },
        { "var a = 3, k = 'z'; var o = {a, [k]: 5, ['y' + 1]: 6, 'q r': 7, 8: 9}; o.a + o.z + o.y1 + o['q r'] + o[8]", "30" },
        // A repeated key keeps its first position and takes the last value.
        { "var o = {a: 1, b: 2, a: 3}, s = ''; for (var k in o) s += k + o[k]; s", "a3b2" },
        { "var o = {m() { return this.v }, v: 4}; o.m()", "4" },
        { "var o = {set v(x) { this.w = x }, get v() { return this.w * 2 }}; o.v = 4; o.v", "8" },
        { "var o = {get a() { return 1 }, a: 2}; o.a", "2" },
        // `__proto__: value` sets the prototype of objects and null only.
        { "var p = {inherited: 1}; var o = {__proto__: p}, n = {__proto__: null}, s = '';"
          " for (var k in n) s += k; o.inherited + ' ' + n.__proto__ + s",
          "1 undefined" },
        { "var o = {__proto__: 5, x: 1}; var s = ''; for (var k in o) s += k; s", "x" },
        { "var o = {['__proto__']: 1}; var s = ''; for (var k in o) s += k; s", "__proto__" },
        // Computed keys name anonymous functions at run time; plain names at parse time.
        { "var o = {['k' + 1]: function () {}, ['a']: () => 1, f: function () {}, m() {}}; o.k1.name + o.a.name + o.f.name + o.m.name",
          "k1afm" },
        // Spread copies own enumerable properties; null and undefined copy nothing.
        { "var p = {hidden: 1}; var src = {__proto__: p, a: 1, b: 2}; var o = {...src, b: 3, ...null, ...undefined};"
          " var s = ''; for (var k in o) s += k + o[k]; s",
          "a1b3" },
        { "var n = 0; var src = {get g() { n++; return 5 }}; var o = {...src}; o.g + o.g + n", "11" },
        { "var o = {...'ab'}; o[0] + o[1]", "ab" },
        { "({a: missing})", "ReferenceError: missing is not defined" },
        { "var k = {}; ({[k.x.y]: 1})", "TypeError: cannot convert undefined into object" },
        // A computed key becomes a property key before its value is evaluated, once.
        { "var log = ''; var key = {toString() { log += 'k'; return 'p' }}; var o = {[key]: (log += 'v', 1)}; log + o.p + typeof key",
          "kv1object" },
        // Only `__proto__: value` sets the prototype; a shorthand or a method of the name is an own property.
        { "var __proto__ = 2; var o = {__proto__, __proto__}; o.hasOwnProperty('__proto__') + ' ' + o.__proto__", "true 2" },
        { "var o = {__proto__() { return 1 }}; o.hasOwnProperty('__proto__') + ' ' + (Object.getPrototypeOf(o) === Object.prototype)",
          "true true" },
        { "var f = function () {}; Object.getPrototypeOf({__proto__: f}) === f", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ObjectLiterals, LiteralsEvaluatedAgain)
{
    static const Case cases[] = {
        // The second evaluation reuses the structure the first remembered.
        { "function f(v) { return {a: v, b: v + 1} } var s = 0; for (var i = 0; i < 5; i++) { var o = f(i); s += o.a * 10 + o.b }"
          " s",
          "115" },
        // A literal with an accessor never remembers its structure: the
        // second evaluation must define an accessor again, not a data value.
        { "var n = 0; function f() { return {get x() { n++; return 1 }} } f(); var a = f(); var b = f(); a.x + b.x + n", "4" },
        { "function f(v) { return {get x() { return v }, y: v} } f(1); f(2).x + f(3).x", "5" },
        // Equal key lists with a data and an accessor property do not share a structure.
        { "function d() { return {x: 1} } function g() { return {get x() { return 2 }} } d(); d(); g(); g(); d().x + g().x + d().x",
          "4" },
        { "function f(k) { return {[k]: 1, a: 2} } f('a').a + f('b').b", "3" },
        // Later evaluations fill the object's own block as the members come:
        // the same site evaluated again inside a member, members added and
        // deleted afterwards, `__proto__` among them, a member that throws
        // and one that suspends a generator.
        { "function t(d) { return {l: d ? t(d - 1) : null, d: d, r: d ? t(d - 1) : null} }"
          " function sum(n) { return n ? n.d + sum(n.l) + sum(n.r) : 0 } t(2); sum(t(3)) + ',' + Object.keys(t(1)).join('')",
          "11,ldr" },
        // Values of every kind go into the block: a double (boxed), a
        // string, an object, a boolean, undefined.
        { "function f(v) { return {a: v / 4, b: 'k' + v, c: [v], d: v > 1, e: undefined} } f(1); var o = f(2), p = f(3);"
          " o.a + o.b + o.c[0] + o.d + o.e + ',' + p.a + p.b + p.c[0] + p.d + Object.keys(p).join('')",
          "0.5k22trueundefined,0.75k33trueabcde" },
        { "function f(v) { return {a: v, b: v + 1} } f(0); var o = f(1); o.c = 3; o.d = 4; o.e = 5; delete o.a;"
          " var p = f(7); delete p.b; p.x = 8; Object.keys(o).join('') + o.b + o.e + JSON.stringify(p)",
          "bcde25{\"a\":7,\"x\":8}" },
        { "function f(p, v) { return {__proto__: p, a: v} } f(null, 0); var o = f({z: 9}, 2);"
          " o.z + o.a + Object.keys(o).join('') + Object.getPrototypeOf(f(null, 1))",
          "11anull" },
        { "function f(g) { return {a: 1, b: g(), c: 3} } f(() => 2); var n = 0;"
          " try { f(() => { throw 5 }) } catch (e) { n = e } n + JSON.stringify(f(() => 4))",
          "5{\"a\":1,\"b\":4,\"c\":3}" },
        { "function* g() { return {a: yield 1, b: yield 2} } function run() { var it = g(); it.next(); it.next('x');"
          " return it.next('y').value } run(); var o = run(); o.a + o.b",
          "xy" },
        // Shorthand and method members named `__proto__` stay properties, and
        // `__proto__: value` between members still sets the prototype.
        { "function f(__proto__) { return {__proto__, m() { return 1 }, x: 2} } f(0); var o = f(3);"
          " o.hasOwnProperty('__proto__') + ':' + o.__proto__ + o.m() + o.x + Object.keys(o).join('')",
          "true:312__proto__mx" },
        { "function f(p) { return {a: 1, __proto__: p, b: 2} } f(null); f({}); var o = f({z: 3});"
          " o.z + o.a + o.b + Object.keys(o).join('') + Object.getPrototypeOf(f(null))",
          "6abnull" },
    };
    expectAll(cases, std::size(cases));
}

// Literals past 16 keys find repeats through a set of key words: a repeat
// late in the literal keeps its first position and takes the later value,
// accessors pair up, and keys that are neither atoms nor symbols (a long
// numeric key) still meet their repeats.
TEST_F(ObjectLiterals, RepeatedKeysOfLongLiterals)
{
    std::string keys;
    for (int i = 0; i < 20; i++)
        keys += "'k" + std::to_string(i) + "': " + std::to_string(i) + ", ";
    const std::string literal = "({" + keys;
    EXPECT_EQ(run("var o = " + literal + "'k3': 'again', k19: 'last' });"
                  " Object.keys(o).length + ':' + Object.keys(o).indexOf('k3') + ':' + o.k3 + ':' + o.k19"),
        "20:3:again:last");
    EXPECT_EQ(run("var o = " + literal + "get k5() { return 'g' }, 'k5': 'data', set k7(v) {}, get k7() { return 7 } });"
                  " typeof Object.getOwnPropertyDescriptor(o, 'k5').get + ':' + o.k5 + ':' + o.k7 + ':'"
                  " + Object.keys(o).indexOf('k7')"),
        "undefined:data:7:7");
    EXPECT_EQ(run("var s = Symbol('s'); var o = " + literal + "[s]: 1, 'x': 2, [s]: 3, 1e21: 'big', '1e+21': 'again' });"
                  " o[s] + ':' + Object.keys(o).length + ':' + o[1e21] + ':' + Object.getOwnPropertySymbols(o).length"),
        "3:22:again:1");
    EXPECT_EQ(run("var made = []; for (var r = 0; r < 3; r++) made.push(" + literal + "'k0': r, 1: 'one', '1': 'uno' }));"
                  " made.map(function (o) { return o.k0 + o[1] + Object.keys(o).length }).join()"),
        "0uno21,1uno21,2uno21");
}

TEST_F(ObjectLiterals, AccessorsAreNamedAndPaired)
{
    Value object = evaluate("function f() { return {get x() { return 1 }, set x(v) {}, get ['y' + 1]() {}} } f(); f()");
    ASSERT_TRUE(object.isObject());
    auto* literal = static_cast<Object*>(object.asPointerValue());
    ObjectGetResult x = literal->getOwnProperty(state, ObjectPropertyName(AtomicString(state, "x")));
    ASSERT_TRUE(x.hasValue());
    ASSERT_TRUE(x.isAccessorProperty());
    EXPECT_TRUE(x.isEnumerable());
    EXPECT_TRUE(x.isConfigurable());
    EXPECT_EQ(nameOf(x.accessorPair()->getterValue()), "get x");
    EXPECT_EQ(nameOf(x.accessorPair()->setterValue()), "set x");
    ObjectGetResult y = literal->getOwnProperty(state, ObjectPropertyName(AtomicString(state, "y1")));
    ASSERT_TRUE(y.isAccessorProperty());
    EXPECT_EQ(nameOf(y.accessorPair()->getterValue()), "get y1");
}

TEST_F(ObjectLiterals, ByteCodeOfTheBuilder)
{
    EXPECT_NE(dump("({})").find("NewObject dst=r0 builder=none"), std::string::npos) << dump("({})");
    std::string plain = dump("({a: 1, b: 2})");
    EXPECT_NE(plain.find("BuildObjectLiteral flags=4"), std::string::npos) << plain;
    std::string computed = dump("var k; ({[k]: 1})");
    EXPECT_NE(computed.find("BuildObjectLiteral flags=0"), std::string::npos) << computed;
    std::string accessor = dump("({get a() {}})");
    EXPECT_NE(accessor.find("BuildObjectLiteral flags=0"), std::string::npos) << accessor;
}

TEST_F(ObjectLiterals, SpreadReportsTheNamesItsArgumentAssigns)
{
    // `a` is read in place only when no operand assigns it: the spread's
    // assignment must be seen, or the left operand reads 2.
    EXPECT_EQ(run("(function () { let a = 1; return a === ({...(a = 2, null)}, 1) })()"), "true");
    EXPECT_EQ(run("(function () { let a = 1; return a + ({b: (a = 2)}, 0) })()"), "1");
}

TEST_F(ObjectLiterals, Templates)
{
    static const Case cases[] = {
        { "`plain`", "plain" },
        { "var a = 1; `a${a}b${a + 1}c`", "a1b2c" },
        { "typeof `${1}${2}` + `${1}${2}`", "string12" },
        // A substitution holding an object is converted once.
        { "var n = 0; var o = {toString() { n++; return 'o' }}; `${o}` + n", "o1" },
        { "`a\\u0041${''}\\n`.length", "3" },
        // A site passes one frozen template object, with its raw strings, on every evaluation.
        { "function tag(s) { return s } function g() { return tag`a${1}\\n` } var t = g();"
          " (t === g()) + ' ' + t.length + ' ' + t[1] + ' ' + t.raw[1] + ' ' + (t.raw === g().raw)",
          "true 2 \n \\n true" },
        { "function tag(s) { return s } var t = tag`x`; t[0] = 'y'; t.raw[0] = 'y'; t.q = 1; t[0] + t.raw[0] + t.q", "xxundefined" },
        { "function tag(s) { 'use strict'; s[0] = 1 } tag`x`", "TypeError: Cannot modify non-writable property '0'" },
        { "function tag(s, a, b) { return s.length + ':' + a + b } tag`a${1}b${2}`", "3:12" },
        { "function tag(s) { return s[0] === undefined && s.raw[0] === '\\\\u{' } tag`\\u{`", "true" },
        { "var o = {tag(s) { return this.v + s[0] }, v: 'v'}; o.tag`w`", "vw" },
        // Two sites never share their object.
        { "function tag(s) { return s } tag`a` === tag`a`", "false" },
        // A literal makes a new object on every evaluation.
        { "var r = []; for (var i = 0; i < 2; i++) r.push(/a/g); (r[0] !== r[1]) + ' ' + r[1]", "true /a/g" },
    };
    expectAll(cases, std::size(cases));
}

// A BigInt literal as a property name names the property by its decimal
// digits, in literals, classes and patterns alike.
TEST_F(ObjectLiterals, BigIntKeys)
{
    static const Case cases[] = {
        { "({ 999999999999999999n: 1 })['999999999999999999']", "1" },
        { "({ 0x1fn: 2, 1n() { return 3 } })[31] + ({ 1n() { return 3 } })['1']()", "5" },
        { "{ class C { 1n() { return 'm' } static 2n = 's' } new C()[1]() + C[2] }", "ms" },
        { "{ let { 1n: a } = { '1': 'p' }; a }", "p" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace KestroneTest
