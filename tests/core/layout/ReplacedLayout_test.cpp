// Replaced frames in pages: the size from the image, the attributes and CSS,
// the placement as a block, a float, an atomic inline and a positioned box,
// and where object-fit puts the image. Images are handed to the img
// elements as they arrive from a load.
#include "LayoutTestSupport.h"

#include "core/html/HTMLImageElement.h"
#include "core/layout/FrameTreeDump.h"
#include "core/layout/replaced/FrameReplacedEmbeds.h"
#include "core/layout/replaced/FrameReplacedImage.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <cstdlib>
#include <cstring>

using namespace LayoutTest;

namespace {

// Pages with replaced elements are laid out in a 300 px wide window and the resulting boxes
// compared with sizes and positions worked out by hand. loadPage works in two passes: the page is
// first loaded without pictures, then each img found by collect is handed an image of the size its
// data-size names, and a second layout takes those sizes in. The tests then read boxes by id, or
// ask the replaced frame for its object-fit rectangle or a hit test. The last two tests need no
// page and call the image check and the size arithmetic directly.
class ReplacedLayoutTest : public LayoutFixture {
protected:
    // Set once, ahead of the suite's first page, because the font configuration is read when text
    // is first measured.
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }

    // Lays out body (margin 0, a 300 px wide window) with every img element
    // given an image of its data-size ("WxH"), or the broken-image
    // placeholder for data-size=broken.
    void loadPage(const std::string& body, const char* style = "")
    {
        // The extra style follows the body rule, so at equal specificity it wins. The body element
        // is left open for the parser to close, which lets callers pass bare fragments.
        load(std::string("<!DOCTYPE html><style>body{margin:0;font:10px 'Vexa Box'}") + style + "</style><body>" + body,
            300, 600);
        CollectedArray<Element*> images;
        collect(document(), images);
        for (size_t i = 0; i < images.size(); ++i) {
            auto* image = static_cast<HTMLImageElement*>(images[i]);
            String* size = image->getAttribute("data-size");
            // An img without data-size is left without any image; the "no image" cases rely on
            // this.
            if (!size)
                continue;
            if (size->equals("broken")) {
                image->imageLoaded(document()->brokenImage());
                continue;
            }
            // sscanf leaves a number it cannot read untouched, so the zeros are what a malformed
            // data-size ends up with.
            unsigned width = 0, height = 0;
            sscanf(size->toUTF8String().c_str(), "%ux%u", &width, &height);
            image->imageLoaded(BufferedNativeImageDataImpl::create(width, height));
        }
        // The layout made by load knew nothing of the images. This one gives the boxes the sizes
        // that the images imply.
        relayout(true);
    }

    // Walks the tree depth first and appends in document order. The starting node itself is not
    // tested, only what lies below it.
    static void collect(Node* node, CollectedArray<Element*>& images)
    {
        for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
            if (child->isHTMLImageElement())
                images.append(static_cast<Element*>(child));
            collect(child, images);
        }
    }
};

