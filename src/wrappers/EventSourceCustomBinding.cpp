// new EventSource(url, init): the init dictionary (withCredentials, read
// once) is converted before the URL; the stream belongs to the calling
// window's document.
#include "core/page/EventSource.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

bool toEventSourceInit(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    if (value->isUndefinedOrNull())
        return false;
    if (!value->isObject())
        Bindings::throwTypeError(state, "Failed to generate EventSourceInit from non-object");
    Kestrone::ValueRef* member = value->asObject()->get(state, Bindings::asciiString("withCredentials"));
    return !member->isUndefined() && member->toBoolean(state);
}

ScriptWrappable* eventsourceConstructorCustom(Kestrone::ExecutionStateRef* state, String* url, bool withCredentials)
{
    Document* document = Bindings::documentOf(state);
    if (!document)
        Bindings::throwTypeError(state, "Illegal constructor");
    return new EventSource(document, url, withCredentials);
}

} // namespace Quendril
