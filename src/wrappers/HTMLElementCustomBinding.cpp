// HTMLElement's constructor (the base of custom elements) and the focus
// operations.
#include "core/dom/CustomElementRegistry.h"
#include "core/dom/Document.h"
#include "core/html/HTMLElement.h"
#include "platform/logging/Logging.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// `new` of a class derived from HTMLElement answers the element that an
// upgrade is constructing (the class's super() call lands here); the
// constructed wrapper then takes the class's prototype. Outside an upgrade
// the construction is refused.
ScriptWrappable* htmlelementConstructorCustom(Kestrone::ExecutionStateRef* state)
{
    Document* document = Bindings::documentOf(state);
    CustomElementRegistry* registry = document ? document->customElementRegistry() : nullptr;
    Element* element = registry ? registry->takeElementUnderConstruction() : nullptr;
    if (!element)
        Bindings::throwIllegalInvocation(state);
    return element;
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
