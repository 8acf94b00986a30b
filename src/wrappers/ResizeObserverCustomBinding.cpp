// The ResizeObserver constructor and the ResizeObserverOptions dictionary of
// observe.
#include "core/page/ResizeObserver.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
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

// box: "" and "content-box" (the default), "border-box" or
// "device-pixel-content-box".
ResizeObserverOptions toResizeObserverOptions(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    ResizeObserverOptions options;
    if (value->isUndefinedOrNull())
        return options;
    if (!value->isObject())
        Bindings::throwTypeError(state, "Failed to generate ResizeObserverOptions from non-object");
    Kestrone::ValueRef* box = value->asObject()->get(state, Bindings::asciiString("box"));
    if (box->isUndefined())
        return options;
    String* text = Bindings::toNativeString(state, box);
    if (text->equals("border-box"))
        options.box = ResizeObserverOptions::BorderBox;
    else if (text->equals("device-pixel-content-box"))
        options.box = ResizeObserverOptions::DevicePixelContentBox;
    else if (!text->isEmpty() && !text->equals("content-box"))
        Bindings::throwTypeError(state, "the provided value for ResizeObserverBoxOptions is not valid");
    return options;
}

} // namespace Quendril
