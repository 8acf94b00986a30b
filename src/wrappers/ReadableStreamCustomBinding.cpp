// The ReadableStream constructor with its source's start method, and the
// stream's cancel and getReader.
#include "binding/KestroneBindingInstance.h"
#include "core/dom/DOMException.h"
#include "core/fetch/ReadableStream.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/FetchPromises.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ObjectRef;
using Kestrone::ValueRef;

// With a strategy, or with any source but undefined, the source becomes an
// object (null and undefined throw). Its own start method, when callable,
// is called once with the controller and an undefined this; an exception it
// throws is reported and the stream stays usable. The strategy is not used.
ScriptWrappable* readablestreamConstructorCustom(ExecutionStateRef* state, ValueRef* source, ValueRef* strategy)
{
    ObjectRef* object = nullptr;
    if (!strategy->isUndefined() || !source->isUndefined())
        object = source->toObject(state);
    auto* stream = new ReadableStream(Bindings::executionContextOf(state));
    if (!object)
        return stream;
    ValueRef* key = Bindings::asciiString("start");
    if (!object->hasOwnProperty(state, key))
        return stream;
    ValueRef* start = object->get(state, key);
    if (!start->isCallable())
        return stream;
    ValueRef* controller = Bindings::wrapperResult(stream->controller());
    KestroneBindingInstance::fromState(state)->callFunction(start, ValueRef::createUndefined(), 1, &controller);
    return stream;
}

ValueRef* cancelReadableStreamCustom(ExecutionStateRef* state, ReadableStream* stream)
{
    return Bindings::cancelStream(state, stream->reader());
}

// The stream's own reader, locked; a TypeError with an empty message when
// the stream is not readable or the reader is taken.
ValueRef* getReaderReadableStreamCustom(ExecutionStateRef*, ReadableStream* stream)
{
    ReadableStreamDefaultReader* reader = stream->getReader();
    if (!reader)
        throw new DOMException(stream->context(), DOMException::ScriptTypeErrorAlternate, "");
    return Bindings::wrapperResult(reader);
}

} // namespace Quendril
