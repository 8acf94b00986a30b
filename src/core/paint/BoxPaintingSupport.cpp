// The canvas helpers shared by the box painters.
#include "core/paint/BoxPainting.h"

#include "core/css/values/CSSStyleValueList.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/NativeImageData.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

LayoutUnit snapToPixel(LayoutUnit value) { return value.roundToWholePixel(); }

// The size comes from rounding both edges, not from rounding the width, so rectangles that share
// an edge still share it afterwards. With x = 10.5 and width 20.25, x becomes 11 and the width is
// 21 - 1 = 20, ending at 31, which is 30.75 rounded. The fraction of x suffices, since its whole
// part moves both edges alike.
LayoutRect snapRectToPixels(const LayoutRect& rect)
{
    LayoutUnit x = snapToPixel(rect.x);
    LayoutUnit y = snapToPixel(rect.y);
    LayoutUnit fx = rect.x.fraction();
    LayoutUnit fy = rect.y.fraction();
    LayoutUnit width = snapToPixel(fx + rect.width) - snapToPixel(fx);
    LayoutUnit height = snapToPixel(fy + rect.height) - snapToPixel(fy);
    return { x, y, width, height };
}

LayoutRect toLayoutRect(const FloatRect& rect)
{
    return { LayoutUnit::fromFloat(rect.x), LayoutUnit::fromFloat(rect.y), LayoutUnit::fromFloat(rect.width),
        LayoutUnit::fromFloat(rect.height) };
}

FloatRect toFloatRect(const LayoutRect& rect)
{
    return { rect.x.toFloat(), rect.y.toFloat(), rect.width.toFloat(), rect.height.toFloat() };
}

FloatRect toFloatRectOnDevicePixels(const LayoutRect& rect, float scale)
{
    // Empty rectangles are not widened to a pixel, and a scale that is 0, negative or NaN must not
    // reach the divisions below.
    if (rect.isEmpty() || !(scale > 0))
        return toFloatRect(rect);
    // The raw value counts 64ths of a pixel. At scale 2, x = 10.25 and width 5 cover device pixels
    // 20.5 to 30.5, rounded out to 20 and 31, which gives x = 10 and width 5.5.
    double left = std::floor(rect.x.raw() / 64.0 * scale), top = std::floor(rect.y.raw() / 64.0 * scale);
    double right = std::ceil(rect.maxX().raw() / 64.0 * scale), bottom = std::ceil(rect.maxY().raw() / 64.0 * scale);
    return { static_cast<float>(left / scale), static_cast<float>(top / scale), static_cast<float>((right - left) / scale),
        static_cast<float>((bottom - top) / scale) };
}

void fillLayoutRect(Canvas& canvas, const LayoutRect& rect)
{
    SkMatrix matrix = canvas.matrix();
    if (!matrix.isTranslate()) {
        canvas.fillRect(toFloatRect(rect));
        return;
    }
    // Under a pure translation the rectangle lands on whole pixels, so that
    // adjacent boxes meet without a seam.
    float scale = canvas.deviceScaleFactor();
    // The translation is folded into the position because the matrix is reset before the fill. It
    // is divided by the device scale first: 41 at scale 2 adds 20.5, so x = 10.25 becomes 30.75
    // and rounds to 31.
    LayoutUnit x = rect.x + LayoutUnit::fromFloat(matrix.getTranslateX() / scale);
    LayoutUnit y = rect.y + LayoutUnit::fromFloat(matrix.getTranslateY() / scale);
    // The sizes are snapped against the translated x and y, not those of rect, because the
    // rounding depends on the fraction at which the box really lands.
    FloatRect snapped { static_cast<float>(x.round()), static_cast<float>(y.round()),
        static_cast<float>(rect.width.snapSizeToPixel(x)), static_cast<float>(rect.height.snapSizeToPixel(y)) };
    canvas.save();
    canvas.resetMatrix(true);
    canvas.fillRect(snapped);
    canvas.restore();
}

void addTextDecorations(Canvas& canvas, const ComputedStyle* style)
{
    const ComputedStyleRareDataEntry* entry = style ? style->findRareData(RareDataKind::TextDecorationLine) : nullptr;
    const auto* lines = entry ? static_cast<const CSSStyleValueList*>(entry->record()) : nullptr;
    if (!lines)
        return;
    bool hasColor = style->findRareData(RareDataKind::TextDecorationColor);
    Color color = hasColor ? style->textDecorationColor() : style->color();
    // Starts from the canvas's present state, so lines added earlier stay. A line that is already
    // set takes the new colour, and the keyword none clears nothing.
    TextDecoration decoration = canvas.textDecoration();
    for (uint64_t i = 0; i < lines->size(); ++i) {
        // The line keywords: 0 none, 1 underline, 3 line-through.
        switch (lines->at(i).keywordValue()) {
        case 1:
            decoration.underline = true;
            decoration.underlineColor = color;
            break;
        case 3:
            decoration.lineThrough = true;
            decoration.lineThroughColor = color;
            break;
        default:
            break;
        }
    }
    canvas.setTextDecoration(decoration);
}

