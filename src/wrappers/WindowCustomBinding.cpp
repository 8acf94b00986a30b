// Window members that answer through the window proxy or check the caller's
// access first.
#include "core/dom/Document.h"
#include "core/page/Window.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "wrappers/BindingSupport.h"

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

// The transfer list (an array, else "Illegal invocation") is read before
// the target origin is converted; the sender is the calling script's
// window.
Kestrone::ValueRef* postMessageWindowCustom(Kestrone::ExecutionStateRef* state, Window* window,
    Kestrone::ValueRef* message, Kestrone::ValueRef* targetOrigin, Kestrone::ValueRef* transfer)
{
    GCVector<Kestrone::ValueRef*> list;
    if (transfer && !transfer->isUndefined()) {
        if (!transfer->isObject() || !transfer->isArrayObject())
            Bindings::throwIllegalInvocation(state);
        Kestrone::ObjectRef* array = transfer->asObject();
        int32_t count = array->get(state, Bindings::asciiString("length"))->toInt32(state);
        for (int32_t i = 0; i < count; ++i)
            list.append(array->get(state, Kestrone::ValueRef::createInt32(i))->toObject(state));
    }
    String* origin = Bindings::toNativeString(state, targetOrigin);
    ScriptWrappable* caller = nativeObjectFromObject(state->callerGlobalObject());
    Window* source = caller && caller->isWindow() ? static_cast<Window*>(caller) : nullptr;
    window->postMessage(source, state->context(), message, origin, list.begin(), list.size());
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
