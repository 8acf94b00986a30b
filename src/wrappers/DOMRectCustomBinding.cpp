// DOMRect.fromRect: a new rectangle from a dictionary (missing members are
// 0).
#include "binding/generated/DOMRectInitBinding.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* fromRectDOMRectCustom(Kestrone::ExecutionStateRef* state, DOMRectInit other)
{
    return Bindings::wrapperResult(
        new DOMRect(Bindings::executionContextOf(state), other.x, other.y, other.width, other.height));
}

} // namespace Quendril
