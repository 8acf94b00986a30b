// HTMLElement's constructor (the base of custom elements) and the focus
// operations.
#include "core/html/HTMLElement.h"
#include "platform/logging/Logging.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// `new` of a class derived from HTMLElement makes an element only for a
// class that a custom element definition names; no window has definitions
// yet, so every such construction is refused.
ScriptWrappable* htmlelementConstructorCustom(Kestrone::ExecutionStateRef* state)
{
    Bindings::throwIllegalInvocation(state);
}

// The element cannot take the focus yet: the operations log and return.
Kestrone::ValueRef* focusHTMLElementCustom(Kestrone::ExecutionStateRef*, HTMLElement*)
{
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! HTMLElement.focus");
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* blurHTMLElementCustom(Kestrone::ExecutionStateRef*, HTMLElement*)
{
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! HTMLElement.blur");
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
