#include "../interpreter/ScriptExecutionTestSupport.h"

#include "grex/GrexInterpreter.h"
#include "runtime/ObjectStructure.h"
#include "runtime/builtins/BuiltinRegExp.h"

#include <gc.h>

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
        // flags reads each flag by name in the order of the letters, and
        // toString reads source, then flags: getters a script put on
        // RegExp.prototype are seen, then the installed ones again.
        { "var log = []; Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get.call(new Proxy({},"
          " { get(t, k) { log.push(k); return k === 'global' } })) + ':' + log.join()",
          "g:hasIndices,global,ignoreCase,multiline,dotAll,unicode,unicodeSets,sticky" },
        { "var log = []; RegExp.prototype.toString.call(new Proxy({}, { get(t, k) { log.push(k); return k } }))"
          " + ':' + log.join()",
          "/source/flags:source,flags" },
        { "var out = [], swap = (name, get) => { var d = Object.getOwnPropertyDescriptor(RegExp.prototype, name);"
          " Object.defineProperty(RegExp.prototype, name, { get, configurable: true });"
          " out.push(/a/g.flags + String(/a/gi)); Object.defineProperty(RegExp.prototype, name, d) };"
          " swap('global', () => 0); swap('sticky', () => 1); swap('source', () => 'S'); swap('flags', () => 'F');"
          " out.push(/a/g.flags + String(/a/gi)); out.join()",
          "/a/i,gy/a/giy,g/S/gi,F/a/F,g/a/gi" },
    };
    expectAll(cases, std::size(cases));
}

// exec and test own the lastIndex protocol; results carry index, input,
// groups and, with d, indices.
TEST_F(BuiltinRegExp, ExecAndTest)
{
    static const Case cases[] = {
        { "var m = /(a)|(b)/.exec('xa'); [m.length, m.index, m.input, m[1], m[2], m.groups].join()", "3,1,xa,a,," },
        { "var m = /(a)/.exec('ba'); JSON.stringify(Object.getOwnPropertyNames(m))"
          " + JSON.stringify(Object.getOwnPropertyDescriptor(m, 'input'))",
          "[\"0\",\"1\",\"length\",\"index\",\"input\",\"groups\"]"
          "{\"value\":\"ba\",\"writable\":true,\"enumerable\":true,\"configurable\":true}" },
        { "var m = /(a)/.exec('ba'); m.index = 9; delete m.groups; m.z = 1; [m.index, 'groups' in m, Object.keys(m)].join('|')",
          "9|false|0,1,index,input,z" },
        // Named stores to lastIndex, before and after it stops being writable.
        { "var r = /a/g; function s(x, v) { x.lastIndex = v; return x.lastIndex }"
          " [s(r, 3), s(r, 'x'), s(r, 4), (Object.freeze(r), s(r, 7)), s(r, 8)].join()",
          "3,x,4,4,4" },
        { "(function () { 'use strict'; var r = Object.freeze(/a/); try { r.lastIndex = 1 } catch (e) {"
          " return e.name + r.lastIndex } })()",
          "TypeError0" },
        // One store site past its cache's misses: RegExps, a plain object and
        // an object whose prototype is a RegExp take turns, then the RegExp
        // freezes (a strict store throws, the others keep working).
        { "(function () { 'use strict'; var r = /a/g, o = { lastIndex: 0 }, p = Object.create(/b/), out = [];"
          " function s(x, v) { x.lastIndex = v } for (var i = 0; i < 60; i++) s([r, o, p][i % 3], i);"
          " Object.freeze(r); try { s(r, 99) } catch (e) { out.push(e.name) } s(o, 7); s(p, 8);"
          " out.push(r.lastIndex, o.lastIndex, p.lastIndex, p.hasOwnProperty('lastIndex'),"
          " Object.getPrototypeOf(p).lastIndex); return out.join() })()",
          "TypeError,57,7,8,true,0" },
        // A store site whose entry takes the RegExps' shared structure: one
        // made read-only throws, one with a property more and a subclass
        // instance take the store, and exec starts from what was stored.
        { "(function () { 'use strict'; var rs = [/a/g, /b/g, /c/g], out = []; function s(x, v) { x.lastIndex = v }"
          " for (var i = 0; i < 30; i++) s(rs[i % 3], i); out.push(rs[0].lastIndex, rs[1].lastIndex, rs[2].lastIndex);"
          " Object.defineProperty(rs[1], 'lastIndex', { writable: false }); try { s(rs[1], 5) } catch (e) { out.push(e.name) }"
          " rs[2].extra = 1; s(rs[2], 6); class R extends RegExp {} var q = new R('a', 'g'); s(q, 1); s(rs[0], 1);"
          " out.push(rs[1].lastIndex, rs[2].lastIndex, q.lastIndex, rs[0].exec('aa').index, rs[0].lastIndex);"
          " return out.join() })()",
          "27,28,29,TypeError,28,6,1,1,2" },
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
    };
    expectAll(cases, std::size(cases));
}

