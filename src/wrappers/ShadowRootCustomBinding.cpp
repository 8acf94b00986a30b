// Shadow roots as scripts see them: Element.shadowRoot (null for a closed
// root), the ShadowRootInit dictionary of attachShadow, and the mode, slot
// assignment and flag answers of a root.
#include "core/dom/Element.h"
#include "core/dom/ShadowRoot.h"
#include "kestrone/ObjectRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* shadowRootElementGetterCustom(Kestrone::ExecutionStateRef*, Element* element)
{
    return Bindings::wrapperResult(element->shadowRoot(true));
}

// Every member is read first, then each is converted in the same order;
// mode is required ("open" or "closed"; absent reads as the empty string,
// which is not valid), slotAssignment "manual" or "named" (the empty string
// counting as named).
ShadowRootInit toShadowRootInit(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    if (!value->isObject())
        Bindings::throwTypeError(state, "Failed to generate ShadowRootInit from non-object");
    Kestrone::ObjectRef* object = value->asObject();
    static const char* const names[] = { "mode", "delegatesFocus", "slotAssignment", "clonable", "serializable" };
    Kestrone::ValueRef* members[5];
    for (size_t i = 0; i < 5; ++i)
        members[i] = object->get(state, Bindings::asciiString(names[i]));
    ShadowRootInit init;
    String* mode = members[0]->isUndefined() ? String::emptyString : Bindings::toNativeString(state, members[0]);
    if (mode->equals("open"))
        init.mode = 0;
    else if (mode->equals("closed"))
        init.mode = 1;
    else
        Bindings::throwTypeError(state, "the provided value for ShadowRootMode is not valid");
    init.delegatesFocus = !members[1]->isUndefined() && members[1]->toBoolean(state);
    if (!members[2]->isUndefined()) {
        String* assignment = Bindings::toNativeString(state, members[2]);
        if (assignment->equals("manual"))
            init.slotAssignment = 0;
        else if (assignment->equals("named") || !assignment->length())
            init.slotAssignment = 1;
        else
            Bindings::throwTypeError(state, "the provided value for SlotAssignmentMode is not valid");
    }
    init.clonable = !members[3]->isUndefined() && members[3]->toBoolean(state);
    init.serializable = !members[4]->isUndefined() && members[4]->toBoolean(state);
    return init;
}

Kestrone::ValueRef* modeShadowRootGetterCustom(Kestrone::ExecutionStateRef*, ShadowRoot* root)
{
    return Bindings::stringResult(String::fromASCII(root->mode() == ShadowRoot::Mode::Open ? "open" : "closed"));
}

Kestrone::ValueRef* slotAssignmentShadowRootGetterCustom(Kestrone::ExecutionStateRef*, ShadowRoot* root)
{
    return Bindings::stringResult(
        String::fromASCII(root->slotAssignment() == ShadowRoot::SlotAssignment::Manual ? "manual" : "named"));
}

Kestrone::ValueRef* clonableShadowRootGetterCustom(Kestrone::ExecutionStateRef*, ShadowRoot* root)
{
    return Kestrone::ValueRef::createBoolean(root->hasRootFlag(ShadowRoot::Clonable));
}

Kestrone::ValueRef* serializableShadowRootGetterCustom(Kestrone::ExecutionStateRef*, ShadowRoot* root)
{
    return Kestrone::ValueRef::createBoolean(root->hasRootFlag(ShadowRoot::Serializable));
}

} // namespace Quendril
