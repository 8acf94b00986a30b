// A page's styles come from the view's passes: WebView::layoutIfNeeded runs
// the style pass of the main context, and a new default font size restyles
// the whole page at the next rendering.
#include "WebViewTestSupport.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/style/ComputedStyle.h"

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// The test builds a small tree on an about:blank page, lays it out twice with a default font size
// change in between, and compares the font sizes the nodes report. All work on the DOM and the
// view happens inside one engine-thread call, which fills two string arrays that the expectations
// read after it returns. The order matters: one reading is taken after the new default is set but
// before the second layout, to show that styles are not updated at once.
class PageStyleTest : public VexaTest::WebViewFixture { };

// A node with a null style gives the text "no style", so it fails a comparison instead of being
// dereferenced. The node itself must not be null.
std::string fontSize(const Node* node)
{
    const ComputedStyle* style = node->computedStyle();
    return style ? style->fontSize().toString()->toUTF8String() : "no style";
}

TEST_F(PageStyleTest, DisplayedElementsGetStylesAndFollowTheDefaultFontSize)
{
    HostCallbacksScope callbacks(this);
    std::string before[4];
    std::string after[4];
    onEngineThread([&] {
        view->loadURL(String::fromUTF8("about:blank"));
        Document* document = view->mainContext()->document();
        ASSERT_TRUE(document);
        Element* html = document->documentElement();
        // The root element is created only if the blank page has none, so the rest works with
        // either kind of document.
        if (!html) {
            html = document->createElement(String::fromASCII("html"));
            document->appendChild(html);
        }
        Element* big = document->createElement(String::fromASCII("div"));
        big->setAttribute("style", String::fromASCII("font-size: xx-large"));
        Element* hidden = document->createElement(String::fromASCII("p"));
        hidden->setAttribute("style", String::fromASCII("display: none"));
        Element* below = document->createElement(String::fromASCII("span"));
        // The span sits under a display: none parent: the parent still gets a style of its own,
        // while the span gets none.
        hidden->appendChild(below);
        html->appendChild(big);
        html->appendChild(hidden);

        view->layoutIfNeeded(false);
        before[0] = fontSize(html);
        before[1] = fontSize(big);
        before[2] = hidden->computedStyle() ? "styled" : "no style";
        before[3] = fontSize(below);

        view->setDefaultFontSize(20);
        // Nothing changes before the next rendering.
        after[0] = fontSize(html);
        view->layoutIfNeeded(false);
        after[1] = fontSize(html);
        after[2] = fontSize(big);
        after[3] = fontSize(document);
    });
    EXPECT_EQ(before[0], "16px");
    // xx-large comes out as twice the default size: 2 x 16 = 32 here, and 2 x 20 = 40 after the
    // change.
    EXPECT_EQ(before[1], "32px");
    EXPECT_EQ(before[2], "styled");
    EXPECT_EQ(before[3], "no style");
    EXPECT_EQ(after[0], "16px");
    EXPECT_EQ(after[1], "20px");
    EXPECT_EQ(after[2], "40px");
    EXPECT_EQ(after[3], "20px");
}

} // namespace
