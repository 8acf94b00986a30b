// The 2D context's state attributes, transforms, paths and Path2D, text
// settings and measuring, and the canvas element's contexts and sizes.
#include "CanvasContextFixture.h"

#include "core/html/canvas/CanvasGradient.h"
#include "core/html/canvas/CanvasPath.h"
#include "core/html/canvas/Path2D.h"
#include "core/html/canvas/TextMetrics.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/font/Font.h"
#include "platform/canvas/font/FontSelector.h"
#include "support/LogCapture.h"

#include <cmath>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// Checks the 2D context by setting attributes, building paths and drawing, then reading the
// results back through getters, hit tests and pixelAt. Each test runs its whole body in a single
// onEngineThread call on a page of its own, built by makeContext or, where several canvases or
// special markup are needed, by showPage. Within a body the steps share one context and build on
// each other, so a value set early often decides what a later line expects. Moving or removing a
// step can therefore change expectations further down.
class CanvasContextStateTest : public VexaTest::CanvasContextFixture {
};

// A null String becomes "(null)", so a missing value shows up as a readable mismatch in EXPECT_EQ
// rather than as a null dereference.
std::string text(String* value) { return value ? value->toUTF8String() : std::string("(null)"); }

// The pattern throughout is to set a valid value, follow it with invalid ones, and expect the
// getter to return the valid one still. Where no valid value came first, the default is what must
// survive.
TEST_F(CanvasContextStateTest, AttributesKeepTheLastValidValue)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(10, 10);
        c->setGlobalAlpha(0.5);
        // 2 lies above the range 0 to 1 and NaN is no number, so both leave 0.5 in place. The 0
        // set afterwards is the edge of the range and is accepted.
        c->setGlobalAlpha(2);
        c->setGlobalAlpha(NAN);
        EXPECT_DOUBLE_EQ(c->globalAlpha(), 0.5);
        c->setGlobalAlpha(0);
        EXPECT_DOUBLE_EQ(c->globalAlpha(), 0);

        c->setGlobalCompositeOperation(str("multiply"));
        EXPECT_EQ(text(c->globalCompositeOperation()), "multiply");
        // Operator names are matched with their case, so "XOR" leaves "multiply" standing while
        // "xor" replaces it.
        c->setGlobalCompositeOperation(str("XOR"));
        EXPECT_EQ(text(c->globalCompositeOperation()), "multiply");
        c->setGlobalCompositeOperation(str("xor"));
        EXPECT_EQ(text(c->globalCompositeOperation()), "xor");

        // Colours read back in hexadecimal when opaque; text that is no
        // colour, and currentcolor (which has no colour here), are ignored.
        struct Case {
            const char* set;
            const char* read;
        };
        // The rows run in order on one context, so an ignored value reads back what the last
        // accepted row set: rows three to five all give the blue of row two. The last row shows
        // that surrounding spaces and upper case are accepted for colours, unlike for the
        // keywords.
        const Case colours[] = {
            { "red", "#ff0000" },
            { "rgba(0, 0, 255, 0.5)", "rgba(0, 0, 255, 0.5)" },
            { "not a colour", "rgba(0, 0, 255, 0.5)" },
            { "currentcolor", "rgba(0, 0, 255, 0.5)" },
            { "currentColor", "rgba(0, 0, 255, 0.5)" },
            { "  LIME ", "#00ff00" },
        };
        for (const Case& test : colours) {
            c->setFillStyle(CanvasStyleValue::fromText(str(test.set)));
            EXPECT_EQ(text(c->fillStyle().text), test.read) << test.set;
        }
        // A gradient reads back as the same object, so the pointers are compared and not a text
        // form.
        CanvasGradient* gradient = c->createLinearGradient(0, 0, 10, 0);
        c->setStrokeStyle(CanvasStyleValue::fromGradient(gradient));
        EXPECT_EQ(c->strokeStyle().gradient, gradient);

        c->setLineWidth(3);
        // The rejected 0 leaves the width at 3. The miter limit and shadow blur were given nothing
        // valid before their -1, so they show their defaults, 10 and 0.
        c->setLineWidth(0);
        c->setMiterLimit(-1);
        c->setShadowBlur(-1);
        EXPECT_DOUBLE_EQ(c->lineWidth(), 3);
        EXPECT_DOUBLE_EQ(c->miterLimit(), 10);
        EXPECT_DOUBLE_EQ(c->shadowBlur(), 0);
        c->setLineCap(str("Round"));
        EXPECT_EQ(text(c->lineCap()), "butt");
        c->setLineJoin(str("bevel"));
        EXPECT_EQ(text(c->lineJoin()), "bevel");

        // A list with an odd number of entries is repeated once to make dashes and gaps pair up:
        // three entries become six.
        c->setLineDash({ 5, 10, 15 });
        EXPECT_EQ(c->getLineDash(), (std::vector<double> { 5, 10, 15, 5, 10, 15 }));
        // One negative or infinite entry rejects the whole list, including its valid 1, so the six
        // entries from before remain.
        c->setLineDash({ 1, -1 });
        c->setLineDash({ 1, INFINITY });
        EXPECT_EQ(c->getLineDash().size(), 6u);

        c->setImageSmoothingQuality(str("high"));
        c->setImageSmoothingQuality(str("best"));
        EXPECT_EQ(text(c->imageSmoothingQuality()), "high");

        // save and restore bring the state back.
        c->save();
        // The 9 belongs to the state pushed by save, so restore drops it and the 3 set earlier
        // returns.
        c->setLineWidth(9);
        c->restore();
        EXPECT_DOUBLE_EQ(c->lineWidth(), 3);
    });
}

