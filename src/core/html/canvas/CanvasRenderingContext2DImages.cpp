// The 2D context's gradients, patterns and drawImage.
#include "core/dom/DOMException.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasGradient.h"
#include "core/html/canvas/CanvasKeywords.h"
#include "core/html/canvas/CanvasPattern.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/canvas/NativePattern.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

// Wraps a new native gradient in a script object. The coordinates go through as given: the line is
// neither checked nor normalised here, and whether a gradient has enough extent to paint is left
// to the moment it is used as a style.
CanvasGradient* CanvasRenderingContext2DMixIn::createLinearGradient(double x0, double y0, double x1, double y1)
{
    return new CanvasGradient(m_context, NativeGradient::createLinear(x0, y0, x1, y1));
}

CanvasGradient* CanvasRenderingContext2DMixIn::createRadialGradient(
    double x0, double y0, double r0, double x1, double y1, double r1)
{
    // Only negative radii are an error. A radius of 0 is accepted, so a gradient may start from a
    // point, as with r0 = 0 and r1 = 50.
    if (r0 < 0 || r1 < 0)
        throw new DOMException(m_context, DOMException::IndexSizeError, "r0 or r1 are negative");
    return new CanvasGradient(m_context, NativeGradient::createRadial(x0, y0, r0, x1, y1, r1));
}

CanvasGradient* CanvasRenderingContext2DMixIn::createConicGradient(double startAngle, double x, double y)
{
    return new CanvasGradient(m_context, NativeGradient::createConic(startAngle, x, y));
}

// Checks the source first, the repetition keyword second. The order shows in the result: a source
// that is not usable yet gives null even when the keyword is invalid, and the syntax error is
// raised only for a usable source.
CanvasPattern* CanvasRenderingContext2DMixIn::createPattern(const CanvasImageSource& source, String* repetition)
{
    DOMException* error = nullptr;
    switch (CanvasImageSourceUtils::checkUsability(m_context, source, &error)) {
    case CanvasImageSourceUtils::Error:
        throw error;
    case CanvasImageSourceUtils::NotUsable:
        return nullptr;
    case CanvasImageSourceUtils::Usable:
        break;
    }
    bool repeatX, repeatY;
    // A null or empty repetition counts as "repeat".
    if (!repetition || repetition->isEmpty() || repetition->equals("repeat")) {
        repeatX = repeatY = true;
    } else if (repetition->equals("repeat-x")) {
        repeatX = true;
        repeatY = false;
    } else if (repetition->equals("repeat-y")) {
        repeatX = false;
        repeatY = true;
    } else if (repetition->equals("no-repeat")) {
        repeatX = repeatY = false;
    } else {
        throw new DOMException(m_context, DOMException::SyntaxError,
            "The repetition is not one of 'repeat', 'no-repeat', 'repeat-x', or 'repeat-y'.");
    }
    CanvasImageSourceUtils::Image image = CanvasImageSourceUtils::toNativeImageData(m_context, source);
    // A canvas element is let through without an image and still gets a pattern object, which then
    // paints nothing; for any other kind of source a missing image gives null.
    if (!image.image && source.kind != CanvasImageSource::CanvasElement)
        return nullptr;
    // The pattern carries the image's origin to the context it paints on.
    return new CanvasPattern(
        m_context, NativePattern::create(image.image, repeatX, repeatY), image.image, image.sameOrigin);
}

void CanvasRenderingContext2DMixIn::drawImage(const CanvasImageSource& source, float dx, float dy)
{
    // The zeros ask for defaults in drawImageRect: the source becomes the whole image and the
    // destination takes the source's size, so a 64 by 32 image is drawn 64 by 32 at dx, dy.
    drawImageRect(source, 0, 0, 0, 0, dx, dy, 0, 0);
}

void CanvasRenderingContext2DMixIn::drawImage(const CanvasImageSource& source, float dx, float dy, float dw, float dh)
{
    drawImageRect(source, 0, 0, 0, 0, dx, dy, dw, dh);
}

void CanvasRenderingContext2DMixIn::drawImage(
    const CanvasImageSource& source, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh)
{
    drawImageRect(source, sx, sy, sw, sh, dx, dy, dw, dh);
}

