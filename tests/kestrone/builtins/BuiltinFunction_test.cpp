/*
 * Exercises function objects from script and from C++: building them from text, turning them back
 * into text, call, apply and bind, instanceof, the "prototype" property and "caller". Most tests
 * hand expectAll a table of scripts with the text each result must print as. The others go below
 * the script level, to a property slot, a string's hold count or the number of times a hook was
 * asked. Native steps run in sandbox callbacks that capture nothing, so they exchange data with
 * the test through a void pointer.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/Context.h"
#include "runtime/DynamicFunctionSource.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ReloadableString.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/VMInstance.h"

#include <cstring>

namespace {

using namespace Kestrone;
using KestroneTest::Case;

class BuiltinFunction : public KestroneTest::ScriptExecution { };

// The constructor joins the parameters with commas and wraps them and the body in a fixed frame,
// with a line break before the closing parenthesis and on both sides of the body. The break after
// the body is what lets a body ending in a line comment work: without it the comment would swallow
// the closing brace.
TEST_F(BuiltinFunction, TheConstructorBuildsAFunctionOfTheGlobalScopeFromItsSourceText)
{
    // Function('a,b', '', 'return a+b') joins to the parameter list "a,b,", whose trailing comma
    // is legal, so the call with 1 and 2 gives 3. The row with loc prints undefined because the
    // new function closes over the global scope and not over the function that built it. In the
    // last two rows "anonymous" is an ordinary global: one body assigns it, the other reads the 7
    // a script variable put there, and neither sees the function itself.
    static const Case cases[] = {
        { "Function().toString() === 'function anonymous(\\n) {\\n\\n}'", "true" },
        { "new Function('a', 'b', 'return a+b')(2, 3)", "5" },
        { "Function('a,b', '', 'return a+b')(1, 2)", "3" },
        { "Function('a', 'b', 'return a + b').toString() === 'function anonymous(a,b\\n) {\\nreturn a + b\\n}'",
            "true" },
        { "(function () { var loc = 1; return new Function('return typeof loc')() })()", "undefined" },
        { "Function('return 1 // comment')()", "1" },
        { "Function('return this')() === globalThis", "true" },
        { "Function.prototype.isPrototypeOf(Function('')) && typeof new Function('').prototype", "object" },
        // Text that closes the function early and adds code of its own.
        { "Function('}); (function () {')", "SyntaxError: Unexpected token ) in function source" },
        { "Function('a) { return 1 }, function (b', '')", "SyntaxError: Unexpected token , in function source" },
        { "Function('return (')", "SyntaxError: Unexpected token }" },
        // A comment opened among the parameters cannot close in the body.
        { "Function('/*', '*/){')", "SyntaxError: Line 4: Unexpected token ILLEGAL" },
        // The name is the function's "name", not a binding inside it; the
        // generator and async forms likewise.
        { "var f = Function('return typeof anonymous'); f.name + ' ' + f()", "anonymous undefined" },
        { "var G = Object.getPrototypeOf(function* () {}).constructor; var g = G('yield typeof anonymous');"
          " g.name + ' ' + g().next().value + ' ' + g.toString()",
            "anonymous undefined function* anonymous(\n) {\nyield typeof anonymous\n}" },
        { "Function('anonymous = 1; return anonymous')() + ' ' + anonymous", "1 1" },
        { "var anonymous = 7; Function('return anonymous')()", "7" },
    };
    expectAll(cases, std::size(cases));
}

