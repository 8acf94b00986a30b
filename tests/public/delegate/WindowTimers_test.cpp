// The window's timer functions: their order beside jobs, extra arguments,
// text handlers, intervals, clearing, animation frames, queueMicrotask and
// the errors of wrong calls.
#include "PageScriptTestSupport.h"

#include "core/dom/ExecutionContext.h"
#include "core/page/GlobalScope.h"
#include "core/page/Window.h"

namespace {

using VexaTest::PageScriptFixture;
using VexaTest::waitUntil;

// Every test starts with a minimal page loaded, which gives the scripts a window to run in. The
// base SetUp has to come first, since loadPage works on what it prepares.
class WindowTimers : public PageScriptFixture {
protected:
    void SetUp() override
    {
        PageScriptFixture::SetUp();
        loadPage("<p>");
    }
    // Runs the script and waits until it has logged the expected lines.
    void expectLogged(const std::string& script, const std::vector<std::string>& expected)
    {
        // Lines from an earlier script would otherwise count towards the expected number and end
        // the wait too soon.
        log.clear();
        container->EvaluateJavaScript(script);
        EXPECT_TRUE(waitUntil([&] { return logged().size() >= expected.size(); })) << script;
        // Whatever would come late has had its time.
        container->EvaluateJavaScript("1");
        EXPECT_EQ(logged(), expected) << script;
    }
};

TEST_F(WindowTimers, TimersRunAfterJobsInDelayOrder)
{
    // Expected order: "sync" while the script runs, "job" once it ends, then the timers. The delay
    // of -1 counts as 0, so "neg" follows "1 2" by order of registration, and "late" comes last
    // with its 20 ms although it was registered before "neg".
    const std::string timers = "setTimeout((a, b) => console.log(a, b), 0, 1, 2);"
                               "setTimeout(() => console.log('late'), 20);"
                               "setTimeout(() => console.log('neg'), -1);"
                               "Promise.resolve().then(() => console.log('job'));"
                               "console.log('sync');";
    // The second page keeps the loop busy until the longer timer is due
    // too: the order stays.
    for (const std::string& tail : { std::string(), std::string("var t = Date.now(); while (Date.now() - t < 40);") }) {
        // In the second round the script spins for 40 ms, so the 20 ms timer is overdue together
        // with the others when the loop gets to them.
        loadPage("<script>" + timers + tail + "</script>");
        ASSERT_TRUE(waitUntil([&] { return logged().size() >= 5; }));
        EXPECT_EQ(loggedText(), "sync,job,1 2,neg,late") << tail;
    }
}

TEST_F(WindowTimers, HandlersAndTheirArguments)
{
    struct Case {
        const char* script;
        std::vector<std::string> expected;
    };
    // Handlers are called with an undefined this, which a non-strict function sees as the global
    // object and a strict one as undefined. Text runs like a function body that receives the extra
    // arguments, hence "text 1". The delay 4294967297 is 2^32 + 1 and wraps to 1 ms; unwrapped it
    // would take about 50 days and the wait would fail. An exception in one timer leaves the next
    // one running, and microtasks keep the order in which they were queued.
    const Case cases[] = {
        { "setTimeout(function () { console.log(this === undefined, arguments.length) }, 0)", { "false 0" } },
        { "setTimeout(function () { 'use strict'; console.log(this === undefined) }, undefined, 'x')", { "true" } },
        { "setTimeout(\"console.log('text', arguments.length)\", null, 'x')", { "text 1" } },
        { "setTimeout(() => console.log('ToInt32'), 4294967297)", { "ToInt32" } },
        { "var t = setTimeout(() => console.log('cleared'), 0); clearTimeout(t);"
          "setTimeout(() => console.log('kept'), 5)",
            { "kept" } },
        // A later look at the count shows that the cleared interval stopped.
        { "var n = 0; var i = setInterval(() => { if (++n == 3) { clearInterval(i);"
          " setTimeout(() => console.log('n', n), 20) } })",
            { "n 3" } },
        { "setTimeout(() => { throw new Error('in timer') }, 0); setTimeout(() => console.log('next'), 1)",
            { "next" } },
        { "queueMicrotask(() => console.log('micro')); Promise.resolve().then(() => console.log('promise'));"
          "console.log('sync')",
            { "sync", "micro", "promise" } },
    };
    for (const Case& c : cases)
        expectLogged(c.script, c.expected);
}

TEST_F(WindowTimers, TextThatDoesNotCompileIsReportedAtOnce)
{
    log.clear();
    // The error is in the log as soon as the evaluation returns, so the text is compiled by the
    // setTimeout call itself and not when the timer fires.
    EXPECT_NE(container->EvaluateJavaScript("setTimeout('(')"), "0");
    EXPECT_EQ(log.linesContaining("Uncaught SyntaxError").size(), 1u);
    // The failed call must not disturb timers that are set afterwards.
    expectLogged("setTimeout(() => console.log('after'), 5)", { "after" });
}

TEST_F(WindowTimers, AnimationFramesGetATimestampAndTheirArguments)
{
    // The cancelled callback would add a line of its own and break the exact comparison. The
    // function gets the timestamp first and then the extra argument 'x'; callbacks run in the
    // order of their requests.
    expectLogged("var r = requestAnimationFrame(() => console.log('cancelled')); cancelAnimationFrame(r);"
                 "requestAnimationFrame((t, a) => console.log(typeof t, t >= 0, a), 'x');"
                 "requestAnimationFrame(\"console.log('text frame')\")",
        { "number true x", "text frame" });
}

TEST_F(WindowTimers, WrongCallsThrow)
{
    struct Case {
        const char* call;
        const char* thrown;
    };
    // The receivers {} and 5 are not windows and are refused. The delay is converted during the
    // call, so an exception from valueOf reaches the caller unchanged.
    const Case cases[] = {
        { "setTimeout()", "TypeError: Failed to execute 'setTimeout' on 'Window': needs 1 parameter, but only 0 present." },
        { "setInterval()", "TypeError: Failed to execute 'setInterval' on 'Window': needs 1 parameter, but only 0 present." },
        { "requestAnimationFrame()",
            "TypeError: Failed to execute 'requestAnimationFrame' on 'Window': needs 1 parameter, but only 0 present." },
        { "queueMicrotask(1)",
            "TypeError: Failed to execute 'queueMicrotask' on 'Window': The callback provided as parameter 1 is not a "
            "function." },
        { "setTimeout.call({}, () => {})", "TypeError: Illegal invocation" },
        { "setTimeout.call(5, () => {})", "TypeError: Illegal invocation" },
        { "clearTimeout.call({}, 1)", "TypeError: Illegal invocation" },
        { "setTimeout(() => {}, { valueOf() { throw new RangeError('delay') } })", "RangeError: delay" },
        { "new setTimeout(() => {})", "TypeError" },
    };
    for (const Case& c : cases) {
        // The catch block turns the exception into "name: message". A call that does not throw
        // gives 'no throw', which matches none of the expected texts.
        std::string result = container->EvaluateJavaScript(
            std::string("try { ") + c.call + "; 'no throw' } catch (e) { e.name + (e.message ? ': ' + e.message : '') }");
        // Compares only as many characters as the expected text has, so the bare "TypeError" of
        // the last case accepts whatever message follows.
        EXPECT_EQ(result.compare(0, strlen(c.thrown), c.thrown), 0) << c.call << " gave " << result;
    }
}

TEST_F(WindowTimers, OptionalDelaysAndTheFunctionsShape)
{
    struct Case {
        const char* expression;
        const char* value;
    };
    // Results are compared as text. clearTimeout has length 0 because its handle is optional, and
    // clearing a missing, non-numeric or unknown handle does nothing and throws nothing.
    const Case cases[] = {
        // Without a delay an interval still registers (and is cleared here).
        { "var i = setInterval(() => {}); clearInterval(i); i > 0", "true" },
        { "setTimeout.call(globalThis, () => {}) > 0", "true" },
        { "[setTimeout.length, setInterval.length, clearTimeout.length, requestAnimationFrame.length,"
          " queueMicrotask.length].join()",
            "1,1,0,1,1" },
        { "Object.keys(globalThis).includes('setTimeout')", "true" },
        { "clearTimeout(); clearTimeout('x'); cancelAnimationFrame(99); 'ok'", "ok" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(container->EvaluateJavaScript(c.expression), c.value) << c.expression;
}

TEST_F(WindowTimers, FrameTimestampNeverGoesBelowTheTimeOrigin)
{
    // A rendering that started before the page's time origin (or none at
    // all) gives 0 instead of a wrapped-around difference.
    loadPage("<p>again");
    Quendril::WebView* page = view();
    // Neither branch below accepts -1, so the test fails if the value is never filled in.
    double timestamp = -1;
    bool renderedAfterOrigin = false;
    // Both values are read in one piece of work on the engine thread, so no rendering on that
    // thread can come between the comparison and the timestamp.
    VexaTest::onEngineThread([&] {
        Quendril::Window* window = page->mainContext()->window();
        renderedAfterOrigin = page->lastRenderingTime() > window->document()->executionContext()->timeOrigin();
        timestamp = window->globalScope()->animationFrameTimestamp();
    });
    if (renderedAfterOrigin) {
        EXPECT_GT(timestamp, 0);
        // A wrapped-around unsigned difference would be far above this one-minute bound.
        EXPECT_LT(timestamp, 60000);
    } else {
        EXPECT_EQ(timestamp, 0);
    }
}

} // namespace
