// Scripts the script-running fuzz target found faults with, and what they
// give now.
#include "ScriptExecutionTestSupport.h"

#include <gtest/gtest.h>

using KestroneTest::Case;
using KestroneTest::ScriptExecution;

namespace {

using FuzzFindings = ScriptExecution;

TEST_F(FuzzFindings, Cases)
{
    const Case cases[] = {
        // Binding a bound function again and again: the names share their
        // text (the copy made memory grow with the square of the count).
        { "var f = function g() {}; for (var i = 0; i < 100000; i++) f = f.bind(null); f.name.length + ':' + f.name[600000] + f.name[0]",
            "600001:gb" },
        // Many properties added one at a time (their value vector grows in
        // place now), with deletions between the additions.
        { "var o = {}; for (var i = 0; i < 5000; i++) { o['k' + i] = i; if (i % 7 == 0) delete o['k' + (i >> 1)] } "
          "var s = 0; for (var k in o) s += o[k]; s + ':' + o.k4999 + ':' + o.k1 + ':' + o.k0",
            "11604286:4999:1:undefined" },
        // A long chain of derived classes without constructors of their own:
        // construction recursed on the native stack without a check.
        { "var C = class {}; for (var i = 0; i < 200000; i++) C = class extends C {}; "
          "try { new C() } catch (e) { e instanceof RangeError }",
            "true" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
