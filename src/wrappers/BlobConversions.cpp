#include "wrappers/BlobConversions.h"

#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cmath>

namespace Quendril {
namespace Bindings {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

namespace {

// One element of the parts (always one: every value has a string form).
bool toBlobPart(ExecutionStateRef* state, ValueRef* value, BlobPart& part, GCVector<ValueRef*>& keep)
{
    if (value->isUndefined()) {
        part = BlobPart::fromString(String::fromASCII("undefined"));
        return true;
    }
    if (value->isNull()) {
        part = BlobPart::fromString(String::fromASCII("null"));
        return true;
    }
    // Anything that is not a buffer or a blob is taken as its string:
    // numbers, booleans and plain objects (through their toString) keep
    // their text rather than being dropped; a symbol throws a TypeError.
    if (!value->isObject()) {
        part = BlobPart::fromString(toNativeString(state, value));
        return true;
    }
    if (value->isArrayBufferView()) {
        Kestrone::ArrayBufferViewRef* view = value->asArrayBufferView();
        keep.append(value);
        part = BlobPart::fromBytes(reinterpret_cast<const char*>(view->rawBuffer()), view->byteLength());
        return true;
    }
    if (value->isArrayBufferObject()) {
        Kestrone::ArrayBufferObjectRef* buffer = value->asArrayBufferObject();
        keep.append(value);
        part = BlobPart::fromBytes(reinterpret_cast<const char*>(buffer->rawBuffer()), buffer->byteLength());
        return true;
    }
    ScriptWrappable* native = nativeObjectFromValue(value);
    if (native && native->isBlob()) {
        keep.append(value);
        part = BlobPart::fromBlob(static_cast<Blob*>(native));
        return true;
    }
    part = BlobPart::fromString(toNativeString(state, value));
    return true;
}

} // namespace

std::vector<BlobPart> toBlobParts(ExecutionStateRef* state, ValueRef* value, GCVector<ValueRef*>& keep)
{
    std::vector<BlobPart> parts;
    if (value->isUndefined())
        return parts;
    if (!value->isObject())
        throwIllegalInvocation(state);
    Kestrone::ObjectRef* list = value->asObject();
    double length = std::trunc(list->get(state, asciiString("length"))->toNumber(state));
    if (std::isnan(length) || length <= 0)
        return parts;
    uint32_t count = length >= 2147483647.0 ? 2147483647u : static_cast<uint32_t>(length);
    for (uint32_t i = 0; i < count; ++i) {
        BlobPart part;
        if (toBlobPart(state, list->get(state, ValueRef::createUint32(i)), part, keep))
            parts.push_back(part);
    }
    return parts;
}

} // namespace Bindings
} // namespace Quendril
