// DOMPoint.fromPoint: a new point from a dictionary.
#include "binding/generated/DOMPointInitBinding.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* fromPointDOMPointCustom(Kestrone::ExecutionStateRef* state, DOMPointInit other)
{
    return Bindings::wrapperResult(new DOMPoint(Bindings::executionContextOf(state), other));
}

} // namespace Quendril
