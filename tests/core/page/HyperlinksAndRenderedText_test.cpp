// On loaded pages: a click on an image that uses a map lands on the area
// under the point and follows its link; javascript: links write their
// result; innerText reads the rendered text; a style element fires "load"
// once its imports have loaded and "error" when one fails.
#include "LoopbackPageFixture.h"

#include "core/html/HTMLElement.h"
#include "core/page/BrowsingContext.h"
#include "platform/text/String.h"

using namespace VexaTest;
using namespace Quendril;

namespace {

class HyperlinksAndRenderedTextTest : public LoopbackPageFixture {
protected:
    // Looks for the request line in the server's log. The space after the path makes the match
    // whole, so "/x" is not found in a request for "/xyz".
    bool headRequested(const std::string& path)
    {
        return fetchLog(server.get()).find("HEAD " + path + " ") != std::string::npos;
    }
};

TEST_F(HyperlinksAndRenderedTextTest, AClickOnAMappedImageFollowsTheAreaUnderIt)
{
    writeFile("map.html",
        "<!DOCTYPE html><body style='margin:0'>"
        "<img usemap='#m' style='display:block;width:40px;height:40px'>"
        "<map name=m><area id=round shape=circle coords='10,10,5' href=/x>"
        "<area shape=default href=/elsewhere></map></body>");
    // The link's /x is resolved from the server's root, while the test's files are served below
    // /files/, so the target is written one directory up.
    writeFile("../x", "<!DOCTYPE html><body>x</body>");
    ASSERT_TRUE(load(fileURL("map.html")));
    onEngineThread([&] {
        BrowsingContext* context = view->mainContext();
        // The point is 1 px off the centre (10,10) on both axes, about 1.4 away and so within the
        // radius of 5. The point (30,30) used below is about 28 away but still inside the 40 px
        // image, which leaves it to the default area.
        Node* hit = context->hitTest(11, 9);
        ASSERT_EQ(hit, byId("round"));
        // Outside the circle the default area answers.
        Node* other = context->hitTest(30, 30);
        ASSERT_TRUE(other && other->isHTMLAreaElement());
        EXPECT_NE(other, hit);
        static_cast<HTMLElement*>(hit)->click();
    });
    // The request follows some time after the click, so the log is polled from outside the engine
    // block.
    EXPECT_TRUE(waitUntil([&] { return headRequested("/x"); }));
}

TEST_F(HyperlinksAndRenderedTextTest, AJavaScriptLinkWritesItsResult)
{
    // The mixed case in the first link checks that the scheme is matched without regard to case.
    writeFile("js.html", "<!DOCTYPE html><body><a id=a href='JavaScript:1+1'>a</a>"
                         "<a id=u href='javascript:void 0'>u</a></body>");
    ASSERT_TRUE(load(fileURL("js.html")));
    std::string before;
    onEngineThread([&] {
        // undefined writes nothing.
        static_cast<HTMLElement*>(byId("u"))->click();
        before = document()->body()->textContent()->toUTF8String();
        static_cast<HTMLElement*>(byId("a"))->click();
    });
    // The text of both links, unchanged by the click on the second one. That click has to come
    // first, because the result of the other link replaces this text.
    EXPECT_EQ(before, "au");
    std::string after;
    EXPECT_TRUE(waitUntil([&] {
        onEngineThread([&] {
            // The document is asked for anew at each poll, since the link's result changes the
            // page. While there is no body the text counts as empty and the wait goes on.
            Element* body = document()->body();
            after = body ? body->textContent()->toUTF8String() : std::string();
        });
        return after.find('2') != std::string::npos;
    })) << after;
}

TEST_F(HyperlinksAndRenderedTextTest, InnerTextIsTheRenderedText)
{
    writeFile("text.html",
        "<!DOCTYPE html><body><p id=p>a<br>b<span style=display:none>c</span></p>"
        "<div id=d>  one\n  two <div>three</div><p>four</p><pre>  five\n six</pre></div>"
        "<table id=t><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>"
        "<div id=gone style=display:none>hidden <b>text</b></div></body>");
    ASSERT_TRUE(load(fileURL("text.html")));
    onEngineThread([&] {
        auto text = [&](const char* id) { return static_cast<HTMLElement*>(byId(id))->innerText()->toUTF8String(); };
        EXPECT_EQ(text("p"), "a\nb");
        // White space collapses in the div, so "one\n  two" becomes "one two". The inner div adds
        // one line break, the paragraph a blank line on both sides, and the pre keeps its spaces
        // and its break.
        EXPECT_EQ(text("d"), "one two\nthree\n\nfour\n\n  five\n six");
        // Cells are joined by tabs and rows by line breaks.
        EXPECT_EQ(text("t"), "1\t2\n3");
        // Not rendered: the text content.
        EXPECT_EQ(text("gone"), "hidden text");
    });
}

TEST_F(HyperlinksAndRenderedTextTest, StyleElementsFireLoadOrErrorAfterTheirImports)
{
    writeFile("styles.html", "<!DOCTYPE html><body>styles</body>");
    writeFile("ok.css", "@import url(nested.css); p { color: red }");
    writeFile("nested.css", "p { margin: 0 }");
    ASSERT_TRUE(load(fileURL("styles.html")));
    onEngineThread([&] {
        const struct {
            const char* label;
            const char* text;
        } styles[] = { { "ok", "@import url(ok.css);" }, { "missing", "@import url(missing.css);" },
            { "plain", "p { color: blue }" } };
        for (const auto& style : styles) {
            Element* element = document()->createElement(String::fromASCII("style"));
            // The listeners go on before the text and the insertion, so no event can come before
            // them. The label becomes the first word of the journal entry, as in "ok load".
            listen(element, "load", style.label);
            listen(element, "error", style.label);
            element->setTextContent(String::fromUTF8(style.text));
            document()->body()->appendChild(element);
        }
    });
    EXPECT_TRUE(waitUntil([&] { return journalHas("ok load") && journalHas("missing error") && journalHas("plain load"); }))
        << ::testing::PrintToString(entries());
    // These two checks mean something only after the wait above, when each style element has
    // reported its outcome.
    EXPECT_FALSE(journalHas("ok error"));
    EXPECT_FALSE(journalHas("missing load"));
    // Only ok.css names nested.css, so one request shows that the import inside an import was
    // followed, and followed once.
    EXPECT_EQ(requestsFor("/files/nested.css"), 1u);
}

} // namespace