TEST_F(CanvasContextStateTest, RectanglesFollowTheirSizeRules)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(20, 20);
        c->setFillStyle(CanvasStyleValue::fromText(str("#000000")));
        c->fillRect(2, 2, 10, 0);
        EXPECT_EQ(pixelAt(c, 2, 2), 0u) << "a zero height fills nothing";
        c->setStrokeStyle(CanvasStyleValue::fromText(str("#0000ff")));
        c->setLineWidth(2);
        // The line is 2 wide and centred on y = 10, so it covers rows 9 and 10 from x = 2 to 12.
        // Pixel (5, 10) is fully covered and reads as opaque blue with no blending at the edge.
        c->strokeRect(2, 10, 10, 0);
        EXPECT_EQ(pixelAt(c, 5, 10), 0xff0000ffu) << "a zero height strokes a line";

        // The copy operator clears everything before fillRect draws.
        c->setGlobalCompositeOperation(str("copy"));
        // The blue line at (5, 10) lies outside this 2 x 2 rectangle, so its disappearance shows
        // that the clearing reaches beyond the filled area.
        c->fillRect(15, 15, 2, 2);
        EXPECT_EQ(pixelAt(c, 5, 10), 0u);
        EXPECT_EQ(pixelAt(c, 15, 15), 0xff000000u);
    });
}

TEST_F(CanvasContextStateTest, ASingularTransformStopsDrawingUntilReplaced)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(20, 20);
        c->setFillStyle(CanvasStyleValue::fromText(str("#000000")));
        c->translate(5, 5);
        // A zero scale leaves a matrix that cannot be inverted. Had it been ignored, the 4 x 4
        // fill would cover 5 to 9 on both axes, which is why (6, 6) is the pixel checked.
        c->scale(0, 0);
        c->fillRect(0, 0, 4, 4);
        c->translate(1, 1);
        EXPECT_EQ(pixelAt(c, 6, 6), 0u);
        // transform applies on top of the matrix before the singular one.
        c->transform(1, 0, 0, 1, 0, 0);
        // The fill lands at (5, 5), so the matrix is the one from translate(5, 5). The
        // translate(1, 1) made while the matrix was singular left no trace, or the square would be
        // at (6, 6).
        c->fillRect(0, 0, 1, 1);
        EXPECT_EQ(pixelAt(c, 5, 5), 0xff000000u);
        c->resetTransform();
        c->translate(10, 10);
        c->beginPath();
        c->rect(0, 0, 5, 5);
        // The rectangle was added as 10 to 15 on both axes. If this later translate moved it, it
        // would span 13 to 18 and cover (16, 16), which must stay empty.
        c->translate(3, 3);
        c->fill();
        // Points stay where the transform in force when they were added put them.
        EXPECT_EQ(pixelAt(c, 10, 10), 0xff000000u);
        EXPECT_EQ(pixelAt(c, 16, 16), 0u);
        SkMatrix matrix = c->currentTransform();
        // The matrix itself does add up both calls, 10 + 3, even though the path ignored the
        // second.
        EXPECT_FLOAT_EQ(matrix.getTranslateX(), 13);
    });
}

