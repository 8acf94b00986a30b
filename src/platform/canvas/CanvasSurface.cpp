/*
 * Decides which kind of surface a canvas gets, implements the two software kinds, and keeps one
 * byte total for surfaces that have their own buffers. With a current GLRendererHost,
 * Canvas::create hands over to CanvasSurfaceGL; otherwise a CanvasSurfaceSimple allocates zeroed
 * memory that mapBuffer exposes. Its destructor, its finalizer and a resize all end in
 * detachNativeBuffer, which frees the pixels and takes their bytes off the total. The surface over
 * a host's pixels stays out of that total.
 */
#include "platform/canvas/CanvasSurface.h"

#include "platform/canvas/Canvas.h"
#include "platform/canvas/GLRendererHost.h"
#if VEXA_HAVE_GL
#include "platform/canvas/CanvasSurfaceGL.h"
#endif
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <atomic>
#include <cstdlib>

namespace Quendril {

namespace {
    std::atomic<int64_t> s_totalAllocatedSize { 0 };
}

void CanvasSurface::release(CanvasSurface* surface)
{
    if (!surface)
        return;
    // The destructor is called by hand because GC_FREE just returns the block. In surfaces that
    // registered a finalizer it also withdraws it, so that it cannot fire on freed memory.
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
    // A negative sum reads as 0; cast unchanged, -4 would become a number close to 2^64.
    return total < 0 ? 0 : static_cast<uint64_t>(total);
}

void addAllocatedCanvasSurfaceSize(int64_t bytes)
{
    s_totalAllocatedSize.fetch_add(bytes, std::memory_order_relaxed);
}

} // namespace Quendril

namespace Quendril {

CanvasSurface* Canvas::create(
    float deviceScale, size_t width, size_t height, uint32_t flags, float scale)
{
#if VEXA_HAVE_GL
    // Inside a GL renderer's pass the surface belongs to its GL context.
    if (GLRendererHost* host = GLRendererHost::current())
        return CanvasSurfaceGL::create(host, deviceScale, width, height, flags, scale);
#else
    (void)flags;
#endif
    return CanvasSurfaceSimple::create(deviceScale, width, height, scale);
}

CanvasSurfaceSimple* CanvasSurfaceSimple::create(
    float deviceScale, size_t width, size_t height, float scale)
{
    auto* surface = new CanvasSurfaceSimple(deviceScale, scale);
    if (width != SIZE_MAX || height != SIZE_MAX)
        surface->allocate(width, height);
    // The pixels come from calloc, outside the collector's heap, so an unreachable surface needs
    // this finalizer to free them.
    GC_register_finalizer_no_order(
        surface, &CanvasSurfaceSimple::finalize, nullptr, nullptr, nullptr);
    return surface;
}

CanvasSurfaceSimple::CanvasSurfaceSimple(float deviceScale, float scale)
    : CanvasSurface(scale, 0)
    , m_deviceScale(deviceScale > 0 ? deviceScale : 1.0f)
{
}

CanvasSurfaceSimple::~CanvasSurfaceSimple()
{
    detachNativeBuffer();
    GC_register_finalizer_no_order(this, nullptr, nullptr, nullptr, nullptr);
}

void CanvasSurfaceSimple::finalize(void* object, void*)
{
    static_cast<CanvasSurfaceSimple*>(object)->detachNativeBuffer();
}

bool CanvasSurfaceSimple::attachNativeBuffer(size_t width, size_t height, uint32_t)
{
    if (width == m_width && height == m_height)
        return false;
    detachNativeBuffer();
    allocate(width, height);
    return true;
}

void CanvasSurfaceSimple::allocate(size_t width, size_t height)
{
    m_width = width;
    m_height = height;
    float factor = m_scale * m_deviceScale;
    // In double, so that no logical size wraps on the way to pixels.
    auto pixels = [factor](size_t logical) -> uint64_t {
        double scaled = static_cast<double>(logical) * static_cast<double>(factor);
        // Written as a negation so that NaN lands here too. A logical size of 0 becomes one pixel,
        // so a 0x0 canvas gets a 4-byte buffer.
        if (!(scaled >= 1))
            return 1;
        // Converting a double beyond the integer's range is undefined, and 2^64 is about 1.845e19,
        // so the value saturates just below that.
        return scaled >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(scaled);
    };
    uint64_t pixelWidth = pixels(width);
    uint64_t pixelHeight = pixels(height);
    m_pixelWidth = m_pixelHeight = m_stride = 0;
    // The side test comes first and keeps the product from overflowing. 16384 x 16384 is exactly
    // 2^28 pixels and passes, while 20000 x 20000 passes the side test but fails on area.
    if (pixelWidth > kMaxPixelSide || pixelHeight > kMaxPixelSide
        || pixelWidth * pixelHeight > kMaxPixelCount) {
        QUENDRIL_LOG_WARN("canvas of %zux%zu is too large: no backing store", width, height);
        return;
    }
    uint64_t bytes = pixelWidth * pixelHeight * 4;
    m_pixels = static_cast<uint8_t*>(calloc(bytes, 1));
    if (!m_pixels) {
        QUENDRIL_LOG_WARN("no memory for a canvas of %zux%zu: no backing store", width, height);
        return;
    }
    m_pixelWidth = pixelWidth;
    m_pixelHeight = pixelHeight;
    m_stride = pixelWidth * 4;
    addAllocatedCanvasSurfaceSize(static_cast<int64_t>(bytes));
}

void CanvasSurfaceSimple::detachNativeBuffer()
{
    if (!m_pixels)
        return;
    // Must run before the sizes are zeroed below, since they give back the byte count that
    // allocate added.
    addAllocatedCanvasSurfaceSize(
        -static_cast<int64_t>(uint64_t(m_pixelWidth) * m_pixelHeight * 4));
    free(m_pixels);
    m_pixels = nullptr;
    m_width = m_height = m_pixelWidth = m_pixelHeight = m_stride = 0;
}

MappedBuffer CanvasSurfaceSimple::mapBuffer(size_t, size_t, size_t, size_t)
{
    // Before the first allocate the pixel sizes are still SIZE_MAX, so without pixels the answer
    // is zeros instead of the members.
    return MappedBuffer { m_pixels, 0, 0, m_pixels ? m_pixelWidth : 0, m_pixels ? m_pixelHeight : 0,
        m_pixels ? m_stride : 0 };
}

} // namespace Quendril
