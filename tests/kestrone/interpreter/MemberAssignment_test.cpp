// Compound, logical and update assignments to named and keyed members, and
// delete and typeof on every kind of operand.

#include "ScriptExecutionTestSupport.h"

namespace KestroneTest {

using MemberAssignment = ScriptExecution;

TEST_F(MemberAssignment, EveryFormEvaluatesTheTargetOnce)
{
    static const Case cases[] = {
        // The base and the key are evaluated once, before the right side.
        { "var n = 0; function o(){} o.x = 1; function g(){ n = n + 1; return o } g().x++ + ' ' + n + ' ' + o.x",
          "1 1 2" },
        { "var a = [1, 2], i = 0; a[i++] += 10; a[0] + ',' + a[1] + ':' + i", "11,2:1" },
        { "function o(){} o.v = 1; var k = 0; o[(k++, 'v')] *= 5; o.v + ':' + k", "5:1" },
        { "function o(){} o.v = 2; o.v += (o.v = 10); o.v", "12" },
        // Each arithmetic form on members.
        { "function o(){} o.v = 7; var r = ''; r += (o.v -= 2) + ','; r += (o.v /= 5) + ','; r += (o.v **= 3) + ',';"
          " r += (o.v %= 4) + ','; r += (o.v <<= 3) + ','; r += (o.v >>= 1) + ','; r += (o.v >>>= 1) + ',';"
          " r += (o.v &= 3) + ','; r += (o.v |= 4) + ','; r + (o.v ^= 1)",
          "5,1,1,1,8,4,2,2,6,7" },
        { "function o(){} o.s = 'a'; o['s'] += 'b'; o.s", "ab" },
        // Logical forms write only when the old value does not decide.
        { "function o(){} o.y = 0; var calls = 0; o.y ||= 5; o.y &&= 7; o.z ?\?= 3; o.z ?\?= (calls++, 4);"
          " o.w = 1; o.w ||= (calls++, 9); o.y + ',' + o.z + ',' + o.w + ',' + calls",
          "7,3,1,0" },
        { "var a = [0, null]; a[0] &&= 9; a[1] ?\?= 'n'; a[0] + a[1]", "0n" },
        // Updates on members answer the old or new value.
        { "function o(){} o.x = 2; var a = [10]; --o.x + ',' + o.x-- + ',' + o.x + ',' + ++a[0] + ',' + a[0]++ + ',' + a[0]",
          "1,1,0,11,11,12" },
        { "function o(){} o.x = '5'; o.x++; typeof o.x + o.x", "number6" },
        { "var missing; missing.x += 1", "TypeError: cannot convert undefined into object" },
    };
    expectAll(cases, std::size(cases));
}

// The logical forms on private and super members: the old value decides
// whether the right side runs and the member is written at all.
TEST_F(MemberAssignment, LogicalAssignmentToPrivateAndSuperMembers)
{
    static const Case cases[] = {
        { "{ class C { #x = null; #y = 1; #z = 0; #w = 2; t() { this.#x ?\?= 3; this.#y &&= 4; this.#z ||= 5; this.#w ||= f();"
          " return [this.#x, this.#y, this.#z, this.#w].join() } } var f = function () { throw 1 }; new C().t() }",
          "3,4,5,2" },
        // A getter-only private member that decides the result is never written.
        { "{ class C { get #r() { return 1 } t() { return this.#r ||= 9 } } new C().t() }", "1" },
        { "{ class C { get #r() { return 0 } t() { return this.#r ||= 9 } } new C().t() }",
          "TypeError: '#r' was defined without a setter" },
        { "{ class A { m() { super.p ||= 'set'; super.q &&= 'no'; return this.p + ',' + this.q } } var a = new A(); a.m() }",
          "set,undefined" },
        // The anonymous function assigned to a plain name takes the name.
        { "{ var f; f ||= function () {}; var g = null; g ?\?= () => 1; var h = 1; h &&= class {}; f.name + g.name + h.name }", "fgh" },
    };
    expectAll(cases, std::size(cases));
}

// Sloppy code may name a call as an assignment target: the call runs, then a
// ReferenceError comes before the right side or any conversion.
TEST_F(MemberAssignment, CallsAsTargetsThrowAfterTheCall)
{
    static const Case cases[] = {
        { "{ var log = ''; function f() { log += 'f'; return { valueOf() { log += 'v' } } } function g() { log += 'g' }"
          " var r = []; for (var run of [() => f() = g(), () => f() += g(), () => f()++, () => --f(), () => { for (f() in [1]); },"
          " () => { for (f() of [1]); }]) { try { run() } catch (e) { r.push(e.name) } } log + ' ' + r.join() }",
          "ffffff ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError" },
        // No iteration, no call.
        { "var n = 0; function h() { n++ } for (h() of []); n", "0" },
        { "'use strict'; for (f() of []);", "SyntaxError: Invalid left-hand side in for-loop" },
        { "nowhereCalled() = 1", "ReferenceError: nowhereCalled is not defined" },
        { "'use strict'; f() = 1", "SyntaxError: Invalid left-hand side in assignment" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(MemberAssignment, DeleteAndTypeof)
{
    static const Case cases[] = {
        { "typeof undeclaredName + ' ' + typeof null + ' ' + typeof function(){} + ' ' + (function(){ var v; return delete v })()",
          "undefined object function false" },
        { "function o(){} o.x = 1; var r = delete o.x; r + ' ' + o.x + ' ' + delete o['never']",
          "true undefined true" },
        { "var a = [1, 2]; delete a[0] + ' ' + a[0] + ' ' + a.length + ' ' + delete a.length", "true undefined 2 false" },
        { "var k = 0; delete (k = 5) + ' ' + k + ' ' + delete 1", "true 5 true" },
        { "'use strict'; delete [].length", "TypeError: Cannot delete property 'length': property is not configurable" },
        { "var missing; delete missing.x", "TypeError: cannot convert undefined into object" },
        { "delete 'abc'.length + ' ' + delete 'abc'[5]", "false true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(MemberAssignment, DeleteOfNames)
{
    static const Case cases[] = {
        // Global object properties made by sloppy assignment go; declared globals stay.
        { "implicitGlobal = 2; var r = delete implicitGlobal; r + ' ' + typeof implicitGlobal", "true undefined" },
        { "var declared = 1; delete declared + ' ' + declared", "false 1" },
        { "let lexical = 1; delete lexical + ' ' + lexical", "false 1" },
        { "delete neverDeclared + ' ' + (function(){ return delete alsoNeverDeclared })()", "true true" },
        // Function names stay whether they live in a slot or a record.
        { "(function(){ var v; return delete v })() + ' ' + (function(){ var v; (function(){ v }); return delete v })()",
          "false false" },
        // Inside with, the with object's property goes first, then the outer binding stays.
        { "function o(){} o.p = 1; var p = 'outer'; var r; with (o) { r = delete p + ',' + p + ',' + delete p } r",
          "true,outer,false" },
        { "function f(){ var p = 'inner'; function o(){} o.p = 1; with (o) { return delete p + ',' + p + ',' + delete p } }"
          " f()",
          "true,inner,false" },
    };
    expectAll(cases, std::size(cases));
}

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        found++;
    return found;
}

// `o[k] op= v` and `o[k]++` read and write one key, converted once by the read.
TEST_F(MemberAssignment, KeyedUpdatesConvertTheKeyOnce)
{
    std::string code = dump("var o = [1], k = 0; o[k] += 1; o[k]++; o[k] ?\?= 1; o[k] = 2; o[k]");
    EXPECT_EQ(count(code, "keepKey=1"), 3u) << code;
    EXPECT_EQ(count(code, "keepKey=0"), 1u) << code;
    EXPECT_EQ(run("var a = [1]; a['0'] += 1; a[0]++; a[0]"), "3");
    // An object key's toString runs once per assignment.
    EXPECT_EQ(run("var calls = 0; var key = { toString(){ calls++; return 'v' } }; var t = { v: 1 };"
                  " t[key] += 1; t[key]++; ++t[key]; t[key] ||= 5; t[key] ?\?= 6; t.v + ',' + calls"),
        "4,5");
    EXPECT_EQ(run("var n = null, c2 = 0; var k2 = { toString(){ c2++; return 'v' } }; try { n[k2] += 1 } catch (e) {} c2"), "0");
}

TEST_F(MemberAssignment, InOperator)
{
    static const Case cases[] = {
        { "var o = { a: 1 }; ('a' in o) + ',' + ('b' in o) + ',' + ('toString' in o)", "true,false,true" },
        { "(0 in [5]) + ',' + (1 in [5]) + ',' + (function(){ return 0 in arguments })(1)", "true,false,true" },
        // The right side is checked before the key is converted.
        { "var c = 0; var k = { toString(){ c++; return 'a' } }; var r; try { k in 1 } catch (e) { r = e.message }"
          " r + ',' + c + ',' + (k in { a: 0 }) + ',' + c",
          "type of rvalue is not Object,0,true,1" },
    };
    expectAll(cases, std::size(cases));
}

// A name assigned inside with or beside eval keeps the record it resolved to
// before the right side ran.
TEST_F(MemberAssignment, AssignmentPicksItsRecordFirst)
{
    static const Case cases[] = {
        { "(function(){ var x = 0; var scope = { x: 1 }; with (scope) { x = (delete scope.x, 2) } return scope.x + ',' + x })()",
          "2,0" },
        { "(function(){ var x = 0; var scope = { x: 1 }; with (scope) { x += (delete scope.x, 2) } return scope.x + ',' + x })()",
          "3,0" },
        { "(function(){ var x = 0; var scope = { x: 0 }; with (scope) { x ||= (delete scope.x, 5) } return scope.x + ',' + x })()",
          "5,0" },
        { "(function(){ var x = 0; var inner = (function(){ x = (eval('var x = 2'), 1); return x })(); return inner + ',' + x })()",
          "2,1" },
        { "(function(){ var x = 0; var scope = { x: { valueOf(){ delete scope.x; return 1 } } };"
          " with (scope) { x++ } return scope.x + ',' + x })()",
          "2,0" },
        // A name nothing holds is still a sloppy global, or a strict ReferenceError.
        { "(function(){ with ({}) { freshGlobal = 4 } return freshGlobal })()", "4" },
        { "(function(){ 'use strict'; eval('undeclaredStrict = 1') })()", "ReferenceError: undeclaredStrict is not defined" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace KestroneTest
