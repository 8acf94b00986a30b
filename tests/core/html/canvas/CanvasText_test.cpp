// The 2D context's text placement: alignment, baselines, directions and
// the maximum width (text other than plain left-to-right text is laid out
// first, and its runs are reordered for their directions), and the font
// made again when the document's fonts change.
#include "CanvasContextFixture.h"

#include "core/html/canvas/TextMetrics.h"
#include "core/style/DocumentFontFaces.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/font/Font.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class CanvasTextTest : public VexaTest::CanvasContextFixture {
protected:
    // The inked columns and rows of the canvas: the smallest rectangle
    // holding every pixel with alpha above half, as {left, top, right,
    // bottom} (right and bottom exclusive); all 0 when nothing is inked.
    static std::vector<int> inkedBox(CanvasRenderingContext2D* context, int width, int height)
    {
        int left = width, top = height, right = 0, bottom = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((pixelAt(context, x, y) >> 24) <= 0x80)
                    continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
        return right ? std::vector<int> { left, top, right, bottom } : std::vector<int> { 0, 0, 0, 0 };
    }

    // Every surface pixel of the canvas.
    static std::vector<uint32_t> allPixels(CanvasRenderingContext2D* context, int width, int height)
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels.push_back(pixelAt(context, x, y));
        }
        return pixels;
    }
};

// With the box font every glyph inks its em square, from 8 px above the
// baseline to 2 px below at 10 px: "AB" is a 20 x 10 block.
TEST_F(CanvasTextTest, TextIsAlignedAndPlacedOnItsBaselineInEitherDirection)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(100, 30);
        const char* const hebrew = "\xd7\x90\xd7\x91"; // two Hebrew letters
        struct Case {
            const char* text;
            const char* align;
            const char* baseline;
            const char* direction;
            float x, y;
            float maxWidth; // 0: none
            std::vector<int> box;
        };
        const Case cases[] = {
            { "AB", "start", "alphabetic", "ltr", 10, 15, 0, { 10, 7, 30, 17 } },
            { "AB", "left", "alphabetic", "rtl", 10, 15, 0, { 10, 7, 30, 17 } },
            { "AB", "right", "alphabetic", "ltr", 50, 15, 0, { 30, 7, 50, 17 } },
            { "AB", "end", "alphabetic", "ltr", 50, 15, 0, { 30, 7, 50, 17 } },
            { "AB", "center", "alphabetic", "ltr", 50, 15, 0, { 40, 7, 60, 17 } },
            // Right to left, start is the right side.
            { "AB", "start", "alphabetic", "rtl", 50, 15, 0, { 30, 7, 50, 17 } },
            { "AB", "end", "alphabetic", "rtl", 50, 15, 0, { 50, 7, 70, 17 } },
            { "AB", "right", "alphabetic", "rtl", 50, 15, 0, { 30, 7, 50, 17 } },
            { "AB", "center", "alphabetic", "rtl", 50, 15, 0, { 40, 7, 60, 17 } },
            { hebrew, "start", "alphabetic", "ltr", 10, 15, 0, { 10, 7, 30, 17 } },
            { hebrew, "start", "alphabetic", "rtl", 50, 15, 0, { 30, 7, 50, 17 } },
            // Baselines: the top of the em at y, its bottom at y, its middle.
            { "AB", "start", "top", "ltr", 10, 5, 0, { 10, 5, 30, 15 } },
            { "AB", "start", "bottom", "ltr", 10, 15, 0, { 10, 5, 30, 15 } },
            { "AB", "start", "middle", "ltr", 10, 10, 0, { 10, 5, 30, 15 } },
            { "AB", "right", "top", "rtl", 50, 5, 0, { 30, 5, 50, 15 } },
            // Squeezed to half its width, aligned by the squeezed width.
            { "AB", "left", "alphabetic", "ltr", 10, 15, 10, { 10, 7, 20, 17 } },
            { "AB", "right", "alphabetic", "ltr", 50, 15, 10, { 40, 7, 50, 17 } },
            { "AB", "center", "alphabetic", "ltr", 50, 15, 10, { 45, 7, 55, 17 } },
            { "AB", "start", "alphabetic", "rtl", 50, 15, 10, { 40, 7, 50, 17 } },
            // Wide enough: drawn as it is.
            { "AB", "right", "alphabetic", "ltr", 50, 15, 40, { 30, 7, 50, 17 } },
            // Tabs and line breaks stay on the line as spaces.
            { "A\nB", "right", "alphabetic", "ltr", 50, 15, 0, { 20, 7, 50, 17 } },
        };
        for (const Case& test : cases) {
            c->clearRect(0, 0, 100, 30);
            c->setFont(str("10px 'Vexa Box'"));
            c->setTextAlign(str(test.align));
            c->setTextBaseline(str(test.baseline));
            c->setDirection(str(test.direction));
            if (test.maxWidth > 0)
                c->fillText(str(test.text), test.x, test.y, test.maxWidth);
            else
                c->fillText(str(test.text), test.x, test.y);
            EXPECT_EQ(inkedBox(c, 100, 30), test.box)
                << test.text << " " << test.align << " " << test.baseline << " " << test.direction << " "
                << test.maxWidth;
        }

        // Stroked text takes the same place.
        c->clearRect(0, 0, 100, 30);
        c->setTextAlign(str("center"));
        c->setTextBaseline(str("top"));
        c->setDirection(str("ltr"));
        c->strokeText(str("AB"), 50, 5);
        std::vector<int> stroked = inkedBox(c, 100, 30);
        EXPECT_LE(std::abs(stroked[0] - 40), 1);
        EXPECT_LE(std::abs(stroked[2] - 60), 1);
    });
}

