// DOMRectReadOnly.fromRect: a new read-only rectangle from a dictionary
// (missing members are 0).
#include "binding/generated/DOMRectInitBinding.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* fromRectDOMRectReadOnlyCustom(Kestrone::ExecutionStateRef* state, DOMRectInit other)
{
    return Bindings::wrapperResult(new DOMRectReadOnly(Bindings::executionContextOf(state), other));
}

} // namespace Quendril
