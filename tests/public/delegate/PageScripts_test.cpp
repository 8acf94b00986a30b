// Page scripts run through a container: evaluation results, console and
// error log lines, error events at the window, jobs, the host's JavaScript
// interfaces and javascript: URLs.
#include "binding/ScriptBindingInstance.h"
#include "binding/ScriptWrappable.h"
#include "core/dom/Document.h"
#include "core/dom/ErrorEvent.h"
#include "core/dom/EventListener.h"
#include "core/html/parser/HTMLTreeDump.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::LogCapture;
using VexaTest::LogLine;
using VexaTest::waitUntil;

// The text after the log prefix ("file: function(line) > 1.3.7: ").
std::string scriptLogMessage(const LogLine& line)
{
    // The marker is 9 characters long, so "file: f(2) > 1.3.7: Uncaught 1" gives "Uncaught 1". A
    // line without the marker is returned whole.
    size_t start = line.message.find("> 1.3.7: ");
    return start == std::string::npos ? line.message : line.message.substr(start + 9);
}

// Each test gets a fresh engine and a small page loaded from a string, runs scripts through
// EvaluateJavaScript and checks the returned text or the captured log. Calls that the container
// only posts need flushPostedCalls before their effect is checked, and work on engine objects goes
// through onEngineThread.
class PageScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-scripts");
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
        container = WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
        container->LoadData("<p>");
        // The page is there once a script sees its paragraph.
        ASSERT_TRUE(waitUntil([&] { return container->EvaluateJavaScript("1") == "1"; }));
    }
    void TearDown() override
    {
        // The container has to go before the engine it runs on is finalised.
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
    }

    // Posted operations run in order: once a marker posted last arrived,
    // everything posted before it has run.
    void flushPostedCalls()
    {
        // Only the address matters: it is a value that nothing else stores under this key.
        static int marker;
        container->SetUserData("flush", &marker);
        ASSERT_TRUE(waitUntil([&] { return container->GetUserData("flush") == &marker; }));
        // Clears the marker and waits for that too; otherwise the next flush would find the old
        // marker and return before its own operations had run.
        container->SetUserData("flush", nullptr);
        ASSERT_TRUE(waitUntil([&] { return !container->GetUserData("flush"); }));
    }
    Quendril::WebView* view() { return static_cast<VexaDelegate::WebContainerImpl*>(container)->view(); }
    // The messages of the captured lines with the given priority written by
    // the console or the script error reports (the view logs other lines of
    // its own at any time).
    std::vector<std::string> messages(int priority) const
    {
        std::vector<std::string> result;
        for (const LogLine& line : log.lines()) {
            // The lengths 9 and 17 are those of the two prefixes, and compare gives 0 on a match.
            // The prefix is tested on the raw line, before scriptLogMessage cuts it away.
            bool fromScripts = !line.message.compare(0, 9, "Console: ") || !line.message.compare(0, 17, "ScriptWrappable: ");
            if (line.priority == priority && fromScripts)
                result.push_back(scriptLogMessage(line));
        }
        return result;
    }

    WebContainer* container { nullptr };
    LogCapture log;
};

