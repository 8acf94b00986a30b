// Class declarations and expressions: constructors, methods, accessors,
// static members, fields, static blocks, heritage and super calls.

#include "ScriptExecutionTestSupport.h"

namespace KestroneTest {

using Classes = ScriptExecution;

TEST_F(Classes, MembersAndConstruction)
{
    static const Case cases[] = {
        { "{ class A { constructor(x) { this.x = x } get d() { return this.x * 2 } set d(v) { this.x = v }"
          " m() { return this.x + 1 } static s() { return 's' } }"
          " var a = new A(3); a.d = 5; a.x + ' ' + a.d + ' ' + a.m() + ' ' + A.s() + ' ' + A.name + ' ' + typeof A }",
          "5 10 6 s A function" },
        { "{ class A { m() {} } var s = ''; for (var k in A.prototype) s += k; (A.prototype.constructor === A) + s }", "true" },
        { "{ class A {} A() }", "TypeError: Class constructor A cannot be invoked without 'new'" },
        { "{ var C = class { static m() { return C } }; var D = class Named { m() { return Named } };"
          " C.name + (C.m() === C) + D.name + (new D().m() === D) }",
          "CtrueNamedtrue" },
        { "{ class A { ['a' + 1]() { return 1 } static ['b']() { return 2 } get ['c']() { return 3 } } new A().a1() + A.b() + new A().c }",
          "6" },
        { "{ class A { constructor() { return {o: 1} } } new A().o }", "1" },
        // A static method called __proto__ is an own method; the class keeps its prototype.
        { "{ class A { static __proto__() { return 5 } __proto__() { return 6 } } A.__proto__() + new A().__proto__() }", "11" },
        { "{ class A { static name() { return 'n' } } A.name() }", "n" },
        { "class A { static ['proto' + 'type']() {} }", "TypeError: Classes may not have a static property named 'prototype'" },
        // A static computed key is converted once, before the check.
        { "{ var n = 0; var k = {toString() { n++; return 'm' }}; class S { static [k]() {} static get [k]() { return 1 } } n + ' ' + S.m }",
          "2 1" },
        { "{ class A { m() { return A } } let B = A; B.prototype.m() === A }", "true" },
        // A declaration leaves the completion value alone.
        { "1; class Z {}", "1" },
        // Class constructors are strict functions: no own caller or arguments, and reading them throws.
        { "{ class A {} class B extends A {} var r = ''; for (var C of [A, B]) { r += C.hasOwnProperty('caller');"
          " try { C.arguments } catch (e) { r += e.name } } r }",
          "falseTypeErrorfalseTypeError" },
    };
    expectAll(cases, std::size(cases));
}

// `new` of a base class without fields runs its constructor code in the
// interpreter loop's own frame, as `new` of a plain function does: the
// instance from the class's prototype, new.target the class, an object the
// code returns instead, throws reaching the caller's catch, the native way
// beside it for derived classes, fields and private methods, recursion past
// the loop's frames and back, and runaway recursion a RangeError.
TEST_F(Classes, ConstructsTheLoopRunsItself)
{
    static const Case cases[] = {
        { "class A { constructor(x) { this.x = x; this.t = new.target === A } get g() { return this.x + 1 } } var r = [];"
          " for (var i = 0; i < 3; i++) { var a = new A(i); r.push(a.x + a.g, a.t, Object.getPrototypeOf(a) === A.prototype) }"
          " r.join()",
            "1,true,true,3,true,true,5,true,true" },
        { "class R { constructor(o) { return o } } class D {} [new R({ k: 1 }).k, new R(5) instanceof R, new D() instanceof D]"
          ".join()",
            "1,true,true" },
        { "class T { constructor(v) { if (v) throw new Error('t' + v); this.v = 'ok' } } var r = [];"
          " for (var i = 0; i < 3; i++) { try { r.push(new T(i & 1).v) } catch (e) { r.push(e.message) } } r.join()",
            "ok,t1,ok" },
        { "class H { constructor(x) { this.x = x; this.t = new.target } } class B extends H { constructor(x) { super(x * 2) } }"
          " class F { f = 3; constructor() { this.y = this.f + 1 } } class P { #p = 5; constructor() { this.q = this.#p } }"
          " var b = new B(2); [b.x, b.t === B, new F().y, new P().q].join()",
            "4,true,4,5" },
        { "class Args { constructor(a, b) { this.s = a + ':' + b + ':' + arguments.length } } [new Args(1).s, new Args(1, 2, 3).s]"
          ".join()",
            "1:undefined:1,1:2:3" },
        { "class Rec { constructor(n) { this.n = n ? new Rec(n - 1).n + 1 : 0 } } new Rec(5000).n", "5000" },
        { "class Deep { constructor() { new Deep() } } try { new Deep() } catch (e) { e instanceof RangeError }", "true" },
        { "class C { constructor() {} } try { C() } catch (e) { e.message }", "Class constructor C cannot be invoked without 'new'" },
    };
    expectAll(cases, std::size(cases));
}

// `new` of a derived class with constructor code of its own runs that code
// in the interpreter loop's own frame too (from its second `new` on, once
// compiled): this unbound until super(...), new.target the class, fields
// defined as super(...) returns, super.x, an object result instead of the
// instance, the errors of a result that is neither and of a missing
// super(...) at the caller, throws reaching the caller's catch, a
// construction of the same class inside one still waiting for its this, and
// super(...) itself constructing the parent in a frame of its own.
TEST_F(Classes, DerivedConstructsTheLoopRunsItself)
{
    static const char* unbound
        = "ReferenceError: Must call super constructor in derived class before accessing 'this' or returning from derived "
          "constructor";
    static const std::string repeatedUnbound = std::string(unbound) + "," + unbound + "," + unbound;
    static const Case cases[] = {
        { "{ class A { constructor(x) { this.x = x; this.t = new.target } m() { return 'm' + this.x } }"
          " class B extends A { f = 10; constructor(x) { var before = typeof new.target; super(x * 2);"
          " this.s = super.m() + before + (new.target === B) + this.f } } var r = [];"
          " for (var i = 0; i < 3; i++) { var b = new B(i); r.push(b.x, b.t === B, b.s, Object.getPrototypeOf(b) === B.prototype) }"
          " r.join() }",
            "0,true,m0functiontrue10,true,2,true,m2functiontrue10,true,4,true,m4functiontrue10,true" },
        { "{ class A {} class R extends A { constructor(o) { super(); return o } } var r = [];"
          " for (var i = 0; i < 3; i++) { var x = new R(i ? { k: i } : undefined); r.push(x.k, x instanceof R) } r.join() }",
            ",true,1,false,2,false" },
        { "{ class A {} class S extends A { constructor(v) { super(); return v } } var r = [];"
          " for (var i = 0; i < 3; i++) { try { r.push(new S(i || undefined)) } catch (e) { r.push(e.name + ': ' + e.message) } } r.join() }",
            "[object Object],TypeError: Derived constructors may only return object or undefined,"
            "TypeError: Derived constructors may only return object or undefined" },
        { "{ class A {} class N extends A { constructor() { } } var r = [];"
          " for (var i = 0; i < 3; i++) { try { new N() } catch (e) { r.push(e.name + ': ' + e.message) } } r.join() }",
            repeatedUnbound.c_str() },
        { "{ class A {} class U extends A { constructor() { return undefined } } var r = [];"
          " for (var i = 0; i < 3; i++) { try { new U() } catch (e) { r.push(e.name + ': ' + e.message) } } r.join() }",
            repeatedUnbound.c_str() },
        { "{ class A {} class T extends A { constructor(v) { if (v) throw new Error('t' + v); super(); this.v = 'ok' } } var r = [];"
          " for (var i = 0; i < 4; i++) { try { r.push(new T(i & 1).v) } catch (e) { r.push(e.message) } } r.join() }",
            "ok,t1,ok,t1" },
        { "{ class A {} class Twice extends A { constructor() { super(); super() } } var r = [];"
          " for (var i = 0; i < 2; i++) { try { new Twice() } catch (e) { r.push(e.message) } } r.join() }",
            "Super constructor may only be called once,Super constructor may only be called once" },
        // The outer `new` runs the native way (the code's first call), the
        // inner one in the loop's frame, before the outer super(...).
        { "{ class A { constructor(n) { this.n = n } } class B extends A { constructor(n) { var inner = n ? new B(0) : null;"
          " super(n); this.inner = inner } } var b = new B(1); var c = new B(2); [b.n, b.inner.n, c.n, c.inner.n].join() }",
            "1,0,2,0" },
        // super(...) constructs its parent in a frame of its own too: a base
        // class, a derived class, a plain function; an object the parent
        // returns is the this; a throw in the parent reaches the caller.
        { "{ class A { constructor(a) { this.a = a; this.t = new.target } } class B extends A { b = 'b'; constructor(a) { super(a + 1);"
          " this.bt = new.target } } class C extends B { c = this.b + 'c'; constructor(a) { super(a * 2); this.s = super.constructor === B } }"
          " var r = []; for (var i = 0; i < 3; i++) { var c = new C(i); r.push(c.a, c.b + c.c, c.t === C && c.bt === C, c.s, c instanceof C) }"
          " r.join() }",
            "1,bbc,true,true,true,3,bbc,true,true,true,5,bbc,true,true,true" },
        { "{ function F(x) { this.x = x; this.t = new.target } class G extends F { constructor(x) { super(x); this.y = this.x + 1 } }"
          " var r = []; for (var i = 0; i < 3; i++) { var g = new G(i); r.push(g.x, g.y, g.t === G, g instanceof F) } r.join() }",
            "0,1,true,true,1,2,true,true,2,3,true,true" },
        { "{ class O { constructor(v) { return { v: v } } } class P extends O { constructor(v) { super(v); this.w = 1 } } var r = [];"
          " for (var i = 0; i < 3; i++) { var p = new P(i); r.push(p.v, p.w, p instanceof P) } r.join() }",
            "0,1,false,1,1,false,2,1,false" },
        { "{ class Th { constructor(v) { if (v) throw new Error('p' + v) } } class Ch extends Th { constructor(v) { super(v); this.ok = 1 } }"
          " var r = []; for (var i = 0; i < 4; i++) { try { r.push(new Ch(i & 1).ok) } catch (e) { r.push(e.message) } } r.join() }",
            "1,p1,1,p1" },
        { "{ class A {} class Rec extends A { constructor(n) { super(); this.n = n ? new Rec(n - 1).n + 1 : 0 } } new Rec(5000).n }",
            "5000" },
        { "{ class A {} class Deep extends A { constructor() { super(); new Deep() } } try { new Deep() } catch (e) { e instanceof RangeError } }",
            "true" },
    };
    expectAll(cases, std::size(cases));
}

// `new` of a derived class with a default constructor runs the code its
// chain of parents comes to in the loop's own frame (from the second `new`
// on): a base class, a derived class's code, a plain function; new.target
// and the instance's prototype the class `new` named, the arguments as
// given, an object result instead of the instance, the errors of the
// parent's code at the caller, a parent changed between two `new`s, a
// parent that is no constructor, and the native way beside it for classes
// with fields or private methods and for parents it does not run.
TEST_F(Classes, DefaultDerivedConstructsTheLoopRunsItself)
{
    static const Case cases[] = {
        { "{ class A { constructor(x) { this.x = x; this.t = new.target } } class B extends A {} class C extends B {} var r = [];"
          " for (var i = 0; i < 3; i++) { var b = new B(i), c = new C(i + 10);"
          " r.push(b.x, b.t === B, Object.getPrototypeOf(b) === B.prototype, c.x, c.t === C, c instanceof B) } r.join() }",
            "0,true,true,10,true,true,1,true,true,11,true,true,2,true,true,12,true,true" },
        { "{ class A { constructor(...r) { this.s = r.join('-') + ':' + arguments.length } } class B extends A {} var r = [];"
          " for (var i = 0; i < 3; i++) r.push(new B().s, new B(1, 2, 3).s); r.join() }",
            ":0,1-2-3:3,:0,1-2-3:3,:0,1-2-3:3" },
        { "{ class O { constructor(v) { return v } } class P extends O {} var r = [];"
          " for (var i = 0; i < 3; i++) { var o = new P({ k: i }), p = new P(i); r.push(o.k, o instanceof P, p instanceof P) } r.join() }",
            "0,false,true,1,false,true,2,false,true" },
        { "{ class A {} class D extends A { constructor(x) { super(); this.x = x; this.t = new.target } } class E extends D {} var r = [];"
          " for (var i = 0; i < 3; i++) { var e = new E(i); r.push(e.x, e.t === E, e instanceof E) } r.join() }",
            "0,true,true,1,true,true,2,true,true" },
        { "{ class A {} class N extends A { constructor(v) { if (v) super(); return v } } class M extends N {} var r = [];"
          " for (var i = 0; i < 4; i++) { try { r.push(typeof new M([undefined, {}, 0, 1][i])) } catch (e) { r.push(e.name) } } r.join() }",
            "ReferenceError,object,TypeError,TypeError" },
        { "{ function F(x) { this.x = x; this.t = new.target } class G extends F {} function R() { return [1] } class S extends R {}"
          " var r = []; for (var i = 0; i < 3; i++) { var g = new G(i); r.push(g.x, g.t === G, g instanceof F, Array.isArray(new S())) }"
          " r.join() }",
            "0,true,true,true,1,true,true,true,2,true,true,true" },
        { "{ class T { constructor(v) { if (v) throw new Error('t' + v); this.v = 'ok' } } class U extends T {} var r = [];"
          " for (var i = 0; i < 4; i++) { try { r.push(new U(i & 1).v) } catch (e) { r.push(e.message) } } r.join() }",
            "ok,t1,ok,t1" },
        { "{ class A { constructor() { this.w = 'a' } } class Z { constructor() { this.w = 'z' } } class B extends A {} var r = [];"
          " for (var i = 0; i < 4; i++) { if (i == 2) Object.setPrototypeOf(B, Z); var b = new B(); r.push(b.w, b instanceof B) } r.join() }",
            "a,true,a,true,z,true,z,true" },
        { "{ class A {} class B extends A {} var r = []; for (var i = 0; i < 4; i++) { if (i == 2) Object.setPrototypeOf(B, () => 1);"
          " try { r.push(new B() instanceof B) } catch (e) { r.push(e.name + ': ' + e.message) } } r.join() }",
            "true,true,TypeError: Super constructor is not a constructor,TypeError: Super constructor is not a constructor" },
        { "{ class A { constructor() { this.a = 1 } } class F extends A { f = this.a + 1 } class P extends A { #m() { return 3 }"
          " get m() { return this.#m() } } class Q extends F {} class H { h = 4 } class I extends H {} var r = [];"
          " for (var i = 0; i < 3; i++) r.push(new F().f, new P().m, new Q().f, new I().h); r.join() }",
            "2,3,2,4,2,3,2,4,2,3,2,4" },
        { "{ class A { constructor(n) { this.n = n ? new B(n - 1).n + 1 : 0 } } class B extends A {} new B(5000).n }", "5000" },
        { "{ class A { constructor() { new B() } } class B extends A {} try { new B() } catch (e) { e instanceof RangeError } }",
            "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Classes, FieldsAndStaticBlocksRunInOrder)
{
    static const Case cases[] = {
        { "{ var s = ''; var t = function (c) { s += c }; class K { static x = t('f'); static { t('g') } static y = t('h') }"
          " class A { constructor(a, b) { s += a + b } } class B extends A {} new B(1, 2); s }",
          "fgh3" },
        // All computed keys, of fields and methods alike, in source order;
        // static initialisers only once every key is known.
        { "{ var log = ''; var k = function (c) { log += c; return c }; class A { [k('a')] = k('1'); [k('b')]() {} static [k('c')] = k('2') }"
          " log + ' ' + new A().a + ' ' + log }",
          "abc2 1 abc21" },
        { "{ var log = ''; var k = function (c) { log += c; return c }; class A { static [k('a')]() {} get [k('b')]() {}"
          " static [k('c')] = k('1'); [k('d')]; set [k('e')](v) {} static { k('2') } } log }",
          "abcde12" },
        // Static fields and blocks run once every method exists and the class's own name is bound.
        { "{ class A { static x = A.m() + A.#p(); static { this.y = A.name } static m() { return 1 } static #p() { return 2 } }"
          " A.x + A.y }",
          "3A" },
        { "{ class A { x = 1; y = this.x + 1; static z = this; static { this.w = 4 } } var a = new A();"
          " a.x + a.y + ' ' + (A.z === A) + A.w }",
          "3 true4" },
        { "{ class A { f; } var a = new A(); var s = ''; for (var k in a) s += k; s + a.f }", "fundefined" },
        // An anonymous function or arrow initialising a field with a plain or private name takes that name.
        { "{ class A { static #p = () => 1; static f = function () {}; g = () => 2; static n() { return A.#p.name } }"
          " A.n() + ' ' + A.f.name + ' ' + new A().g.name }",
          "#p f g" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Classes, HeritageAndSuperCalls)
{
    static const Case cases[] = {
        { "{ class A { constructor() { this.a = 1 } m() { return 'm' } } class B extends A { b = 2;"
          " constructor() { super(); this.c = this.a + this.b } } var b = new B(); b.a + b.b + b.c + b.m() }",
          "6m" },
        // The instance's prototype comes from new.target, the derived class.
        { "{ class A { who() { return 'A' } } class B extends A { who() { return 'B' } } new B().who() }", "B" },
        { "{ class A { constructor(...r) { this.n = r.length } } class B extends A {} new B(1, 2, 3).n }", "3" },
        { "{ class B extends null {} new B() }", "TypeError: Super constructor is not a constructor" },
        { "class A extends 5 {}", "TypeError: Class extends value is not object nor null" },
        { "{ var F = function () {}; F.prototype = 3; class A extends F {} }",
          "TypeError: Class extends object prototype property is not object nor null" },
        { "{ class A {} class B extends A { constructor() { super(); super() } } new B() }",
          "ReferenceError: Super constructor may only be called once" },
        { "{ class A {} class C extends A { constructor() { } } new C() }",
          "ReferenceError: Must call super constructor in derived class before accessing 'this' or returning from derived "
          "constructor" },
        { "{ class A {} class B extends A { constructor() { this.x = 1; super() } } new B() }",
          "ReferenceError: Must call super constructor in derived class before accessing 'this' or returning from derived "
          "constructor" },
        { "{ class A {} class B extends A { constructor() { super(); this.x = 1 } } new B().x }", "1" },
        { "{ var P = function () { this.p = 7 }; class A extends P {} new A().p }", "7" },
        { "{ class Base {} try { class Base2 extends Base2 {} } catch (e) { e.name } }", "ReferenceError" },
    };
    expectAll(cases, std::size(cases));
}

// A derived constructor's this lives in its call's record: super(...) binds it
// there, also from an arrow (during or after the construction), and every use
// of this or super.x before that throws, before its key or value is evaluated.
TEST_F(Classes, DerivedConstructorThisBinding)
{
    static const char* unbound
        = "ReferenceError: Must call super constructor in derived class before accessing 'this' or returning from derived "
          "constructor";
    static const Case cases[] = {
        { "{ class A { m() {} } class B extends A { constructor() { super.m; super() } } new B() }", unbound },
        { "{ class A {} var log = ''; class B extends A { constructor() { super[log += 'k'] = (log += 'v'); } }"
          " try { new B() } catch (e) { log + e.name } }",
          "ReferenceError" },
        { "{ class A { constructor() { throw 1 } } class B extends A { constructor() { super[super()] } }"
          " try { new B() } catch (e) { e.name } }",
          "ReferenceError" },
        { "{ class A {} class B extends A { constructor() { delete super.x } } new B() }", unbound },
        { "{ class A {} class B extends A { constructor() { var f = () => this; try { f() } catch (e) { this.early = e.name }"
          " } } new B() }",
          unbound },
        { "{ class A {} class B extends A { constructor() { var f = () => this; try { f() } catch (e) { var early = e.name }"
          " super(); this.s = early + (f() === this) } } new B().s }",
          "ReferenceErrortrue" },
        // A parent constructor that calls the arrow meets the dead zone; the fields see the bound this.
        { "{ var probe; class A { constructor() { try { probe() } catch (e) { this.seen = e.name } } }"
          " class B extends A { f = probe() === this; constructor() { probe = () => this; super() } } var b = new B();"
          " b.seen + b.f }",
          "ReferenceErrortrue" },
        { "{ class A { constructor() { this.a = 1 } } class B extends A { constructor() { var f = () => super(); f();"
          " this.b = this.a + 1 } } new B().b }",
          "2" },
        { "{ var n = 0; class A { constructor() { n++ } } class B extends A { constructor() { super(); this.f = () => super() } }"
          " var b = new B(); try { b.f() } catch (e) { e.message + ' ' + n } }",
          "Super constructor may only be called once 2" },
        { "{ class A {} class B extends A { constructor() { eval('super()'); this.t = eval('this') === this } } new B().t }",
          "true" },
        { "{ class B extends null { constructor() { (() => this)() } } new B() }", unbound },
        // A null super base fails when it is used, after the value of the assignment.
        { "{ var n = 0; class C { static m() { super.x = n += 1 } } Object.setPrototypeOf(C, null);"
          " try { C.m() } catch (e) { e.name + n } }",
          "TypeError1" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Classes, PrivateMembers)
{
    static const Case cases[] = {
        { "{ class P { #x; static get(o) { return o.#x } } P.get({}) }",
          "TypeError: Cannot read private member #x from an object whose class did not declare it" },
        { "{ class P { #x = 1; #m() { return this.#x + 10 } get #g() { return this.#x * 2 } set #g(v) { this.#x = v }"
          " t() { this.#g = 5; this.#x += 1; return this.#m() + this.#g } } new P().t() }",
          "28" },
        { "{ class A { static #c = 0; static inc() { return ++A.#c + A.#c++ } } A.inc() + A.inc() }", "8" },
        // Nested classes see the outer class's names; arrows see their method's.
        { "{ class O { #p = 1; f() { class I { #q = 2; g(o) { return o.#p + new I().#q } } return new I().g(this) }"
          " h() { return (() => this.#p)() } } new O().f() + new O().h() }",
          "4" },
        { "{ class P { #m() {} static g(o) { o.#m = 1 } } P.g(new P()) }", "TypeError: '#m' is non writable private property" },
        { "{ class P { get #g() { return 1 } static s(o) { o.#g = 1 } } P.s(new P()) }",
          "TypeError: '#g' was defined without a setter" },
        { "{ class P { #x = 1; static w(o) { o.#x = 2 } } P.w({}) }",
          "TypeError: Cannot write private member #x from an object whose class did not declare it" },
        // Each class has its own names, even when they are spelled alike.
        { "{ class A { #x = 'a'; static r(o) { return o.#x } } class B { #x = 'b' } A.r(new B()) }",
          "TypeError: Cannot read private member #x from an object whose class did not declare it" },
        { "{ class A { #x = 1; m() { return this.#x } } class B extends A { #x = 2; n() { return this.#x } } var b = new B();"
          " b.m() + b.n() }",
          "3" },
        // A nested class's own declaration of a name hides the outer class's.
        { "{ class O { #f = 1; static inner() { return class { #f = 2; static r(o) { return o.#f } } } } O.inner().r(new O()) }",
          "TypeError: Cannot read private member #f from an object whose class did not declare it" },
        { "{ class O { #f = 1; static inner() { return class { static #f = 2; static w(o) { o.#f = 3 } } } } O.inner().w(new O()) }",
          "TypeError: Cannot write private member #f from an object whose class did not declare it" },
        // A non-extensible instance takes no private member.
        { "{ class A { constructor(o) { return o } } class B extends A { #f = 1; static has(o) { return #f in o } }"
          " var o = Object.preventExtensions({}); try { new B(o) } catch (e) { e.message + ' ' + B.has(o) } }",
          "Cannot add private field #f to a non-extensible object false" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Classes, PrivateBrandChecks)
{
    static const Case cases[] = {
        { "{ class A { #x; #m() {} static get #s() { return 1 } static t(o) { return (#x in o) + ',' + (#m in o) + ',' + (#s in o) } }"
          " A.t(new A()) + ' ' + A.t({}) + ' ' + A.t(A) }",
          "true,true,false false,false,false false,false,true" },
        { "{ class A { #x; static t(o) { return #x in o } } A.t(1) }", "TypeError: type of rvalue is not Object" },
        // Arrows and nested classes see the names of the class around them.
        { "{ class A { #x; m() { return (() => #x in this)() } n() { return new (class { t(o) { return #x in o } })().t(this) } }"
          " var a = new A(); a.m() + ' ' + a.n() }",
          "true true" },
        { "{ class O { #f; static inner() { return class { #f; static has(o) { return #f in o } } } } var I = O.inner();"
          " I.has(new O()) + ' ' + I.has(new I()) }",
          "false true" },
        // The left side is a name, never evaluated.
        { "{ class A { #x = 1; static t() { var log = ''; var r = #x in (log += 'o', {}); return log + r } } A.t() }", "ofalse" },
    };
    expectAll(cases, std::size(cases));
}

// Function declarations in a class's methods and direct eval in them reach
// the class's private names and the method's super.
TEST_F(Classes, InnerFunctionsAndDirectEvalSeeTheClass)
{
    static const Case cases[] = {
        { "{ class C { #m() { return 'T' } a() { var self = this; function f() { return self.#m() } return f() }"
          " b() { return eval('this.#m()') } c() { return eval('function g(o) { return o.#m() } g(this)') } }"
          " var c = new C(); c.a() + c.b() + c.c() }",
          "TTT" },
        { "{ class C { #x = 1; static t(o) { function f() { return #x in o } return f() } } C.t(new C()) + ' ' + C.t({}) }",
          "true false" },
        { "{ class C { #m() {} a() { var self = this; function f() { return self.#m() } return f() } } C.prototype.a.call({}) }",
          "TypeError: Cannot read private member #m from an object whose class did not declare it" },
        { "{ class A { get x() { return 'a' } } class B extends A { m() { return eval('super.x') } n() { return eval('(() => super.x)()') }"
          " f = eval('super.x') } var b = new B(); b.m() + b.n() + b.f }",
          "aaa" },
        // new.target in eval inside a field initialiser or a static block is undefined, not a SyntaxError.
        { "{ var r = ''; class C { x = eval('new.target'); y = (() => eval('new.target'))(); static { r += eval('new.target') } }"
          " var c = new C(); r + c.x + c.y }",
          "undefinedundefinedundefined" },
        { "eval('new.target')", "SyntaxError: Unexpected token target" },
    };
    expectAll(cases, std::size(cases));
}

// Private and super members as destructuring and for-in/of targets; the
// delete of a super property; spread arguments of super(...).
TEST_F(Classes, SpecialMembersAsTargetsAndSpreadSuperCalls)
{
    static const Case cases[] = {
        { "{ class A { #f; m() { [this.#f] = [1]; var a = this.#f; ({a: this.#f} = {a: 2}); a += this.#f;"
          " for (this.#f of [3]); a += this.#f; for (this.#f in {k: 1}); return a + this.#f } } new A().m() }",
          "6k" },
        { "{ class A { #f; static m(o) { [o.#f] = [1] } } A.m({}) }",
          "TypeError: Cannot write private member #f from an object whose class did not declare it" },
        { "{ class A { m() { [super.x] = [1]; ({y: super['y']} = {y: 2}); return this.x + this.y } } new A().m() }", "3" },
        { "{ class A { m() { delete super.x } } new A().m() }", "ReferenceError: Unsupported reference to 'super'" },
        // The key is evaluated but never converted.
        { "{ var log = ''; class A { m() { delete super[(log += 'k', { toString() { log += 'c' } })] } }"
          " try { new A().m() } catch (e) { log + ' ' + e.name } }",
          "k ReferenceError" },
        { "{ class A { constructor(...a) { this.n = a.join() } } class B extends A { constructor() { super(0, ...[1, 2], 3) } }"
          " new B().n }",
          "0,1,2,3" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Classes, SuperProperties)
{
    static const Case cases[] = {
        { "{ class A { m() { return 'A' + this.v } } class B extends A { constructor() { super(); this.v = 1 }"
          " m() { return super.m() + 'B' + super['m'].name } } new B().m() }",
          "A1Bm" },
        { "{ var o = {__proto__: {f() { return 'p' }}, f() { return super.f() + 'o' }}; o.f() }", "po" },
        { "{ class A { static s() { return 's' } } class B extends A { static s() { return super.s() + 'b' } } B.s() }", "sb" },
        { "{ var p = {}; var o = {__proto__: p, set(v) { super.x = v; return this.x }}; o.set(3) + ' ' + p.x }", "3 undefined" },
        { "{ class A { get v() { return this.w } } class B extends A { w = 9; m() { return (() => super.v)() } } new B().m() }",
          "9" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Classes, StaticProtoMethodDoesNotReparent)
{
    Value plainFunction = evaluate("(function () {})");
    Value withMethod = evaluate("(class { static __proto__() { return 1 } })");
    ASSERT_TRUE(plainFunction.isObject() && withMethod.isObject());
    auto* function = static_cast<Object*>(plainFunction.asPointerValue());
    auto* constructor = static_cast<Object*>(withMethod.asPointerValue());
    // The class keeps the parent every function gets and has an own method.
    EXPECT_EQ(constructor->getPrototypeObject(state), function->getPrototypeObject(state));
    EXPECT_TRUE(constructor->hasOwnProperty(state, ObjectPropertyName(AtomicString(state, "__proto__"))));
}

} // namespace KestroneTest