// A match keeps index, input and groups in the array's own block, after its
// elements. Each result below is held only by a global array while the heap
// is collected and churned, after a change that moves its elements or its
// values out of the block, removes a value there or makes the array slow:
// every element and property still reads back.
TEST_F(BuiltinRegExp, ExecResultSurvivesCollectionsAndChanges)
{
    static const Case changes[] = {
        { "", "[\"ab7\",\"b7\",3,\"xxxab7\",\"b7\",null,2]" },
        { "m.push('p' + 7, 'q' + 7)", "[\"ab7\",\"b7\",3,\"xxxab7\",\"b7\",null,4,\"p7\",\"q7\",null]" },
        { "for (var k = 0; k < 6; k++) m['k' + k] = 'v' + k", "[\"ab7\",\"b7\",3,\"xxxab7\",\"b7\",\"v5\",2]" },
        { "delete m.index; m.k5 = 'w' + 5", "[\"ab7\",\"b7\",null,\"xxxab7\",\"b7\",\"w5\",2]" },
        { "Object.defineProperty(m, 1, { get() { return 'g' } })", "[\"ab7\",\"g\",3,\"xxxab7\",\"b7\",null,2]" },
        { "m.length = 0; m[40] = 'far' + 7", "[null,null,3,\"xxxab7\",\"b7\",null,41,null,null,\"far7\"]" },
    };
    std::string make = "var results = [];";
    for (const Case& change : changes)
        make += std::string(" (function () { var m = /a(?<n>b\\d)/.exec('xxx' + 'ab' + 7); ") + change.source
            + "; results.push(m) })();";
    ASSERT_EQ(run(make + " ''"), "");
    for (int round = 0; round < 3; round++) {
        GC_gcollect();
        ASSERT_EQ(run("var junk = []; for (var i = 0; i < 20000; i++) junk.push({ s: 'j' + i }); junk = null; ''"), "");
    }
    GC_gcollect();
    for (size_t index = 0; index < std::size(changes); index++) {
        std::string read = "var m = results[" + std::to_string(index) + "]; JSON.stringify([m[0], m[1], m.index, m.input,"
            " m.groups.n, m.k5, m.length].concat(m.length > 2 ? [m[2], m[3], m[40]] : []))";
        EXPECT_EQ(run(read), changes[index].expected) << changes[index].source;
    }
}

// lastIndex lives in the RegExp's first value slot: a value held only
// there survives collections, also after the object's values moved when it
// got more properties.
TEST_F(BuiltinRegExp, LastIndexValueSurvivesCollections)
{
    ASSERT_EQ(run("var held = [/a/, /b/]; held[0].lastIndex = { v: 'k' + 7 }; held[1].lastIndex = 'w' + 8;"
                  " for (var k = 0; k < 6; k++) held[1]['p' + k] = k; ''"),
        "");
    for (int round = 0; round < 3; round++) {
        GC_gcollect();
        ASSERT_EQ(run("var junk = []; for (var i = 0; i < 20000; i++) junk.push({ s: 'j' + i }); junk = null; ''"), "");
    }
    GC_gcollect();
    EXPECT_EQ(run("held[0].lastIndex.v + held[1].lastIndex + held[1].p5 + Object.keys(held[1]).length"), "k7w856");
}

// A match is bounded by time (lowered here), not by the subject's length;
// a pattern that needs a unit the subject lacks after the start fails at
// once however long the subject.
TEST_F(BuiltinRegExp, MatchBound)
{
    static const Case cases[] = {
        { "/(a*)*b/.test('a'.repeat(40) + 'cb')", "RangeError: regular expression too complex" },
        { "/a*b/.test('a'.repeat(100000)) + ' ' + /a{0,4294967295}b/.test('a'.repeat(1e6))", "false false" },
        { "/a*b/.exec('a'.repeat(1000) + 'b').index + ' ' + /x*y|z/.exec('xxz').index", "0 2" },
        { "/a*c|a*b/.test('a'.repeat(100000)) + ' ' + /a*(?:c|b)?d/i.test('a'.repeat(50000) + 'D')", "false true" },
        { "'aaab'.search(/a*b/) + ' ' + /(?<=x)a*b/.test('xaab') + ' ' + /a*(?=b)c/.test('aaa')", "0 true false" },
        // Quadratic but short: no refusal.
        { "/a*(?=b)/.test('a'.repeat(1000))", "false" },
    };
    RUZ::Grex::setMatchTimeLimit(200);
    expectAll(cases, std::size(cases));
    RUZ::Grex::setMatchTimeLimit(0);
}

