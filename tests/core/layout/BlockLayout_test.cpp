// Block layout of whole documents with real CSS: margin collapsing,
// clearance, float avoidance, auto margins, absolute positioning, min and
// max sizes, percentages, shrink-to-fit, saturation and the quirks-mode
// body, each read from the border boxes of the laid-out frames.
#include "core/layout/LayoutTestSupport.h"

#include "core/dom/Document.h"
#include "core/layout/FrameTreeDump.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/layout/inline/InlineLayoutBoxes.h"

#include <functional>

using namespace LayoutTest;

namespace {

// Adds nothing to the fixture; it gives these tests a GoogleTest suite name of their own.
class BlockLayoutTest : public LayoutFixture { };

// Runs one table of small pages and checks a single number from each. The margin cases add up by
// hand: an empty block between margins of 10 and 5 with its own 20 and 15 leaves the largest, so
// the next box is at 10 + 20 = 30. Margins of 20 and -30 give 10 + 20 - 30 = 0, while -20 and -30
// give 10 - 30 = -20. Where an inline box keeps its line, the margins stay apart, 10 + 10 + 30 =
// 50, and the line itself adds no height.
TEST_F(BlockLayoutTest, BoxesOfTheBlockCorpus)
{
    struct Case {
        const char* name;
        const char* body;
        // The id of the element to measure. A page may appear in several rows, each reading
        // another element or field of it.
        const char* id;
        char field;
        // Positions count from the page's corner, not from the parent: the child below a 1px top
        // border and a 20px margin is at y 21. Absolute boxes resolve against the padding box, so
        // right:0 with a 3px border, a 200px width and a 20px box gives 3 + 200 - 20 = 183. The
        // saturated width is (2^31 - 1) / 64 = 33554431.984375, which a double holds exactly.
        double expected;
    };
    // Every page is a standards-mode page with "* { margin: 0; padding: 0 }"
    // in an 800x600 window; field: x, y, w(idth) or h(eight).
    const Case cases[] = {
        { "sibling margins 20 and 30 are 30 apart",
            "<div style='height:10px;margin-bottom:20px'></div><div id=b style='height:10px;margin-top:30px'></div>",
            "b", 'y', 40 },
        { "20 and -30 overlap by 10",
            "<div style='height:10px;margin-bottom:20px'></div><div id=b style='height:10px;margin-top:-30px'></div>",
            "b", 'y', 0 },
        { "-20 and -30 overlap by 30",
            "<div style='height:10px;margin-bottom:-20px'></div><div id=b style='height:10px;margin-top:-30px'></div>",
            "b", 'y', -20 },
        { "a child's top margin moves its parent",
            "<div id=p><div id=c style='margin-top:20px;height:10px'></div></div>", "p", 'y', 20 },
        { "the child sits at its parent's top", "<div id=p><div id=c style='margin-top:20px;height:10px'></div></div>",
            "c", 'y', 20 },
        { "the parent is as tall as the child", "<div id=p><div id=c style='margin-top:20px;height:10px'></div></div>",
            "p", 'h', 10 },
        { "a top border keeps the margin inside",
            "<div id=p style='border-top:1px solid'><div id=c style='margin-top:20px;height:10px'></div></div>", "c", 'y',
            21 },
        { "an empty block collapses through",
            "<div style='height:10px;margin-bottom:10px'></div><div style='margin-top:20px;margin-bottom:15px'></div>"
            "<div id=b style='height:10px;margin-top:5px'></div>",
            "b", 'y', 30 },
        // A line holding only empty inline boxes (an anchor's <span id>)
        // does not exist for margin collapsing; an inline box's horizontal
        // padding, border or margin, or text, makes it exist.
        { "margins collapse through a block of empty inline boxes",
            "<div style='height:10px;margin-bottom:10px'></div><div><span id=s></span> <a><span></span></a>"
            "<div id=b style='height:10px;margin-top:30px'></div></div>",
            "b", 'y', 40 },
        { "an empty inline box with a left padding keeps its line",
            "<div style='height:10px;margin-bottom:10px'></div><div><span style='padding-left:1px'></span>"
            "<div id=b style='height:10px;margin-top:30px'></div></div>",
            "b", 'y', 50 },
        { "an empty inline box with only a top border keeps no line",
            "<div style='height:10px;margin-bottom:10px'></div><div><span style='border-top:1px solid'></span>"
            "<div id=b style='height:10px;margin-top:30px'></div></div>",
            "b", 'y', 40 },
        { "an inline box holding a line break keeps its line",
            "<div style='height:10px;margin-bottom:10px'></div><div><span><br></span>"
            "<div id=b style='height:10px;margin-top:30px'></div></div>",
            "b", 'y', 50 },
        { "a last child's bottom margin leaves through its parent",
            "<div id=p><div style='height:10px;margin-bottom:20px'></div></div><div id=b style='height:1px'></div>", "b",
            'y', 30 },
        { "clear both passes the lower float",
            "<div style='float:left;width:10px;height:50px'></div><div style='float:right;width:10px;height:80px'></div>"
            "<div id=c style='clear:both;height:10px'></div>",
            "c", 'y', 80 },
        { "clear left passes only left floats",
            "<div style='float:left;width:10px;height:50px'></div><div style='float:right;width:10px;height:80px'></div>"
            "<div id=c style='clear:left;height:10px'></div>",
            "c", 'y', 50 },
        { "an overflow-hidden box grows to its floats",
            "<div id=o style='overflow:hidden'><div style='float:left;width:10px;height:50px'></div>"
            "<div style='float:left;width:10px;height:80px'></div></div>",
            "o", 'h', 80 },
        { "floats sit side by side",
            "<div style='float:left;width:100px;height:10px'></div><div id=f style='float:left;width:100px;height:10px'></div>",
            "f", 'x', 100 },
        { "a right float sits at the right edge", "<div id=f style='float:right;width:100px;height:10px'></div>", "f",
            'x', 700 },
        { "a float too wide for the rest moves below",
            "<div style='float:left;width:500px;height:10px'></div><div id=f style='float:left;width:400px;height:10px'></div>",
            "f", 'y', 10 },
        { "a float with a negative margin sits beside a full-width float",
            "<div style='float:left;width:100%;height:10px'></div>"
            "<div id=f style='float:left;width:200px;margin-left:-100%;height:10px'></div>",
            "f", 'y', 0 },
        { "and at the line's start",
            "<div style='float:left;width:100%;height:10px'></div>"
            "<div id=f style='float:left;width:200px;margin-left:-100%;height:10px'></div>",
            "f", 'x', 0 },
        { "a float whose margins do not fit beside moves below",
            "<div style='float:left;width:500px;height:10px'></div>"
            "<div id=f style='float:left;width:200px;margin-left:150px;height:10px'></div>",
            "f", 'y', 10 },
        { "a formatting-context block narrows beside a float",
            "<div style='float:left;width:100px;height:50px'></div><div id=n style='overflow:hidden;height:20px'></div>",
            "n", 'w', 700 },
        { "and starts after it",
            "<div style='float:left;width:100px;height:50px'></div><div id=n style='overflow:hidden;height:20px'></div>",
            "n", 'x', 100 },
        { "a fixed-width one too wide moves below",
            "<div style='float:left;width:100px;height:50px'></div><div id=n style='overflow:hidden;width:750px;height:20px'></div>",
            "n", 'y', 50 },
        { "and keeps its start",
            "<div style='float:left;width:100px;height:50px'></div><div id=n style='overflow:hidden;width:750px;height:20px'></div>",
            "n", 'x', 0 },
        { "margin auto centres in 300",
            "<div style='width:300px'><div id=m style='width:100px;margin:0 auto;height:1px'></div></div>", "m", 'x',
            100 },
        { "margin auto in 50 keeps 0", "<div style='width:50px'><div id=m style='width:100px;margin:0 auto;height:1px'></div></div>",
            "m", 'x', 0 },
        { "a fixed box inside an absolutely positioned box is laid out",
            "<div style='position:absolute;top:100px;width:50px;height:10px'>"
            "<div id=f style='position:fixed;top:10px;width:220px;height:30px'></div></div>",
            "f", 'w', 220 },
        { "and one inside a fixed box",
            "<div style='position:fixed;width:50px;height:10px'>"
            "<div id=f style='position:fixed;top:10px;width:220px;height:30px'></div></div>",
            "f", 'h', 30 },
        { "absolute with vertical auto margins is centred in 300",
            "<div style='position:relative;height:300px'><div id=a style='position:absolute;top:0;bottom:0;"
            "height:100px;width:10px;margin:auto 0'></div></div>",
            "a", 'y', 100 },
        { "and over-constrained in 90",
            "<div style='position:relative;height:90px'><div id=a style='position:absolute;top:0;bottom:0;"
            "height:100px;width:10px;margin:auto 0'></div></div>",
            "a", 'y', -5 },
        { "absolute top and bottom fill the padding box",
            "<div style='position:relative;height:200px;padding:10px'><div id=a style='position:absolute;top:0;"
            "bottom:0;width:10px'></div></div>",
            "a", 'h', 220 },
        { "absolute left and right fill the padding box",
            "<div style='position:relative;width:200px;padding:10px;height:10px'><div id=a style='position:absolute;"
            "left:5px;right:5px;height:1px'></div></div>",
            "a", 'w', 210 },
        { "absolute right anchors at the padding edge",
            "<div style='position:relative;width:200px;border:3px solid;height:10px'><div id=a style='position:absolute;"
            "right:0;width:20px;height:1px'></div></div>",
            "a", 'x', 183 },
        { "absolute without insets stays at its static position",
            "<div style='height:30px'></div><div style='margin-left:40px'><div id=a style='position:absolute;"
            "width:20px;height:1px'></div></div>",
            "a", 'y', 30 },
        { "a fixed box is placed in the viewport",
            "<div style='position:relative;margin-top:100px'><div id=a style='position:fixed;bottom:0;width:20px;"
            "height:10px'></div></div>",
            "a", 'y', 590 },
        { "min-width wins over max-width",
            "<div id=b style='width:150px;min-width:200px;max-width:100px;height:1px'></div>", "b", 'w', 200 },
        { "max-width caps a wider width no lower than min-width",
            "<div id=b style='width:250px;min-width:200px;max-width:100px;height:1px'></div>", "b", 'w', 200 },
        { "max-width caps a wider width", "<div id=b style='width:250px;min-width:50px;max-width:100px;height:1px'></div>",
            "b", 'w', 100 },
        { "border-box min-width counts padding and border",
            "<div id=b style='box-sizing:border-box;width:10px;min-width:100px;padding:10px;border:5px solid'></div>", "b",
            'w', 100 },
        { "50% of 50% of 200",
            "<div style='height:200px'><div style='height:50%'><div id=i style='height:50%'></div></div></div>", "i", 'h',
            50 },
        { "a percentage of an auto height is auto",
            "<div><div id=i style='height:50%'><div style='height:7px'></div></div></div>", "i", 'h', 7 },
        { "a float shrinks to its floats and formatting-context block",
            "<div id=f style='float:left'><div style='float:left;width:100px;height:10px'></div>"
            "<div style='float:left;width:100px;height:10px'></div><div style='overflow:hidden;width:50px;height:10px'></div></div>",
            "f", 'w', 250 },
        { "a huge width saturates", "<div id=w style='width:100000000px'></div>", "w", 'w', 33554431.984375 },
        { "relative offsets move the box", "<div id=r style='position:relative;left:10px;top:-5px;height:10px'></div>", "r",
            'x', 10 },
        { "relative top", "<div style='height:20px'></div><div id=r style='position:relative;left:10px;top:-5px;height:10px'></div>",
            "r", 'y', 15 },
        { "percentage padding of the width",
            "<div style='width:200px'><div id=p style='padding:10%'></div></div>", "p", 'h', 40 },
        { "right-to-left children start at the right",
            "<div style='direction:rtl;width:300px'><div id=c style='width:100px;height:1px'></div></div>", "c", 'x', 200 },
    };
    for (const Case& c : cases) {
        // Puts the row's name into the failure message, as the comparison below prints only
        // numbers.
        SCOPED_TRACE(c.name);
        // The row's markup follows the body tag, so the reset style is in force for it. The boxes
        // can be read right after the load, without a relayout.
        load(std::string("<!DOCTYPE html><style>* { margin: 0; padding: 0 }</style><body>") + c.body);
        // The qualifier is needed because the new local variable hides the fixture's box method
        // from its own declarator on.
        Box box = this->box(c.id);
        // Any letter other than x, y and w reads the height, so a mistyped field in a new row
        // would not be reported as such.
        double actual = c.field == 'x' ? box.x : c.field == 'y' ? box.y : c.field == 'w' ? box.width : box.height;
        EXPECT_EQ(actual, c.expected);
    }
}

// A block keeps its answer to whether its children are block-level: every
// change that moves the first child between block-level and inline-level
// (its display, float or position, a child inserted before it, its
// removal) gives the answer a fresh load of the changed page gives, and the
// same layout.
TEST_F(BlockLayoutTest, TheKeptChildLevelFollowsEveryChangeOfTheFirstChild)
{
    using Change = std::function<void(Document*, Element* first)>;
    // Builds a change that replaces the whole style attribute, so a declaration that is to survive
    // has to be repeated in value. The lambda keeps the pointer, not a copy of the text, which is
    // fine for the string literals passed here.
    auto style = [](const char* value) -> Change {
        return [=](Document*, Element* first) { first->setAttribute("style", Quendril::String::fromUTF8(value)); };
    };
    // The new div becomes the first child, and the span that was first stays as it was.
    Change blockBefore = [](Document* document, Element* first) {
        first->parentNode()->insertBefore(document->createElement(str("div")), first);
    };
    // Takes the span out, which leaves the text "b" as the block's first child.
    Change removeFirst = [](Document*, Element* first) { first->parentNode()->removeChild(first); };
    // Each row names the first child's starting style, the change made to it through the DOM, and
    // the markup that stands for the same result when loaded afresh. The two must be kept in step
    // by hand, because the test compares the layouts they lead to.
    const struct {
        const char* style;
        Change change;
        const char* changed;
        // A first child that is floated, absolutely positioned or not displayed does not count, so
        // the inline text "b" after it decides and the answer is false. In the row that goes from
        // a float to display: table, the new style no longer holds the float, so the table counts
        // and the answer is true.
        bool blockLevel;
    } cases[] = {
        { "", style("display: block"), "<span id=f style='display: block'>a</span>b", true },
        { "display: block", style(""), "<span id=f>a</span>b", false },
        { "display: block", style("display: block; float: left"), "<span id=f style='display: block; float: left'>a</span>b", false },
        { "display: block", style("display: block; position: absolute"), "<span id=f style='display: block; position: absolute'>a</span>b", false },
        { "display: block", style("display: none"), "<span id=f style='display: none'>a</span>b", false },
        { "float: left", style("display: table"), "<span id=f style='display: table'>a</span>b", true },
        { "", blockBefore, "<div></div><span id=f>a</span>b", true },
        { "display: block", removeFirst, "b", false },
    };
    for (const auto& c : cases) {
        std::string before = std::string("<!DOCTYPE html><body><div id=c><span id=f style='") + c.style + "'>a</span>b</div>";
        load(before);
        // Kept across the change to check that the same frame is still in use; it is not used
        // after the next load.
        auto* container = static_cast<FrameBlockBox*>(boxOf("c"));
        ASSERT_TRUE(container) << before;
        // The result is dropped on purpose of the check: asking here makes sure the block holds an
        // answer from before the change, so an answer that wrongly outlives the change shows up
        // below.
        container->childrenAreBlockLevel();
        c.change(document(), byId("f"));
        relayout(true);
        // The change rebuilds the children's frames, not the block's.
        ASSERT_EQ(boxOf("c"), container) << before << " -> " << c.changed;
        ASSERT_TRUE(container) << before;
        EXPECT_EQ(container->childrenAreBlockLevel(), c.blockLevel) << before << " -> " << c.changed;
        // Taken as a string now, because loading the comparison page replaces the document these
        // frames belong to.
        std::string changed = dumpLayoutTree(documentFrame());
        std::string after = std::string("<!DOCTYPE html><body><div id=c>") + c.changed + "</div>";
        load(after);
        // Checks the expected value itself against a fresh load, so a wrong table entry fails here
        // as well as above.
        EXPECT_EQ(static_cast<FrameBlockBox*>(boxOf("c"))->childrenAreBlockLevel(), c.blockLevel) << after;
        // Compares the whole tree, which also catches a right answer combined with children laid
        // out the wrong way.
        EXPECT_EQ(changed, dumpLayoutTree(documentFrame())) << before << " -> " << c.changed;
    }
}

// A block whose only sides are margins keeps them in the small record; a
// padding, a border or a stacking context added later takes the
// full record with the margins carried over, and the page lays out as a
// fresh load of the changed page does.
TEST_F(BlockLayoutTest, MarginsSurviveTheChangeToTheFullRecord)
{
    // Setting the attribute replaces the old style, so the rows that keep the original margins
    // spell them out again. The last two change nothing but the margins, down to zero in one of
    // them, and so cover the case in which no other kind of side is added.
    const char* const changes[] = {
        "margin: 10px 20px; padding: 3px",
        "margin: 10px 20px; border: 2px solid",
        "margin: 10px 20px; opacity: 0.5",
        "margin: 10px 20px; position: relative; z-index: 1",
        "margin: 0",
        "margin: 5px 7px",
    };
    for (const char* change : changes) {
        // The body margin is 0, so the paragraph's x is its own left margin of 20.
        load("<!DOCTYPE html><body style='margin: 0'><p id=p style='margin: 10px 20px'>a</p><div id=n>b</div>");
        EXPECT_EQ(box("p").x, 20);
        // Reads the margin from the frame as well as from the box position, to know that it is
        // stored before the change.
        EXPECT_EQ(pixels(boxOf("p")->margin().left), 20);
        byId("p")->setAttribute("style", Quendril::String::fromUTF8(change));
        relayout(true);
        // The dump, the boxes and the margin are all copied out before the second load, which
        // replaces the frames they come from.
        std::string changed = dumpLayoutTree(documentFrame());
        Box p = box("p");
        Box n = box("n");
        LayoutBoxExtent margin = boxOf("p")->margin();
        load(std::string("<!DOCTYPE html><body style='margin: 0'><p id=p style='") + change + "'>a</p><div id=n>b</div>");
        EXPECT_EQ(changed, dumpLayoutTree(documentFrame())) << change;
        EXPECT_EQ(p.x, box("p").x) << change;
        EXPECT_EQ(p.width, box("p").width) << change;
        // The second block's position depends on the paragraph's height and bottom margin, so a
        // lost bottom margin moves it even if the paragraph's own box looks right.
        EXPECT_EQ(n.y, box("n").y) << change;
        EXPECT_EQ(margin.left, boxOf("p")->margin().left) << change;
        EXPECT_EQ(margin.bottom, boxOf("p")->margin().bottom) << change;
    }
}

TEST_F(BlockLayoutTest, TheQuirksBodyFillsTheViewport)
{
    // Without a doctype the page is parsed in quirks mode, which the assertion confirms before any
    // size is trusted to mean something.
    load("<html><body id=b></body></html>");
    ASSERT_EQ(document()->compatibilityMode(), Document::QuirksMode);
    Box body = box("b");
    EXPECT_EQ(body.x, 8);
    EXPECT_EQ(body.y, 8);
    // The window is 800x600 and the body has its default 8px margins: 800 - 16 = 784 wide and 600
    // - 16 = 584 high, although the body is empty.
    EXPECT_EQ(body.width, 784);
    EXPECT_EQ(body.height, 584);

    // The same empty body with a doctype takes its height from its content, which is 0, so the
    // filling is shown to depend on the mode.
    load("<!DOCTYPE html><html><body id=b></body></html>");
    EXPECT_EQ(box("b").height, 0);
}

TEST_F(BlockLayoutTest, TheDocumentFrameIsTheViewport)
{
    // The two numbers are the window's size, which replaces the 800x600 the other tests rely on.
    load("<!DOCTYPE html><body><div id=d style='height:50px'></div>", 640, 480);
    FrameBox* root = documentFrame();
    EXPECT_EQ(pixels(root->width()), 640);
    EXPECT_EQ(pixels(root->height()), 480);
    // The div fills the body, which is narrower than the window by its two 8px side margins.
    EXPECT_EQ(box("d").width, 640 - 16);

    // A second layout at the same size lays out again and agrees.
    relayout();
    // The same numbers again: a relayout must not add the margins a second time or start from the
    // earlier result.
    EXPECT_EQ(box("d").width, 640 - 16);
    EXPECT_EQ(box("d").y, 8);
}

// A box with height: 50% is measured inside an outer box that has at most a max-height. With a
// max-height of 100 its content of 300 is cut to 100, and the half of that is 50. With 400 the
// content fits, no base results, and the box is as tall as its content, 300.
TEST_F(BlockLayoutTest, PercentageHeightsUnderAPixelMaxHeight)
{
    const struct {
        const char* outer;
        // The style of an extra div between the outer box and the measured one; null means that no
        // such div is made. With 200 outside and 50% here, the base becomes 100 and the measured
        // box 50, whether the 50% is a height or a max-height.
        const char* middle;
        double height;
    } cases[] = {
        // A pixel max-height below the content height is the base.
        { "max-height: 100px", nullptr, 50 },
        // One the content stays under leaves the height auto.
        { "max-height: 400px", nullptr, 300 },
        { "", nullptr, 300 },
        // Percentage heights on the way multiply.
        { "max-height: 200px", "height: 50%", 50 },
        { "max-height: 200px", "max-height: 50%", 50 },
    };
    for (const auto& entry : cases) {
        // The child is 300px high, more than two of the pixel limits and less than the third, so
        // the table can reach both outcomes.
        std::string inner = "<div id=t style='height: 50%'><div style='height: 300px'></div></div>";
        if (entry.middle)
            inner = std::string("<div style='") + entry.middle + "'>" + inner + "</div>";
        load(std::string("<!DOCTYPE html><body style='margin: 0'><div style='") + entry.outer + "'>" + inner
            + "</div>");
        // The null middle is replaced before streaming, because writing a null char pointer to a
        // stream is not allowed.
        EXPECT_EQ(box("t").height, entry.height) << entry.outer << " " << (entry.middle ? entry.middle : "");
    }
}

// Calls the frame's layout directly, one dimension at a time, to show that a width-only pass
// neither writes the height nor counts as a finished layout.
TEST_F(BlockLayoutTest, AWidthOnlyLayoutKeepsTheHeight)
{
    load("<!DOCTYPE html><body><div id=d style='height:50px'></div>");
    FrameBox* frame = boxOf("d");
    ASSERT_TRUE(frame);
    // A height that the style cannot give, so it is plain whether a pass has written the height: 7
    // means untouched, 50 means resolved.
    frame->setHeight(LayoutUnit::fromInt(7));
    // Set by hand, since the load has already laid the frame out and the checks below follow what
    // each pass does to this flag.
    frame->setFlag(Frame::NeedsLayout);
    LayoutContext context(nullptr, documentFrame());
    frame->layout(context, ResolveWidth);
    EXPECT_EQ(pixels(frame->height()), 7);
    // The flag has to outlive the width pass; were it cleared here, the height still owed could be
    // skipped later.
    EXPECT_TRUE(frame->hasFlag(Frame::NeedsLayout));
    // Resolving the height finishes the work: the styled 50px replaces the 7 and the flag goes.
    frame->layout(context, ResolveHeight);
    EXPECT_EQ(pixels(frame->height()), 50);
    EXPECT_FALSE(frame->hasFlag(Frame::NeedsLayout));
}

TEST_F(BlockLayoutTest, AnOutsideMarkerStaysAtTheLineStartUnderAnyAlignment)
{
    // Alignment moves the line's text, and center and right would carry the marker along if it
    // were treated as part of that text.
    for (const char* align : { "left", "center", "right" }) {
        SCOPED_TRACE(align);
        load(std::string("<!DOCTYPE html><body style='margin:0'><ul style='margin:0;padding-left:40px'>"
                         "<li id=i style='text-align:")
            + align + "'>a</li></ul>");
        auto* item = static_cast<FrameBlockBox*>(boxOf("i"));
        // The checks stop the test before lineBoxAt and itemAt are called with an index that may
        // not exist.
        ASSERT_TRUE(item && item->lineBoxCount() > 0);
        LineBox* line = item->lineBoxAt(0);
        ASSERT_TRUE(line->itemCount() > 0);
        FrameBox* marker = line->itemAt(0);
        // Confirms that the first item on the line is generated content and not the item's own
        // text, so the position below is the marker's.
        ASSERT_TRUE(marker->node() && marker->node()->isPseudoElement());
        // The sum of the x offsets from the marker up to the document's frame. The list's left
        // padding of 40 is the only offset expected, so 40 means that the marker is at the item's
        // start edge.
        EXPECT_EQ(pixels(sumXUpTo(marker, document()->frame())), 40);
    }
}

// The marker box takes no width: its x is where its text ends, which is the
// list item's border edge, past any padding, border or inner block.
TEST_F(BlockLayoutTest, AnOutsideMarkerHangsOutsideTheItemsBox)
{
    // In these rows the content starts further in than the border edge: at 40 + 5 + 30 = 75 with
    // the border and padding, at 40 + 20 + 7 = 67 in the inner block, and at 40 + 30 = 70 in the
    // empty item. The marker is expected at 40 in each.
    const struct {
        const char* what;
        const char* item;
    } cases[] = {
        { "padding and border", "<li id=i style='padding-left:30px;border-left:5px solid'><span id=c>a</span></li>" },
        { "an inner block with a margin",
            "<li id=i><div style='margin-left:20px;padding-left:7px'><span id=c>a</span></div></li>" },
        { "an empty item", "<li id=i style='padding-left:30px'><div id=c></div></li>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(std::string("<!DOCTYPE html><body style='margin:0'><ul style='margin:0;padding-left:40px'>") + c.item
            + "</ul>");
        Frame* root = document()->frame();
        FrameBox* marker = nullptr;
        // Walks the frames from the item on, bounded by the item, and stops at the first marker. A
        // search is used because the marker need not be on a line of the item itself, for example
        // when the item holds an inner block.
        for (Frame* frame = boxOf("i"); frame && !marker; frame = frame->traverseNext(boxOf("i"))) {
            // The isFrameBox test has to come first, since the cast to FrameBox is valid only for
            // such frames.
            if (frame->isFrameBox() && InlineItem::isOutsideListMarker(*static_cast<FrameBox*>(frame)))
                marker = static_cast<FrameBox*>(frame);
        }
        ASSERT_TRUE(marker);
        // The sum takes in the boxes between the marker and the root, so an offset added by an
        // inner block must be undone in the marker's own position to arrive at 40.
        EXPECT_EQ(pixels(sumXUpTo(marker, root)), 40);
    }
}

TEST_F(BlockLayoutTest, GeneratedInlineBlocksShrinkToTheirText)
{
    // Set before the load, as the layout made there already has to see text with a width; the
    // upper limit of 40 would say little about text measuring nothing.
    measuresText = true;
    const struct {
        const char* what;
        const char* markup;
    } cases[] = {
        { "an inside list marker", "<ul><li id=t style='list-style-position:inside'>Text</li></ul>" },
        { "an inline-block ::before",
            "<style>#t::before { content: 'ab'; display: inline-block }</style><div id=t>Text</div>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(std::string("<!DOCTYPE html>") + c.markup);
        auto* block = static_cast<FrameBlockBox*>(boxOf("t"));
        ASSERT_TRUE(block && block->lineBoxCount() > 0);
        // A generated box that took the full available width would leave no room beside it and
        // push the text to a second line.
        EXPECT_EQ(block->lineBoxCount(), 1u);
        LineBox* line = block->lineBoxAt(0);
        // More than one item means that the generated box and the text share the line, which makes
        // item 0 the box to measure.
        ASSERT_TRUE(line->itemCount() > 1);
        // An upper bound is enough here: it separates a box shrunk to a bullet or two letters from
        // one stretched to the block's width.
        EXPECT_LT(pixels(line->itemAt(0)->width()), 40);
    }
}

// A break after a collapsible space belongs to the space: one in a wrapping
// element lets the next word wrap even where that word's own white-space
// does not, and a space that may not wrap gives no break; nor does a hyphen
// in text that may not wrap.
TEST_F(BlockLayoutTest, ABreakAfterASpaceFollowsTheSpacesWhiteSpace)
{
    // Line breaks depend on text widths, so measuring has to be on before the page is loaded.
    measuresText = true;
    const struct {
        const char* what;
        const char* content;
        // Two lines mean that a break was allowed at the space or hyphen in question, one that it
        // was not and the text overflows instead. The last two rows both expect 2, but for
        // different reasons: the nowrap word moves down whole, while the wrapping one may be cut
        // at its hyphen.
        size_t lines;
    } cases[] = {
        { "a wrapping space before a pre word", "aaaaaaaaaaaa<span class=normal> </span>b", 2 },
        { "a nowrap space before a pre word", "aaaaaaaaaaaa<span class=nowrap> </span>b", 1 },
        { "a pre space", "aaaaaaaaaaaa b", 1 },
        { "a wrapping space collapsed into a nowrap one",
            "aaaaaaaaaaaa<span class=normal><span class=nowrap> </span> </span>b", 2 },
        { "a nowrap word with a hyphen moves to the next line whole",
            "<span class=normal>aa <span class=nowrap>b-bbbbbbbbbbbb</span></span>", 2 },
        { "a wrapping word breaks after its hyphen", "<span class=normal>aa b-bbbbbbbbbbbb</span>", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The block itself is white-space: pre, so text outside the spans never wraps by itself
        // and a break has to come from the class on a span. The 50px width is meant to be less
        // than the long run of letters needs, which makes any permitted break be taken.
        load(std::string("<!DOCTYPE html><style>.normal { white-space: normal } .nowrap { white-space: nowrap }"
                         "</style><div id=t style='white-space:pre;width:50px;font-size:10px'>")
            + c.content + "</div>");
        auto* block = static_cast<FrameBlockBox*>(boxOf("t"));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->lineBoxCount(), c.lines);
    }
}

// A box that makes its own formatting context narrows beside the floats it
// meets: those reaching down from above it and those that start lower
// beside its content. Its place is checked after a load, and the whole
// layout after a float changes and the page is laid out again (the box's
// lines from the earlier layout then may not stay) against a fresh load of
// the changed page.
TEST_F(BlockLayoutTest, AFormattingContextBoxNarrowsBesideFloats)
{
    // The box's height comes from its wrapped words, and that height decides which of the lower
    // floats it meets.
    measuresText = true;
    std::string words;
    // Sixty words make the box tall enough to pass the top of the float that starts lower down, at
    // y 30.
    for (size_t i = 0; i < 60; ++i)
        words += "word ";
    // The box under test is #n, which starts at y 20 below a 20px block, while the first float
    // reaches from 0 to 50. Each page is laid out twice more after its first check: once by
    // changing #f in place and once from scratch.
    const struct {
        const char* what;
        // #f is the float that changes, {text} the words of the box.
        std::string body;
        // Extra declarations for the first load. They are empty in these rows, so the first layout
        // uses the float as the body gives it.
        const char* before;
        // Declarations added after the first layout. They come last in the style attribute and so
        // win over an earlier width or height of the same float.
        const char* after;
        // The expected left edge and the width below belong to the first layout; the layout after
        // the change is checked against a fresh load, not against numbers.
        double x;
        // In an 800px window one 100px float leaves 700, and a second one on the other side leaves
        // 600. Content only 5px high ends at y 25, above the float at 30, so that row keeps 700.
        // Margins of 30 and 20 come off the space beside the float: 700 - 50 = 650, starting at
        // 100 + 30 = 130. A float of 800 leaves nothing, so the box goes below it with the full
        // 800.
        double width;
    } cases[] = {
        { "a float reaching down from above",
            "<div id=f style='float:left;width:100px;height:50px'></div><div style='height:20px'></div>"
            "<div id=n style='overflow:hidden'>{text}</div>",
            "", "width:300px", 100, 700 },
        { "and a float starting beside its content",
            "<div style='float:left;width:100px;height:50px'></div><div style='height:20px'>"
            "<div style='height:30px'></div><div id=f style='float:right;width:100px;height:50px'></div></div>"
            "<div id=n style='overflow:hidden'>{text}</div>",
            "", "width:200px", 100, 600 },
        { "one starting below content that ends above it",
            "<div style='float:left;width:100px;height:50px'></div><div style='height:20px'>"
            "<div style='height:30px'></div><div id=f style='float:right;width:100px;height:50px'></div></div>"
            "<div id=n style='overflow:hidden'><div style='height:5px'></div></div>",
            "", "width:200px", 100, 700 },
        { "with its own margins",
            "<div id=f style='float:left;width:100px;height:50px'></div><div style='height:20px'></div>"
            "<div id=n style='overflow:hidden;margin:0 20px 0 30px'>{text}</div>",
            "", "width:10px", 130, 650 },
        { "a float that stops reaching it",
            "<div id=f style='float:left;width:100px;height:50px'></div><div style='height:20px'></div>"
            "<div id=n style='overflow:hidden'>{text}</div>",
            "", "height:10px", 100, 700 },
        { "right to left beside a right float",
            "<div style='direction:rtl'><div id=f style='float:right;width:100px;height:50px'></div>"
            "<div style='height:20px'></div><div id=n style='overflow:hidden'>{text}</div></div>",
            "", "height:10px", 0, 700 },
        { "a flexible box with a full-width item",
            "<div id=f style='float:right;width:100px;height:50px'></div><div style='height:20px'></div>"
            "<div id=n style='display:flex'><div style='width:100%'>{text}</div><div style='width:50px'>b</div></div>",
            "", "width:250px", 0, 700 },
        { "a float that leaves no room moves it below",
            "<div id=f style='float:left;width:800px;height:50px'></div><div style='height:20px'></div>"
            "<div id=n style='overflow:hidden'>{text}</div>",
            "", "width:100px", 0, 800 },
    };
    // Builds the page for a row with the given declarations added to #f. It reads words by
    // reference, so the text has to be complete before the first call.
    auto page = [&](const std::string& body, const char* change) {
        std::string filled = body;
        size_t at = filled.find("{text}");
        // One row has a fixed-height block in place of words and so no placeholder; replacing at
        // npos would throw.
        if (at != std::string::npos)
            filled.replace(at, 6, words);
        // The search text id=f style=' is 12 characters long, so adding 12 starts at the first
        // character of the style value and finds its closing quote. A new row has to write #f with
        // exactly this spelling.
        size_t end = filled.find('\'', filled.find("id=f style='") + 12);
        // The leading semicolon ends the declaration before it, as the styles in the table have
        // none at the end.
        filled.insert(end, std::string(";") + change);
        return "<!DOCTYPE html><style>* { margin: 0; padding: 0 }</style><body style='font-size:10px'>" + filled;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(page(c.body, c.before));
        Box n = box("n");
        EXPECT_EQ(n.x, c.x);
        EXPECT_EQ(n.width, c.width);
        Element* floatElement = byId("f");
        // The changed style is built from the attribute as it now stands, keeping the float side
        // and the size that is not changed. An empty declaration between two semicolons is ignored
        // by CSS.
        std::string style = floatElement->getAttribute("style")->toUTF8String();
        floatElement->setAttribute("style", Quendril::String::fromUTF8((style + ";" + c.after).c_str()));
        // The float goes from reaching the box to not reaching it in the rows that cut its height
        // to 10, since the box starts at 20. The box must then widen, and lines broken for the
        // narrower width would show in the dump.
        relayout(true);
        std::string changed = dumpLayoutTree(documentFrame());
        // Loads the same body with the change already in it, so the float's final style has the
        // same effect and a difference in the dumps comes from the incremental layout.
        load(page(c.body, c.after));
        EXPECT_EQ(changed, dumpLayoutTree(documentFrame()));
    }
}

} // namespace
