// Scripts from source to completion value: generation, global declarations,
// the global functions, and the errors that scripts raise.
#include "ScriptExecutionTestSupport.h"

#include "bytecode/ByteCodeBlock.h"
#include "bytecode/ByteCodeDisassembler.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/builtins/BuiltinGlobalFunctions.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Kestrone;
using KestroneTest::Case;
using KestroneTest::ScriptExecution;

namespace {

// A string and an integer added either way round: the integer's decimal
// text on its side, for every sign and length, short and long strings and
// strings of wide characters.
TEST_F(ScriptExecution, StringsAddedToIntegers)
{
    const Case cases[] = {
        { "'k' + 0 + ',' + (0 + 'k')", "k0,0k" },
        { "['t' + 9, 't' + 10, 't' + 99, 't' + 100, 't' + 101, 't' + 12345].join()", "t9,t10,t99,t100,t101,t12345" },
        { "['t' + -1, 't' + -10, -99 + 't', -100 + 't'].join()", "t-1,t-10,-99t,-100t" },
        { "'x' + 2147483647 + ',' + ('x' + (-2147483647 - 1))", "x2147483647,x-2147483648" },
        { "var v = -0; 'z' + v", "z0" },
        { "'' + 5 + ('' + -5)", "5-5" },
        { "('abcdefghijklm' + 2147483647).length + ':' + ('abcdefghijklmn' + 7)", "23:abcdefghijklmn7" },
        { "var long = 'a'.repeat(30); (long + 42).slice(28) + (42 + long).slice(0, 4)", "aa4242aa" },
        { "'\u0100' + 3 + ',' + (3 + '\u0100')", "\u01003,3\u0100" },
        { "var key = 'test' + 10240, o = {}; o[key] = 1; o['test10240'] + ':' + (key === 'test10240')", "1:true" },
        { "var n = 7; ('a' + n) + (n + 'b') + ('a' + n).length", "a77b2" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// Two strings compared by text in each comparison form (a value of ==, ===,
// != and !==, and the jump of an if): strings of one text made apart, of two
// lengths, of one length and other units, empty ones, one text in one-byte
// and two-byte units, joined halves, and strings against what is no string.
TEST_F(ScriptExecution, StringsCompareByTextInEveryComparisonForm)
{
    const char* compare = "function forms(a, b) { var r = '' + (a == b ? 1 : 0) + (a === b ? 1 : 0) + (a != b ? 1 : 0)"
                          " + (a !== b ? 1 : 0); if (a == b) r += 'L'; if (a === b) r += 'S'; return r; } ";
    const Case cases[] = {
        { "forms('ab', ['a', 'b'].join(''))", "1100LS" },
        { "forms('object', 'string') + forms('abc', 'ab') + forms('ab', 'abc')", "001100110011" },
        { "forms('', 'x'.slice(1)) + forms('', ' ')", "1100LS0011" },
        { "var wide = '\u0100\u00e9'.substring(1); forms('\u00e9', wide) + forms(wide, '\u00e8') + wide.length",
            "1100LS00111" },
        { "forms('\u0100a', ['\u0100', 'a'].join('')) + forms('\u0100a', '\u0100b')", "1100LS0011" },
        { "var half = 'lo'; for (var i = 0; i < 3; i++) half = half + 'ng'; forms(half, 'longngng')", "1100LS" },
        { "forms('a', new String('a')) + forms('1', 1) + forms('null', null) + forms('undefined', undefined)",
            "1001L1001L00110011" },
        { "forms(typeof 'x', 'string') + forms('undefined', typeof forms)", "1100LS0011" },
        // Short text kept inline in the string (made by a call) against a
        // literal and against another such string: equal, and unequal at the
        // first and at the last unit, in one and in two bytes.
        { "forms(String.fromCharCode(116, 114, 117, 101), 'true') + forms('abcdefgh'.slice(0, 7), 'abcdefg')"
          " + forms(['x', 'b', 'c'].join(''), 'abc') + forms('abcdefgh'.slice(1), 'bcdefgx')",
            "1100LS1100LS00110011" },
        { "forms(['\u00e9', 't'].join(''), '\u00e9t') + forms(['\u00e9', 't'].join(''), ['\u00e8', 't'].join(''))"
          " + forms('\u0100\u0101'.slice(0, 1), '\u0100') + forms('\u0100\u0101'.slice(1), '\u0100')",
            "1100LS00111100LS0011" },
        // Long substrings share their source's units: against a literal, and
        // one whose source keeps two-byte units against one-byte text.
        { "var long = 'the quick brown fox jumps over the lazy dog, twice over'; forms(long.slice(1, 41),"
          " 'he quick brown fox jumps over the lazy d') + forms(long.slice(1, 41), 'he quick brown fox jumps over"
          " the lazy x') + forms(('\u0100' + 'a'.repeat(40)).slice(1), 'a'.repeat(40))",
            "1100LS00111100LS" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(compare) + c.source), c.expected) << c.source;
    // Scripts keep such text in one-byte units; a host may hand in two-byte ones.
    const char16_t units[] = { u'\u00e9', u'a' };
    context.globalObject()->set(state, ObjectPropertyName(state, Value(String::fromASCII("wideText", 8))),
        Value(String::createUTF16(units, 2)));
    EXPECT_EQ(run(std::string(compare) + "forms(wideText, '\u00e9a') + forms('\u00e9b', wideText)"), "1100LS0011");
}

TEST_F(ScriptExecution, CompletionValues)
{
    const Case cases[] = {
        { "1 + 2", "3" },
        { "2147483647 + 1", "2147483648" },
        { "65536 * 65536", "4294967296" },
        { "1 / (0 * -5)", "-Infinity" },
        { "10 / 2", "5" },
        { "7 % 3 + 2 ** 10", "1025" },
        { "(1 << 3) + (-8 >> 1) + (-8 >>> 28)", "19" },
        { "[2 ** 32 + 5 | 0, 2 ** 63 - 1024 >> 0, -(2 ** 63) | 0, (2 ** 63 + 6144) ^ 0, (2 ** 53 + 2) - 0 | 0, NaN | 0, -0.5 | 0]"
          " + ''",
            "5,-1024,0,6144,2,0,0" },
        { "'a' + 1 + 2", "a12" },
        { "1 == '1' && 1 !== '1'", "true" },
        { "(0 || null) ?? 'x'", "x" },
        { "var a = 1, b = a + 2; b", "3" },
        { "var s = 0, i = 0; while (i < 5) { s += i; i++; } s", "10" },
        { "var n = 0; while (true) { n++; break; } n", "1" },
        { "var k = 3; k > 2 ? 'big' : 'small'", "big" },
        { "var lc = 0, lt = 0; l: while (lc < 10) { lc++; while (true) { lt++; continue l; } } lc * 100 + lt", "1010" },
        { "var n = 0, m = 0; o: while (n < 5) { n++; m = 0; i: while (true) { m++; while (m >= 3) break i; "
          "continue i; } } n * 10 + m",
            "53" },
        { "var lx = 0; a: while (true) { while (true) { lx++; while (lx > 5) break a; } } lx", "6" },
        { "var b = 1; blk: { b = 2; break blk; } b", "2" },
        { "var u = 5; u++ + ++u", "12" },
        { "var m = 1; m <<= 4; m -= 1; m", "15" },
        { "typeof 1 + typeof 'x' + typeof undefined", "numberstringundefined" },
        { "typeof undeclaredName + typeof parseInt + typeof globalThis", "undefinedfunctionobject" },
        { "let x; x", "undefined" },
        { "const c = 4; { let c = 5; c += 1; } c", "4" },
        { "{ let x = 5; x + (x = 1) }", "6" },
        { "{ let y = 2; y = y * y; y }", "4" },
        { "this === globalThis", "true" },
        { "void 0 === undefined", "true" },
        { "'use strict'; 3", "3" },
        { "var q = 1; q;;", "1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// The remainder takes the dividend's sign: a zero remainder of a negative
// dividend is -0 (seen through 1 / x), also for the one quotient that
// overflows 32 bits.
TEST_F(ScriptExecution, RemainderOfRegisters)
{
    const Case cases[] = {
        { "var a = 7, b = 3; a % b", "1" },
        { "var a = -7, b = 3; a % b", "-1" },
        { "var a = 7, b = -3; a % b", "1" },
        { "var a = 2147483647, b = 2; a % b", "1" },
        { "var a = -6, b = 3; 1 / (a % b)", "-Infinity" },
        { "var a = 6, b = -3; 1 / (a % b)", "Infinity" },
        { "var a = -2147483648, b = -1; 1 / (a % b)", "-Infinity" },
        { "var a = 5, b = 0; a % b", "NaN" },
        { "var a = -5.5, b = 2; a % b", "-1.5" },
        { "var a = 5, b = Infinity; a % b", "5" },
        { "var a = 5, b = '3'; a % b", "2" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// Sum, difference and product of operands in registers: two doubles are
// combined without testing their kinds first, and every other pairing (an
// int32 beside a double, a NaN result of double operands, operands that are
// no numbers) must come out as before. -0 is shown as "-0".
TEST_F(ScriptExecution, SumsDifferencesAndProductsOfEveryOperandKind)
{
    const std::string prefix = "function s(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v) }"
                               " function f(a, b) { return s(a + b) + ' ' + s(a - b) + ' ' + s(a * b) } ";
    static const Case cases[] = {
        { "f(1.5, 2.25)", "3.75 -0.75 3.375" },
        { "f(-0, -0)", "-0 0 0" },
        { "f(-0, 0)", "0 -0 -0" },
        { "f(-1.5, 0)", "-1.5 -1.5 -0" },
        { "f(Infinity, -Infinity)", "NaN Infinity -Infinity" },
        { "f(Infinity, Infinity)", "Infinity NaN Infinity" },
        { "f(-0, Infinity)", "Infinity -Infinity NaN" },
        { "f(NaN, 1.5)", "NaN NaN NaN" },
        { "f(1.5, NaN)", "NaN NaN NaN" },
        { "f(5e-324, 5e-324)", "1e-323 0 0" },
        { "f(1e308, 1e308)", "Infinity 0 Infinity" },
        { "f(1.5, 2)", "3.5 -0.5 3" },
        { "f(2, 1.5)", "3.5 0.5 3" },
        // Two int32: a zero product takes the sign of the other operand,
        // and results past int32 become doubles.
        { "f(-5, 0)", "-5 -5 -0" },
        { "f(0, -5)", "-5 5 -0" },
        { "f(0, 0)", "0 0 0" },
        { "f(65536, 65536)", "131072 0 4294967296" },
        { "f(-2147483648, -1)", "-2147483649 -2147483647 2147483648" },
        // An int32 beside a double, NaN and the infinities, either way
        // round, and beside operands that are no numbers.
        { "f(3, -0)", "3 3 -0" },
        { "f(-0, -3)", "-3 3 0" },
        { "f(0, Infinity)", "Infinity -Infinity NaN" },
        { "f(-Infinity, 0)", "-Infinity -Infinity NaN" },
        { "f(2, NaN)", "NaN NaN NaN" },
        { "f(2, 1.7976931348623157e308)", "1.7976931348623157e+308 -1.7976931348623157e+308 Infinity" },
        { "f(2, undefined)", "NaN NaN NaN" },
        { "f(-2, null)", "-2 -2 -0" },
        { "f(2, '3')", "23 -1 6" },
        { "f([4], 2)", "42 2 8" },
        { "f(2147483647, 0.5)", "2147483647.5 2147483646.5 1073741823.5" },
        { "f(2147483647, 1)", "2147483648 2147483646 2147483647" },
        { "f(1.5, '2')", "1.52 -0.5 3" },
        { "f('2', 1.5)", "21.5 0.5 3" },
        { "f(1.5, true)", "2.5 0.5 1.5" },
        { "f(1.5, null)", "1.5 1.5 0" },
        { "f(-1.5, null)", "-1.5 -1.5 -0" },
        { "f(1.5, undefined)", "NaN NaN NaN" },
        { "f(1.5, { valueOf() { return 0.25 } })", "1.75 1.25 0.375" },
        { "f(0.1, 0.2)", "0.30000000000000004 -0.1 0.020000000000000004" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;
}

// `-x`: int32 and double operands are negated in the handler, 0 and
// INT32_MIN (whose negations no int32 holds) and the other kinds take the
// full path. -0 is shown as "-0".
TEST_F(ScriptExecution, NegationOfEveryOperandKind)
{
    EXPECT_EQ(run("function s(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v) }"
                  " function f(x) { return s(-x) }"
                  " [3, -3, 0, -0, 1.5, -1.5, NaN, Infinity, -Infinity, 2147483647, -2147483648, 5e-324,"
                  " '4', '', null, undefined, true, 2n, { valueOf() { return -7 } }].map(f).join()"),
        "-3,3,-0,0,-1.5,1.5,NaN,-Infinity,Infinity,-2147483647,2147483648,-5e-324,"
        "-4,-0,-0,NaN,-1,-2,7");
}

// `a + x[k]`, `a - x[k]` and `a * x[k]` read the element and combine it in
// one record: every kind of base and key the element read takes, the key
// updates it does first, and the operand kinds and order of the arithmetic
// must come out as a read into a register followed by the operation would.
TEST_F(ScriptExecution, ArithmeticOnAnElementReadsItAsAMemberReadDoes)
{
    std::string code = dump("var a = 2, x = [1.5], k = 0; a + x[k]; a - x[k]; a * x[k]; x[k] + a; a / x[k]");
    EXPECT_NE(code.find("AddElement"), std::string::npos) << code;
    EXPECT_NE(code.find("SubtractElement"), std::string::npos) << code;
    EXPECT_NE(code.find("MultiplyElement"), std::string::npos) << code;
    // A read on the left, and operators without a combined form, stay apart.
    EXPECT_NE(code.find("GetByValue"), std::string::npos) << code;
    EXPECT_NE(code.find("Divide"), std::string::npos) << code;

    const std::string prefix = "function s(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v) }"
                               " function f(a, x, k) { return s(a + x[k]) + ' ' + s(a - x[k]) + ' ' + s(a * x[k]) } ";
    static const Case cases[] = {
        { "f(1.5, [2.25], 0)", "3.75 -0.75 3.375" },
        { "f(2147483647, [1], 0)", "2147483648 2147483646 2147483647" },
        { "f(0, [-5], 0)", "-5 5 -0" },
        { "f(3, [-0], 0)", "3 3 -0" },
        { "f(0, [-Infinity], 0)", "-Infinity Infinity NaN" },
        { "f(2, [null], 0)", "2 2 0" },
        { "f(Infinity, [Infinity], 0)", "Infinity NaN Infinity" },
        { "f(2, [1.5], '0')", "3.5 0.5 3" },
        { "f(1, [5], { toString() { return '0' } })", "6 -4 5" },
        { "f(1, [, 2], 0)", "NaN NaN NaN" },
        { "f(1, [1], 5)", "NaN NaN NaN" },
        { "f(1, [1], -1)", "NaN NaN NaN" },
        { "f(1, { 0: 3 }, 0)", "4 -2 3" },
        { "f(1, Object.defineProperty([], 0, { get() { return 7 } }), 0)", "8 -6 7" },
        { "f(1, new Float64Array([0.5]), 0)", "1.5 0.5 0.5" },
        { "f(1, new Int8Array([-3]), 0)", "-2 4 -3" },
        { "f('a', ['b'], 0)", "ab NaN NaN" },
        { "f(1, 'xy', 1)", "1y NaN NaN" },
        { "f(1n, [2n], 0)", "3 -1 2" },
        { "f(1n, [2], 0)", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        { "f(1, undefined, 0)", "TypeError: cannot convert undefined into object" },
        // The key `++i` / `--i` is updated by the read, past int32 too.
        { "function g(x) { var i = 0, j = 3; var r = 0.5 + x[++i]; r = r - x[--j]; r = r * x[++i];"
          " return r + ',' + i + ',' + j } g([1, 2, 4, 8])",
          "-6,2,2" },
        { "function g(o) { var i = 2147483647, j = -2147483647; var r = 1 + o[++i]; r = r - o[--j];"
          " return r + ',' + i + ',' + j } g({ 2147483648: 5, '-2147483648': 1 })",
          "5,2147483648,-2147483648" },
        // The left operand is the value from before the key's update.
        { "function h(x) { var i = 0; return (i + x[++i]) + ',' + (i * x[++i]) + ',' + i } h([5, 6, 7])", "6,7,2" },
        // The element is read before the left operand is converted.
        { "var log = ''; var l = { valueOf() { log += 'v'; return 1 } };"
          " var e = Object.defineProperty([], 0, { get() { log += 'g'; return 2 } }); (l + e[0]) + log",
          "3gv" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;
}

// An element read with an int32 key on a plain object takes an own data
// property from the structure; accessors, absent keys (found on the chain),
// keys past the compact range, keys met out of order or after deletions,
// and objects that are not plain give what the whole lookup gives.
TEST_F(ScriptExecution, ElementReadsOfPlainObjectsAnswerAsTheLookupDoes)
{
    const std::string prefix = "function at(o, i) { return o[i] } ";
    static const Case cases[] = {
        { "var o = { length: 0, prev: 1 }; [].push.apply(o, ['a', 'b', 'c']); at(o, 0) + at(o, 1) + at(o, 2) + at(o, 3)",
          "abcundefined" },
        { "var o = { k: 1 }; Object.defineProperty(o, 0, { get() { return 'g' + this.k } }); at(o, 0)", "g1" },
        { "var o = Object.create({ 0: 'p' }); o[1] = 'x'; at(o, 0) + at(o, 1) + at(o, 2)", "pxundefined" },
        { "Object.prototype[3] = 'op'; var r = at({ 0: 1 }, 3); delete Object.prototype[3]; r + at({}, 3)",
          "opundefined" },
        { "var o = {}; o[2000000000] = 'big'; o[1073741823] = 'c'; o[1073741824] = 'd';"
          " at(o, 2000000000) + at(o, 1073741823) + at(o, 1073741824)",
          "bigcd" },
        { "var o = {}; for (var i = 0; i < 100; i++) o[i] = i; delete o[50]; var s = 0;"
          " for (var i = 0; i < 100; i++) s += at(o, i) === undefined ? 1000 : at(o, i); s",
          "5900" },
        { "var o = {}; o[5] = 'five'; o.x = 1; o[0] = 'zero'; at(o, 5) + at(o, 0) + at(o, -1)", "fivezeroundefined" },
        { "var o = { '-1': 'm' }; at(o, -1)", "m" },
        { "var o = { 0: 'a' }; var s = at(o, 0); o[0] = 'b'; s += at(o, 0);"
          " Object.defineProperty(o, 0, { get() { return 'c' } }); s + at(o, 0)",
          "abc" },
        { "function f() { return arguments } var fn = function () {}; fn[0] = 'F';"
          " at(f('x', 'y'), 1) + at(new String('st'), 1) + at(fn, 0) + at(new Proxy({}, { get(t, k) { return 'k' + k } }), 4)",
          "ytFk4" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;
}

// Reads of an array's holes and of indices past its elements: undefined,
// unless a prototype answers (the realm's prototypes once one gains an
// element, or any other prototype the array was given). The cases run in
// order in one realm, the prototypes' elements last.
TEST_F(ScriptExecution, ReadsPastAnArraysElementsAskItsPrototypes)
{
    const std::string prefix = "function walk(list) { var out = '', i = 0, item;"
                               " while ((item = list[i++])) out += item; return out + ':' + list[i + 5] } ";
    static const Case cases[] = {
        { "walk(['a', 'b']) + walk([]) + walk(['c'])", "ab:undefined:undefinedc:undefined" },
        { "var holes = ['a', , 'c']; holes.length = 8; [holes[1], holes[3], holes[7], holes[8]].join('/')", "///" },
        { "var t = ['x']; Object.setPrototypeOf(t, new Uint8Array([0, 7, 8])); t[1] + ':' + t[2] + ':' + t[5]",
          "7:8:undefined" },
        { "var s = ['x']; Object.setPrototypeOf(s, new String('abc')); walk(s)", "xbc:undefined" },
        { "var n = ['x']; var base = Object.create(Array.prototype); Object.setPrototypeOf(n, base);"
          " var before = n[1]; Object.defineProperty(base, 1, { get() { return 'g' } }); before + ':' + n[1]",
          "undefined:g" },
        { "Array.prototype[1] = 'A'; var r = walk(['a']) + [][1]; delete Array.prototype[1]; r + [][1]",
          "aA:undefinedAundefined" },
        { "Object.prototype[2] = 'O'; var r = walk(['a', 'b']) + [, 'q'][2]; delete Object.prototype[2]; r",
          "abO:undefinedO" },
        { "var p = ['x']; Object.setPrototypeOf(p, new Proxy([], { get(t, k) { return 'p' + String(k) } })); p[3]",
          "p3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;
}

// `i < name` and `i <= name` deciding a jump, with the name a variable of an
// enclosing function, read it in the jump record: the read's dead zone, a
// bound a call changes, and the conversions and their order of `<`.
TEST_F(ScriptExecution, RelationsWithAnEnclosingVariableReadItInTheJump)
{
    EXPECT_EQ(run("function outer() { var w = 3; return function count() { var c = 0;"
                  " for (var i = 0; i < w; i++) c++; for (var j = 0; j <= w; j++) c++; return c } }"
                  " var count = outer(); count()"),
        "7");
    std::string code = functionDump("count");
    EXPECT_NE(code.find("JumpIfNotRelationToEnvironment"), std::string::npos) << code;
    EXPECT_NE(code.find("JumpIfRelationToEnvironment"), std::string::npos) << code;
    EXPECT_EQ(code.find("LoadFromEnvironment"), std::string::npos) << code;

    static const Case cases[] = {
        // The bound is read on every round.
        { "(function () { var w = 5; function shrink() { w = 2 }"
          " return (function () { var c = 0; for (var i = 0; i < w; i++) { c++; if (i == 0) shrink() } return c })() })()",
          "2" },
        // A let bound read before its declaration throws; after it, it is read.
        { "(function () { function g(i) { return i < n ? 'y' : 'n' } var r; try { r = g(1) } catch (e) { r = e.name }"
          " let n = 5; return r + g(1) + g(5) })()",
          "ReferenceErroryn" },
        { "(function () { var w = 2.5; return (function () { var r = ''; for (var i = 0; i <= w; i += 0.5) r += i; return r })() })()",
          "00.511.522.5" },
        { "(function () { var w = NaN, u; return (function () { var r = ''; for (var i = 0; i <= w; i++) r += i;"
          " for (var j = 0; j < u; j++) r += j; return r + 'x' })() })()",
          "x" },
        { "(function () { var w = 'c'; return (function (a, b) { return (a < w ? 'T' : 'F') + (b <= w ? 'T' : 'F') + (b < w ? 'T' : 'F') })('b', 'c') })()",
          "TTF" },
        { "(function () { var w = 2n ** 64n; return (function (a) { return (a < w ? 1 : 0) + (a <= w ? 2 : 0) })(1e19) })()",
          "3" },
        // The left operand is converted first.
        { "(function () { var log = ''; var w = { valueOf() { log += 'w'; return 2 } };"
          " return (function (a) { return (a < w ? 'T' : 'F') + log })({ valueOf() { log += 'a'; return 1 } }) })()",
          "Taw" },
    };
    expectAll(cases, std::size(cases));
}

// `heap[index]` with `heap` a variable of an enclosing function reads the
// name and, once the base is a typed array of one kind, reads or writes the
// element in one step: keys out of range or of other kinds, values to
// convert, bases that change kind, are detached or shrink, the read's dead
// zone and a jump to the element read alone (the conditional's other
// branch) give what separate reads give.
TEST_F(ScriptExecution, TypedArrayElementsOfAnEnclosingVariableReadWithTheName)
{
    // (`drop` assigns the name from inside, so that the calls read it each time.)
    EXPECT_EQ(run("function outer() { var heap = new Int32Array(8); for (var k = 0; k < 8; k++) heap[k] = k * 3;"
                  " outer.drop = function () { heap = null };"
                  " return function sum(n) { var s = 0; for (var p = 0; p < n << 2; p = p + 4 | 0) s = s + (heap[p >> 2] | 0) | 0;"
                  " return s } }"
                  " var sum = outer(); sum(8) + sum(8)"),
        "168");
    std::string code = functionDump("sum");
    EXPECT_NE(code.find("LoadEnvironmentGetInt32Element"), std::string::npos) << code;
    EXPECT_EQ(run("function outerFill() { var heap = new Float64Array(4); outerFill.drop = function () { heap = null };"
                  " return function fill(n) { for (var p = 0; p < n << 3; p = p + 8 | 0) heap[p >> 3] = p; return heap } }"
                  " var fill = outerFill(); fill(4); fill(4).join()"),
        "0,8,16,24");
    code = functionDump("fill");
    EXPECT_NE(code.find("LoadEnvironmentSetFloat64Element"), std::string::npos) << code;

    // `warm` reads an element often enough for the fused read to be taken.
    const std::string prefix = "function warm(r, i) { for (var k = 0; k < 20; k++) r(i) } ";
    static const Case cases[] = {
        { "(function () { var h = new Uint8Array(4); h[1] = 200; function r(i) { return h[i] } warm(r, 1);"
          " return [r(-1), r(1), r(3), r(4), r(2147483647), r(1), r(-2147483648)].join() })()",
          ",200,0,,,200," },
        { "(function () { var h = new Int16Array([-7, 9]); function r(i) { return h[i] } warm(r, 0);"
          " return [r('1'), r(1.5), r(-0), r(0.0), r(true), r(null), r(1)].join() })()",
          "9,,-7,-7,,,9" },
        // The variable takes bases of other kinds between the calls.
        { "(function () { var h = new Int32Array([5, 6]); function r(i) { return h[i] } warm(r, 1); var s = '' + r(1);"
          " h = new Float64Array([-0, NaN]); warm(r, 0); s += ',' + (1 / r(0)) + ',' + r(1);"
          " h = [7, 8]; s += ',' + r(1); h = { get 1() { return 'g' } }; s += ',' + r(1); h = 'abc'; s += ',' + r(1);"
          " h = new Uint32Array([4294967295]); warm(r, 0); s += ',' + r(0);"
          " h = new Float32Array([0.1]); s += ',' + r(0); h = undefined;"
          " try { r(0) } catch (e) { s += ',' + e.name } return s })()",
          "6,-Infinity,NaN,8,g,b,4294967295,0.10000000149011612,TypeError" },
        // A detached buffer, and a resizable one that shrinks under a view
        // that follows its length.
        { "(function () { var b = new ArrayBuffer(8), h = new Int32Array(b); h[1] = 7; function r(i) { return h[i] }"
          " warm(r, 1); var s = r(1) + ','; b.transfer(); return s + r(1) + ',' + r(0) + ',' + h.length })()",
          "7,undefined,undefined,0" },
        { "(function () { var b = new ArrayBuffer(8, { maxByteLength: 16 }), h = new Uint8Array(b); h[6] = 3;"
          " function r(i) { return h[i] } warm(r, 6); var s = r(6) + ','; b.resize(4); s += r(6) + ',' + r(3);"
          " b.resize(16); return s + ',' + r(6) + ',' + r(15) })()",
          "3,undefined,0,0,0" },
        // `| 0` of elements that are no int32 values.
        { "(function () { var h = new Float64Array([2.7, -1e10, NaN]); function r(i) { return h[i] | 0 } warm(r, 0);"
          " return [r(0), r(1), r(2), r(3)].join() })()",
          "2,-1410065408,0,0" },
        { "(function () { var h = new Uint32Array([4294967295]); function r(i) { return h[i] | 0 } warm(r, 0);"
          " return r(0) })()",
          "-1" },
        // The read's dead zone.
        { "(function () { function r(i) { return h[i] } var s; try { r(0) } catch (e) { s = e.name }"
          " let h = new Int8Array([-5]); warm(r, 0); return s + r(0) })()",
          "ReferenceError-5" },
        // Writes.
        { "(function () { var h = new Int32Array(4); function w(p, v) { h[p >> 2] = v } for (var p = 0; p < 16; p += 4) warm("
          " function (p) { w(p, p + 1) }, p); var log = ''; w(0, '7'); w(4, { valueOf() { log += 'v'; return 2.9 } });"
          " w(-4, 1); w(16, 1); w(8, 2 ** 32 + 3); w('12', -0); return h.join() + log + Object.keys(h) })()",
          "7,2,3,0v0,1,2,3" },
        { "(function () { var h = new Uint8Array(2); function w(i, v) { h[i] = v } warm(function (i) { w(i, 300) }, 0);"
          " var s = h.join(); h = new Float32Array(2); w(1, 0.1); s += ';' + h[1]; h = [1]; w(2, 'x'); s += ';' + h.join();"
          " h = Object.freeze({ a: 1 }); w(0, 1); s += ';' + Object.keys(h); var b = new ArrayBuffer(4);"
          " h = new Uint8Array(b); warm(function (i) { w(i, 9) }, 3); b.transfer(); w(3, 1); s += ';' + h.length;"
          " h = null; try { w(0, 1) } catch (e) { s += ';' + e.name } return s })()",
          "44,0;0.10000000149011612;1,,x;a;0;TypeError" },
        // The conditional's first branch jumps to the element read after the
        // second branch's name read.
        { "(function () { var a = new Int8Array([1, 2]), b = new Float32Array([0.5, 1.5]);"
          " function r(c, i) { return (c ? a : b)[i] } var s = '';"
          " for (var k = 0; k < 8; k++) s += r(k & 1, k >> 2); return s })()",
          "0.510.511.521.52" },
    };
    expectAll(prefix, cases, std::size(cases));
}

// A closure name that nothing can assign while a call of an inner function
// runs (a var or function of the enclosing function that no function inside
// it assigns, no eval or with around, neither function suspending) is read
// once a call, into a register of its own: the typed-array element forms
// too. Everything that may change the binding during the call keeps the
// read of each use: inner assignments of every form, eval and with, an
// arguments object, a generator on either side; and each call (of any
// closure of the code) reads the name again.
TEST_F(ScriptExecution, ClosureNamesThatCannotChangeDuringACallAreReadOnce)
{
    EXPECT_EQ(run("function module() { var heap = new Int32Array(8); for (var k = 0; k < 8; k++) heap[k] = k * 3;"
                  " function twice(x) { return x * 2 }"
                  " return function kept(n) { var s = 0, v = 0; for (var p = 0; p < n << 2; p = p + 4 | 0)"
                  " { s = s + (heap[p >> 2] | 0) | 0; v = twice(heap[p >> 2] | 0); heap[p >> 2] = v;"
                  " s = s + (heap[p + 4 >> 2] & 0) | 0 } return s } }"
                  " var kept = module(); kept(8) + ',' + kept(8)"),
        "84,168");
    std::string code = functionDump("kept");
    EXPECT_NE(code.find("LoadEnvironmentOnceGetInt32Element"), std::string::npos) << code;
    EXPECT_NE(code.find("LoadEnvironmentOnceSetInt32Element"), std::string::npos) << code;
    EXPECT_NE(code.find("LoadFromEnvironmentOnceThenAdd "), std::string::npos) << code;

    // `probe` reads the name, runs `change`, then reads it again.
    static const Case cases[] = {
        { "(function () { var h = new Int32Array([1]); function change() { h = new Int32Array([2]) }"
          " function probe() { var a = h[0]; change(); return a + ',' + h[0] } return probe() + ';' + probe() })()",
          "1,2;2,2" },
        { "(function () { var h = new Int32Array([1]); function change() { [h] = [new Int32Array([2])] }"
          " function probe() { var a = h[0]; change(); return a + ',' + h[0] } return probe() })()",
          "1,2" },
        { "(function () { var h = new Int32Array([1]); function change() { ({ h } = { h: new Int32Array([2]) }) }"
          " function probe() { var a = h[0]; change(); return a + ',' + h[0] } return probe() })()",
          "1,2" },
        { "(function () { var h = new Int32Array([1]); function change() { for (h of [new Int32Array([2])]); }"
          " function probe() { var a = h[0]; change(); return a + ',' + h[0] } return probe() })()",
          "1,2" },
        { "(function () { var h = 'a'; function change() { for (h in { b: 1 }); }"
          " function probe() { var a = h[0]; change(); return a + ',' + h[0] } return probe() })()",
          "a,b" },
        { "(function () { var n = 1, m = 1, k = 1, j = null; function change() { n++; --m; k += 2; j ?\?= 7 }"
          " function probe() { var a = [n | 0, m | 0, k | 0, j | 0]; change(); return a + ';' + [n | 0, m | 0, k | 0, j | 0] }"
          " return probe() })()",
          "1,1,1,0;2,0,3,7" },
        // A function that assigns more names than its short list holds, the
        // kept name among the first and among the last of them.
        { "(function () { var h = 1; function change() { h = 2; a0 = a1 = a2 = a3 = a4 = a5 = a6 = a7 = a8 = a9 ="
          " a10 = a11 = a12 = a13 = a14 = a15 = a16 = a17 = a18 = a19 = 0 }"
          " function probe() { var a = h | 0; change(); return a + ',' + (h | 0) } return probe() })()",
          "1,2" },
        { "(function () { var h = 1; function change() { a0 = a1 = a2 = a3 = a4 = a5 = a6 = a7 = a8 = a9 ="
          " a10 = a11 = a12 = a13 = a14 = a15 = a16 = a17 = a18 = a19 = 0; h = 2 }"
          " function probe() { var a = h | 0; change(); return a + ',' + (h | 0) } return probe() })()",
          "1,2" },
        // The assignment sits in a function inside the function inside.
        { "(function () { var h = 1; function change() { return () => { h = 2 } }"
          " function probe() { var a = h | 0; change()(); return a + ',' + (h | 0) } return probe() })()",
          "1,2" },
        { "(function () { var h = 1; function change() { eval('h = 2') }"
          " function probe() { var a = h | 0; change(); return a + ',' + (h | 0) } return probe() })()",
          "1,2" },
        { "(function () { var h = 1; function change(o) { with (o) h = 2 }"
          " function probe() { var a = h | 0; change({}); return a + ',' + (h | 0) } return probe() })()",
          "1,2" },
        { "(function (h) { var args = arguments; function change() { args[0] = 2 }"
          " function probe() { var a = h | 0; change(); return a + ',' + (h | 0) } return probe() })(1)",
          "1,2" },
        // The enclosing function is a generator the inner call resumes.
        { "var it = (function* () { var h = 1; function probe() { var a = h | 0; it.next(); return a + ',' + (h | 0) }"
          " yield probe; h = 2; yield })(); it.next().value()",
          "1,2" },
        // The inner function is a generator, resumed after the binding changed.
        { "(function () { var h = 1; function* probe() { var a = h | 0; yield; yield a + ',' + (h | 0) }"
          " var it = probe(); it.next(); h = 2; return it.next().value })()",
          "1,2" },
        // A call before the binding is assigned, and one after.
        { "(function () { var s = ''; function probe() { return typeof h } s += probe();"
          " var h = new Int8Array(1); return s + ',' + probe() })()",
          "undefined,object" },
        { "(function () { function probe() { return h[0] } var s; try { probe() } catch (e) { s = e.name }"
          " let h = new Int8Array([4]); return s + probe() + probe() })()",
          "ReferenceError44" },
        // Each call reads again: the enclosing function's own statements
        // between calls, and closures over other records.
        { "(function () { var h = new Int32Array([1]); function probe() { return h[0] + h[0] } var s = probe();"
          " h = new Float64Array([0.5]); s += ',' + probe(); h = [3]; return s + ',' + probe() })()",
          "2,1,6" },
        { "function make(v) { var h = new Int32Array([v]); return function () { return h[0] } }"
          " var a = make(1), b = make(2); [a(), b(), a(), b()].join()",
          "1,2,1,2" },
        // A block's own binding of the name inside the function is another binding.
        { "(function () { var h = new Int32Array([1]); function probe() { var s = h[0]; { let h = new Int32Array([5]);"
          " s += ',' + h[0] } return s + ',' + h[0] } return probe() })()",
          "1,5,1" },
        { "(function () { var h = 1; var f = function h() { return typeof h }; return f() + ',' + h })()",
          "function,1" },
        // The view stays, its buffer does not.
        { "(function () { var b = new ArrayBuffer(8), h = new Int32Array(b); h[0] = 7;"
          " function probe() { var a = h[0]; b.transfer(); return a + ',' + h[0] + ',' + h.length } return probe() })()",
          "7,undefined,0" },
    };
    expectAll(cases, std::size(cases));
}

// The read of a kept closure name that is the object of an element access
// goes right before the element record, after the key (and a stored value),
// so that both run in one step (`heap[l + (r << 2) >> 1]`); a key whose
// code starts with a sum keeps the read first, where it runs with the sum.
// Keys and values that run code or throw, and a name still undefined, give
// what reading the name first gives.
TEST_F(ScriptExecution, KeptClosureNamesAreReadRightBeforeTheirElement)
{
    EXPECT_EQ(run("function module() { var heap = new Int16Array(16), out = new Int32Array(4);"
                  " return function walk(l, n) { var s = 0; for (var r = 0; r < n; r = r + 1 | 0) {"
                  " heap[l + (r << 2) >> 1] = r * 3; s = s + (heap[l + (r << 2) >> 1] | 0) | 0; out[r << 2 >> 2] = s }"
                  " return s + ',' + out.join() } }"
                  " var walk = module(); walk(0, 4) + ';' + walk(2, 4)"),
        "18,0,3,9,18;18,0,3,9,18");
    std::string code = functionDump("walk");
    EXPECT_NE(code.find("LoadEnvironmentOnceGetInt16Element"), std::string::npos) << code;
    EXPECT_NE(code.find("LoadEnvironmentOnceSetInt16Element"), std::string::npos) << code;
    EXPECT_NE(code.find("LoadEnvironmentOnceSetInt32Element"), std::string::npos) << code;

    static const Case cases[] = {
        // The key converts its object (twice) before the undefined base throws.
        { "(function () { var h, log = ''; function r(k) { return h[k + (k << 1) >> 1] }"
          " try { r({ valueOf() { log += 'v'; return 1 } }) } catch (e) { log += e.name } return log })()",
          "vvTypeError" },
        { "(function () { var h, log = ''; function w(k, v) { h[(k << 1) >> 1] = v() }"
          " try { w({ valueOf() { log += 'k'; return 1 } }, function () { log += 'v' }) } catch (e) { log += e.name }"
          " return log })()",
          "kvTypeError" },
        // A value that throws stores nothing; one that reads the view sees it as it is.
        { "(function () { var h = new Int8Array(4); function w(i, v) { h[(i << 1) >> 1] = v() }"
          " try { w(1, function () { throw 'x' }) } catch (e) {} w(2, function () { return h[1] + 5 });"
          " w(3, function () { return h[(2 << 1) >> 1] * 2 }); return h.join() })()",
          "0,0,5,10" },
        // Each call reads the name again, whatever it holds then.
        { "(function () { var h = new Uint8Array([1, 2, 3]); function r(i) { return h[(i << 1) >> 1] }"
          " var s = '' + r(1) + r(2); h = new Float64Array([0.5, 1.5]); s += ',' + r(1); h = [7, 8]; s += ',' + r(0);"
          " h = 'ab'; s += ',' + r(1); h = null; try { r(0) } catch (e) { s += ',' + e.name } return s })()",
          "23,1.5,7,b,TypeError" },
    };
    expectAll(cases, std::size(cases));
}

// `heap[left + right | 0]`: the sum and, once the element read took the own
// handler of its base's typed-array kind, the element read too in one
// step. Sums out of range (wrapped past the int32 range too), operands
// that are no int32 values or no numbers (converted, or throwing), bases
// of other kinds or none, a kept closure name changing between calls and
// in its dead zone, detached and shrunk buffers, the element's `| 0` and
// a sum kept in a variable and read after the element give what separate
// records give.
TEST_F(ScriptExecution, SumsKeyingAnElementReadReadItInTheSameStep)
{
    EXPECT_EQ(run("function module() { var heap = new Int8Array([5, -6, 7, 8]);"
                  " return function pick(a, b) { return heap[a + b | 0] } }"
                  " function scan(h, n) { var s = 0;"
                  " for (var i = 0; i < n; i = i + 1 | 0) { var v = h[i + 0 | 0]; s = s + v | 0 } return s }"
                  " var pick = module(), t = new Uint16Array([1, 2, 65535]);"
                  " var s = 0; for (var k = 0; k < 20; k++) s += pick(k & 1, 1) + scan(t, 3); s"),
        "1310770");
    EXPECT_NE(functionDump("pick").find("AddToInt32GetInt8Element"), std::string::npos) << functionDump("pick");
    EXPECT_NE(functionDump("scan").find("AddToInt32GetUint16Element"), std::string::npos) << functionDump("scan");

    const std::string prefix = "function warm(r, a, b) { for (var k = 0; k < 20; k++) r(a, b) } ";
    static const Case cases[] = {
        { "(function () { var h = new Int8Array([1, -2, 3, 4]); function r(a, b) { return h[a + b | 0] } warm(r, 1, 1);"
          " var log = ''; var s = [r(1, 1), r(-1, 0), r(2, 2), r(2147483647, 1), r(-2147483648, -1), r(4294967296, 1),"
          " r(0.5, 0.5), r('1', 2), r('x', 1), r({ valueOf() { log += 'v'; return 1 } }, 2), r(true, null),"
          " r(undefined, 1), r(1, 2)].join(); try { r(Symbol(), 1) } catch (e) { s += ',' + e.name }"
          " try { r(1n, 1) } catch (e) { s += ',' + e.name } return s + log })()",
          "3,,,,,-2,-2,,1,4,-2,1,4,TypeError,TypeErrorv" },
        // The element record's shift.
        { "(function () { var h = new Int32Array([10, 20, 30]); function r(a, b) { return h[(a + b | 0) >> 2] }"
          " warm(r, 4, 4); return [r(4, 4), r(-4, 0), r(1, 2), r(12, 0), r(2147483647, 2147483647)].join() })()",
          "30,,10,," },
        // A base in a register of the function, of other kinds between the
        // calls.
        { "(function () { function r(h, a, b) { return h[a + b | 0] } var s = [];"
          " var u = new Uint32Array([4294967295, 7]); warm(function (a, b) { r(u, a, b) }, 0, 1);"
          " s.push(r(u, 0, 0), r(u, 1, 0), r(u, 1, 1), r(new Float32Array([0.1, 2.5]), 0, 1), r([5, 6], 1, 0),"
          " r('abc', 1, 1), r({ 3: 'o' }, 1, 2)); try { r(null, 0, 0) } catch (e) { s.push(e.name) }"
          " return s.join() })()",
          "4294967295,7,,2.5,6,c,o,TypeError" },
        // The same with the sum in a variable, read after the element.
        { "(function () { function r(h, a, b) { var k = a + b | 0; return h[k] + ':' + k } var s = [];"
          " var u = new Uint32Array([4294967295, 7]); warm(function (a, b) { r(u, a, b) }, 0, 1);"
          " s.push(r(u, 0, 0), r(u, 1, 0), r(u, 1, 1), r(new Float32Array([0.1, 2.5]), 0, 1),"
          " r(new Uint8ClampedArray([300, 9]), 0, 0), r(new Float64Array([-0]), 0, 0), r([5, 6], 1, 0), r('abc', 1, 1),"
          " r({ 3: 'o' }, 1, 2), r(new Int16Array([-9]), 0, 0)); try { r(null, 0, 0) } catch (e) { s.push(e.name) }"
          " return s.join() })()",
          "4294967295:0,7:1,undefined:2,2.5:1,255:0,0:0,6:1,c:2,o:3,-9:0,TypeError" },
        // A kept closure name as the base: its dead zone, then other values.
        { "(function () { function r(a, b) { return h[a + b | 0] } var s; try { r(0, 0) } catch (e) { s = e.name }"
          " let h = new Uint16Array([65535, 2]); warm(r, 0, 1); s += ',' + r(0, 0) + ',' + r(0, 1);"
          " h = new Float64Array([1.5]); s += ',' + r(0, 0); h = [8]; s += ',' + r(0, 0); h = 'q'; s += ',' + r(0, 0);"
          " h = undefined; try { r(0, 0) } catch (e) { s += ',' + e.name } return s })()",
          "ReferenceError,65535,2,1.5,8,q,TypeError" },
        // A detached buffer, and a resizable one that shrinks under a view
        // that follows its length.
        { "(function () { var b = new ArrayBuffer(8), h = new Int16Array(b); h[1] = 5;"
          " function r(a, b) { return h[a + b | 0] }"
          " warm(r, 0, 1); var s = r(0, 1) + ','; b.transfer(); s += r(0, 1) + ',' + r(0, 0) + ',' + h.length;"
          " var c = new ArrayBuffer(8, { maxByteLength: 16 }), g = new Uint8Array(c); g[6] = 3;"
          " function q(a, b) { return g[a + b | 0] } warm(q, 3, 3); s += ';' + q(3, 3); c.resize(4);"
          " s += ',' + q(3, 3) + ',' + q(1, 2); c.resize(16); return s + ',' + q(3, 3) + ',' + q(7, 8) })()",
          "5,undefined,undefined,0;3,undefined,0,0,0" },
        // `| 0` of elements that are no int32 values.
        { "(function () { var h = new Float64Array([2.7, -1e10, NaN]); function r(a, b) { return h[a + b | 0] | 0 }"
          " warm(r, 0, 0); return [r(0, 0), r(0, 1), r(1, 1), r(2, 1)].join() })()",
          "2,-1410065408,0,0" },
        // Operands that are no int32 values between int32 ones, past the
        // returns after which the sum stays apart.
        { "(function () { var h = new Int32Array([3, 4, 5]); function r(a, b) { return h[a + b | 0] } var s = 0;"
          " for (var k = 0; k < 40; k++) s += r(k % 3, 0) + r((k % 2) + 0.5, 0.5) + (r('1', '') | 0); return s })()",
          "499" },
    };
    expectAll(prefix, cases, std::size(cases));
}

// The fused element reads of a kept closure name (read once a call) with
// the records around them: a sum keying the element with the name's read
// between the two (`heap[(x << 1) + y | 0]`, the base read after the key),
// and two Int32 element reads of the same name in a row. The call's first
// read of the name, the name changing kind or value between calls, operands
// and keys that are no int32 values or out of range on either read, a key
// that is the element read before it, and a jump to the name's read past
// the sum give what separate records give.
TEST_F(ScriptExecution, KeptViewReadsRunWithTheRecordsAroundThem)
{
    EXPECT_EQ(run("function module() { var heap = new Int8Array([5, -6, 7, 8, 9]), idx = new Int32Array([0, 1, 2, 3]);"
                  " return [function pick(a, b) { var s = 0;"
                  " for (var k = 0; k < 3; k++) { var v = heap[(idx[a + k & 3] | 0) + b | 0]; s = s + v | 0 }"
                  " return s },"
                  " function two(p, q) { var a = idx[p >> 2], b = idx[q >> 2]; return a + b | 0 }] }"
                  " var pick = module()[0], two = module()[1]; var s = 0;"
                  " for (var k = 0; k < 20; k++) s += pick(k & 3, 0) + pick(1, k & 1) + two(4 * (k & 3), 4); s"),
        "590");
    EXPECT_NE(functionDump("pick").find("AddToInt32OnceGetInt8Element"), std::string::npos) << functionDump("pick");
    EXPECT_NE(functionDump("two").find("LoadEnvironmentOnceGetInt32ElementPair"), std::string::npos)
        << functionDump("two");

    static const Case cases[] = {
        { "(function () { var h = new Int8Array([1, -2, 3, 4]);"
          " function r(a, b) { var v; for (var i = 0; i < 2; i++) v = h[(a << 1) + b | 0]; return v }"
          " var s = []; for (var k = 0; k < 20; k++) r(1, 0);"
          " s.push(r(0, 1), r(1, 1), r(2, 0), r(-1, 0), r(1073741823, 3), r(0.5, 1), r('1', 0));"
          " h = new Float64Array([0.5, 1.5, 2.5]); s.push(r(0, 1), r(1, 0)); h = [7, 8, 9]; s.push(r(1, 0));"
          " h = 'xyz'; s.push(r(0, 2)); h = undefined; try { r(0, 0) } catch (e) { s.push(e.name) }"
          " h = new Uint16Array([65535, 2]); s.push(r(0, 0), r(0, 1)); return s.join() })()",
          "-2,4,,,,-2,3,1.5,2.5,9,z,TypeError,65535,2" },
        // The sum on one side of a condition, a jump to the name's read on
        // the other.
        { "(function () { var h = new Uint8Array([10, 20, 30, 40]);"
          " function r(c, a, b) { var v; for (var i = 0; i < 2; i++) v = h[c ? a : (a << 1) + b | 0]; return v }"
          " var s = 0; for (var k = 0; k < 30; k++) s += r(k & 1, 1, 1) + r(0, 1, 0);"
          " return s + ',' + r(1, 3) + ',' + r(0, 1, 1) })()",
          "1800,40,40" },
        { "(function () { var c = new Int32Array([8, 2, 12, 4]); function r(p) { return c[c[p >> 2] >> 2] }"
          " function t(p, q) { var a = c[p >> 2], b = c[q >> 2]; return a + ':' + b }"
          " var s = []; for (var k = 0; k < 20; k++) { r(0); t(0, 4) }"
          " s.push(r(0), r(4), r(8), r(12), r(16), t(0, 4), t(16, 4), t(4, 16), t(1.5, 4), t(4, '8'));"
          " c = new Float64Array([0.5, 1.5]); s.push(t(0, 4)); c = [3, 4]; s.push(t(4, 0)); c = new Int32Array([6, 7]);"
          " s.push(t(4, 0), r(0)); c = null; try { t(0, 0) } catch (e) { s.push(e.name) } return s.join() })()",
          "12,8,4,2,8,8:2,undefined:2,2:undefined,8:2,2:12,0.5:1.5,4:3,7:6,7,TypeError" },
    };
    expectAll(cases, std::size(cases));
}

// `object[index >> n] = value` shifts the key in the write: ToInt32 of the
// index first (strings, large doubles, an object's valueOf, a BigInt's
// TypeError), then the store into a typed array, an array or an object.
TEST_F(ScriptExecution, WritesWithAShiftedKeyShiftItFirst)
{
    EXPECT_EQ(run("function fill(h, n) { for (var p = 0; p < n << 2; p = p + 4 | 0) h[p >> 2] = p; return h }"
                  " fill(new Int32Array(4), 4).join() + ';' + fill(new Float64Array(2), 2).join() + ';' + fill([], 3).join()"),
        "0,4,8,12;0,4;0,4,8");
    std::string code = functionDump("fill");
    EXPECT_EQ(code.find("ShiftRightSigned"), std::string::npos) << code;

    const std::string prefix = "function put(o, x, v) { o[x >> 1] = v; return o } ";
    static const Case cases[] = {
        { "var h = new Uint8Array(4); for (var i = 0; i < 8; i++) put(h, i, i + 250);"
          " put(h, '6', 1); put(h, 4294967298, 2); put(h, 1e10, 3); put(h, -2, 4); put(h, 8, 5); h.join()",
          "251,2,255,1" },
        { "var log = ''; var k = { valueOf() { log += 'k'; return 5 } };"
          " var o = put({ set 2(v) { log += 's' + v } }, k, 7); put(o, -1, 'm'); log + o[-1]",
          "ks7m" },
        { "var a = put(put([], 2, 'x'), -3, 'y'); a.length + a[1] + a[-2]", "2xy" },
        { "try { put(new Int8Array(2), 4n, 1) } catch (e) { e.name }", "TypeError" },
        { "'use strict'; var f = Object.freeze([1]); try { (function (o, x) { 'use strict'; o[x >> 1] = 2 })(f, 0) }"
          " catch (e) { e.name + f[0] }",
          "TypeError1" },
    };
    expectAll(prefix, cases, std::size(cases));
}

// Two copies between variables in a row run in one step, in order; a jump
// to the second (the end of an if) runs it alone.
TEST_F(ScriptExecution, CopiesInARowRunInOrder)
{
    EXPECT_EQ(run("function fib(n) { var a = 0, b = 1, t; for (var i = 0; i < n; i++) { t = a + b; a = b; b = t } return a }"
                  " fib(10) + ',' + fib(1) + ',' + fib(0)"),
        "55,1,0");
    std::string code = functionDump("fib");
    EXPECT_NE(code.find("MovePair"), std::string::npos) << code;

    static const Case cases[] = {
        { "function f(c) { var x = 1, y = 2, z = 3, w = 4; if (c) x = y; z = w; return '' + x + z } f(true) + f(false)",
          "2414" },
        // Each copy reads what the one before it wrote.
        { "(function () { var a = 1, b = 2, c = 3; for (var i = 0; i < 2; i++) { a = b; b = c; c = a } return [a, b, c].join() })()",
          "3,2,3" },
        { "(function () { var a = 'x', b; b = a; a = b; return a + b })()", "xx" },
    };
    expectAll(cases, std::size(cases));
}

// A jump that lands on a Jump record (the end of an if that closes a
// `while (1)` body, a `continue` in a `for (;;)`) goes where that Jump goes:
// the loops give the results they gave, labelled ones too, and no jump of
// the code names a Jump record as its target.
TEST_F(ScriptExecution, JumpsOntoAJumpGoWhereItGoes)
{
    EXPECT_EQ(run("function spin(n) { var i = 0, s = 0; while (1) { i = i + 1 | 0; if ((i & 1) == 0) { s = s + i | 0 }"
                  " else if (i > n) break } return s } function down(i) { var k = 0; for (;;) { i = i - 1 | 0; k++;"
                  " if ((i | 0) != 2) continue; break } return k } function nest(n) { var s = ''; outer: while (1) {"
                  " n = n - 1 | 0; if ((n | 0) < 0) break; for (var j = 0; j < 4; j++) { if (j == n) continue outer;"
                  " if (j == 3) break outer; s += j } } return s } [spin(0), spin(9), down(3), down(7), nest(0), nest(3),"
                  " nest(9)].join()"),
        "0,30,1,5,,010,012");
    for (const char* name : { "spin", "down" }) {
        std::string code = functionDump(name);
        for (size_t at = code.find("target=@"); at != std::string::npos; at = code.find("target=@", at + 1)) {
            size_t position = std::stoul(code.substr(at + 8));
            char label[16];
            snprintf(label, sizeof label, "\n%04zu ", position);
            size_t line = code.find(label);
            ASSERT_NE(line, std::string::npos) << position << "\n" << code;
            EXPECT_NE(code.compare(line + strlen(label), 12, "Jump target="), 0) << position << "\n" << code;
        }
    }
}

// An equality jump right before a Jump record (a loop left by `break`, or
// taken again by `continue`) goes straight to that Jump's target when it
// does not jump itself; a jump to the Jump record still runs it.
TEST_F(ScriptExecution, EqualityJumpsBeforeAJumpGoOnAtItsTarget)
{
    EXPECT_EQ(run("function brk(n) { var i = 0, s = 0; while (1) { s = s + i | 0; i = i + 1 | 0; if ((i | 0) == (n | 0)) break }"
                  " return s } function cont(n) { var i = n, k = 0; for (;;) { i = i - 1 | 0; k++; if ((i | 0) != 2) continue;"
                  " break } return k } [brk(1), brk(10), cont(5), cont(3), cont(7)].join()"),
        "0,45,3,1,5");
    EXPECT_NE(functionDump("brk").find("elseJump=1"), std::string::npos) << functionDump("brk");

    static const Case cases[] = {
        { "function lp(a, b) { var n = 0; do { n++; if (n === 4) break; if (a == b) continue; n += 10 } while (n < 30); return n }"
          " lp(1, 1) + ',' + lp(1, '1') + ',' + lp(1, 2) + ',' + lp(null, undefined)",
            "4,4,33,4" },
        { "function wh(x) { var s = ''; while (x != null) { s += x.v; x = x.next } return s }"
          " wh({ v: 'a', next: { v: 'b', next: null } }) + wh(undefined)",
            "ab" },
    };
    expectAll(cases, std::size(cases));
}

// A shift or bitwise record and the record after it (`(n << 2) + 1`,
// `n << 24 >> 24`, `(n & 255) << 3`, `(n | 0) == 7`, `(n >> 1) != 3`) run in
// one step: the first on any operands, as alone (ToInt32 of doubles,
// strings, booleans, undefined, valueOf), then the second, which reads
// what the first wrote and what its valueOf changed; a sum past the int32
// range, operands other than int32 and BigInts take the second's own way.
TEST_F(ScriptExecution, IntegerOperationPairsRunInOrder)
{
    EXPECT_EQ(run("function h(n) { var a = (n << 2) + 1, b = n << 24 >> 24, c = (n & 255) << 3, s = 0;"
                  " if ((n | 0) == 7) s = 1; if ((n >> 1) != 3) s += 2; return [a, b, c, s].join() }"
                  " h(7) + ';' + h(200) + ';' + h(-1) + ';' + h(6.9) + ';' + h('7') + ';' + h(4294967303) + ';'"
                  " + h(NaN) + ';' + h(undefined) + ';' + h(true)"),
        "29,7,56,1;801,-56,1600,2;-3,-1,2040,2;25,6,48,0;29,7,56,1;29,7,56,1;1,0,0,2;1,0,0,2;5,1,8,2");
    std::string code = functionDump("h");
    for (const char* fused : { "ShiftLeftThenAdd", "ShiftLeftThenShiftRightSigned", "BitwiseAndThenShiftLeft",
             "BitwiseOrThenJumpOnEquality", "ShiftRightSignedThenJumpOnEquality" })
        EXPECT_NE(code.find(fused), std::string::npos) << fused << "\n" << code;

    static const Case cases[] = {
        // Shift counts modulo 32, sums past the int32 range either way.
        { "function sh(x, k) { return (x << k) + (x << k >> k) }"
          " [sh(1, 33), sh(1, 32), sh(1, 31), sh(3, -1), sh(1 << 30, 1), sh(0x40000000, 0)].join()",
            "3,2,-2147483649,-2147483649,-3221225472,2147483648" },
        { "function ov(x, y) { return (x << 1) + y }"
          " [ov(1 << 30, 1 << 30), ov(-(1 << 30), -(1 << 30) - 1), ov(1, 0.5), ov(1, '2'), ov(1, null),"
          " ov(2, { valueOf() { return 3 } })].join()",
            "-1073741824,-3221225473,2.5,22,2,7" },
        { "function bad(x) { try { return (x << 1) + 1n } catch (e) { return e.name } } bad(1) + ',' + bad(1n)",
            "TypeError,TypeError" },
        // The sum reads the variable the shift's valueOf wrote.
        { "function upd() { var y = 2, o = { valueOf() { y = 0.5; return 3 } }; return (o << 1) + y } upd()", "6.5" },
        // Loose and strict equality of the int32 result with every kind.
        { "function eq(x, y) { if ((x | 0) == y) return 'eq'; return 'ne' }"
          " [eq(3, 3), eq(3.7, 3), eq(3, 3.5), eq(0, -0), eq(3, '3'), eq(3, NaN), eq(NaN, 0),"
          " eq(3, { valueOf() { return 3 } }), eq(1, null), eq(0, null), eq(0, undefined), eq(-1, 4294967295)].join()",
            "eq,eq,ne,eq,eq,ne,eq,eq,ne,ne,ne,ne" },
        { "function seq(x, y) { if ((x >> 1) === y) return 'eq'; return 'ne' } [seq(6, 3), seq(6, '3'), seq(-8, -4), seq(7, 3.5)].join()",
            "eq,ne,eq,ne" },
        // Backward jumps of loops.
        { "function cnt(x) { var n = 0; do { n++ } while ((x = x >> 1) != 0); return n } [cnt(1), cnt(255), cnt(-1 >>> 1), cnt(0)].join()",
            "1,8,31,1" },
        { "function loopEq(n) { var i = 0, s = 0; while ((i | 0) != n) { s += i; i = i + 1 | 0 } return s } loopEq(10) + ',' + loopEq(0)",
            "45,0" },
        { "function mix(x) { return (x & 15) << 28 } [mix(1), mix(8), mix(15), mix(-1), mix('12'), mix(2.5)].join()",
            "268435456,-2147483648,-268435456,-268435456,-1073741824,536870912" },
    };
    expectAll(cases, std::size(cases));

    // Three in a row: `x << 24 >> 24 == y` and `((m & 7) << 29) + b`.
    EXPECT_EQ(run("function sx(x, y) { if ((x << 24 >> 24) == y) return 'eq'; return 'ne' }"
                  " [sx(200, -56), sx(200, 200), sx(-1, -1), sx(255, '-1'), sx(1.5, 1), sx(0, -0), sx(0, null), sx('300', 44),"
                  " sx(undefined, 0), sx({ valueOf() { return 129 } }, -127)].join()"),
        "eq,ne,eq,eq,eq,eq,ne,eq,eq,eq");
    EXPECT_NE(functionDump("sx").find("ShiftLeftThenShiftRightSignedThenJumpOnEquality"), std::string::npos)
        << functionDump("sx");
    EXPECT_EQ(run("function ix(m, b) { return ((m & 7) << 29) + b }"
                  " [ix(1, 0), ix(3, 1), ix(4, -1), ix(7, -536870913), ix(5, 0.5), ix(2, 'x'), ix('6', 1), ix(-1, 2147483647)].join()"),
        "536870912,1610612737,-2147483649,-1073741825,-1610612735.5,1073741824x,-1073741823,1610612735");
    EXPECT_NE(functionDump("ix").find("BitwiseAndThenShiftLeftThenAdd"), std::string::npos) << functionDump("ix");
    // `d = x - y | 0; if ((d | 0) == 0)`: differences that wrap, doubles,
    // strings, NaN, valueOf, BigInts (whose `| 0` throws), and a loop's
    // backward jump.
    EXPECT_EQ(run("function dz(x, y) { var d = x - y | 0; if ((d | 0) == 0) return 'z'; return 'n' }"
                  " function dz2(x, y, z) { var n = 0, d; while ((d = x - y | 0, d | 0) != z) { x = x - 1 | 0; n++ } return n }"
                  " var s = [dz(3, 3), dz(3, 2), dz(2147483647, -1), dz(-2147483648, 1), dz(4294967296, 0), dz(3.5, 0.5),"
                  " dz(0.5, 0), dz('4', 4), dz(NaN, 1), dz({ valueOf() { return 9 } }, 9)].join();"
                  " try { dz(1n, 1n) } catch (e) { s += ';' + e.name } s + ';' + dz2(10, 2, 3) + ',' + dz2(5, 5, 0)"),
        "z,n,n,n,z,n,z,z,z,z;TypeError;5,0");
    EXPECT_NE(functionDump("dz").find("SubtractToInt32ThenBitwiseOrThenJumpOnEquality"), std::string::npos)
        << functionDump("dz");
}

// Two literals loaded in a row run in one step; a jump to the second (the
// start of an else branch) loads it alone.
TEST_F(ScriptExecution, LiteralsInARowLoadInOneStep)
{
    EXPECT_EQ(run("function lits(c) { var a, b; if (c) { a = 1; b = 'two' } else { a = null; b = 2.5 } var d = 7, e = -3;"
                  " return [a, b, d, e].join() } lits(true) + ';' + lits(false)"),
        "1,two,7,-3;,2.5,7,-3");
    EXPECT_NE(functionDump("lits").find("LoadLiteralPair"), std::string::npos) << functionDump("lits");
    // A literal before the jump at the end of a branch loads it, then jumps.
    EXPECT_EQ(run("function pick(c) { var r; if (c) r = 'a'; else r = 2; return r }"
                  " function last(n) { var r = 0; while (n-- > 0) { if (n & 1) { r = 1.5; continue } r = r + n } return r }"
                  " pick(1) + pick(0) + ',' + last(0) + ',' + last(5)"),
        "a2,0,1.5");
    EXPECT_NE(functionDump("pick").find("LoadLiteralThenJump"), std::string::npos) << functionDump("pick");
}

// Unsigned relations (`(x >>> 0) < (y >>> 0)` either way round, with and
// without equality), a closure's name read and the sum it starts
// (`base + i | 0`, `base + i`), and a copy and the jump after it (the end of
// an if's first branch) run in one step, with the results they give alone:
// `>>> 0` of negative numbers past INT32_MAX, NaN, strings, valueOf; sums
// that wrap, overflow, concatenate, or read a name not yet assigned. With a
// variable on the right (`u`) both shifts go into the jump record; with a
// let there (`up`, left to the records of each shift) the left shift runs
// with the jump after it.
TEST_F(ScriptExecution, NameReadsUnsignedRelationsAndCopiesPairedWithTheRecordAfter)
{
    EXPECT_EQ(run("function u(x, y) { var s = ''; if ((x >>> 0) < (y >>> 0)) s += 'a'; if ((x >>> 0) <= (y >>> 0)) s += 'b';"
                  " if ((y >>> 0) > (x >>> 0)) s += 'c'; if ((y >>> 0) >= (x >>> 0)) s += 'd'; return s || '-' }"
                  " function up(x, v) { let y = v; var s = ''; if ((x >>> 0) < (y >>> 0)) s += 'a';"
                  " if ((x >>> 0) <= (y >>> 0)) s += 'b'; return s || '-' }"
                  " var ins = [[1, 2], [2, 1], [2, 2], [-1, 1], [1, -1], [-1, -1], [-2, -1], [2.5, 3], ['7', 8], [NaN, 0],"
                  " [4294967296, 1], [{ valueOf() { return 3 } }, 4]];"
                  " ins.map(p => u(p[0], p[1])).join() + ';' + ins.map(p => up(p[0], p[1])).join()"),
        "abcd,-,bd,-,abcd,bd,abcd,abcd,abcd,bd,abcd,abcd;ab,-,b,-,ab,b,ab,ab,ab,b,ab,ab");
    EXPECT_NE(functionDump("u").find("JumpIfNotRelationOfUint32s"), std::string::npos) << functionDump("u");
    EXPECT_EQ(functionDump("u").find("ShiftRightUnsigned"), std::string::npos) << functionDump("u");
    EXPECT_NE(functionDump("up").find("ShiftRightUnsignedThenJumpIfNotRelationToUint32"), std::string::npos)
        << functionDump("up");

    EXPECT_EQ(run("var f, g, set; function mk(b) { var base = b; f = function (i) { return base + i | 0 };"
                  " g = function (i) { return base + i }; set = function (v) { base = v } }"
                  " mk(5); var s = [f(1), g(1), f(0.5), g(0.5), g('x')].join(); mk(2147483647); s += ';' + f(1) + ',' + g(1);"
                  " set('5'); s += ';' + f(1) + ',' + g(1); set({ valueOf() { return 40 } }); s += ';' + f(2) + ',' + g(2);"
                  " set(undefined); s + ';' + f(1) + ',' + g(1)"),
        "6,6,5,5.5,5x;-2147483648,2147483648;51,51;42,42;0,NaN");
    EXPECT_NE(functionDump("f").find("LoadFromEnvironmentThenAddToInt32"), std::string::npos) << functionDump("f");
    EXPECT_NE(functionDump("g").find("LoadFromEnvironmentThenAdd "), std::string::npos) << functionDump("g");

    EXPECT_EQ(run("function sel(c, x, y) { var r; if (c) r = x; else r = y; return r }"
                  " function cnt(n) { var i = 0, j = 0, k; while (i < n) { k = i; i = i + 1; if (k & 1) continue; j = j + k }"
                  " return j + ',' + k } sel(1, 'x', 'y') + sel(0, 'x', 'y') + ',' + cnt(10) + ',' + cnt(0)"),
        "xy,20,9,0,undefined");
    EXPECT_NE(functionDump("sel").find("MoveThenJump"), std::string::npos) << functionDump("sel");
    // An instanceof test before a jump on its answer, either way: pairs and
    // values of other kinds, a constructor the loop does not test itself
    // (a bound one, a class with Symbol.hasInstance), a throwing test, and
    // answers kept in variables.
    EXPECT_EQ(run("function P(a, b) { this.car = a; this.cdr = b } var B = P.bind(null);"
                  " class H { static [Symbol.hasInstance](v) { return v === 5 } } function S() {} S.prototype = 5;"
                  " function len(l, C) { var n = 0; while (l instanceof C) { n++; l = l.cdr } return n }"
                  " function kind(x, C) { if (!(x instanceof C)) return 'n'; return 'y' }"
                  " function kept(x) { var t; if (t = x instanceof P) return 'k' + t; return 'd' + t }"
                  " function again(l) { var n = 0, t; do { n++; t = l instanceof P; l = l && l.cdr } while (t); return n }"
                  " var l = null; for (var i = 0; i < 4; i++) l = new P(i, l); var r = [];"
                  " for (var k = 0; k < 2; k++) { r.push(len(l, P), len(l, B), len(5, H), kind(l, P), kind(5, P), kind('s', P),"
                  " kind(null, P), kind(5, H), kind(l, H), kind(l, B), kept(l), kept(1), again(l));"
                  " try { kind({}, S) } catch (e) { r.push(e.name) } } r.join()"),
        "4,4,1,y,n,n,n,y,n,y,ktrue,dfalse,5,TypeError,4,4,1,y,n,n,n,y,n,y,ktrue,dfalse,5,TypeError");
    EXPECT_NE(functionDump("len").find("TestInstanceOfThenJumpIf"), std::string::npos) << functionDump("len");
    EXPECT_NE(functionDump("kind").find("TestInstanceOfThenJumpIf"), std::string::npos) << functionDump("kind");
    EXPECT_EQ(run("function late() { var r = read(); var v = 1; function read() { return v + 1 | 0 } return r + ',' + read() } late()"),
        "0,2");
}

// Names of enclosing functions and blocks read and written where the
// record keeps the binding's place: each environment reads its own
// bindings (closures of a loop, calls that reuse a frame, generators), and
// eval, delete and with, which add, move or hide bindings, are seen.
TEST_F(ScriptExecution, EnclosingNamesReadTheirOwnEnvironmentsBinding)
{
    static const Case cases[] = {
        // One closure per round of a let loop, each with its own i.
        { "var fs = []; for (let i = 0; i < 3; i++) fs.push(() => i); fs.map(f => f()).join()", "0,1,2" },
        { "var fs = []; for (let i = 0; i < 3; i++) fs.push(() => ++i * 10); fs.map(f => f() + f()).join()",
          "30,50,70" },
        // Sites shared by closures of different calls, taken in turns.
        { "function make(v) { return { get() { return v }, set(x) { v = x } } }"
          " var a = make(1), b = make(2), r = ''; for (var k = 0; k < 3; k++) { r += a.get() + '' + b.get(); a.set(k + 5) }"
          " r + b.get()",
          "1252622" },
        // A call's frame used again by the next call of the same function.
        { "function f(v) { return (function () { return v })() } var r = ''; for (var k = 0; k < 4; k++) r += f(k); r",
          "0123" },
        { "function f(v) { var g = function () { v = v * 2; return v }; g(); return g() } [f(1), f(3), f(5)].join()",
          "4,12,20" },
        // A generator's environment across its pauses, written from outside.
        { "(function () { var n = 1; function* g() { while (true) yield n } var it = g(), r = '';"
          " for (var k = 0; k < 3; k++) { r += it.next().value; n += 10 } return r })()",
          "11121" },
        // eval adding bindings (enough to move them all) beside one a closure keeps.
        { "(function () { var a = 1; var g = function () { return a++ }; var r = '' + g();"
          " for (var k = 0; k < 40; k++) eval('var v' + k + ' = k'); r += g(); a = 100; r += g();"
          " eval('var a2 = 7'); return r + g() + v39 })()",
          "1210010139" },
        // delete taking out a binding before the one a closure keeps.
        { "(function () { eval('var d = 1, e = 2'); var g = function () { return e };"
          " var r = '' + g(); delete d; r += g(); e = 5; return r + g() + typeof d })()",
          "225undefined" },
        // with putting an object in front of a closure's binding.
        { "(function () { var x = 'outer'; var o = {}; var r = ''; with (o) { var g = function () { return x } }"
          " r += g(); o.x = 'object'; r += g(); delete o.x; return r + g() })()",
          "outerobjectouter" },
        // The dead zone and constants, on every read and write, not once.
        { "(function () { function g() { return n } var r = ''; for (var k = 0; k < 2; k++) try { g() } catch (e) { r += e.name[0] }"
          " let n = 4; return r + g() + g() })()",
          "RR44" },
        { "(function () { const c = 1; function set() { c = 2 } var r = '';"
          " for (var k = 0; k < 2; k++) try { set() } catch (e) { r += e.name[0] } return r + c })()",
          "TT1" },
        { "var f = function self() { self = 0; return typeof self }; f() + f()", "functionfunction" },
    };
    expectAll(cases, std::size(cases));
}

// `object[key] = name` and `object.name = literal` as statements of a
// function write the value from its own register, with no copy: the key is
// still converted after the value is read, and setters, frozen objects and
// the assignment's value used elsewhere behave as before.
TEST_F(ScriptExecution, MemberStoresOfANameOrALiteralWriteItInPlace)
{
    EXPECT_EQ(run("function fill(a, v) { a[v] = v; a.last = 0 } var a = []; fill(a, 2); a.join() + a.last"), ",,20");
    std::string code = functionDump("fill");
    EXPECT_EQ(code.find("Move"), std::string::npos) << code;

    static const Case cases[] = {
        { "(function () { var a = [0, 0, 0], i = 0; a[++i] = i; a[i++] = i; a[i] = 7; return a.join() + i })()", "0,2,72" },
        { "(function () { var o = {}, v = 1; o.x = v; o[v] = v; o.y = 2.5; o[v + 1] = 'lit'; return JSON.stringify(o) })()",
          "{\"1\":1,\"2\":\"lit\",\"x\":1,\"y\":2.5}" },
        // The key's conversion runs after the value is read.
        { "(function () { var o = {}, i = 1; var k = { toString() { i = 9; return 'k' } }; o[k] = i; return o.k + ',' + i })()",
          "1,9" },
        { "(function () { var o = {}, v = 3; try { o[{ toString() { throw 'no' } }] = v } catch (e) { return e + v + Object.keys(o).length } })()",
          "no30" },
        { "(function () { var got; var o = { set x(v) { got = v } }, v = 4; o.x = v; return got })()", "4" },
        { "(function () { 'use strict'; var o = Object.freeze({ x: 1 }), v = 2; try { o.x = v; return 'no' } catch (e) { return e.name } })()",
          "TypeError" },
        { "(function () { var a = [], v = 5; var r = (a[0] = v); return r + a[0] })()", "10" },
        { "(function () { var t = new Int8Array(2), v = 300; t[1] = v; t[0] = 0.5; return t.join() })()", "0,44" },
    };
    expectAll(cases, std::size(cases));
}

// `a >>> b` of int32 registers of either sign: the uint32 value, an int32
// up to INT32_MAX and a double past it, alone and deciding a jump.
TEST_F(ScriptExecution, UnsignedShiftsOfInt32sOfEitherSignGiveTheUint32Value)
{
    const std::string prefix = "var vals = [0, 1, -1, -8, 2147483647, -2147483648, 31, 32, -33], out = [];"
                               " function each(f) { for (var a of vals) for (var b of vals) out.push(f(a, b)) } ";
    static const Case cases[] = {
        { "each(function (a, b) { return a >>> b }); out.join()",
          "0,0,0,0,0,0,0,0,0,1,0,0,0,0,1,0,1,0,4294967295,2147483647,1,255,1,4294967295,1,4294967295,1,"
          "4294967288,2147483644,1,255,1,4294967288,1,4294967288,1,2147483647,1073741823,0,127,0,2147483647,0,"
          "2147483647,0,2147483648,1073741824,1,128,1,2147483648,1,2147483648,1,31,15,0,0,0,31,0,31,0,32,16,0,0,0,"
          "32,0,32,0,4294967263,2147483631,1,255,1,4294967263,1,4294967263,1" },
        { "each(function (a, b) { var n = 0; if ((a >>> b) < 2147483648) n += 1; if ((a >>> b) <= 4294967295) n += 2;"
          " return n }); out.join('')",
          "333333333333333333233332323233332323333333333233332323333333333333333333233332323" },
    };
    expectAll(prefix, cases, std::size(cases));
}

// `x < y >>> 0` (and <=, >, >=) deciding a jump does the shift in the jump
// record: over int32, uint32-sized, fractional, NaN, -0 and non-number
// operands it decides as the comparison of the values does, the shift's
// conversion coming after both operands are evaluated and before the
// comparison's own, and a BigInt still throws.
TEST_F(ScriptExecution, JumpsOnAComparisonWithAnUnsignedShiftDecideAsTheValue)
{
    EXPECT_EQ(run("function decide(a, b) { var r = '';"
                  " if (a >>> 0 < b >>> 0) r += 'L'; if (a >>> 0 <= b >>> 0) r += 'E';"
                  " if (a >>> 0 > b >>> 0) r += 'G'; if (a >>> 0 >= b >>> 0) r += 'H';"
                  " if (a < b >>> 0) r += 'M'; if (a >= b >>> 0) r += 'N'; while (a > b >>> 0) { r += 'W'; break }"
                  " return r }"
                  "function value(a, b) { var r = '', t;"
                  " t = a >>> 0 < b >>> 0; if (t) r += 'L'; t = a >>> 0 <= b >>> 0; if (t) r += 'E';"
                  " t = a >>> 0 > b >>> 0; if (t) r += 'G'; t = a >>> 0 >= b >>> 0; if (t) r += 'H';"
                  " t = a < b >>> 0; if (t) r += 'M'; t = a >= b >>> 0; if (t) r += 'N'; t = a > b >>> 0; if (t) r += 'W';"
                  " return r }"
                  "var vals = [0, -1, 1, 2147483647, -2147483648, 4294967295, 4294967296, 0.5, -0.5, NaN, -0, Infinity,"
                  " '7', '-3', null, undefined, true, { valueOf() { return -2 } }];"
                  "var wrong = []; for (var a of vals) for (var b of vals) if (decide(a, b) !== value(a, b)) wrong.push(a + ' ' + b);"
                  "wrong.join() || 'none'"),
        "none");
    std::string code = functionDump("decide");
    EXPECT_NE(code.find("JumpIfNotRelationToUint32"), std::string::npos) << code;
    EXPECT_NE(code.find("JumpIfNotRelationOfUint32s"), std::string::npos) << code;
    // A negated test jumps when the relation holds.
    EXPECT_EQ(run("function neg(a, b) { var r = ''; if (!((a >>> 0) < (b >>> 0))) r += 'N';"
                  " if (!((a >>> 0) >= (b >>> 0))) r += 'L'; return r }"
                  " [neg(1, 2), neg(2, 1), neg(-1, 1), neg(1, -1), neg(3, 3), neg(4294967296, 0.5)].join()"),
        "L,N,N,L,N,N");
    EXPECT_NE(functionDump("neg").find("JumpIfRelationOfUint32s"), std::string::npos) << functionDump("neg");

    static const Case cases[] = {
        { "(function () { var log = ''; function o(n, v) { return { valueOf() { log += n; return v } } }"
          " var x = o('x', 1), c = 0; while (x < o('y', 3) >>> 0) { if (++c > 2) break } return c + log })()",
          "3yxyxyx" },
        // Both shifted: the left operand is converted first, and what its
        // valueOf writes (through the arguments object) the right one reads.
        { "(function (x, y) { var log = ''; x = { valueOf() { log += 'x'; return 7 } };"
          " y = { valueOf() { log += 'y'; return 9 } }; if ((x >>> 0) < (y >>> 0)) log += 'T'; return log })()",
          "xyT" },
        { "(function (x, y) { var a = arguments; a[0] = { valueOf() { a[1] = 5; return 3 } };"
          " return ((x >>> 0) < (y >>> 0)) + ',' + y })(0, 1)",
          "true,5" },
        { "(function (x, y) { try { if ((x >>> 0) < (y >>> 0)) return 'no' } catch (e) { return e.name } })(1, 2n)",
          "TypeError" },
        { "(function (x, y) { var c = 0; do c++; while (x++ < y >>> 0 && c < 9); return c })(0, -4294967293)", "4" },
        { "(function (y) { try { if (1 < y >>> 0) return 'no' } catch (e) { return e.name } })(2n)", "TypeError" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ScriptExecution, GlobalsPersistAcrossScriptsOfOneRealm)
{
    EXPECT_EQ(runAll({ "var g = 2; let l = 3", "g * l" }), "6");
    EXPECT_EQ(runAll({ "typeof g + typeof l" }), "numbernumber");
    EXPECT_EQ(runAll({ "g = 10", "g + l" }), "13");
}

// A global accessor read by name is remembered by its slot: a read sees the
// getter that is there now, a data property or a lexical declaration that
// takes the name, and runs the getter with the global object as this.
TEST_F(ScriptExecution, GlobalAccessorReadsFollowRedefinitionAndShadowing)
{
    EXPECT_EQ(runAll({ "Object.defineProperty(this, 'g', { get() { return this === globalThis ? 1 : -1; },"
                       " configurable: true });"
                       "function read() { return g; }"
                       "var seen = [read(), read(), read()];"
                       "Object.defineProperty(this, 'g', { get() { return 2; }, configurable: true });"
                       "seen.push(read(), read());"
                       "Object.defineProperty(this, 'g', { value: 3, writable: true, configurable: true });"
                       "seen.push(read());"
                       "Object.defineProperty(this, 'g', { get() { return 4; }, configurable: true });"
                       "seen.push(read(), read());"
                       "g = 5; seen.push(read());"
                       "delete this.g; seen.push(typeof g);"
                       "Object.defineProperty(this, 'h', { get() { return 'h'; }, configurable: true });"
                       "function readH() { return h; } seen.push(readH(), readH()); seen.join()",
                  "let h = 'lexical'; seen.push(readH()); seen.join()" }),
        "1,1,1,2,2,3,4,4,4,undefined,h,h,lexical");
}

// The parser keeps the atoms of names it read in one cache for all the
// parses of a VM, by a hash of a name's ends and length: names alike there
// (and 8-bit names of all lengths) stay apart within a script and from one
// parse to the next.
TEST_F(ScriptExecution, NamesAlikeAtBothEndsStayApart)
{
    static const Case cases[] = {
        { "var abcd1wxyz = 1, abcd2wxyz = 2; abcd1wxyz + ',' + abcd2wxyz", "1,2" },
        { "var pqrsAtuvw = 'a'; function f() { var pqrsBtuvw = 'b'; return pqrsAtuvw + pqrsBtuvw }"
          " eval('var pqrsCtuvw = f(); pqrsCtuvw + pqrsAtuvw')",
          "aba" },
        { "var a = 1, b = 2, ab = 3, ba = 4, abc = 5, \xC2\xB5 = 6; [a, b, ab, ba, abc, \\u00B5].join()", "1,2,3,4,5,6" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ScriptExecution, Errors)
{
    struct ErrorCase {
        std::vector<std::string> sources;
        const char* expected;
    };
    const ErrorCase cases[] = {
        { { "let x;", "var x;" }, "SyntaxError: Identifier 'x' has already been declared" },
        { { "const x2 = 1;", "let x2;" }, "SyntaxError: Identifier 'x2' has already been declared" },
        { { "var v;", "let v;" }, "SyntaxError: redeclaration of non-configurable global property v" },
        { { "let undefined" }, "SyntaxError: redeclaration of non-configurable global property undefined" },
        { { "isNaN(y); let y" }, "ReferenceError: Cannot access 'y' before initialization" },
        { { "const c = 1; c = 2" }, "TypeError: Assignment to constant variable 'c'" },
        { { "typeof later; let later" }, "ReferenceError: Cannot access 'later' before initialization" },
        { { "let early;", "const late = 1;", "typeof late; late = 2" }, "TypeError: Assignment to constant variable 'late'" },
        { { "{ z; let z = 1; }" }, "ReferenceError: Cannot access 'z' before initialization" },
        { { "{ z = 2; let z = 1; }" }, "ReferenceError: Cannot access 'z' before initialization" },
        { { "{ const k = 1; k++; }" }, "TypeError: Assignment to constant variable 'k'" },
        { { "nowhere + 1" }, "ReferenceError: nowhere is not defined" },
        { { "'use strict'; nowhere = 1" }, "ReferenceError: nowhere is not defined" },
        { { "throw 1 + 2" }, "Error: (not an error)" },
        { { "1 +" }, "SyntaxError: Unexpected end of input " },
        { { "'use strict'; NaN = 1" }, "TypeError: Cannot modify non-writable property 'NaN'" },
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(runAll(c.sources), c.expected) << c.sources.back();
}

TEST_F(ScriptExecution, RedeclarationErrorsComeBeforeAnyCodeRuns)
{
    EXPECT_EQ(runAll({ "let x;", "var before = 1; var x;" }), "SyntaxError: Identifier 'x' has already been declared");
    EXPECT_EQ(run("before"), "ReferenceError: before is not defined");
}

// A declared function replaces a configurable global property with a
// writable, enumerable one (configurable only when eval code declared it);
// a non-configurable one keeps its attributes and takes the value.
TEST_F(ScriptExecution, FunctionDeclarationsRedefineConfigurableGlobals)
{
    auto describe = [](const char* name) {
        return std::string("var d = Object.getOwnPropertyDescriptor(this, '") + name
            + "'); [d.writable, d.enumerable, d.configurable, typeof d.value].join()";
    };
    EXPECT_EQ(runAll({ "Object.defineProperty(this, 'f', {value: 1, configurable: true})", "function f() {}", describe("f") }),
        "true,true,false,function");
    EXPECT_EQ(runAll({ "Object.defineProperty(this, 'g', {value: 1, configurable: true})", "(0, eval)('function g() {}')",
                  describe("g") }),
        "true,true,true,function");
    EXPECT_EQ(runAll({ "Object.defineProperty(this, 'h', {value: 1, writable: true, enumerable: true})",
                  "eval('function h() {}')", describe("h") }),
        "true,true,false,function");
}

// Functions made by sloppy indirect eval read the names the eval code does
// not declare lexically as globals, and its lexical names, closures and
// names a direct eval adds from their own records.
TEST_F(ScriptExecution, FunctionsOfIndirectEvalFindEveryNameWhereItLives)
{
    struct EvalCase {
        std::vector<std::string> sources;
        const char* expected;
    };
    const EvalCase cases[] = {
        { { "(0, eval)('var ev1 = 1; function ev1f() { ev1 = ev1 + 1; return ev1; }')", "ev1f() + ',' + ev1" }, "2,2" },
        { { "var ev2 = 'global'", "(0, eval)('let ev2 = \\'eval\\'; function ev2f() { return ev2; }')", "ev2f() + ev2" },
            "evalglobal" },
        { { "(0, eval)('{ let ev3 = 1; var ev3f = function () { return ev3; }; }')", "ev3f()" }, "1" },
        { { "(0, eval)('var ev4 = 1; function ev4f() { return ev4; }')", "ev4f(); delete ev4",
              "try { ev4f() } catch (e) { e.name }" },
            "ReferenceError" },
        { { "(0, eval)('function ev5f() { return typeof ev5; }')", "let ev5 = 1", "ev5f()" }, "number" },
        { { "var ev6f = (0, eval)(\"'use strict'; var ev6 = 'own'; (function () { return ev6; })\")", "ev6f() + typeof ev6" },
            "ownundefined" },
        { { "(0, eval)('function ev7f() { var c = 0; return function () { return ++c; }; }')", "var ev7 = ev7f(); ev7(); ev7()" },
            "2" },
        { { "(0, eval)('var ev8 = 1; function ev8f() { eval(\"var ev8 = 2\"); return ev8; }')", "ev8f() + ev8" }, "3" },
        { { "(0, eval)('function ev9f() { ev9 = 9; return ev9; }')", "ev9f() + ev9" }, "18" },
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(runAll(c.sources), c.expected) << c.sources.front();
}

// Direct eval of the same text from the same code runs the code compiled
// the first time: each run still declares its own vars, functions and
// lexical names, a changed context (a with statement, strictness) compiles
// anew, errors are thrown every time, and template literals make new
// template objects per evaluation.
TEST_F(ScriptExecution, RepeatedDirectEvalRunsItsCodeAfresh)
{
    const Case cases[] = {
        { "function de1(n) { eval('var v = n * 2; function g() { return v; }'); return [v, g]; }"
          "var de1a = de1(1), de1b = de1(2); [de1a[0], de1b[0], de1a[1](), de1b[1](), de1a[1] !== de1b[1]].join()",
            "2,4,2,4,true" },
        { "function de2() { var r = []; for (var i = 0; i < 3; i++) r.push(eval('let t = i; (function () { return t; })'));"
          "return r.map(function (f) { return f(); }).join(); } de2()",
            "0,1,2" },
        { "function de3() { var r = []; for (var i = 0; i < 2; i++) r.push(eval('(s => s)`x`')); return r[0] === r[1]; } de3()",
            "false" },
        { "function de4(i) { try { eval(i ? '1 +' : '2 + 2'); return 'ok'; } catch (e) { return e.name; } }"
          "[de4(0), de4(1), de4(0), de4(1)].join()",
            "ok,SyntaxError,ok,SyntaxError" },
        { "var de5o = { k: 5 }; function de5() { var k = 1, r = ''; for (var i = 0; i < 2; i++) { r += eval('k');"
          "with (de5o) { r += eval('k'); } } return r; } de5()",
            "1515" },
        { "function de6() { 'use strict'; eval('var z = 1'); return typeof z; } de6() + de6()", "undefinedundefined" },
        { "function de7(s) { return eval(s); } [de7('1 + 1'), de7('2 + 2'), de7('1 + ' + '1')].join()", "2,4,2" },
        { "var de8 = 0; for (var i = 0; i < 50; i++) de8 += eval('i & 1'); de8", "25" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// `x++` and `x--` whose old value is used: an int32 away from the bounds is
// stepped at once; the bounds, doubles, conversions (the old value is the
// converted number) and BigInts take the full path; the old value is kept
// when the variable is assigned its own old value. -0 is shown as "-0".
TEST_F(ScriptExecution, PostfixStepsKeepTheOldNumber)
{
    std::string code = dump("var a = 1; var b = a++; var c = a--; c");
    EXPECT_NE(code.find("IncrementKeepOld"), std::string::npos) << code;
    EXPECT_NE(code.find("DecrementKeepOld"), std::string::npos) << code;

    const std::string prefix = "function s(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v) }"
                               " function f(v) { var a = v, b = a++, c = a, d = a--; return [b, c, d, a].map(s).join() } ";
    static const Case cases[] = {
        { "f(5)", "5,6,6,5" },
        { "f(-1)", "-1,0,0,-1" },
        { "f(2147483646)", "2147483646,2147483647,2147483647,2147483646" },
        { "f(2147483647)", "2147483647,2147483648,2147483648,2147483647" },
        { "function g(v) { var a = v, b = a--; return [b, a].join() } [g(-2147483647), g(-2147483648)].join(';')",
          "-2147483647,-2147483648;-2147483648,-2147483649" },
        { "f(-0)", "-0,1,1,0" },
        { "f(1.5)", "1.5,2.5,2.5,1.5" },
        { "f('7')", "7,8,8,7" },
        { "f(null)", "0,1,1,0" },
        { "f(undefined)", "NaN,NaN,NaN,NaN" },
        { "f({ valueOf() { return 3 } })", "3,4,4,3" },
        { "f(2n)", "2,3,3,2" },
        { "function g(v) { var a = v; a = a++; var b = v; b = b--; return a + ',' + b } g(4)", "4,4" },
        { "function g(o) { try { var a = o, b = a++; return 'no' } catch (e) { return e.name + ':' + (a === o) } }"
          " g({ valueOf() { throw new RangeError() } })",
          "RangeError:true" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;
}

// `x op= y` of a local variable computes in the variable's own slot: the old
// value is read before the right side runs, a throw leaves it unchanged, and
// the expression's value is the new one.
TEST_F(ScriptExecution, CompoundAssignmentOfALocal)
{
    const Case cases[] = {
        { "function ca1() { var x = 1, y = 2; x += y; x *= x; x -= 1; x <<= 2; x %= 7; x **= 2; return x; } ca1()", "16" },
        { "function ca2() { var x = 1; var y = (x += 2) * 10; return [x, y].join(); } ca2()", "3,30" },
        { "function ca3() { var x = 1; x += (x = 10, 5); return x; } ca3()", "6" },
        { "function ca4() { var x = 2; x *= x + 1; x += x; return x; } ca4()", "12" },
        { "function ca5() { var x = 1n; try { x += 1; } catch (e) { return typeof x + ':' + x; } } ca5()", "bigint:1" },
        { "function ca6() { var log = [], x = { valueOf() { log.push('x'); return 1; } },"
          " y = { valueOf() { log.push('y'); return 2; } }; x += y; return log.join() + ':' + x; } ca6()",
            "x,y:3" },
        { "function ca7() { var s = 'a', x = 0.5; for (var i = 0; i < 4; i++) { s += i; x += 0.25; } return s + x; } ca7()",
            "a01231.5" },
        { "function ca8() { var x = 1; var f = function () { x = 100; return 1; }; x += f(); return x; } ca8()", "2" },
        { "function ca9() { var x = 6; x /= 4; x |= 8; x >>>= 1; x ^= 1; x &= 7; x >>= 1; return x; } ca9()", "2" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// `f.apply(thisArgument, arguments)` with the caller's own arguments passes
// them on; whatever the apply method is, it gets one arguments object per
// call, the same at every site, and one the code changed keeps the change.
TEST_F(ScriptExecution, ApplyOfTheCallersOwnArguments)
{
    const char* helpers = "function ap0() { return Array.prototype.slice.call(arguments).join(); }";
    const Case cases[] = {
        { "function ap1() { return ap0.apply(this, arguments); } ap1(1, 2, 3) + ':' + ap1()", "1,2,3:" },
        { "var ap2o = { k: 'k', f: function () { return this.k + arguments.length; } };"
          "function ap2() { return ap2o.f.apply(ap2o, arguments); } ap2(1, 2)",
            "k2" },
        { "var AP3 = function () { this.initialize.apply(this, arguments); };"
          "AP3.prototype.initialize = function (a, b) { this.s = a + b; }; new AP3(2, 3).s",
            "5" },
        { "function ap4() { return ap0.apply(null, arguments); } var ap4s = Function.prototype.apply;"
          "Function.prototype.apply = function (t, a) { return Object.prototype.toString.call(a) + a.length + (a.callee === ap4); };"
          "var ap4r = ap4(1, 2); Function.prototype.apply = ap4s; ap4r + ':' + ap4(5)",
            "[object Arguments]2true:5" },
        { "var ap5g = { apply: function (t, l) { return l; } };"
          "function ap5() { var a = ap5g.apply(null, arguments), b = ap5g.apply(null, arguments); return (a === b) + ':' + a[0]; }"
          "ap5(7)",
            "true:7" },
        { "var ap6o = { f: {} }; ap6o.f.apply = Function.prototype.apply;"
          "function ap6() { try { return ap6o.f.apply(null, arguments); } catch (e) { return e.name; } } ap6(1)",
            "TypeError" },
        { "function ap7() { arguments[0] = 9; return ap0.apply(null, arguments); } ap7(1, 2)", "9,2" },
        { "function ap8() { 'use strict'; return (function () { return arguments.length + ':' + (this === undefined); })"
          ".apply(this, arguments); } ap8(1, 2, 3)",
            "3:true" },
        { "function ap9() { try { return ap0.apply(null, arguments); } finally { } } ap9(4, 5)", "4,5" },
        { "function ap10(a) { a = 5; return ap0.apply(null, arguments); } ap10(1, 2)", "5,2" },
        { "function ap11() { var f = () => arguments.length; return ap0.apply(null, arguments) + ':' + f(); } ap11(1, 2)",
            "1,2:2" },
        { "function ap12() { return ap0.apply(null, arguments) + typeof arguments; } ap12(3)", "3object" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(helpers) + c.source), c.expected) << c.source;
}

TEST_F(ScriptExecution, GlobalFunctions)
{
    const Case cases[] = {
        { "parseInt('0x1f')", "31" },
        { "parseInt('  -12px')", "-12" },
        { "parseInt('0x')", "NaN" },
        { "parseInt('11', 2) + parseInt('z', 36)", "38" },
        { "parseInt('10', 37)", "NaN" },
        { "parseInt('10', 1)", "NaN" },
        { "parseInt('0x10', 16) + parseInt('0x10', 10)", "16" },
        { "parseInt('123456789012345678901234567890')", "1.2345678901234568e+29" },
        { "parseFloat('1e999')", "Infinity" },
        { "parseFloat('-1e999')", "-Infinity" },
        { "parseFloat('  .5e-3x')", "0.0005" },
        { "parseFloat('3.14abc')", "3.14" },
        { "parseFloat('1e')", "1" },
        { "parseFloat('-Infinityx')", "-Infinity" },
        { "parseFloat('.')", "NaN" },
        { "parseFloat('')", "NaN" },
        { "isNaN('x') + ',' + isNaN('12')", "true,false" },
        { "isFinite('12') + ',' + isFinite(1 / 0)", "true,false" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

TEST_F(ScriptExecution, ParseFloatReadsTheDecimalPointWhateverTheLocale)
{
    // The conversion does not go through the process locale; a locale with a
    // decimal comma, where installed, must not change the result.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::u16string text = u"2.5";
    EXPECT_EQ(parseFloatPrefix(text.data(), text.size()), 2.5);
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(ScriptExecution, ComparisonsTestingAConditionFuseWithTheirJump)
{
    std::string loop = dump("var a = 1, b = 2; while (a < b) a++;");
    EXPECT_NE(loop.find("JumpIfNotRelation"), std::string::npos) << loop;
    EXPECT_EQ(loop.find("LessThan"), std::string::npos) << loop;
    std::string swapped = dump("var a, b; while (a > b) a++;");
    EXPECT_NE(swapped.find("swapped=1"), std::string::npos) << swapped;
    std::string value = dump("var a, b, x = a < b");
    EXPECT_NE(value.find("LessThan"), std::string::npos) << value;
    std::string equality = dump("var a, b; while (a !== b) a++;");
    EXPECT_NE(equality.find("JumpOnEquality"), std::string::npos) << equality;
    // A loose comparison with null tests the other side alone.
    std::string nullish = dump("var a = {}; while (a != null) a = a.b; if (null == a) a = 1;");
    EXPECT_NE(nullish.find("JumpIfNullish"), std::string::npos) << nullish;
    EXPECT_EQ(nullish.find("JumpOnEquality"), std::string::npos) << nullish;
    EXPECT_EQ(nullish.find("value=null"), std::string::npos) << nullish;
    // So does a strict one, which tests for null alone.
    std::string strict = dump("var a = {}; while (a !== null) a = a.b; if (null === a) a = 1;");
    EXPECT_NE(strict.find("JumpIfNull "), std::string::npos) << strict;
    EXPECT_EQ(strict.find("JumpOnEquality"), std::string::npos) << strict;
    EXPECT_EQ(strict.find("value=null"), std::string::npos) << strict;
    // A negated test jumps the other way on the value itself.
    std::string negated = dump("var a, b; if (!a) b = 1; while (!(a < b)) a++;");
    EXPECT_EQ(negated.find("LogicalNot"), std::string::npos) << negated;
    EXPECT_NE(negated.find("JumpIfTrue"), std::string::npos) << negated;
    EXPECT_NE(negated.find("JumpIfRelation"), std::string::npos) << negated;
}

TEST_F(ScriptExecution, RegisterResidentVariablesAreReadInPlace)
{
    // Block-scoped names live in variable slots (r0..r3 temporaries, then
    // this and the function, then the slots): the addition reads them directly.
    std::string direct = dump("{ let i = 1, s = 2; s + i; }");
    EXPECT_NE(direct.find("Add left=r"), std::string::npos) << direct;
    EXPECT_EQ(direct.find("Move source=r5"), std::string::npos) << direct;
    // An operand that the other one assigns is copied first.
    std::string guarded = dump("{ let x = 5; x + (x = 1); }");
    EXPECT_NE(guarded.find("Move source=r"), std::string::npos) << guarded;
    // A method of `this` is called with the receiver from this's own slot.
    std::string method = dump("this.valueOf(1)");
    EXPECT_NE(method.find("CallMethod"), std::string::npos) << method;
    EXPECT_EQ(method.find("Move"), std::string::npos) << method;
    // A call's result goes straight into the variable it initialises or is
    // assigned to; the old value stays when the call throws. A receiver the
    // arguments assign is copied first.
    EXPECT_EQ(run("function reassigns(o) { return o.m(o = 0) + o } reassigns({ m() { return 'old' } })"), "old0");
    EXPECT_EQ(run("var o = { m(v) { if (!v) throw 0; return v + 1 } };"
                  " function callsInto(o) { var a = o.m(1); a = o.m(a); return a }"
                  " function keeps(o) { var b = 5; try { b = o.m() } catch (e) {} return b }"
                  " callsInto(o) + ':' + keeps(o)"),
        "3:5");
    // Both calls take the parameter's own slot as their receiver.
    std::string calls = functionDump("callsInto");
    std::vector<std::string> receivers;
    for (size_t call = calls.find("receiver="); call != std::string::npos; call = calls.find("receiver=", call + 1))
        receivers.push_back(calls.substr(call + 9, calls.find(' ', call) - call - 9));
    ASSERT_EQ(receivers.size(), 2u) << calls;
    EXPECT_EQ(receivers[0], receivers[1]) << calls;
    EXPECT_EQ(calls.find("dst=" + receivers[0] + "\n"), std::string::npos) << calls;
    for (size_t call = calls.find("CallMethod"); call != std::string::npos; call = calls.find("CallMethod", call + 1)) {
        size_t dst = calls.find(" dst=", call) + 5;
        std::string copy = "source=" + calls.substr(dst, calls.find(' ', dst) - dst) + " ";
        size_t next = calls.find('\n', call) + 1;
        std::string nextRecord = calls.substr(next, calls.find('\n', next) - next);
        EXPECT_FALSE(nextRecord.find("Move") != std::string::npos && nextRecord.find(copy) != std::string::npos) << calls;
    }
}

TEST_F(ScriptExecution, NumbersAreReadFromLiteralSlots)
{
    // Equal numbers share a slot; the slots follow the four temporaries and
    // the two variable slots (this, the function).
    std::string text = dump("var a = 1, b = a + 1 + 2.5");
    EXPECT_EQ(text.find("LoadLiteral"), std::string::npos) << text;
    EXPECT_NE(text.find("StoreGlobal source=r6"), std::string::npos) << text;
    EXPECT_NE(text.find("Add left=r3 right=r6"), std::string::npos) << text;
    EXPECT_NE(text.find("Add left=r2 right=r7"), std::string::npos) << text;
    EXPECT_EQ(run("var n = 0.5 + 0.5 + 1; n + -0 === 2 && 1 / -0"), "-Infinity");
    EXPECT_NE(dump("'text'").find("LoadLiteral"), std::string::npos);
    // A table past the slot limit: numbers after it load as literals, and
    // repeated ones still find their slots.
    std::string table = "var t = [";
    for (int i = 0; i < 5000; i++)
        table += std::to_string(i) + ".5,";
    table += "7.5, 4999.5, 0.5]; t[5000] + t[5001] + t[5002] + t.length";
    EXPECT_EQ(run(table), "10010.5");
}

TEST_F(ScriptExecution, StrictAndLooseEquality)
{
    static const Case cases[] = {
        { "var n = NaN; [n === n, n == n, n !== n, 0 === -0, 1 === 1.5 - 0.5, 'a' + 'b' === 'ab'].join()",
          "false,false,true,true,true,true" },
        { "var o = {}; [o === o, o === {}, null == undefined, null === undefined, 1 == '1', 1 === '1', 2n === 2n].join()",
          "true,false,true,false,true,false,true" },
        // The same operators testing conditions inside a function.
        { "(function(x, y){ var r = ''; if (x === x) r += 'a'; if (y === y) r += 'b'; if (y != y) r += 'c';"
          " if (x == 0) r += 'd'; if (x === null) r += 'e'; return r })(-0, NaN)",
          "acd" },
        // undefined and null against each other and against values that are
        // falsy or convert, as values and as jump conditions.
        { "(function(vals){ var r = []; for (var i = 0; i < vals.length; i++) { var v = vals[i];"
          " r.push([v == null, v != undefined, v === null, v !== undefined, null == v].map(Number).join(''));"
          " if (v == null) r.push('j'); if (undefined === v) r.push('u'); if (v !== null) r.push('n') } return r.join() })"
          "([null, undefined, 0, '', false, {}, NaN, 'null'])",
          "10111,j,10001,j,u,n,01010,n,01010,n,01010,n,01010,n,01010,n,01010,n" },
        // Loose tests against null on either side, at the top and the bottom
        // of loops and in conditions, with the other side evaluated once.
        { "(function(vals){ var r = ''; for (var i = 0; i < vals.length; i++) { var v = vals[i];"
          " if (v == null) r += 'a'; if (null != v) r += 'b'; r += v != null ? 'c' : 'd'; r += null == v ? 'e' : 'f' }"
          " var list = { next: { next: { next: undefined } } }, n = 0; for (var p = list; p != null; p = p.next) n++;"
          " var m = 0, q = null; do m++; while (q == null && m < 3); var calls = 0;"
          " function once() { calls++; return undefined } if (once() == null) r += 'g';"
          " return r + n + m + calls })([null, undefined, 0, '', false, NaN, {}, 'null'])",
          "adeadebcfbcfbcfbcfbcfbcfg331" },
        // Strict tests against null on either side, in conditions, loops
        // and conditional values: undefined and the falsy values are no null.
        { "(function(vals){ var r = ''; for (var i = 0; i < vals.length; i++) { var v = vals[i];"
          " if (v === null) r += 'a'; if (null !== v) r += 'b'; r += v !== null ? 'c' : 'd'; r += null === v ? 'e' : 'f';"
          " while (v !== null) { r += 'w'; v = null } }"
          " var list = { next: { next: null } }, n = 0; for (var p = list; p !== null; p = p.next) n++;"
          " function f() { return null } var c = 0; do c++; while (f() === null && c < 3); return r + n + c })"
          "([null, undefined, 0, '', false, NaN, {}, 'null'])",
          "adebcfwbcfwbcfwbcfwbcfwbcfwbcfw23" },
        // Negated tests of values of every truthiness and of comparisons
        // (a NaN relation is false, so its negation holds).
        { "(function(vals){ var r = ''; for (var i = 0; i < vals.length; i++) { var v = vals[i];"
          " if (!v) r += 'a'; if (!!v) r += 'b'; if (!(v == null)) r += 'c'; if (!(v < 1)) r += 'd';"
          " var n = 0; while (!(n >= 2)) n++; r += n } return r })([0, 1, NaN, '', 'x', null, undefined, {}, 2])",
          "ac2bcd2acd2ac2bcd2a2ad2bcd2bcd2" },
        // Every pair of kinds, equal and different: strings and BigInts
        // made apart compare their contents, objects and symbols their
        // identity, and loose equality converts the rest.
        { "(function(vals){ var r = []; for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) {"
          " var a = vals[i], b = vals[j], k = 0; if (a === b) k |= 1; if (a == b) k |= 2; k |= (a !== b) << 2;"
          " k |= (a != b) << 3; r.push(k.toString(16)) } return r.join('') })"
          "([o = {}, {}, 'ab', 'a' + String.fromCharCode(98), s = Symbol(), 10n, 5n * 2n, 10, '10', 1.5, true, 1,"
          " { valueOf() { return 10 } }, o, s])",
          "3cccccccccccc3cc3ccccccccccccccc33ccccccccccccc33ccccccccccccccc3ccccccccc3ccccc3366ccc6cc"
          "ccccc3366ccc6ccccccc6636ccc6ccccccc6663ccc6ccccccccccc3ccccccccccccccc36ccccccccccccc63ccc"
          "ccccc6666ccc3cc3cccccccccccc3ccccc3ccccccccc3" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ScriptExecution, BitwiseOperatorsTruncateDoubleOperands)
{
    // Each operator over doubles around the int32 bounds, past them, and
    // ones that are not finite, as operands on either side.
    const std::string over = "var xs = [0.5, -0.5, -1.9, 2147483647.5, -2147483648.5, -2147483649, 2147483648,"
                             " 4294967299.5, -1e21, NaN, -Infinity, -7]; var r = [];"
                             " for (var i = 0; i < xs.length; i++) { var x = xs[i]; r.push(";
    static const Case cases[] = {
        { "x | 0", "0,0,-1,2147483647,-2147483648,2147483647,-2147483648,3,559939584,0,0,-7" },
        { "x & -3.5", "0,0,-3,2147483645,-2147483648,2147483645,-2147483648,1,559939584,0,0,-7" },
        { "x ^ 5.5", "5,5,-6,2147483642,-2147483643,2147483642,-2147483643,6,559939589,5,5,-4" },
        { "x << 33.7", "0,0,-2,-2,0,-2,0,6,1119879168,0,0,-14" },
        { "x >> 1.5", "0,0,-1,1073741823,-1073741824,1073741823,-1073741824,1,279969792,0,0,-4" },
        { "x >>> 0", "0,0,4294967295,2147483647,2147483648,2147483647,2147483648,3,559939584,0,0,4294967289" },
        { "x >>> -2147483649.5", "0,0,1,0,1,0,1,0,0,0,0,1" },
        { "7.5 << x", "7,7,-2147483648,-2147483648,7,-2147483648,7,56,7,7,7,234881024" },
        { "-1 >>> x", "4294967295,4294967295,1,1,4294967295,1,4294967295,536870911,4294967295,4294967295,4294967295,127" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(over + c.source + ") } r.join()"), c.expected) << c.source;
}

// `(a + b) | 0` and `(a - b) | 0` are one record each; the result is the
// operator's, then ToInt32 of it, for every operand kind.
TEST_F(ScriptExecution, SumsAndDifferencesTruncatedToInt32)
{
    std::string code = dump("var a = 1, b = 2; (a + b) | 0; a - b | 0;");
    EXPECT_NE(code.find("AddToInt32"), std::string::npos) << code;
    EXPECT_NE(code.find("SubtractToInt32"), std::string::npos) << code;
    EXPECT_EQ(code.find("BitwiseOr"), std::string::npos) << code;
    // Other right operands and other operators keep their own records.
    std::string apart = dump("var a = 1, b = 2; (a + b) | 1; (a * b) | 0; 0 | (a + b); (a + b) & 0;");
    EXPECT_EQ(apart.find("ToInt32"), std::string::npos) << apart;

    const std::string prefix = "function f(a, b) { return ((a + b) | 0) + ' ' + ((a - b) | 0) } ";
    static const Case cases[] = {
        { "f(1, 2)", "3 -1" },
        { "f(2147483647, 1)", "-2147483648 2147483646" },
        { "f(-2147483648, 1)", "-2147483647 2147483647" },
        { "f(-2147483648, -2147483648)", "0 0" },
        { "f(1.5, 2.25)", "3 0" },
        { "f(-0.5, 0.25)", "0 0" },
        { "f(1e10, 3)", "1410065411 1410065405" },
        { "f(4294967296.5, 1)", "1 -1" },
        { "f(2147483647.5, 0.75)", "-2147483648 2147483646" },
        { "f(NaN, 1)", "0 0" },
        { "f(Infinity, 1)", "0 0" },
        { "f(-0, -0)", "0 0" },
        { "f('3', 4)", "34 -1" },
        { "f('a', 1)", "0 0" },
        { "f(null, true)", "1 -1" },
        { "f(undefined, 1)", "0 0" },
        { "f({ valueOf() { return 7 } }, 1)", "8 6" },
        { "f([5], 1)", "51 4" },
        { "f(1n, 2n)", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        { "f(Symbol(), 1)", "TypeError: Cannot convert a Symbol value to a number" },
        // Each operand is converted once, the left first.
        { "var log = ''; var l = { valueOf() { log += 'l'; return 2 } }, r = { valueOf() { log += 'r'; return 3 } };"
          " ((l + r) | 0) + ((l - r) | 0) + log",
          "4lrlr" },
        // The result may go straight into a variable or stay a temporary.
        { "function g(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + 1073741824) | 0; return s } g(3)",
          "-1073741824" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;
}

// `object[key] | 0` is one element read giving ToInt32 of the element, for
// every kind of base and element, at a site that sees one kind or many.
TEST_F(ScriptExecution, ElementsTruncatedToInt32)
{
    std::string code = dump("var x = [1.5], k = 0, y; x[k] | 0; y = x[k + 1] | 0;");
    EXPECT_NE(code.find("keepKey=8"), std::string::npos) << code;
    EXPECT_EQ(code.find("BitwiseOr"), std::string::npos) << code;
    std::string apart = dump("var x = [1.5], k = 0; x[k] | 1; x.length | 0; 0 | x[k];");
    EXPECT_EQ(apart.find("keepKey=8"), std::string::npos) << apart;

    const std::string prefix = "function f(x, k) { return x[k] | 0 } function all(xs) { var r = [];"
                               " for (var round = 0; round < 3; round++) for (var i = 0; i < xs.length; i++)"
                               " r.push(f(xs[i], 0)); return r.slice(-xs.length).join() } ";
    static const Case cases[] = {
        // One kind at the site, then every kind at one site.
        { "all([new Int8Array([-3])])", "-3" },
        { "all([new Uint32Array([4294967295])])", "-1" },
        { "all([new Int8Array([-3]), new Uint8Array([200]), new Uint8ClampedArray([300]), new Int16Array([-300]),"
          " new Uint16Array([65535]), new Int32Array([-7]), new Uint32Array([4294967295]),"
          " new Float32Array([-1.5]), new Float64Array([2.5e10])])",
          "-3,200,255,-300,65535,-7,-1,-1,-769803776" },
        { "all([[7.9], ['12'], ['x'], [null], [true], [undefined], [], [, 1], { 0: -2147483649 }, '9', [{ valueOf() { return 3.7 } }]])",
          "7,12,0,0,1,0,0,0,2147483647,9,3" },
        { "f(new Int32Array(2), 2) + ',' + f(new Int32Array(2), -1) + ',' + f(new Int32Array([5]), '0')", "0,0,5" },
        { "f([1n], 0)", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        { "f([Symbol()], 0)", "TypeError: Cannot convert a Symbol value to a number" },
        { "f(undefined, 0)", "TypeError: cannot convert undefined into object" },
        // The element's getter runs before its conversion.
        { "var log = ''; var e = Object.defineProperty([], 0, { get() { log += 'g'; return { valueOf() { log += 'v'; return 4 } } } });"
          " f(e, 0) + log",
          "4gv" },
        // A key `++i` is updated by the read; the result may go straight
        // into the variable that is the key.
        { "function g(x) { var i = 0; var a = x[++i] | 0; i = x[i] | 0; return a + ',' + i } g([1, 2.5, 3])", "2,2" },
        { "function h(x) { var s = 0; for (var j = 0; j < x.length; j++) s = s + (x[j] | 0) | 0; return s }"
          " h(new Int32Array([2147483647, 1, 5]))",
          "-2147483643" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;
}

// `object[value >> n]` (n a literal 1 to 3) is one element read that shifts
// its key first, with the shift's conversions and their order.
TEST_F(ScriptExecution, ElementsAtAShiftedKey)
{
    std::string code = dump("var x = [1], k = 0; x[k >> 2]; x[k >> 1] | 0; x[(k + 1) >> 3];");
    EXPECT_NE(code.find("keepKey=32"), std::string::npos) << code;
    EXPECT_NE(code.find("keepKey=24"), std::string::npos) << code;
    EXPECT_NE(code.find("keepKey=48"), std::string::npos) << code;
    EXPECT_EQ(code.find("ShiftRightSigned"), std::string::npos) << code;
    std::string apart = dump("var x = [1], k = 0, n = 2; x[k >> 4]; x[k >> 0]; x[k >> n]; x[k >>> 2]; x[k >> 2] += 1;");
    EXPECT_EQ(apart.find("keepKey=32"), std::string::npos) << apart;
    EXPECT_EQ(apart.find("keepKey=64"), std::string::npos) << apart;

    const std::string prefix = "function f(x, k) { return String(x[k >> 2]) + '/' + (x[k >> 1] | 0) }"
                               " function all(xs, k) { var r = []; for (var round = 0; round < 3; round++)"
                               " for (var i = 0; i < xs.length; i++) r.push(f(xs[i], k)); return r.slice(-xs.length).join() } ";
    static const Case cases[] = {
        { "all([new Int32Array([1, 2, 3, 4])], 5)", "2/3" },
        { "all([new Int32Array([1, 2, 3, 4]), new Float64Array([0.5, 1.5, 2.5, 3.5]), [10, 20, 30, 40],"
          " { 0: 'a', 1: 'b', 2: 'c' }, 'wxyz'], 5)",
          "2/3,1.5/2,20/30,b/0,x/0" },
        { "all([new Int32Array([1, 2, 3, 4]), [10, 20, 30, 40]], -4)", "undefined/0,undefined/0" },
        { "all([new Int32Array([1, 2, 3, 4]), [10, 20, 30, 40]], 16)", "undefined/0,undefined/0" },
        { "f(new Int32Array([1, 2, 3, 4]), 5.9) + ',' + f(new Int32Array([1, 2, 3, 4]), '6')", "2/3,2/4" },
        { "f(new Int32Array([1, 2, 3, 4]), 4294967300) + ',' + f([1, 2], -2147483648)", "2/3,undefined/0" },
        { "var log = ''; f([1, 2], { valueOf() { log += 'v'; return 4 } }) + log", "2/0vv" },
        { "f([1], 1n)", "TypeError: Cannot mix BigInt and other types, use explicit conversions" },
        // The key is converted before the base is found not to be an object.
        { "var log = ''; try { f(undefined, { valueOf() { log += 'v'; return 1 } }) } catch (e) { log += e.name } log",
          "vTypeError" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(prefix + c.source), c.expected) << c.source;

    // The read reports the member's source position, as an unshifted one does.
    auto locationOfRead = [&](const char* text) {
        CompileResult result = Compiler::compile(&context,
            CompileRequest::script(String::fromASCII(text, strlen(text)), String::emptyString()));
        EXPECT_TRUE(result.script);
        ByteCodeSourceRange range;
        range.text = result.script->sourceCode();
        ByteCodeLocationTable table;
        // After the two global reads of u and k.
        return result.script->topCodeBlock()->byteCodeBlock()->computeLocation(48, range, table);
    };
    ByteCodeLocation shifted = locationOfRead("var u, k;\n  u[k >> 2];");
    ByteCodeLocation plain = locationOfRead("var u, k;\n  u[k];");
    EXPECT_EQ(shifted.line, 2u);
    EXPECT_EQ(shifted.line, plain.line);
    EXPECT_EQ(shifted.column, plain.column);
}

// A loop whose test is a literal tests nothing on its way round; breaks,
// continues, labels and completion values behave as with any test.
TEST_F(ScriptExecution, LoopsWithALiteralTest)
{
    std::string code = dump("var i = 0; while (1) { if (++i > 3) break; } do { i++; } while (0); do { break; } while (true);");
    EXPECT_EQ(code.find("JumpIfFalse"), std::string::npos) << code;
    EXPECT_EQ(code.find("JumpIfTrue"), std::string::npos) << code;

    static const Case cases[] = {
        { "var o = []; var i = 0; while (1) { if (++i > 3) break; o.push(i); } o.join()", "1,2,3" },
        { "var o = []; var i = 0; do { i++; if (i == 2) continue; o.push(i); } while (0); o.join() + ',' + i", "1,1" },
        { "var o = []; var i = 0; do { i++; if (i < 3) continue; o.push(i); if (i > 4) break; } while ('x'); o.join()",
          "3,4,5" },
        { "var i = 0; a: while (true) { do { i++; if (i > 2) break a; continue a; } while (0); } i", "3" },
        { "var i = 0; do { i++; } while (''); i", "1" },
        { "var i = 0; while (0) { i++; } i", "0" },
        { "1; while (0) {}", "undefined" },
        { "2; do { 3; } while (0)", "3" },
        { "4; while (1) { 5; break; }", "5" },
        { "(function () { var n = 0; while (1) { if (n++ == 4) return n; } })()", "5" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ScriptExecution, ConstantLeftOperandsOfLogicalOperatorsFold)
{
    std::string folded = dump("var f; true && f; 0 || f;");
    EXPECT_EQ(folded.find("JumpIf"), std::string::npos) << folded;
    std::string tested = dump("var y; null ?? y;");
    EXPECT_NE(tested.find("JumpIfNullish"), std::string::npos) << tested;
    EXPECT_EQ(dump("undefined").find("LoadGlobal"), std::string::npos);
}

TEST_F(ScriptExecution, TheRegisterLimitIsACleanSyntaxError)
{
    // The statement holds r0 and the callee r1: arguments take r2 onwards, and
    // r32766 is the last temporary.
    auto callWith = [](size_t count) {
        std::string source = "isNaN(";
        for (size_t index = 0; index < count; index++)
            source += index ? ",0" : "0";
        return source + ")";
    };
    EXPECT_EQ(run(callWith(32765)), "false");
    EXPECT_EQ(run(callWith(32766)), "SyntaxError: register limit exceed while generate byte code");
}

TEST_F(ScriptExecution, LongOperatorChainsFailCleanly)
{
    // Each level of a left-nested chain holds two registers while its left
    // side is generated, and a native frame: deep chains run out of one or
    // the other, which first depends on the build's frame sizes.
    auto chain = [](size_t terms) {
        std::string source = "var a = 1; a";
        for (size_t index = 1; index < terms; index++)
            source += "+a";
        return source;
    };
    EXPECT_EQ(run(chain(1000)), "1000");
    for (size_t terms : { 20000, 300000 }) {
        EXPECT_THAT(run(chain(terms)),
            testing::AnyOf("SyntaxError: register limit exceed while generate byte code",
                "SyntaxError: native stack limit exceed while generate byte code"))
            << terms << " terms";
    }
}

TEST_F(ScriptExecution, ImportCallOfAScriptAnswersAPromise)
{
    // The loading fails later, in the promise; the call itself never throws.
    EXPECT_EQ(run("import('./no such module.mjs') instanceof Promise"), "true");
}

TEST_F(ScriptExecution, InOperator)
{
    static const Case cases[] = {
        { "{ var o = {a: 1}; ('a' in o) + ' ' + ('b' in o) + ' ' + ('toString' in o) + ' ' + (0 in [5]) + ' ' + (1 in [5]) }",
          "true false true true false" },
        { "{ var o = Object.create({p: 1}); ('p' in o) + ' ' + (2.5 in {'2.5': 0}) + ' ' + (-0 in [1]) }", "true true true" },
        // The key is converted (user code runs) after both operands are evaluated.
        { "{ var log = ''; var k = { toString() { log += 'k'; return 'a' } }; var r = k in (log += 'o', {a: 1}); log + r }",
          "oktrue" },
        { "'a' in 1", "TypeError: type of rvalue is not Object" },
        // The right side is checked before the key is converted.
        { "{ var log = ''; try { ({ toString() { log += 'k'; return 'a' } }) in null } catch (e) { log + e.name } }", "TypeError" },
        { "{ var s = Symbol(); var o = {}; o[s] = 1; (s in o) + ' ' + (Symbol() in o) }", "true false" },
        { "{ function f() {} ('prototype' in f) + ' ' + ('length' in f) }", "true true" },
        { "{ var r = []; for (var i = 0; i < 3; i++) if (i in [7, , 9]) r.push(i); r.join() }", "0,2" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ScriptExecution, ArrayElementsThatAnotherElementAssignsAreCopied)
{
    // The group's record reads its registers after all its elements ran: the
    // first `a` must not be the slot that `a = 2` overwrites.
    std::string guarded = dump("{ let a = 1; [a, a = 2]; }");
    EXPECT_NE(guarded.find("Move source=r5 dst=r1"), std::string::npos) << guarded;
    EXPECT_NE(guarded.find("elements=[r1 r2]"), std::string::npos) << guarded;
    // Without an assignment among them, elements are read in place; holes
    // take no register.
    std::string direct = dump("{ let b = 1; [b, , b]; }");
    EXPECT_NE(direct.find("count=3 firstIndex=0 elements=[r4 hole r4]"), std::string::npos) << direct;
    // Groups of eight.
    std::string grouped = dump("[1, 2, 3, 4, 5, 6, 7, 8, 9]");
    EXPECT_NE(grouped.find("NewArray dst=r0 length=9"), std::string::npos) << grouped;
    EXPECT_NE(grouped.find("count=1 firstIndex=8"), std::string::npos) << grouped;
}

TEST_F(ScriptExecution, SourcePositionsComeFromRegeneratingTheBlock)
{
    const char* text = "var a = 1;\n  nowhere;";
    CompileResult result = Compiler::compile(&context,
        CompileRequest::script(String::fromASCII(text, strlen(text)), String::emptyString()));
    ASSERT_TRUE(result.script);
    ByteCodeBlock* block = result.script->topCodeBlock()->byteCodeBlock();
    ByteCodeSourceRange range;
    range.text = result.script->sourceCode();
    ByteCodeLocationTable table;
    // The store of the first line (from the literal's slot), then the read
    // of `nowhere`.
    ByteCodeLocation location = block->computeLocation(24, range, table);
    EXPECT_EQ(location.line, 2u);
    EXPECT_EQ(location.column, 3u);
    EXPECT_EQ(block->computeLocation(0, range, table).line, 1u);
    // One pair per record (the final Return has no position), then the end mark.
    EXPECT_EQ(table.size(), 4u);
}

} // namespace
