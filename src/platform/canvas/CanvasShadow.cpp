// Shadows of the canvas's shapes. An unblurred shadow is the shape itself in
// the shadow colour at the shadow offset. A blurred one is the shape drawn
// into a temporary image, blurred with ShadowBlur and drawn under the shape;
// filled rectangles blur only one corner tile and stretch and turn copies of
// it. Temporary images cover only the part of the shadow that can reach the
// clip, and a shadow whose image cannot be allocated is not drawn.
#include "platform/canvas/Canvas.h"

#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/Path.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/canvas/font/Font.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/image/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Quendril {

namespace {

// The largest blur the margins account for; the blur itself is capped by
// ShadowBlur's box size.
constexpr float kMaxShadowBlur = 500;

// The two are rounded up separately, so whole need not be twice inset: a blur of 2.3 gives whole 5
// and inset 3, which leaves 2 on the far side.
struct ShadowMargins {
    // Added to the shape on both sides together, and on one side.
    float whole;
    float inset;
};

ShadowMargins marginsFor(float blur)
{
    // Without the cap a huge blur would ask for an image too large to allocate; a blur of 800
    // gives whole 1000 and inset 500.
    float clamped = std::min(blur, kMaxShadowBlur);
    return { std::ceil(2 * clamped), std::ceil(clamped) };
}

// Truncates toward zero, saturating far beyond any canvas (NaN gives 0).
float wholeNumber(float value)
{
    if (!(value == value))
        return 0;
    // Clamping comes before truncation, so infinities end at the limits; 2.9 becomes 2 and -2.9
    // becomes -2.
    return std::trunc(std::min(std::max(value, -1e9f), 1e9f));
}

// A temporary premultiplied image with a canvas drawing into it.
class ShadowImage {
public:
    // On a bad size or a failed allocation both pointers stay null. Callers must therefore test
    // ok() before they use canvas(), image() or blur().
    ShadowImage(float width, float height)
    {
        // Written as a negated test so that NaN is refused too. It has to precede the casts, since
        // converting a float outside the range of size_t is undefined.
        if (!(width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide))
            return;
        auto w = static_cast<size_t>(width);
        auto h = static_cast<size_t>(height);
        // Both sides can be within their limit while their product is still too large.
        if (w * h > kMaxImagePixels)
            return;
        m_image = BufferedNativeImageDataImpl::tryCreate(w, h);
        if (!m_image)
            return;
        // The shape covers only part of the image. The rest has to be transparent, or old bytes
        // would be blurred into the shadow.
        m_image->clearPixels();
        // The canvas draws directly into the image's memory, so it must be ended before that
        // memory is released.
        m_canvas = CanvasCairo::createForBuffer(m_image->data(), static_cast<int32_t>(w),
            static_cast<int32_t>(h), static_cast<int32_t>(m_image->stride()), 1);
    }
    // Ends the canvas before releasing the pixels it points to. This also covers callers that
    // return without calling endDrawing().
    ~ShadowImage()
    {
        endDrawing();
        if (m_image)
            m_image->releaseResources();
    }
    // A copy would destroy the same canvas and release the same image a second time.
    ShadowImage(const ShadowImage&) = delete;
    ShadowImage& operator=(const ShadowImage&) = delete;

