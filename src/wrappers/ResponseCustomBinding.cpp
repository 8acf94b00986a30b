// The Response constructor (init converted before body), the statics error
// and redirect, its body stream and the promises of its body operations.
#include "binding/generated/ResponseInitBinding.h"
#include "core/fetch/Response.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/FetchConversions.h"
#include "wrappers/FetchPromises.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

ScriptWrappable* responseConstructorCustom(ExecutionStateRef* state, ValueRef* body, ValueRef* init)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    GCVector<String*> keep;
    if (init->isUndefined()) {
        BodyInit content = toBodyInit(state, body);
        return new Response(context, content);
    }
    // The headers member is read once the dictionary is converted.
    ResponseInit record = toResponseInitFromValueRef(state, init);
    if (record.headers)
        record.headerList = Bindings::toHeadersInit(state, record.headers, keep);
    BodyInit content = toBodyInit(state, body);
    return new Response(context, content, record);
}

ValueRef* errorResponseCustom(ExecutionStateRef* state)
{
    return Bindings::wrapperResult(Response::error(Bindings::executionContextOf(state)));
}

// The status is converted before the URL: missing or undefined is 302,
// otherwise the low 16 bits of its 32-bit value.
ValueRef* redirectResponseCustom(ExecutionStateRef* state, ValueRef* url, ValueRef* status)
{
    uint16_t code = status->isUndefined() ? 302 : static_cast<uint16_t>(status->toUint32(state));
    String* text = Bindings::toNativeString(state, url);
    return Bindings::wrapperResult(Response::redirect(Bindings::executionContextOf(state), text, code));
}

ValueRef* bodyResponseGetterCustom(ExecutionStateRef*, Response* response)
{
    return Bindings::bodyStream(response->body());
}

ValueRef* arrayBufferResponseCustom(ExecutionStateRef* state, Response* response)
{
    return Bindings::consumeBody(state, response->body(), Body::ArrayBufferType);
}

ValueRef* blobResponseCustom(ExecutionStateRef* state, Response* response)
{
    return Bindings::consumeBody(state, response->body(), Body::BlobType);
}

ValueRef* formDataResponseCustom(ExecutionStateRef* state, Response*) { return Bindings::formDataUnsupported(state); }

ValueRef* jsonResponseCustom(ExecutionStateRef* state, Response* response)
{
    return Bindings::consumeBody(state, response->body(), Body::JSONType);
}

ValueRef* textResponseCustom(ExecutionStateRef* state, Response* response)
{
    return Bindings::consumeBody(state, response->body(), Body::TextType);
}

} // namespace Quendril
