// MessagePort's postMessage takes a transfer list or structured-clone
// options as its second argument: an array, or an object without a
// "transfer" member, is the list (read as an array-like of objects;
// undefined: none; null: a wrong argument); another object is the options,
// whose "transfer" member is the list.
#include "core/messaging/MessagePort.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/StructuredSerializeOptions.h"

#include <cmath>

namespace Quendril {

Kestrone::ValueRef* postMessageMessagePortCustom(Kestrone::ExecutionStateRef* state, MessagePort* port,
    Kestrone::ValueRef* message, Kestrone::ValueRef* transfer)
{
    GCVector<Kestrone::ValueRef*> list;
    if (transfer->isObject() && !transfer->isArrayObject()) {
        Kestrone::ValueRef* member = transfer->asObject()->get(state, Bindings::asciiString("transfer"));
        if (!member->isUndefined()) {
            readTransferList(state, member, list);
            port->postMessage(state->context(), message, list.begin(), list.size());
            return Kestrone::ValueRef::createUndefined();
        }
    }
    if (!transfer->isUndefined()) {
        if (transfer->isNull())
            Bindings::throwIllegalInvocation(state);
        Kestrone::ObjectRef* items = transfer->toObject(state);
        double length = std::trunc(items->get(state, Bindings::asciiString("length"))->toNumber(state));
        int32_t count = std::isnan(length) || length <= 0 ? 0 : length >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(length);
        for (int32_t i = 0; i < count; ++i)
            list.append(items->get(state, Kestrone::ValueRef::createInt32(i))->toObject(state));
    }
    port->postMessage(state->context(), message, list.begin(), list.size());
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
