// Script elements of loaded pages: inline and external classic scripts in
// their order, the parser stopping for a blocking script, deferred scripts
// before DOMContentLoaded, load and error events, currentScript, the
// microtask checkpoint after each script, skipped types, error reports,
// scripts that native code inserts, and module scripts with their imports.
#include "PageScriptTestSupport.h"

#include "core/dom/Text.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLScriptElement.h"

namespace {

using VexaTest::PageScriptFixture;
using VexaTest::waitUntil;

// Adds nothing to the page fixture and gives the tests below their suite name.
class ScriptElements : public PageScriptFixture { };

TEST_F(ScriptElements, InlineScriptsRunInOrderWithJobsBetween)
{
    // Each probe gives its label and the id of the current script, so "b@b" means that script b
    // was current when it made the call. The promise job of b gives "job@none".
    loadPage("<script id=a>host.probe('a')</script><p>x</p>"
             "<script id=b>host.probe('b'); Promise.resolve().then(() => host.probe('job'))</script>"
             "<script id=c>host.probe('c')</script>");
    // The job runs after its script, before the next one, with no current
    // script.
    EXPECT_EQ(probed(), (std::vector<std::string> { "a@a", "b@b", "job@none", "c@c" }));
}

TEST_F(ScriptElements, OnlyClassicJavaScriptRuns)
{
    // Four scripts are skipped: the type with a charset parameter, the classic nomodule script,
    // the one for the onclick event and the vbscript one. The type is compared without regard to
    // case. The event and for pair is accepted for window and onload, here with spaces,
    // parentheses and capitals. On a module script nomodule has no effect.
    loadPage("<script type=module>console.log('module')</script>"
             "<script type=module nomodule>console.log('module nomodule')</script>"
             "<script type=''>console.log('empty type')</script>"
             "<script type='text/javascript;charset=utf-8'>console.log('parameter')</script>"
             "<script nomodule>console.log('nomodule')</script>"
             "<script event=onclick for=window>console.log('onclick')</script>"
             "<script language=vbscript>console.log('vbscript')</script>"
             "<script type=TEXT/JAVASCRIPT>console.log('upper case')</script>"
             "<script event=' onload() ' for=WINDOW>console.log('window load')</script>");
    // An empty type means JavaScript; module scripts run after the parse.
    EXPECT_EQ(loggedText(), "empty type,upper case,window load,module,module nomodule");
}

TEST_F(ScriptElements, ErrorsAreReportedAndLaterScriptsRun)
{
    // One script throws while running and one does not parse. Each must leave one line in the log,
    // and neither may stop the third. The error reports are not part of loggedText, which holds
    // just "after".
    loadPage("<script>throw new Error('boom')</script><script>1 +</script><script>console.log('after')</script>");
    EXPECT_EQ(log.linesContaining("Uncaught Error: boom").size(), 1u);
    EXPECT_EQ(log.linesContaining("Script parse error: ").size(), 1u);
    EXPECT_EQ(loggedText(), "after");
}

// What a module throws reaches onerror with the line and column of the
// throw, as a classic script's error does.
TEST_F(ScriptElements, ModuleErrorsKeepTheirPosition)
{
    loadPage("<script>onerror = (m, u, l, c, e) => console.log([m, l, c, e instanceof Error].join())</script>"
             "<script type=module>\n  throw new Error('in a module')</script>");
    ASSERT_TRUE(waitUntil([&] { return !logged().empty(); }));
    EXPECT_EQ(loggedText(), "Error: in a module,2,9,true");
    // The handler does not return true, so the error is still written to the log, with the same
    // position.
    EXPECT_EQ(log.linesContaining("at (2:9)").size(), 1u);
}

TEST_F(ScriptElements, ExternalScriptsKeepTheirOrder)
{
    // The files are written for the case and page.html is loaded. The expected text is the console
    // lines joined by commas, so it checks the order and also that nothing else was logged.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* expected;
    };
    // The name missing.js is left out of the files on purpose, so that its load fails. In the case
    // of load and error events, each event comes before the next script runs, which gives
    // "1,load,error,end". In the case of the empty src, having the attribute at all keeps the
    // element's own text from running, so "inline" does not appear.
    const Case cases[] = {
        { "a blocking script runs before the markup after it",
            { { "page.html", "<script src=s.js></script><script>console.log('2')</script>" },
                { "s.js", "console.log('1')" } },
            "1,2" },
        { "a deferred script runs after the parse",
            { { "page.html", "<script defer src=s.js></script><script>console.log('2')</script>" },
                { "s.js", "console.log('1')" } },
            "2,1" },
        { "deferred scripts run in document order",
            { { "page.html", "<script defer src=a.js></script><script defer src=b.js></script>"
                             "<script>console.log('inline')</script>" },
                { "a.js", "console.log('a')" }, { "b.js", "console.log('b')" } },
            "inline,a,b" },
        { "blocking scripts in a row",
            { { "page.html", "<script src=a.js></script><script src=b.js></script><script>console.log('c')</script>" },
                { "a.js", "console.log('a')" }, { "b.js", "console.log('b')" } },
            "a,b,c" },
        { "load and error events follow the script",
            { { "page.html", "<script src=s.js onload=\"console.log('load')\"></script>"
                             "<script src=missing.js onerror=\"console.log('error')\"></script>"
                             "<script>console.log('end')</script>" },
                { "s.js", "console.log('1')" } },
            "1,load,error,end" },
        { "an async script runs",
            { { "page.html", "<script async src=s.js></script>" }, { "s.js", "console.log('async')" } }, "async" },
        { "an empty src fetches nothing and fires nothing",
            { { "page.html", "<script src='' onload=\"console.log('load')\" onerror=\"console.log('error')\">"
                             "console.log('inline')</script><script>console.log('end')</script>" } },
            "end" },
        { "a script that fails to parse lets the page go on",
            { { "page.html", "<script src=bad.js></script><script>console.log('after')</script>" },
                { "bad.js", "1 +" } },
            "after" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is read as soon as this returns, so a case also requires that its scripts, the
        // async one too, and their events are finished by then.
        loadFiles(c.files);
        EXPECT_EQ(loggedText(), c.expected);
    }
}

TEST_F(ScriptElements, DeferredScriptsRunBeforeDOMContentLoaded)
{
    // The inline script comes second in the markup but runs first, during the parse. A deferred
    // script is also the current script while it runs, hence "deferred@d".
    loadFiles({ { "page.html", "<script id=d defer src=d.js></script><script id=i>host.probe('inline')</script>" },
        { "d.js", "host.probe('deferred')" } });
    EXPECT_EQ(probed(), (std::vector<std::string> { "inline@i", "deferred@d" }));
}

TEST_F(ScriptElements, ScriptsInsertedByNativeCodeRun)
{
    // The page has no scripts of its own, so what is logged comes from the elements inserted
    // below. The file s.js is there for the relative src.
    loadFiles({ { "page.html", "<body>" }, { "s.js", "console.log('external')" } });
    Quendril::WebView* page = view();
    VexaTest::onEngineThread([page] {
        Quendril::Document* document = page->mainContext()->document();
        auto* external = static_cast<Quendril::HTMLScriptElement*>(Quendril::createHTMLElement(document, "script"));
        // The attributes are set before the insertion because inserting the element is what starts
        // the script. A handler added later could miss the event.
        external->setAttribute(Quendril::String::fromASCII("src"), Quendril::String::fromASCII("s.js"));
        external->setAttribute(Quendril::String::fromASCII("onload"), Quendril::String::fromASCII("console.log('load')"));
        document->body()->appendChild(external);

        // An empty script starts once it gets text; later text changes
        // nothing.
        auto* inlineScript = static_cast<Quendril::HTMLScriptElement*>(Quendril::createHTMLElement(document, "script"));
        document->body()->appendChild(inlineScript);
        inlineScript->appendChild(new Quendril::Text(document, Quendril::String::fromASCII("console.log('inline')")));
        inlineScript->appendChild(new Quendril::Text(document, Quendril::String::fromASCII("console.log('again')")));

        // Not in the document: nothing runs.
        auto* detached = static_cast<Quendril::HTMLScriptElement*>(Quendril::createHTMLElement(document, "script"));
        detached->appendChild(new Quendril::Text(document, Quendril::String::fromASCII("console.log('detached')")));
    });
    // The external script has to be fetched first, so the test waits for three lines.
    ASSERT_TRUE(waitUntil([&] { return logged().size() >= 3; }));
    // The inline script ran inside appendChild, before s.js could arrive, so it comes first
    // although it was inserted second. A run of the later text or of the detached element would
    // show up as an extra word.
    EXPECT_EQ(loggedText(), "inline,external,load");
}

TEST_F(ScriptElements, ModuleScriptsRunAfterTheParseWithTheirImports)
{
    // A null errorLine means that the log is not searched. Otherwise one log line, and no more,
    // must contain the text.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* expected;
        const char* errorLine;
    };
    // A module's imports run before its own body: in the second case a.js logs "a" before m.js
    // logs "m a". A module has one instance in a page, so two importers of a.js give one "a". A
    // module that fails, by a missing import or a parse error, does not stop the next module,
    // which still logs "next".
    const Case cases[] = {
        { "an inline module is deferred",
            { { "page.html", "<script type=module>console.log('module')</script>"
                             "<script>console.log('classic')</script>" } },
            "classic,module", nullptr },
        { "an external module and its import, resolved against the module's URL",
            { { "page.html", "<script type=module src=m.js></script><script>console.log('classic')</script>" },
                { "m.js", "import { x } from './a.js'; console.log('m ' + x)" },
                { "a.js", "export const x = 'a'; console.log('a')" } },
            "classic,a,m a", nullptr },
        { "an inline module's import resolves against the document",
            { { "page.html", "<script type=module>import { x } from './a.js'; console.log(x)</script>" },
                { "a.js", "export const x = 'from a'" } },
            "from a", nullptr },
        { "a module imported twice runs once",
            { { "page.html", "<script type=module>import './a.js'; console.log('1')</script>"
                             "<script type=module>import './a.js'; console.log('2')</script>" },
                { "a.js", "console.log('a')" } },
            "a,1,2", nullptr },
        { "an external module fires load, a missing one error",
            { { "page.html", "<script type=module src=m.js onload=\"console.log('load')\"></script>"
                             "<script type=module src=missing.js onerror=\"console.log('error')\"></script>" },
                { "m.js", "console.log('m')" } },
            "m,load,error", nullptr },
        { "an import that did not load fails the importing module",
            { { "page.html", "<script type=module>import './missing.js'; console.log('not run')</script>"
                             "<script type=module>console.log('next')</script>" } },
            "next", "Uncaught Error: failed to load module" },
        { "a module that does not parse is skipped",
            { { "page.html", "<script type=module>1 +</script><script type=module>console.log('next')</script>" } },
            "next", "Script parse error: " },
        { "modules run before DOMContentLoaded",
            { { "page.html", "<script>addEventListener('DOMContentLoaded', () => console.log('dcl'))</script>"
                             "<script type=module src=m.js></script>" },
                { "m.js", "console.log('m')" } },
            "m,dcl", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As with the classic scripts, the modules and their events must be finished when this
        // returns.
        loadFiles(c.files);
        EXPECT_EQ(loggedText(), c.expected);
        if (c.errorLine) {
            EXPECT_EQ(log.linesContaining(c.errorLine).size(), 1u);
        }
    }
}

TEST_F(ScriptElements, DynamicImportFindsTheModulesOfThePage)
{
    // Loading a.js as a module script makes it known to the page. No script of the page loads
    // other.js, so the second import below has nothing to find.
    loadFiles({ { "page.html", "<script type=module src=a.js></script>" }, { "a.js", "export const x = 'a'" } });
    // The first callback returns the promise of the second import, so the one catch at the end
    // receives its rejection. That error has an empty message, which the brackets make visible as
    // "Error: []".
    container->EvaluateJavaScript("import('./a.js').then(m => { console.log('found ' + m.x); return import('./other.js') })"
                                  ".catch(e => console.log(e.name + ': [' + e.message + ']'))");
    // The callbacks run as promise jobs, so the lines may come after EvaluateJavaScript has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return logged().size() >= 2; }));
    EXPECT_EQ(loggedText(), "found a,Error: []");
}

TEST_F(ScriptElements, ModulesInsertedAfterTheParseRunAfterTheirImports)
{
    loadFiles({ { "page.html", "<body>" }, { "a.js", "export const x = 'a'" } });
    Quendril::WebView* page = view();
    VexaTest::onEngineThread([page] {
        Quendril::Document* document = page->mainContext()->document();
        auto* module = static_cast<Quendril::HTMLScriptElement*>(Quendril::createHTMLElement(document, "script"));
        // The type and the text are both set before the insertion. Without the type the element
        // would be taken as a classic script, in which an import statement does not parse.
        module->setAttribute(Quendril::String::fromASCII("type"), Quendril::String::fromASCII("module"));
        module->appendChild(new Quendril::Text(
            document, Quendril::String::fromASCII("import { x } from './a.js'; console.log('inserted ' + x)")));
        document->body()->appendChild(module);
        // An inserted module without imports runs later too, not inside
        // the insertion.
        auto* plain = static_cast<Quendril::HTMLScriptElement*>(Quendril::createHTMLElement(document, "script"));
        plain->setAttribute(Quendril::String::fromASCII("type"), Quendril::String::fromASCII("module"));
        plain->appendChild(new Quendril::Text(document, Quendril::String::fromASCII("console.log('plain')")));
        document->body()->appendChild(plain);
        // Inserted last but logged first, because a classic script runs inside appendChild while
        // both modules are put off.
        auto* classic = static_cast<Quendril::HTMLScriptElement*>(Quendril::createHTMLElement(document, "script"));
        classic->appendChild(new Quendril::Text(document, Quendril::String::fromASCII("console.log('classic')")));
        document->body()->appendChild(classic);
    });
    ASSERT_TRUE(waitUntil([&] { return logged().size() >= 3; }));
    // The plain module has nothing to fetch, yet it stays behind the one inserted before it, which
    // has to load a.js first. Inserted modules keep their order.
    EXPECT_EQ(loggedText(), "classic,inserted a,plain");
}

TEST_F(ScriptElements, ScriptsOfFragmentsNeverRun)
{
    loadPage("<body><div id=host></div>");
    Quendril::WebView* page = view();
    VexaTest::onEngineThread([page] {
        Quendril::Document* document = page->mainContext()->document();
        // The parsed script does end up in the document, but being made from a fragment keeps it
        // from running, unlike the scripts that the tests above build and insert.
        document->body()->setInnerHTML(Quendril::String::fromASCII("<script>console.log('fragment')</script>"));
    });
    // This line marks the end: it shows that the console works after the change, and a run of the
    // fragment's script would have put "fragment" before it.
    container->EvaluateJavaScript("console.log('end')");
    EXPECT_EQ(loggedText(), "end");
}

} // namespace