TEST_F(CanvasContextStateTest, PathsCheckTheirArgumentsAndHitTest)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(40, 40);
        std::string message;
        // Errors arrive as a thrown DOMException pointer. The message starts out empty, so a call
        // that does not throw fails the comparison below.
        try {
            c->arc(0, 0, -1, 0, 1, false);
        } catch (DOMException* exception) {
            message = text(exception->message());
        }
        EXPECT_EQ(message, "Radius must not be negative.");
        // A NaN argument makes the call return before the radius is looked at. The same -1 throws
        // above, and here nothing would catch it.
        c->arc(NAN, 0, -1, 0, 1, false);

        // Two nested squares: the even-odd rule leaves a hole.
        c->beginPath();
        c->rect(0, 0, 30, 30);
        c->rect(10, 10, 10, 10);
        // Both squares run in the same direction, so (15, 15) has a winding number of 2 and is
        // inside under the default nonzero rule. The even-odd rule counts two crossings and puts
        // it outside.
        EXPECT_TRUE(c->isPointInPath(15, 15));
        EXPECT_FALSE(c->isPointInPath(15, 15, str("evenodd")));
        EXPECT_FALSE(c->isPointInPath(NAN, 15));
        // A width of 4 reaches 2 to each side of an edge. The outer edge at x = 30 covers 28 to 32
        // and the inner one at x = 20 covers 18 to 22, so 31 is on the stroke and 25 falls between
        // the two.
        c->setLineWidth(4);
        EXPECT_TRUE(c->isPointInStroke(31, 15));
        EXPECT_FALSE(c->isPointInStroke(25, 15));

        // Path data text, a copy through a matrix, and rounded rectangles.
        auto* data = new Path2D(document->executionContext(), str("M 2 2 h 10 v 10 H 2 z m 20 0 l 4 0 a 4 4 0 0 1 0 8"));
        // The first subpath is the square from 2 to 12. After z the current point is back at (2,
        // 2), so the relative move starts the second shape at (22, 2), leaving (14, 7) in the gap.
        EXPECT_TRUE(c->isPointInPath(data, 7, 7));
        EXPECT_FALSE(c->isPointInPath(data, 14, 7));
        auto* moved = new Path2D(document->executionContext());
        SkMatrix shift = SkMatrix::MakeTrans(20, 20);
        // The matrix applies to the points being added, so the square now spans 22 to 32. The
        // point (7, 7) becomes (27, 27) and the old place is empty.
        moved->addPath(data, &shift);
        EXPECT_TRUE(c->isPointInPath(moved, 27, 27));
        EXPECT_FALSE(c->isPointInPath(moved, 7, 7));
        // X is no path command, so parsing stops there. The triangle (1, 1), (9, 1), (9, 9)
        // remains, is closed implicitly for the hit test and contains (8, 3).
        auto* broken = new Path2D(document->executionContext(), str("M 1 1 L 9 1 L 9 9 X 0 0"));
        EXPECT_TRUE(c->isPointInPath(broken, 8, 3)) << "segments before the error stay";
        auto* rounded = new Path2D(document->executionContext());
        // A single radius serves all four corners. The point (0.5, 0.5) is about 10.6 from the
        // corner's centre (8, 8), more than the radius of 8, while (10, 0.5) sits under the
        // straight part of the top edge.
        rounded->roundRect(0, 0, 20, 20, { 8 });
        EXPECT_FALSE(c->isPointInPath(rounded, 0.5f, 0.5f));
        EXPECT_TRUE(c->isPointInPath(rounded, 10, 0.5f));

        c->setFillStyle(CanvasStyleValue::fromText(str("#00ff00")));
        c->fill(data);
        EXPECT_EQ(pixelAt(c, 7, 7), 0xff00ff00u);
    });
}