// The constructor's forms: a RegExp or RegExp-like pattern, new.target and
// subclasses.
TEST_F(BuiltinRegExp, Constructor)
{
    static const Case cases[] = {
        { "var r = /a/g; [RegExp(r) === r, new RegExp(r) === r, RegExp(r, 'g') === r, new RegExp(r).flags].join()",
          "true,false,false,g" },
        // A RegExp pattern gives the text and flags it was made from, without
        // its toString or getters; a RegExp-like one its source and flags.
        { "var calls = 0, re = /a/g; re.toString = function () { calls++; return 'x' };"
          " [new RegExp(re).source, RegExp(re, 'm').source, calls].join()",
          "a,a,0" },
        { "var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'source'); Object.defineProperty(RegExp.prototype,"
          " 'source', { get() { return 'z' }, configurable: true }); var r = new RegExp(Object.defineProperty(/a/gi,"
          " 'flags', { value: 'y' })); Object.defineProperty(RegExp.prototype, 'source', d); r.source + r.flags + r.test('A')",
          "agitrue" },
        { "var like = { [Symbol.match]: true, source: 'q', flags: 'i' }; String(RegExp(like)) + String(new RegExp(like, 'g'))",
          "/q/i/q/g" },
        { "String(new RegExp({ [Symbol.match]: true, source: 'q', flags: 'i', toString() { throw 1 } }))", "/q/i" },
        // Any other pattern is converted after new.target's prototype is read.
        { "var log = []; var P = new Proxy(function () {}, { get(t, k) { log.push(k); return RegExp.prototype } });"
          " Reflect.construct(RegExp, [{ toString() { log.push('pattern'); return 'a' } }], P); log.join()",
          "prototype,pattern" },
        { "class R extends RegExp {} var r = new R('a', 'g'); [r instanceof R, r.global, R[Symbol.species] === R].join()",
          "true,true,true" },
        { "var P = function () {}; P.prototype = RegExp.prototype; Object.getPrototypeOf(Reflect.construct(RegExp, ['a'], P)) === RegExp.prototype",
          "true" },
        { "[RegExp.length, RegExp.name, RegExp.prototype.constructor === RegExp, Object.prototype.toString.call(/a/)].join()",
          "2,RegExp,true,[object RegExp]" },
        { "var d = Object.getOwnPropertyDescriptor(/a/, 'lastIndex'); [d.value, d.writable, d.enumerable, d.configurable].join()",
          "0,true,false,false" },
        { "RegExp.prototype.toString.call(1)", "TypeError: RegExp.prototype.toString: this value is not an object" },
        // One source String given again and again (a library making the same
        // pattern per element) is stored and matched as when first given,
        // with other sources, an invalid one, compile and collections between.
        { "var s = 'a/b\\n(c)', out = []; for (var i = 0; i < 3; i++) { var r = new RegExp(s, i ? 'g' : '');"
          " out.push(r.source, r.exec('xa/b\\nc')[1], new RegExp('x/y').source) } out.join()",
          "a\\/b\\n(c),c,x\\/y,a\\/b\\n(c),c,x\\/y,a\\/b\\n(c),c,x\\/y" },
        { "var s = '(', m = []; for (var i = 0; i < 2; i++) try { new RegExp(s) } catch (e) { m.push(e.name) }"
          " m.push(new RegExp(s + ')').source, new RegExp(s + ')').test('')); m.join()",
          "SyntaxError,SyntaxError,(),true" },
        { "var s = 'q/', r = /a/; r.compile(s); var t = new RegExp(s, 'i'); [r.source, t.source, t.test('Q/')].join()",
          "q\\/,q\\/,true" },
        { "var s = 'k/(\\\\d)', out = [], junk = []; for (var i = 0; i < 3000; i++) {"
          " junk.push(new Array(40).join('q') + i); if (i % 500 == 0) out.push(new RegExp(s).exec('k/' + i)[1]) }"
          " out.join() + new RegExp(s).source",
          "0,5,1,1,2,2k\\/(\\d)" },
    };
    expectAll(cases, std::size(cases));
}

// The symbol-keyed methods run every match through RegExpExec: a foreign
// exec, flags or species constructor sees each call.
// The String methods find RegExp.prototype's symbol methods from remembered

// A literal evaluated again makes a fresh object from what its code site
// kept: the same escaped source, flags and pattern, its own lastIndex and
// properties, and byte code taken over once an earlier object has matched,
// through collections that empty the pattern cache in between.
TEST_F(BuiltinRegExp, LiteralEvaluatedAgain)
{
    static const Case cases[] = {
        { "function f() { return /a(b)/g } var x = f(); x.lastIndex = 5; x.k = 1; var y = f();"
          " [x !== y, y.lastIndex, 'k' in y, y.source, y.flags, y.exec('zab')[1], y.lastIndex, x.lastIndex].join()",
          "true,0,false,a(b),g,b,3,5" },
        { "var r = []; for (var i = 0; i < 3; i++) { var o = /c+/y; r.push(o.test('ccd'), o.lastIndex) } r.join()",
          "true,2,true,2,true,2" },
        { "function f() { return /a\\/b\\n/m } f(); [f().source, f().test('a/b\\n'), f().multiline].join()",
          "a\\/b\\n,true,true" },
        { "function f() { return /a/ } var o = f(); o.compile('b', 'g'); var p = f(); [p.source, p.flags, o.source, o.flags].join()",
          "a,,b,g" },
        { "function f() { return /x(y)?z/i } var s = [], junk = [];"
          " for (var i = 0; i < 3000; i++) { junk.push(new Array(40).join('q') + i); if (i % 500 == 0) s.push(f().exec('aXYZ')[1]) }"
          " s.join()",
          "Y,Y,Y,Y,Y,Y" },
        { "var r = []; for (var i = 0; i < 2; i++) { var o = /(?<n>\\d)/; r.push(o.exec('a1').groups.n) } r.join()", "1,1" },
    };
    expectAll(cases, std::size(cases));
}
// slots: every change to them, in order in one realm, is still seen.
TEST_F(BuiltinRegExp, StringMethodsSeeProtocolChanges)
{
    static const Case cases[] = {
        { "'abc'.replace(/b/, 'x') + 'abc'.split(/b/).join() + 'abc'.search(/c/) + 'abc'.match(/c/)[0]", "axca,c2c" },
        { "var saved = RegExp.prototype[Symbol.replace];"
          " RegExp.prototype[Symbol.replace] = function (s) { return 'own:' + s }; 'abc'.replace(/b/, 'x')",
          "own:abc" },
        { "RegExp.prototype[Symbol.replace] = 5; try { 'abc'.replace(/b/, 'x') } catch (e) { e.name }", "TypeError" },
        { "delete RegExp.prototype[Symbol.replace]; 'a/b/c'.replace(/b/, 'x')", "axc" },
        { "RegExp.prototype[Symbol.replace] = saved; 'abc'.replace(/b/, 'x')", "axc" },
        { "var r = /b/; r[Symbol.split] = () => 'mine'; 'abc'.split(r) + 'abc'.split(/b/).join()", "minea,c" },
        { "Object.defineProperty(RegExp.prototype, Symbol.search, { get() { return () => 'getter' } });"
          " 'abc'.search(/c/)",
          "getter" },
        { "Object.setPrototypeOf(r, Object.prototype); r[Symbol.split] = undefined; 'abc'.split(r).join()", "abc" },
        // Changes after native calls found the methods' slots: a method or
        // exec replaced in its slot, and the installed one put back.
        { "var ss = RegExp.prototype[Symbol.split], out = ['a,b'.split(/,/).join('|')];"
          " RegExp.prototype[Symbol.split] = function () { return 'own split' }; out.push('a,b'.split(/,/));"
          " RegExp.prototype[Symbol.split] = ss; out.push('a,b'.split(/,/).join('|')); out.join()",
          "a|b,own split,a|b" },
        { "var e = RegExp.prototype.exec; RegExp.prototype.exec = function () { return null };"
          " var out = 'abc'.replace(/b/, 'x'); RegExp.prototype.exec = e; out + 'abc'.replace(/b/, 'x')",
          "abcaxc" },
        // Named groups and y take the protocol method itself.
        { "'ab'.replace(/(?<x>b)/, '[$<x>]') + 'ab'.replace(/(?<x>b)/, (m, p, o, s, g) => g.x)"
          " + 'ab'.replace(/b/y, 'x') + 'ba'.replace(/b/y, 'x') + 'a-b'.split(/-/y).join('|')",
          "a[b]ababxaa|b" },
        // The protocol methods read the flags of an untouched RegExp from
        // the object, and call a flags getter a script defined.
        { "var n = 0, d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags'), out = [];"
          " var run = () => [[...'aba'.matchAll(/a/g)].length, 'a-b'.split(/(?<d>-)/).join('|'), 'ab'.replace(/(?<x>b)/g, '[$<x>]')];"
          " out.push(run()); Object.defineProperty(RegExp.prototype, 'flags', { get() { n++; return d.get.call(this) + 'y' },"
          " configurable: true }); out.push(run(), n); Object.defineProperty(RegExp.prototype, 'flags', d); out.join(' ')",
          "2,a|-|b,a[b] 1,a|-|b,a[b] 4" },
        // The flags getter changed by every way of defining or deleting it,
        // each seen by the next native call, and put back.
        { "var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags'), r = () => 'aa'.replace(/a/g, 'b');"
          " var out = [r()]; Reflect.defineProperty(RegExp.prototype, 'flags', { get() { return '' } }); out.push(r());"
          " Object.defineProperties(RegExp.prototype, { flags: d }); out.push(r());"
          " RegExp.prototype.__defineGetter__('flags', () => ''); out.push(r()); delete RegExp.prototype.flags;"
          " out.push(r()); Reflect.defineProperty(RegExp.prototype, 'flags', d); out.push(r()); out.join()",
          "bb,ba,bb,ba,ba,bb" },
    };
    expectAll(cases, std::size(cases));
}

