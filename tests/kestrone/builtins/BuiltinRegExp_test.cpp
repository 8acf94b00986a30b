#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class BuiltinRegExp : public KestroneTest::ScriptExecution {
};

// The stored source reads back as a literal's body, and the flags text is
// one interned string per letter set in canonical order.
TEST_F(BuiltinRegExp, SourceAndFlags)
{
    static const Case cases[] = {
        { "[new RegExp('').source, new RegExp('/').source, new RegExp('a//b').source, new RegExp('\\\\/').source,"
          " new RegExp('\\\\\\\\/').source, new RegExp('[/]').source].join(' ')",
          "(?:) \\/ a\\/\\/b \\/ \\\\\\/ [\\/]" },
        { "var s = new RegExp('a\\\\\\\\\\n\\r').source; s + ' ' + new RegExp(s).source", "a\\\\\\n\\r a\\\\\\n\\r" },
        { "new RegExp('\\u2029').test('\\u2029') + ' ' + eval('/' + new RegExp('x\\ny').source + '/').test('x\\ny')",
          "true true" },
        { "new RegExp('a', 'ygimsd').flags + ' ' + (/a/gi.flags === new RegExp('b', 'ig').flags) + ' ' + /a/.flags.length",
          "dgimsy true 0" },
        { "var o = Object.defineProperty(/a/, 'sticky', { get() { return 1 } }); o.flags + ' ' + String(o)", "y /a/y" },
        { "RegExp.prototype.flags + '|' + Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get.call({ global: 1, dotAll: 1 })",
          "|gs" },
        { "Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get.call({ get hasIndices() { throw new Error('x') } })",
          "Error: x" },
        { "Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get.call({})",
          "TypeError: : this value is not a RegExp object" },
        { "new RegExp('a', 'uv')", "SyntaxError: RegExp already have 'u' flag" },
        { "new RegExp('(')", "SyntaxError: Invalid regular expression: missing )" },
        { "var r = /a/g; try { r.compile('(') } catch (e) {} r.source + r.flags", "ag" },
        { "[/a/.compile().source, /a/.compile(/b/g).flags, String(/a/.compile('c', 'm'))].join()", "(?:),g,/c/m" },
        { "/a/.compile(/b/, 'g')", "TypeError: Cannot supply flags when constructing one RegExp from another" },
    };
    expectAll(cases, std::size(cases));
}

// exec and test own the lastIndex protocol; results carry index, input,
// groups and, with d, indices.
TEST_F(BuiltinRegExp, ExecAndTest)
{
    static const Case cases[] = {
        { "var m = /(a)|(b)/.exec('xa'); [m.length, m.index, m.input, m[1], m[2], m.groups].join()", "3,1,xa,a,," },
        { "var m = /(?<x>a)(z)?/d.exec('ba'); JSON.stringify([m.indices, m.indices.groups, m.groups])",
          "[[[1,2],[1,2],null],{\"x\":[1,2]},{\"x\":\"a\"}]" },
        { "Object.getPrototypeOf(/(?<x>a)/.exec('a').groups)", "null" },
        { "var m = /(?<n>a)|(?<n>b)|(c)/.exec('c'); m.groups.n + ' ' + Object.keys(m.groups)", "undefined n" },
        { "var r = /b/g, s = 'abcb', out = []; while (r.exec(s)) out.push(r.lastIndex); out.join()", "2,4" },
        { "var r = /a/y; [r.test('ba'), r.lastIndex, (r.lastIndex = 1, r.test('ba')), r.lastIndex].join()",
          "false,0,true,2" },
        { "var r = /a/; r.lastIndex = { valueOf() { throw new Error('v') } }; r.test('a') + ''", "true" },
        { "var r = /a/; r.lastIndex = { valueOf() { throw new Error('v') } }; r.exec('a')", "Error: v" },
        { "var r = /a/; r.lastIndex = 7; r.exec('a'); r.lastIndex", "7" },
        { "RegExp.prototype.exec.call({}, 'a')", "TypeError: RegExp.prototype.exec: this value is not a RegExp object" },
        { "RegExp.prototype.test.call(null, 'a')", "TypeError: cannot convert null into object" },
        { "var r = /a/g; Object.defineProperty(r, 'lastIndex', { writable: false }); r.test('b')",
          "TypeError: Cannot modify non-writable property 'lastIndex'" },
        { "var r = /a/; Object.defineProperty(r, 'lastIndex', { writable: false }); r.test('a') + ' ' + r.exec('b')",
          "true null" },
        { "/(a*)*b/.test('a'.repeat(30))", "RangeError: regular expression too complex" },
    };
    expectAll(cases, std::size(cases));
}

// The constructor's forms: a RegExp or RegExp-like pattern, new.target and
// subclasses.
TEST_F(BuiltinRegExp, Constructor)
{
    static const Case cases[] = {
        { "var r = /a/g; [RegExp(r) === r, new RegExp(r) === r, RegExp(r, 'g') === r, new RegExp(r).flags].join()",
          "true,false,false,g" },
        { "var calls = 0, re = /a/g; re.toString = function () { calls++; return 'x' }; new RegExp(re).source + calls",
          "a1" },
        { "var like = { [Symbol.match]: true, source: 'q', flags: 'i' }; String(RegExp(like)) + String(new RegExp(like, 'g'))",
          "/q/i/q/g" },
        { "class R extends RegExp {} var r = new R('a', 'g'); [r instanceof R, r.global, R[Symbol.species] === R].join()",
          "true,true,true" },
        { "var P = function () {}; P.prototype = RegExp.prototype; Object.getPrototypeOf(Reflect.construct(RegExp, ['a'], P)) === RegExp.prototype",
          "true" },
        { "[RegExp.length, RegExp.name, RegExp.prototype.constructor === RegExp, Object.prototype.toString.call(/a/)].join()",
          "2,RegExp,true,[object RegExp]" },
        { "var d = Object.getOwnPropertyDescriptor(/a/, 'lastIndex'); [d.value, d.writable, d.enumerable, d.configurable].join()",
          "0,true,false,false" },
        { "RegExp.prototype.toString.call(1)", "TypeError: RegExp.prototype.toString: this value is not an object" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