    // True while the canvas is open, and after endDrawing() as long as there is an image. An image
    // whose canvas could not be made fails both tests.
    bool ok() const { return m_canvas || (m_image && m_drawn); }
    Canvas& canvas() { return *m_canvas; }
    BufferedNativeImageDataImpl* image() const { return m_image; }
    // Ends the temporary canvas (its drawing reaches the pixels).
    void endDrawing()
    {
        // A second call finds no canvas and does nothing, which the destructor relies on after an
        // explicit endDrawing().
        if (m_canvas)
            Canvas::destroy(m_canvas);
        m_canvas = nullptr;
        m_drawn = true;
    }
    // Works on the image's own bytes, so endDrawing() must come first, and there must be an image,
    // which is not checked here.
    void blur(float radius)
    {
        ShadowBlur blur(m_image->data(), m_image->stride(), static_cast<int32_t>(m_image->width()),
            static_cast<int32_t>(m_image->height()));
        blur.process(radius);
        blur.release();
    }

private:
    BufferedNativeImageDataImpl* m_image { nullptr };
    CanvasCairo* m_canvas { nullptr };
    // Tells a finished image from one that never got a canvas; m_canvas is null in both cases.
    bool m_drawn { false };
};

// The straight colour of a premultiplied pixel (bytes blue, green, red,
// alpha).
Color colorOfPixel(const uint8_t* pixel)
{
    unsigned alpha = pixel[3];
    // Alpha 0 would divide by zero and alpha 255 needs no change, so both return the channel as it
    // is. Otherwise the division is rounded: channel 64 at alpha 128 gives (16320 + 64) / 128 =
    // 128. The cap at 255 catches a channel larger than its alpha.
    auto straight = [alpha](unsigned channel) {
        if (!alpha || alpha == 255)
            return static_cast<uint8_t>(channel);
        return static_cast<uint8_t>(std::min(255u, (channel * 255 + alpha / 2) / alpha));
    };
    return Color(
        straight(pixel[2]), straight(pixel[1]), straight(pixel[0]), static_cast<uint8_t>(alpha));
}

// An unblurred shadow is as translucent as the colour it shadows.
Color unblurredShadowColor(Color color, const CanvasPaintStyle* paint)
{
    // A gradient, a pattern or a missing paint has no single alpha, so the shadow colour is then
    // returned unchanged.
    if (paint && paint->kind == CanvasPaintStyle::KindColor && paint->color.alpha < 255) {
        // Multiplies the two alphas on a scale of 0 to 255: 128 and 128 give (16384 + 127) / 255 =
        // 64.
        color.alpha = static_cast<uint8_t>((color.alpha * paint->color.alpha + 127) / 255);
        color.hslForm = 0;
    }
    return color;
}

} // namespace

// The shadow of a shape whose bounds (user space) are given, drawn through
// one temporary image: the shape at the shadow offset plus the margins,
// narrowed to what can reach the clip.
static void drawShadowThroughImage(Canvas& canvas, const FloatRect& bounds, float blur,
    float offsetX, float offsetY, const std::function<void(Canvas&)>& drawShape,
    const FloatRect* clip)
{
    // For bounds at x 10 with width 50, offset 5 and blur 4, left is 11 and right is 11 + 50 + 8 =
    // 69. The shape lands on 15 to 65, with 4 units to spare on each side.
    ShadowMargins margins = marginsFor(blur);
    float left = bounds.x + offsetX - margins.inset;
    float top = bounds.y + offsetY - margins.inset;
    float right = left + std::ceil(bounds.width) + margins.whole;
    float bottom = top + std::ceil(bounds.height) + margins.whole;
    if (clip) {
        // Shape pixels within the inset margin of the clip can blur into it.
        float fromX = std::floor(std::max(left, clip->x - margins.inset) - left) + left;
        // Like the left edge, the top moves by whole steps from its unclipped place, so the shape
        // keeps its sub-pixel position whatever the clip is. With top 10.5 and a limit of 20 the
        // step is floor(9.5) = 9, giving 19.5.
        float fromY = std::floor(std::max(top, clip->y - margins.inset) - top) + top;
        right = std::min(right, clip->x + clip->width + margins.inset);
        bottom = std::min(bottom, clip->y + clip->height + margins.inset);
        left = fromX;
        top = fromY;
    }
    // A clip out of the shadow's reach leaves an empty or reversed range here, and nothing is
    // allocated.
    if (!(right > left && bottom > top))
        return;
    // The rounded size serves both for the image and for its destination below, so the image is
    // drawn without scaling.
    float width = std::ceil(right - left);
    float height = std::ceil(bottom - top);
    ShadowImage image(width, height);
    if (!image.ok())
        return;
    // Lets drawShape use plain user coordinates. In the example above, x 10 lands at 10 + 5 - 11 =
    // 4, just inside the left margin.
    image.canvas().translate(offsetX - left, offsetY - top);
    drawShape(image.canvas());
    image.endDrawing();
    // The blur gets half the shadow's value while the margins reserve all of it per side: for 10
    // it is given 5 and has 10 units of room.
    image.blur(blur * 0.5f);
    canvas.save();
    // The variant without shadow keeps this image from casting a shadow of its own.
    canvas.drawImageWithoutShadow(
        image.image(), FloatRect { left, top, width, height }, FilterDefault);
    canvas.restore();
}