// Once a native split remembered the constructor link and RegExp's species
// accessor, every change of either is seen by the next split, also one that
// keeps both structures (a cached write of the link, a getter defined in
// place), and so is the installed one put back.
TEST_F(BuiltinRegExp, SplitSeesSpeciesLinksChangedAfterNativeCalls)
{
    static const Case cases[] = {
        { "var split = () => 'a,b;c'.split(/,/).join('|'), C = RegExp.prototype.constructor, K = function () {};"
          " K[Symbol.species] = function () { return /;/y }; var out = [];"
          " for (var i = 0; i < 6; i++) { RegExp.prototype.constructor = i % 2 ? K : C; out.push(split()) }"
          " RegExp.prototype.constructor = C; out.push(split()); out.join()",
          "a|b;c,a,b|c,a|b;c,a,b|c,a|b;c,a,b|c,a|b;c" },
        { "var d = Object.getOwnPropertyDescriptor(RegExp, Symbol.species), out = [split()];"
          " Object.defineProperty(RegExp, Symbol.species, { get() { return function () { return /;/y } } });"
          " out.push(split()); Object.defineProperty(RegExp, Symbol.species, d); out.push(split());"
          " Object.defineProperty(RegExp, Symbol.species, { value: function () { return /;/y } }); out.push(split());"
          " Object.defineProperty(RegExp, Symbol.species, d); out.push(split()); out.join()",
          "a|b;c,a,b|c,a|b;c,a,b|c,a|b;c" },
        { "var n = 0; Object.defineProperty(RegExp, Symbol.species, { get() { n++; return RegExp } });"
          " var out = [split(), split()]; Object.defineProperty(RegExp, Symbol.species, d); out.push(split(), n);"
          " delete RegExp[Symbol.species]; out.push(split()); Object.defineProperty(RegExp, Symbol.species, d);"
          " Object.defineProperty(RegExp.prototype, 'constructor', { get() { n++; return RegExp } }); out.push(split(), n);"
          " Object.defineProperty(RegExp.prototype, 'constructor', { value: C }); out.push(split(), n); out.join()",
          "a|b;c,a|b;c,a|b;c,2,a|b;c,a|b;c,3,a|b;c,3" },
    };
    expectAll(cases, std::size(cases));
}

// A getter redefined in its slot leaves RegExp.prototype's structure as it
// was: the String methods still see that the protocol is no longer the
// installed one, and see it again once the installed getter is put back.
TEST_F(BuiltinRegExp, StringMethodsSeeGettersRedefinedInPlace)
{
    EXPECT_EQ(run("'aa'.replace(/a/g, 'b')"), "bb");
    Object* prototype = context.globalObject()->regexpPrototype(state);
    ObjectStructure* structure = prototype->structure();
    Value regexp = evaluate("var probe = /a/g; probe");
    EXPECT_TRUE(Kestrone::hasInitialRegExpProtocol(state, regexp, false));
    const char* names[] = { "flags", "global", "sticky", "unicodeSets" };
    for (const char* name : names) {
        std::string saved = std::string("var saved = Object.getOwnPropertyDescriptor(RegExp.prototype, '") + name + "');";
        std::string redefine = std::string("Object.defineProperty(RegExp.prototype, '") + name
            + "', { get() { return '' } }); 'aa'.replace(probe, 'b') + probe.lastIndex";
        // The flags getter reads global by name: either getter changed makes
        // the replacement a single one.
        bool dropsGlobal = std::string(name) == "flags" || std::string(name) == "global";
        EXPECT_EQ(run(saved + redefine), dropsGlobal ? "ba1" : "bb0") << name;
        EXPECT_EQ(prototype->structure(), structure) << name;
        EXPECT_FALSE(Kestrone::hasInitialRegExpProtocol(state, regexp, false)) << name;
        EXPECT_EQ(run(std::string("Object.defineProperty(RegExp.prototype, '") + name
                      + "', saved); 'aa'.replace(probe, 'b')"),
            "bb")
            << name;
        EXPECT_TRUE(Kestrone::hasInitialRegExpProtocol(state, regexp, false)) << name;
    }
}

