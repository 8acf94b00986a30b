// The Blob constructor and its options, slice, and the promises of text and
// arrayBuffer.
#include "binding/KestroneBindingInstance.h"
#include "binding/Promise.h"
#include "core/dom/DOMException.h"
#include "core/fileapi/Blob.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/BlobConversions.h"

#include <cstring>

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

// The options were converted first (the generated unit converts the last
// argument first); the parts come after them.
ScriptWrappable* blobConstructorCustom(ExecutionStateRef* state, ValueRef* blobParts, BlobPropertyBag options)
{
    GCVector<ValueRef*> keep;
    std::vector<BlobPart> parts = Bindings::toBlobParts(state, blobParts, keep);
    ExecutionContext* context = Bindings::executionContextOf(state);
    Blob* blob = Blob::create(context, parts, options);
    if (!blob)
        throw new DOMException(context, DOMException::ScriptRangeError, "Failed to construct 'Blob': Out of memory");
    return blob;
}

// The content type, end and start are converted in that order, those given;
// a missing end is the size and a missing start 0.
ValueRef* sliceBlobCustom(ExecutionStateRef* state, Blob* blob, size_t argc, ValueRef** argv)
{
    ValueRef* start = argc > 0 ? argv[0] : ValueRef::createUndefined();
    ValueRef* end = argc > 1 ? argv[1] : ValueRef::createUndefined();
    ValueRef* contentType = argc > 2 ? argv[2] : ValueRef::createUndefined();
    String* type = contentType->isUndefined() ? String::emptyString : Bindings::toNativeString(state, contentType);
    int64_t last = end->isUndefined() ? static_cast<int64_t>(blob->size()) : Bindings::toLongLong(state, end);
    int64_t first = start->isUndefined() ? 0 : Bindings::toLongLong(state, start);
    return Bindings::wrapperResult(blob->slice(first, last, type));
}

namespace {

ValueRef* resolvedPromise(ExecutionStateRef* state, ValueRef* value)
{
    auto* promise = new Promise(KestroneBindingInstance::fromState(state));
    promise->resolve(value);
    return Bindings::anyResult(promise->promise());
}

} // namespace

ValueRef* textBlobCustom(ExecutionStateRef* state, Blob* blob)
{
    return resolvedPromise(state, Bindings::stringResult(blob->text()));
}

ValueRef* arrayBufferBlobCustom(ExecutionStateRef* state, Blob* blob)
{
    Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
    buffer->allocateBuffer(state, static_cast<size_t>(blob->size()));
    if (blob->size())
        std::memcpy(buffer->rawBuffer(), blob->data(), static_cast<size_t>(blob->size()));
    return resolvedPromise(state, buffer);
}

} // namespace Quendril
