// A decoded image as the canvas draws it: ARGB32 premultiplied pixels in
// native byte order (or an image that paints itself through a canvas).
// Kinds: buffered pixels (image/BufferedNativeImageDataImpl), a canvas's own
// pixels (CanvasAttachableNativeImageCairo), and the decoded kinds of image
// resources.
#pragma once

#include "platform/canvas/CanvasState.h"
#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"

#include <cairo.h>
#include <cstddef>
#include <cstdint>

namespace Quendril {

class Canvas;

class NativeImageData : public Collected {
public:
    virtual bool isAnimatedGIF() const { return false; }
    virtual bool isCompressed() const { return false; }
    // True for images that paint themselves through a canvas (vector
    // images): painters call draw, drawPiece or drawTiled instead of the
    // canvas's image operations.
    virtual bool drawsItself() const { return false; }
    // Every kind with pixels provides the next four; the base ends the
    // process.
    virtual size_t bufferSize() const;
    virtual uint8_t* data();
    // A cairo surface that already holds the pixels, or null.
    virtual cairo_surface_t* unwrap();
    virtual void clearPixels() = 0;
    // Frees pixels that can be decoded again (idle mode); the default keeps
    // everything.
    virtual void dropDecodedData() { }
    virtual size_t width() const = 0;
    virtual size_t height() const = 0;
    virtual size_t stride() const;
    virtual ~NativeImageData();
    // The pixels belong to a live canvas and may change.
    virtual bool isCanvasBacked() const { return false; }
    virtual void draw(Canvas*, const FloatRect&, ImageFilterQuality) { }
    virtual void drawPiece(
        Canvas*, const FloatRect&, const FloatRect&, const ImageDrawParams&, ImageFilterQuality)
    {
    }
    virtual void drawTiled(Canvas*, const FloatRect&, bool, bool, ImageFilterQuality, float, float)
    {
    }

    // Deletes an image explicitly through its destructor.
    static void release(NativeImageData*);

    uint8_t flags() const { return m_flags; }
    void setFlags(uint8_t flags) { m_flags = flags; }

protected:
    NativeImageData() = default;

    // Low bits set by the creators after construction.
    uint8_t m_flags { 0 };
};

} // namespace Quendril
