// The "bitmaprenderer" context of a canvas element: it exists so that the
// element can hand it out, and draws nothing; every context operation logs
// that it is not supported.
#pragma once

#include "core/html/canvas/CanvasRenderingContext.h"

namespace Quendril {

class ImageBitmapRenderingContext final : public CanvasRenderingContext {
public:
    ImageBitmapRenderingContext(ExecutionContext*, HTMLCanvasElement*);

    QUENDRIL_WRAPPER_OF(ImageBitmapRenderingContext)

    void initialize() override;
    CanvasSurface* surface() override;
    void flush() override;
    uint8_t* prepareForCompositing() override;
    void onResize() override;
};

} // namespace Quendril