// A body given as a reloadable string gives a reloadable source: its text is
// rebuilt from the header and the body when asked for, and the body is held
// only while it is copied.
TEST_F(BuiltinFunction, AReloadableBodyGivesASourceRebuiltFromItsPieces)
{
    // Static: the strings' finalizers may run after this test returns.
    static KestroneTest::ReloadSource body { "return a * 2 // doubled" };
    // Carries the callback's findings out of the sandbox. The defaults are the failing answers,
    // with bodyHeld starting as true, so a finding that is not recorded fails its check.
    struct Outcome {
        bool reloadable = false;
        std::string text;
        bool unloaded = false;
        bool bodyHeld = true;
    } outcome;
    SandBoxResult result = sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            auto* outcome = static_cast<Outcome*>(data);
            // The string gets the address of body for its load and unload callbacks, so body has
            // to outlive the string; body also counts the calls that are checked at the end.
            ReloadableString* text = ReloadableString::create(
                state.context()->vmInstance(), true, strlen(body.text), &body, KestroneTest::loadText, KestroneTest::unloadText);
            // Two values but a parameter count of 1 below: "a" is the one parameter, and the
            // second entry is passed separately as the body.
            Value parameters[2] = { Value(String::fromASCII("a", 1)), Value(text) };
            String* source = DynamicFunctionSource::generate(state, String::fromASCII("anonymous", 9), 1, parameters,
                parameters[1], DynamicFunctionSource::Kind { false, false, false });
            outcome->reloadable = source->isReloadableString();
            // Reading the characters makes the source build its text from the pieces. The copy in
            // a std::string stays readable after the unload below.
            outcome->text = source->toUTF8StdString();
            // Sampled after the text was built, because the claim is that the hold on the body
            // ends with the copying.
            outcome->bodyHeld = text->holdCount() != 0;
            // The source is unloaded first, and the body only if that worked, so true means that
            // both gave up their text. The cast relies on generate having returned a reloadable
            // string. Creating the function below then has to load the body anew.
            outcome->unloaded = static_cast<ReloadableString*>(source)->unload() && text->unload();
            // Starts again from the same pieces and does not use the source string made above. The
            // final false marks this as a script's function; the test of the dynamic code check
            // passes true for an internal source.
            ScriptFunctionObject* function = DynamicFunctionSource::createFunction(state,
                String::fromASCII("anonymous", 9), 1, parameters, parameters[1],
                DynamicFunctionSource::Kind { false, false, false }, false);
            // Puts the function on the global object so that the scripts after the sandbox run can
            // reach it. The property is called "doubled" while the function's own name stays
            // "anonymous", which the run of doubled.name tells apart.
            state.context()->globalObject()->defineOwnProperty(state,
                ObjectPropertyName(AtomicString(state.context(), "doubled", 7)), ObjectPropertyDescriptor(Value(function),
                ObjectPropertyDescriptor::AllPresent));
            return Value();
        },
        &outcome);
    // If the callback threw, the outcome is only partly filled in and the checks below would
    // mislead.
    ASSERT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(outcome.reloadable);
    EXPECT_EQ(outcome.text, "function anonymous(a\n) {\nreturn a * 2 // doubled\n}");
    EXPECT_FALSE(outcome.bodyHeld);
    EXPECT_TRUE(outcome.unloaded);
    // 21 * 2 gives 42, so the function compiled from the rebuilt text although both strings had
    // been unloaded.
    EXPECT_EQ(run("doubled(21) + ' ' + doubled.name"), "42 anonymous");
    EXPECT_EQ(run("doubled.toString()"), "function anonymous(a\n) {\nreturn a * 2 // doubled\n}");
    // One load serves the first reading of the text and another follows the unload. These are
    // lower bounds, so further loads and unloads do not break the test.
    EXPECT_GE(body.loads, 2) << "the body was loaded again after its unload";
    EXPECT_GE(body.unloads, 1);
}

TEST_F(BuiltinFunction, ParametersAndBodyAreConvertedBeforeParsing)
{
    // Each toString appends its letter to order. The sum is evaluated from left to right, so order
    // is read after the constructor has run: 4 + 'pb'. Converting the body first would give 4bp,
    // and converting a value twice would add a letter.
    EXPECT_EQ(run("var order = ''; var p = new Object(); p.toString = function () { order += 'p'; return 'x' };"
                  "var b = new Object(); b.toString = function () { order += 'b'; return 'return x' };"
                  "Function(p, b)(4) + order"),
        "4pb");
}

// A dynamic code check that refuses whatever it is asked about. It adds 100 for an eval and 1 for
// a constructed function, so a single int keeps the two counts apart.
String* blockEverything(ExecutionState&, Context*, bool isEval, void* data)
{
    *static_cast<int*>(data) += isEval ? 100 : 1;
    // The returned text becomes the message of the EvalError that the script sees.
    return String::fromASCII("blocked", 7);
}