// Chooses between three ways: a moved rectangle without blur, one image for strokes and for fills
// that are small against the blur, and nine pieces for other fills. The rectangle is first cut to
// whole numbers.
void Canvas::drawRectShadow(bool fill, const FloatRect& rect)
{
    const CanvasState& current = state();
    float blur = current.shadowBlur;
    float offsetX = current.shadowOffsetX;
    float offsetY = current.shadowOffsetY;
    Color color = current.shadowColor;
    FloatRect shape { wholeNumber(rect.x), wholeNumber(rect.y), wholeNumber(rect.width),
        wholeNumber(rect.height) };
    if (!(blur > 0)) {
        color = unblurredShadowColor(color, fill ? current.fillStyle : current.strokeStyle);
        // The shadow colour replaces the caller's paint only until restore().
        save();
        FloatRect moved { shape.x + offsetX, shape.y + offsetY, shape.width, shape.height };
        if (fill) {
            setFillColor(color);
            fillRectWithoutShadow(moved);
        } else {
            setStrokeColor(color);
            strokeRectWithoutShadow(moved);
        }
        restore();
        return;
    }
    FloatRect clip;
    // If clipBounds() returns false the null pointer tells drawShadowThroughImage not to narrow
    // the image.
    auto clipOrNull = [this](FloatRect& bounds) { return clipBounds(bounds) ? &bounds : nullptr; };
    ShadowMargins margins = marginsFor(blur);
    // The nine pieces need two corner tiles side by side in both directions. A 100 x 40 fill with
    // blur 19 has 78 - 2 * 38 = 2 rows left for the centre; with blur 20 none would be left, so it
    // takes this branch.
    if (!fill || !(blur < std::min(shape.width, shape.height) / 2)) {
        drawShadowThroughImage(
            *this, shape, blur, offsetX, offsetY,
            [&](Canvas& target) {
                FloatRect at { shape.x, shape.y, shape.width, shape.height };
                if (fill) {
                    target.setFillColor(color);
                    target.fillRect(at);
                } else {
                    target.setStrokeColor(color);
                    target.strokeRect(at);
                }
            },
            clipOrNull(clip));
        return;
    }

    // Nine pieces: one blurred corner tile of S x S, its last row and column
    // stretched along the edges, the centre filled with its inner colour.
    float size = margins.whole;
    // The tile's size depends on the blur alone: with blur 10 it is 20 x 20 however large the
    // rectangle is.
    ShadowImage tile(size, size);
    if (!tile.ok())
        return;
    tile.canvas().translate(margins.inset, margins.inset);
    tile.canvas().setFillColor(color);
    // The rectangle is drawn at full size from the inset on, but only its top left corner falls
    // within the tile.
    tile.canvas().fillRect(FloatRect { 0, 0, shape.width, shape.height });
    tile.endDrawing();
    tile.blur(blur * 0.5f);

    save();
    // Pieces share edges that may lie at fractional positions; smoothing both sides of such an
    // edge would leave a visible seam.
    setNeedsNoneAntialias();
    float x0 = shape.x + offsetX - margins.inset;
    float y0 = shape.y + offsetY - margins.inset;
    float w = std::ceil(margins.whole + shape.width);
    float h = std::ceil(margins.whole + shape.height);
    // For a 100 x 60 rectangle at 0, 0 with blur 10 and no offset, x0 is -10, w is 120 and x1 is
    // 90. The strip between the corners runs from 10 to 90.
    float x1 = x0 + w - size;
    float y1 = y0 + h - size;
    BufferedNativeImageDataImpl* image = tile.image();
    // The bottom right pixel lies deepest inside the shape. Rows are found by stride, which may
    // exceed width * 4.
    const uint8_t* last
        = image->data() + (image->height() - 1) * image->stride() + (image->width() - 1) * 4;
    setFillColor(colorOfPixel(last));
    fillRectWithoutShadow(FloatRect { x0 + size, y0 + size, w - 2 * size, h - 2 * size });

    struct Piece {
        FloatRect source;
        FloatRect destination;
        float degrees;
    };
    // Turning the top left corner by 90, 180 and 270 degrees gives the other three. The last
    // column serves as the top edge and, turned by 180, the bottom one; the last row does the same
    // for left and right. Only the square corners take quarter turns, so no strip has its width
    // and height exchanged.
    const Piece pieces[] = {
        { { 0, 0, size, size }, { x0, y0, size, size }, 0 },
        { { size - 1, 0, 1, size }, { x0 + size, y0, w - 2 * size, size }, 0 },
        { { 0, 0, size, size }, { x1, y0, size, size }, 90 },
        { { 0, size - 1, size, 1 }, { x1, y0 + size, size, h - 2 * size }, 180 },
        { { 0, 0, size, size }, { x1, y1, size, size }, 180 },
        { { size - 1, 0, 1, size }, { x0 + size, y1, w - 2 * size, size }, 180 },
        { { 0, 0, size, size }, { x0, y1, size, size }, 270 },
        { { 0, size - 1, size, 1 }, { x0, y0 + size, size, h - 2 * size }, 0 },
    };
    ImageDrawParams params;
    for (const Piece& piece : pieces) {
        // Strips can be empty: a width of 5 with blur 2.3 gives size 5 and w 10, so w - 2 * size
        // is 0.
        if (!(piece.destination.width > 0 && piece.destination.height > 0))
            continue;
        if (!piece.degrees) {
            drawImagePieceWithoutShadow(
                image, piece.source, piece.destination, params, FilterDefault);
            continue;
        }
        float halfWidth = piece.destination.width / 2;
        float halfHeight = piece.destination.height / 2;
        // Saved for each piece so that turns do not add up.
        save();
        translate(piece.destination.x, piece.destination.y);
        // Moves the origin to the piece's centre, turns there and moves back, so the piece turns
        // in place within its destination.
        translate(halfWidth, halfHeight);
        rotate(piece.degrees * static_cast<float>(M_PI) / 180);
        translate(-halfWidth, -halfHeight);
        drawImagePieceWithoutShadow(image, piece.source,
            FloatRect { 0, 0, piece.destination.width, piece.destination.height }, params,
            FilterDefault);
        restore();
    }
    restore();
}

