/*
 * Presents a canvas's live pixels through the image interface. Every size and pointer is asked
 * from the CanvasCairo given at creation, so nothing is copied and later drawing shows up in the
 * image.
 */
#include "platform/canvas/CanvasAttachableNativeImageCairo.h"

#include "platform/canvas/CanvasCairo.h"

namespace Quendril {

void* CanvasAttachableNativeImageCairo::operator new(size_t size)
{
    void* block = GC_MALLOC_ATOMIC(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

CanvasAttachableNativeImageCairo* CanvasAttachableNativeImageCairo::create(CanvasCairo* canvas)
{
    return new CanvasAttachableNativeImageCairo(canvas);
}

size_t CanvasAttachableNativeImageCairo::bufferSize() const
{
    // Counts whole rows with their padding: 5 rows of stride 48 give 240 bytes.
    return m_canvas->height() * m_canvas->stride();
}
uint8_t* CanvasAttachableNativeImageCairo::data() { return m_canvas->pixels(); }
cairo_surface_t* CanvasAttachableNativeImageCairo::unwrap() { return m_canvas->cairoSurface(); }
size_t CanvasAttachableNativeImageCairo::width() const { return m_canvas->width(); }
size_t CanvasAttachableNativeImageCairo::height() const { return m_canvas->height(); }
size_t CanvasAttachableNativeImageCairo::stride() const { return m_canvas->stride(); }

} // namespace Quendril
