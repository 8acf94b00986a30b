// SVG frames in pages: the frame tree the SVG builder makes (classes, what
// gets no frame, rebuilding), the SVG layout pass (stroke bounds, group
// boxes, transforms about their origin, viewport-relative lengths), the svg
// frame's intrinsic size and viewBox mapping, and the points-list parser.
#include "LayoutTestSupport.h"

#include "core/dom/Element.h"
#include "core/layout/svg/FrameSVGBox.h"
#include "core/layout/svg/FrameSVGContentBoxes.h"
#include "core/layout/svg/FrameSVGResourceBoxes.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "core/layout/svg/FrameSVGShapes.h"
#include "platform/canvas/Path.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace LayoutTest;

namespace {

// Builds a small page for each case and reads the resulting frames back as text or numbers, so
// that a table of cases can compare whole trees and boxes as strings. Markup goes in through
// loadBody; shape and svgBox then look a frame up by element id and print its subtree or its box.
// Tests that change the document run layoutIfNeeded before they look again, because frames and
// boxes catch up with the DOM there. Image placement, point lists and luminance are checked by
// calling the functions directly on numbers, without a page.
class SVGFramesTest : public LayoutFixture {
protected:
    // The doctype keeps the page in standards mode, and the zero body margin keeps the default one
    // out of positions and available widths. The body is left unclosed for the parser to close.
    void loadBody(const std::string& body)
    {
        load("<!DOCTYPE html><style>body{margin:0}</style><body>" + body);
    }
    // The frame classes below the frame of id: Name(child,child).
    std::string shape(const char* id = "t")
    {
        // A missing element and an element without a frame give the same text, so a wrong id fails
        // the comparison instead of dereferencing null.
        Element* element = byId(id);
        return element && element->frame() ? describe(element->frame()) : "(no frame)";
    }
    // Goes depth first: a frame without children is its bare name, any other puts its children in
    // parentheses. The frame must not be null.
    static std::string describe(Frame* frame)
    {
        std::string text = frame->name();
        if (!frame->firstChild())
            return text;
        text += "(";
        // Siblings are joined by a comma without a space, so the expected strings must be written
        // without spaces too.
        for (Frame* child = frame->firstChild(); child; child = child->nextSibling())
            text += (child == frame->firstChild() ? "" : ",") + describe(child);
        return text + ")";
    }
    // An SVG frame's box in px: x, y, width, height.
    std::string svgBox(const char* id)
    {
        FrameBox* frame = boxOf(id);
        if (!frame)
            return "(no frame)";
        char text[96];
        // %g keeps six significant digits and drops trailing zeros: 8 px prints as "8" and 84.1875
        // px in full. Four numbers of at most 13 characters, three commas and the end mark take 56
        // of the 96 bytes.
        snprintf(text, sizeof text, "%g,%g,%g,%g", pixels(frame->x()), pixels(frame->y()), pixels(frame->width()),
            pixels(frame->height()));
        return text;
    }
    // The node itself counts as well as its descendants. A null node gives false.
    bool anyFrameBelow(Node* node)
    {
        // Passing node to traverseNext keeps the walk inside its subtree; otherwise the framed
        // paragraph that follows the hidden svg in the test below would be found.
        for (Node* at = node; at; at = at->traverseNext(node)) {
            if (at->frame())
                return true;
        }
        return false;
    }
};

TEST_F(SVGFramesTest, ElementsGetTheFramesOfTheirClass)
{
    // An element that gets no frame is simply absent from the expected string, and so are its
    // children: the rect in a marker never shows up, nor does the stop of a gradient. Defs,
    // clipPath and mask do keep frames for what they hold, and switch groups like g.
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        { "<svg id=t><g><linearGradient><stop/></linearGradient><rect width=5 height=5 /></g></svg>",
            "FrameSVGSVGBox(FrameSVGBox(FrameSVGRectBox))" },
        { "<svg id=t><defs><clipPath><circle r=4 /></clipPath><mask><rect/></mask></defs></svg>",
            "FrameSVGSVGBox(FrameSVGInvisibleBox(FrameSVGClipPathBox(FrameSVGCircleBox),FrameSVGMaskBox(FrameSVGRectBox)))" },
        { "<svg id=t><title>x</title><desc>y</desc><marker><rect/></marker><path d='M0 0'/></svg>",
            "FrameSVGSVGBox(FrameSVGPathBox)" },
        // An a element groups like g.
        { "<svg id=t><a href='#'><rect width=5 height=5 /></a></svg>", "FrameSVGSVGBox(FrameSVGBox(FrameSVGRectBox))" },
        { "<svg id=t><line/><polyline/><polygon/><ellipse/><switch><circle/></switch></svg>",
            "FrameSVGSVGBox(FrameSVGLineBox,FrameSVGPolylineBox,FrameSVGPolygonBox,FrameSVGEllipseBox,"
            "FrameSVGBox(FrameSVGCircleBox))" },
        // Content that is not SVG gets nothing inside SVG.
        { "<svg id=t><rect/><foreignObject><div>x</div></foreignObject>text</svg>",
            "FrameSVGSVGBox(FrameSVGRectBox)" },
        { "<svg id=t><svg><rect/></svg><g style='display:none'><rect/></g></svg>",
            "FrameSVGSVGBox(FrameSVGSVGBox(FrameSVGRectBox))" },
    };
    for (const auto& c : cases) {
        // The page is replaced for each case, so the markup can use the id t again and again;
        // printing the body in the message tells which case failed.
        loadBody(c.body);
        EXPECT_EQ(shape(), c.expected) << c.body;
    }
}

