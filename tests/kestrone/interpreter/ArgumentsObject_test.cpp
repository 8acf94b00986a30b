// The arguments object of script functions: mapped elements that follow the
// parameters in sloppy functions with simple parameter lists, plain copies in
// strict functions and with non-simple lists, and the element operations
// (delete, definitions that move an element into ordinary storage).

#include "ScriptExecutionTestSupport.h"

#include "kestrone/HeapStress.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/ScriptFunctionObject.h"

namespace KestroneTest {

using ArgumentsObjects = ScriptExecution;

TEST_F(ArgumentsObjects, MappedAndUnmappedElements)
{
    static const Case cases[] = {
        { "(function(a){ arguments[0] = 2; return a })(1) + ' ' + (function(a){ 'use strict'; arguments[0] = 2; return a })(1)"
          " + ' ' + (function(a, a){ return arguments[0] + ',' + a })(1, 2)",
          "2 1 1,2" },
        // The parameter's assignments show through the element, both ways.
        { "function f(a){ a = 5; return arguments[0] } f(1) + ',' + f()", "5,undefined" },
        { "function f(a){ 'use strict'; a = 2; return arguments[0] } f(1)", "1" },
        { "function f(a = 1){ arguments[0] = 9; return a + ',' + arguments[0] } f(2)", "2,9" },
        { "function f(a, ...rest){ a = 3; return arguments[0] } f(1)", "1" },
        // Of a repeated name only the last is tied; a missing argument ties nothing.
        { "function f(a, a){ arguments[0] = 9; arguments[1] = 8; return a } f(1) + ',' + f(1, 2)", "undefined,8" },
        // Elements past the parameters, and parameters past the arguments.
        { "function f(a, b){ b = 7; return arguments.length + ',' + arguments[1] + ',' + arguments[2] } f(1) + ' ' + f(1, 2, 3)",
          "1,undefined,undefined 3,7,3" },
        // Arrows and nested closures see the enclosing function's object.
        { "function f(a){ var g = () => { arguments[0] = 4 }; g(); return a + ',' + (() => arguments.length)() } f(1)",
          "4,1" },
        { "function f(a){ return function(){ return arguments[0] } } f(1)(2)", "2" },
        { "function f(){ return arguments } var o = f(1); o[0] = 'kept'; o[0] + o.length", "kept1" },
        // A parameter or function declaration named arguments hides the object; a var does not.
        { "function f(arguments){ return arguments } f(3)", "3" },
        { "function f(a){ var arguments; return typeof arguments + arguments[0] } f(1)", "object1" },
        { "function f(){ function arguments(){ return 'fn' } return arguments() } f()", "fn" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ArgumentsObjects, LengthCalleeAndDelete)
{
    static const Case cases[] = {
        { "function f(){ return arguments.length + ',' + (arguments.callee === f) } f() + ' ' + f(1, 2)",
          "0,true 2,true" },
        { "function f(a){ arguments.length = 7; arguments.callee = 1; return arguments.length + arguments.callee } f()", "8" },
        { "function f(){ 'use strict'; return arguments.callee } f()",
          "TypeError: " },
        { "function f(){ 'use strict'; arguments.callee = 1 } f()",
          "TypeError: " },
        { "function f(a, b){ 'use strict'; return arguments.length } f(1, 2, 3)", "3" },
        // Deleting a mapped element ends the tie; a later write makes an ordinary property.
        { "function f(a){ var d = delete arguments[0]; var r = d + ',' + arguments[0]; arguments[0] = 5;"
          " return r + ',' + a + ',' + arguments[0] } f(1)",
          "true,undefined,1,5" },
        { "function f(a){ delete arguments[0]; a = 3; return arguments[0] } f(1)", "undefined" },
        { "function f(){ return typeof arguments } f()", "object" },
    };
    expectAll(cases, std::size(cases));
}

// Element and "length" reads repeated at one site (as loops over the
// arguments do) answer from the argument entries only while they hold the
// element or the length the object was made with: after a write, a delete, a
// redefinition or past the arguments they read as any object's would.
TEST_F(ArgumentsObjects, ReadsAtOneSiteFollowEveryChange)
{
    static const Case cases[] = {
        { "function sum(){ var s = 0; for (var i = 0; i < arguments.length; i++) s += arguments[i]; return s }"
          " sum(1, 2, 3) + ',' + sum() + ',' + sum(5)",
          "6,0,5" },
        { "function f(a){ var out = []; for (var i = 0; i < 3; i++) { out.push(arguments[0]); a = a * 10 } return out.join() } f(1)",
          "1,10,100" },
        { "function f(){ var out = ''; for (var i = 0; i < 3; i++) { out += arguments.length; arguments.length = i * 5 } return out } f(1, 2)",
          "205" },
        { "Object.prototype.length = 'P'; Object.prototype[2] = 'E';"
          " function f(){ var out = ''; for (var i = 0; i < 2; i++) { out += arguments.length + arguments[2] + arguments[0] + ';';"
          " delete arguments.length; delete arguments[0] } return out } var r = f(7); delete Object.prototype.length;"
          " delete Object.prototype[2]; r",
          "1E7;PEundefined;" },
        { "function f(a){ var out = ''; for (var i = 0; i < 2; i++) { out += arguments[0] + arguments.length + ',';"
          " Object.defineProperty(arguments, '0', { get: function(){ return 'g' } });"
          " Object.defineProperty(arguments, 'length', { get: function(){ return 'L' } }) } return out + a } f(1)",
          "2,gL,1" },
        { "function f(){ var out = ''; for (var i = -1; i < 2; i++) out += arguments[i] + ','; return out } f('x')",
          "undefined,x,undefined," },
        { "function f(){ return arguments } var o = f(1, 2); var t = ''; for (var i = 0; i < 2; i++) { t += o[1] + o.length; o[1] = 'w' } t",
          "4w2" },
        // A helper's "length" site that other objects pass through too.
        { "function len(list){ return list.length } function pass(){ return len(arguments) }"
          " function strict(){ 'use strict'; return len(arguments) } function set(){ arguments.length = 'c'; return len(arguments) }"
          " function gone(){ delete arguments.length; return len(arguments) } Object.prototype.length = 'P';"
          " var r = [pass(1, 2), strict(1), len([1, 2, 3]), len('abcd'), set(1), gone(1), pass(), len({})].join();"
          " delete Object.prototype.length; r",
          "2,1,3,4,c,P,0,P" },
    };
    expectAll(cases, std::size(cases));
}

// An object that ties no element to a parameter (no parameters, or strict
// code) needs nothing of its call's record, which then lives in the call's
// frame: the object keeps its elements after the call and after later calls
// have reused the frame.
TEST_F(ArgumentsObjects, UntiedObjectsOutliveTheirCall)
{
    static const Case cases[] = {
        { "function keep(){ return arguments } function spoil(a, b, c){ var x = [a, b, c]; return x.length }"
          " var kept = []; for (var i = 0; i < 200; i++) { kept.push(keep(i, 'v' + i)); spoil(1, 2, 3) }"
          " kept[7][0] + kept[7][1] + kept[199].length + (kept[3].callee === keep)",
          "7v72true" },
        { "function s(a){ 'use strict'; a = 0; return arguments } var o = s(5, 6); spoil(); '' + o[0] + o[1] + o.length",
          "562" },
        { "function setter(){ arguments[0] = 'w'; return arguments } var q = setter(1); spoil(); q[0] = q[0] + 'x'; q[0] + q.length",
          "wx1" },
        { "function max(){ return Math.max.apply(null, arguments) } max(1, 9, 3)", "9" },
    };
    expectAll(cases, std::size(cases));
}

// Code whose object ties no element to a parameter makes it as it starts,
// in the frame the call runs in (the interpreter's own or a native one, for
// code with try statements): each call gets its own object, the same one
// however often the code names it, which a later assignment or `var
// arguments` leaves as the language says, and which is made before anything
// runs, whichever way the call comes (call, apply, bind, new, class code).
TEST_F(ArgumentsObjects, ObjectsTheCodeMakesAsItStarts)
{
    static const Case cases[] = {
        { "function f(){ return arguments === arguments } function g(){ 'use strict'; var x = arguments; x[0] = 5;"
          " return arguments[0] + ':' + (x === arguments) } f(1) + ':' + g(1)",
            "true:5:true" },
        { "function f(){ arguments[0] = 'm'; arguments.length = 5; arguments.extra = 1;"
          " return [].join.call(arguments, '-') + ':' + arguments.extra } f(1, 2)",
            "m-2---:1" },
        { "function f(){ arguments = 5; return arguments } function g(){ var arguments; return typeof arguments + arguments.length }"
          " function h(){ var r = typeof arguments; arguments = [7]; return r + arguments[0] } f(1) + ':' + g(1, 2) + ':' + h()",
            "5:object2:object7" },
        { "function f(n){ 'use strict'; var a = arguments; if (n) f(n - 1); return a[0] }"
          " function g(){ var a = arguments; if (a[0]) g(a[0] - 1); return a[0] + ',' + a.length } f(3) + ':' + g(3)",
            "3:3,1" },
        { "function s(a, b){ 'use strict'; a = 9; return arguments } var a = s(1, 2, 3), c;"
          " try { c = a.callee } catch (e) { c = e.name } a.length + ':' + a[0] + ':' + c + ':' + [...a].join()",
            "3:1:TypeError:1,2,3" },
        { "function keep(){ return arguments }"
          " function t(){ try { return arguments.length + keep.apply(null, arguments)[1] } catch (e) { return 'no' } } t(1, 2)",
            "4" },
        { "class C { constructor(){ this.n = arguments.length } m(){ return arguments[1] } static s(){ return arguments } }"
          " new C(1, 2).n + ':' + new C().m(1, 'x') + ':' + C.s(4).length",
            "2:x:1" },
        { "function f(){ 'use strict'; return this + ':' + [].slice.call(arguments).join() }"
          " function K(){ this.r = arguments.length + ':' + [].join.call(arguments) }"
          " f.call('t', 1, 2) + ' ' + f.apply('a', [3]) + ' ' + f.bind('b', 4)(5) + ' ' + new K(6, 7).r",
            "t:1,2 a:3 b:4,5 2:6,7" },
        { "function f(){ 'use strict'; var n = arguments.length; var a = arguments; return n + ':' + a[0] + ':' + (a === arguments) }"
          " function g(){ return arguments.length + ':' + arguments[1] } function h(){ return g.apply(this, arguments) }"
          " f('x', 'y') + ' ' + h(1, 2)",
            "2:x:true 2:2" },
        { "function f(n){ 'use strict'; return n ? f(n - 1) + arguments.length : 0 } f(2000)", "2000" },
    };
    expectAll(cases, std::size(cases));
}

// The argument entries, and the values of the object's first properties
// after them, sit in the object's own block: values held only there,
// mapped elements whose parameters a closure keeps, and objects of no
// or many arguments stay sound through collections.
TEST_F(ArgumentsObjects, EntriesInTheObjectsOwnBlock)
{
    size_t interval = HeapStress::interval();
    HeapStress::setInterval(3);
    static const Case cases[] = {
        { "function keep(){ return arguments } var kept = [];"
          " for (var n = 0; n < 300; n++) kept.push(keep({ v: n }, 'x' + n, [n]));"
          " var junk = []; for (var n = 0; n < 600; n++) junk.push({ n: n });"
          " kept[0][0].v + kept[299][1] + kept[150][2][0] + kept[7].length",
            "0x2991503" },
        { "function tie(a, b){ var args = arguments; return () => { a = 'A' + a; return args[0] + args[1] + b } }"
          " var ties = []; for (var n = 0; n < 200; n++) ties.push(tie(n, 'b' + n));"
          " var junk = []; for (var n = 0; n < 600; n++) junk.push([n]); ties[0]() + ' ' + ties[199]()",
            "A0b0b0 A199b199b199" },
        { "function none(){ return arguments } var o = none(); o.extra = 1; o.length + ',' + o.extra + ',' + o[0]",
            "0,1,undefined" },
        // The names that tie elements to parameters sit apart from the
        // block: collections between the call and the writes keep them, and
        // a deleted element stays untied.
        { "function pair(a, b){ return [arguments, () => a + b] } var pairs = [];"
          " for (var n = 0; n < 200; n++) pairs.push(pair(n, 'b', 'c' + n));"
          " var junk = []; for (var n = 0; n < 600; n++) junk.push({ n: n });"
          " pairs[42][0][0] = 'w'; pairs[42][0][1] = 'v'; delete pairs[7][0][1]; pairs[7][0][1] = 'x';"
          " pairs[42][1]() + ',' + pairs[7][1]() + ',' + pairs[7][0][1] + ',' + pairs[199][0][0] + pairs[199][0][2]",
            "wv,7b,x,199c199" },
        // The values of length, Symbol.iterator and callee sit in the block
        // too: properties added past them, and deleted ones, keep the rest.
        { "function grow(a){ var args = arguments; args.p = { v: a }; args.q = [a]; delete args.length;"
          " args[Symbol.iterator] = 'it' + a; args.r = 'r' + a; delete args.callee; return args }"
          " var grown = []; for (var n = 0; n < 200; n++) grown.push(grow(n));"
          " var junk = []; for (var n = 0; n < 600; n++) junk.push({ n: n }); var g = grown[123];"
          " g.p.v + ',' + g.q[0] + ',' + ('length' in g) + ',' + g[Symbol.iterator] + ',' + g.r + ',' + ('callee' in g)"
          " + ',' + Object.keys(g).join('') + ',' + grown[0].p.v + grown[199].r",
            "123,123,false,it123,r123,false,0pqr,0r199" },
        { "function many(){ return arguments } var m = many(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,"
          " 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39);"
          " delete m[3]; m[5] = 'five'; Object.defineProperty(m, 7, { value: 'seven' });"
          " m.length + ',' + m[3] + ',' + m[5] + ',' + m[7] + ',' + m[39] + ',' + Object.keys(m).length",
            "40,undefined,five,seven,39,39" },
    };
    expectAll(cases, std::size(cases));
    HeapStress::setInterval(interval);
}

// Code that reads its arguments object only as `arguments.length` and
// `arguments[key]` makes no object: the reads answer from the call's own
// arguments, and elements tied to parameters follow them.
TEST_F(ArgumentsObjects, ReadsWithoutTheObject)
{
    static const Case cases[] = {
        // The count and the elements, tied to parameters or past them.
        { "function f(a, b){ return arguments.length + ':' + arguments[0] + ':' + arguments[1] + ':' +"
          " arguments[2] } f() + ' ' + f(1) + ' ' + f(1, 2, 3)",
          "0:undefined:undefined:undefined 1:1:undefined:undefined 3:1:2:3" },
        { "function f(a){ a = 9; var r = arguments[0]; a = 8; return r + ',' + arguments[0] } f(1) + ' ' + f()",
          "9,8 undefined,undefined" },
        { "function f(a, b){ var s = ''; for (var i = 0; i < arguments.length; i++) s += arguments[i]; b = 'B';"
          " return s + arguments[1] } f(1) + ' ' + f(1, 2, 3)",
          "1undefined 123B" },
        // Strict code and non-simple lists copy the arguments.
        { "function f(a){ 'use strict'; a = 9; return arguments[0] + ',' + arguments.length } f(1)", "1,1" },
        { "function f(a = 0){ a = 9; return arguments[0] + ',' + arguments.length } f(1)", "1,1" },
        // A block's own name does not hide the parameter the element is tied to.
        { "function f(a){ { let a = 7; return arguments[0] + a } } f(3)", "10" },
        { "function f(a, a){ return arguments[0] + ',' + arguments[1] + ',' + a } f(1, 2)", "1,2,2" },
        // Keys that are not elements in range read the object the call would have made.
        { "function f(a){ return arguments['0'] + ',' + arguments[1.5] + ',' + arguments[-1] + ',' +"
          " arguments['length'] + ',' + (arguments['callee'] === f) } f(5, 6)",
          "5,undefined,undefined,2,true" },
        { "function f(a){ return arguments[Symbol.iterator] === Array.prototype.values } f(1)", "true" },
        // Where no element is tied to a parameter, the object a read makes is the call's from then on.
        { "Object.defineProperty(Object.prototype, 'me', { get: function(){ return this }, configurable: true });"
          " function f(){ return arguments['me'] === arguments['me'] } function g(a){ 'use strict'; a = 2;"
          " var o = arguments['me']; return o === arguments['me'] && o[0] === 1 && arguments[0] === 1 }"
          " var r = f(1) + ',' + g(1); delete Object.prototype.me; r",
          "true,true" },
        // Elements tied to no parameter, past the count, below 0, as a double.
        { "Object.prototype[2] = 'p'; function f(){ var s = ''; for (var i = -1; i < 3; i++) s += arguments[i] + ',';"
          " return s + arguments[0.5 * 2] } var r = f('x', 'y') + ' ' + f(); delete Object.prototype[2]; r",
          "undefined,x,y,p,y undefined,undefined,undefined,p,undefined" },
        { "function f(a){ return arguments[{ toString: function(){ return '1' } }] } f(1, 'two')", "two" },
        { "function f(a){ 'use strict'; return arguments['callee'] } f(1)", "TypeError: " },
        { "Object.prototype[3] = 'p'; function f(a){ return arguments[3] + ',' + arguments[0] } var r = f(1) +"
          " ' ' + f(1, 2, 3, 4); delete Object.prototype[3]; r",
          "p,1 4,1" },
        { "var seen; Object.defineProperty(Object.prototype, 'zz', { get: function(){ seen = this; return 'got'"
          " }, configurable: true }); function f(a){ a = 2; return arguments.zz + arguments['zz'] } var r ="
          " f(1, 5); delete Object.prototype.zz; r + ',' + seen[0] + seen[1] + seen.length + (seen.callee ==="
          " f)",
          "gotgot,252true" },
        // Any other use of the object makes it at every call.
        { "function f(a){ arguments[0] = 5; return a + ',' + arguments[0] } f(1)", "5,5" },
        { "function f(a){ var o = arguments; a = 4; return o[0] + ',' + arguments.length } f(1)", "4,1" },
        { "function f(arguments){ return arguments.length } f('abc')", "3" },
        // The call's record lives in its frame: a later call reuses that memory.
        { "function f(a){ return arguments[0] } function spoil(x, y, z){ var q = [x, y, z]; return q } var s ="
          " ''; for (var i = 0; i < 50; i++) { s = f(i) + s.slice(0, 3); spoil(1, 2, 3) } s",
          "49484" },
        { "function f(a){ return (a && arguments.length) + typeof arguments[0] } f(0) + f(1, 2)",
          "0number2number" },
        { "function f(){ return arguments.length + (arguments[1] || '') } f() + f('a', 'b')", "02b" },
        // Once a replaced apply got the object made for it, the count is the object's.
        { "var real = Function.prototype.apply; function g(){} function f(){ var n = arguments.length;"
          " g.apply(null, arguments); return n + ':' + arguments.length } var r = f(1, 2);"
          " Function.prototype.apply = function(t, a){ a.length = 9 }; r += ' ' + f(1, 2);"
          " Function.prototype.apply = real; r",
          "2:2 2:9" },
        { "var o = { m: function(a){ return this.k + arguments.length } , k: 'k' }; o.m(1, 2, 3)", "k3" },
    };
    expectAll(cases, std::size(cases));
}

// `var name = arguments` at the top of a body, with the name read only as
// `name.length` and `name[key]` after it, makes no object either (variadic
// helpers written as `var a = arguments; for (...) a[i]`). Every other use of
// the name, a read that may come before the declaration runs, a parameter of
// that name (tied to the object's first element) or a closure that sees it
// keeps the object; each case gives what the object would.
TEST_F(ArgumentsObjects, ReadsThroughANameWithoutTheObject)
{
    struct NamedCase {
        const char* source;
        const char* expected;
        bool madeOnDemand;
    };
    static const NamedCase cases[] = {
        { "function f(){ var r = null, a = arguments; for (var i = a.length - 1; i >= 0; i--) r = [a[i], r];"
          " return JSON.stringify(r) } f() + f(1, 'b')", "null[1,[\"b\",null]]", true },
        // Elements tied to parameters follow them through the name too.
        { "function f(x, y){ var o = arguments; x = 4; return o[0] + ',' + o[1] + ',' + o.length } f(1) + ' ' + f(1, 2)",
          "4,undefined,1 4,2,2", true },
        { "function f(x){ 'use strict'; var o = arguments; x = 4; return o[0] + o.length } f(1)", "2", true },
        { "function f(){ var o = arguments; return o['0'] + typeof o[Symbol.iterator] + (o['callee'] === f) } f(1)",
          "1functiontrue", true },
        { "function f(){ var o = arguments; return o.length + arguments.length + o[1] + arguments[0] } f('a', 'b')",
          "4ba", true },
        { "Object.defineProperty(Object.prototype, 'me', { get: function(){ return this }, configurable: true });"
          " function f(x){ 'use strict'; var o = arguments; x = 2; var r = o['me'] === arguments['me'] &&"
          " arguments['me'] === o['me'] && o['me'][0] === 1; delete Object.prototype.me; return r } f(1)",
          "true", true },
        // The name is the object: it reads as the object would.
        { "function f(a){ var a = arguments; return a[0] === a } f(1)", "true", false },
        { "function f(){ var n = typeof o; var o = arguments; return n + o.length } f(1)", "undefined1", false },
        { "function f(){ try { return o.length } catch (e) { return e.name } var o = arguments } f(1)", "TypeError",
          false },
        { "function f(){ for (var i = 0; i < 2; i++) { if (i) return o.length; var o = arguments } } f(1, 2, 3)", "3",
          false },
        { "function f(){ var o = arguments; o = [7, 8]; return o[0] + o.length } f(1)", "9", false },
        { "function f(){ var o = arguments; return o.length + (function(){ return o[1] })() } f(1, 2)", "4", false },
        { "var kept; function f(){ var o = arguments; kept = o; return o.length } f(1, 2) + kept.length", "4", false },
        { "function f(){ var o = arguments; o[0] = 5; return arguments[0] } f(1)", "5", false },
        { "function f(){ var o = arguments; return o.callee === f } f()", "true", false },
        { "function g(){ return this.length } function f(){ var o = arguments; return g.apply(o, arguments) } f(1, 2)",
          "2", false },
        // A block's own name of that spelling is not the object.
        { "function f(){ var o = arguments; { let o = [5]; return o[0] + arguments[0] } } f(1)", "6", true },
    };
    for (const NamedCase& test : cases) {
        EXPECT_EQ(run(test.source), test.expected) << test.source;
        GlobalObject* global = context.globalObject();
        Value function = global->get(state, ObjectPropertyName(AtomicString(&context, "f", 1))).value(state, Value(global));
        ASSERT_TRUE(function.isObject()) << test.source;
        InterpretedCodeBlock* code = static_cast<ScriptFunctionObject*>(function.asPointerValue())->codeBlock()->compiled;
        ASSERT_NE(code, nullptr) << test.source;
        EXPECT_EQ(code->argumentsMadeOnDemand(), test.madeOnDemand) << test.source;
    }
}

// A sloppy function that only reads `arguments.length` and `arguments[key]`
// keeps its parameters in variable slots: its reads follow the parameters'
// assignments there. Every use that reaches the object itself (a write, a
// delete, a destructuring or loop target, a call with it as the receiver,
// passing it on) still gets an object tied to the parameters both ways.
TEST_F(ArgumentsObjects, ParametersInSlotsBesideReads)
{
    static const Case cases[] = {
        { "function f(a, b){ a = 3; b = 4; var r = arguments[0] + ':' + arguments[1]; a = 5;"
          " return r + ':' + arguments[0] + ':' + arguments.length } f(1) + ' ' + f(1, 2)",
          "3:undefined:5:1 3:4:5:2" },
        { "function $(e){ if (arguments.length > 1) { for (var i = 0, l = []; i < arguments.length; i++)"
          " l.push($(arguments[i])); return l.join('|') } e = '<' + e + '>'; return e + arguments[0] }"
          " $('a') + ' ' + $('a', 'b')",
          "<a><a> <a><a>|<b><b>" },
        { "function f(a){ a++; return arguments[arguments.length - 1] + ',' + arguments['0'] } f(1) + ' ' + f(1, 7)",
          "2,2 7,2" },
        { "function f(a){ a = { x: 1 }; arguments[0].x = 2; return a.x } f(0)", "2" },
        // Uses that reach the object tie it to the parameters.
        { "function f(a){ arguments[0] += 1; ++arguments[0]; arguments[0]--; return a } f(1)", "2" },
        { "function f(a){ [arguments[0]] = [6]; var r = a; ({ v: arguments[0] } = { v: 7 }); return r + ',' + a } f(1)",
          "6,7" },
        { "function f(a){ for (arguments[0] in { k: 1 }); var r = a; for (arguments[0] of [8]); return r + a } f(1)", "k8" },
        { "function f(a){ delete arguments[0]; a = 2; return arguments[0] + ',' + arguments.length } f(1)", "undefined,1" },
        { "function f(a){ arguments.length = 0; a = 3; return arguments[0] + ',' + arguments.length } f(1)", "3,0" },
        { "function self(){ return this } function f(a){ var o = arguments[0](); o[0] = 'w'; return a === 'w' }"
          " f(self)",
          "true" },
        { "function self(){ return this } function f(a){ var o = (arguments[0])(); a = 4; return o[0] } f(self)", "4" },
        { "function self(){ return this } function f(a){ var o = arguments[0]`t`; a = 5; return o[0] } f(self)", "5" },
        { "function self(){ return this } function f(a){ var o = arguments[0]?.(); a = 6; return o[0] } f(self)", "6" },
        { "function f(a){ a = 7; return arguments?.[0] } f(1)", "7" },
        { "function set(o){ o[0] = 'set' } function f(a){ set(arguments); return a } f(1)", "set" },
        { "function f(a){ return arguments } var o = f(1); o[0] = 2; o[0] + ',' + o.length", "2,1" },
        { "function f(a){ var o = arguments; Object.defineProperty(o, '0', { value: 9 }); return a } f(1)", "9" },
        { "function f(a){ a = 2; return Math.max(...arguments) + [].slice.call(arguments)[0] } f(1)", "4" },
    };
    expectAll(cases, std::size(cases));
}

// A call whose record stays in its frame keeps the record's bindings there
// too while the frame's registers leave room: parameters kept by name
// beside reads of `arguments`, the arguments object of a function without
// parameters. More bindings than the room holds move to collected memory;
// what the bindings hold survives collections during the call; recursion
// gives each call its own.
TEST_F(ArgumentsObjects, RecordsKeptInTheFrame)
{
    static const Case cases[] = {
        { "function f(a, b, c, d, e, g, h, i, j, k){ return arguments.length + a + k + arguments[9] }"
          " f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10) + ',' + f('x')",
          "31,1xundefinedundefined" },
        { "function pass(){ return count(arguments) } function count(list){ return list.length + ':' + list[1] }"
          " var s = ''; for (var i = 0; i < 20; i++) s = pass(i, i * 2); s", "2:38" },
        { "function hold(a){ for (var i = 0; i < 100000; i++) { var t = { x: [i] } } return a.v + arguments.length }"
          " hold({ v: 'kept' })", "kept1" },
        { "function r(n){ return n ? r(n - 1) + arguments.length + n : 0 } r(300)", "45450" },
        { "function m(a, b){ a = b + arguments.length; return a + arguments[0] } m(1, 2) + m('p', 'q')",
          "8q2q2" },
    };
    expectAll(cases, std::size(cases));
}

// Definitions come from builtins (Object.defineProperty) that join later;
// the object's own operations are driven from here.
TEST_F(ArgumentsObjects, DefinitionsMaterializeElements)
{
    run("var args, read, write; function f(a, b){ args = arguments; read = function(){ return a };"
        " write = function(v){ a = v } } f(1, 2)");
    GlobalObject* global = context.globalObject();
    StaticStrings& strings = context.staticStrings();
    auto global_ = [&](const char* name) {
        return global->get(state, ObjectPropertyName(AtomicString(&context, name, strlen(name)))).value(state, Value(global));
    };
    Value value = global_("args");
    ASSERT_TRUE(value.isObject() && value.asPointerValue()->isArgumentsObject());
    auto* arguments = static_cast<ArgumentsObject*>(value.asPointerValue());
    ObjectPropertyName zero = ObjectPropertyName::fromIndex(0);
    auto readParameter = [&]() { return run("read()"); };

    // An all-true data definition keeps the element in the entries and assigns the parameter.
    EXPECT_TRUE(arguments->defineOwnProperty(state, zero,
        ObjectPropertyDescriptor(Value(4), ObjectPropertyDescriptor::WritablePresent
                | ObjectPropertyDescriptor::EnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent)));
    EXPECT_EQ(readParameter(), "4");
    EXPECT_TRUE(arguments->isIndexedArgumentMapped(0));

    // Hiding the element materialises it but keeps the tie.
    ObjectPropertyDescriptor hidden;
    hidden.setEnumerable(false);
    EXPECT_TRUE(arguments->defineOwnProperty(state, zero, hidden));
    EXPECT_TRUE(arguments->isIndexedArgumentMapped(0));
    run("write(6)");
    ObjectGetResult own = arguments->getOwnProperty(state, zero);
    EXPECT_EQ(own.value(state, value).asInt32(), 6);
    EXPECT_FALSE(own.isEnumerable());
    EXPECT_TRUE(arguments->set(state, zero, Value(8)));
    EXPECT_EQ(readParameter(), "8");
    // Enumeration reports the remaining stored index before the ordinary keys.
    std::string keys;
    arguments->enumeration(
        state,
        [](ExecutionState& state, Object*, const ObjectPropertyName& name, StructureAttributes attributes, void* data) {
            if (attributes.isEnumerable())
                *static_cast<std::string*>(data) += name.toPropertyKeyValue(state).toStringWithoutException(state)->toUTF8StdString() + ";";
            return true;
        },
        &keys);
    EXPECT_EQ(keys, "1;");

    // A read-only definition freezes the current value and ends the tie.
    ObjectPropertyDescriptor frozen(Value(5), ObjectPropertyDescriptor::NonWritablePresent);
    EXPECT_TRUE(arguments->defineOwnProperty(state, zero, frozen));
    EXPECT_FALSE(arguments->isIndexedArgumentStored(0));
    EXPECT_EQ(readParameter(), "5");
    run("write(9)");
    own = arguments->getOwnProperty(state, zero);
    EXPECT_EQ(own.value(state, value).asInt32(), 5);
    EXPECT_FALSE(own.isWritable());
    EXPECT_FALSE(arguments->set(state, zero, Value(1)));

    // A getter on index 1 ends that tie too.
    ObjectPropertyName one = ObjectPropertyName::fromIndex(1);
    EXPECT_TRUE(arguments->defineOwnProperty(state, one,
        ObjectPropertyDescriptor::accessor(Value(), Value(Value::EmptyValue), ObjectPropertyDescriptor::ConfigurablePresent)));
    EXPECT_FALSE(arguments->isIndexedArgumentStored(1));
    EXPECT_TRUE(arguments->getOwnProperty(state, one).isAccessorProperty());

    // Indices past the argument count are ordinary properties.
    ObjectPropertyName five = ObjectPropertyName::fromIndex(5);
    EXPECT_TRUE(arguments->set(state, five, Value(3)));
    EXPECT_EQ(arguments->getOwnProperty(state, five).value(state, value).asInt32(), 3);
    EXPECT_EQ(arguments->argumentCount(), 2u);
    (void)strings;
}

} // namespace KestroneTest
