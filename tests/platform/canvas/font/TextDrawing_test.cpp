/*
 * Draws text through a Canvas onto small in-memory targets and judges the result by its pixels:
 * against stored expected images, or by counting inked pixels in a rectangle. A fixture supplies a
 * garbage-collected font selector, which turns a family, size and weight into the font that is set
 * on the canvas before text is filled or stroked. One shared scene combines decorated, shaped and
 * stroked text for two of the tests. The remaining tests cover text that must leave no ink, long
 * runs, huge glyphs, shadows and a font of plain boxes whose ink can be computed exactly.
 */
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"

#include "../CanvasTestSupport.h"
#include "platform/text/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

using namespace Quendril;
using VexaTest::TestCanvas;

namespace {

class TextDrawingTest : public ::testing::Test {
protected:
    // Runs once, before the first font is loaded: fontconfig reads FONTCONFIG_FILE when it
    // initialises, so setting it later would leave the machine's own fonts in use. The final 1
    // replaces a value inherited from the environment.
    static void SetUpTestSuite()
    {
        setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1);
        VexaTest::initializeCollectorForTests();
    }
    // The root is registered before the allocation, so a collection can never find the new
    // selector unreferenced.
    void SetUp() override
    {
        // The fixture lives in malloc'd memory: its pointer is a root.
        GC_add_roots(&selector, &selector + 1);
        selector = new FontSelector(
            new PlatformFontSelectorImplCairo("DejaVu Sans Mono"), new PlatformFontCache);
    }
    // Must name the same range as SetUp. gtest destroys the fixture after each test, and a range
    // left registered would have the collector scan freed memory.
    void TearDown() override { GC_remove_roots(&selector, &selector + 1); }
    // Passes the family as a list of one name. Weight 4 is the default here, and the tests pass 7
    // for the heavier face.
    FontImplCairo* font(const char* family, float size, uint8_t weight = 4, float spacing = 0)
    {
        String* name = String::fromUTF8(family);
        return selector->loadFont(&name, 1, 0, weight, 0, size, spacing);
    }
    static String* text(const std::u32string& characters)
    {
        return String::fromUTF32Units(characters);
    }

    FontSelector* selector { nullptr };
};

// Opaque pixels in the rectangle.
size_t inked(TestCanvas& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // The top byte of a pixel is its alpha, so faint antialiased edges up to 128 are left out. x1
    // and y1 are exclusive. On a canvas cleared to an opaque colour every pixel would count, so
    // such tests must look at colour instead.
    size_t count = 0;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x)
            count += (target.at(x, y) >> 24) > 128;
    }
    return count;
}

// Paints opaque white first, then one decorated run, one shaped run and one stroked run. The
// stroke comes last so that state left behind by the decorations would show in it.
void drawScene(Canvas& canvas, FontImplCairo* sans, FontImplCairo* bold)
{
    canvas.clear(Color(255, 255, 255, 255));
    canvas.setFont(sans);
    TextDecoration decoration;
    decoration.underline = true;
    decoration.lineThrough = true;
    decoration.underlineColor = Color(200, 0, 0, 255);
    decoration.lineThroughColor = Color(0, 0, 200, 255);
    canvas.setTextDecoration(decoration);
    canvas.setFillColor(Color(0, 0, 0, 255));
    String* latin = String::fromUTF8("Vexa text");
    // The last argument is the measured width of the text itself; the other calls in these tests
    // pass 0.
    canvas.fillText(latin, 2, 2, sans->textWidth(*latin).toFloat());
    // Without this the underline and line-through would carry over to the runs below.
    canvas.clearTextDecoration();
    // Shaped: Latin, Arabic and a Tifinagh letter from a fallback face.
    String* mixed = String::fromUTF32Units(std::u32string(U"ab \u0633\u0644\u0627\u0645 \u2D30"));
    canvas.setFillColor(Color(0, 120, 0, 255));
    canvas.fillText(mixed, 2, 24, 0);
    canvas.setFont(bold);
    canvas.setStrokeColor(Color(0, 0, 0, 255));
    canvas.strokeText(String::fromUTF8("Ok"), 80, 22, 0);
}

