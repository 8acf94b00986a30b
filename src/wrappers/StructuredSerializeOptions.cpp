/*
 * Turns a script's options value into the list of objects to transfer. The options conversion
 * fetches the member and passes it to the list reader, which appends to the caller's vector, so
 * postMessage can use that reader on a bare array.
 */
#include "wrappers/StructuredSerializeOptions.h"

#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

void readTransferList(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* transfer,
    GCVector<Kestrone::ValueRef*>& list)
{
    if (transfer->isUndefined())
        return;
    if (!transfer->isObject())
        Bindings::throwIllegalInvocation(state);
    int32_t count = Bindings::sequenceLength(state, transfer);
    // The count is taken once, so an element getter that lengthens the list adds nothing to this
    // walk.
    for (int32_t i = 0; i < count; ++i)
        list.append(Bindings::sequenceElement(state, transfer, i)->toObject(state));
}

StructuredSerializeOptions toStructuredSerializeOptionsFromValueRef(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    StructuredSerializeOptions options;
    if (value->isUndefinedOrNull())
        return options;
    if (!value->isObject())
        Bindings::throwTypeError(state, "Failed to generate StructuredSerializeOptions from non-object");
    readTransferList(state, value->asObject()->get(state, Bindings::asciiString("transfer")), options.transfer);
    return options;
}

} // namespace Quendril