TEST_F(BuiltinFunction, TheDynamicCodeCheckIsAskedForEveryConstructedFunctionAndForEval)
{
    int asked = 0;
    // The hook keeps a pointer to the local counter, which is why it is taken out again at the end
    // of the test.
    context.setDynamicCodeCheck(blockEverything, &asked);
    EXPECT_EQ(run("Function('')"), "EvalError: blocked");
    EXPECT_EQ(run("new Function('return 1')"), "EvalError: blocked");
    EXPECT_EQ(run("eval('1')"), "EvalError: blocked");
    // Two constructed functions and one eval: 1 + 1 + 100.
    EXPECT_EQ(asked, 102);
    // Internal sources (class default constructors) are the engine's own.
    sandBox.run(
        [](ExecutionState& state, void*, void*) -> Value {
            Value body(String::emptyString());
            // The last argument, true, marks the source as internal. Such a source must not reach
            // the hook, which would refuse it and raise the count.
            DynamicFunctionSource::createFunction(state, String::emptyString(), 0, nullptr, body,
                DynamicFunctionSource::Kind { true, false, false }, true);
            return Value();
        },
        nullptr);
    // Still 102, so the hook was not asked about the internal source.
    EXPECT_EQ(asked, 102);
    // Unhooks the check before the counter it points to goes out of scope.
    context.setDynamicCodeCheck(nullptr, nullptr);
}

TEST_F(BuiltinFunction, ToStringShowsScriptSourceAndNativeCode)
{
    // Script functions print the exact slice of their source, without the blanks around it; native
    // ones print a fixed form, and a bound one prints no name. In the row with outer, g.toString()
    // runs before the first call of g, so both the text shown and the later compile must use the
    // eval's string: g(1) is 1 + 1, hence the trailing 2. In the row with twice, the innermost
    // eval's text counts. Class D has a static method called name, which must not disturb the
    // output.
    static const Case cases[] = {
        { "function f(a) { return a }   \n f.toString()", "function f(a) { return a }" },
        { "(x => x * 2).toString()", "x => x * 2" },
        { "Function.prototype.toString.call(parseInt)", "function parseInt() { [native code] }" },
        { "Function.prototype.toString.call(parseInt.bind())", "function () { [native code] }" },
        { "Function.prototype.toString.call(new Object())",
            "TypeError: Function.prototype.toString: this value is not a Function object" },
        { "Function.prototype.toString()", "function () { [native code] }" },
        // A class shows its whole text, from `class` through its brace,
        // whether or not it has a constructor of its own.
        { "class A { m() {} }  \n String(A)", "class A { m() {} }" },
        { "class P {} class B extends P { constructor() { super() } } B.toString()",
            "class B extends P { constructor() { super() } }" },
        { "var C = class /* c */ { static x = 1 }; Function.prototype.toString.call(C)",
            "class /* c */ { static x = 1 }" },
        { "class D { static name() {} } D.toString()", "class D { static name() {} }" },
        // A function of eval code shows, and compiles on its first call
        // from, the eval's text, not its caller's (the eval's code blocks
        // hang below the caller's).
        { "function outer() { return eval('(function inner(a) { return a + 1 })') }"
          " var g = outer(); g.toString() + ' ' + g(1)",
            "function inner(a) { return a + 1 } 2" },
        { "function twice() { return eval('eval(\"(() => 7)\")') } var h = twice(); h.toString() + ' ' + h()",
            "() => 7 7" },
        { "var m = eval('({ __proto__: { m() { return 1 } }, m() { return super.m() + 1 } })').m; m.toString()",
            "m() { return super.m() + 1 }" },
    };
    expectAll(cases, std::size(cases));
}

