// Linked style sheets and their imports, loaded from the loopback server:
// cascade order, the pending-sheet count that delays painting, failed
// loads, and imports resolved against the importing sheet's address.
#include "LoopbackPageFixture.h"

#include "core/css/om/CSSStyleSheet.h"
#include "core/html/HTMLLinkElement.h"
#include "core/page/WebView.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"
#include "support/LogCapture.h"

#include <chrono>
#include <thread>

using namespace VexaTest;
using namespace Quendril;

namespace {

class LinkedStyleSheetsTest : public LoopbackPageFixture {
protected:
    // A link element made by script and appended to the head, with its
    // load and error events recorded under label.
    HTMLLinkElement* appendLink(const std::string& href, const std::string& label)
    {
        auto* link = static_cast<HTMLLinkElement*>(document()->createElement(String::fromASCII("link")));
        listen(link, "load", label);
        listen(link, "error", label);
        link->setAttribute("rel", String::fromASCII("stylesheet"));
        link->setAttribute("href", String::fromUTF8(href));
        document()->head()->appendChild(link);
        return link;
    }
    uint64_t pendingSheets() { return view->mainContext()->pendingStyleSheetCount(); }
};

TEST_F(LinkedStyleSheetsTest, SheetsApplyInTreeOrderAndDelayPaintingWhileLoading)
{
    HostCallbacksScope callbacks(this);
    LogCapture log;
    writeFile("slow.css", "#t { font-size: 30px } #s { font-size: 31px }");
    writeFile("fast.css", "#t { font-size: 20px }");
    writeFile("print.css", "#t { font-size: 40px } #p { font-size: 41px }");
    writeFile("page.html",
        "<!DOCTYPE html><link rel=stylesheet href='slow.css?delay=300'><link rel='alternate stylesheet' "
        "href=fast.css><link rel=stylesheet media=print href=print.css><p id=t><p id=s><p id=p>");
    onEngineThread([&] { giveTarget(); });
    startLoad(fileURL("page.html"));
    // While the slow sheet loads, renderings only clear the view.
    ASSERT_TRUE(waitUntil([&] {
        bool pending = false;
        onEngineThread([&] {
            if (pendingSheets()) {
                pending = true;
                view->setNeedsRendering();
                view->rendering(false);
            }
        });
        return pending;
    }));
    ASSERT_TRUE(waitLoaded());
    EXPECT_FALSE(log.linesContaining("delay rendering due to pending stylesheet").empty());
    onEngineThread([&] {
        EXPECT_EQ(pendingSheets(), 0u);
        // The slow sheet comes first in tree order: the fast one wins.
        EXPECT_EQ(fontSize("t"), "20px");
        EXPECT_EQ(fontSize("s"), "31px");
        // The print sheet is loaded and kept, its rules left out.
        EXPECT_EQ(fontSize("p"), "16px");
        Element* print = document()->head()->lastElementChild();
        ASSERT_TRUE(print);
        EXPECT_TRUE(static_cast<HTMLLinkElement*>(print)->sheet());
    });
    EXPECT_EQ(requestsFor("/files/print.css"), 1u);
}

// A sheet still loading a second after the page started no longer holds
// painting back.
TEST_F(LinkedStyleSheetsTest, PaintingGoesOnAfterASecondOfPendingSheets)
{
    HostCallbacksScope callbacks(this);
    LogCapture log;
    writeFile("slow.css", "#t { font-size: 30px }");
    writeFile("page.html", "<!DOCTYPE html><link rel=stylesheet href='slow.css?delay=4000'><p id=t>x");
    onEngineThread([&] { giveTarget(); });
    startLoad(fileURL("page.html"));
    // The second counts from the document's own load start, which a busy
    // machine reaches some time after the request: wait until the page's
    // sheet is pending, then until 1.3 s have passed since that start.
    uint64_t sinceStart = 0;
    ASSERT_TRUE(waitUntil([&] {
        bool pending = false;
        onEngineThread([&] {
            pending = pendingSheets();
            if (pending)
                sinceStart = currentTimeInMilliseconds() - document()->documentLoadStarted();
        });
        return pending;
    }));
    if (sinceStart < 1300)
        std::this_thread::sleep_for(std::chrono::milliseconds(1300 - sinceStart));
    const char* delayed = "delay rendering due to pending stylesheet";
    onEngineThread([&] {
        ASSERT_EQ(pendingSheets(), 1u);
        size_t delays = log.linesContaining(delayed).size();
        view->setNeedsRendering();
        EXPECT_TRUE(view->rendering(false).rendered);
        EXPECT_EQ(log.linesContaining(delayed).size(), delays);
    });
    ASSERT_TRUE(waitLoaded());
}

TEST_F(LinkedStyleSheetsTest, RemovingOrRetargetingALoadingLinkGivesBackItsCount)
{
    HostCallbacksScope callbacks(this);
    writeFile("page.html", "<!DOCTYPE html><p id=t>");
    writeFile("a.css", "#t { font-size: 20px }");
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        HTMLLinkElement* removed = appendLink(fileURL("a.css?delay=3000"), "removed");
        HTMLLinkElement* moved = appendLink(fileURL("a.css?delay=3000"), "moved");
        EXPECT_EQ(pendingSheets(), 2u);
        removed->parentNode()->removeChild(removed);
        EXPECT_EQ(pendingSheets(), 1u);
        EXPECT_FALSE(removed->resource());
        // A new href starts over: the old load's count goes, the new one's comes.
        moved->setAttribute("href", String::fromUTF8(fileURL("a.css")));
        EXPECT_EQ(pendingSheets(), 1u);
    });
    ASSERT_TRUE(waitUntil([&] { return journalHas("moved load"); }));
    onEngineThread([&] {
        EXPECT_EQ(pendingSheets(), 0u);
        EXPECT_EQ(fontSize("t"), "20px");
    });
    EXPECT_EQ(entries(), std::vector<std::string> { "moved load" });
}

