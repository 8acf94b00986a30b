// The Request constructor (init converted before input), its body stream and
// the promises of its body operations.
#include "binding/generated/RequestInitBinding.h"
#include "core/fetch/Request.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/FetchConversions.h"
#include "wrappers/FetchPromises.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

// The input is either an existing Request or a URL: toRequestInput fills one, and a null request
// member selects the URL constructor.
ScriptWrappable* requestConstructorCustom(ExecutionStateRef* state, ValueRef* input, ValueRef* init)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    // Kept at function scope so that it outlasts the constructor call that reads
    // record.headerList.
    GCVector<String*> keep;
    // Only undefined takes this short path; a null init goes on to the dictionary conversion
    // below.
    if (init->isUndefined()) {
        Bindings::RequestInput from = Bindings::toRequestInput(state, input);
        if (from.request)
            return new Request(context, from.request);
        return new Request(context, from.url);
    }
    // The headers member is read once the dictionary is converted.
    RequestInit record = toRequestInitFromValueRef(state, init);
    // Without a headers member, headerList stays as the dictionary conversion left it.
    if (record.headers)
        record.headerList = Bindings::toHeadersInit(state, record.headers, keep);
    // Converting the input can run script, so it stays after the init: an init that throws leaves
    // the input untouched.
    Bindings::RequestInput from = Bindings::toRequestInput(state, input);
    if (from.request)
        return new Request(context, from.request, &record);
    return new Request(context, from.url, &record);
}

ValueRef* bodyRequestGetterCustom(ExecutionStateRef*, Request* request) { return Bindings::bodyStream(request->body()); }

ValueRef* arrayBufferRequestCustom(ExecutionStateRef* state, Request* request)
{
    return Bindings::consumeBody(state, request->body(), Body::ArrayBufferType);
}

ValueRef* blobRequestCustom(ExecutionStateRef* state, Request* request)
{
    return Bindings::consumeBody(state, request->body(), Body::BlobType);
}

// The request is left unnamed because its body is never touched: unlike its siblings, this call
// does not reach consumeBody.
ValueRef* formDataRequestCustom(ExecutionStateRef* state, Request*) { return Bindings::formDataUnsupported(state); }

ValueRef* jsonRequestCustom(ExecutionStateRef* state, Request* request)
{
    return Bindings::consumeBody(state, request->body(), Body::JSONType);
}

ValueRef* textRequestCustom(ExecutionStateRef* state, Request* request)
{
    return Bindings::consumeBody(state, request->body(), Body::TextType);
}

} // namespace Quendril
