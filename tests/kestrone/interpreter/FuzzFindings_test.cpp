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
        { "var f = function g() {}; for (var i = 0; i < 300; i++) f = f.bind(null); f.name.length + ':' + f.name[1800] + f.name[0]",
            "1801:gb" },
        // Many properties added one at a time (their value vector grows in
        // place now), with deletions between the additions.
        { "var o = {}; for (var i = 0; i < 1000; i++) { o['k' + i] = i; if (i % 7 == 0) delete o['k' + (i >> 1)] } "
          "var s = 0; for (var k in o) s += o[k]; s + ':' + o.k999 + ':' + o.k1 + ':' + o.k0",
            "464000:999:1:undefined" },
        // A chain of derived classes without constructors of their own
        // (construction recurses natively, now under the stack check; the
        // seed derived-class-chain.js drives it past the limit).
        { "var B = class {}; var C = B; for (var i = 0; i < 200; i++) C = class extends C {}; new C() instanceof B",
            "true" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