TEST_F(LinkedStyleSheetsTest, ASheetOfAPageLeftBehindLeavesTheNextPagesCount)
{
    HostCallbacksScope callbacks(this);
    writeFile("a.html", "<!DOCTYPE html><link rel=stylesheet href='a.css?delay=300'><p id=t>");
    writeFile("b.html", "<!DOCTYPE html><link rel=stylesheet href='b.css?delay=4000'><p id=t>");
    writeFile("a.css", "#t { font-size: 20px }");
    writeFile("b.css", "#t { font-size: 30px }");
    startLoad(fileURL("a.html"));
    ASSERT_TRUE(waitUntil([&] {
        uint64_t count = 0;
        onEngineThread([&] { count = pendingSheets(); });
        return count == 1;
    }));
    startLoad(fileURL("b.html"));
    auto onPageB = [&] {
        ::Quendril::ResourceURL* url = document()->url();
        return url && url->urlString()->toUTF8String().find("b.html") != std::string::npos;
    };
    ASSERT_TRUE(waitUntil([&] {
        bool counted = false;
        onEngineThread([&] { counted = onPageB() && pendingSheets() == 1; });
        return counted;
    }));
    // Page a's sheet ends (or is dropped) meanwhile: page b still waits for
    // its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    onEngineThread([&] {
        EXPECT_TRUE(onPageB());
        EXPECT_EQ(pendingSheets(), 1u);
    });
}

