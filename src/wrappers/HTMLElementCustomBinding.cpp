// HTMLElement's constructor (the base of custom elements) and the focus
// operations.
#include "core/dom/CustomElementRegistry.h"
#include "core/dom/Document.h"
#include "core/html/HTMLCustomElement.h"
#include "core/html/HTMLElement.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

// `new` of a class derived from HTMLElement. Inside an upgrade (the class's
// super() call lands here) it answers the element being upgraded; otherwise
// new.target must be the constructor of a definition, and a new element of
// that name is made with the definition already attached. The constructed
// wrapper then takes the class's prototype.
ScriptWrappable* htmlelementConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* newTarget)
{
    Document* document = Bindings::documentOf(state);
    CustomElementRegistry* registry = document ? document->customElementRegistry() : nullptr;
    if (!registry)
        Bindings::throwIllegalInvocation(state);
    CustomElementDefinition* definition = registry->findDefinitionByConstructor(newTarget);
    if (!definition)
        Bindings::throwIllegalInvocation(state);
    bool already = false;
    if (Element* element = registry->takeElementUnderConstruction(definition, already))
        return element;
    if (already)
        Bindings::throwTypeError(state, "the custom element was already constructed");
    auto* element = new HTMLCustomElement(document, definition->name());
    registry->upgradeElement(element, definition, false, CustomElementReactionType::Upgrade);
    return element;
}

// element.focus() and element.blur(): the browsing context's focus steps.
Kestrone::ValueRef* focusHTMLElementCustom(Kestrone::ExecutionStateRef*, HTMLElement* element)
{
    element->focus();
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* blurHTMLElementCustom(Kestrone::ExecutionStateRef*, HTMLElement* element)
{
    element->blur();
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
