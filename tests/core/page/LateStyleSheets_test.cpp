// Style and link elements whose sheets join, leave or change after the page
// was styled: the elements their rules match are marked for the next style
// pass (and only those), and the next pass shows the change.
#include "LoopbackPageFixture.h"

#include "core/dom/Text.h"
#include "core/html/HTMLLinkElement.h"
#include "core/html/HTMLStyleElement.h"
#include "core/page/WebView.h"

using namespace VexaTest;
using namespace Quendril;

namespace {

class LateStyleSheetsTest : public LoopbackPageFixture {
protected:
    bool marked(const char* id) { return byId(id)->hasFlag(Node::NeedsStyleRecalc); }
};

TEST_F(LateStyleSheetsTest, AStyleElementsSheetRestylesWhatItsRulesMatch)
{
    HostCallbacksScope callbacks(this);
    writeFile("page.html", "<!DOCTYPE html><div id=a><p id=inner>x</p></div><div id=b class=c>y</div>");
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        EXPECT_EQ(fontSize("a"), "16px");
        auto* style = static_cast<HTMLStyleElement*>(document()->createElement(String::fromASCII("style")));
        style->appendChild(document()->createTextNode(String::fromASCII("#a { font-size: 20px }")));
        document()->head()->appendChild(style);
        // Only the matched element is marked; the pass reaches its child
        // through the inherited change.
        EXPECT_TRUE(marked("a"));
        EXPECT_FALSE(marked("b"));
        EXPECT_FALSE(marked("inner"));
        EXPECT_EQ(fontSize("a"), "20px");
        EXPECT_EQ(fontSize("inner"), "20px");
        EXPECT_EQ(fontSize("b"), "16px");

        // New text: the old rules' elements and the new ones'.
        static_cast<Text*>(style->firstChild())->setData(String::fromASCII(".c { font-size: 25px }"));
        EXPECT_TRUE(marked("a"));
        EXPECT_TRUE(marked("b"));
        EXPECT_EQ(fontSize("a"), "16px");
        EXPECT_EQ(fontSize("b"), "25px");

        // A media condition that does not hold, then none.
        style->setAttribute("media", String::fromASCII("print"));
        EXPECT_EQ(fontSize("b"), "16px");
        style->removeAttribute(String::fromASCII("media"));
        EXPECT_EQ(fontSize("b"), "25px");

        style->setDisabled(true);
        EXPECT_EQ(fontSize("b"), "16px");
        style->setDisabled(false);
        EXPECT_EQ(fontSize("b"), "25px");

        style->parentNode()->removeChild(style);
        EXPECT_TRUE(marked("b"));
        EXPECT_FALSE(marked("a"));
        EXPECT_EQ(fontSize("b"), "16px");
    });
}

TEST_F(LateStyleSheetsTest, ALinkedSheetRestylesWhenItArrivesAndWhenItGoes)
{
    HostCallbacksScope callbacks(this);
    writeFile("page.html", "<!DOCTYPE html><p id=a>x</p><p id=b>y</p>");
    writeFile("a.css", "#a { font-size: 20px }");
    writeFile("b.css", "#b { font-size: 30px }");
    ASSERT_TRUE(load(fileURL("page.html")));
    HTMLLinkElement* link = nullptr;
    onEngineThread([&] {
        EXPECT_EQ(fontSize("a"), "16px");
        link = static_cast<HTMLLinkElement*>(document()->createElement(String::fromASCII("link")));
        listen(link, "load", "link");
        link->setAttribute("rel", String::fromASCII("stylesheet"));
        link->setAttribute("href", String::fromUTF8(fileURL("a.css")));
        document()->head()->appendChild(link);
    });
    ASSERT_TRUE(waitUntil([&] { return entries().size() == 1; }));
    onEngineThread([&] {
        EXPECT_EQ(fontSize("a"), "20px");
        link->setAttribute("href", String::fromUTF8(fileURL("b.css")));
        // The old sheet's elements are restyled at once.
        EXPECT_EQ(fontSize("a"), "16px");
    });
    ASSERT_TRUE(waitUntil([&] { return entries().size() == 2; }));
    onEngineThread([&] {
        EXPECT_EQ(fontSize("b"), "30px");
        link->parentNode()->removeChild(link);
        EXPECT_EQ(fontSize("b"), "16px");
    });
}

} // namespace
