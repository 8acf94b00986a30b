// MessagePort's postMessage: the transfer list, read as an array-like of
// objects (undefined: none; null: a wrong argument).
#include "core/messaging/MessagePort.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "wrappers/BindingSupport.h"

#include <cmath>

namespace Quendril {

Kestrone::ValueRef* postMessageMessagePortCustom(Kestrone::ExecutionStateRef* state, MessagePort* port,
    Kestrone::ValueRef* message, Kestrone::ValueRef* transfer)
{
    GCVector<Kestrone::ValueRef*> list;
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