TEST_F(TextDrawingTest, DecoratedTextMatchesReviewedImages)
{
    // The target grows with the scale while the scene keeps its coordinates: at scale 2 it is 240
    // x 96 pixels for the same 120 x 48 layout.
    for (float scale : { 1.0f, 2.0f }) {
        TestCanvas target(
            static_cast<int32_t>(120 * scale), static_cast<int32_t>(48 * scale), scale);
        drawScene(*target.canvas, font("dejavu sans", 16), font("dejavu serif", 20, 7));
        target.finish();
        std::string name = scale == 1 ? "text-decorations" : "text-decorations-scale-2";
        EXPECT_TRUE(VexaTest::matchesExpectedImage(name, target.rendered(), 8)) << name;
    }
}

TEST_F(TextDrawingTest, WhatIsNotDrawnAndLongTexts)
{
    // One target serves all three cases that draw nothing, so these must come before the long
    // texts: the first visible glyph would spoil a later count of zero.
    TestCanvas target(300, 40);
    target.canvas->setFillColor(Color(0, 0, 0, 255));
    target.canvas->fillText(text(U"abc"), 0, 0, 0);
    EXPECT_EQ(inked(target, 0, 0, 300, 40), 0u) << "no font";
    target.canvas->setFont(font("dejavu sans", 0.9f));
    target.canvas->fillText(text(U"abc"), 0, 0, 0);
    EXPECT_EQ(inked(target, 0, 0, 300, 40), 0u) << "size below 1";
    // A usable font is set first, so the empty string alone accounts for the missing ink.
    target.canvas->setFont(font("dejavu sans", 12));
    target.canvas->fillText(text(U""), 0, 0, 0);
    EXPECT_EQ(inked(target, 0, 0, 300, 40), 0u);
    // More glyphs than one buffer of 128, simple and shaped.
    std::u32string many(200, U'i');
    target.canvas->fillText(text(many), 0, 0, 0);
    // Lam followed by alef normally joins into one ligature, so 300 characters may shape to about
    // 150 glyphs, which is still more than 128.
    std::u32string arabic;
    for (int i = 0; i < 150; ++i)
        arabic += U"\u0644\u0627";
    target.canvas->fillText(text(arabic), 0, 20, 0);
    // The two runs sit in separate rows, 0 to 15 and 20 to 39, so each is checked on its own at
    // the right end of the canvas.
    EXPECT_GT(inked(target, 250, 0, 300, 16), 0u);
    EXPECT_GT(inked(target, 250, 20, 300, 40), 0u);
}

// Bytes the C heap holds.
size_t heapInUse()
{
    // glibc serves large blocks by mmap and counts them in hblkhd, not in uordblks. Both are
    // needed, or a big bitmap would go unnoticed.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Glyphs far larger than the canvas draw (their outlines, within the clip)
// and leave no glyph-sized bitmaps behind in cairo's caches.
TEST_F(TextDrawingTest, HugeGlyphsAreFilledWithoutBitmaps)
{
    struct Case {
        float size;
        float scale;
    };
    // Both cases come to 3000 device pixels per em, once through the font size and once through
    // the canvas scale.
    for (Case c : { Case { 3000, 1 }, Case { 1500, 2 } }) {
        TestCanvas target(64, 64, c.scale);
        target.canvas->setFont(font("dejavu sans", c.size));
        target.canvas->setFillColor(Color(0, 0, 0, 255));
        // The left stem of the H covers the whole canvas.
        float x = -c.size / 10;
        float y = -c.size / 3;
        target.canvas->fillText(text(U"H"), x, y, 0);
        EXPECT_EQ(inked(target, 0, 0, 64, 64), 64u * 64u) << c.size;
        // Measured after the H has been drawn, so the cost of loading the font is not charged to
        // the letters that follow. Those letters leave out H, so each one is new to the caches.
        size_t before = heapInUse();
        target.canvas->fillText(text(U"ABCDEFGIJKLM"), x, y, 0);
        size_t after = heapInUse();
        // A 3000 x 3000 mask at one byte per pixel takes 9,000,000 bytes, more than the 8,388,608
        // allowed here. The comparison guards against a heap that shrank, where the unsigned
        // subtraction would wrap to a huge number.
        EXPECT_LT(after > before ? after - before : 0, size_t(8) << 20) << c.size;
    }
}

// Decorations leave the line width of later strokes alone.
TEST_F(TextDrawingTest, StrokeAfterDecoratedText)
{
    TestCanvas target(120, 48);
    drawScene(*target.canvas, font("dejavu sans", 16), font("dejavu serif", 20, 7));
    // The scene has an opaque white background, so alpha cannot reveal the stroke. The low byte is
    // 255 for white and 0 for black; the columns from 80 on are where "Ok" is stroked.
    size_t dark = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 80; x < 120; ++x)
            dark += (target.at(x, y) & 0xFF) < 100;
    EXPECT_GT(dark, 10u);
}

