/*
 * Moves chunks from a producer to pending reads. Bytes enter through enqueue and wait in the
 * buffer, script values wait in a list of their own, and read queues a request; both sides then
 * call serve, which matches requests with queued chunks. A stream leaves Readable once, to Closed
 * or Errored, and the state is changed before any request is told, so steps that call back in see
 * the final state. After byte enqueues and reads the source is told how much is still unread.
 */
#include "core/fetch/ReadableStream.h"

#include "core/dom/ExecutionContext.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

ReadableStreamBuffer* ReadableStreamBuffer::create()
{
    auto* buffer = new ReadableStreamBuffer();
    GC_register_finalizer_no_order(buffer, finalize, nullptr, nullptr, nullptr);
    return buffer;
}

ReadableStreamBuffer::ReadableStreamBuffer()
    : m_mimeType(String::emptyString)
{
}

void ReadableStreamBuffer::finalize(void* object, void*)
{
    static_cast<ReadableStreamBuffer*>(object)->~ReadableStreamBuffer();
}

void ReadableStreamBuffer::append(const char* data, size_t size)
{
    // Empty chunks are never stored, so while bytes are unread a take with a nonzero max returns
    // at least one.
    if (!size)
        return;
    m_chunks.emplace_back(data, size);
    m_unread += size;
}

size_t ReadableStreamBuffer::take(size_t max, const char** data)
{
    // The chunk handed out last is dropped only now: its bytes stayed
    // valid for the reader that took them.
    while (!m_chunks.empty() && m_frontOffset == m_chunks.front().size()) {
        m_chunks.pop_front();
        m_frontOffset = 0;
    }
    if (m_chunks.empty()) {
        *data = nullptr;
        return 0;
    }
    const std::string& front = m_chunks.front();
    // With max 65536, a chunk of 100000 bytes is handed out as 65536 and then 34464 bytes. It
    // stays in the deque, fully read, until the next take, so m_unread and not the deque tells
    // whether bytes are left.
    size_t count = std::min(max, front.size() - m_frontOffset);
    *data = front.data() + m_frontOffset;
    m_frontOffset += count;
    m_unread -= count;
    return count;
}

std::string ReadableStreamBuffer::takeAll()
{
    std::string all;
    all.reserve(m_unread);
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const std::string& chunk = m_chunks[i];
        // Only the first chunk can be partly read: "abcd" at offset 1 followed by "ef" gives
        // "bcdef".
        size_t from = i ? 0 : m_frontOffset;
        all.append(chunk, from, chunk.size() - from);
    }
    clear();
    return all;
}

void ReadableStreamBuffer::clear()
{
    // Swapping with a fresh deque gives up the old storage at once, which also ends the life of
    // any block take handed out.
    std::deque<std::string>().swap(m_chunks);
    m_frontOffset = 0;
    m_unread = 0;
}

void ReadRequest::valueSteps(Kestrone::ValueRef*)
{
    // Goes through errorSteps so that a request still gets just one final report.
    errorSteps(String::fromASCII("ReadableStream chunk is not bytes"));
}

ReadableStreamDefaultReader::ReadableStreamDefaultReader(ExecutionContext* context, ReadableStream* stream)
    : ScriptWrappable()
    , m_context(context)
    , m_stream(stream)
{
}

ScriptBindingInstance* ReadableStreamDefaultReader::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void ReadableStreamDefaultReader::read(ReadRequest* request)
{
    if (!m_stream) {
        request->errorSteps(String::fromASCII("ReadableStreamDefaultReader is released"));
        return;
    }
    m_stream->read(request);
}

bool ReadableStreamDefaultReader::cancel()
{
    if (!m_stream)
        return false;
    // Counts as use of the stream even if it has already errored.
    m_stream->setDisturbed();
    bool errored = m_stream->state() == ReadableStream::Errored;
    if (!errored) {
        if (ReadableStreamSource* source = m_stream->source()) {
            // Detached before the call, so a source that calls back into the stream from
            // cancelled() is not notified or cancelled a second time.
            m_stream->setSource(nullptr);
            source->cancelled();
        }
        m_stream->close();
    }
    return !errored;
}

ReadableStreamDefaultController::ReadableStreamDefaultController(ReadableStream* stream)
    : ScriptWrappable()
    , m_stream(stream)
{
}

ScriptBindingInstance* ReadableStreamDefaultController::scriptBindingInstance()
{
    return m_stream->scriptBindingInstance();
}

void ReadableStreamDefaultController::enqueue(const char* data, size_t size)
{
    // The isFinished test matters because a closed controller may still have a Readable stream
    // that is being drained.
    if (m_stream->state() == ReadableStream::Readable && !m_stream->isFinished())
        m_stream->enqueue(data, size);
}

