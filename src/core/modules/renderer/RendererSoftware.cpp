/*
 * Paints into memory the host provides. For each frame preparePainting() or prepareCompositor()
 * calls fetchTarget(), which asks the host's hook for a buffer, then wraps that buffer in a new
 * surface; a null return means the frame is skipped. The last buffer and stride are kept for later
 * frames.
 */
#include "core/modules/renderer/RendererSoftware.h"

#include "core/util/Logging.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Compositor.h"

namespace Quendril {

RendererSoftware* RendererSoftware::create(Quendril* engine, uint32_t width, uint32_t height)
{
    return new RendererSoftware(engine, width, height);
}

RendererSoftware::RendererSoftware(Quendril* engine, uint32_t width, uint32_t height)
    : Renderer(engine)
    , m_width(width)
    , m_height(height)
{
}

void RendererSoftware::resizeTo(uint32_t width, uint32_t height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    QUENDRIL_LOG_INFO("Renderer::resizeTo %d %d", width, height);
    onResized();
}

void RendererSoftware::setBuffer(void* buffer, size_t stride)
{
    // A null address leaves the earlier target in place.
    if (!buffer)
        return;
    m_buffer = buffer;
    m_stride = static_cast<uint32_t>(stride);
}

bool RendererSoftware::fetchTarget()
{
    // Without a usable target the frame is skipped instead of failing the host.
    if (!m_preRenderingHook) {
        QUENDRIL_LOG_WARN("no pre-rendering hook: frame skipped");
        return false;
    }
    RenderTarget target = callHost(m_preRenderingHook);
    // The renderer may be destroyed while the host runs the hook, so the answer is dropped then.
    if (m_destroyed)
        return false;
    // Four bytes per pixel: a width of 100 needs a stride of at least 400, and 399 skips the
    // frame.
    size_t minimumStride = static_cast<size_t>(m_width) * 4;
    if (target.bufferAddress) {
        if (target.stride < minimumStride) {
            QUENDRIL_LOG_WARN("target stride %zu is below width %u x 4: frame skipped", target.stride,
                m_width);
            return false;
        }
        setBuffer(target.bufferAddress, target.stride);
        return true;
    }
    // A null answer keeps the previous target, if it still fits the view.
    if (!m_buffer) {
        QUENDRIL_LOG_WARN("no target buffer: frame skipped");
        return false;
    }
    // resizeTo() does not touch the stride, so a target kept from width 100 with stride 400 fails
    // once the view is 200 wide and needs 800.
    if (m_stride < minimumStride) {
        QUENDRIL_LOG_WARN("previous target stride %u is below width %u x 4: frame skipped", m_stride,
            m_width);
        return false;
    }
    return true;
}

Canvas* RendererSoftware::preparePainting()
{
    if (!fetchTarget())
        return nullptr;
    CanvasSurface* surface = createBufferCanvasSurface(m_buffer, m_width, m_height, m_stride);
    return CanvasCairo::createForSurface(m_view, surface, 0);
}

Compositor* RendererSoftware::prepareCompositor()
{
    if (!fetchTarget())
        return nullptr;
    CanvasSurface* surface = createBufferCanvasSurface(m_buffer, m_width, m_height, m_stride);
    return Compositor::create2D(m_view, m_compositorContext, surface);
}

} // namespace Quendril
