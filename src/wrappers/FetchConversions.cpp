/*
 * Turns script values into the native inputs of a fetch: a request or URL, a header list and a
 * body. Each conversion first looks for a native wrapper or a special type and then falls back to
 * a more general reading, so the order of the tests decides the result. Property reads and string
 * conversions can run script, and strings already collected must stay reachable meanwhile. For
 * that reason the header conversion puts each new string into the caller's vector before it reads
 * anything else.
 */
#include "wrappers/FetchConversions.h"

#include "binding/generated/BlobOrBufferSourceOrUSVStringOrReadableStreamBinding.h"

#include "core/dom/DOMException.h"
#include "core/fetch/FormData.h"
#include "core/fetch/Headers.h"
#include "core/fileapi/Blob.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cmath>

namespace Quendril {
namespace Bindings {

using Kestrone::ExecutionStateRef;
using Kestrone::ObjectRef;
using Kestrone::ValueRef;

namespace {

uint32_t lengthOf(ExecutionStateRef* state, ObjectRef* object)
{
    double length = std::trunc(object->get(state, asciiString("length"))->toNumber(state));
    if (std::isnan(length) || length <= 0)
        return 0;
    return length >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(length);
}

} // namespace

RequestInput toRequestInput(ExecutionStateRef* state, ValueRef* value)
{
    RequestInput input;
    if (value->isObject()) {
        // An object that wraps no Request falls through to the string conversion below, so exactly
        // one of request and url is filled in.
        ScriptWrappable* native = nativeObjectFromValue(value);
        if (native && native->isRequest()) {
            input.request = static_cast<Request*>(native);
            return input;
        }
    }
    input.url = toNativeString(state, value);
    return input;
}

HeadersInit toHeadersInit(ExecutionStateRef* state, ValueRef* value, GCVector<String*>& keep)
{
    HeadersInit init;
    if (!value->isObject())
        return init;
    ScriptWrappable* native = nativeObjectFromValue(value);
    if (native && native->isHeaders()) {
        init.kind = HeadersInit::HeadersKind;
        init.headers = static_cast<Headers*>(native);
        return init;
    }
    ObjectRef* object = value->asObject();
    if (value->isArrayObject()) {
        init.kind = HeadersInit::PairsKind;
        // The length is read once, before the loop; script run by a later element cannot extend
        // the walk.
        uint32_t count = lengthOf(state, object);
        for (uint32_t i = 0; i < count; ++i) {
            ValueRef* element = object->get(state, ValueRef::createUint32(i));
            if (!element->isObject() || !element->isArrayObject())
                continue;
            ObjectRef* pair = element->asObject();
            uint32_t items = lengthOf(state, pair);
            if (items != 2) {
                init.pairs.emplace_back(items > 2 ? 3 : items, nullptr);
                break;
            }
            String* name = toNativeString(state, pair->get(state, ValueRef::createUint32(0)));
            // Held before the second item is read, since that read can run script and so trigger a
            // collection.
            keep.append(name);
            String* text = toNativeString(state, pair->get(state, ValueRef::createUint32(1)));
            keep.append(text);
            init.pairs.push_back({ name, text });
        }
        return init;
    }
    init.kind = HeadersInit::RecordKind;
    Kestrone::ValueVectorRef* keys = object->ownPropertyKeys(state);
    for (size_t i = 0; i < keys->size(); ++i) {
        ValueRef* key = keys->at(i);
        // Symbol keys are passed over because a symbol has no implicit string conversion.
        if (key->isSymbol())
            continue;
        String* name = toNativeString(state, key);
        keep.append(name);
        String* text = toNativeString(state, object->get(state, key));
        keep.append(text);
        init.record.emplace_back(name, text);
    }
    return init;
}

} // namespace Bindings

BodyInit toBodyInit(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    // Answered before the union conversion, so that null cannot end up as body text.
    if (value->isUndefinedOrNull())
        return BodyInit();
    BlobOrBufferSourceOrUSVStringOrReadableStream body
        = toBlobOrBufferSourceOrUSVStringOrReadableStreamFromValueRef(state, value);
    switch (body.kind) {
    case 1:
        return BodyInit::fromBlob(body.blob);
    case 2:
        // A view contributes its own byteLength() bytes and leaves init.buffer unset; only a whole
        // ArrayBuffer is remembered as an object.
        if (body.bufferSource->isArrayBufferView()) {
            Kestrone::ArrayBufferViewRef* view = body.bufferSource->asArrayBufferView();
            return BodyInit::fromBytes(reinterpret_cast<const char*>(view->rawBuffer()), view->byteLength());
        } else {
            Kestrone::ArrayBufferObjectRef* buffer = body.bufferSource->asArrayBufferObject();
            BodyInit init
                = BodyInit::fromBytes(reinterpret_cast<const char*>(buffer->rawBuffer()), buffer->byteLength());
            // arrayBuffer() gives back this very buffer.
            init.buffer = body.bufferSource;
            return init;
        }
    case 3:
        return BodyInit::fromText(body.string);
    case 4:
        return BodyInit::fromStream(body.readableStream);
    default:
        break;
    }
    // Reached when the union gave none of its four kinds, so the original value is examined again
    // for a FormData wrapper.
    ScriptWrappable* native = value->isObject() ? nativeObjectFromValue(value) : nullptr;
    if (native && native->isFormData()) {
        BodyInit init = BodyInit::fromFormData(static_cast<FormData*>(native));
        // A FormData yields some body even when it has no entries, so None here means that its
        // bytes could not be built, and it is thrown instead of passing as no body.
        if (init.kind == BodyInit::None)
            throw new DOMException(Bindings::executionContextOf(state), DOMException::ScriptRangeError, "Out of memory");
        return init;
    }
    return BodyInit();
}

} // namespace Quendril
