// A reduced readable stream: one reader made with the stream, a queue of
// byte chunks read by offset (so a read never moves what is left), and
// pending reads that take chunks in arrival order. A fetched body streams
// through it while its transfer runs; the stream tells its source how much
// waits unread, so the source can hold the transfer back, and a cancel stops
// the source. Reads report through ReadRequest objects: the native side's
// report until scripts read through the bindings. Engine thread only.
#pragma once

#include "binding/ScriptWrappable.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class ExecutionContext;
class ReadableStream;
class String;

// One read(): exactly one of the steps runs, once.
class ReadRequest : public Collected {
public:
    virtual ~ReadRequest() = default;
    // A chunk of at most ReadableStream::kChunkSize bytes, valid during the
    // call only.
    virtual void chunkSteps(const char* data, size_t size) = 0;
    // A chunk a script enqueued, handed on as it was. A reader that takes
    // only bytes fails instead.
    virtual void valueSteps(Kestrone::ValueRef*);
    // The stream is closed: {done: true, value: undefined}.
    virtual void closeSteps() = 0;
    // The stream failed; message is the error's text ("Failed to fetch"
    // for a body whose transfer failed).
    virtual void errorSteps(String* message) = 0;
};

// Where a stream's bytes come from (the fetch that fills a body).
class ReadableStreamSource : public Collected {
public:
    virtual ~ReadableStreamSource() = default;
    // The bytes queued and not yet read changed (after a read or an
    // enqueue).
    virtual void unreadBytesChanged(uint64_t unread) = 0;
    // The reader cancelled: the source stops producing.
    virtual void cancelled() = 0;
    // A copy of the stream (a cloned body) gets every later byte and the
    // same end.
    virtual void addBranch(ReadableStream*) = 0;
};

// The queued bytes: chunks as they arrived, the first read from an offset.
// Collected; a finalizer frees the chunks (process-heap memory).
class ReadableStreamBuffer : public Collected {
public:
    static ReadableStreamBuffer* create();

    bool isEmpty() const { return !m_unread; }
    uint64_t unread() const { return m_unread; }
    void append(const char* data, size_t size);
    // Takes at most max bytes from the front; the block is valid until the
    // next call that changes the buffer.
    size_t take(size_t max, const char** data);
    // Every unread byte, back to back (a copy); the buffer then is empty.
    std::string takeAll();
    void clear();
    String* mimeType() const { return m_mimeType; }
    void setMimeType(String* type) { m_mimeType = type; }

private:
    ReadableStreamBuffer();
    static void finalize(void* object, void*);

    std::deque<std::string> m_chunks;
    size_t m_frontOffset { 0 };
    uint64_t m_unread { 0 };
    String* m_mimeType;
};

class ReadableStreamDefaultReader final : public ScriptWrappable {
public:
    ReadableStreamDefaultReader(ExecutionContext*, ReadableStream*);

    QUENDRIL_WRAPPER_OF(ReadableStreamDefaultReader)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Without a stream the request gets the error "ReadableStreamDefaultReader
    // is released".
    void read(ReadRequest*);
    // Disturbs the stream and closes it; false (a rejection "ReadableStream
    // is error") when the stream had errored.
    bool cancel();
    void releaseLock() { m_acquired = false; }
    bool acquired() const { return m_acquired; }
    void setAcquired(bool acquired) { m_acquired = acquired; }
    ReadableStream* stream() const { return m_stream; }
    // The promise behind the script's closed attribute, made on first read.
    ScriptWrappable* closedPromise() const { return m_closedPromise; }
    void setClosedPromise(ScriptWrappable* promise) { m_closedPromise = promise; }

private:
    friend class ReadableStream;
    ExecutionContext* m_context;
    ReadableStream* m_stream;
    ScriptWrappable* m_closedPromise { nullptr };
    bool m_acquired { false };
    // Pending reads, oldest first.
    GCVector<ReadRequest*> m_pending;
};

class ReadableStreamDefaultController final : public ScriptWrappable {
public:
    explicit ReadableStreamDefaultController(ReadableStream*);

    QUENDRIL_WRAPPER_OF(ReadableStreamDefaultController)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Queues a chunk: the oldest pending read takes it, or a later read
    // does. Ignored unless the stream is readable.
    void enqueue(const char* data, size_t size);
    // Queues a chunk a script gave, under the same rules.
    void enqueue(Kestrone::ValueRef* chunk);
    void close();
    // Discards what is queued; pending and later reads fail with message.
    void error(String* message);

private:
    ReadableStream* m_stream;
};

class ReadableStream final : public ScriptWrappable {
public:
    enum State : uint8_t {
        Readable = 0,
        Closed = 1,
        Errored = 2,
    };
    static constexpr size_t kChunkSize = 65536;

    explicit ReadableStream(ExecutionContext*);

    QUENDRIL_WRAPPER_OF(ReadableStream)
    ScriptBindingInstance* scriptBindingInstance() override;

    ExecutionContext* context() const { return m_context; }
    State state() const { return m_state; }
    bool disturbed() const { return m_disturbed; }
    void setDisturbed() { m_disturbed = true; }
    bool locked() const { return m_reader->acquired(); }
    ReadableStreamDefaultReader* reader() const { return m_reader; }
    ReadableStreamDefaultController* controller() const { return m_controller; }
    ReadableStreamBuffer* buffer() const { return m_buffer; }
    ReadableStreamSource* source() const { return m_source; }
    void setSource(ReadableStreamSource* source) { m_source = source; }

    // Acquires the reader; null (a TypeError) when the stream is not
    // readable or the reader is taken.
    ReadableStreamDefaultReader* getReader();
    bool cancel() { return m_reader->cancel(); }

    // Engine side: bytes from the source. Pending reads take them at once.
    void enqueue(const char* data, size_t size);
    // Engine side: a chunk a script enqueued through the controller.
    void enqueue(Kestrone::ValueRef* chunk);
    // The source has no more bytes: reads drain what is queued, then end.
    void finish();
    // The source failed: queued bytes are dropped and every read, pending
    // or later, fails with message.
    void fail(String* message);
    // Closes at once: pending reads end, queued bytes are dropped.
    void close();
    bool isFinished() const { return m_finished; }
    String* errorMessage() const { return m_errorMessage; }

    // Handles one read (the reader's read lands here). A body's own
    // consumption reads without disturbing the stream.
    void read(ReadRequest*, bool disturb = true);

private:
    bool hasQueued() const { return !m_buffer->isEmpty() || !m_values.isEmpty(); }
    void serve();
    void notifyUnread();
    // The pending reads, leaving the queue empty (a step may queue anew).
    GCVector<ReadRequest*> takePending();

    ExecutionContext* m_context;
    ReadableStreamDefaultController* m_controller;
    ReadableStreamDefaultReader* m_reader;
    ReadableStreamBuffer* m_buffer;
    // Script chunks, oldest first.
    GCVector<Kestrone::ValueRef*> m_values;
    ReadableStreamSource* m_source { nullptr };
    String* m_errorMessage { nullptr };
    State m_state { Readable };
    bool m_disturbed { false };
    // No more bytes will be enqueued: the stream closes once drained.
    bool m_finished { false };
    bool m_serving { false };
};

} // namespace Quendril
