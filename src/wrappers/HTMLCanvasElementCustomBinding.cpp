// The canvas's pixels as a data URL (a quality that is not a number gives
// the encoder's default) and its rendering context's wrapper.
#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasRenderingContext.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* toDataURLHTMLCanvasElementCustom(
    Kestrone::ExecutionStateRef* state, HTMLCanvasElement* canvas, String* type, Kestrone::ValueRef* quality)
{
    double value = quality->isNumber() ? quality->toNumber(state) : -1;
    return Bindings::stringResult(canvas->toDataURL(type, value));
}

// The context's own interface (2D or bitmap renderer) as its wrapper; null
// when the canvas gives none. Further arguments are not read.
Kestrone::ValueRef* getContextHTMLCanvasElementCustom(Kestrone::ExecutionStateRef*, HTMLCanvasElement* canvas,
    String* contextId, Kestrone::ValueRef* const*, size_t)
{
    return Bindings::anyResult(canvas->getContext(contextId));
}

} // namespace Quendril
