// Element and range geometry over real layout: client boxes, client and
// bounding rectangles, the scroll members of scrollable boxes, of the root
// element and of the body, and scrolling into view.
#include "core/layout/LayoutTestSupport.h"

#include "core/dom/DOMRect.h"
#include "core/dom/DOMRectList.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Range.h"
#include "core/dom/Text.h"
#include "core/page/Window.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace LayoutTest;

namespace {

class ElementGeometryTest : public LayoutFixture {
protected:
    // Runs once, before the first test, so the font configuration is in the environment before any
    // page of this suite is laid out; the final 1 replaces a value already set.
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }
    void SetUp() override
    {
        LayoutFixture::SetUp();
        measuresText = true;
    }

    // "x y width height" of a rectangle.
    static std::string rectText(const DOMRectReadOnly* rect)
    {
        // to_string writes six decimals, so 129.5 arrives as "129.500000" and leaves as "129.5",
        // while 40 passes through "40." to "40". The point stops the trimming of zeros, so 0
        // becomes "0" and not an empty string.
        auto number = [](double value) {
            std::string text = std::to_string(value);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text.pop_back();
            return text;
        };
        return number(rect->x()) + " " + number(rect->y()) + " " + number(rect->width()) + " "
            + number(rect->height());
    }
    // Gives the rectangles as texts in list order, so a failed comparison prints readable numbers.
    // An element without boxes gives an empty vector, not one zero rectangle.
    std::vector<std::string> clientRects(Element* element)
    {
        std::vector<std::string> texts;
        DOMRectList* list = element->getClientRects();
        for (uint32_t i = 0; i < list->length(); ++i)
            texts.push_back(rectText(list->item(i)));
        return texts;
    }
    // "<width> px of 10 px characters" in the box test font.
    static std::string boxFont(const std::string& markup)
    {
        // The doctype keeps the page out of quirks mode, and every character becomes a 10 by 10 px
        // cell. The body keeps its default margin of 8 px, which is why boxes in the flow start at
        // 8 8.
        return "<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; line-height: 10px }</style>"
            + markup;
    }
};

TEST_F(ElementGeometryTest, BoundingAndClientRectanglesOfBoxes)
{
    // Bounds are taken at the border edge: 100 + 2 * (3 + 10) = 126 wide and 10 + 26 = 36 high.
    // The absolute box ignores the body margin. Without a box the bounding rectangle is all zeros
    // but the list is empty, so both forms are checked.
    const struct {
        const char* what;
        const char* markup;
        const char* bounding;
        std::vector<std::string> rects;
    } cases[] = {
        { "an absolute box",
            "<div id=t style='position:absolute;left:10px;top:20px;width:30px;height:40px'></div>",
            "10 20 30 40", { "10 20 30 40" } },
        { "a block with border and padding",
            "<div id=t style='width:100px;height:10px;border:3px solid;padding:10px'></div>",
            "8 8 126 36", { "8 8 126 36" } },
        { "display none", "<div id=t style='display:none'></div>", "0 0 0 0", {} },
        { "inside display none", "<div style='display:none'><span id=t>x</span></div>", "0 0 0 0",
            {} },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        load(boxFont(entry.markup));
        Element* target = byId("t");
        EXPECT_EQ(rectText(target->getBoundingClientRect()), entry.bounding);
        EXPECT_EQ(clientRects(target), entry.rects);
    }
}

TEST_F(ElementGeometryTest, AnInlineWrappedOverTwoLinesHasTwoRectanglesUnitedByTheBounds)
{
    // 100 px of line: "aaaa " then the span's first word fits, its second
    // goes to the next line.
    load(boxFont("<div style='width:100px'>aaaa <span id=t>bbbb cccccc</span></div>"));
    Element* span = byId("t");
    std::vector<std::string> rects = clientRects(span);
    ASSERT_EQ(rects.size(), 2u);
    // Five characters precede the span, so it starts at 8 + 50 = 58. The second word, 60 px wide,
    // starts the next line at the left edge, 10 px lower.
    EXPECT_EQ(rects[0], "58 8 40 10");
    EXPECT_EQ(rects[1], "8 18 60 10");
    // The union reaches from x 8 to 98 and from y 8 to 28, so it also covers the space of "aaaa ",
    // which belongs to neither rectangle.
    EXPECT_EQ(rectText(span->getBoundingClientRect()), "8 8 90 20");
    // No box of its own: the client box is empty.
    EXPECT_EQ(span->clientWidth(), 0u);
    EXPECT_EQ(span->clientHeight(), 0u);
}

