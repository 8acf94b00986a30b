// Window members whose arguments the generated shape cannot read: alert's
// two forms, Base64 in Latin-1, structuredClone with its options,
// createImageBitmap (no native yet) and postMessage's transfer list.
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/ScrollOptions.h"
#include "core/page/Window.h"
#include "core/page/WindowOrWorkerGlobalScope.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Logging.h"
#include "platform/memory/GCVector.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/StructuredSerializeOptions.h"

#include <cmath>

namespace Quendril {

// alert() shows the empty message; alert(undefined) the text "undefined".
Kestrone::ValueRef* alertWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    window->alert(argc ? Bindings::toNativeString(state, argv[0]) : String::fromASCII(""));
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* btoaWindowCustom(Kestrone::ExecutionStateRef*, Window* window, String* data)
{
    return Bindings::stringResult(WindowOrWorkerGlobalScope::btoa(window->executionContext(), data));
}

Kestrone::ValueRef* atobWindowCustom(Kestrone::ExecutionStateRef*, Window* window, String* data)
{
    return Bindings::stringResult(WindowOrWorkerGlobalScope::atob(window->executionContext(), data));
}

// scroll, scrollTo and scrollBy: with at most one argument the options
// record (absent or undefined: no movement; scrollBy adds its members), with
// two or more the coordinates, the second converted first, NaN giving 0.
ScrollToOptions toScrollToOptions(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

namespace {

Kestrone::ValueRef* scrollWindow(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv, bool by)
{
    if (argc >= 2) {
        double y = argv[1]->toNumber(state);
        double x = argv[0]->toNumber(state);
        if (by) {
            window->scrollBy(x, y);
        } else {
            ScrollToOptions options;
            options.left = std::isnan(x) ? 0 : x;
            options.top = std::isnan(y) ? 0 : y;
            options.hasLeft = options.hasTop = true;
            window->scrollTo(options);
        }
        return Kestrone::ValueRef::createUndefined();
    }
    if (!argc || argv[0]->isUndefined()) {
        window->scrollTo(ScrollToOptions());
        return Kestrone::ValueRef::createUndefined();
    }
    ScrollToOptions options = toScrollToOptions(state, argv[0]);
    if (by)
        window->scrollBy(options);
    else
        window->scrollTo(options);
    return Kestrone::ValueRef::createUndefined();
}

} // namespace

Kestrone::ValueRef* scrollWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    return scrollWindow(state, window, argc, argv, false);
}

Kestrone::ValueRef* scrollToWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    return scrollWindow(state, window, argc, argv, false);
}

Kestrone::ValueRef* scrollByWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    return scrollWindow(state, window, argc, argv, true);
}

// Images decoded off the page are not built yet: the count error, then a
// note in the log and undefined.
Kestrone::ValueRef* createImageBitmapWindowCustom(Kestrone::ExecutionStateRef* state, Window*, size_t argc,
    Kestrone::ValueRef**)
{
    if (!argc)
        Bindings::throwNoMatchingOverload(state, "", "Window");
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! createImageBitmap");
    return Kestrone::ValueRef::createUndefined();
}

// The options (undefined and null give none; another primitive is refused)
// and their transfer list are read before the value is cloned.
Kestrone::ValueRef* structuredCloneWindowCustom(Kestrone::ExecutionStateRef* state, Window* window,
    Kestrone::ValueRef* value, Kestrone::ValueRef* options)
{
    StructuredSerializeOptions serializeOptions = toStructuredSerializeOptionsFromValueRef(state, options);
    GCVector<Kestrone::ValueRef*>& list = serializeOptions.transfer;
    return WindowOrWorkerGlobalScope::structuredClone(window->executionContext(), state->context(), value,
        list.size() ? &list[0] : nullptr, list.size());
}

// The transfer list (an object with a length, else "Illegal invocation") is
// read before the target origin is converted; the sender is the calling
// script's window.
Kestrone::ValueRef* postMessageWindowCustom(Kestrone::ExecutionStateRef* state, Window* window,
    Kestrone::ValueRef* message, Kestrone::ValueRef* targetOrigin, Kestrone::ValueRef* transfer)
{
    GCVector<Kestrone::ValueRef*> list;
    if (transfer && !transfer->isUndefined()) {
        if (!transfer->isObject() || !transfer->isArrayObject())
            Bindings::throwIllegalInvocation(state);
        readTransferList(state, transfer, list);
    }
    String* origin = Bindings::toNativeString(state, targetOrigin);
    ScriptWrappable* caller = nativeObjectFromObject(state->callerGlobalObject());
    Window* source = caller && caller->isWindow() ? static_cast<Window*>(caller) : nullptr;
    window->postMessage(source, state->context(), message, origin, list.begin(), list.size());
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
