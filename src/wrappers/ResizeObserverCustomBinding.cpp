// The ResizeObserver constructor.
#include "core/page/ResizeObserver.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// A callback that cannot be called is a TypeError.
ScriptWrappable* resizeobserverConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* callback)
{
    if (!callback->isCallable())
        Bindings::throwTypeError(state, "Failed to construct 'ResizeObserver': The callback provided as parameter 1 "
                                        "is not a function.");
    return new ResizeObserver(Bindings::executionContextOf(state), callback);
}

} // namespace Quendril
