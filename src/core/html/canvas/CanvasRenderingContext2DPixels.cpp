// The 2D context's pixel access: ImageData made, filled from the canvas
// and written back. The canvas keeps premultiplied BGRA words; ImageData
// holds straight RGBA bytes.
#include "core/dom/DOMException.h"
#include "core/html/canvas/CanvasKeywords.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/html/canvas/ImageData.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quendril {

namespace {

// A script number as an image side: its magnitude truncated, saturated at
// the 32-bit range (the size checks refuse such sides afterwards).
uint32_t sideOf(double value)
{
    double magnitude = std::fabs(value);
    // Written as a negated comparison so that NaN lands here too: it fails both tests and gives 0,
    // while infinity gives UINT32_MAX. The cast below then only sees values that fit 32 bits,
    // since converting a larger double would be undefined.
    if (!(magnitude < 4294967295.0))
        return magnitude >= 4294967295.0 ? UINT32_MAX : 0;
    return static_cast<uint32_t>(magnitude);
}

} // namespace

ImageData* CanvasRenderingContext2DMixIn::createImageData(double width, double height)
{
    uint32_t w = sideOf(width), h = sideOf(height);
    // Tested after truncation, so 0.5 and NaN are refused like 0, while -10.7 counts as 10.
    if (!w || !h)
        throw new DOMException(m_context, DOMException::IndexSizeError, "sw and sh are must not zero");
    return ImageData::create(m_context, w, h);
}

ImageData* CanvasRenderingContext2DMixIn::createImageData(ImageData* other)
{
    if (!other)
        throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "The image data is null.");
    // Only the size is taken from the other image; its pixels are not copied.
    return ImageData::create(m_context, other->width(), other->height());
}

// Copies a rectangle of the canvas into a new ImageData, converting each pixel from premultiplied
// BGRA to straight RGBA. The rectangle may have negative sizes and may lie partly or wholly off
// the surface.
ImageData* CanvasRenderingContext2DMixIn::getImageData(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!width || !height)
        throw new DOMException(m_context, DOMException::IndexSizeError, "sw and sh are must not zero");
    // Widened to 64 bits so that negating a size of INT32_MIN or adding an offset to a size cannot
    // overflow.
    int64_t left = x, top = y, columns = width, rows = height;
    normalizeCanvasRect(left, top, columns, rows);
    // Has to come before the casts to uint32_t below, and after normalising, since a negative size
    // cast to unsigned would look enormous.
    if (!ImageData::sizeWithinLimits(static_cast<uint64_t>(columns), static_cast<uint64_t>(rows))) {
        throw new DOMException(
            m_context, DOMException::IndexSizeError, "The requested image size exceeds the supported range.");
    }
    // The flag is cleared, among other places, by drawImage with an image of another origin. After
    // that the pixels can no longer be read by scripts.
    if (!m_originClean)
        throw new DOMException(m_context, DOMException::SecurityError);
    // Drawing still pending must reach the surface before its memory is read, or the result would
    // lack the latest operations.
    flush();
    ImageData* image = ImageData::create(m_context, static_cast<uint32_t>(columns), static_cast<uint32_t>(rows));
    uint8_t* out = image->pixels();
    if (!out || !m_surface)
        return image;
    MappedBuffer mapped = m_surface->mapBuffer(0, 0, m_surface->pixelWidth(), m_surface->pixelHeight());
    auto* source = static_cast<const uint8_t*>(mapped.pixels);
    int64_t surfaceWidth = static_cast<int64_t>(mapped.pixelWidth);
    int64_t surfaceHeight = static_cast<int64_t>(mapped.pixelHeight);
    if (!source)
        return image;
    // Only the part of the rectangle that lies on the surface is read; the
    // rest stays transparent black.
    int64_t firstRow = std::max<int64_t>(top, 0), endRow = std::min<int64_t>(top + rows, surfaceHeight);
    int64_t firstColumn = std::max<int64_t>(left, 0), endColumn = std::min<int64_t>(left + columns, surfaceWidth);
    for (int64_t row = firstRow; row < endRow; ++row) {
        const uint8_t* in = source + row * mapped.stride + firstColumn * 4;
        // The surface's rows are stride bytes apart, the image's rows are packed at columns * 4.
        // With left = -2 and columns = 10, surface column 0 goes to image column 2, 8 bytes into
        // the row.
        uint8_t* target = out + ((row - top) * columns + (firstColumn - left)) * 4;
        for (int64_t column = firstColumn; column < endColumn; ++column, in += 4, target += 4) {
            uint8_t alpha = in[3];
            // Alpha 0 would divide by zero below and alpha 255 needs no scaling, so both only swap
            // the channel order.
            if (alpha == 0 || alpha == 255) {
                target[0] = in[2];
                target[1] = in[1];
                target[2] = in[0];
            } else {
                // Rounded, so that a colour written and read back comes
                // within one step of itself.
                target[0] = static_cast<uint8_t>(std::min(255, (in[2] * 255 + alpha / 2) / alpha));
                // With alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128. The limit of 255
                // matters when a stored channel is greater than its alpha, where the quotient
                // would not fit a byte.
                target[1] = static_cast<uint8_t>(std::min(255, (in[1] * 255 + alpha / 2) / alpha));
                target[2] = static_cast<uint8_t>(std::min(255, (in[0] * 255 + alpha / 2) / alpha));
            }
            target[3] = alpha;
        }
    }
    return image;
}