TEST_F(BuiltinRegExp, SymbolProtocol)
{
    static const Case cases[] = {
        { "[/b/[Symbol.split]('abc'), /b/[Symbol.split]('abc', 1), /b/[Symbol.split]('abc', 0).length,"
          " /x/[Symbol.split]('').length, /(?:)/[Symbol.split]('').length, /(\\d)/[Symbol.split]('a1b2')].join('|')",
          "a,c|a|0|1|0|a,1,b,2," },
        { "[/a/g[Symbol.replace]('aaa', '$&$&'), /(?<x>b)/[Symbol.replace]('abc', '[$<x>]'),"
          " /(?<x>b)/[Symbol.replace]('abc', (...a) => typeof a[a.length - 1])].join()",
          "aaaaaa,a[b]c,aobjectc" },
        { "[/b/g[Symbol.match]('abab'), /b/g[Symbol.match]('a'), /(?:)/g[Symbol.match]('\\ud83d\\ude00').length,"
          " /b/[Symbol.search]('abc'), /z/[Symbol.search]('abc')].join('|')",
          "b,b||3|1|-1" },
        { "var r = /b/g; r.lastIndex = 3; /b/y[Symbol.search]('ab') + ',' + r[Symbol.search]('abcb') + ',' + r.lastIndex",
          "-1,1,3" },
        // A foreign exec: results are read through properties, captures converted.
        { "var re = /x/; re.exec = function () { return this.done ? null : (this.done = true, { 0: 'bc', 1: 7, length: 2,"
          " index: 1 }) }; re[Symbol.replace]('abcd', (m, c, p, s) => [m, typeof c, p, s].join(':'))",
          "abc:string:1:abcdd" },
        { "var log = []; var re = /x/; re.exec = () => new Proxy({ 0: 'a', length: 2, index: 0, groups: undefined },"
          " { get(t, k) { log.push(String(k)); return t[k] } }); re[Symbol.replace]('a', 'b'); log.join()",
          "length,0,index,groups,1" },
        { "var re = /a/; re.exec = () => 5; re[Symbol.match]('a')",
          "TypeError: RegExp.prototype.test: this value is not an object" },
        { "RegExp.prototype[Symbol.search].call('abc', 'b')",
          "TypeError: RegExp.prototype.exec: this value is not a RegExp object" },
        { "RegExp.prototype[Symbol.match].call(1, 'a')",
          "TypeError: RegExp.prototype.[Symbol.match]: this value is not an object" },
        { "RegExp.prototype[Symbol.split].call(1, 'a')", "TypeError: object.prototype.split: this value is undefined or null" },
        { "var flags; class R extends RegExp { constructor(p, f) { super(p, f); flags = f } }"
          " new R('b', 'i')[Symbol.split]('aBc').join() + ' ' + flags",
          "a,c iy" },
        { "var re = /a/; Object.defineProperty(re, 'flags', { value: 'uy' }); var f;"
          " re.constructor = { [Symbol.species]: function (p, x) { f = x; return /a/y } }; re[Symbol.split]('bab'); f",
          "uy" },
        // The RegExp String Iterator.
        { "var it = /\\d/g[Symbol.matchAll]('a1b2'); [Object.prototype.toString.call(it), [...it].map(m => m.index),"
          " it.next().done].join('|')",
          "[object RegExp String Iterator]|1,3|true" },
        { "var it = /\\d/[Symbol.matchAll]('a1b2'); [it.next().value[0], it.next().done, it.next().done].join()",
          "1,true,true" },
        { "var p = Object.getPrototypeOf(/a/g[Symbol.matchAll]('')); [p.next.length, p[Symbol.toStringTag],"
          " Object.getPrototypeOf(p) === Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]()))].join()",
          "0,RegExp String Iterator,true" },
        { "Object.getPrototypeOf(/a/g[Symbol.matchAll]('')).next.call({})",
          "TypeError: RegExpStringIterator.prototype.next: called on incompatible receiver" },
        { "var r = /a/g; r.lastIndex = 2.5; var it = r[Symbol.matchAll]('aaaa'); it.next().value.index + ',' + r.lastIndex",
          "2,2.5" },
    };
    expectAll(cases, std::size(cases));
}