TEST_F(SVGFramesTest, UseTextImageAndPatternFrames)
{
    // A use frame holds a copy of its target's frames and nothing for children written inside the
    // use itself, hence a circle but no rect in the first case. Text content sits in one block
    // frame: a plain tspan adds just its text to that block, while a tspan with its own x gets a
    // text box of its own after the block. A comment node adds no text frame.
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        { "<svg id=t><circle id=c r=4 /><use href='#c' x=10 y=20><rect/></use></svg>",
            "FrameSVGSVGBox(FrameSVGCircleBox,FrameSVGUseBox(FrameSVGCircleBox))" },
        // Itself, its group, a use, a missing or a non-SVG element: no copy.
        { "<svg id=t><use id=u href='#u' /><g id=g><use href='#g' /></g><use id=v href='#u' /><use href='#x' />"
          "<use href='#p' /></svg><p id=p></p>",
            "FrameSVGSVGBox(FrameSVGUseBox,FrameSVGBox(FrameSVGUseBox),FrameSVGUseBox,FrameSVGUseBox,FrameSVGUseBox)" },
        // The copy of a group leaves the group's use elements out.
        { "<svg id=t><g id=g><rect/><use href='#r' /></g><rect id=r /><use href='#g' /></svg>",
            "FrameSVGSVGBox(FrameSVGBox(FrameSVGRectBox,FrameSVGUseBox(FrameSVGRectBox)),FrameSVGRectBox,"
            "FrameSVGUseBox(FrameSVGBox(FrameSVGRectBox)))" },
        { "<svg id=t><text>a<tspan fill=red>b</tspan>c<!-- d --></text></svg>",
            "FrameSVGSVGBox(FrameSVGTextBox(FrameBlockBox(FrameText,FrameText,FrameText)))" },
        { "<svg id=t><text><tspan x=5>a</tspan>b</text><g><tspan>c</tspan></g></svg>",
            "FrameSVGSVGBox(FrameSVGTextBox(FrameBlockBox(FrameText),FrameSVGTextBox(FrameBlockBox(FrameText))),"
            "FrameSVGBox(FrameSVGTextBox(FrameBlockBox(FrameText))))" },
        { "<svg id=t><image/><pattern><rect/></pattern></svg>",
            "FrameSVGSVGBox(FrameSVGImageBox,FrameSVGInvisibleBox(FrameSVGRectBox))" },
    };
    for (const auto& c : cases) {
        loadBody(c.body);
        EXPECT_EQ(shape(), c.expected) << c.body;
    }
}

