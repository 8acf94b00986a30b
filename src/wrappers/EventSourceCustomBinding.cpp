// new EventSource(url, init): the init dictionary (withCredentials, read
// once) is converted before the URL; the stream belongs to the calling
// window's document.
#include "binding/generated/EventSourceInitBinding.h"
#include "core/page/EventSource.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* eventsourceConstructorCustom(Kestrone::ExecutionStateRef* state, String* url, EventSourceInit init)
{
    Document* document = Bindings::documentOf(state);
    if (!document)
        Bindings::throwTypeError(state, "Illegal constructor");
    return new EventSource(document, url, init.withCredentials);
}

} // namespace Quendril