TEST_F(ElementGeometryTest, ClientBoxIsThePaddingBoxRoundedHalfUp)
{
    // The padding box is 100 + 20 = 120 wide and 20.5 + 20 = 40.5 high. Both halves follow an even
    // number, so rounding to even or cutting off would give 2 and 40 and fail below.
    load("<div id=t style='width:100px;height:20.5px;border:3px "
         "solid;border-top-width:2.5px;padding:10px'></div>");
    Element* target = byId("t");
    EXPECT_EQ(target->clientLeft(), 3u);
    EXPECT_EQ(target->clientTop(), 3u); // 2.5 rounds up
    EXPECT_EQ(target->clientWidth(), 120u);
    EXPECT_EQ(target->clientHeight(), 41u); // 40.5 rounds up
}

TEST_F(ElementGeometryTest, AScrollableBoxClampsItsOffsetsAndFiresScrollOnChange)
{
    load("<div id=t style='overflow:auto;width:50px;height:50px'><div "
         "style='width:20px;height:200px'></div></div>");
    // The listener below is a function of this binding instance, so the loaded document's context
    // needs the instance before the first scroll event.
    document()->executionContext()->setScriptBindingInstance(&instance());
    Element* box = byId("t");
    EXPECT_EQ(box->scrollHeight(), 200);
    EXPECT_EQ(box->clientHeight(), 50u);
    // The child is 20 px wide, but the extent is not less than the box's own client width.
    EXPECT_EQ(box->scrollWidth(), 50);
    EXPECT_TRUE(box->canScrollVertically(true));
    EXPECT_FALSE(box->canScrollHorizontally(true));

    // Counted by reference and checked right after the calls, so the event has to fire before the
    // scrolling call returns.
    int scrolls = 0;
    box->addEventListener(str("scroll"),
        EventListener::create(instance().function([&](const DOMTest::FakeCall&) {
            ++scrolls;
            return Kestrone::ValueRef::createUndefined();
        })),
        false);
    // The furthest offset is 200 - 50 = 150, so 1000 is cut to that. The result tells whether the
    // offset changed, not whether the request was met exactly.
    EXPECT_TRUE(box->setScrollTop(true, 1000));
    EXPECT_EQ(box->scrollTop(), 150);
    EXPECT_EQ(scrolls, 1);
    EXPECT_FALSE(box->setScrollTop(true, 150)); // the same value: no event
    EXPECT_EQ(scrolls, 1);
    // 150 - 20.5 = 129.5: fractions of a pixel are kept.
    box->scrollBy(0, -20.5);
    EXPECT_EQ(box->scrollTop(), 129.5);
    EXPECT_TRUE(box->setScrollTop(true, -5));
    EXPECT_EQ(box->scrollTop(), 0);
    EXPECT_FALSE(box->setScrollLeft(true, 10)); // nothing to scroll across
    // Just the top is marked as given, so this asks for a vertical move and says nothing about the
    // left offset.
    ScrollToOptions only;
    only.top = 40;
    only.hasTop = true;
    box->scrollTo(only);
    EXPECT_EQ(box->scrollTop(), 40);
    // The four changes went to 150, 129.5, 0 and 40. The repeated value and the refused horizontal
    // scroll added no event.
    EXPECT_EQ(scrolls, 4);

    // A box whose overflow is visible does not scroll.
    load("<div id=t style='width:50px;height:50px'><div style='height:200px'></div></div>");
    // The new page has its own element with this id, so it is looked up again instead of being
    // reached through box.
    EXPECT_FALSE(byId("t")->setScrollTop(true, 10));
    EXPECT_EQ(byId("t")->scrollTop(), 0);
    EXPECT_FALSE(byId("t")->canScrollVertically(true));
}