TEST_F(SVGFramesTest, UseCopiesFollowTheirTargetAndPlaceIt)
{
    loadBody("<svg id=t><defs><rect id=r width=10 height=10 /></defs><use id=u href='#r' x=20 y=30 />"
             "<clipPath id=c><use href='#r' x=5 /></clipPath></svg>");
    // Boxes are stroke bounds (a 1 px stroke width by default).
    EXPECT_EQ(svgBox("u"), "19.5,29.5,11,11");
    // The clip path frame joins the shapes of its children into one path, moved by the x of the
    // use. It holds the filled geometry without the stroke, so its width is 10 and not 11.
    Path* clip = static_cast<FrameSVGBox*>(byId("c")->frame())->shapePath();
    ASSERT_NE(clip, nullptr);
    FloatRect bounds = clip->boundingRect();
    EXPECT_EQ(bounds.x, 5);
    EXPECT_EQ(bounds.width, 10);
    // The change is made on the target in defs, not on the use, so layout has to reach the copy as
    // well: 40 plus 1 px of stroke gives 41.
    byId("r")->setAttribute(str("width"), str("40"));
    context->layoutIfNeeded();
    EXPECT_EQ(svgBox("u"), "19.5,29.5,41,11") << "the copy follows its target";
    // Once the reference leads nowhere, the copy has to go while the frame of the use element
    // stays, now without children.
    byId("u")->setAttribute(str("href"), str("#missing"));
    context->layoutIfNeeded();
    EXPECT_EQ(describe(byId("u")->frame()), "FrameSVGUseBox");
}

TEST_F(SVGFramesTest, ImagePlacement)
{
    // The image is 200 x 50 and -1 stands for a side that is not given, which then follows the
    // image's ratio: a width of 100 gives a height of 25. With both sides 100, align 0 stretches
    // the image, while 5 and 9 fit it at 100 x 25 and leave 75 px of height, placed after half of
    // it (37.5) or all of it (75). With meetOrSlice 1 the larger scale, 2, covers the box: 400 x
    // 100, starting at (100 - 400) / 2 = -150.
    const struct {
        float boxWidth, boxHeight;
        int32_t align, meetOrSlice;
        float x, y, width, height;
    } cases[] = {
        { -1, -1, 0, 0, 0, 0, 200, 50 },
        { 100, -1, 0, 0, 0, 0, 100, 25 },
        { -1, 100, 5, 0, 0, 0, 400, 100 },
        { 100, 100, 0, 0, 0, 0, 100, 100 },
        { 100, 100, 5, 0, 0, 37.5, 100, 25 },
        { 100, 100, 9, 0, 0, 75, 100, 25 },
        { 100, 100, 5, 1, -150, 0, 400, 100 },
    };
    for (const auto& c : cases) {
        // The first pair is the image's own size and the second pair the position, which stays at
        // 0 so that x and y show the alignment offset alone.
        FrameSVGImageBox::Placement placed
            = FrameSVGImageBox::place(200, 50, 0, 0, c.boxWidth, c.boxHeight, c.align, c.meetOrSlice);
        EXPECT_TRUE(placed.visible);
        EXPECT_EQ(placed.x, c.x) << c.boxWidth << " " << c.boxHeight << " " << c.align;
        EXPECT_EQ(placed.y, c.y) << c.align;
        EXPECT_EQ(placed.width, c.width) << c.align;
        EXPECT_EQ(placed.height, c.height) << c.align;
    }
    // An image of no width has no ratio to scale by, and a box of width 0 has no room. Both come
    // back as not visible, so 0 must stay distinct from the -1 of an absent side.
    EXPECT_FALSE(FrameSVGImageBox::place(0, 50, 0, 0, 10, 10, 0, 0).visible);
    EXPECT_FALSE(FrameSVGImageBox::place(200, 50, 0, 0, 0, 10, 5, 0).visible);
}

TEST_F(SVGFramesTest, DisplayNoneLeavesNoFrameBelow)
{
    loadBody("<svg id=t style='display:none'><g><rect/></g></svg><p>x</p>");
    EXPECT_FALSE(anyFrameBelow(byId("t")));
    // The rect's own display is not none; it goes without a frame because its group has none to
    // hold it.
    loadBody("<div id=d><svg><g id=g style='display:none'><rect id=r /></g></svg></div>");
    EXPECT_EQ(byId("g")->frame(), nullptr);
    EXPECT_EQ(byId("r")->frame(), nullptr);
}

