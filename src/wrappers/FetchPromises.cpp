/*
 * Creates the promises that scripts get from body and stream operations and settles them from
 * native callbacks. An operation makes a pending promise, hands it to a small adapter object and
 * returns the script promise; the native side later calls one of the adapter's methods, which
 * builds the script value and resolves or rejects. Those callbacks receive no execution state, so
 * values are made through the binding instance that the promise carries. Bytes are copied into
 * malloc memory that the new buffer takes over, and a failed allocation becomes a RangeError
 * rejection.
 */
#include "wrappers/FetchPromises.h"

#include "binding/KestroneBindingInstance.h"
#include "binding/Promise.h"
#include "core/fileapi/Blob.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cstdlib>
#include <cstring>

namespace Quendril {
namespace Bindings {

using Kestrone::Evaluator;
using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

namespace {

// The cast is unchecked: it relies on the promise having been built with a Kestrone instance, as
// newPromise does.
KestroneBindingInstance* instanceOf(Promise* promise)
{
    return static_cast<KestroneBindingInstance*>(promise->scriptBindingInstance());
}

// A copy of the bytes in process-heap memory that a new ArrayBuffer adopts;
// null when the memory is not there.
void* heapCopy(const char* data, size_t size)
{
    // malloc(0) may return null, which callers would take for a failed allocation, so an empty
    // body asks for one byte.
    void* memory = std::malloc(size ? size : 1);
    if (memory && size)
        std::memcpy(memory, data, size);
    return memory;
}

// {done, value}, made in the instance's context.
ValueRef* readRecord(KestroneBindingInstance* instance, bool done, ValueRef* value)
{
    // No script state is at hand when a read settles, so the evaluator supplies one for creating
    // the object. The lambda captures nothing, as the unary plus turns it into a plain function
    // pointer; done and value are passed as arguments.
    Evaluator::EvaluatorResult result = Evaluator::execute(
        instance->context(),
        +[](ExecutionStateRef* state, bool done, ValueRef* value) -> ValueRef* {
            Kestrone::ObjectRef* record = Kestrone::ObjectRef::create(state);
            record->set(state, asciiString("done"), ValueRef::createBoolean(done));
            record->set(state, asciiString("value"), value);
            return record;
        },
        done, value);
    // The trace data is released here whether or not the run succeeded; a failed run gives
    // undefined in place of a record.
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    return result.isSuccessful() ? result.result : ValueRef::createUndefined();
}

// Settles a body consumption's promise from the native body's report.
class ScriptBodyConsumer final : public BodyConsumer {
public:
    explicit ScriptBodyConsumer(Promise* promise)
        : m_promise(promise)
    {
    }

    void resolveText(String* text) override
    {
        m_promise->resolve(instanceOf(m_promise)->createScriptString(text));
    }
    void resolveJSON(String* text) override
    {
        ValueRef* value = instanceOf(m_promise)->parseJSONQuietly(text);
        m_promise->resolve(value ? value : ValueRef::createUndefined());
    }
    void resolveBytes(const char* data, size_t size) override
    {
        void* memory = heapCopy(data, size);
        Kestrone::ArrayBufferObjectRef* buffer
            = memory ? instanceOf(m_promise)->createArrayBufferFromMemory(memory, size) : nullptr;
        // Ownership moves to the buffer only on success. When no buffer came back the copy is
        // still held here and must be freed; if the copy itself failed, free(nullptr) does
        // nothing, so one branch serves both failures.
        if (!buffer) {
            std::free(memory);
            reject(RangeError, String::fromASCII("Array buffer allocation failed"));
            return;
        }
        m_promise->resolve(buffer);
    }
    // The existing buffer object is handed back as it is, so the script sees the same identity and
    // the bytes are not copied.
    void resolveBuffer(ValueRef* buffer, const char*, size_t) override { m_promise->resolve(buffer); }
    void resolveBlob(Blob* blob) override { m_promise->resolve(wrapperResult(blob)); }
    void reject(Failure failure, String* message) override
    {
        // Indexed by the Failure value, so the order must match that enumeration, and a new
        // enumerator needs an entry here.
        static const Kestrone::ErrorCode codes[] = { Kestrone::TypeError, Kestrone::SyntaxError, Kestrone::RangeError };
        rejectPromise(m_promise, codes[failure], message);
    }

private:
    Promise* m_promise;
};

// Settles one read()'s promise: a chunk of bytes as a Uint8Array over a copy
// of them, a script chunk as it was enqueued, {done: true} at the end, or
// the stream's error as a TypeError.
class ScriptReadRequest final : public ReadRequest {
public:
    explicit ScriptReadRequest(Promise* promise)
        : m_promise(promise)
    {
    }