// A box without padding, borders or margins keeps its extent like any
// other: read again it stays, after a layout that changed the content it
// follows the content, and content that fits gives the box's own size.
TEST_F(ElementGeometryTest, TheExtentOfABoxWithoutSidesFollowsItsContent)
{
    load("<div id=t style='overflow:hidden;width:50px;height:50px'><div id=c "
         "style='width:20px;height:200px'></div></div>");
    Element* box = byId("t");
    // The steps build on one page, each style replacing the child's whole attribute; null keeps
    // the style from the markup. In the third step the height of 20 fits and gives the box's 50,
    // while the width of 80 sticks out and counts in full.
    const struct {
        const char* childStyle;
        int32_t height;
        int32_t width;
    } steps[] = {
        { nullptr, 200, 50 },
        { "width:20px;height:300px", 300, 50 },
        { "width:80px;height:20px", 50, 80 },
        { "width:20px;height:20px", 50, 50 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.height);
        if (step.childStyle)
            byId("c")->setAttribute("style", str(step.childStyle));
        // The first read has to see the new style; the second, with nothing changed in between,
        // has to repeat the answer.
        EXPECT_EQ(box->scrollHeight(), step.height);
        EXPECT_EQ(box->scrollHeight(), step.height);
        EXPECT_EQ(box->scrollWidth(), step.width);
    }
}

