/*
 * Wraps a native gradient for script and feeds it colour stops. The gradient is held by the style
 * source made in the constructor, and the other methods reach it through nativeGradient. Stops
 * from script are checked and parsed first, then take the same path as parsed ones.
 */
#include "core/html/canvas/CanvasGradient.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/canvas/CanvasColor.h"
#include "core/html/canvas/CanvasStyleSource.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/text/String.h"

namespace Quendril {

CanvasGradient::CanvasGradient(ExecutionContext* context, std::shared_ptr<NativeGradient> gradient)
    : m_context(context)
    , m_source(CanvasStyleSource::create(std::move(gradient), this))
{
}

ScriptBindingInstance* CanvasGradient::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

NativeGradient* CanvasGradient::nativeGradient() const { return m_source->gradient().get(); }

void CanvasGradient::addColorStop(double offset, String* text)
{
    // Both ends, 0 and 1, are allowed. The offset is tested before the colour, so when both are
    // bad the error is IndexSizeError.
    if (offset < 0 || offset > 1) {
        throw new DOMException(
            m_context, DOMException::IndexSizeError, "The offset is less than 0 or greater than 1.");
    }
    Color color;
    if (!parseCanvasColor(text, color))
        throw new DOMException(m_context, DOMException::SyntaxError, "The color is invalid.");
    addColorStopWithColor(offset, color);
}

void CanvasGradient::addColorStopWithColor(double offset, const Color& color)
{
    // Without a native gradient the stop is dropped silently.
    if (NativeGradient* gradient = nativeGradient())
        gradient->addColorStop(offset, color);
}

bool CanvasGradient::isZeroSize() const
{
    NativeGradient* gradient = nativeGradient();
    return gradient && gradient->isZeroSize();
}

} // namespace Quendril
