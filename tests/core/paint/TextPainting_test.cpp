// Line boxes, inline boxes and text boxes built by hand (geometry set
// directly) inside blocks with real styles, painted in the box test font,
// where every character is a 10 px square cell.
#include "core/style/StyleResolverTestSupport.h"
#include "platform/canvas/CanvasTestSupport.h"

#include "core/dom/Element.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/paint/PaintingContext.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

using namespace Quendril;

namespace {

// The box font is found only through the tests' font configuration, which
// fontconfig reads once, on the first font lookup of the process: it is
// set before any test of this program runs.
[[maybe_unused]] const bool testFontConfigurationSet = setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1) == 0;

class TextPaintingTest : public StyleTest::ResolverFixture {
protected:
    void SetUp() override
    {
        ResolverFixture::SetUp();
        GC_add_roots(&selector, &font + 1);
        selector = new FontSelector(new PlatformFontSelectorImplCairo("DejaVu Sans Mono"), new PlatformFontCache);
        font = load("Vexa Box");
        html = add(document(), "html");
        body = add(html, "body");
    }
    void TearDown() override
    {
        GC_remove_roots(&selector, &font + 1);
        ResolverFixture::TearDown();
    }

    // A block for a new element of the style under parent, its style in the
    // box font, sized width x 10 px, holding one line.
    FrameBlockBox* block(const char* style, float width, Element* parent = nullptr)
    {
        Element* element = add(parent ? parent : body, "div", { { "style", style } });
        resolver()->resolveDOMStyle(document(), true);
        // Every style in the box font (the pass makes them all again).
        for (Node* node = html; node; node = node->traverseNext(html)) {
            if (node->isElement() && node->computedStyle())
                node->computedStyle()->setFont(font);
        }
        auto* made = new FrameBlockBox(element, nullptr);
        made->setWidth(LayoutUnit::fromFloat(width));
        made->setHeight(LayoutUnit::fromFloat(10));
        auto* line = new LineBox(*made);
        line->setWidth(made->width());
        line->setHeight(made->height());
        made->appendLineBox(line);
        return made;
    }
    static LineBox& lineOf(FrameBlockBox* box) { return *box->lineBoxAt(0); }
    // A run of the block's text at x on its line, width wide.
    static InlineTextBox* text(FrameBlockBox* box, const char* characters, float x, float width = -1)
    {
        String* string = String::fromUTF8(characters);
        auto* run = new InlineTextBox(*box, string, 0, string->length(), false);
        run->setX(LayoutUnit::fromFloat(x));
        run->setWidth(LayoutUnit::fromFloat(width < 0 ? 10.0f * string->length() : width));
        run->setHeight(LayoutUnit::fromFloat(10));
        lineOf(box).appendChild(run);
        return run;
    }
    // The block's flags, then the block in the four stages at (x, y).
    static void paint(VexaTest::TestCanvas& target, FrameBlockBox* box, float x = 0, float y = 0)
    {
        box->establishesStackingContextIfNeedsAndComputingPaintingFlags();
        target.canvas->save();
        target.canvas->translate(x, y);
        for (int32_t stage = PaintingContext::BlockLevelBoxes; stage <= PaintingContext::InlineContent; ++stage) {
            PaintingContext context { *target.canvas, stage };
            box->paintContent(context);
        }
        target.canvas->restore();
        EXPECT_EQ(target.canvas->stateDepth(), 1u) << "saves and restores are balanced";
    }
    static bool painted(VexaTest::TestCanvas& target, int x, int y) { return (target.at(x, y) >> 24) != 0; }
    // Pixels that differ between two canvases inside [x0, x1).
    static int differences(VexaTest::TestCanvas& a, VexaTest::TestCanvas& b, int x0, int x1)
    {
        int count = 0;
        for (int y = 0; y < a.height; ++y) {
            for (int x = x0; x < x1; ++x)
                count += a.at(x, y) != b.at(x, y);
        }
        return count;
    }

    FontImplCairo* load(const char* name)
    {
        String* family = String::fromUTF8(name);
        return selector->loadFont(&family, 1, 0, 4, 0, 10, 0);
    }

    FontSelector* selector { nullptr };
    // The font of every style (the box font unless a test needs a face
    // with decoration metrics).
    FontImplCairo* font { nullptr };
    Element* html { nullptr };
    Element* body { nullptr };
};

TEST_F(TextPaintingTest, TextPaintsItsCellsInItsColour)
{
    VexaTest::TestCanvas target(60, 20);
    FrameBlockBox* box = block("color: rgb(0, 0, 255)", 60);
    text(box, "ab", 20);
    paint(target, box);
    EXPECT_FALSE(painted(target, 15, 5));
    EXPECT_EQ(target.at(25, 5), 0xff0000ffu);
    EXPECT_EQ(target.at(35, 5), 0xff0000ffu);
    EXPECT_FALSE(painted(target, 45, 5));

    VexaTest::TestCanvas hidden(60, 20);
    FrameBlockBox* invisible = block("visibility: hidden", 60);
    text(invisible, "ab", 0);
    paint(hidden, invisible);
    EXPECT_FALSE(painted(hidden, 5, 5));
}

