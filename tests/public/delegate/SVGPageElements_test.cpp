// SVG elements of loaded pages: script elements on the page's script
// machinery (inline ones at their end tag, deferred ones in document order
// from the loopback server, errors that let the page go on), and the image
// element's load and error events and the cancel of a replaced load.
#include "LoopbackServer.h"
#include "PageScriptTestSupport.h"

#include "core/dom/Document.h"
#include "core/dom/SecurityOrigin.h"
#include "core/dom/Text.h"
#include "core/loader/ImageResource.h"
#include "core/svg/SVGImageElement.h"
#include "core/svg/SVGStyleElement.h"
#include "platform/url/ResourceURL.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

using VexaTest::PageScriptFixture;
using VexaTest::waitUntil;

// The tests run on their own thread, so they touch the document and its elements inside
// onEngineThread and carry results out through captured references.
class SVGPageElements : public PageScriptFixture {
public:
    // The text of the element with the id, read on the engine thread.
    std::string textOf(const char* id)
    {
        // The lambda fills this by reference, so the return below relies on onEngineThread coming
        // back after the lambda has run.
        std::string text;
        VexaTest::onEngineThread([&] {
            Quendril::Element* element
                = view()->mainContext()->document()->getElementById(Quendril::String::fromASCII(id));
            // A missing element gives its own text, so a wrong id is not mistaken for an element
            // that is empty.
            text = element ? element->textContent()->toUTF8String() : "(no element)";
        });
        return text;
    }
};

// A 2x2 red PNG.
const unsigned char twoByTwoPNG[] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
    0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a,
    0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x10,
    0x0a, 0x00, 0x1f, 0xee, 0x03, 0xfd, 0x8b, 0x5f, 0x14, 0xd4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
    0x42, 0x60, 0x82 };

TEST_F(SVGPageElements, InlineScriptsRunAtTheirEndTag)
{
    // The first SVG script changes the paragraph to "y" before the HTML script reads it, which
    // shows that it ran during the parse. The type with a parameter, the module and the nomodule
    // script log nothing. The self-closed script ends at once, so the one after it is a sibling
    // and not its text.
    loadPage("<p id=a>x</p><svg><script>document.getElementById('a').textContent='y';console.log('svg')</script>"
             "</svg><script>console.log(document.getElementById('a').textContent)</script>"
             "<svg><script type='text/plain; charset=x'>console.log('parameter')</script>"
             "<script type=module>console.log('module')</script><script nomodule>console.log('nomodule')</script>"
             "<script/><script id=s>host.probe('current')</script></svg>");
    EXPECT_EQ(loggedText(), "svg,y");
    // The document's current script is the SVG script while it runs.
    EXPECT_EQ(probed(), (std::vector<std::string> { "current@s" }));
    EXPECT_EQ(textOf("a"), "y");
}