// Covers how the receiver and the arguments reach the target: given one by one through call, or
// unpacked by apply from an array, an array-like object or an arguments object, where a missing,
// null or undefined list means no arguments.
TEST_F(BuiltinFunction, CallAndApply)
{
    // Strict targets keep the receiver as given, so f.call(1, 2, 3) prints 1 and f.call() prints
    // undefined. In the row with holes the array has 16 elements, then 17 after the push, which
    // lands on both sides of the stack limit. The hole at index 2 reads 'p' from Array.prototype,
    // and each result ends with its argument count, 16 and 17. The last call, with [7], gives 71:
    // one argument, nothing left over from the longer calls. The same script deletes the prototype
    // entry again.
    static const Case cases[] = {
        { "function f(a, b) { 'use strict'; return this + ':' + a + ':' + b } f.call(1, 2, 3)", "1:2:3" },
        { "function f(a, b) { 'use strict'; return this + ':' + a + ':' + b } f.call()",
            "undefined:undefined:undefined" },
        { "function f(a, b) { return a + b } f.apply(null, [4, 5])", "9" },
        { "function f(a) { return a } '' + f.apply(null) + f.apply(null, undefined)", "undefinedundefined" },
        { "var a = new Object(); a.length = 2; a[0] = 'x'; a[1] = 'y';"
          "(function (p, q) { return p + q }).apply(null, a)",
            "xy" },
        // An arguments object passes its elements by its "length" as it stands:
        // assigned, redefined as an accessor or deleted.
        { "function g() { return [].join.call(arguments, '') }"
          " function f() { return g.apply(null, arguments) } f(1, 2, 3)",
            "123" },
        { "function g() { return arguments.length } function f() { arguments.length = 1; return g.apply(null, arguments) }"
          " f(1, 2, 3)",
            "1" },
        { "function g() { return [].join.call(arguments, '') }"
          " function f() { Object.defineProperty(arguments, 'length', { get() { return 2 } }); return g.apply(null, arguments) }"
          " f(1, 2, 3)",
            "12" },
        { "function g() { return arguments.length } function f() { 'use strict'; delete arguments.length;"
          " return g.apply(null, arguments) } f(1, 2, 3)",
            "0" },
        // Up to sixteen arguments go on the stack, more to collected memory;
        // holes read through the prototype chain either way.
        { "function g() { return [].join.call(arguments, '') + arguments.length } Array.prototype[2] = 'p';"
          " var a = [0, 1, , 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5]; var r = g.apply(null, a); a.push(6);"
          " r += ':' + g.apply(null, a) + ':' + g.apply(null, [7]); delete Array.prototype[2]; r",
            "01p345678901234516:01p3456789012345617:71" },
        { "(function () {}).apply(null, 1)", "TypeError: Function.prototype.apply: first argument is not an object" },
        { "Function.prototype.call.call(1)", "TypeError: Function.prototype.call: this value is not a Function object" },
        { "Function.prototype.apply.length + ':' + Function.prototype.call.length", "2:1" },
        // A native target: its this value and arguments as given, none of
        // them, its own errors; a replaced call is the one that runs.
        { "var s = Object.prototype.toString; [s.call([]), s.call(), s.call(null), s.call('x', 1)].join()",
            "[object Array],[object Undefined],[object Null],[object String]" },
        { "function f() { return [].slice.call(arguments, 1).join('') + Math.max.call(null, 3, 9, 4) } f(1, 2, 3)",
            "239" },
        { "String.prototype.trim.call(null)", "TypeError: String.prototype.trim: this value is undefined or null" },
        { "var t = Object.prototype.toString; Function.prototype.call = function (x) { return 'own ' + x };"
          " t.call(1)",
            "own 1" },
    };
    expectAll(cases, std::size(cases));
}

