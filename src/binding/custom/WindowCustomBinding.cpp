// Window members that answer through the window proxy or check the caller's
// access first.
#include "binding/custom/BindingSupport.h"
#include "core/dom/Document.h"
#include "core/page/Window.h"

namespace Quendril {

// The window's wrapper is its proxy.
Kestrone::ValueRef* windowWindowGetterCustom(Kestrone::ExecutionStateRef* state, Window* window)
{
    if (!Window::checkWindowAccess(state, window))
        return Kestrone::ValueRef::createUndefined();
    return Bindings::wrapperResult(window);
}

Kestrone::ValueRef* documentWindowGetterCustom(Kestrone::ExecutionStateRef* state, Window* window)
{
    if (!Window::checkWindowAccess(state, window))
        return Kestrone::ValueRef::createUndefined();
    return Bindings::wrapperResult(window->document());
}

} // namespace Quendril