TEST_F(SVGPageElements, DeferredScriptsRunInDocumentOrder)
{
    VexaTest::LoopbackServer server(VexaTest::LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    std::string files = server.directory() + "/files";
    // The page and its scripts are written into this directory, so it has to exist first. The
    // server serves it under /files/.
    mkdir(files.c_str(), 0700);
    // The first script is served last.
    VexaTest::writeWholeFile(files + "/page.html",
        "<svg><script defer href='a.js?delay=400'></script><script defer href='b.js'></script></svg>"
        "<script>console.log('inline')</script>"
        "<script>document.addEventListener('DOMContentLoaded', () => console.log('dcl'))</script>");
    VexaTest::writeWholeFile(files + "/a.js", "console.log('a')");
    VexaTest::writeWholeFile(files + "/b.js", "console.log('b')");
    // The log is emptied and the load count taken before LoadURL, so lines of an earlier page do
    // not count and the wait ends at a load that came after this point.
    log.clear();
    int before = loads;
    container->LoadURL(server.url("/files/page.html"));
    ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    // The response for b.js can arrive about 400 ms before a.js, yet b must wait for a. The inline
    // script runs during the parse, and DOMContentLoaded comes after both deferred scripts, so its
    // listener is in time although it is added last.
    EXPECT_EQ(loggedText(), "inline,a,b,dcl");
}

TEST_F(SVGPageElements, AScriptThatIsNotJavaScriptLetsThePageGoOn)
{
    // The file x has no extension and its text does not parse. The page has to report that once
    // and still run the HTML script behind it.
    loadFiles({ { "page.html", "<svg><script href=x></script></svg><script>console.log('after')</script>" },
        { "x", "this is not JavaScript at all" } });
    EXPECT_EQ(log.linesContaining("Script parse error: ").size(), 1u);
    EXPECT_EQ(loggedText(), "after");
}

TEST_F(SVGPageElements, AStyleElementFiresLoadOnce)
{
    loadPage("<p id=p>x</p><svg><style id=s onload=\"console.log('load')\">p{color:rgb(0,128,0)}</style></svg>");
    // The load event may come after the page's own load, so the test waits for its line before it
    // moves the element.
    EXPECT_TRUE(waitUntil([&] { return logged().size() == 1; }));
    // Taken out and put back, the element makes its sheet again but keeps
    // its one load event.
    Quendril::SVGStyleElement* style = nullptr;
    VexaTest::onEngineThread([&] {
        Quendril::Element* element
            = view()->mainContext()->document()->getElementById(Quendril::String::fromASCII("s"));
        ASSERT_TRUE(element && element->isSVGStyleElement());
        style = static_cast<Quendril::SVGStyleElement*>(element);
        EXPECT_TRUE(style->sheet());
        Quendril::Node* svg = style->parentNode();
        // Removal must drop the sheet at once and insertion must make it again at once: both are
        // checked in the same call on the engine thread, with no turn of the loop between them.
        svg->removeChild(style);
        EXPECT_FALSE(style->sheet());
        svg->appendChild(style);
        EXPECT_TRUE(style->sheet());
    });
    // Turns of the loop go by without a second event.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(loggedText(), "load");
}

TEST_F(SVGPageElements, ImagesFireLoadAndError)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the page asks for it. Binary mode keeps the bytes as they are.
    std::ofstream(directory + "/two.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(twoByTwoPNG), sizeof(twoByTwoPNG));
    // These attributes finish the image tag that each page below leaves open, and also close the
    // svg element. Each handler writes its own word into the paragraph, so the text tells which
    // event fired.
    const char* handlers = " onload=\"document.getElementById('a').textContent='load'\""
                           " onerror=\"document.getElementById('a').textContent='error'\"/></svg>";
    loadPage(std::string("<p id=a></p><svg><image href=two.png") + handlers);
    EXPECT_TRUE(waitUntil([&] { return textOf("a") == "load"; })) << textOf("a");
    // No file of this name is written, so the load fails. This page also uses the xlink:href form
    // of the attribute, and its fresh, empty paragraph keeps the "load" of the previous page from
    // counting.
    loadPage(std::string("<p id=a></p><svg><image xlink:href=missing.png") + handlers);
    EXPECT_TRUE(waitUntil([&] { return textOf("a") == "error"; })) << textOf("a");
}

TEST_F(SVGPageElements, ANewHrefCancelsTheLoadUnderWay)
{
    VexaTest::LoopbackServer server(VexaTest::LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    std::string files = server.directory() + "/files";
    mkdir(files.c_str(), 0700);
    // The image has no href yet, so the page finishes loading without it and the test starts both
    // image loads itself.
    VexaTest::writeWholeFile(files + "/page.html", "<svg><image id=i></image></svg>");
    VexaTest::writeWholeFile(
        files + "/two.png", std::string(reinterpret_cast<const char*>(twoByTwoPNG), sizeof(twoByTwoPNG)));
    int before = loads;
    container->LoadURL(server.url("/files/page.html"));
    ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    Quendril::ImageResource* first = nullptr;
    Quendril::SVGImageElement* image = nullptr;
    VexaTest::onEngineThread([&] {
        Quendril::Element* element
            = view()->mainContext()->document()->getElementById(Quendril::String::fromASCII("i"));
        ASSERT_TRUE(element && element->isSVGImageElement());
        image = static_cast<Quendril::SVGImageElement*>(element);
        // The two second delay keeps this load unfinished while the href is replaced a few lines
        // below.
        image->setAttribute(Quendril::String::fromASCII("href"), Quendril::String::fromUTF8(server.url("/files/two.png?delay=2000")));
        first = image->pendingResource();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->state(), Quendril::Resource::Loading);
        image->setAttribute(Quendril::String::fromASCII("href"), Quendril::String::fromUTF8(server.url("/files/two.png")));
        // Setting the new href cancels the old resource before setAttribute returns, and the
        // pending resource is already another one.
        EXPECT_EQ(first->state(), Quendril::Resource::Canceled);
        EXPECT_NE(image->pendingResource(), first);
    });
    // The load is done once there is an image and nothing is pending. Each poll looks at both in
    // one call on the engine thread, so they belong to the same moment.
    bool loaded = waitUntil([&] {
        bool done = false;
        VexaTest::onEngineThread([&] { done = image->image() && !image->pendingResource(); });
        return done;
    });
    EXPECT_TRUE(loaded);
    VexaTest::onEngineThread([&] {
        // The URL without the delay shows that the second href won.
        EXPECT_EQ(image->hrefURL()->urlString()->toUTF8String(), server.url("/files/two.png"));
        // The image came from the page's own server: the page may read it.
        EXPECT_TRUE(image->isImageCORSSameOrigin());
        // Without an href the element lets go of its image and its load state at once, not in a
        // later turn.
        image->removeAttribute(Quendril::String::fromASCII("href"));
        EXPECT_FALSE(image->image());
        EXPECT_FALSE(image->hasLoadState());
    });
}

} // namespace
