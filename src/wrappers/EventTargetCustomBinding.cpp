// new EventTarget() and the listener options of addEventListener and
// removeEventListener: a boolean is the capture flag; an object is read as
// AddEventListenerOptions (capture, once, passive).
#include "binding/generated/AddEventListenerOptionsBinding.h"
#include "binding/generated/EventListenerOptionsBinding.h"
#include "core/dom/EventListener.h"
#include "core/dom/EventTarget.h"
#include "core/dom/EventTargetWithExecutionContext.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// Yields the flags that addEventListener passes on to its target. Any object, even a function or a
// boxed Boolean, is read as a dictionary, so ToBoolean sees primitives only.
AddEventListenerOptions toListenerOptions(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* options)
{
    if (options->isObject())
        return toAddEventListenerOptionsFromValueRef(state, options);
    AddEventListenerOptions result;
    // With once and passive left at their defaults, null, 0 and "" give capture false, while 1 or
    // "x" gives true.
    result.capture = !options->isUndefined() && options->toBoolean(state);
    return result;
}

EventListenerOptions toRemovalListenerOptions(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* options)
{
    if (options->isObject())
        return toEventListenerOptionsFromValueRef(state, options);
    EventListenerOptions result;
    result.capture = !options->isUndefined() && options->toBoolean(state);
    return result;
}

ScriptWrappable* eventtargetConstructorCustom(Kestrone::ExecutionStateRef* state)
{
    return new EventTargetWithExecutionContext(Bindings::executionContextOf(state));
}

Kestrone::ValueRef* addEventListenerEventTargetCustom(Kestrone::ExecutionStateRef*, EventTarget* target,
    String* type, EventListener* listener, AddEventListenerOptions options)
{
    // once and passive are stored on the listener itself, and only capture travels as an argument,
    // so both must be set before the target gets the listener. A null listener skips them, yet the
    // call still reaches the target.
    if (listener) {
        listener->setOnce(options.once);
        listener->setPassive(options.passive);
    }
    target->addEventListener(type, listener, options.capture);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* removeEventListenerEventTargetCustom(Kestrone::ExecutionStateRef*, EventTarget* target,
    String* type, EventListener* listener, EventListenerOptions options)
{
    // Only the type, the listener and the capture flag are handed over, so once and passive have
    // no say in a removal.
    target->removeEventListener(type, listener, options.capture);
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