TEST_F(SVGFramesTest, SVGFramesFollowTheirDisplay)
{
    loadBody("<div><svg id=t width=10 height=10></svg></div>");
    // Any of the three placements passes: in a line box, in a parent that is not a block, or in a
    // block that has line boxes. The order matters, since the cast in the last test is valid only
    // once the second has ruled out other frame classes.
    EXPECT_TRUE(boxOf("t")->parent()->isLineBox() || !boxOf("t")->parent()->isFrameBlockBox()
        || static_cast<FrameBlockBox*>(boxOf("t")->parent())->lineBoxCount())
        << "an svg element is inline-level by default";
    loadBody("<div><svg id=t style='display:block' width=10 height=10></svg>x</div>");
    // The svg hangs directly from the frame of its div, even though inline text follows it.
    EXPECT_EQ(static_cast<FrameBox*>(boxOf("t"))->parent(), byId("t")->parentNode()->frame())
        << "a block svg is a block-level child of its block";
}

TEST_F(SVGFramesTest, FlagsOfTheBuilder)
{
    loadBody("<svg id=t><rect id=r clip-path='url(#missing)' mask='url(#m)'/><g id=g><svg id=n /></g>"
             "<svg id=d /></svg>");
    auto* rect = static_cast<FrameSVGBox*>(boxOf("r"));
    // The flags follow the presence of the attributes, so code that sees one set must still expect
    // the lookup of the target to find nothing.
    EXPECT_TRUE(rect->hasClipPath()) << "a reference to nothing still marks the frame";
    EXPECT_TRUE(rect->hasMask());
    EXPECT_FALSE(static_cast<FrameSVGSVGBox*>(boxOf("t"))->isNested());
    EXPECT_TRUE(static_cast<FrameSVGSVGBox*>(boxOf("d"))->isNested());
    // The parent frame here is that of the group and not of an svg, so nesting cannot be told from
    // the direct parent alone.
    EXPECT_TRUE(static_cast<FrameSVGSVGBox*>(boxOf("n"))->isNested()) << "an svg in a group is placed by x and y too";
}

TEST_F(SVGFramesTest, ChangesRebuildOnlyTheSVGFrames)
{
    loadBody("<svg id=t><g id=g><rect id=a width=5 height=5 /></g></svg>");
    // Kept to compare addresses after the change: a rebuilt svg frame would be another object,
    // though its printed tree might look the same.
    Frame* svg = byId("t")->frame();
    // The namespace makes this an SVG circle; plain HTML content would get no frame inside the
    // svg.
    Element* circle = document()->createElementNS(str("http://www.w3.org/2000/svg"), str("circle"));
    byId("g")->appendChild(circle);
    context->layoutIfNeeded();
    EXPECT_EQ(byId("t")->frame(), svg) << "the svg frame stays";
    EXPECT_EQ(shape(), "FrameSVGSVGBox(FrameSVGBox(FrameSVGRectBox,FrameSVGCircleBox))");
    // The style attribute alone turns the rect off; its element stays in the document, and the
    // tree must lose just that one frame.
    byId("a")->setAttribute(str("style"), str("display:none"));
    context->layoutIfNeeded();
    EXPECT_EQ(shape(), "FrameSVGSVGBox(FrameSVGBox(FrameSVGCircleBox))");
    byId("g")->removeChild(circle);
    context->layoutIfNeeded();
    // The group keeps its frame when its last framed child goes.
    EXPECT_EQ(shape(), "FrameSVGSVGBox(FrameSVGBox)");
}

