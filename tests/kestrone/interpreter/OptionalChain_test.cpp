// Optional chains: a null or undefined base ends the whole chain with
// undefined and skips the rest of it.

#include "ScriptExecutionTestSupport.h"

namespace KestroneTest {

using OptionalChain = ScriptExecution;

TEST_F(OptionalChain, ShortCircuitsTheWholeChain)
{
    static const Case cases[] = {
        { "var u; function o(){} o.p = o; o.n = null;"
          " [u?.x, u?.x.y.z, o.n?.x, u?.[0]].length + ':' + u?.x + ',' + u?.x.y.z + ',' + o.n?.x + ',' + (o?.p.p === o)",
          "4:undefined,undefined,undefined,true" },
        { "var k = 0, u; u?.[k++]; u?.x[k++]; k", "0" },
        { "var k = 0; function o(){} o.q = 1; o?.[(k++, 'q')] + k", "2" },
        { "function o(){} o.f = function(){ return this === o }; var u; o?.f() + ' ' + u?.f() + ' ' + u?.f().g", "true undefined undefined" },
        // Parentheses end a chain: the next link sees undefined, not the skip.
        { "var u; (u?.x)?.y + ' ' + (function(){ try { (u?.x).y } catch (e) { return 'threw' } })()", "undefined threw" },
        { "function o(){} o.n = null; var u; o[u?.x] = 1; o.undefined + ' ' + (o.n?.[u?.x])", "1 undefined" },
    };
    expectAll(cases, std::size(cases));
}

// A private member ends or continues a chain like any other member.
TEST_F(OptionalChain, PrivateMembers)
{
    static const Case cases[] = {
        { "{ class C { #x = 1; static a(o) { return o?.#x } static b(o) { return o?.c.#x } static d(o) { return o?.d?.#x } }"
          " [C.a(new C()), C.a(null), C.b(null), C.b({c: new C()}), C.d({d: null}), C.d({d: new C()})].join() }",
          "1,,,1,,1" },
        { "{ class C { #x; static b(o) { return o?.c.#x } } C.b({c: {}}) }",
          "TypeError: Cannot read private member #x from an object whose class did not declare it" },
        // An optional call of a super property or a private method keeps the receiver.
        { "{ class B { m() { return this.v } } class C extends B { v = 7; t() { return super.m?.() + ',' + super.no?.().x } }"
          " new C().t() }",
          "7,undefined" },
        { "{ class D { q = 1; #p() { return this.q } static t(o) { return o.#p?.() } } D.t(new D()) }", "1" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace KestroneTest
