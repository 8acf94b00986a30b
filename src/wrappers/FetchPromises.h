// The promises of fetch, bodies and stream readers as scripts see them: a
// body consumption settled by the native body, a read settled with a
// {done, value} record, and rejections with native errors.
#pragma once

#include "core/fetch/Body.h"
#include "core/fetch/ReadableStream.h"
#include "kestrone/ErrorCode.h"
#include "kestrone/ValueRef.h"

namespace Quendril {

class KestroneBindingInstance;
class Promise;

namespace Bindings {

// A new pending promise of the running script's context.
Promise* newPromise(Kestrone::ExecutionStateRef*);
// Rejects with a new error of the code (None: a plain Error) and message.
void rejectPromise(Promise*, Kestrone::ErrorCode, String* message);
void rejectPromise(Promise*, Kestrone::ErrorCode, const char* message);

// One consumption of a body (arrayBuffer, blob, json, text): the promise
// that the native body settles.
Kestrone::ValueRef* consumeBody(Kestrone::ExecutionStateRef*, Body*, Body::ConsumeType);
// formData() of a body, which has no native side: a warning, and a promise
// rejected with a TypeError.
Kestrone::ValueRef* formDataUnsupported(Kestrone::ExecutionStateRef*);

// One read() of a stream through a reader: the promise of its record.
Kestrone::ValueRef* readStream(Kestrone::ExecutionStateRef*, ReadableStreamDefaultReader*);
// cancel() through a reader: resolved, or rejected with the TypeError
// "ReadableStream is error" when the stream had errored.
Kestrone::ValueRef* cancelStream(Kestrone::ExecutionStateRef*, ReadableStreamDefaultReader*);

// The body's stream as the body attribute gives it (a body made from text,
// bytes or a Blob queues them there): its wrapper, or null.
Kestrone::ValueRef* bodyStream(Body*);

} // namespace Bindings
} // namespace Quendril
