// XMLHttpRequest's body (a FormData or a text) and its response as a script
// value.
#include "binding/KestroneBindingInstance.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/fetch/FormData.h"
#include "core/fileapi/Blob.h"
#include "core/xhr/XMLHttpRequest.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cstring>

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

namespace {

// A new ArrayBuffer holding a copy of the bytes.
ValueRef* arrayBufferOf(ExecutionStateRef* state, const char* data, uint64_t size)
{
    Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
    buffer->allocateBuffer(state, static_cast<size_t>(size));
    if (size)
        std::memcpy(buffer->rawBuffer(), data, static_cast<size_t>(size));
    return buffer;
}

} // namespace

// A FormData goes as its multipart/form-data bytes; undefined and null send
// no body; any other value its string.
ValueRef* sendXMLHttpRequestCustom(ExecutionStateRef* state, XMLHttpRequest* request, ValueRef* body)
{
    ScriptWrappable* native = body->isObject() ? nativeObjectFromValue(body) : nullptr;
    if (native && native->isFormData())
        request->sendFormData(static_cast<FormData*>(native));
    else
        request->send(body->isUndefinedOrNull() ? nullptr : Bindings::toNativeString(state, body));
    return ValueRef::createUndefined();
}

// By response type: the text; the parsed JSON value (null before DONE or
// after a parse error); an ArrayBuffer or a Blob of the bytes; the document.
// The JSON value and the ArrayBuffer are made once per response.
ValueRef* responseXMLHttpRequestGetterCustom(ExecutionStateRef* state, XMLHttpRequest* request)
{
    switch (request->responseTypeValue()) {
    case XMLHttpRequest::ResponseTypeJSON: {
        String* text = request->responseJSONText();
        if (!text)
            return ValueRef::createNull();
        if (ValueRef* cached = request->scriptResponse(text))
            return cached;
        KestroneBindingInstance* instance = KestroneBindingInstance::fromState(state);
        ValueRef* value = instance ? instance->parseJSONQuietly(text) : ValueRef::createNull();
        request->setScriptResponse(text, value);
        return value;
    }
    case XMLHttpRequest::ResponseTypeArrayBuffer: {
        Blob* bytes = request->responseBlob();
        if (!bytes)
            return ValueRef::createNull();
        if (ValueRef* cached = request->scriptResponse(bytes))
            return cached;
        ValueRef* buffer = arrayBufferOf(state, bytes->data(), bytes->size());
        request->setScriptResponse(bytes, buffer);
        return buffer;
    }
    case XMLHttpRequest::ResponseTypeBlob:
        return Bindings::wrapperResult(request->responseBlob());
    case XMLHttpRequest::ResponseTypeDocument:
        return Bindings::wrapperResult(request->responseDocument());
    case XMLHttpRequest::ResponseTypeDefault:
        if (Document* document = request->responseDocument()) {
            Element* root = document->documentElement();
            return root ? Bindings::stringResult(root->outerHTML()) : ValueRef::createNull();
        }
        break;
    default:
        break;
    }
    return Bindings::stringResult(request->responseText());
}

} // namespace Quendril