// The common end of the drawImage overloads. It fills in default sizes, cuts the source to the
// image and hands the resulting pair of rectangles to the canvas or to the image itself.
void CanvasRenderingContext2DMixIn::drawImageRect(const CanvasImageSource& source, float sx, float sy, float sw,
    float sh, float dx, float dy, float dw, float dh)
{
    // This test and the one for finite numbers come before the source is looked at, so with a
    // singular transform or a NaN argument even a source in an error state raises nothing.
    if (!m_canvas || m_canvas->isTransformSingular())
        return;
    for (float value : { sx, sy, sw, sh, dx, dy, dw, dh }) {
        if (!std::isfinite(value))
            return;
    }
    DOMException* error = nullptr;
    switch (CanvasImageSourceUtils::checkUsability(m_context, source, &error)) {
    case CanvasImageSourceUtils::Error:
        throw error;
    case CanvasImageSourceUtils::NotUsable:
        return;
    case CanvasImageSourceUtils::Usable:
        break;
    }
    CanvasImageSourceUtils::Image image = CanvasImageSourceUtils::toNativeImageData(m_context, source);
    if (!image.image)
        return;
    // From here on getImageData refuses to read this canvas. The flag is cleared before the size
    // tests below, so a draw that ends up covering no pixels still clears it.
    if (!image.sameOrigin)
        m_originClean = false;
    float imageWidth = static_cast<float>(image.image->width());
    float imageHeight = static_cast<float>(image.image->height());
    // A size of 0 stands for the image's own size.
    if (!sw)
        sw = imageWidth;
    if (!sh)
        sh = imageHeight;
    // Still zero only when the image itself has no width or height. Leaving here also keeps the
    // divisions by sw and sh further down from dividing by zero.
    if (!sw || !sh)
        return;
    if (!dw)
        dw = sw;
    if (!dh)
        dh = sh;
    // The cut below compares left with right and top with bottom, so it needs rectangles with
    // positive sizes.
    normalizeCanvasRect(sx, sy, sw, sh);
    normalizeCanvasRect(dx, dy, dw, dh);
    // A source reaching outside the image is cut to it, and the destination
    // with it in proportion.
    if (sx < 0 || sy < 0 || sx + sw > imageWidth || sy + sh > imageHeight) {
        float left = std::max(sx, 0.0f), top = std::max(sy, 0.0f);
        float right = std::min(sx + sw, imageWidth), bottom = std::min(sy + sh, imageHeight);
        if (right <= left || bottom <= top)
            return;
        // Destination units per source unit. For an image 100 wide with sx = -50, sw = 100, dx = 0
        // and dw = 200, the scale is 2, left is 0 and right is 50; the destination becomes dx =
        // 100, dw = 100 and the source sx = 0, sw = 50.
        float scaleX = dw / sw, scaleY = dh / sh;
        // Uses the uncut sx, so the destination has to be moved before sx and sy are overwritten.
        dx += (left - sx) * scaleX;
        dy += (top - sy) * scaleY;
        dw = (right - left) * scaleX;
        dh = (bottom - top) * scaleY;
        sx = left;
        sy = top;
        sw = right - left;
        sh = bottom - top;
    }
    ImageFilterQuality quality
        = toImageFilterQuality(m_canvas->imageSmoothingEnabled(), m_canvas->imageSmoothingQuality());
    NativeImageData* drawn = image.image;
    // Reached only once there is something to draw, so calls that returned earlier do not make the
    // page repaint the canvas.
    willCanvasSurfaceUpdate();
    ImageDrawParams params;
    FloatRect sourceRect { sx, sy, sw, sh };
    FloatRect destination { dx, dy, dw, dh };
    // Some images do their own drawing and are given the canvas to draw on; the others are drawn
    // by the canvas. Both ways get the same cut rectangles and quality.
    if (drawn->drawsItself())
        drawn->drawPiece(m_canvas, sourceRect, destination, params, quality);
    else
        m_canvas->drawImagePiece(drawn, sourceRect, destination, params, quality);
}

} // namespace Quendril
