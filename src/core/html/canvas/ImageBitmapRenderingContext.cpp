/*
 * Every override here only logs a warning, and the two that return a pointer return null, so a
 * caller must cope with having neither a surface nor pixels to composite. The last method belongs
 * to the base class, not to this one.
 */
#include "core/html/canvas/ImageBitmapRenderingContext.h"

#include "core/dom/ExecutionContext.h"
#include "platform/logging/Logging.h"

namespace Quendril {

ImageBitmapRenderingContext::ImageBitmapRenderingContext(ExecutionContext* context, HTMLCanvasElement* element)
    : CanvasRenderingContext(context, element)
{
}

void ImageBitmapRenderingContext::initialize()
{
    QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", "virtual void Quendril::ImageBitmapRenderingContext::initialize()");
}

CanvasSurface* ImageBitmapRenderingContext::surface()
{
    QUENDRIL_LOG_WARN(
        "Unsupported Unsupported method %s", "virtual Quendril::CanvasSurface* Quendril::ImageBitmapRenderingContext::surface()");
    return nullptr;
}

void ImageBitmapRenderingContext::flush()
{
    QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", "virtual void Quendril::ImageBitmapRenderingContext::flush()");
}

uint8_t* ImageBitmapRenderingContext::prepareForCompositing()
{
    // Has no warning of its own: the log line for this call comes from flush and names flush.
    flush();
    return nullptr;
}

void ImageBitmapRenderingContext::onResize()
{
    QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", "virtual void Quendril::ImageBitmapRenderingContext::onResize()");
}

// Answers null when the context pointer is null.
ScriptBindingInstance* CanvasRenderingContext::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

} // namespace Quendril