TEST_F(SVGFramesTest, LayoutBoxes)
{
    // Boxes are given relative to the parent frame. The stroke adds half its width on each side: a
    // width of 4 turns 10,10,50,20 into 8,8,54,24. In the second group case the children cover
    // 40..70 by 40..60, so the group starts at (40, 40) and the rect at (60, 50) is at (20, 10)
    // within it. The line's stroke widens it across its direction, not past its ends.
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        // A shape's box holds its stroke.
        { "<rect id=s x=10 y=10 width=50 height=20 stroke-width=4 />", "8,8,54,24" },
        { "<rect id=s x=10 y=10 width=50 height=20 stroke-width=0 />", "10,10,50,20" },
        // A group holds its children (one of size 0 adds nothing); they are
        // then relative to it.
        { "<g id=s stroke-width=0><rect width=10 height=10 /><rect x=20 y=20 width=10 height=10 /><rect x=90 y=90 /></g>",
            "0,0,30,30" },
        { "<g stroke-width=0><rect x=40 y=40 width=10 height=10 /><rect id=s x=60 y=50 width=10 height=10 /></g>",
            "20,10,10,10" },
        // Transforms map the box, about transform-origin when there is one.
        { "<rect id=s width=10 height=20 stroke-width=0 transform='translate(30,40)' />", "30,40,10,20" },
        // About (100, 50): x 0..40 goes to y -50..-10, y 0..10 to x 150..140.
        { "<rect id=s width=40 height=10 stroke-width=0 transform='rotate(90)' style='transform-origin:50% 50%' />",
            "140,-50,10,40" },
        // A radius in percent is of the normalized diagonal (200 x 100:
        // 158.11), a centre of the width and height.
        { "<circle id=s cx=50% cy=50 r=10% stroke-width=0 />", "84.1875,34.1875,31.625,31.625" },
        { "<line id=s x1=10 y1=10 x2=50 y2=10 stroke-width=2 />", "10,9,40,2" },
        // Nothing to draw: an empty box.
        { "<ellipse id=s rx=5 />", "0,0,0,0" },
        { "<polygon id=s points='' />", "0,0,0,0" },
    };
    for (const auto& c : cases) {
        // The fixed 200 x 100 svg is what the percentages refer to. The circle's radius is 10% of
        // 158.11, so its exact box starts at 100 - 15.811 = 84.189 and is 31.623 wide; the
        // expected numbers are the nearby values a layout unit can hold.
        loadBody(std::string("<svg width=200 height=100>") + c.content + "</svg>");
        EXPECT_EQ(svgBox("s"), c.expected) << c.content;
    }
}

TEST_F(SVGFramesTest, ChildrenSitInsideBorderAndPadding)
{
    // Border and padding take 10 + 5 = 15 px at the top and left, which moves the rect from (1, 2)
    // to (16, 17).
    loadBody("<svg style='border:10px solid;padding:5px' width=100 height=100>"
             "<rect id=r x=1 y=2 width=3 height=4 stroke-width=0 /><svg id=n x=7 y=8 width=10 height=10 /></svg>");
    EXPECT_EQ(svgBox("r"), "16,17,3,4");
    EXPECT_EQ(svgBox("n"), "7,8,10,10") << "a nested svg is placed by its x and y alone";
}

TEST_F(SVGFramesTest, IntrinsicSize)
{
    // The ratio flag tells whether a ratio is known, and given whether the style sets a size. A
    // width alone yields a square, nothing at all the default 300 x 150 without a ratio. A viewBox
    // of 400 x 100 keeps the default height and takes the width from its ratio: 150 x 4 = 600.
    const struct {
        const char* svg;
        double width, height;
        bool ratio, given;
    } cases[] = {
        { "<svg id=t style='width:200px;height:100px'>", 200, 100, true, true },
        { "<svg id=t style='width:200px'>", 200, 200, true, true },
        { "<svg id=t>", 300, 150, false, false },
        { "<svg id=t viewBox='0 0 400 100'>", 600, 150, true, false },
    };
    for (const auto& c : cases) {
        // The cases hold the opening tag alone, and the closing tag is added here.
        loadBody(std::string(c.svg) + "</svg>");
        IntrinsicSize size = static_cast<FrameSVGSVGBox*>(boxOf("t"))->intrinsicSize();
        EXPECT_TRUE(size.hasSize) << c.svg;
        EXPECT_EQ(pixels(size.width), c.width) << c.svg;
        EXPECT_EQ(pixels(size.height), c.height) << c.svg;
        EXPECT_EQ(size.hasRatio, c.ratio) << c.svg;
        EXPECT_EQ(size.hasSpecifiedSize, c.given) << c.svg;
    }
}

