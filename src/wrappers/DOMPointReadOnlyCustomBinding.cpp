// DOMPointReadOnly.fromPoint: a new read-only point from a dictionary.
#include "binding/generated/DOMPointInitBinding.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* fromPointDOMPointReadOnlyCustom(Kestrone::ExecutionStateRef* state, DOMPointInit other)
{
    return Bindings::wrapperResult(
        new DOMPointReadOnly(Bindings::executionContextOf(state), other.x, other.y, other.z, other.w));
}

} // namespace Quendril
