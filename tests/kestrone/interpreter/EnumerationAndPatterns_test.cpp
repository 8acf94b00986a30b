// for-in loops over their enumerator, and object destructuring patterns in
// declarations, assignments, parameters and catch clauses.

#include "ScriptExecutionTestSupport.h"

namespace KestroneTest {

using EnumerationAndPatterns = ScriptExecution;

TEST_F(EnumerationAndPatterns, ForInVisitsEnumerableKeysOnce)
{
    static const Case cases[] = {
        { "var s = ''; for (var k in [10, 20, 30]) s += typeof k + k; s", "string0string1string2" },
        { "var s = ''; for (var k in {b: 1, 2: 1, a: 1, 1: 1}) s += k; s", "12ba" },
        // A prototype's keys come after the object's; a key the object has hides it.
        { "var p = {x: 1, inherited: 2}; var o = {__proto__: p, own: 3, x: 4}; var s = ''; for (var k in o) s += k + ','; s",
          "own,x,inherited," },
        { "var s = ''; for (var k in 'ab') s += k; s", "01" },
        { "var n = 0; for (var k in null) n++; for (var k in undefined) n++; for (var k in 5) n++; n", "0" },
        // Keys deleted before their turn are skipped; keys added are not visited.
        { "var o = {a: 1, b: 2, c: 3}, s = ''; for (var k in o) { if (k == 'a') { delete o.b; o.d = 4 } s += k } s", "ac" },
        // The probe of a growing array: pending index keys above 127 must
        // survive the re-collection that the length change causes.
        { "var a = [], r = 0; for (var i = 0; i < 200; i++) a[i] = i;"
          " for (var k in a) { if (k == '0') a[a.length] = 0; r++ } r",
          "200" },
        { "var a = [], r = ''; for (var i = 0; i < 300; i++) a[i] = i;"
          " for (var k in a) { if (k == '150') delete a[299]; r = k } r",
          "298" },
        // Targets: var, let, const, a member, a pattern; each iteration's let is its own.
        { "var o = {}; for (o.k in {q: 1}); o.k", "q" },
        { "var s = ''; for (const k in {a: 1, b: 2}) s += k; s", "ab" },
        { "for (const k in {a: 1}) k = 2", "TypeError: Assignment to constant variable 'k'" },
        { "function f() { var fs = []; for (let k in {a: 1, b: 2}) fs[fs.length] = function () { return k }; return fs[0]() + fs[1]() }"
          " f()",
          "ab" },
        { "var s = ''; for (var {length} in {abc: 1, de: 2}) s += length; s", "32" },
        // break, continue and labels; nested loops keep their own enumerators.
        { "var r = ''; outer: for (var a in {x: 1, y: 1}) { for (var b in {p: 1, q: 1}) { r += a + b; continue outer } } r",
          "xpyp" },
        { "var r = ''; for (var a in {x: 1, y: 1, z: 1}) { if (a == 'y') break; r += a } r", "x" },
        { "function f() { for (var k in {a: 1, b: 2}) { try { return k } finally { } } } f()", "a" },
        { "var r = ''; for (var k in {a: 1}) r += k; for (var k in {a: 1}) r += k; r", "aa" },
        { "var s = 0; function body(o) { var t = ''; for (var k in o) { var x = 1, y = 2, z = 3; t += k + (x + y + z) } return t }"
          " body({a: 1, b: 2})",
          "a6b6" },
    };
    expectAll(cases, std::size(cases));
}

// Loops over objects of one shape share the keys listed for the first; a
// change to the object or to any prototype must show in the next loop.
TEST_F(EnumerationAndPatterns, ForInKeysOfOneShapeFollowChangesOfTheChain)
{
    static const Case cases[] = {
        { "function P() { this.a = 1; this.b = 2 } P.prototype.m = 0; var s = '';"
          " for (var i = 0; i < 3; i++) { for (var k in new P()) s += k; s += ';' }"
          " P.prototype.n = 0; for (var k in new P()) s += k; s += ';';"
          " delete P.prototype.m; for (var k in new P()) s += k; s",
          "abm;abm;abm;abmn;abn" },
        // A prototype's property made enumerable in place starts to be listed.
        { "var p = {}; Object.defineProperty(p, 'x', {value: 1, writable: true, configurable: true});"
          " var s = ''; for (var k in Object.create(p)) s += k; s += ';';"
          " Object.defineProperty(p, 'x', {enumerable: true}); for (var k in Object.create(p)) s += k; s",
          ";x" },
        { "var s = ''; for (var k in {toString: 1}) s += k; Object.defineProperty(Object.prototype, 'hasOwnProperty',"
          " {enumerable: true}); for (var k in {a: 1}) s += k; delete Object.prototype.hasOwnProperty; s",
          "toStringahasOwnProperty" },
        // An own name, enumerable or not, hides the prototype's.
        { "var p = {x: 1, y: 2}; var o = Object.create(p); Object.defineProperty(o, 'x', {value: 3}); o.z = 4;"
          " var s = ''; for (var r = 0; r < 2; r++) for (var k in o) s += k; s",
          "zyzy" },
        // A shared list changed under a running loop: deleted keys go, added ones never come.
        { "function Q() { this.a = 1; this.b = 2; this.c = 3 } var first = new Q(); for (var k in first);"
          " var o = new Q(), s = ''; for (var k in o) { if (k == 'a') { delete o.b; o.d = 4 } s += k }"
          " for (var k in new Q()) s += k; s",
          "acabc" },
        // Chains whose prototypes have two keys or more (their structures
        // are chain links, and a loop over an unchanged chain does not walk
        // it): a key deleted from a prototype while the loop runs is
        // skipped; a new prototype of the object, or of a prototype, drops
        // the pending keys the chain no longer has; changes elsewhere
        // change nothing.
        { "function P() { this.a = 1 } P.prototype.m = 1; P.prototype.n = 2; var o = new P(), s = '';"
          " for (var k in o) { if (k == 'a') delete P.prototype.n; s += k } s",
          "am" },
        { "var p = {m: 1, n: 2}, q = {x: 1, y: 2, z: 3}, o = Object.create(p); o.a = 1; var s = '';"
          " for (var k in o) { if (k == 'a') Object.setPrototypeOf(o, q); s += k } s",
          "a" },
        { "var top = {t: 1, u: 2}, mid = Object.create(top); mid.m = 1; mid.n = 2; var o = Object.create(mid); o.a = 1;"
          " var s = ''; for (var k in o) { if (k == 'a') Object.setPrototypeOf(mid, {v: 1, w: 2}); s += k } s",
          "amn" },
        { "var p = {m: 1, n: 2, o: 3}, o = Object.create(p); o.a = 1; var other = {x: 1, y: 2};"
          " for (var k in Object.create(other)); var s = '';"
          " for (var k in o) { Object.setPrototypeOf(other, s.length % 2 ? Array.prototype : Object.prototype);"
          " if (k == 'm') delete p.o; s += k } s",
          "amn" },
        // Prototypes that are not plain objects take the general walk.
        { "var s = ''; var o = Object.create(['x']); o.y = 1; for (var k in o) s += k; s", "y0" },
        { "var s = ''; var o = Object.create(new String('ab')); o.q = 1; for (var r = 0; r < 2; r++) for (var k in o) s += k; s",
          "q01q01" },
        { "var s = ''; for (var r = 0; r < 2; r++) for (var k in {b: 1, 1: 2, a: 3, 0: 4}) s += k; s", "01ba01ba" },
        // A chain of four (past those the enumerator holds in itself): a key
        // added to the far prototype shows in the next loop, and one deleted
        // from it while the loop runs is skipped.
        { "var a = {a: 1}, b = Object.create(a); b.b = 2; var c = Object.create(b); c.c = 3; var s = '';"
          " for (var r = 0; r < 2; r++) { for (var k in c) s += k; s += ';'; a.x = 1 }"
          " for (var k in c) { if (k == 'c') delete a.a; s += k } s",
          "cba;cbax;cbx" },
        // Chains longer than the key cache takes (nine objects and
        // Object.prototype): every prototype's keys come in order, a key
        // added at the top shows in the next loop, and one deleted from the
        // top while the loop runs is skipped.
        { "var top = {t: 1}, o = top; for (var i = 0; i < 8; i++) { o = Object.create(o); o['k' + i] = i }"
          " var s = ''; for (var r = 0; r < 2; r++) { for (var k in o) s += k; s += ';'; top.u = 2 }"
          " for (var k in o) { if (k == 'k7') delete top.t; s += k } s",
          "k7k6k5k4k3k2k1k0t;k7k6k5k4k3k2k1k0tu;k7k6k5k4k3k2k1k0u" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(EnumerationAndPatterns, ObjectPatterns)
{
    static const Case cases[] = {
        { "{ const {a, ...rest} = {a: 1, b: 2}; var s = ''; for (var k in rest) s += k + rest[k]; a + s }", "1b2" },
        { "var {x: {p}, y = 5, ...more} = {x: {p: 1}, q: 3}; var s = ''; for (var k in more) s += k; p + ' ' + y + ' ' + s",
          "1 5 q" },
        { "{ const {x: {...inner}, ...outer} = {x: {a: 1}, b: 2}; var s = ''; for (var k in inner) s += k;"
          " for (var k in outer) s += k; s }",
          "ab" },
        { "{ let {length} = 'abc'; length }", "3" },
        { "function f() { let k = 'a'; let {[k]: v, ...r} = {a: 1, b: 2}; var s = ''; for (var q in r) s += q; return v + s } f()",
          "1b" },
        { "var k = 0; var {[k++]: a, [k++]: b} = ['x', 'y']; a + b + k", "xy2" },
        // Defaults replace undefined only, and run only then.
        { "var n = 0; var {a = n++, b = n++} = {a: null}; a + ' ' + b + ' ' + n", "null 0 1" },
        // Assignments store into names and members, and give the right side.
        { "var a, o = {}; var r = ({a, b: o.x, c: o['y']} = {a: 1, b: 2, c: 3}); a + o.x + o.y + ' ' + (r.b === 2)", "6 true" },
        // Parameters, with defaults of the whole pattern.
        { "function f({a, b = 2}, {c} = {c: 3}) { return a + b + c } f({a: 1})", "6" },
        { "function f({a}) { function g() { return a } return g() } f({a: 4})", "4" },
        { "try { throw {m: 4} } catch ({m}) { m }", "4" },
        // The rest keeps keys a member did not take, evaluated after the members.
        { "var n = 0; var src = {get g() { n++; return 1 }, h: 2}; var {h, ...r} = src; n + ' ' + r.g + ' ' + n", "1 1 1" },
        { "{ let {} = 0; 'ok' }", "ok" },
        { "{ let {} = null }", "TypeError: Right side of assignment cannot be destructured" },
        { "{ let {a} = undefined }", "TypeError: cannot convert undefined into object" },
        { "{ const {a} = {a: 1}; a = 2 }", "TypeError: Assignment to constant variable 'a'" },
        // A member target is evaluated before the value it receives is read
        // (for an array pattern: before the iterator steps).
        { "var log = ''; var o = {}; function t(n) { log += n; return o } var src = {get a() { log += 'a'; return 1 }};"
          " ({a: t('t')[(log += 'k', 'x')] = 2} = src); ({...t('r').rest} = src); log + o.x + o.rest.a",
          "tkara11" },
        { "var log = ''; function t(n) { log += n; return {} } var it = {[Symbol.iterator]() { return {next() {"
          " log += 'n'; return {done: false, value: 1} }, return() { log += 'c'; return {} }} }};"
          " [t(1).x, t(2).y] = it; log",
          "1n2nc" },
    };
    expectAll(cases, std::size(cases));
}

// A default for a plain name gives an anonymous function, arrow or class that
// name, in declarations, parameters and assignment patterns alike.
TEST_F(EnumerationAndPatterns, DefaultsNameAnonymousFunctions)
{
    static const Case cases[] = {
        { "{ var [a = function () {}, b = () => 1, c = class {}, d = (function () {})] = []; a.name + b.name + c.name + d.name }",
          "abcd" },
        { "{ let {e = () => 1, f: g = class {}} = {}; e.name + g.name }", "eg" },
        { "{ function p([x = () => 1], {y = function () {}}, z = class {}) { return x.name + y.name + z.name } p([], {}) }",
          "xyz" },
        { "{ var h, i; [h = () => 1] = []; ({i = class {}} = {}); h.name + i.name }", "hi" },
        // Named functions and classes, and classes with a static name member, keep theirs.
        { "{ var [j = function k() {}, l = class M {}, n = class { static name() { return 'own' } }] = []; j.name + l.name + n.name() }",
          "kMown" },
        // Only an anonymous definition itself is named, not an expression that yields one.
        { "{ var [o = (0, function () {})] = []; o.name }", "" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace KestroneTest