TEST_F(SVGFramesTest, ViewBoxMappingHonoursAlignmentAndSlice)
{
    // A 100 x 100 viewBox in a 200 x 100 box could scale by 2 across and 1 down. Meet takes the
    // smaller scale and leaves 100 px of width, so Mid moves by 50 and Max by 100; slice takes the
    // larger and overflows by 100 px of height, so Mid moves by -50 and Max by -100. With none
    // each axis keeps its own scale and nothing is left to align.
    const struct {
        const char* aspect;
        float scaleX, scaleY, translateX, translateY;
    } cases[] = {
        { "", 1, 1, 50, 0 },
        { "xMidYMid meet", 1, 1, 50, 0 },
        { "none", 2, 1, 0, 0 },
        { "xMinYMin", 1, 1, 0, 0 },
        { "xMaxYMax", 1, 1, 100, 0 },
        { "xMinYMin slice", 2, 2, 0, 0 },
        { "xMidYMid slice", 2, 2, 0, -50 },
        { "xMaxYMax slice", 2, 2, 0, -100 },
    };
    for (const auto& c : cases) {
        // For the empty case the attribute is left out altogether, which checks the default
        // against the same numbers as xMidYMid meet.
        std::string aspect = *c.aspect ? std::string(" preserveAspectRatio='") + c.aspect + "'" : "";
        loadBody("<svg id=t style='width:200px;height:100px' viewBox='0 0 100 100'" + aspect + "></svg>");
        FrameSVGSVGBox::ViewBoxTransform mapping = static_cast<FrameSVGSVGBox*>(boxOf("t"))->viewBoxTransform();
        // Stops the test here if there is no mapping, before the matrix is read.
        ASSERT_TRUE(mapping.valid) << c.aspect;
        EXPECT_FLOAT_EQ(mapping.matrix.getScaleX(), c.scaleX) << c.aspect;
        EXPECT_FLOAT_EQ(mapping.matrix.getScaleY(), c.scaleY) << c.aspect;
        EXPECT_FLOAT_EQ(mapping.matrix.getTranslateX(), c.translateX) << c.aspect;
        EXPECT_FLOAT_EQ(mapping.matrix.getTranslateY(), c.translateY) << c.aspect;
    }
    // A side of length 0, in the viewBox or in the content box, leaves no scale that could be
    // computed or drawn with, so callers must look at valid first.
    loadBody("<svg id=t style='width:200px;height:100px' viewBox='10 20 0 10'></svg>");
    EXPECT_FALSE(static_cast<FrameSVGSVGBox*>(boxOf("t"))->viewBoxTransform().valid) << "a viewBox of no width";
    loadBody("<svg id=t style='width:0;height:100px' viewBox='0 0 10 10'></svg>");
    EXPECT_FALSE(static_cast<FrameSVGSVGBox*>(boxOf("t"))->viewBoxTransform().valid) << "an empty content box";
}

TEST_F(SVGFramesTest, ShapePaths)
{
    loadBody("<svg width=100 height=100><rect id=r x=10 y=20 width=100 height=50 rx=80 />"
             "<polygon id=pg points='0,0 10,0 10,10'/><polyline id=pl points='0,0 10,0 10,10'/>"
             "<clipPath id=c><rect width=10 height=10 /><circle cx=30 cy=5 r=5 /><g><rect width=99 height=99 /></g>"
             "</clipPath></svg>");
    auto* rect = static_cast<FrameSVGRectBox*>(boxOf("r"));
    // The getters return the radius as written, although 80 is more than half of either side. The
    // path must still stay within the rect, which the bounds below check.
    EXPECT_EQ(rect->rx(), 80) << "ry takes rx's value";
    EXPECT_EQ(rect->ry(), 80);
    FloatRect bounds = rect->shapePath()->boundingRect();
    EXPECT_EQ(bounds.x, 10);
    EXPECT_EQ(bounds.y, 20);
    EXPECT_EQ(bounds.width, 100);
    EXPECT_EQ(bounds.height, 50);
    Path* polygon = static_cast<FrameSVGBox*>(boxOf("pg"))->shapePath();
    Path* polyline = static_cast<FrameSVGBox*>(boxOf("pl"))->shapePath();
    // The triangle's slanted side runs along y = x, and (8, 5) lies on its inner side.
    EXPECT_TRUE(polygon->isPointInPath(8, 5, 0));
    EXPECT_TRUE(polyline->isPointInPath(8, 5, 0)) << "an open path fills as if closed";
    PathStrokeStyle thin { 0.5f, 4, 0, 2 };
    // The point (5, 5) lies on the side from (10, 10) back to (0, 0), which exists only when the
    // path is closed.
    EXPECT_TRUE(polygon->isPointInStroke(&thin, 5, 5)) << "the polygon's closing side";
    EXPECT_FALSE(polyline->isPointInStroke(&thin, 5, 5)) << "the polyline has none";

    Path* clip = static_cast<FrameSVGBox*>(byId("c")->frame())->shapePath();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->isPointInPath(5, 5, 0));
    EXPECT_TRUE(clip->isPointInPath(30, 5, 0));
    // This point lies in the 99 x 99 rect of the group and in no other shape, so it would be
    // inside if the path took in nested children.
    EXPECT_FALSE(clip->isPointInPath(60, 60, 0)) << "a group's children add nothing";
}