TEST_F(CanvasContextStateTest, ConicGradientsSweepAroundTheirCentre)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(40, 40);
        CanvasGradient* gradient = c->createConicGradient(0, 20, 20);
        gradient->addColorStop(0, str("#ff0000"));
        // Two stops at the same offset make a hard edge instead of a blend: red fills the first
        // half turn and blue the second. Straight down is a quarter turn, 0.25, and straight up is
        // 0.75, both far from the edges.
        gradient->addColorStop(0.5, str("#ff0000"));
        gradient->addColorStop(0.5, str("#0000ff"));
        gradient->addColorStop(1, str("#0000ff"));
        c->setFillStyle(CanvasStyleValue::fromGradient(gradient));
        c->fillRect(0, 0, 40, 40);
        // Clockwise from the x axis: the lower half first, then the upper.
        EXPECT_EQ(pixelAt(c, 20, 35), 0xffff0000u);
        EXPECT_EQ(pixelAt(c, 20, 5), 0xff0000ffu);
    });
}

TEST_F(CanvasContextStateTest, TextUsesTheCanvasFont)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(40, 20);
        EXPECT_EQ(text(c->font()), "10px sans-serif");
        Font* font = c->cairoCanvas()->font();
        ASSERT_NE(font, nullptr);
        double sum = 0;
        for (const char* letter : { "a", "b", "c" })
            sum += font->textWidth(*str(letter)).toFloat();
        // The three letters were measured singly with the context's own font, so the sum matches
        // as long as no kerning joins them. The tolerance covers rounding of the single widths.
        TextMetrics* metrics = c->measureText(str("abc"));
        EXPECT_NEAR(metrics->width(), sum, 0.05);
        EXPECT_GT(metrics->width(), 0);
        EXPECT_EQ(c->measureText(str(""))->width(), 0);

        struct Case {
            const char* font;
            float size;
            uint8_t weight;
        };
        // Weights are in hundreds, so bold is 7, and bolder and lighter step from a normal 4 to 7
        // and 1. 12pt is 12 * 96 / 72 = 16 px. The last two rows expect size 10 right after a row
        // that gave 16, so the size is not carried over from the font before.
        const Case cases[] = {
            { "bold 20px serif", 20, 7 },
            { "bolder 10px serif", 10, 7 },
            { "lighter 10px serif", 10, 1 },
            { "12pt monospace", 16, 4 },
            { "2em serif", 10, 4 },
            { "italic", 10, 4 },
        };
        for (const Case& test : cases) {
            c->setFont(str(test.font));
            // The getter returns the text as it was set, whatever size and weight the font made
            // from it has.
            EXPECT_EQ(text(c->font()), test.font);
            Font* made = c->cairoCanvas()->font();
            ASSERT_NE(made, nullptr) << test.font;
            EXPECT_FLOAT_EQ(made->size, test.size) << test.font;
            EXPECT_EQ(made->weight, test.weight) << test.font;
        }

        // "middle" is a baseline keyword and no alignment, so the default "start" stays. The
        // "center" set next remains in force for the text drawn below.
        c->setTextAlign(str("middle"));
        EXPECT_EQ(text(c->textAlign()), "start");
        c->setTextAlign(str("center"));
        EXPECT_EQ(text(c->textAlign()), "center");
        EXPECT_EQ(text(c->direction()), "ltr");

        // A maximum width of 0, below 0 or NaN draws nothing.
        c->setFont(str("16px sans-serif"));
        for (float maxWidth : { 0.0f, -5.0f, NAN })
            c->fillText(str("WWW"), 20, 16, maxWidth);
        // Shifting the ARGB word right by 24 leaves its alpha, so the whole row is checked for any
        // paint, whatever its colour.
        for (size_t x = 0; x < 40; ++x)
            EXPECT_EQ(pixelAt(c, x, 10) >> 24, 0u) << x;
        // Squeezed to 6 px around the centre.
        c->fillText(str("WWW"), 20, 16, 6);
        bool inside = false;
        // With centre alignment at x = 20, a width of 6 spans 17 to 23. One painted pixel is
        // enough, since the squeezed letters may leave gaps in this row.
        for (size_t x = 17; x < 23; ++x)
            inside |= (pixelAt(c, x, 10) >> 24) != 0;
        EXPECT_TRUE(inside);
        EXPECT_EQ(pixelAt(c, 10, 10) >> 24, 0u);
        EXPECT_EQ(pixelAt(c, 30, 10) >> 24, 0u);
    });
}

