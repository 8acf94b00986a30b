// The canvas's pixels as a data URL: a quality that is not a number gives
// the encoder's default.
#include "core/html/HTMLCanvasElement.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* toDataURLHTMLCanvasElementCustom(
    Kestrone::ExecutionStateRef* state, HTMLCanvasElement* canvas, String* type, Kestrone::ValueRef* quality)
{
    double value = quality->isNumber() ? quality->toNumber(state) : -1;
    return Bindings::stringResult(canvas->toDataURL(type, value));
}

} // namespace Quendril