// A bound function keeps its target, receiver and leading arguments, and puts the call's arguments
// behind them. With new the bound receiver is ignored, and instanceof on a bound function answers
// for its target.
TEST_F(BuiltinFunction, Bind)
{
    // The length is the target's minus the bound arguments and stops at zero: 3 - 1 is 2, while 1
    // - 3 gives 0. The unnamed arrow function leaves nothing after "bound ", hence the two blanks
    // in its message. The long row binds 60 values and passes 5 more, so p0 is 1, p59 is the last
    // bound value, 60, and p64 is the last passed value, 65: 126 in all. Losing or shifting an
    // argument at the seam changes the sum.
    static const Case cases[] = {
        { "(function (a, b, c) {}).bind(null, 1).length", "2" },
        { "(function (a) {}).bind(null, 1, 2, 3).length", "0" },
        { "parseInt.bind().name", "bound parseInt" },
        { "var f = function () {}; Object.prototype.hasOwnProperty.call(f, 'length');"
          "f.bind().name",
            "bound f" },
        { "var o = new Object(); function f(a, b) { return this === o && a + b } f.bind(o, 1)(2)", "3" },
        { "var o = new Object(); function f(a, b) { return this === o } var m = new Object(); m.g = f.bind(o); m.g()",
            "true" },
        { "function F(a, b) { this.s = a + b } var B = F.bind(null, 1); var o = new B(2);"
          "o.s + ':' + (o instanceof F) + ':' + (o instanceof B)",
            "3:true:true" },
        { "var b = (x => x).bind(); try { new b() } catch (e) { e.message }", "bound  is not a constructor" },
        { "var names = ''; for (var i = 0; i < 65; i++) names += (i ? ',' : '') + 'p' + i;"
          "var f = Function(names, 'return p0 + p59 + p64'); var bound = f.bind(null"
          ", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29"
          ", 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55"
          ", 56, 57, 58, 59, 60); bound(61, 62, 63, 64, 65)",
            "126" },
        { "Function.prototype.bind.call(1)", "TypeError: Function.prototype.bind: this value is not a Function object" },
    };
    expectAll(cases, std::size(cases));
}

// The left operand's prototype chain is searched for the constructor's current "prototype" object,
// unless a Symbol.hasInstance handler, own or inherited, decides instead. The rows vary what such
// a search might wrongly take for granted: where "prototype" is stored, which object it holds, and
// what the constructor inherits from.
TEST_F(BuiltinFunction, HasInstanceAndInstanceof)
{
    // Once F.prototype is replaced, the older a and b no longer count as instances and a new
    // object does. N has a null prototype and so no handler to inherit, yet the plain chain search
    // still answers. The counter t ends at 1: p instanceof P asks the proxy's trap once, gets
    // Q.prototype, and finds P.prototype one step further. S is tested before and after it gets a
    // handler, so an earlier answer must not be reused: true,false turns into false,true.
    static const Case cases[] = {
        { "parseInt instanceof Function && (function () {}) instanceof Object", "true" },
        { "1 instanceof Function", "false" },
        { "var F = function () {}; F.prototype = 1; new Object() instanceof F",
            "TypeError: Function has non-object prototype in instanceof check" },
        { "new Object() instanceof new Object()",
            "TypeError: Invalid operand to 'instanceof': right expr is not callable" },
        // A constructor's own handler is still called.
        { "function C() {} Object.defineProperty(C, Symbol.hasInstance, { value: function (v) { return v === 1 } });"
          "(1 instanceof C) + ':' + (new C() instanceof C)",
            "true:false" },
        // "prototype" read after it moved (deleted "length" and "name") and
        // after it was replaced.
        { "function F() {} var a = new F(); delete F.length; delete F.name;"
          "var b = new F(); F.prototype = {}; [a instanceof F, b instanceof F, new F() instanceof F].join()",
            "false,false,true" },
        { "function G() {} var g = new G(); delete G.name; Object.defineProperty(G, 'prototype', { value: {} });"
          "(g instanceof G) + ':' + (new G() instanceof G)",
            "false:true" },
        { "function P() {} new Proxy(new P(), {}) instanceof P", "true" },
        { "function H() {} Object.setPrototypeOf(H, { [Symbol.hasInstance](v) { return v === 2 } });"
          "(2 instanceof H) + ':' + (new H() instanceof H)",
            "true:false" },
        { "function N() {} Object.setPrototypeOf(N, null); new N() instanceof N", "true" },
        // A constructor that is not extensible, and one whose prototype is
        // Function.prototype again after a detour.
        { "function R() {} Object.preventExtensions(R); var r = new R(); function T() {} var t = new T();"
          " Object.setPrototypeOf(T, Object.prototype); var before = t instanceof T;"
          " Object.setPrototypeOf(T, Function.prototype); [r instanceof R, {} instanceof R, before, t instanceof T].join()",
            "true,false,true,true" },
        // Primitives are no instances before "prototype" is read; an
        // object's chain is walked through every [[GetPrototypeOf]].
        { "var F = function () {}; F.prototype = 1; [1 instanceof F, 'x' instanceof F, null instanceof F].join()",
            "false,false,false" },
        { "function P() {} function Q() {} Q.prototype = Object.create(P.prototype); var q = new Q(), t = 0;"
          "var p = new Proxy({}, { getPrototypeOf() { t++; return Q.prototype } });"
          "[q instanceof P, q instanceof Q, p instanceof P, t, Object.create(null) instanceof P, {} instanceof P,"
          " P.prototype instanceof P].join()",
            "true,true,true,1,false,false,false" },
        // Another own symbol key first, the handler added later.
        { "function S() {} S[Symbol.iterator] = 1; var s = new S(), r = [s instanceof S, 1 instanceof S];"
          "Object.defineProperty(S, Symbol.hasInstance, { value: function (v) { return v === 1 } });"
          "r.push(s instanceof S, 1 instanceof S); r.join()",
            "true,false,false,true" },
    };
    expectAll(cases, std::size(cases));
}