TEST_F(LinkedStyleSheetsTest, FailedLoadsFireErrorAndMakeNoSheet)
{
    HostCallbacksScope callbacks(this);
    LoopbackServer other(LoopbackServer::Mode::Http);
    ASSERT_TRUE(other.isRunning());
    writeFile("page.html", "<!DOCTYPE html><p id=t>");
    writeFile("page.css", "#t { font-size: 50px }", &other);
    writeFile("other.html", "#t { font-size: 60px }", &other);
    writeFile("typed.txt", "#t { font-size: 25px }");
    ASSERT_TRUE(load(fileURL("page.html")));
    struct Case {
        const char* label;
        std::string href;
        bool loads;
    };
    const Case cases[] = {
        { "404", fileURL("missing.css"), false },
        { "redirects", server->url("/redirect/200"), false },
        // Another origin's document is not read as CSS; its sheet is.
        { "cross-origin html", other.url("/files/other.html"), false },
        { "cross-origin css", other.url("/files/page.css"), true },
        // The same origin may serve a sheet under any type.
        { "same-origin text", fileURL("typed.txt"), true },
        { "missing file", "file:///nonexistent/vexa/sheet.css", false },
    };
    std::vector<HTMLLinkElement*> links;
    onEngineThread([&] {
        for (const Case& c : cases)
            links.push_back(appendLink(c.href, c.label));
    });
    ASSERT_TRUE(waitUntil([&] { return entries().size() >= std::size(cases); }, std::chrono::milliseconds(20000)));
    // Late second events would show up here.
    onEngineThread([] { });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string expected = std::string(c.label) + (c.loads ? " load" : " error");
        std::string wrong = std::string(c.label) + (c.loads ? " error" : " load");
        EXPECT_TRUE(journalHas(expected)) << c.label;
        EXPECT_FALSE(journalHas(wrong)) << c.label;
        onEngineThread([&] { EXPECT_EQ(links[i]->sheet() != nullptr, c.loads) << c.label; });
    }
    onEngineThread([&] {
        EXPECT_EQ(pendingSheets(), 0u);
        EXPECT_EQ(fontSize("t"), "25px");
    });
}

TEST_F(LinkedStyleSheetsTest, LinkAttributesDecideWhetherASheetLoads)
{
    HostCallbacksScope callbacks(this);
    writeFile("page.html", "<!DOCTYPE html><p id=t>");
    writeFile("a.css", "#t { font-size: 20px }");
    ASSERT_TRUE(load(fileURL("page.html")));
    struct Case {
        const char* rel;
        const char* type;
        const char* href;
        bool loads;
    };
    const Case cases[] = {
        { "stylesheet", nullptr, "a.css", true },
        { "Stylesheet", nullptr, "a.css", false },
        { "alternate stylesheet", "TEXT/CSS", "a.css", true },
        { "stylesheet", "text/css; charset=utf-8", "a.css", false },
        { "stylesheet", nullptr, "", false },
        { nullptr, nullptr, "a.css", false },
        { "icon", nullptr, "a.css", false },
    };
    for (const Case& c : cases) {
        onEngineThread([&] {
            auto* link = static_cast<HTMLLinkElement*>(document()->createElement(String::fromASCII("link")));
            if (c.rel)
                link->setAttribute("rel", String::fromASCII(c.rel));
            if (c.type)
                link->setAttribute("type", String::fromASCII(c.type));
            link->setAttribute("href", String::fromASCII(c.href));
            document()->head()->appendChild(link);
            EXPECT_EQ(link->resource() != nullptr, c.loads) << (c.rel ? c.rel : "no rel") << " " << (c.type ? c.type : "");
            link->parentNode()->removeChild(link);
        });
    }
    // A crossorigin value other than use-credentials reads back as anonymous.
    onEngineThread([&] {
        Element* link = document()->createElement(String::fromASCII("link"));
        const char* values[][2] = { { "", "anonymous" }, { "x", "anonymous" }, { "USE-credentials", "USE-credentials" } };
        for (auto& value : values) {
            link->setAttribute("crossorigin", String::fromASCII(value[0]));
            EXPECT_EQ(link->getAttribute("crossorigin")->toUTF8String(), value[1]);
        }
        // Outside a shown document nothing loads.
        Document* detached = document()->implementation()->createHTMLDocument(String::fromASCII("x"));
        auto* elsewhere = static_cast<HTMLLinkElement*>(detached->createElement(String::fromASCII("link")));
        elsewhere->setAttribute("rel", String::fromASCII("stylesheet"));
        elsewhere->setAttribute("href", String::fromUTF8(fileURL("a.css")));
        detached->head()->appendChild(elsewhere);
        EXPECT_FALSE(elsewhere->resource());
        EXPECT_FALSE(elsewhere->hrefURL() == nullptr);
    });
}