TEST_F(CanvasContextStateTest, TheElementHandsOutOneContext)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* c = makeContext(10, 10);
        // Asking again for the same type returns the same object. Once the canvas has a 2D context
        // other types give null, and so does "2D", as the names are matched with their case.
        EXPECT_EQ(element->getContext(str("2d")), c);
        EXPECT_EQ(element->getContext(str("bitmaprenderer")), nullptr);
        EXPECT_EQ(element->getContext(str("webgl")), nullptr);
        EXPECT_EQ(element->getContext(str("2D")), nullptr);

        // A new size resets the state and the pixels.
        c->setLineWidth(5);
        c->fillRect(0, 0, 10, 10);
        // The context object outlives the resize, but the state goes back to its defaults, here a
        // line width of 1, and the surface is fetched again to see the new width.
        element->setWidth(12);
        EXPECT_DOUBLE_EQ(c->lineWidth(), 1);
        EXPECT_EQ(c->surface()->pixelWidth(), 12u);
        EXPECT_EQ(pixelAt(c, 1, 1), 0u);

        document->body()->setInnerHTML(str("<canvas id=b></canvas>"));
        auto* other = static_cast<HTMLCanvasElement*>(byId(document, "b"));
        // The first type asked for settles what the canvas can be, in this direction as well:
        // after "bitmaprenderer", "2d" gives null. With no bitmap handed to it, the canvas has no
        // image to encode and yields the bare "data:,".
        CanvasRenderingContext* bitmap = other->getContext(str("bitmaprenderer"));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(bitmap->isImageBitmapRenderingContext());
        EXPECT_EQ(other->getContext(str("2d")), nullptr);
        EXPECT_EQ(text(other->toDataURL()), "data:,");
    });
}

TEST_F(CanvasContextStateTest, UnusableSizesGiveTheDefaultsAndHugeSurfacesAreRefused)
{
    onEngineThread([&] {
        document = showPage("<canvas id=a width=-1 height=abc></canvas><canvas id=b width=100000 height=100000></canvas>");
        auto* negative = static_cast<HTMLCanvasElement*>(byId(document, "a"));
        // Neither -1 nor "abc" is a valid size, so each side falls back on its own to the default,
        // 300 and 150.
        EXPECT_EQ(negative->width(), 300u);
        EXPECT_EQ(negative->height(), 150u);
        auto* huge = static_cast<HTMLCanvasElement*>(byId(document, "b"));
        // The capture must exist before getContext, as the message about the size is expected from
        // that call.
        VexaTest::LogCapture log;
        auto* c = static_cast<CanvasRenderingContext2D*>(huge->getContext(str("2d")));
        // A context is handed out even though its surface was refused, so a non-null context does
        // not mean that there are pixels behind it.
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(log.linesContaining("too large").empty());
        // Drawing on it does nothing and fails nowhere.
        c->fillRect(0, 0, 100, 100);
        c->fillText(str("x"), 0, 10);
        EXPECT_EQ(text(huge->toDataURL()), "data:,");
    });
}

// The size attributes give the canvas's natural size and ratio, which a
// width or height from style scales: they are no declarations of their own.
TEST_F(CanvasContextStateTest, TheSizeAttributesAreTheNaturalSize)
{
    onEngineThread([&] {
        document = showPage("<style>#b { width: 80px } #c { height: 60px }</style>"
                            "<canvas id=a width=40 height=20></canvas><canvas id=b width=40 height=20></canvas>"
                            "<canvas id=c width=40 height=20></canvas><canvas id=d></canvas>");
        struct Case {
            const char* id;
            int32_t width, height;
        };
        // The natural ratio of 40 to 20 supplies the side that style leaves open: width 80 gives
        // height 40 for b, and height 60 gives width 120 for c. Without attributes, d takes the
        // default size.
        const Case cases[] = { { "a", 40, 20 }, { "b", 80, 40 }, { "c", 120, 60 }, { "d", 300, 150 } };
        for (const Case& test : cases) {
            auto* canvas = static_cast<HTMLCanvasElement*>(byId(document, test.id));
            EXPECT_EQ(canvas->offsetWidth(), test.width) << test.id;
            EXPECT_EQ(canvas->offsetHeight(), test.height) << test.id;
        }
        // A new attribute value lays the canvas out again.
        auto* scaled = static_cast<HTMLCanvasElement*>(byId(document, "b"));
        // The natural size becomes 40 x 40, a ratio of 1, so the styled width of 80 now gives a
        // height of 80 where it was 40 before.
        scaled->setHeight(40);
        EXPECT_EQ(scaled->offsetHeight(), 80);
    });
}

} // namespace
