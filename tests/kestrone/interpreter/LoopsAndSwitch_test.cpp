// `for` loops (head bindings, continue/break with and without labels) and
// `switch` (source-order matching, fall-through, default in the middle), with
// the completion values a script gets from them.
#include "ScriptExecutionTestSupport.h"

#include <gtest/gtest.h>

using KestroneTest::Case;
using KestroneTest::ScriptExecution;

namespace {

class LoopsAndSwitch : public ScriptExecution {
protected:
    void expectAll(const Case* cases, size_t count)
    {
        for (size_t index = 0; index < count; index++)
            EXPECT_EQ(run(cases[index].source), cases[index].expected) << cases[index].source;
    }
};

TEST_F(LoopsAndSwitch, ForLoops)
{
    const Case cases[] = {
        { "let s = 0; for (let i = 0; i < 5; i = i + 1) s = s + i; s", "10" },
        { "var t = ''; for (var j = 0; j < 4; j++) { if (j == 1) continue; t = t + j } t + ':' + j", "023:4" },
        { "var n = 0; for (; n < 3;) n++; n", "3" },
        { "var n = 0; for (;;) { if (++n == 5) break } n", "5" },
        { "var k; for (k = 10; k > 7; k--); k", "7" },
        { "let m = 0; o: for (let i = 0; i < 2; i = i + 1) for (;;) { m = m + 1; break o } m", "1" },
        { "let p = 0; o: for (let i = 0; i < 3; i++) for (let j = 0; j < 3; j++) { if (j == 1) continue o; p++ } p", "3" },
        { "function q(){ let a = ''; for (let i = 0, j = 3; i < j; i++) a = a + i + j; return a } q()", "031323" },
        { "function q(){ for (let i = 0; i < 9; i++) if (i * i > 10) return i } q()", "4" },
        { "let i = 'outer'; for (let i = 0; i < 2; i++); i", "outer" },
        { "for (const k = 0; k < 1; k++) {}", "TypeError: Assignment to constant variable 'k'" },
        { "for (let i = i; ;) {}", "ReferenceError: Cannot access 'i' before initialization" },
        // Completion values: the last value the body produced, undefined when it produced none.
        { "1; for (var j = 0; j < 2; j = j + 1) j;", "1" },
        { "1; for (var j = 0; j < 0; j++) 5;", "undefined" },
        { "for (var j = 0; j < 3; j++) { if (j == 0) 5; }", "undefined" },
        { "L: while (true) { 5; break L }", "5" },
        { "var c = true; while (c) { 5; c = false; }", "false" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(LoopsAndSwitch, Switch)
{
    const Case cases[] = {
        { "function s(x){ let r = ''; switch (x) { case 1: r = r + 'a'; default: r = r + 'd'; case 2: r = r + 'b' } return r } "
          "s(1) + ' ' + s(2) + ' ' + s(5)",
            "adb b db" },
        { "function f(x){ switch (x) { case 1: return 'one'; case 2: { let y = 5; return y } } return 'none' } f(1) + f(2) + f(3)",
            "one5none" },
        { "switch ('1') { case 1: 'number'; break; default: 'other' }", "other" },
        { "var log = ''; function t(v){ log = log + v; return v } switch (2) { case t(1): case t(2): case t(3): } log", "12" },
        { "var r = ''; for (let i = 0; i < 4; i++) { switch (i) { case 1: continue; case 2: break; default: r = r + 'x' } r = r + i } r",
            "x02x3" },
        { "var n = 0; o: for (;;) { switch (n) { case 3: break o; default: n++ } } n", "3" },
        // Whether a case's lexical name is initialised depends on the case entered: refused until
        // switch blocks get records of their own.
        { "function f(x){ switch (x) { case 0: let v = 'zero'; return v; case 1: return v } } f(1)",
            "SyntaxError: let, const and class declarations in switch cases are not supported yet" },
        { "switch (1) { case 0: let v = 'zero'; case 1: v }",
            "SyntaxError: let, const and class declarations in switch cases are not supported yet" },
        { "switch (3) { case 1: 7 }", "undefined" },
        { "1; switch (1) { case 1: }", "undefined" },
        { "switch (1) { case 1: 7; case 2: 8; break; case 3: 9 }", "8" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