    void chunkSteps(const char* data, size_t size) override
    {
        KestroneBindingInstance* instance = instanceOf(m_promise);
        void* memory = heapCopy(data, size);
        ValueRef* chunk = memory ? instance->createUint8ArrayFromMemory(memory, size) : nullptr;
        // As in resolveBytes, the copy is freed here only because no array adopted it.
        if (!chunk) {
            std::free(memory);
            rejectPromise(m_promise, Kestrone::RangeError, "Array buffer allocation failed");
            return;
        }
        m_promise->resolve(readRecord(instance, false, chunk));
    }
    void valueSteps(ValueRef* chunk) override { m_promise->resolve(readRecord(instanceOf(m_promise), false, chunk)); }
    void closeSteps() override
    {
        m_promise->resolve(readRecord(instanceOf(m_promise), true, ValueRef::createUndefined()));
    }
    void errorSteps(String* message) override { rejectPromise(m_promise, Kestrone::TypeError, message); }

private:
    Promise* m_promise;
};

} // namespace

Promise* newPromise(ExecutionStateRef* state) { return new Promise(KestroneBindingInstance::fromState(state)); }

void rejectPromise(Promise* promise, Kestrone::ErrorCode code, String* message)
{
    // A null message becomes the empty string, and if the error object cannot be made the promise
    // is still rejected, with undefined.
    Kestrone::ObjectRef* error = instanceOf(promise)->createError(code, message ? message : String::emptyString);
    promise->reject(error ? static_cast<ValueRef*>(error) : ValueRef::createUndefined());
}

void rejectPromise(Promise* promise, Kestrone::ErrorCode code, const char* message)
{
    rejectPromise(promise, code, String::fromASCII(message));
}

ValueRef* consumeBody(ExecutionStateRef* state, Body* body, Body::ConsumeType type)
{
    Promise* promise = newPromise(state);
    // The consumer keeps the promise pointer, so the promise must exist first. The script promise
    // is returned either way, whether the body settles it during this call or later.
    body->consume(type, new ScriptBodyConsumer(promise));
    return anyResult(promise->promise());
}

ValueRef* formDataUnsupported(ExecutionStateRef* state)
{
    QUENDRIL_LOG_WARN("Unsupported A Promise that resolves with a FormData object. (formData)");
    // The failure is reported through the promise and not thrown, so callers handle it like any
    // other failed body read.
    Promise* promise = newPromise(state);
    rejectPromise(promise, Kestrone::TypeError, "Unsupported A Promise that resolves with a FormData object.");
    return anyResult(promise->promise());
}

ValueRef* readStream(ExecutionStateRef* state, ReadableStreamDefaultReader* reader)
{
    Promise* promise = newPromise(state);
    // Each read gets its own request and promise, so several reads may be pending on one reader.
    reader->read(new ScriptReadRequest(promise));
    return anyResult(promise->promise());
}

ValueRef* cancelStream(ExecutionStateRef* state, ReadableStreamDefaultReader* reader)
{
    Promise* promise = newPromise(state);
    // cancel() answers at once, so this promise is already settled when the script receives it.
    if (reader->cancel())
        promise->resolve(ValueRef::createUndefined());
    else
        rejectPromise(promise, Kestrone::TypeError, "ReadableStream is error");
    return anyResult(promise->promise());
}

ValueRef* bodyStream(Body* body) { return wrapperResult(body->streamForReading()); }

} // namespace Bindings
} // namespace Quendril
