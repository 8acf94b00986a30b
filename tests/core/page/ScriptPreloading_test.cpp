// The scan of a page's text for external scripts before it is parsed: which
// tags it sees, and the script element using the scan's load instead of a
// second one.
#include "LoopbackPageFixture.h"

#include "core/loader/PreloadedResources.h"

using namespace VexaTest;
using namespace Quendril;

namespace {

using ScriptPreloadingTest = LoopbackPageFixture;

// Each case is loaded to the end before the document's list of preloaded resources is counted. The
// counts pin down what the scan recognises, which is narrower than what the HTML parser accepts,
// so a change to the scan that widens or narrows it shows up here by case name.
TEST_F(ScriptPreloadingTest, TheScanRequestsTheBlockingScriptsItFinds)
{
    HostCallbacksScope callbacks(this);
    writeFile("s.js", "var preloaded = 1;");
    struct Case {
        const char* name;
        const char* markup;
        // How many entries the document's preloaded script list must hold. Entries are counted per
        // tag and not per address: two tags with the same src give 2.
        uint64_t preloaded;
    };
    const Case cases[] = {
        { "a quoted src", "<script src='s.js'></script>", 1 },
        { "an unquoted src ended by a space", "<script src=s.js ></script>", 1 },
        // A value still open at the end of the tag is dropped.
        { "an unquoted src running into the >", "<script src=s.js></script>", 0 },
        { "capitals are not seen", "<SCRIPT src='s.js'></SCRIPT>", 0 },
        { "async with a value", "<script async='' src='s.js'></script>", 0 },
        { "defer with a value", "<script src='s.js' defer='defer'></script>", 0 },
        { "a bare async after src is not seen", "<script src='s.js' async></script>", 1 },
        { "a bare name before src hides it", "<script async src='s.js'></script>", 0 },
        { "a space cuts the value", "<script src='s.js trailing'></script>", 1 },
        { "a module loads with CORS, by its element", "<script type=Module src='m.js'></script>", 0 },
        { "a type of another word is preloaded", "<script type='text/javascript' src='s.js'></script>", 1 },
        { "a comment hides nothing", "<!-- <script src='s.js'></script> -->", 1 },
        { "two tags, two loads", "<script src='s.js'></script><script src='s.js'></script>", 2 },
        { "no > after the tag", "<p>x</p><script src='s.js'", 0 },
        { "style sheets are not preloaded", "<link rel=stylesheet href='a.css'><link rel=stylesheet src='a.css'>", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("page.html", std::string("<!DOCTYPE html>") + c.markup);
        ASSERT_TRUE(load(fileURL("page.html")));
        onEngineThread([&] {
            // The list object must exist even when the expected count is 0, so a zero means that
            // the scan found nothing and not that there was nothing to ask.
            PreloadedResources* preloaded = document()->preloadedResources();
            ASSERT_TRUE(preloaded);
            EXPECT_EQ(preloaded->scripts().size(), c.preloaded);
            // Checked for every case, so a link tag cannot pass by being filed under style sheets
            // instead of scripts.
            EXPECT_EQ(preloaded->styleSheets().size(), 0u);
        });
    }
}

// The proof is in the server's request counts: a script element that ignored the preloaded load
// would ask again and make the count 2, and a script never loaded would leave it at 0.
TEST_F(ScriptPreloadingTest, AParsedScriptUsesThePreloadedLoad)
{
    HostCallbacksScope callbacks(this);
    writeFile("one.js", "var one = 1;");
    writeFile("slow.js", "var slow = 1;");
    // One script arrives before the parser reaches it, the other after.
    writeFile("page.html", "<!DOCTYPE html><script src='one.js'></script><script src='slow.js?delay=300'></script>"
                           "<p id=t>after</p>");
    ASSERT_TRUE(load(fileURL("page.html")));
    EXPECT_EQ(requestsFor("/files/one.js"), 1u);
    // The query is part of the address that is counted, although the file was written as plain
    // slow.js.
    EXPECT_EQ(requestsFor("/files/slow.js?delay=300"), 1u);
    // The paragraph stands after both scripts, so finding it shows that the parser got past the
    // script it had to wait for.
    onEngineThread([&] { EXPECT_TRUE(byId("t")); });
}

} // namespace