TEST_F(PageScripts, EvaluationGivesTheCompletionValueAsText)
{
    EXPECT_EQ(container->EvaluateJavaScript("1+1"), "2");
    EXPECT_EQ(container->EvaluateJavaScript(""), "undefined");
    // The result comes back as UTF-8: the first character takes two bytes, and the surrogate pair
    // becomes one four-byte sequence rather than two separate ones.
    EXPECT_EQ(container->EvaluateJavaScript("'\\u00e9\\ud83d\\ude00'"), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST_F(PageScripts, ConsoleCallsBecomeLogLines)
{
    container->EvaluateJavaScript("console.log('a', 1, {})");
    // A group without a label logs its own name. The lines inside the open groups are indented by
    // two spaces, groupEnd writes no line, and after both ends the next message is back at the
    // margin.
    container->EvaluateJavaScript("console.group(); console.group('g'); console.log('x'); console.groupEnd(); console.groupEnd()");
    // Ending a timer that was never started is reported at priority 6, so it is missing from the
    // priority 4 list and checked separately below.
    container->EvaluateJavaScript("console.timeEnd('x')");
    container->EvaluateJavaScript("console.log('\\u00e9\\ud83d\\ude00')");
    container->EvaluateJavaScript("console.log()");
    std::vector<std::string> info = messages(4);
    std::vector<std::string> expected = {
        "console.log: a 1 [object Object]",
        "console.group: console.group",
        "console.group:   g",
        "console.log:   x",
        "console.log: \xC3\xA9\xF0\x9F\x98\x80",
        "console.log: undefined",
    };
    EXPECT_EQ(info, expected);
    std::vector<std::string> errors = messages(6);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Timer 'x' does not exist");
}

// Records the error events a native listener of the window sees.
struct SeenErrors {
    // The members are static because the listener is a plain native function with no object of its
    // own. Tests must reset count before each script they check.
    static int count;
    static std::string message;
    static int32_t lineno;
    static int32_t colno;
    static Kestrone::ValueRef* listen(
        Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, size_t argc, Kestrone::ValueRef** argv, bool)
    {
        // A call without arguments or with another kind of event still raises count but leaves the
        // other fields alone, so a test has to check both.
        Quendril::ScriptWrappable* native = argc ? Quendril::nativeObjectFromValue(argv[0]) : nullptr;
        auto* event = native && native->isErrorEvent() ? static_cast<Quendril::ErrorEvent*>(native) : nullptr;
        ++count;
        if (event) {
            message = event->message()->toUTF8String();
            lineno = event->lineno();
            colno = event->colno();
        }
        return Kestrone::ValueRef::createUndefined();
    }
};
int SeenErrors::count = 0;
std::string SeenErrors::message;
int32_t SeenErrors::lineno = 0;
int32_t SeenErrors::colno = 0;

TEST_F(PageScripts, AnUncaughtExceptionReachesTheWindowAndTheLog)
{
    Quendril::WebView* page = view();
    VexaTest::onEngineThread([page] {
        Quendril::Window* window = page->mainContext()->window();
        // Creating a function object needs an execution state, which exists only inside
        // Evaluator::execute. The unary plus turns the lambda into the function pointer it takes.
        Kestrone::Evaluator::EvaluatorResult made = Kestrone::Evaluator::execute(
            window->bindingInstance()->context(),
            +[](Kestrone::ExecutionStateRef* state) -> Kestrone::ValueRef* {
                return Kestrone::FunctionObjectRef::create(state,
                    Kestrone::FunctionObjectRef::NativeFunctionInfo(
                        Kestrone::AtomicStringRef::create(state->context(), "listener"), SeenErrors::listen, 1, true, false));
            });
        // The listener stays on the window for the rest of the test, so all the scripts below
        // report to it.
        window->addEventListener(Quendril::String::fromASCII("error"), Quendril::EventListener::create(made.result), false);
    });
    SeenErrors::count = 0;
    log.clear();
    // The thrown value itself is returned as text. The listener's results are read without
    // waiting, so the event must have been dispatched by the time the call returns.
    EXPECT_EQ(container->EvaluateJavaScript("throw 1"), "1");
    EXPECT_EQ(SeenErrors::count, 1);
    EXPECT_EQ(SeenErrors::message, "1");
    EXPECT_EQ(SeenErrors::lineno, 1);
    // Columns count from 1: "throw " takes six characters, so the value stands at column 7 and the
    // caret in the excerpt follows six spaces.
    EXPECT_EQ(SeenErrors::colno, 7);
    std::vector<std::string> errors = messages(6);
    std::vector<std::string> expected = { "Uncaught 1", "at (1:7)" };
    EXPECT_EQ(errors, expected);
    expected = { "throw 1", "      ^" };
    EXPECT_EQ(messages(4), expected);

    // The event names the place of the outermost frame (a throw's place is
    // that of its value); the log has a line and an excerpt per frame.
    log.clear();
    SeenErrors::count = 0;
    EXPECT_EQ(container->EvaluateJavaScript("var a = 1;\nfunction f() {\n    throw a; }\nf();"), "1");
    EXPECT_EQ(SeenErrors::count, 1);
    EXPECT_EQ(SeenErrors::lineno, 4);
    EXPECT_EQ(SeenErrors::colno, 1);
    expected = { "Uncaught 1", "at (3:11)", "at (4:1)" };
    EXPECT_EQ(messages(6), expected);
    expected = { "    throw a; }", "          ^", "f();", "^" };
    EXPECT_EQ(messages(4), expected);
    log.clear();
    SeenErrors::count = 0;
    EXPECT_EQ(container->EvaluateJavaScript("var a = 1;\nvar b = 2;\nthrow a + b;"), "3");
    EXPECT_EQ(SeenErrors::lineno, 3);
    EXPECT_EQ(SeenErrors::colno, 7);

    log.clear();
    SeenErrors::count = 0;
    // Source that does not parse never runs, so there is no thrown value, no error event and no
    // excerpt, just one error line.
    EXPECT_EQ(container->EvaluateJavaScript("1 +"), "undefined");
    EXPECT_EQ(SeenErrors::count, 0);
    EXPECT_TRUE(messages(4).empty());
    errors = messages(6);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].compare(0, 20, "Script parse error: "), 0) << errors[0];
}

