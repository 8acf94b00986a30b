// XMLHttpRequest's two forms of open and its response as a script value.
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

String* optionalString(ExecutionStateRef* state, size_t argc, ValueRef** argv, size_t index)
{
    if (argc <= index || argv[index]->isUndefinedOrNull())
        return nullptr;
    return Bindings::toNativeString(state, argv[index]);
}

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

// Two arguments, or two strings and a third that is not a boolean: the
// asynchronous form (later arguments ignored). Otherwise the five-argument
// form, its arguments converted from the last to the first.
ValueRef* openXMLHttpRequestCustom(ExecutionStateRef* state, XMLHttpRequest* request, size_t argc, ValueRef** argv)
{
    if (argc < 2)
        Bindings::throwTypeError(state,
            "Failed to execute '' on 'XMLHttpRequest': No function was found that matched the signature provided.");
    bool stringsFirst = argv[0]->isString() && argv[1]->isString();
    if (argc == 2 || (stringsFirst && !argv[2]->isBoolean())) {
        String* url = Bindings::toNativeString(state, argv[1]);
        String* method = Bindings::toNativeString(state, argv[0]);
        request->open(method, url);
        return ValueRef::createUndefined();
    }
    String* password = optionalString(state, argc, argv, 4);
    String* username = optionalString(state, argc, argv, 3);
    bool async = argv[2]->toBoolean(state);
    String* url = Bindings::toNativeString(state, argv[1]);
    String* method = Bindings::toNativeString(state, argv[0]);
    request->open(method, url, async, username, password);
    return ValueRef::createUndefined();
}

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