TEST_F(SVGFramesTest, PointLists)
{
    // A minus sign or a second decimal point starts a new number, so "1.5.5,2" reads as 1.5, 0.5
    // and 2, and the 2 is dropped for lack of a partner. Reading ends at the first thing that is
    // not a number and keeps the pairs completed before it: "3,4 1,--2" leaves one pair, and "1,x
    // 3,4" none, even though a good pair follows.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        { "10,20 30-40", "10,20 30,-40" },
        { "1.5.5,2", "1.5,0.5" },
        { "3,4 1,--2", "3,4" },
        { "  1e2,-1e-1 5 ", "100,-0.1" },
        { "1,2,3", "1,2" },
        { "1,x 3,4", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SVGPointList points;
        FrameSVGBox::parsePointList(str(c.text), points);
        std::string text;
        for (const auto& point : points) {
            char pair[64];
            // The separator depends on the text so far, so the first pair gets no leading space
            // and an empty list stays an empty string.
            snprintf(pair, sizeof pair, "%s%g,%g", text.empty() ? "" : " ", point.first, point.second);
            text += pair;
        }
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST_F(SVGFramesTest, LuminanceBecomesAlpha)
{
    // The alpha is the weighted sum of the colour channels: red alone gives 0.2125 x 255 = 54.2,
    // stored as 54. The channels are already multiplied by alpha, so half-transparent white gives
    // 128 without multiplying once more.
    const struct {
        uint32_t pixel;
        uint32_t alpha;
    } cases[] = {
        { 0xffffffff, 255 }, // white shows fully
        { 0xffff0000, 54 },  // red: 0.2125 of it
        { 0xff0000ff, 18 },  // blue: 0.0721
        { 0xff000000, 0 },   // black hides
        { 0x80808080, 128 }, // half-transparent white (premultiplied): half
        { 0x00000000, 0 },
    };
    for (const auto& c : cases) {
        // One pixel per row and two rows of 4 bytes each, so the second pixel is reached only if
        // the function moves on by the stride.
        uint32_t pixels[2] = { c.pixel, c.pixel };
        luminanceToAlpha(reinterpret_cast<uint8_t*>(pixels), 1, 2, 4);
        EXPECT_EQ(pixels[0] >> 24, c.alpha) << std::hex << c.pixel;
        EXPECT_EQ(pixels[1] >> 24, c.alpha) << "every row";
    }
}

TEST_F(SVGFramesTest, BadInputLaysOutBounded)
{
    // The stroke width is far beyond what a layout unit can hold, b is clipped by itself, the mask
    // m uses itself on its own content, and z has a viewBox without size. Following such
    // references must come to an end.
    loadBody("<svg width=100 height=100><rect id=a width=10 height=10 stroke='red' stroke-width=1e30 />"
             "<rect id=b clip-path='url(#b)' mask='url(#m)' width=10 height=10 />"
             "<mask id=m><rect mask='url(#m)' width=10 height=10 /></mask>"
             "<svg id=z viewBox='0 0 0 0'><rect width=10 height=10 /></svg></svg>");
    EXPECT_NE(boxOf("a"), nullptr);
    // A very large width shows that the value stopped at the limit; one that wrapped around could
    // be small or negative.
    EXPECT_GT(boxOf("a")->width(), LayoutUnit::fromInt(1000000)) << "a saturated box";
    EXPECT_NE(boxOf("b"), nullptr);
    EXPECT_NE(boxOf("z"), nullptr);
}

} // namespace