// Has to run while the canvas is still invisible. On a visible canvas the path is left alone,
// since painters append to it.
void dropPathsOfInvisiblePainting(Canvas& canvas)
{
    if (!canvas.isVisible())
        canvas.beginPath();
}

// Begins a new subpath and leaves earlier ones in place. The last line returns to the start
// instead of calling a close operation.
void addRectPath(Canvas& canvas, const FloatRect& rect)
{
    canvas.moveTo(rect.x, rect.y);
    canvas.lineTo(rect.x + rect.width, rect.y);
    canvas.lineTo(rect.x + rect.width, rect.y + rect.height);
    canvas.lineTo(rect.x, rect.y + rect.height);
    canvas.lineTo(rect.x, rect.y);
}

Color darkenColor(const Color& color)
{
    // Black has a largest channel of 0, which would make the division below fail, so it gets a
    // fixed grey.
    if (!color.red && !color.green && !color.blue)
        return Color(171, 171, 171, color.alpha);
    double v = std::max({ color.red, color.green, color.blue }) / 255.0;
    // One factor for all channels lowers the brightest by about 0.33 and keeps their ratios: (200,
    // 100, 0) has v = 0.784 and m = 0.579, giving (115, 57, 0) after truncation. Colours whose
    // largest channel is 84 or less would get a negative factor, which is raised to 0 and gives
    // black.
    double m = (v - 0.33) / v;
    if (m < 0)
        m = 0;
    auto channel = [m](uint8_t c) { return static_cast<uint8_t>(c / 255.0 * m * 255.0); };
    return Color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}

ImageFilterQuality imageFilterQualityOf(const ComputedStyle* style)
{
    // crisp-edges and pixelated keep the source pixels' edges; auto
    // smooths as the canvas does by default.
    return style && style->imageRendering() != ComputedStyle::ImageRenderingAuto ? FilterNearest : FilterDefault;
}

// All pieces come from the one corner image: turned for the other three corners, with its last
// column stretched along the top and bottom and its last row along the sides. The middle is not
// drawn.
void drawShadowNinePatch(Canvas& canvas, NativeImageData* image, unsigned s, const FloatRect& d)
{
    float side = static_cast<float>(s);
    // The corner image may hold more pixels than CSS pixels (device scale):
    // sources are in image pixels.
    float k = s ? static_cast<float>(image->width()) / side : 1;
    // An image 20 pixels wide for s = 10 gives k = 2 and a source side of 20, while destinations
    // keep using side. When s is 0, k is 1 to avoid dividing by it.
    float sourceSide = side * k;
    ImageDrawParams params;
    auto piece = [&](const FloatRect& source, const FloatRect& destination, float degrees) {
        // When the destination is no wider or higher than two corners, the inner size is 0 or less
        // and the edge pieces drop out here.
        if (destination.width <= 0 || destination.height <= 0)
            return;
        FloatRect local = destination;
        if (degrees != 0) {
            // Turns about the centre of the destination, then draws at the local origin. Quarter
            // turns are used only for the square corners; an edge strip turned by 90 degrees would
            // no longer cover its destination, whereas a half turn maps it onto itself.
            canvas.save();
            canvas.translate(destination.x, destination.y);
            canvas.translate(destination.width / 2, destination.height / 2);
            canvas.rotate(static_cast<float>(degrees * M_PI / 180));
            canvas.translate(-destination.width / 2, -destination.height / 2);
            local = FloatRect { 0, 0, destination.width, destination.height };
        }
        if (image->drawsItself())
            image->drawPiece(&canvas, source, local, params, FilterDefault);
        else
            canvas.drawImagePiece(image, source, local, params, FilterDefault);
        if (degrees != 0)
            canvas.restore();
    };
    FloatRect corner { 0, 0, sourceSide, sourceSide };
    FloatRect column { sourceSide - 1, 0, 1, sourceSide };
    FloatRect row { 0, sourceSide - 1, sourceSide, 1 };
    // With a corner side of 10, a 100 x 60 destination leaves edges 80 long across and 40 long
    // down.
    float innerWidth = d.width - 2 * side;
    float innerHeight = d.height - 2 * side;
    piece(corner, { d.x, d.y, side, side }, 0);
    piece(column, { d.x + side, d.y, innerWidth, side }, 0);
    piece(corner, { d.x + d.width - side, d.y, side, side }, 90);
    piece(row, { d.x + d.width - side, d.y + side, side, innerHeight }, 180);
    piece(corner, { d.x + d.width - side, d.y + d.height - side, side, side }, 180);
    piece(column, { d.x + side, d.y + d.height - side, innerWidth, side }, 180);
    piece(corner, { d.x, d.y + d.height - side, side, side }, 270);
    piece(row, { d.x, d.y + side, side, innerHeight }, 0);
}

} // namespace Quendril
