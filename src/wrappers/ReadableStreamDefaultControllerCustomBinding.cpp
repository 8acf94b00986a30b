// The controller that a stream's start method receives: no script can make
// one, enqueue queues strings and objects, error fails the stream.
#include "core/dom/DOMException.h"
#include "core/fetch/ReadableStream.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

ScriptWrappable* readablestreamdefaultcontrollerConstructorCustom(ExecutionStateRef* state)
{
    throw new DOMException(Bindings::executionContextOf(state), DOMException::ScriptTypeErrorAlternate, "");
}

// A string or an object is queued for the oldest read, pending or later;
// other values are dropped.
ValueRef* enqueueReadableStreamDefaultControllerCustom(
    ExecutionStateRef*, ReadableStreamDefaultController* controller, ValueRef* chunk)
{
    if (chunk->isString() || chunk->isObject())
        controller->enqueue(chunk);
    return ValueRef::createUndefined();
}

// Queued chunks are dropped; pending and later reads fail with a TypeError.
ValueRef* errorReadableStreamDefaultControllerCustom(ExecutionStateRef*, ReadableStreamDefaultController* controller)
{
    controller->error(String::emptyString);
    return ValueRef::createUndefined();
}

} // namespace Quendril