// A link's disabled attribute turns its sheet off and on, whether it comes
// before the sheet has loaded or after.
TEST_F(LinkedStyleSheetsTest, TheDisabledAttributeTurnsALinksSheetOff)
{
    HostCallbacksScope callbacks(this);
    writeFile("light.css", "#t { font-size: 20px }");
    writeFile("dark.css", "#t { font-size: 30px }");
    writeFile("off.css", "#u { font-size: 40px }");
    writeFile("page.html",
        "<!DOCTYPE html><link id=light rel=stylesheet href=light.css><link id=dark rel=stylesheet href=dark.css>"
        "<link id=off rel=stylesheet href=off.css disabled><p id=t><p id=u>");
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        auto* dark = static_cast<HTMLLinkElement*>(byId("dark"));
        auto* off = static_cast<HTMLLinkElement*>(byId("off"));
        // The sheet that came disabled is loaded and kept, its rules left out.
        ASSERT_TRUE(off->sheet());
        EXPECT_TRUE(off->sheet()->isDisabled());
        EXPECT_EQ(fontSize("t"), "30px");
        EXPECT_EQ(fontSize("u"), "16px");
        dark->setAttribute("disabled", String::emptyString);
        EXPECT_EQ(fontSize("t"), "20px");
        dark->removeAttribute(String::fromASCII("disabled"));
        off->removeAttribute(String::fromASCII("disabled"));
        EXPECT_EQ(fontSize("t"), "30px");
        EXPECT_EQ(fontSize("u"), "40px");
    });
}

TEST_F(LinkedStyleSheetsTest, ImportsLoadBeforeTheirSheetsRulesAndResolveAgainstTheImportingSheet)
{
    HostCallbacksScope callbacks(this);
    // a.css imports a slow b.css; b imports a.css again under a query (a
    // cycle) and sub/c.css, which imports d.css beside it.
    writeFile("css/a.css", "@import 'b.css?delay=300'; #t { font-size: 20px } #i { background: url(i.png) }");
    writeFile("css/b.css", "@import 'a.css?x'; @import 'sub/c.css'; #t { font-size: 30px } #u { font-size: 31px }");
    writeFile("css/sub/c.css", "@import 'd.css'; #v { font-size: 32px }");
    writeFile("css/sub/d.css", "#w { font-size: 33px }");
    writeFile("page.html",
        "<!DOCTYPE html><link rel=stylesheet href=css/a.css><p id=t><p id=u><p id=v><p id=w><div id=i></div>");
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        EXPECT_EQ(view->mainContext()->pendingStyleSheetCount(), 0u);
        // The imported rules come before the importing sheet's own.
        EXPECT_EQ(fontSize("t"), "20px");
        EXPECT_EQ(fontSize("u"), "31px");
        EXPECT_EQ(fontSize("v"), "32px");
        EXPECT_EQ(fontSize("w"), "33px");
    });
    EXPECT_EQ(requestsFor("/files/css/a.css"), 1u);
    EXPECT_EQ(requestsFor("/files/css/b.css?delay=300"), 1u);
    EXPECT_EQ(requestsFor("/files/css/a.css?x"), 0u);
    EXPECT_EQ(requestsFor("/files/css/sub/c.css"), 1u);
    EXPECT_EQ(requestsFor("/files/css/sub/d.css"), 1u);
    // The background image is fetched when its box is styled, which may
    // come after the load event.
    EXPECT_TRUE(waitUntil([&] { return requestsFor("/files/css/i.png") == 1u; }));
}

