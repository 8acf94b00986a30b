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
        { "{ class A { m() { return A } } let B = A; B.prototype.m() === A }", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(Classes, FieldsAndStaticBlocksRunInOrder)
{
    static const Case cases[] = {
        { "{ var s = ''; var t = function (c) { s += c }; class K { static x = t('f'); static { t('g') } static y = t('h') }"
          " class A { constructor(a, b) { s += a + b } } class B extends A {} new B(1, 2); s }",
          "fgh3" },
        // Field keys (static ones too) are evaluated before the keys of methods.
        { "{ var log = ''; var k = function (c) { log += c; return c }; class A { [k('a')] = k('1'); [k('b')]() {} static [k('c')] = k('2') }"
          " log + ' ' + new A().a + ' ' + log }",
          "acb2 1 acb21" },
        { "{ class A { x = 1; y = this.x + 1; static z = this; static { this.w = 4 } } var a = new A();"
          " a.x + a.y + ' ' + (A.z === A) + A.w }",
          "3 true4" },
        { "{ class A { f; } var a = new A(); var s = ''; for (var k in a) s += k; s + a.f }", "fundefined" },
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
        { "{ var P = function () { this.p = 7 }; class A extends P {} new A().p }", "7" },
        { "{ class Base {} try { class Base2 extends Base2 {} } catch (e) { e.name } }", "ReferenceError" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace KestroneTest
