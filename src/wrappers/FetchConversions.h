// The conversions that fetch(), Request and Response share: the request
// input, the RequestInit and ResponseInit dictionaries, the body value and
// the headers member.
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

// A body value: a Blob, an ArrayBuffer or view, a string, a ReadableStream,
// or a FormData (its multipart/form-data bytes); undefined and null become the strings "undefined" and
// "null" (the dictionaries pass neither); anything else is no body.
BodyInit toBodyInit(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

// The dictionaries. Every member is read before any is converted; the
// enumerations of RequestInit throw their TypeErrors as they are converted.
RequestInit toRequestInit(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, GCVector<String*>& keep);
ResponseInit toResponseInit(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, GCVector<String*>& keep);

} // namespace Bindings
} // namespace Quendril
