// The MutationObserver constructor (a callback that cannot be called is a
// TypeError) and the MutationObserverInit dictionary of observe.
#include "core/dom/MutationObserver.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* mutationobserverConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* callback)
{
    if (!callback->isCallable())
        Bindings::throwTypeError(state, "Failed to construct 'MutationObserver': The callback provided as parameter 1 "
                                        "is not a function.");
    return new MutationObserver(Bindings::executionContextOf(state), callback);
}

// All seven members are read first, then converted in the same order.
// childList and subtree are always present (false when undefined); the
// others only when given.
MutationObserverInit toMutationObserverInit(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    MutationObserverInit init;
    if (value->isUndefinedOrNull())
        return init;
    if (!value->isObject())
        Bindings::throwTypeError(state, "Failed to generate MutationObserverInit from non-object");
    static const char* const names[] = { "childList", "attributes", "characterData", "subtree", "attributeOldValue",
        "characterDataOldValue", "attributeFilter" };
    Kestrone::ValueRef* members[7];
    Kestrone::ObjectRef* object = value->asObject();
    for (size_t i = 0; i < 7; ++i)
        members[i] = object->get(state, Bindings::asciiString(names[i]));
    MutationObserverInit::Flag* flags[6] = { &init.childList, &init.attributes, &init.characterData, &init.subtree,
        &init.attributeOldValue, &init.characterDataOldValue };
    for (size_t i = 0; i < 6; ++i) {
        bool alwaysPresent = i == 0 || i == 3;
        if (members[i]->isUndefined() && !alwaysPresent)
            continue;
        flags[i]->value = !members[i]->isUndefined() && members[i]->toBoolean(state);
        flags[i]->present = true;
    }
    if (!members[6]->isUndefined()) {
        init.attributeFilter = Bindings::stringSequence(state, members[6]);
        init.hasAttributeFilter = true;
    }
    return init;
}

} // namespace Quendril