TEST_F(ElementGeometryTest, TheRootElementOrTheQuirksBodyStandsForTheViewport)
{
    const struct {
        const char* what;
        const char* doctype;
        const char* viewportElement;
        const char* other;
    } cases[] = {
        { "no quirks", "<!DOCTYPE html>", "html", "body" },
        { "quirks", "", "body", "html" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        load(std::string(entry.doctype) + "<body id=body><div style='height:3000px'></div></body>",
            320, 240);
        Element* viewport = std::string(entry.viewportElement) == "html"
            ? document()->documentElement()
            : document()->body();
        // Whichever of the two elements does not stand for the viewport, so both sides of the rule
        // are checked in each mode.
        Element* other
            = viewport == document()->body() ? document()->documentElement() : document()->body();
        EXPECT_TRUE(viewport->setScrollTop(true, 300));
        EXPECT_EQ(document()->window()->scrollY(), 300);
        EXPECT_EQ(viewport->scrollTop(), 300);
        // The window is at 300 by now, yet this element reports 0 and refuses to scroll.
        EXPECT_EQ(other->scrollTop(), 0);
        EXPECT_FALSE(other->setScrollTop(true, 10));
        viewport->scrollTo(0, 100000);
        // The content is 3000 px plus the body's two 8 px margins. Less the 240 px of the
        // viewport, the last offset is 2776.
        EXPECT_EQ(document()->window()->scrollY(), 3016 - 240);
    }
}

TEST_F(ElementGeometryTest, WindowScrollingStaysInsideTheContent)
{
    load("<!DOCTYPE html><body><div style='width:1000px;height:3000px'></div></body>", 320, 240);
    Window* window = document()->window();
    // The raw value counts in 1/64 px.
    EXPECT_EQ(window->viewportContentHeight().raw(), 3016 * 64);
    EXPECT_TRUE(window->scrollTo(0, 300));
    EXPECT_EQ(window->scrollY(), 300);
    EXPECT_FALSE(window->scrollTo(0, 300));
    window->scrollBy(0, 100000);
    EXPECT_EQ(window->scrollY(), 3016 - 240);
    // The NaN counts as no movement across, and the other axis still moves: 3016 - 240 - 10.
    window->scrollBy(std::numeric_limits<double>::quiet_NaN(), -10);
    EXPECT_EQ(window->scrollX(), 0);
    EXPECT_EQ(window->scrollY(), 3016 - 250);
    window->scrollTo(-5, -5);
    EXPECT_EQ(window->scrollX(), 0);
    EXPECT_EQ(window->scrollY(), 0);
    window->scrollTo(10.5, 0.25);
    EXPECT_EQ(window->scrollX(), 10.5);
    EXPECT_EQ(window->scrollY(), 0.25);
    // Scrolled, an element's rectangles move up.
    window->scrollTo(0, 100);
    // The body's top lies at its 8 px margin, so after scrolling by 100 it is at 8 - 100 = -92.
    EXPECT_EQ(document()->body()->getBoundingClientRect()->y(), -92);
}

TEST_F(ElementGeometryTest, ScrollIntoViewAlignsTheScrollersThenTheViewport)
{
    // With no body margin the scroller starts at 1000 on the page, and the target lies 500 px down
    // inside it.
    const char* page
        = "<!DOCTYPE html><body style='margin:0'><div style='height:1000px'></div>"
          "<div id=scroller style='overflow:auto;height:100px'><div style='height:500px'></div>"
          "<div id=t style='height:20px'></div><div style='height:500px'></div></div>"
          "<div style='height:1000px'></div></body>";
    load(page, 320, 240);
    Element* target = byId("t");
    Element* scroller = byId("scroller");
    // The scroller moves by 500, which puts the target at its top edge, page position 1000; the
    // viewport then moves there.
    target->scrollIntoView(true);
    EXPECT_EQ(scroller->scrollTop(), 500);
    EXPECT_EQ(document()->window()->scrollY(), 1000);
    EXPECT_EQ(target->getBoundingClientRect()->y(), 0);

    load(page, 320, 240);
    byId("t")->scrollIntoView(false);
    // The bottom meets the scroller's bottom, then the viewport's.
    EXPECT_EQ(byId("scroller")->scrollTop(), 420);
    EXPECT_EQ(byId("t")->getBoundingClientRect()->bottom(), 240);

    // Already in view: scrollIntoViewIfNeeded leaves everything.
    load(page, 320, 240);
    // On the fresh page the scroller lies below the 240 px viewport, so this first call does move
    // it; the second finds it in view.
    byId("scroller")->scrollIntoViewIfNeeded();
    EXPECT_EQ(document()->window()->scrollY(), 1000);
    byId("scroller")->scrollIntoViewIfNeeded();
    EXPECT_EQ(document()->window()->scrollY(), 1000);
}

TEST_F(ElementGeometryTest, RangeRectanglesCutTextBoxesAtTheBoundaries)
{
    load(boxFont("<p id=p style='margin:0'>abcdefghij</p><p id=q style='margin:0'>klm</p>"));
    auto* text = static_cast<Text*>(byId("p")->firstChild());
    // Offsets 2 to 5 hold "cde": the start is 8 + 2 * 10 = 28 and the width 3 * 10 = 30.
    auto* part = new Range(document(), text, 2, text, 5);
    DOMRectList* rects = part->getClientRects();
    ASSERT_EQ(rects->length(), 1u);
    EXPECT_EQ(rectText(rects->item(0)), "28 8 30 10");
    EXPECT_EQ(rectText(part->getBoundingClientRect()), "28 8 30 10");

    // A collapsed range between two elements has no rectangle.
    auto* collapsed = new Range(document(), document()->body(), 1, document()->body(), 1);
    EXPECT_EQ(rectText(collapsed->getBoundingClientRect()), "0 0 0 0");

    // A range over a whole paragraph: the paragraph's own box, then the
    // boxes of its block whose nodes it holds.
    auto* whole = new Range(document());
    whole->selectNode(byId("q"));
    DOMRectList* all = whole->getClientRects();
    ASSERT_GE(all->length(), 2u);
    // The block fills the line between the body margins, 800 - 16 = 784, under a first paragraph
    // 10 px high. The last rectangle is the text "klm", 30 px wide.
    EXPECT_EQ(rectText(all->item(0)), "8 18 784 10");
    EXPECT_EQ(rectText(all->item(all->length() - 1)), "8 18 30 10");
}

} // namespace