TEST_F(PageScripts, JobsRunAfterTheScriptOnePerMicrotask)
{
    log.clear();
    container->EvaluateJavaScript("Promise.resolve().then(() => console.log('b')); console.log('a')");
    // The reaction may run after EvaluateJavaScript has returned, so the test waits for both lines
    // before comparing their order.
    ASSERT_TRUE(waitUntil([&] { return messages(4).size() == 2; }));
    EXPECT_EQ(messages(4), (std::vector<std::string> { "console.log: a", "console.log: b" }));

    // A reaction that throws rejects its derived promise; the next job runs.
    log.clear();
    container->EvaluateJavaScript("Promise.resolve().then(() => { throw new Error('x') }).catch(e => console.log(e.message));"
                                  "Promise.resolve().then(() => console.log('next'))");
    ASSERT_TRUE(waitUntil([&] { return messages(4).size() == 2; }));
    // The throwing reaction and the one logging "next" are queued first. The catch handler is
    // queued only when the first has thrown, behind "next", so "x" comes last.
    EXPECT_EQ(messages(4), (std::vector<std::string> { "console.log: next", "console.log: x" }));
}

TEST_F(PageScripts, HostInterfacesReachTheHostFunction)
{
    container->AddJavaScriptInterface("host", "echo", [](const std::string& text) { return "<" + text + ">"; });
    // Registration is posted to the engine, so without the flush the script could run before host
    // exists.
    flushPostedCalls();
    // Arguments reach the host function as text: the number 5 arrives as "5", and a missing
    // argument leaves nothing between the brackets.
    EXPECT_EQ(container->EvaluateJavaScript("host.echo(5)"), "<5>");
    EXPECT_EQ(container->EvaluateJavaScript("host.echo()"), "<>");
    // The method can be called but is not enumerable, and it is read-only: assigning to it throws
    // in strict mode.
    EXPECT_EQ(container->EvaluateJavaScript("Object.keys(host).length"), "0");
    EXPECT_EQ(container->EvaluateJavaScript("'use strict'; try { host.echo = 1 } catch (e) { e.name }"), "TypeError");

    container->EvaluateJavaScript("var previousPage = 1");
    container->LoadData("<p>again");
    // A new page has a new global object, so the variable's disappearance shows that the page was
    // replaced. The interface belongs to the container and is there again on the new page.
    ASSERT_TRUE(waitUntil([&] { return container->EvaluateJavaScript("typeof previousPage") == "undefined"; }));
    EXPECT_EQ(container->EvaluateJavaScript("host.echo('x')"), "<x>");

    container->RemoveJavascriptInterface("host", "");
    flushPostedCalls();
    EXPECT_EQ(container->EvaluateJavaScript("typeof host"), "undefined");
}

TEST_F(PageScripts, HostInterfacesRefuseWhatCannotWork)
{
    log.clear();
    // A registration without a function is refused: no global appears, and one line is logged.
    container->AddJavaScriptInterface("empty", "m", nullptr);
    flushPostedCalls();
    EXPECT_EQ(container->EvaluateJavaScript("typeof empty"), "undefined");
    EXPECT_EQ(log.linesContaining("has no host function").size(), 1u);

    // A global of the interface's name that holds no object stays as it is.
    container->EvaluateJavaScript("var taken = 5");
    container->AddJavaScriptInterface("taken", "m", [](const std::string&) { return std::string("m"); });
    flushPostedCalls();
    EXPECT_EQ(container->EvaluateJavaScript("taken"), "5");
}

TEST_F(PageScripts, JavaScriptURLsShowTheirResultAsText)
{
    struct Case {
        const char* url;
        const char* text;
    };
    // The third script keeps its percent sign, since "%4" is not a complete escape, and 7 % 4 is
    // 3. The throwing case must stay last, because the log is cleared for each case and the check
    // after the loop looks for its error line.
    const Case cases[] = {
        { "javascript:6*7", "\"42\"" },
        { "javascript:'<b>'", "\"<b>\"" },
        { "javascript:7%4", "\"3\"" },
        { "javascript:throw 1", "\"1\"" },
    };
    Quendril::WebView* page = view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        log.clear();
        // Navigation has to start on the engine thread; the lambda may borrow c because the loop
        // waits for it.
        VexaTest::onEngineThread([page, &c] {
            page->navigateCrossDocument(new Quendril::ResourceURL(Quendril::String::fromUTF8(c.url)),
                Quendril::HistoryPush, new Quendril::ReferrerURL(Quendril::String::fromUTF8("")));
        });
        std::string tree;
        ASSERT_TRUE(waitUntil([&] {
            VexaTest::onEngineThread([&] {
                Quendril::Document* document = page->mainContext()->document();
                // Without a document the tree stays empty and the wait goes on.
                tree = document ? Quendril::dumpTree(document) : std::string();
            });
            return tree.find("<text>") != std::string::npos;
        }));
        EXPECT_NE(tree.find(c.text), std::string::npos) << tree;
        // A line ending in a bare <b> would be an element; as text the same characters stand in
        // quotes, so this shows that the result was not parsed as markup.
        EXPECT_EQ(tree.find("<b>\n"), std::string::npos) << tree;
    }
    EXPECT_EQ(log.linesContaining("Uncaught 1").size(), 1u);
}

} // namespace
