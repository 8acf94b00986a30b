// new Touch(init): a touch of the calling script's document; its target is
// required and must be an event target.
#include "binding/generated/TouchInitBinding.h"
#include "core/dom/Document.h"
#include "core/dom/TouchEvent.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* touchConstructorCustom(Kestrone::ExecutionStateRef* state, TouchInit init)
{
    if (!init.target)
        Bindings::throwTypeError(state, "Illegal invocation");
    Document* document = Bindings::documentOf(state);
    return document ? new Touch(document, init) : nullptr;
}

} // namespace Quendril
