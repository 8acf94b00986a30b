#include "wrappers/FetchConversions.h"

#include "core/dom/DOMException.h"
#include "core/fetch/FormData.h"
#include "core/fetch/Headers.h"
#include "core/fetch/ReadableStream.h"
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

// A string member that must be one of the texts (or empty).
String* toEnumeration(ExecutionStateRef* state, ValueRef* value, const char* const* texts, const char* message)
{
    String* text = toNativeString(state, value);
    if (text->isEmpty())
        return text;
    for (; *texts; ++texts) {
        if (text->equals(*texts))
            return text;
    }
    throwTypeError(state, message);
}

const char* const kReferrerPolicies[] = { "no-referrer", "no-referrer-when-downgrade", "same-origin", "origin",
    "strict-origin", "origin-when-cross-origin", "strict-origin-when-cross-origin", "unsafe-url", nullptr };
const char* const kModes[] = { "navigate", "same-origin", "no-cors", "cors", nullptr };
const char* const kCredentials[] = { "omit", "same-origin", "include", nullptr };
const char* const kCaches[] = { "default", "no-store", "reload", "no-cache", "force-cache", "only-if-cached", nullptr };
const char* const kRedirects[] = { "follow", "error", "manual", nullptr };

} // namespace

RequestInput toRequestInput(ExecutionStateRef* state, ValueRef* value)
{
    RequestInput input;
    if (value->isObject()) {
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

BodyInit toBodyInit(ExecutionStateRef* state, ValueRef* value)
{
    if (value->isUndefined())
        return BodyInit::fromText(String::fromASCII("undefined"));
    if (value->isNull())
        return BodyInit::fromText(String::fromASCII("null"));
    if (value->isString())
        return BodyInit::fromText(toNativeString(state, value));
    if (!value->isObject())
        return BodyInit();
    ScriptWrappable* native = nativeObjectFromValue(value);
    if (native && native->isBlob())
        return BodyInit::fromBlob(static_cast<Blob*>(native));
    if (value->isArrayBufferView()) {
        Kestrone::ArrayBufferViewRef* view = value->asArrayBufferView();
        return BodyInit::fromBytes(reinterpret_cast<const char*>(view->rawBuffer()), view->byteLength());
    }
    if (value->isArrayBufferObject()) {
        Kestrone::ArrayBufferObjectRef* buffer = value->asArrayBufferObject();
        BodyInit init
            = BodyInit::fromBytes(reinterpret_cast<const char*>(buffer->rawBuffer()), buffer->byteLength());
        // arrayBuffer() gives back this very buffer.
        init.buffer = value;
        return init;
    }
    if (native && native->isReadableStream())
        return BodyInit::fromStream(static_cast<ReadableStream*>(native));
    if (native && native->isFormData()) {
        BodyInit init = BodyInit::fromFormData(static_cast<FormData*>(native));
        if (init.kind == BodyInit::None)
            throw new DOMException(executionContextOf(state), DOMException::ScriptRangeError, "Out of memory");
        return init;
    }
    return BodyInit();
}

RequestInit toRequestInit(ExecutionStateRef* state, ValueRef* value, GCVector<String*>& keep)
{
    RequestInit init;
    if (value->isUndefinedOrNull())
        return init;
    if (!value->isObject())
        throwTypeError(state, "Failed to generate RequestInit from non-object");
    ObjectRef* object = value->asObject();
    static const char* const names[] = { "method", "headers", "body", "referrer", "referrerPolicy", "mode",
        "credentials", "cache", "redirect", "integrity", "keepalive" };
    ValueRef* members[11];
    for (size_t i = 0; i < 11; ++i)
        members[i] = object->get(state, asciiString(names[i]));
    if (!members[0]->isUndefined())
        init.method = toNativeString(state, members[0]);
    if (!members[1]->isUndefined())
        init.headers = toHeadersInit(state, members[1], keep);
    if (!members[2]->isUndefinedOrNull())
        init.body = toBodyInit(state, members[2]);
    if (!members[3]->isUndefined())
        init.referrer = toNativeString(state, members[3]);
    if (!members[4]->isUndefined())
        init.referrerPolicy
            = toEnumeration(state, members[4], kReferrerPolicies, "the provided value for ReferrerPolicy is not valid");
    if (!members[5]->isUndefined())
        init.mode = toEnumeration(state, members[5], kModes, "the provided value for RequestMode is not valid");
    if (!members[6]->isUndefined())
        init.credentials
            = toEnumeration(state, members[6], kCredentials, "the provided value for RequestCredentials is not valid");
    if (!members[7]->isUndefined())
        init.cache = toEnumeration(state, members[7], kCaches, "the provided value for RequestCache is not valid");
    if (!members[8]->isUndefined())
        init.redirect
            = toEnumeration(state, members[8], kRedirects, "the provided value for RequestRedirect is not valid");
    if (!members[9]->isUndefined())
        init.integrity = toNativeString(state, members[9]);
    if (!members[10]->isUndefined()) {
        init.hasKeepalive = true;
        init.keepalive = members[10]->toBoolean(state);
    }
    return init;
}

ResponseInit toResponseInit(ExecutionStateRef* state, ValueRef* value, GCVector<String*>& keep)
{
    ResponseInit init;
    init.statusText = String::fromASCII("OK");
    if (value->isUndefinedOrNull())
        return init;
    if (!value->isObject())
        throwTypeError(state, "Failed to generate ResponseInit from non-object");
    ObjectRef* object = value->asObject();
    ValueRef* status = object->get(state, asciiString("status"));
    ValueRef* statusText = object->get(state, asciiString("statusText"));
    ValueRef* headers = object->get(state, asciiString("headers"));
    if (!status->isUndefined()) {
        // The whole 32-bit value counts: one beyond 16 bits is out of range
        // rather than wrapped into it.
        uint32_t number = status->toUint32(state);
        init.status = number > 0xFFFF ? 0 : static_cast<uint16_t>(number);
    }
    if (!statusText->isUndefined())
        init.statusText = toNativeString(state, statusText);
    if (!headers->isUndefined())
        init.headers = toHeadersInit(state, headers, keep);
    return init;
}

} // namespace Bindings
} // namespace Quendril