TEST_F(TextDrawingTest, StrokedText)
{
    for (uint8_t weight : { uint8_t(4), uint8_t(7) }) {
        TestCanvas target(60, 40);
        target.canvas->setFont(font("dejavu serif", 20, weight));
        target.canvas->setStrokeColor(Color(0, 0, 0, 255));
        // Filling fallback and Arabic glyphs first checks that the stroke after them still draws
        // with the font that was set.
        target.canvas->fillText(text(U"\u2D30 \u0633"), 2, 2, 0);
        target.canvas->strokeText(text(U"Ok"), 30, 2, 0);
        // The cast prints the weight as a number; a uint8_t would be streamed as a character.
        EXPECT_GT(inked(target, 30, 0, 60, 40), 20u) << int(weight);
    }
}

TEST_F(TextDrawingTest, TextShadows)
{
    for (float blur : { 0.0f, 3.0f }) {
        TestCanvas target(80, 60);
        target.canvas->setFont(font("dejavu sans", 16));
        target.canvas->setShadowColor(Color(0, 0, 255, 255));
        target.canvas->setShadowOffsetY(30);
        target.canvas->setShadowBlur(blur);
        target.canvas->setFillColor(Color(0, 0, 0, 255));
        target.canvas->fillText(text(U"HHH"), 2, 2, 0);
        // Black text and untouched pixels both have 0 in the low byte, so a value above 0 comes
        // from the blue shadow. Counting any value above 0 also catches the pale pixels of the
        // blurred case.
        size_t shadow = 0;
        for (int32_t y = 30; y < 60; ++y) {
            for (int32_t x = 0; x < 80; ++x)
                shadow += (target.at(x, y) & 0xFF) > 0;
        }
        EXPECT_GT(shadow, 20u) << blur;
        EXPECT_GT(inked(target, 0, 0, 80, 25), 20u) << blur;
    }
}

} // namespace

// The box test font: every visible glyph fills its em square, the spaces
// (U+0020, U+00A0) ink nothing; at 10 px each character is 10 x 10.
TEST_F(TextDrawingTest, BoxFontInksWholeEmSquares)
{
    FontImplCairo* box = font("Vexa Box", 10);
    struct Case {
        std::u32string text;
        size_t inkedSquares;
    };
    const Case cases[] = {
        { U"a", 1 },
        { U"a b", 2 },
        { U"x\u00A0y", 2 },
        { U"\u2010\u201C\u05D0\u0627\u4E2D", 5 },
    };
    for (const Case& c : cases) {
        TestCanvas target(100, 30);
        target.canvas->setFont(box);
        target.canvas->setFillColor(Color(0, 0, 0, 255));
        target.canvas->fillText(text(c.text), 5, 10, 0);
        // For "a b" this expects 2 squares of 100 pixels, 200 in all, while the width below is 30
        // because the space still advances.
        EXPECT_EQ(inked(target, 0, 0, 100, 30), c.inkedSquares * 100) << c.text.size();
        EXPECT_EQ(box->textWidth(*text(c.text)).toFloat(), 10.0f * c.text.size());
    }
}

// A fractional size is measured and drawn at the same whole size: each box
// glyph inks exactly the square its advance gives it, with no gap.
TEST_F(TextDrawingTest, FractionalSizesDrawAtTheirMeasuredSize)
{
    struct Case {
        float size;
        int32_t square;
    };
    // Halves round up: 10.4 becomes 10 and 10.5 becomes 11. For 10.5, three glyphs must measure 33
    // and ink 3 * 11 * 11 = 363 pixels.
    const Case cases[] = { { 10.4f, 10 }, { 10.5f, 11 }, { 12.8f, 13 }, { 13.0f, 13 } };
    for (const Case& c : cases) {
        FontImplCairo* box = font("Vexa Box", c.size);
        String* abc = text(U"abc");
        EXPECT_EQ(box->textWidth(*abc).toFloat(), 3.0f * c.square) << c.size;
        TestCanvas target(100, 30);
        target.canvas->setFont(box);
        target.canvas->setFillColor(Color(0, 0, 0, 255));
        target.canvas->fillText(abc, 5, 5, 0);
        EXPECT_EQ(inked(target, 0, 0, 100, 30), size_t(3 * c.square * c.square)) << c.size;
    }
}
