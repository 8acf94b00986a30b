// The conversions that fetch(), Request and Response share: the request
// input, the body value and the headers member of their init dictionaries.
#pragma once

#include "core/fetch/Request.h"
#include "core/fetch/Response.h"
#include "kestrone/ValueRef.h"
#include "platform/memory/GCVector.h"

namespace Quendril {
namespace Bindings {

// The first argument of fetch() and of the Request constructor: a Request
// wrapper gives the request, any other value its string.
struct RequestInput {
    Request* request { nullptr };
    String* url { nullptr };
};
RequestInput toRequestInput(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

// The headers member: another Headers, an array of pairs (an element array
// of another length ends the list, for the native fill to refuse), or a
// record's own string-keyed properties; any other value is no headers. The
// strings go into `keep`, which holds them for the collector while the
// native vectors point at them.
HeadersInit toHeadersInit(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, GCVector<String*>& keep);

} // namespace Bindings

// A body value through its union: a Blob, an ArrayBuffer or view, a string
// or a ReadableStream, and beyond the union a FormData (its
// multipart/form-data bytes); undefined and null are no body, and so is
// anything else.
BodyInit toBodyInit(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

} // namespace Quendril
