// A canvas's own pixels used as an image: drawing one canvas into another,
// or a pattern made from a canvas. The object is a pointer-free block, so
// it does not keep its canvas alive: whoever uses it must hold the canvas.
#pragma once

#include "platform/canvas/NativeImageData.h"

namespace Quendril {

class CanvasCairo;

class CanvasAttachableNativeImageCairo final : public NativeImageData {
public:
    static CanvasAttachableNativeImageCairo* create(CanvasCairo*);
    static void* operator new(size_t);

    size_t bufferSize() const override;
    uint8_t* data() override;
    cairo_surface_t* unwrap() override;
    void clearPixels() override { }
    size_t width() const override;
    size_t height() const override;
    size_t stride() const override;
    bool isCanvasBacked() const override { return true; }

private:
    explicit CanvasAttachableNativeImageCairo(CanvasCairo* canvas)
        : m_canvas(canvas)
    {
    }

    CanvasCairo* m_canvas;
};

} // namespace Quendril