// String methods with a RegExp: match, matchAll and search build one from a
// plain argument; replace and split match an untouched RegExp natively.
TEST_F(BuiltinRegExp, StringMethods)
{
    static const Case cases[] = {
        { "var m = 'abc'.match(); [m.length, m.index, m[0] === ''].join() + ' ' + 'a.b'.search('.') + ' ' + 'a+'.match('a+')[0]",
          "1,0,true 0 a" },
        { "[...'a1b22'.matchAll('\\\\d+')].map(m => m[0] + m.index).join()", "11,223" },
        // A template's "$" is found in either width, at its ends too, and an
        // empty or "$"-free template is copied as it is.
        { "['abc'.replace(/b/, '\\u0100$&\\u0100') === 'a\\u0100b\\u0100c', 'abc'.replace(/b/g, 'x$'),"
          " 'abc'.replace(/b/g, '$&$'), 'abc'.replace(/b/, ''), 'abc'.replace(/b/, '\\u0100') === 'a\\u0100c',"
          " 'abc'.replace('b', '[$&]'), 'abc'.replace('b', '\\u0101$`') === 'a\\u0101ac'].join()",
          "true,ax$c,ab$c,ac,true,a[b]c,true" },
        // Patterns of many groups and of duplicated names, past the room a
        // search's output has in place, matched again and again.
        { "var p = new RegExp('(.)'.repeat(20), 'g'), s = 'abcdefghijklmnopqrstuvwxyz'.repeat(2);"
          " [s.replace(p, '$20$1'), s.split(new RegExp('(.)'.repeat(17))).length, s.match(p).join('|')].join(' ')",
          "tanuopqrstuvwxyz 55 abcdefghijklmnopqrst|uvwxyzabcdefghijklmn" },
        // A group that takes no part in a later match is unset there, though
        // an earlier one set it.
        { "'abb'.replace(/(a)?b/g, function (m, g) { return '[' + g + ']' }) + ' ' + 'abxb'.split(/(a)?b/)"
          " + ' ' + 'abb'.replace(/(a)?b/g, '<$1>')",
          "[a][undefined] ,a,x,, <a><>" },
        { "var r = /(?:(?<x>a)|(?<x>b))(c)?/g; ['abcab'.replace(r, '[$<x>$2]'), 'abcab'.split(/(?:(?<x>a)|(?<x>b))/)].join(' ')",
          "[a][bb][a][bb] ,a,,,,b,c,a,,,,b," },
        { "'x'.matchAll(/x/)", "TypeError: String.prototype.matchAll: illegal first argument" },
        { "'x'.replaceAll(/x/, 'y')", "TypeError: String.prototype.replaceAll: illegal first argument" },
        { "'(('.match('(')", "SyntaxError: Invalid regular expression: missing )" },
        // match with a RegExp: its [Symbol.match] answers, as built or as a script set it.
        { "var r = /\\S+/g; r.lastIndex = 5; var whole = 'id'.match(r)[0];"
          " [whole, whole === 'id', 'a bc'.match(r), 'x'.match(/y/g), r.lastIndex, String.prototype.match.call(12, /\\d/g)].join('|')",
          "id|true|a,bc||0|1,2" },
        { "var n = 0, o = { toString() { n++; return 'aa' } }; String.prototype.match.call(o, /a/g).length + ',' + n", "2,1" },
        { "var m = RegExp.prototype[Symbol.match]; RegExp.prototype[Symbol.match] = function (s) { return typeof s + this.source };"
          " var out = String.prototype.match.call(1, /a/g); RegExp.prototype[Symbol.match] = m; out + '|' + 'ab'.match(/a/g)",
          "numbera|a" },
        { "var r = /a/g; r[Symbol.match] = s => 'own ' + s; 'ab'.match(r)", "own ab" },
        { "var n = 0, r = /a/g; r.exec = function (s) { n++; return RegExp.prototype.exec.call(this, s) }; 'aa'.match(r) + n",
          "a,a3" },
        { "['a1b2c'.split(/(\\d)/, 2), ''.split(/x/).length, ''.split(/(?:)/).length, 'ab'.split(/(?:)/u),"
          " 'abc'.split(/(?:)/, 2), 'a,b'.split(/(,)|(;)/)].join('|')",
          "a,1|1|0|a,b|a,b|a,,,,b" },
        { "'aXbX'.replace(/X/g, '$$-$`-$\\'-$0-$<n>') + ' ' + 'abc'.replace(/(b)/, '$2$11')", "a$-a-bX-$0-$<n>b$-aXb--$0-$<n> a$2b1c" },
        { "var r = /a/g; Object.defineProperty(r, 'lastIndex', { writable: false }); 'a'.replace(r, 'b')",
          "TypeError: Cannot modify non-writable property 'lastIndex'" },
        { "var r = /a/; r.lastIndex = 3; 'aa'.replace(r, 'b') + r.lastIndex", "ba3" },
        { "var r = /a/g; r.lastIndex = 3; 'aa'.replace(r, 'b') + r.lastIndex + 'aa'.split(r) + r.lastIndex", "bb0,,0" },
        // A script-changed exec, flags or species takes the protocol.
        { "var before = 'abc'.replace(/b/, 'X'), e = RegExp.prototype.exec; RegExp.prototype.exec = function () { return null };"
          " var during = 'abc'.replace(/b/, 'X'); RegExp.prototype.exec = e; [before, during, 'abc'.replace(/b/, 'X')].join()",
          "aXc,abc,aXc" },
        { "var n = 0, r = /a/g; r.exec = function (s) { n++; return RegExp.prototype.exec.call(this, s) };"
          " 'aa'.replace(r, 'b') + n",
          "bb3" },
        { "var saved = RegExp.prototype.exec, n = 0; RegExp.prototype.exec = function (s) { n++; return saved.call(this, s) };"
          " var out = 'a-a'.split(/-/) + '|' + 'aa'.replace(/a/g, 'b') + '|' + n; RegExp.prototype.exec = saved; out",
          "a,a|bb|6" },
        { "var f = Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags'); Object.defineProperty(RegExp.prototype,"
          " 'flags', { get() { return '' }, configurable: true }); var out = 'aa'.replace(/a/g, 'b');"
          " Object.defineProperty(RegExp.prototype, 'flags', f); out",
          "ba" },
        { "var r = /,/; r.constructor = function () {}; r.constructor[Symbol.species] = function () { return /;/y };"
          " 'a,b;c'.split(r).join('|')",
          "a,b|c" },
        { "var s = RegExp.prototype[Symbol.replace]; delete RegExp.prototype[Symbol.replace];"
          " var out = 'x/a/x'.replace(/a/, 'b'); RegExp.prototype[Symbol.replace] = s; out",
          "xbx" },
        { "var s = RegExp.prototype[Symbol.split]; delete RegExp.prototype[Symbol.split];"
          " var out = 'a/,/b'.split(/,/); RegExp.prototype[Symbol.split] = s; out.join('|')",
          "a|b" },
        { "'abc'.replace(/b/, { toString() { return '$&$&' } }) + 'abc'.replace(/z/g, () => { throw 1 })", "abbcabc" },
        { "'\\u0100a\\u0100'.replace(/a/g, 'b') === '\\u0100b\\u0100'", "true" },
        // Cases match natively and through the protocol (exec wrapped) alike,
        // lastIndex and the legacy record included.
        { "var out = [], cases = [['a', 'g', 'banana', r => 'banana'.replace(r, '[$&]')],"
          " ['(a)|(x)', 'g', 'banana', r => 'banana'.replace(r, '$1$2;')],"
          " ['', 'g', 'ab', r => 'ab'.replace(r, '-')], ['', 'gu', '\\ud83d\\ude00', r => '\\ud83d\\ude00'.replace(r, '-')],"
          " ['(n)', 'g', 'banana', r => 'banana'.replace(r, (m, c, i) => c + i)], ['a', '', 'aa', r => 'aa'.replace(r, 'b')],"
          " ['a*', 'g', 'baaac', r => 'baaac'.replace(r, '<$&>')], ['(?:)', 'v', 'x\\ud83d\\ude00', r => 'x\\ud83d\\ude00'.split(r)],"
          " ['(-)|(;)', '', 'a-b;c', r => 'a-b;c'.split(r, 4)], ['x*', '', 'axxb', r => 'axxb'.split(r)],"
          " ['\\\\b', 'g', 'ab cd', r => 'ab cd'.split(r)], ['a', 'g', 'aXa', r => 'aXa'.match(r)],"
          " ['z', 'g', 'aXa', r => 'aXa'.match(r)], ['(?:)', 'gu', '\\ud83d\\ude00', r => '\\ud83d\\ude00'.match(r).length]];"
          " for (var c of cases) { var a = new RegExp(c[0], c[1]), b = new RegExp(c[0], c[1]);"
          " b.exec = function (s) { return RegExp.prototype.exec.call(this, s) }; a.lastIndex = b.lastIndex = 1;"
          " var x = JSON.stringify(c[3](a)) + a.lastIndex + RegExp.lastMatch + RegExp.input;"
          " var y = JSON.stringify(c[3](b)) + b.lastIndex + RegExp.lastMatch + RegExp.input;"
          " out.push(x === y ? x : x + ' != ' + y) } out.join(' ')",
          "\"b[a]n[a]n[a]\"0abanana \"ba;na;na;\"0abanana \"-a-b-\"0ab \"-\xF0\x9F\x98\x80-\"0\xF0\x9F\x98\x80"
          " \"ban2an4a\"0nbanana \"ba\"1aaa \"<>b<aaa><>c<>\"0baaac [\"x\",\"\xF0\x9F\x98\x80\"]1x\xF0\x9F\x98\x80"
          " [\"a\",\"-\",null,\"b\"]1;a-b;c [\"a\",\"b\"]1axxb [\"ab\",\" \",\"cd\"]1ab cd [\"a\",\"a\"]0aaXa"
          " null0aaXa 20\xF0\x9F\x98\x80" },
        // The same for patterns of one repeated class, which the matcher
        // answers by a scan, and for more matches than a batch holds.
        { "var out = [], s = 'w '.repeat(40) + 'x\\u00a0y\\tz', cases = [['[^\\\\x20\\\\t\\\\r\\\\n\\\\f]+', 'g',"
          " r => s.match(r).length + s.match(r).join('').length], ['\\\\s+', 'g', r => s.replace(r, '_')],"
          " ['\\\\S{2,}', 'g', r => 'a bb ccc'.match(r)], ['\\\\w*', 'g', r => 'ab cd'.replace(r, '<$&>')],"
          " ['\\\\d+', 'y', r => '12 34'.replace(r, '#')], ['[^a]+', 'gu', r => 'a\\ud83d\\ude00ba'.match(r).map(x => x.length)],"
          " ['\\\\d{2,}', 'g', r => '1 23 4 567'.split(r)]];"
          " for (var c of cases) { var a = new RegExp(c[0], c[1]), b = new RegExp(c[0], c[1]);"
          " b.exec = function (s) { return RegExp.prototype.exec.call(this, s) }; a.lastIndex = b.lastIndex = 1;"
          " var x = JSON.stringify(c[2](a)) + a.lastIndex + RegExp.lastMatch + RegExp.input.length;"
          " var y = JSON.stringify(c[2](b)) + b.lastIndex + RegExp.lastMatch + RegExp.input.length;"
          " out.push(x === y ? x : x + ' != ' + y) } out.join(' ')",
          "860z85 \"w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_w_x_y_z\"0\t85"
          " [\"bb\",\"ccc\"]0ccc8 \"<ab><> <cd><>\"05 \"1# 34\"225 [3]0\xF0\x9F\x98\x80" "b5 [\"1 \",\" 4 \",\"\"]156710" },
    };
    expectAll(cases, std::size(cases));
}

