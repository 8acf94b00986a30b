#include "platform/canvas/CanvasSurface.h"

#include <atomic>

namespace Quendril {

namespace {
std::atomic<int64_t> s_totalAllocatedSize { 0 };
}

void CanvasSurface::release(CanvasSurface* surface)
{
    if (!surface)
        return;
    surface->~CanvasSurface();
    GC_FREE(surface);
}

CanvasSurfaceCanvasTarget::CanvasSurfaceCanvasTarget(
    void* pixels, size_t width, size_t height, size_t stride)
    : CanvasSurface(1.0f, 0)
    , m_pixels(static_cast<uint8_t*>(pixels))
    , m_width(width)
    , m_height(height)
    , m_targetWidth(width)
    , m_targetHeight(height)
    , m_pixelWidth(width)
    , m_pixelHeight(height)
    , m_stride(stride)
{
}

MappedBuffer CanvasSurfaceCanvasTarget::mapBuffer(size_t, size_t, size_t, size_t)
{
    return MappedBuffer { m_pixels, 0, 0, m_pixelWidth, m_pixelHeight, m_stride };
}

CanvasSurface* createBufferCanvasSurface(void* pixels, size_t width, size_t height, size_t stride)
{
    return new CanvasSurfaceCanvasTarget(pixels, width, height, stride);
}

uint64_t totalAllocatedCanvasSurfaceSize()
{
    int64_t total = s_totalAllocatedSize.load(std::memory_order_relaxed);
    return total < 0 ? 0 : static_cast<uint64_t>(total);
}

void addAllocatedCanvasSurfaceSize(int64_t bytes)
{
    s_totalAllocatedSize.fetch_add(bytes, std::memory_order_relaxed);
}

} // namespace Quendril
