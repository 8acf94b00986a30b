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
    };
    expectAll(cases, std::size(cases));
}

} // namespace