// The native shortcuts give what the protocol gives (exec wrapped), the
// legacy record and lastIndex included: a global replace of a literal alone
// (adjacent and overlapping occurrences, 16-bit subjects, none at all),
// empty matches replaced by nothing, and texts of one unit.
TEST_F(BuiltinRegExp, NativeShortcutsMatchTheProtocol)
{
    static const Case cases[] = {
        { "var out = [], cases = [['NQ_VQ', 'g', r => 'aNQ_VQbNQ_VQNQ_VQ'.replace(r, '')],"
          " ['aa', 'g', r => 'aaaaa'.replace(r, 'b')], ['\\u0100b', 'g', r => 'x\\u0100b\\u0100bx'.replace(r, '-')],"
          " ['b', 'gi', r => 'aBcb'.replace(r, 'x')], ['q', 'g', r => 'abc'.replace(r, 'x')],"
          " ['^\\\\s*|\\\\s*$', 'g', r => 'ab'.replace(r, '')], ['^\\\\s*|\\\\s*$', 'g', r => ' ab '.replace(r, '')],"
          " ['(,)', '', r => 'a,b,,c'.split(r)]];"
          " for (var c of cases) { var a = new RegExp(c[0], c[1]), b = new RegExp(c[0], c[1]);"
          " b.exec = function (s) { return RegExp.prototype.exec.call(this, s) }; a.lastIndex = b.lastIndex = 1;"
          " var x = JSON.stringify(c[2](a)) + a.lastIndex + RegExp.lastMatch + RegExp.leftContext + RegExp.input;"
          " var y = JSON.stringify(c[2](b)) + b.lastIndex + RegExp.lastMatch + RegExp.leftContext + RegExp.input;"
          " out.push(x === y ? x : x + ' != ' + y) } out.join(' ')",
          "\"ab\"0NQ_VQaNQ_VQbNQ_VQaNQ_VQbNQ_VQNQ_VQ \"bba\"0aaaaaaaaa"
          " \"x--x\"0\xC4\x80" "bx\xC4\x80" "bx\xC4\x80" "b\xC4\x80" "bx \"axcx\"0baBcaBcb \"abc\"0baBcabc"
          " \"ab\"0abab \"ab\"0 ab  ab  [\"a\",\",\",\"b\",\",\",\"\",\",\",\"c\"]1,a,b,a,b,,c" },
        // The same global replace of a literal again, once the first one has
        // compiled the pattern, and on a subject made of pieces.
        { "var r = /NQ_VQ/g, s = 'xNQ_VQ'.repeat(3) + 'y'; [s.replace(r, '-'), s.replace(r, ''), (s + s).replace(r, '.'),"
          " RegExp.lastMatch, RegExp.rightContext, r.lastIndex].join('|')",
          "x-x-x-y|xxxy|x.x.x.yx.x.x.y|NQ_VQ|y|0" },
        { "var m = /(a)(b)?(\\u0100)(cd)(e)/.exec('xa\\u0100cde');"
          " [m[1] === 'a', m[2], m[3] === '\\u0100', m[4], m[5], m.index, m.input.length].join()",
          "true,,true,cd,e,1,6" },
    };
    expectAll(cases, std::size(cases));
}

