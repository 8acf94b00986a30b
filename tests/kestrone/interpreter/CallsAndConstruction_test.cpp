// new and its errors, argument evaluation order, new.target (also through
// arrows), and the calls the loop hands to its call routines.

#include "ScriptExecutionTestSupport.h"

namespace KestroneTest {

using CallsAndConstruction = ScriptExecution;

TEST_F(CallsAndConstruction, NewAndNewTarget)
{
    static const Case cases[] = {
        { "new 1", "TypeError: Callee is not a constructor" },
        { "const a = () => 1; new a", "TypeError: a is not a constructor" },
        { "new (() => {})", "TypeError:  is not a constructor" },
        // Arguments are evaluated in order, before the assignment among them.
        { "var r; function C(x, y){ r = x + ',' + y }; (function(){ let a = 1; new C(a, a = 2) })(); r", "1,2" },
        { "var r; function G(){ r = (() => new.target)() === G }; new G(); r", "true" },
        { "function G(){ return new.target } G() + ',' + (new G() === G)", "undefined,true" },
        { "function G(){ this.t = new.target } new G().t === G", "true" },
        // Arrows keep their creator's new.target; plain functions inside get their own.
        { "function F(){ return () => () => new.target } new F()()() === F", "true" },
        { "function F(){ return function(){ return new.target } } typeof new F()()", "undefined" },
        { "function G(){ var t; { let x = 1; t = () => new.target; (function(){ return x }) } return t() } new G(); G()",
          "undefined" },
        { "function G(){ if (new.target) { let n = new.target; return function(){ return n }; } } new G()() === G", "true" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(CallsAndConstruction, OptionalCalls)
{
    static const Case cases[] = {
        { "function f(){ return 1 } var u; f?.() + ',' + u?.() + ',' + u?.(1)(2).x", "1,undefined,undefined" },
        // The receiver stays; a missing method ends the chain before its arguments run.
        { "function o(){} o.f = function(){ return this === o }; var n = 0;"
          " o.f?.() + ',' + o.g?.(n++) + ',' + o?.f() + ',' + o.g?.().x.y + ',' + n",
          "true,undefined,true,undefined,0" },
        { "var n = null; n?.f() + ',' + n?.f?.()", "undefined,undefined" },
        // Only null and undefined short-circuit: other values are called and fail.
        { "var z = 0; z?.()", "TypeError: Callee is not a function object" },
        { "function o(){} o.g = null; (o.g?.()) + ''", "undefined" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace KestroneTest