void Canvas::drawPathShadow(Path* path, bool fill)
{
    if (!path)
        return;
    const CanvasState& current = state();
    float blur = current.shadowBlur;
    Color color = current.shadowColor;
    if (!(blur > 0)) {
        color = unblurredShadowColor(color, fill ? current.fillStyle : current.strokeStyle);
        save();
        // Moves the canvas instead of the path, which belongs to the caller and stays unchanged.
        translate(current.shadowOffsetX, current.shadowOffsetY);
        if (fill) {
            setFillColor(color);
            fillPathWithoutShadow(path);
        } else {
            setStrokeColor(color);
            strokePathWithoutShadow(path);
        }
        restore();
        return;
    }
    FloatRect clip;
    auto clipOrNull = [this](FloatRect& bounds) { return clipBounds(bounds) ? &bounds : nullptr; };
    // The temporary canvas has its own state, so the line settings are read here and set on it
    // again before stroking.
    float width = lineWidth();
    LineCap cap = lineCap();
    LineJoin join = lineJoin();
    float miter = miterLimit();
    FloatRect bounds;
    if (fill) {
        bounds = path->boundingRect();
    } else {
        // A stroke reaches half the line width to either side of the path. The image must be sized
        // for that, or the outer part would be cut off.
        PathStrokeStyle style { width / 2, miter, cap, join };
        bounds = path->strokeBoundingRect(&style);
    }
    drawShadowThroughImage(
        *this, bounds, blur, current.shadowOffsetX, current.shadowOffsetY,
        [&](Canvas& target) {
            if (fill) {
                target.setFillColor(color);
                target.fillPathWithoutShadow(path);
                return;
            }
            target.setStrokeColor(color);
            target.setLineWidth(width);
            target.setLineCap(cap);
            target.setLineJoin(join);
            target.setMiterLimit(miter);
            target.strokePathWithoutShadow(path);
        },
        clipOrNull(clip));
}