// A constructor's "prototype" object is made when the property is first read;
// to scripts it is an ordinary writable, non-enumerable, non-configurable
// data property from the start: its place among the keys, its descriptor,
// redefinitions (refused ones leave it as it was), assignment before any
// read, `new` and instanceof, and one object per closure.
TEST_F(BuiltinFunction, ConstructorPrototypeBehavesAsAnOrdinaryDataProperty)
{
    static const Case cases[] = {
        { "function A() {} var p = A.prototype; [p === A.prototype, p.constructor === A, "
          "Object.getPrototypeOf(p) === Object.prototype, Object.keys(p).length, "
          "Object.getOwnPropertyNames(p).join()].join()",
            "true,true,true,0,constructor" },
        { "function B() {} B.x = 1; var d = Object.getOwnPropertyDescriptor(B, 'prototype'); "
          "[Reflect.ownKeys(B).join(' '), d.writable, d.enumerable, d.configurable, d.value === "
          "B.prototype, d.value.constructor === B].join()",
            "length name prototype x,true,false,false,true,true" },
        { "function C() {} [C.hasOwnProperty('prototype'), 'prototype' in C, delete C.prototype, typeof "
          "C.prototype].join()",
            "true,true,false,object" },
        { "function D() {} var o = {}; D.prototype = o; [D.prototype === o, Object.getPrototypeOf(new D()) "
          "=== o, new D() instanceof D].join()",
            "true,true,true" },
        { "function E() {} var r = []; try { Object.defineProperty(E, 'prototype', { value: 1, "
          "configurable: true }) } catch (e) { r.push(e.name) } try { Object.defineProperty(E, 'prototype', "
          "{ value: 2, enumerable: true }) } catch (e) { r.push(e.name) } try { Object.defineProperty(E, "
          "'prototype', { get() {} }) } catch (e) { r.push(e.name) } r.push(typeof E.prototype, "
          "E.prototype.constructor === E); r.join()",
            "TypeError,TypeError,TypeError,object,true" },
        { "function G() {} Object.defineProperty(G, 'prototype', { value: 5, writable: false }); "
          "G.prototype = 6; var d = Object.getOwnPropertyDescriptor(G, 'prototype'); [G.prototype, "
          "d.writable, d.configurable].join()",
            "5,false,false" },
        { "function H() {} Object.defineProperty(H, 'prototype', { writable: false }); [typeof H.prototype, "
          "H.prototype === H.prototype, H.prototype.constructor === H].join()",
            "object,true,true" },
        { "function I() {} Object.freeze(I); (function () { 'use strict'; try { I.prototype = 1 } catch (e) "
          "{ return e.name + ':' + (I.prototype.constructor === I) + ':' + Object.isFrozen(I) } })()",
            "TypeError:true:true" },
        { "function J() { this.a = 1 } var j = new J(); [j instanceof J, Object.getPrototypeOf(j) === "
          "J.prototype, J.prototype.constructor === J].join()",
            "true,true,true" },
        { "[(() => 1).hasOwnProperty('prototype'), ({ m() {} }).m.hasOwnProperty('prototype'), (async "
          "function () {}).hasOwnProperty('prototype'), Object.getPrototypeOf((function* () {}).prototype) "
          "=== Object.getPrototypeOf(function* () {}).prototype].join()",
            "false,false,false,true" },
        { "var make = function () { return function () {} }; var f1 = make(), f2 = make(); [f1.prototype "
          "!== f2.prototype, f1.prototype.constructor === f1, f2.prototype.constructor === f2].join()",
            "true,true,true" },
        { "function K() {} var BK = K.bind(null); [BK.hasOwnProperty('prototype'), new BK() instanceof "
          "K].join()",
            "false,true" },
        { "function L() {} delete L.length; delete L.name; [Reflect.ownKeys(L).join(), "
          "L.prototype.constructor === L, new L() instanceof L].join()",
            "prototype,true,true" },
        { "function M() {} var x = Object.create(M); x.prototype = 3; [x.prototype, "
          "x.hasOwnProperty('prototype'), M.prototype.constructor === M].join()",
            "3,true,true" },
        { "function N() {} Object.defineProperty(N, 'prototype', { writable: false }); var y = "
          "Object.create(N); y.prototype = 3; [y.hasOwnProperty('prototype'), typeof y.prototype].join()",
            "false,object" },
        { "class Q {} [Object.getOwnPropertyDescriptor(Q, 'prototype').writable, Q.prototype.constructor "
          "=== Q].join()",
            "false,true" },
        { "function R() {} [Reflect.defineProperty(R, 'prototype', { value: 1, configurable: true }), "
          "Reflect.defineProperty(R, 'prototype', { value: 7 }), R.prototype].join()",
            "false,true,7" },
        { "function S() {} var k = []; for (var n in S) k.push(n); [k.length, "
          "JSON.stringify(Object.getOwnPropertyDescriptors(S).prototype.enumerable)].join()",
            "0,false" },
        { "function T() {} var t = new T(); T.prototype.z = 4; [t.z, Object.getPrototypeOf(t) === "
          "T.prototype].join()",
            "4,true" },
        { "function U() {} Object.preventExtensions(U); [typeof U.prototype, "
          "Object.isExtensible(U.prototype)].join()",
            "object,true" },
    };
    expectAll(cases, std::size(cases));
}