void CanvasRenderingContext2DMixIn::putImageData(ImageData* image, int32_t dx, int32_t dy)
{
    if (!image)
        return;
    putImageData(image, dx, dy, 0, 0, static_cast<int32_t>(image->width()), static_cast<int32_t>(image->height()));
}

// Writes the dirty part of the image straight into the surface's memory. Transform, clip, global
// alpha and compositing play no part, and each pixel replaces what was there. The dirty rectangle
// is in image coordinates; dx and dy move it onto the canvas.
void CanvasRenderingContext2DMixIn::putImageData(ImageData* image, int32_t dx, int32_t dy, int32_t dirtyX,
    int32_t dirtyY, int32_t dirtyWidth, int32_t dirtyHeight)
{
    if (!image)
        return;
    if (image->isDetached())
        throw new DOMException(m_context, DOMException::InvalidStateError, "ImageData's data has a detached buffer");
    int64_t x = dirtyX, y = dirtyY, width = dirtyWidth, height = dirtyHeight;
    normalizeCanvasRect(x, y, width, height);
    // The part left of the image is cut off: x = -5 with width 20 becomes x = 0 with width 15.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // When x lies beyond the right edge the width turns negative here, which the test for empty
    // sizes below catches.
    if (x + width > image->width())
        width = image->width() - x;
    if (y + height > image->height())
        height = image->height() - y;
    if (width <= 0 || height <= 0 || !m_surface || !m_canvas)
        return;
    MappedBuffer mapped = m_surface->mapBuffer(0, 0, m_surface->pixelWidth(), m_surface->pixelHeight());
    auto* target = static_cast<uint8_t*>(mapped.pixels);
    int64_t surfaceWidth = static_cast<int64_t>(mapped.pixelWidth);
    int64_t surfaceHeight = static_cast<int64_t>(mapped.pixelHeight);
    if (!target || !surfaceWidth || !surfaceHeight)
        return;
    // The pixels start at the array's own offset in its buffer.
    const uint8_t* source = image->pixels();
    size_t available = image->byteLength();
    if (!source)
        return;
    willCanvasSurfaceUpdate();
    // The canvas must finish its pending drawing before the memory is changed behind its back;
    // otherwise older operations could land on top of the new pixels.
    m_canvas->flush();
    int64_t rowBytes = int64_t(image->width()) * 4;
    // Rows and columns are counted in the image and limited to those that fall on the surface.
    // With dx = -10, x = 0, width = 30 and a surface 100 wide, columns 10 to 29 are copied to
    // surface columns 0 to 19. dy is widened before it is negated because -INT32_MIN does not fit
    // 32 bits.
    int64_t firstRow = std::max<int64_t>(y, -int64_t(dy)), endRow = std::min<int64_t>(y + height, surfaceHeight - dy);
    int64_t firstColumn = std::max<int64_t>(x, -int64_t(dx));
    int64_t endColumn = std::min<int64_t>(x + width, surfaceWidth - dx);
    for (int64_t row = firstRow; row < endRow; ++row) {
        for (int64_t column = firstColumn; column < endColumn; ++column) {
            size_t offset = static_cast<size_t>(row * rowBytes + column * 4);
            // Pixels whose four bytes do not lie wholly within the array are skipped, and the
            // canvas keeps its old pixels there.
            if (offset + 4 > available)
                continue;
            const uint8_t* in = source + offset;
            uint8_t* out = target + (row + dy) * mapped.stride + (column + dx) * 4;
            uint8_t alpha = in[3];
            auto premultiply = [alpha](uint8_t channel) {
                // Rounds up: channel 128 with alpha 128 gives (16384 + 254) / 255 = 65, which
                // getImageData turns back into 129. The result never exceeds alpha, as
                // premultiplied pixels require, and alpha 0 gives 0.
                return alpha == 255 ? channel : static_cast<uint8_t>((channel * alpha + 254) / 255);
            };
            out[0] = premultiply(in[2]);
            out[1] = premultiply(in[1]);
            out[2] = premultiply(in[0]);
            out[3] = alpha;
        }
    }
    // Cairo does not notice direct writes to the memory, so it is told which area changed. The
    // rectangle is the dirty one moved by dx and dy, not cut to the surface.
    m_canvas->markDirtyRect(FloatRect { static_cast<float>(dx + x), static_cast<float>(dy + y),
        static_cast<float>(width), static_cast<float>(height) });
}

} // namespace Quendril