TEST_F(ReplacedLayoutTest, SizesOfImagesCanvasesFramesAndObjects)
{
    struct Case {
        const char* name;
        const char* body;
        double width, height;
    };
    // Percentages resolve against 300 px: 50% is 150, and the 2:1 ratio makes the height 75. Where
    // min-width 250 meets max-width 10 the minimum wins, and the height follows as 125. In the
    // border-box case 10 px less 16 px of padding is held at 0, so only the padding remains. The
    // default inline frame border adds 2 px on each side, hence 304 by 154. The 98.4375 mentioned
    // below comes from cutting 200/300 down to 42/64 before multiplying by 150.
    const Case cases[] = {
        { "the image's own size", "<img id=r data-size=200x100>", 200, 100 },
        { "a width attribute keeps the ratio", "<img id=r data-size=200x100 width=100>", 100, 50 },
        { "a height attribute keeps the ratio", "<img id=r data-size=200x100 height=50>", 100, 50 },
        { "a CSS width keeps the ratio", "<img id=r data-size=200x100 style='width:50px'>", 50, 25 },
        { "max-width of the containing width", "<img id=r data-size=200x100 style='max-width:50%'>", 150, 75 },
        { "both attributes", "<img id=r data-size=200x100 width=100 height=100>", 100, 100 },
        // A ratio kept to 1/64 px first would give 98.4375 and 984.375.
        { "the ratio is exact for 300x200 at 150", "<img id=r data-size=300x200 width=150>", 150, 100 },
        { "the ratio is exact for 3000x2000 at 1500", "<img id=r data-size=3000x2000 width=1500>", 1500, 1000 },
        { "max-width keeps the exact ratio", "<img id=r data-size=3000x2000 style='max-width:1500px'>", 1500, 1000 },
        { "a percentage width attribute", "<img id=r data-size=200x100 width=50%>", 150, 75 },
        { "a negative height attribute is auto", "<img id=r data-size=200x100 height=-5>", 200, 100 },
        { "min-width wins over max-width", "<img id=r data-size=200x100 style='min-width:250px;max-width:10px'>", 250,
            125 },
        // A zero CSS size gives a tentative size without a ratio; the
        // minimum on the other axis still scales by the image's own ratio.
        { "min-width beside a zero width", "<img id=r data-size=200x100 style='width:0;min-width:100px'>", 100, 50 },
        { "min-height beside a zero height", "<img id=r data-size=200x100 style='height:0;min-height:50px'>", 100, 50 },
        { "border-box sizing never goes below 0",
            "<img id=r data-size=200x100 style='box-sizing:border-box;width:10px;height:10px;padding:8px'>", 16, 16 },
        { "the broken image keeps its 20x20", "<img id=r data-size=broken>", 20, 20 },
        { "the broken image takes both attributes", "<img id=r data-size=broken width=100 height=50>", 100, 50 },
        { "no image, no attributes", "<img id=r>", 0, 0 },
        { "no image: only the edges", "<img id=r style='padding:3px;border:2px solid'>", 10, 10 },
        { "no image but both CSS sizes", "<img id=r style='width:30px;height:40px'>", 30, 40 },
        { "a canvas", "<canvas id=r></canvas>", 300, 150 },
        { "a canvas keeps its ratio", "<canvas id=r style='width:600px'></canvas>", 600, 300 },
        { "a canvas of its attributes", "<canvas id=r width=40 height=' +20'></canvas>", 40, 20 },
        { "an empty canvas width takes the default", "<canvas id=r width=''></canvas>", 300, 150 },
        { "an inline frame", "<iframe id=r style='border:0'></iframe>", 300, 150 },
        { "an inline frame's unreadable width leaves no content", "<iframe id=r width=abc style='border:0'></iframe>", 0, 0 },
        { "an inline frame keeps no ratio", "<iframe id=r style='border:0;width:600px'></iframe>", 600, 150 },
        { "an inline frame's own border", "<iframe id=r></iframe>", 304, 154 },
        { "frameborder 0 takes the border away", "<iframe id=r frameborder=0></iframe>", 300, 150 },
        { "frameborder none in any case", "<iframe id=r frameborder=NoNe></iframe>", 300, 150 },
        { "frameborder no keeps it", "<iframe id=r frameborder=no></iframe>", 304, 154 },
        { "an object's placeholder", "<object id=r></object>", 300, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPage(c.body);
        // The qualifier is needed: within its own initializer the plain name would mean the new
        // local variable, not the fixture's method.
        Box box = this->box("r");
        // Comparing doubles exactly works because layout sizes are multiples of 1/64 px, which a
        // double holds without error.
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
    }

    // A new width or height attribute resizes the frame at the view's next
    // layout, with nothing else asking for one.
    loadPage("<iframe id=r style='border:0'></iframe>");
    byId("r")->setAttribute("width", str("120"));
    byId("r")->setAttribute("height", str("40"));
    context->layoutIfNeeded();
    // The style removes the border, so the box is exactly as large as the two attributes say.
    EXPECT_EQ(box("r").width, 120);
    EXPECT_EQ(box("r").height, 40);
}

TEST_F(ReplacedLayoutTest, PlacementOnLinesAndAsBoxes)
{
    struct Case {
        const char* name;
        const char* body;
        const char* id;
        char field;
        double expected;
    };
    // The free space decides most of these. Centring gives (300 - 200) / 2 = 50 and the right
    // float 300 - 200 = 100. The absolute image stands at 300 - 10 - 200 = 90 across and 300 - 0 -
    // 100 = 200 down. The inline block shrinks to 200 px of image and two paddings of 5, which is
    // 210.
    const Case cases[] = {
        { "at the line's top", "<p style='margin:0'><img id=r data-size=200x100></p>", "r", 'y', 0 },
        { "after an inline block on the line",
            "<p style='margin:0'><span style='display:inline-block;width:10px'></span><img id=r data-size=200x100></p>",
            "r", 'x', 10 },
        { "a centred block", "<img id=r data-size=200x100 style='display:block;margin:0 auto'>", "r", 'x', 50 },
        { "a right float", "<img id=r data-size=200x100 style='float:right'>", "r", 'x', 100 },
        { "a float shrinks to its image's attribute width",
            "<div id=f style='float:left'><img data-size=200x100 width=100></div>", "f", 'w', 100 },
        { "an inline block holds its image and the image's padding",
            "<span id=s style='display:inline-block'><img data-size=200x100 style='padding:0 5px'></span>", "s", 'w',
            210 },
        { "a block-level image in a float", "<div id=f style='float:left'><img data-size=40x10 style='display:block'></div>",
            "f", 'w', 40 },
        { "absolute from the right and bottom",
            "<div style='position:relative;width:300px;height:300px'>"
            "<img id=r data-size=200x100 style='position:absolute;right:10px;bottom:0'></div>",
            "r", 'x', 90 },
        { "absolute from the bottom",
            "<div style='position:relative;width:300px;height:300px'>"
            "<img id=r data-size=200x100 style='position:absolute;right:10px;bottom:0'></div>",
            "r", 'y', 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPage(c.body);
        Box box = this->box(c.id);
        // The letters x, y and w pick their own field; any other letter reads the height.
        double actual = c.field == 'x' ? box.x : c.field == 'y' ? box.y : c.field == 'w' ? box.width : box.height;
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(ReplacedLayoutTest, AnImageMarkedForLayoutIsRebuiltOnceOnItsLine)
{
    // Rebuilding the frames of an image that sits on a line (as an atomic
    // inline or a float) leaves one of each item there.
    const char* const bodies[] = {
        "<p id=p style='margin:0'>x<img id=r data-size=20x10>x</p>",
        "<p id=p style='margin:0'>x<span><img id=r data-size=20x10></span>x</p>",
        "<p id=p style='margin:0'>x<img id=r data-size=20x10 style='float:left'>x</p>",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        loadPage(body);
        // The dump is taken once the image has its size, so later dumps can differ only through
        // the rebuilding.
        std::string before = dumpLayoutTree(boxOf("p"));
        // The mark goes on the image alone, not on the paragraph whose line holds it.
        byId("r")->setNeedsLayout();
        relayout(true);
        EXPECT_EQ(dumpLayoutTree(boxOf("p")), before);
        // Two marks before a single layout must have the same effect as one, with no second item
        // left on the line.
        byId("r")->setNeedsLayout();
        byId("r")->setNeedsLayout();
        relayout(true);
        EXPECT_EQ(dumpLayoutTree(boxOf("p")), before);
    }
}

TEST_F(ReplacedLayoutTest, ObjectFitPlacesTheImageInTheContentBox)
{
    struct Case {
        const char* style;
        double x, y, width, height;
    };
    // A 200x100 image in a 100x100 content box behind a 5 px padding.
    const Case cases[] = {
        { "", 5, 5, 100, 100 },
        { "object-fit:contain", 5, 30, 100, 50 },
        { "object-fit:cover", -45, 5, 200, 100 },
        { "object-fit:none", -45, 5, 200, 100 },
        { "object-fit:scale-down", 5, 30, 100, 50 },
        { "object-fit:fill;object-position:0 0", 5, 5, 100, 100 },
        { "object-fit:fill;object-position:10px 10px", 15, 15, 100, 100 },
        { "object-fit:contain;object-position:0 100%", 5, 55, 100, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        loadPage(std::string("<img id=r data-size=200x100 style='width:100px;height:100px;padding:5px;") + c.style + "'>");
        auto* frame = FrameReplaced::from(boxOf("r"));
        ASSERT_TRUE(frame);
        // The image size is passed in and not read from the loaded picture, which lets the calls
        // after the loop try other sizes on one frame.
        LayoutRect fit = frame->computeObjectFit(LayoutUnit::fromInt(200), LayoutUnit::fromInt(100));
        EXPECT_EQ(pixels(fit.x), c.x);
        EXPECT_EQ(pixels(fit.y), c.y);
        EXPECT_EQ(pixels(fit.width), c.width);
        EXPECT_EQ(pixels(fit.height), c.height);
    }
    // A smaller image keeps its size under scale-down, centred; a size of
    // 0 gives the content box.
    loadPage("<img id=r data-size=200x100 style='width:100px;height:100px;object-fit:scale-down'>");
    auto* frame = FrameReplaced::from(boxOf("r"));
    ASSERT_TRUE(frame);
    LayoutRect small = frame->computeObjectFit(LayoutUnit::fromInt(50), LayoutUnit::fromInt(50));
    // This page has no padding, so centring alone gives (100 - 50) / 2 = 25.
    EXPECT_EQ(pixels(small.x), 25);
    EXPECT_EQ(pixels(small.width), 50);
    // A width of 0 leaves no ratio to scale by.
    LayoutRect empty = frame->computeObjectFit(LayoutUnit(), LayoutUnit::fromInt(50));
    EXPECT_EQ(pixels(empty.width), 100);
}

TEST_F(ReplacedLayoutTest, HitTestingAnswersTheBoxInsideItsBorderBox)
{
    loadPage("<img id=a data-size=20x10><img id=h data-size=20x10 style='visibility:hidden'><iframe id=f></iframe>");
    FrameReplaced* image = FrameReplaced::from(boxOf("a"));
    ASSERT_TRUE(image);
    // The box covers its left and top edges but not its right and bottom ones: for a 20x10 image
    // row 9 is inside, while column 20 and column -1 are outside.
    EXPECT_EQ(image->hitTest(LayoutUnit::fromInt(0), LayoutUnit::fromInt(9)), image);
    EXPECT_EQ(image->hitTest(LayoutUnit::fromInt(20), LayoutUnit::fromInt(0)), nullptr);
    EXPECT_EQ(image->hitTest(LayoutUnit::fromInt(-1), LayoutUnit::fromInt(0)), nullptr);
    // Neither a hidden image nor an inline frame answers with itself, even though the point is one
    // that a visible image of this size would answer.
    for (const char* id : { "h", "f" }) {
        FrameReplaced* frame = FrameReplaced::from(boxOf(id));
        ASSERT_TRUE(frame) << id;
        EXPECT_EQ(frame->hitTest(LayoutUnit::fromInt(1), LayoutUnit::fromInt(1)), nullptr) << id;
    }
}

TEST(ReplacedImagePixels, OnlyAFullyClearImageOfAtMost15PixelsIsSkipped)
{
    struct Case {
        unsigned width, height;
        bool oneVisiblePixel;
        bool skipped;
    };
    // The limit holds for each side separately, so 15x16 is kept although only its height is over.
    // A single visible pixel is enough to keep an image that is small enough.
    const Case cases[] = {
        { 15, 15, false, true },
        { 16, 16, false, false },
        { 15, 16, false, false },
        { 15, 15, true, false },
        { 1, 1, false, true },
    };
    for (const Case& c : cases) {
        auto* image = BufferedNativeImageDataImpl::create(c.width, c.height);
        // The buffer is cleared explicitly, so the check sees known pixels whatever create leaves
        // in them.
        memset(image->data(), 0, image->bufferSize());
        // The byte set is the fourth of the last row, and 1 is the smallest value that is not
        // clear. A check that stops before the last row, or tolerates nearly clear pixels, fails
        // here.
        if (c.oneVisiblePixel)
            image->data()[image->stride() * (c.height - 1) + 3] = 1;
        EXPECT_EQ(isInvisibleTinyImage(image), c.skipped) << c.width << "x" << c.height << " " << c.oneVisiblePixel;
    }
}

TEST(ReplacedSizeArithmetic, RatiosScaleIn64BitsAndDivideLast)
{
    struct Case {
        int32_t x, numerator, denominator, expected;
    };
    // All numbers are raw units of 1/64 px. In the second row 96000 * 128000 is 12288000000, too
    // large for 32 bits, and dividing by 192000 afterwards gives exactly 64000. Dividing first
    // would lose the fraction. A denominator of 0 gives 0, and results out of range stop at the
    // largest or smallest 32-bit value. The smallest is written as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        { 150 * 64, 200 * 64, 300 * 64, 100 * 64 },
        { 1500 * 64, 2000 * 64, 3000 * 64, 1000 * 64 },
        { 64, 5, 0, 0 },
        { 2147483647, 2147483647, 1, 2147483647 },
        { -2147483647, 2147483647, 1, -2147483647 - 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleByRatio(LayoutUnit::fromRaw(c.x), LayoutUnit::fromRaw(c.numerator), LayoutUnit::fromRaw(c.denominator))
                      .raw(),
            c.expected)
            << c.x << " " << c.numerator << "/" << c.denominator;
    }
    struct Dimension {
        const char* text;
        int32_t raw;
    };
    // An absent or empty attribute takes the default of 300 passed in below, whereas text without
    // a number gives 0. Leading space and trailing letters are passed over, so " 40px" is 40.
    // 33554430 is the last value converted as it stands; from 33554431 on the result is the
    // largest raw value, although 33554431 * 64 would still fit in 32 bits. -1 gives that largest
    // value too.
    const Dimension dimensions[] = {
        { nullptr, 300 * 64 },
        { "", 300 * 64 },
        { "abc", 0 },
        { " 40px", 40 * 64 },
        { "33554430", 33554430 * 64 },
        { "33554431", 2147483647 },
        { "-1", 2147483647 },
    };
    for (const Dimension& d : dimensions) {
        // A null pointer stands for the absent attribute, as opposed to an empty one. The failure
        // message replaces it with a word, since a null C string must not be streamed.
        String* text = d.text ? String::fromASCII(d.text) : nullptr;
        EXPECT_EQ(inlineFrameDimension(text, 300).raw(), d.raw) << (d.text ? d.text : "(absent)");
    }
}

} // namespace
