// eval and the Function constructors ask the page's content security policy
// before they compile a string: without 'unsafe-eval' each throws an
// EvalError in the page's script, which goes on running.
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "support/EngineThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using VexaDelegate::WebContainer;

class DynamicCodePolicy : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vexa-dynamic-code-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        VexaDelegate::Vexa::Initialize(pattern);
        container = WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
    }
    void TearDown() override
    {
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
    }
    // The page's answers to each way of compiling a string, once it loaded
    // with the given policy.
    std::string attemptsUnder(const std::string& policy)
    {
        std::string page = "<!DOCTYPE html>";
        if (!policy.empty())
            page += "<meta http-equiv=Content-Security-Policy content=\"" + policy + "\">";
        // Each page names its paragraph apart, so a read cannot see the last page's.
        std::string id = "r" + std::to_string(++runs);
        page += "<p id=" + id + "></p><script>"
                "var out = [];"
                "function attempt(f) { try { out.push(String(f())); }"
                " catch (e) { out.push(e.name + ':' + e.message); } }"
                "attempt(function () { return eval('1 + 1'); });"
                "attempt(function () { return (0, eval)('2 + 2'); });"
                "attempt(function () { return new Function('return 3')(); });"
                "attempt(function () { return eval(5); });"
                "document.getElementById('" + id + "').textContent = out.join('|');"
                "</script>";
        container->LoadData(page.c_str());
        std::string text;
        VexaTest::waitUntil([&] {
            std::string read = "var p = document.getElementById('" + id + "'); p ? p.textContent : ''";
            text = container->EvaluateJavaScript(read.c_str());
            return !text.empty();
        });
        return text;
    }

    WebContainer* container { nullptr };
    int runs { 0 };
};

TEST_F(DynamicCodePolicy, StringsAreCompiledOnlyWithUnsafeEval)
{
    EXPECT_EQ(attemptsUnder("script-src 'unsafe-inline'"),
        "EvalError:Exception EvalError|EvalError:Exception EvalError|EvalError:Exception function EvalError|5");
    EXPECT_EQ(attemptsUnder("script-src 'unsafe-inline' 'unsafe-eval'"), "2|4|3|5");
    EXPECT_EQ(attemptsUnder(""), "2|4|3|5");
}

} // namespace