void Canvas::drawTextShadow(String* text, bool fill, float x, float y, float width)
{
    const CanvasState& current = state();
    Font* textFont = current.font;
    // The blurred case measures the text with the first face, so at least one is needed.
    if (!textFont || !textFont->faces || textFont->faces->items.empty())
        return;
    float blur = current.shadowBlur;
    Color color = current.shadowColor;
    TextDecoration decoration = current.textDecoration;
    // Changes a copy, so that underline and strike-through take the shadow colour while the
    // caller's decoration keeps its own.
    decoration.underlineColor = color;
    decoration.lineThroughColor = color;
    if (!(blur > 0)) {
        save();
        setTextDecoration(decoration);
        if (fill) {
            setFillColor(color);
            fillTextWithoutShadow(
                text, x + current.shadowOffsetX, y + current.shadowOffsetY, width, true);
        } else {
            setStrokeColor(color);
            strokeTextWithoutShadow(
                text, x + current.shadowOffsetX, y + current.shadowOffsetY, width, true);
        }
        restore();
        return;
    }
    FontMetrics metrics = textFont->faces->items[0]->metrics(textFont->size);
    float textHeight = static_cast<float>(metrics.height.ceil());
    // The local name hides the method of the same name, hence this->. Only the stroke branch below
    // uses the value.
    float lineWidth = fill ? 1 : this->lineWidth();
    FloatRect clip;
    auto clipOrNull = [this](FloatRect& bounds) { return clipBounds(bounds) ? &bounds : nullptr; };
    // The box takes y as the top of the text and reaches down by the first face's height.
    drawShadowThroughImage(
        *this, FloatRect { x, y, std::ceil(width), textHeight }, blur, current.shadowOffsetX,
        current.shadowOffsetY,
        [&](Canvas& target) {
            target.setFont(textFont);
            target.setTextDecoration(decoration);
            if (fill) {
                target.setFillColor(color);
                target.fillTextWithoutShadow(text, x, y, width, true);
            } else {
                target.setStrokeColor(color);
                target.setLineWidth(lineWidth);
                target.strokeTextWithoutShadow(text, x, y, width, true);
            }
        },
        clipOrNull(clip));
}

// Goes through a temporary image even without blur, because the image's own colours have to be
// replaced pixel by pixel. A negative blur counts as 0 and adds no margins.
void Canvas::drawImageShadow(NativeImageData* image, const FloatRect& destination,
    ImageFilterQuality quality, const FloatRect* source)
{
    if (!image)
        return;
    const CanvasState& current = state();
    float blur = std::max(current.shadowBlur, 0.0f);
    Color color = current.shadowColor;
    FloatRect shape { wholeNumber(destination.x), wholeNumber(destination.y),
        wholeNumber(destination.width), wholeNumber(destination.height) };
    FloatRect clip;
    auto clipOrNull = [this](FloatRect& bounds) { return clipBounds(bounds) ? &bounds : nullptr; };
    // The image's alpha in the shadow colour: the image is drawn, then every
    // pixel takes the colour at the alpha the image gave it.
    drawShadowThroughImage(
        *this, shape, blur, current.shadowOffsetX, current.shadowOffsetY,
        [&](Canvas& target) {
            if (source)
                target.drawImagePieceWithoutShadow(
                    image, *source, shape, ImageDrawParams(), quality);
            else
                target.drawImageWithoutShadow(image, shape, quality);
            // Pending drawing must reach the memory before the bytes are read directly;
            // markDirtyRect afterwards tells the canvas that they were changed behind its back.
            target.flush();
            uint8_t* pixels = target.pixels();
            for (size_t y = 0; pixels && y < target.height(); ++y) {
                uint8_t* pixel = pixels + y * target.stride();
                for (size_t x = 0; x < target.width(); ++x, pixel += 4) {
                    // Stays premultiplied: pixel alpha 128 with colour alpha 128 gives 64, and a
                    // red of 255 then becomes 64 as well, so no channel exceeds its alpha. This
                    // happens before the blur, which then spreads only the shadow colour.
                    unsigned alpha = (pixel[3] * color.alpha + 127) / 255;
                    pixel[0] = static_cast<uint8_t>((color.blue * alpha + 127) / 255);
                    pixel[1] = static_cast<uint8_t>((color.green * alpha + 127) / 255);
                    pixel[2] = static_cast<uint8_t>((color.red * alpha + 127) / 255);
                    pixel[3] = static_cast<uint8_t>(alpha);
                }
            }
            target.markDirtyRect(FloatRect {
                0, 0, static_cast<float>(target.width()), static_cast<float>(target.height()) });
        },
        clipOrNull(clip));
}

} // namespace Quendril