void ReadableStreamDefaultController::enqueue(Kestrone::ValueRef* chunk)
{
    if (m_stream->state() == ReadableStream::Readable && !m_stream->isFinished())
        m_stream->enqueue(chunk);
}

void ReadableStreamDefaultController::close()
{
    // Uses finish, not ReadableStream::close, so chunks already queued can still be read.
    if (m_stream->state() == ReadableStream::Readable)
        m_stream->finish();
}

void ReadableStreamDefaultController::error(String* message)
{
    if (m_stream->state() == ReadableStream::Readable)
        m_stream->fail(message ? message : String::emptyString);
}

ReadableStream::ReadableStream(ExecutionContext* context)
    : ScriptWrappable()
    , m_context(context)
    , m_controller(new ReadableStreamDefaultController(this))
    , m_reader(new ReadableStreamDefaultReader(context, this))
    , m_buffer(ReadableStreamBuffer::create())
{
}

ScriptBindingInstance* ReadableStream::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

ReadableStreamDefaultReader* ReadableStream::getReader()
{
    if (m_state != Readable || m_reader->acquired())
        return nullptr;
    // The same reader object is handed out each time; releaseLock only clears this flag, so it can
    // be acquired again.
    m_reader->setAcquired(true);
    return m_reader;
}

void ReadableStream::enqueue(const char* data, size_t size)
{
    if (m_state != Readable)
        return;
    m_buffer->append(data, size);
    // Pending reads are served first, so the source is told only what they left over.
    serve();
    notifyUnread();
}

void ReadableStream::enqueue(Kestrone::ValueRef* chunk)
{
    if (m_state != Readable)
        return;
    m_values.append(chunk);
    serve();
}

void ReadableStream::finish()
{
    // With no read pending the stream stays Readable, even if its queue is empty; the next read
    // then finds nothing queued and closes it.
    m_finished = true;
    serve();
}

void ReadableStream::fail(String* message)
{
    if (m_state != Readable)
        return;
    // Set ahead of the steps: a request that reads again from errorSteps gets the error at once
    // instead of being queued.
    m_state = Errored;
    m_errorMessage = message;
    m_source = nullptr;
    m_buffer->clear();
    m_values.clear();
    GCVector<ReadRequest*> pending = takePending();
    for (ReadRequest* request : pending)
        request->errorSteps(message);
}

void ReadableStream::close()
{
    // An error is final, so a late close cannot hide it.
    if (m_state == Errored)
        return;
    m_state = Closed;
    m_finished = true;
    m_buffer->clear();
    m_values.clear();
    GCVector<ReadRequest*> pending = takePending();
    for (ReadRequest* request : pending)
        request->closeSteps();
}

void ReadableStream::read(ReadRequest* request, bool disturb)
{
    if (disturb)
        m_disturbed = true;
    switch (m_state) {
    case Closed:
        request->closeSteps();
        return;
    case Errored:
        request->errorSteps(m_errorMessage);
        return;
    case Readable:
        // Even when a chunk is ready the request joins the queue, which keeps it behind older
        // reads.
        m_reader->m_pending.append(request);
        serve();
        if (m_state == Readable)
            notifyUnread();
        return;
    }
}

// Hands queued bytes to pending reads, oldest first, and closes the stream
// once the source has finished and nothing is left. A read step may read
// again: the loop picks that up instead of recursing.
void ReadableStream::serve()
{
    // Set while a step is running. A nested read or enqueue then only adds to the queues, and the
    // outer loop handles it.
    if (m_serving)
        return;
    m_serving = true;
    while (m_state == Readable && !m_reader->m_pending.isEmpty()) {
        if (!hasQueued()) {
            if (m_finished)
                close();
            break;
        }
        ReadRequest* request = m_reader->m_pending[0];
        // Taken off the queue before its step runs; otherwise a step that closes or fails the
        // stream would have this request answered twice.
        m_reader->m_pending.removeAt(0);
        if (!m_values.isEmpty()) {
            Kestrone::ValueRef* chunk = m_values[0];
            m_values.removeAt(0);
            request->valueSteps(chunk);
            continue;
        }
        const char* data;
        size_t size = m_buffer->take(kChunkSize, &data);
        request->chunkSteps(data, size);
    }
    if (m_state == Readable && m_finished && !hasQueued() && !m_reader->m_pending.isEmpty())
        close();
    m_serving = false;
}

GCVector<ReadRequest*> ReadableStream::takePending()
{
    GCVector<ReadRequest*> pending;
    // The steps run over this copy because they may change the reader's own queue.
    for (ReadRequest* request : m_reader->m_pending)
        pending.append(request);
    m_reader->m_pending.clear();
    return pending;
}

void ReadableStream::notifyUnread()
{
    // The source is null after a cancel or a failure. Script values are not part of the count.
    if (m_source)
        m_source->unreadBytesChanged(m_buffer->unread());
}

} // namespace Quendril
