// A reader's promises: read, cancel and the closed promise made once.
#include "binding/Promise.h"
#include "core/fetch/ReadableStream.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/FetchPromises.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

// The same pending promise on every read of the attribute.
ValueRef* closedReadableStreamDefaultReaderGetterCustom(ExecutionStateRef* state, ReadableStreamDefaultReader* reader)
{
    if (!reader->closedPromise())
        reader->setClosedPromise(Bindings::newPromise(state));
    return Bindings::anyResult(static_cast<Promise*>(reader->closedPromise())->promise());
}

ValueRef* readReadableStreamDefaultReaderCustom(ExecutionStateRef* state, ReadableStreamDefaultReader* reader)
{
    return Bindings::readStream(state, reader);
}

ValueRef* cancelReadableStreamDefaultReaderCustom(ExecutionStateRef* state, ReadableStreamDefaultReader* reader)
{
    return Bindings::cancelStream(state, reader);
}

} // namespace Quendril