// The legacy statics: the realm's record of its last match, read through
// accessors on RegExp itself.
TEST_F(BuiltinRegExp, LegacyStatics)
{
    static const Case cases[] = {
        { "[RegExp.input, RegExp.lastMatch, RegExp.$1].join('|')", "||" },
        { "/(b)(c)?/.exec('abd'); [RegExp.lastMatch, RegExp['$&'], RegExp.leftContext, RegExp['$`'], RegExp.rightContext,"
          " RegExp[\"$'\"], RegExp.$1, RegExp.$2, RegExp.lastParen, RegExp['$+'], RegExp.input, RegExp.$_].join('|')",
          "b|b|a|a|d|d|b||||abd|abd" },
        { "/(b)/.test('abc'); /x/.test('qq'); RegExp.input + RegExp.lastMatch", "qqb" },
        { "'xaybz'.replace(/(a)|(b)/g, ''); RegExp.$2 + RegExp.lastParen + RegExp.rightContext", "bbz" },
        { "/(1)(2)(3)(4)(5)(6)(7)(8)(9)(10)/.exec('12345678910'); RegExp.$9 + RegExp.lastParen", "910" },
        // A later match with fewer groups empties the groups it lacks; a
        // failed attempt changes the input only.
        { "/(a)(b)(c)/.exec('abc'); /(x)/.exec('x'); [RegExp.$1, RegExp.$2, RegExp.$3, RegExp.lastParen].join('|')",
          "x|||x" },
        { "/(a)(b)/.exec('ab'); /(q)/.exec('z'); [RegExp.$2, RegExp.lastMatch, RegExp.rightContext, RegExp.input].join('|')",
          "b|ab||z" },
        { "RegExp.input = 5; typeof RegExp.input + RegExp.$_", "string5" },
        { "Object.getOwnPropertyDescriptor(RegExp, '$1').get.call({})",
          "TypeError: : this value is not a RegExp object" },
        { "class R extends RegExp {} R.$1", "TypeError: : this value is not a RegExp object" },
        { "var d = Object.getOwnPropertyDescriptor(RegExp, 'input'), e = Object.getOwnPropertyDescriptor(RegExp, '$_');"
          " [d.get === e.get, d.set === e.set, d.get.name, d.set.name, d.enumerable, d.configurable,"
          " Object.getOwnPropertyDescriptor(RegExp, '$9').set].join()",
          "true,true,get,set,false,true," },
        // A subclass instance's exec result clears the record until a match
        // of an ordinary RegExp fills it again.
        { "new (class extends RegExp {})('a').exec('a'); RegExp.lastMatch", "TypeError: Invalid string length" },
        { "new (class extends RegExp {})('a').exec('a'); RegExp.input = 'x'; /(b)/.exec('abc');"
          " RegExp.$1 + RegExp.input",
          "babc" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