TEST_F(LinkedStyleSheetsTest, ThePendingCountHoldsUntilTheImportsEnd)
{
    HostCallbacksScope callbacks(this);
    writeFile("page.html", "<!DOCTYPE html><p id=t>");
    writeFile("a.css", "@import 'b.css?delay=400'; @import 'missing.css';");
    writeFile("b.css", "#t { font-size: 30px }");
    ASSERT_TRUE(load(fileURL("page.html")));
    HTMLLinkElement* link = nullptr;
    onEngineThread([&] { link = appendLink(fileURL("a.css"), "a"); });
    ASSERT_TRUE(waitUntil([&] { return journalHas("a load"); }));
    onEngineThread([&] {
        ASSERT_TRUE(link->sheet());
        // The link's own load ended; the slow import still counts.
        EXPECT_GE(pendingSheets(), 1u);
        EXPECT_EQ(fontSize("t"), "16px");
    });
    ASSERT_TRUE(waitUntil([&] {
        uint64_t count = 1;
        onEngineThread([&] { count = pendingSheets(); });
        return count == 0;
    }));
    onEngineThread([&] {
        EXPECT_EQ(fontSize("t"), "30px");
        // Removing the link takes the imported rules with it.
        link->parentNode()->removeChild(link);
        EXPECT_EQ(fontSize("t"), "16px");
    });
}

// A 20x20 blue PNG.
const char kBluePNG[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x14\x00\x00"
                        "\x00\x14\x08\x02\x00\x00\x00\x02\xeb\x8a\x5a\x00\x00\x00\x19\x49\x44\x41\x54\x78\xda"
                        "\x63\x60\x60\xf8\x4f\x01\x1a\xd5\x3c\xaa\x79\x54\xf3\xa8\xe6\x01\xd5\x0c\x00\x14\xc0"
                        "\x8e\x80\xc0\x0e\x88\x4e\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

TEST_F(LinkedStyleSheetsTest, ALinkedSheetPaintsOverLoopbackAndFromFiles)
{
    HostCallbacksScope callbacks(this);
    TemporaryDirectory files;
    const std::string sheet = "#b { width: 50px; height: 50px; background: rgb(0, 255, 0) }"
                              " #i { width: 20px; height: 20px; background: url(i.png) }";
    const std::string page = "<!DOCTYPE html><style>body { margin: 0 }</style>"
                             "<link rel=stylesheet href=css/a.css><div id=b></div><div id=i></div>";
    const std::string png(kBluePNG, sizeof kBluePNG - 1);
    writeFile("css/a.css", sheet);
    writeFile("css/i.png", png);
    writeFile("page.html", page);
    writeFile("missing.html", "<!DOCTYPE html><style>body { margin: 0 }</style>"
                              "<link rel=stylesheet href=css/none.css><div id=b></div><div id=i></div>");
    mkdir(files.file("css").c_str(), 0700);
    writeWholeFile(files.file("css/a.css"), sheet);
    writeWholeFile(files.file("css/i.png"), png);
    writeWholeFile(files.file("page.html"), page);
    struct Case {
        std::string url;
        uint32_t at25x25;
        uint32_t at10x60;
    };
    // 0xAARRGGBB in native order.
    const Case cases[] = {
        { fileURL("page.html"), 0xFF00FF00u, 0xFF0000FFu },
        { "file://" + files.file("page.html"), 0xFF00FF00u, 0xFF0000FFu },
        { fileURL("missing.html"), 0xFFFFFFFFu, 0xFFFFFFFFu },
    };
    onEngineThread([&] { giveTarget(); });
    for (const Case& c : cases) {
        ASSERT_TRUE(load(c.url)) << c.url;
        // The image arrives after the page's load on the view's pool.
        bool painted = waitUntil([&] {
            onEngineThread([&] {
                view->setNeedsFullRepainting();
                view->rendering(true);
            });
            return pixels[60 * kWidth + 10] == c.at10x60;
        });
        EXPECT_TRUE(painted) << c.url;
        EXPECT_EQ(pixels[25 * kWidth + 25], c.at25x25) << c.url;
        EXPECT_EQ(pixels[60 * kWidth + 10], c.at10x60) << c.url;
    }
}

} // namespace
