// eval and the Function constructors ask the page's content security policy
// before they compile a string: without 'unsafe-eval' each throws an
// EvalError in the page's script, which goes on running.
#include "NetworkPageFixture.h"

#include <string>

namespace {

class DynamicCodePolicyPages : public VexaTest::NetworkPageFixture {
protected:
    // The page's answers to each way of compiling a string under the
    // policy (none when empty), from a page file of its own.
    std::string attemptsUnder(const std::string& file, const std::string& policy)
    {
        std::string page = "<!DOCTYPE html>";
        if (!policy.empty())
            page += "<meta http-equiv=Content-Security-Policy content=\"" + policy + "\">";
        page += "<p id=out></p><script>"
                "var out = [];"
                "function attempt(f) { try { out.push(String(f())); }"
                " catch (e) { out.push(e.name + ':' + e.message); } }"
                "attempt(function () { return eval('1 + 1'); });"
                "attempt(function () { return (0, eval)('2 + 2'); });"
                "attempt(function () { return new Function('return 3')(); });"
                "attempt(function () { return eval(5); });"
                "document.getElementById('out').textContent = out.join('|');"
                "</script>";
        return loadAndRead(file, page);
    }
};

// One page per test: a container keeps showing its last page until the
// next has loaded.
TEST_F(DynamicCodePolicyPages, WithoutUnsafeEvalEveryStringThrowsEvalError)
{
    EXPECT_EQ(attemptsUnder("refused.html", "script-src 'unsafe-inline'"),
        "EvalError:Exception EvalError|EvalError:Exception EvalError|EvalError:Exception function EvalError|5");
}

TEST_F(DynamicCodePolicyPages, UnsafeEvalLetsStringsCompile)
{
    EXPECT_EQ(attemptsUnder("allowed.html", "script-src 'unsafe-inline' 'unsafe-eval'"), "2|4|3|5");
}

TEST_F(DynamicCodePolicyPages, WithoutAPolicyStringsCompile)
{
    EXPECT_EQ(attemptsUnder("plain.html", ""), "2|4|3|5");
}

} // namespace
