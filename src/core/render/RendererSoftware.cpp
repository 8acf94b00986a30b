#include "core/render/RendererSoftware.h"

#include "Quendril.h"

#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Compositor.h"
#include "platform/logging/Logging.h"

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

int32_t RendererSoftware::mode() const
{
    return m_engine->rendererMode() == RendererModeHeadless ? RendererModeHeadless : RendererModeSoftware;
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

void RendererSoftware::setBuffer(void* buffer, size_t stride, uint32_t rows)
{
    if (!buffer)
        return;
    m_buffer = buffer;
    m_stride = static_cast<uint32_t>(stride);
    m_rows = rows;
}

void RendererSoftware::forgetBuffer()
{
    m_buffer = nullptr;
    m_stride = 0;
    m_rows = 0;
}

bool RendererSoftware::holdsView(size_t stride, uint32_t rows, const char* which) const
{
    if (stride < static_cast<size_t>(m_width) * 4) {
        QUENDRIL_LOG_WARN("%s stride %zu is below width %u x 4: frame skipped", which, stride,
            m_width);
        return false;
    }
    if (rows < m_height) {
        QUENDRIL_LOG_WARN("%s of %u rows is shorter than height %u: frame skipped", which, rows,
            m_height);
        return false;
    }
    return true;
}

bool RendererSoftware::fetchTarget()
{
    // Without a usable target the frame is skipped instead of failing the host.
    if (!m_preRenderingHook) {
        QUENDRIL_LOG_WARN("no pre-rendering hook: frame skipped");
        return false;
    }
    // Once the host has ended the view (it may have done so inside the hook
    // and freed the buffer it answered) nothing is painted for it.
    RenderTarget target = callHost(m_preRenderingHook);
    if (hostGone())
        return false;
    if (target.bufferAddress) {
        if (!holdsView(target.stride, target.rows, "target"))
            return false;
        setBuffer(target.bufferAddress, target.stride, target.rows);
        return true;
    }
    // A null answer keeps the previous target, if it still holds the view
    // (the view may have grown since).
    if (!m_buffer) {
        QUENDRIL_LOG_WARN("no target buffer: frame skipped");
        return false;
    }
    return holdsView(m_stride, m_rows, "previous target");
}

Canvas* RendererSoftware::preparePainting()
{
    if (!fetchTarget())
        return nullptr;
    CanvasSurface* surface = createBufferCanvasSurface(m_buffer, m_width, m_height, m_stride);
    return CanvasCairo::createForSurface(devicePixelRatio(), surface, 0);
}

Compositor* RendererSoftware::prepareCompositor()
{
    if (!fetchTarget())
        return nullptr;
    CanvasSurface* surface = createBufferCanvasSurface(m_buffer, m_width, m_height, m_stride);
    // The software renderer composites in software whatever mode the
    // engine was started in (a GL engine without a GL renderer paints
    // through this one).
    return Compositor::create2D(RendererModeSoftware, devicePixelRatio(), m_compositorContext, surface);
}

} // namespace Quendril