// The two directions of a text come out in visual order: in a
// right-to-left paragraph a left-to-right word that comes first stands at
// the right. Each case is compared with its runs drawn one by one.
TEST_F(CanvasTextTest, RunsOfEitherDirectionAreReordered)
{
    onEngineThread([&] {
        document = showPage("<canvas id=a width=80 height=20></canvas><canvas id=b width=80 height=20></canvas>");
        auto* whole = static_cast<CanvasRenderingContext2D*>(
            static_cast<HTMLCanvasElement*>(byId(document, "a"))->getContext(str("2d")));
        auto* pieces = static_cast<CanvasRenderingContext2D*>(
            static_cast<HTMLCanvasElement*>(byId(document, "b"))->getContext(str("2d")));
        const char* const latin = "ab";
        const char* const hebrew = "\xd7\x90\xd7\x91";
        for (CanvasRenderingContext2D* c : { whole, pieces })
            c->setFont(str("14px sans-serif"));
        float latinWidth = static_cast<float>(whole->measureText(str(latin))->width());
        float hebrewWidth = static_cast<float>(whole->measureText(str(hebrew))->width());
        ASSERT_GT(latinWidth, 0);
        ASSERT_GT(hebrewWidth, 0);

        struct Case {
            const char* direction;
            // Which run stands at the left.
            bool latinFirst;
        };
        for (const Case& test : { Case { "ltr", true }, Case { "rtl", false } }) {
            whole->clearRect(0, 0, 80, 20);
            pieces->clearRect(0, 0, 80, 20);
            whole->setDirection(str(test.direction));
            whole->setTextAlign(str("left"));
            whole->fillText(str((std::string(latin) + hebrew).c_str()), 4, 15);
            pieces->setTextAlign(str("left"));
            pieces->fillText(str(latin), test.latinFirst ? 4 : 4 + hebrewWidth, 15);
            pieces->fillText(str(hebrew), test.latinFirst ? 4 + latinWidth : 4, 15);
            std::vector<uint32_t> expected = allPixels(pieces, 80, 20);
            std::vector<uint32_t> actual = allPixels(whole, 80, 20);
            size_t differing = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                int a = static_cast<int>(actual[i] >> 24), e = static_cast<int>(expected[i] >> 24);
                differing += std::abs(a - e) > 8;
            }
            EXPECT_EQ(differing, 0u) << test.direction;
            EXPECT_NE(inkedBox(whole, 80, 20)[2], 0) << test.direction;
        }
    });
}

TEST_F(CanvasTextTest, TheFontIsMadeAgainWhenTheDocumentsFontsChange)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(20, 20);
        c->setFont(str("12px serif"));
        CanvasCairo* canvas = c->cairoCanvas();
        DocumentFontFaces* fonts = document->fontFaces();
        EXPECT_EQ(canvas->fontVersion(), fonts->version());

        // The font text is read again when the fonts changed, by each of
        // the three calls; without a change the font stays.
        struct Call {
            const char* name;
            std::function<void()> run;
        };
        const Call calls[] = {
            { "measureText", [&] { c->measureText(str("a")); } },
            { "fillText", [&] { c->fillText(str("a"), 0, 10); } },
            { "strokeText", [&] { c->strokeText(str("a"), 0, 10); } },
        };
        float size = 14;
        for (const Call& call : calls) {
            canvas->setFontString(str((std::to_string(static_cast<int>(size)) + "px serif").c_str()));
            call.run();
            EXPECT_FLOAT_EQ(canvas->font()->size, size - 2) << call.name;
            fonts->fontsChanged();
            call.run();
            EXPECT_EQ(canvas->fontVersion(), fonts->version()) << call.name;
            ASSERT_NE(canvas->font(), nullptr) << call.name;
            EXPECT_FLOAT_EQ(canvas->font()->size, size) << call.name;
            size += 2;
        }
    });
}

} // namespace