// Its object is not made by creating the function, only by the first read.
TEST_F(BuiltinFunction, ConstructorPrototypeObjectIsMadeOnFirstRead)
{
    // The var keeps the function reachable under a global name, so the later scripts work on the
    // same object the C++ side holds.
    Value function = evaluate("var lazy = function () {}; lazy");
    ASSERT_TRUE(function.isPointerValue() && function.asPointerValue()->isScriptFunctionObject());
    auto* object = static_cast<Object*>(function.asPointerValue());
    // Own properties start in the order length, name, prototype, so slot 2 belongs to "prototype".
    // An empty value there means that the object has not been made.
    EXPECT_TRUE(object->valueAt(2).isEmpty());
    Value prototype = evaluate("lazy.prototype");
    ASSERT_TRUE(prototype.isObject());
    // The read must store what it made: the slot now holds the very object the script received. If
    // it did not, a second read could make another one, and earlier instances would stop matching.
    EXPECT_EQ(object->valueAt(2), prototype);
    EXPECT_EQ(run("lazy.prototype === lazy.prototype && lazy.prototype.constructor === lazy"), "true");
}

// Takes the method from Function.prototype and calls it directly, without the operator, which
// allows a receiver that instanceof itself would reject with an error.
TEST_F(BuiltinFunction, HasInstanceIsAFixedMethodThatRefusesPrimitiveReceivers)
{
    Object* functionPrototype = context.globalObject()->functionPrototype(state);
    ObjectPropertyName key(vm->hasInstanceSymbol());
    ObjectGetResult own = functionPrototype->getOwnProperty(state, key);
    ASSERT_TRUE(own.hasValue());
    // One check for three flags: any one of them being set fails it.
    EXPECT_FALSE(own.isWritable() || own.isEnumerable() || own.isConfigurable());
    Value method = own.value(state, Value(functionPrototype));
    Object* object = new Object(state);
    Value argument(object);
    // With the number 1 as receiver the method answers false and does not throw. The next call
    // passes the same argument and changes just the receiver, to the Object constructor, and gets
    // true.
    EXPECT_EQ(Object::call(state, method, Value(1), 1, &argument), Value(false));
    Object* objectConstructor = context.globalObject()->object(state);
    EXPECT_EQ(Object::call(state, method, Value(objectConstructor), 1, &argument), Value(true));
    // A method keyed by a symbol takes the symbol's description in square brackets as its name.
    Value name = static_cast<Object*>(method.asPointerValue())
                     ->get(state, ObjectPropertyName(strings().name))
                     .value(state, method);
    EXPECT_EQ(name.asString()->toUTF8StdString(), "[Symbol.hasInstance]");
}