TEST_F(TextPaintingTest, DecorationsReachTextButNotInlineBlocks)
{
    // The same line with and without an underline on the block: the block's
    // own text changes, the text inside an inline block on the line does
    // not. (The box font has no underline metrics.)
    font = load("DejaVu Sans Mono");
    VexaTest::TestCanvas canvases[2] = { { 100, 20 }, { 100, 20 } };
    VexaTest::TestCanvas blank(100, 20);
    for (int underlined = 0; underlined < 2; ++underlined) {
        FrameBlockBox* outer = block(underlined ? "text-decoration: underline" : "", 100);
        text(outer, "ab", 0);
        FrameBlockBox* inner = block("display: inline-block", 20, outer->node()->isElement()
                ? static_cast<Element*>(outer->node()) : nullptr);
        text(inner, "cd", 0);
        inner->setX(LayoutUnit::fromFloat(50));
        lineOf(outer).appendChild(inner);
        paint(canvases[underlined], outer);
        EXPECT_GT(differences(canvases[underlined], blank, 50, 70), 0) << "the inline block's text paints";
    }
    EXPECT_GT(differences(canvases[0], canvases[1], 0, 20), 0);
    EXPECT_EQ(differences(canvases[0], canvases[1], 50, 70), 0);
}

TEST_F(TextPaintingTest, FloatsOnALinePaintUnderItsText)
{
    // The float paints in the float stage, before any line content.
    VexaTest::TestCanvas target(40, 20);
    FrameBlockBox* box = block("color: rgb(0, 0, 255)", 40);
    text(box, "ab", 0);
    FrameBlockBox* floating = block("float: left; background: rgb(255, 0, 0)", 10,
        static_cast<Element*>(box->node()));
    lineOf(box).appendChild(floating);
    paint(target, box);
    EXPECT_EQ(target.at(5, 5), 0xff0000ffu);
    EXPECT_EQ(target.at(15, 5), 0xff0000ffu);
    for (Frame* marked : { static_cast<Frame*>(floating), static_cast<Frame*>(box) })
        EXPECT_TRUE(marked->hasFlag(Frame::ContainsFloat));
    EXPECT_TRUE(lineOf(box).hasFlag(Frame::HasInlineStage1Content));
}

TEST_F(TextPaintingTest, CutRunsPaintTheirShownTextAndMarker)
{
    // A 160 px run cut to 100 px: the shown text and the marker; with the
    // marker first the painted text ends where the whole run ended.
    const struct {
        bool markerAtEnd;
        LayoutUnit overflow;
        int paintedFrom;
        int paintedTo;
    } cases[] = {
        { true, LayoutUnit::fromInt(60), 0, 100 },
        { false, LayoutUnit::fromInt(60), 60, 160 },
        // Not even the marker fits: nothing is painted.
        { true, LayoutUnit::fromInt(155), 0, 0 },
    };
    for (const auto& entry : cases) {
        VexaTest::TestCanvas target(170, 20);
        FrameBlockBox* box = block("color: rgb(0, 0, 255)", 170);
        InlineTextBox* run = text(box, "abcdefghijklmnop", 0);
        run->truncateWithMarker(font, String::fromCodePoint(0x2026), entry.markerAtEnd, entry.overflow);
        paint(target, box);
        for (int x = 5; x < 170; x += 10) {
            bool inside = x >= entry.paintedFrom && x < entry.paintedTo;
            EXPECT_EQ(painted(target, x, 5), inside) << entry.markerAtEnd << " at " << x;
        }
    }
}

TEST_F(TextPaintingTest, TextShadowsPaintTheLastFirst)
{
    VexaTest::TestCanvas target(40, 40);
    FrameBlockBox* box = block("color: rgb(0, 0, 255); text-shadow: 0 20px rgb(255, 0, 0), 0 20px rgb(0, 255, 0)", 40);
    text(box, "a", 0);
    paint(target, box);
    EXPECT_EQ(target.at(5, 5), 0xff0000ffu);
    EXPECT_EQ(target.at(5, 25), 0xffff0000u) << "the first shadow lies on top";
}

TEST_F(TextPaintingTest, AShadowOfAHugeRunStaysInsideTheClip)
{
    // A blurred shadow of a run 3 * 10^7 px wide makes an image only as
    // large as the canvas plus the blur's reach, and still shows.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VexaTest::TestCanvas target(200, 60);
            FrameBlockBox* box = block("text-shadow: 0 20px 4px black", 30000000);
            text(box, "abc", 0, 30000000);
            paint(target, box);
            if (!painted(target, 15, 25))
                _exit(2);
            struct rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            _exit(usage.ru_maxrss / 1024 < 200 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