// A strict function, an arrow function, Function.prototype itself and a bound function all refuse
// with the same message. The sloppy function in the last check is the contrast: it answers null,
// since it is not running when asked.
TEST_F(BuiltinFunction, CallerAndArgumentsAreRefusedForStrictAndBoundFunctions)
{
    const std::string refused = "TypeError: 'caller' and 'arguments' restrict properties may not be accessed on strict "
                                "mode functions or the arguments objects for calls to them";
    EXPECT_EQ(run("(function () { 'use strict' }).caller"), refused);
    EXPECT_EQ(run("(x => x).arguments"), refused);
    EXPECT_EQ(run("Function.prototype.caller"), refused);
    EXPECT_EQ(run("(function () {}).bind().caller"), refused);
    EXPECT_EQ(run("(function () {}).caller"), "null");
}

// The search starts at the running call of the function, passes over its own recursive calls and
// stops at the function that made the outermost of them. Eval, try and with blocks count as part
// of the function they stand in.
TEST_F(BuiltinFunction, CallerOfASloppyFunctionIsTheFunctionThatCalledIt)
{
    // h(3) calls itself down to h(0), which reads h.caller; the four running calls of h are
    // skipped and k is found. In the row with t1, the first call has no flag and so calls t2,
    // which finds t1 as its caller and calls it with true, setting out. The row where f is called
    // from a strict function gives null although f itself is sloppy: one strict function further
    // up is enough. g.call() gives null because the builtin call stands between f and g.
    static const Case cases[] = {
        { "function g() { return g.caller } function f() { return g() } f() === f", "true" },
        // Called from a script's top level, or not running: null.
        { "function g() { return g.caller } g()", "null" },
        { "function g() {} function f() { return g.caller } f()", "null" },
        // Recursive calls are looked through.
        { "function h(n) { return n ? h(n - 1) : h.caller } function k() { return h(3) } k() === k", "true" },
        // Code of the caller's own run: eval, try and with blocks.
        { "function g() { return g.caller } function f() { return eval('g()') } f() === f", "true" },
        { "function g() { return g.caller } function f() { try { return g() } finally { } } f() === f", "true" },
        { "function g() { return g.caller } function f() { with ({}) return g() } f() === f", "true" },
        // The caller can be called through what the search answers.
        { "var out = ''; function t1(flag) { if (flag !== true) t2(); else out = 'called' }"
          "function t2() { arguments.callee.caller(true) } t1(); out",
            "called" },
        // Strict code or a builtin anywhere above the reading is not disclosed.
        { "function g() { return g.caller } function s() { 'use strict'; return g() } s()", "null" },
        { "function g() { return g.caller } function f() { return g() }"
          "(function () { 'use strict'; return f() })()",
            "null" },
        { "[1].map(function m() { return m.caller })[0]", "null" },
        { "function g() { return g.caller } function f() { return g.call() } f()", "null" },
        // An arrow function is a caller like any other.
        { "function g() { return g.caller } var a = () => g(); a() === a", "true" },
        // The one accessor serves "arguments" too.
        { "function g() { return g.arguments } function f() { return g() } f() === f", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinFunction, PrototypeProperties)
{
    // The first row is a chain of &&, which yields the name only if the call returned undefined
    // and the length is 0; otherwise it would print false. Function.prototype can be called but
    // not constructed. "1Function" is the length 1 followed by the name.
    static const Case cases[] = {
        { "Function.prototype() === undefined && Function.prototype.length === 0 && Function.prototype.name", "" },
        { "new Function.prototype()", "TypeError:  is not a constructor" },
        { "Function.length + Function.name", "1Function" },
        { "Object.prototype.propertyIsEnumerable.call(Function.prototype, 'call')", "false" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
