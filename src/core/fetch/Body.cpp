/*
 * Keeps the content of a fetch body as an init value (text or a Blob of bytes), as a stream, or
 * both, and hands it to a consumer as text, JSON, a Blob or raw bytes. The setter stores the init
 * and prepares the stream, whose disturbed and locked state then guards consuming and sending.
 * Consuming takes the stream's reader first, then answers straight from a non-stream init, or else
 * lets a collector read chunk after chunk until the stream ends. Collected bytes, and text wanted
 * as anything but text, meet in one conversion step.
 */
#include "core/fetch/Body.h"

#include "core/fetch/ReadableStream.h"
#include "core/fetch/FormData.h"
#include "core/fileapi/Blob.h"
#include "core/loader/MultipartFormData.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/text/TextConverter.h"

#include <rapidjson/reader.h>

#include <new>
#include <string>

namespace Quendril {

namespace {

// Shared by setBodyInit, which assigns it for text, and hasTextBody, which compares against it, so
// the two have to use the same spelling.
const char kTextPlainUTF8[] = "text/plain;charset=UTF-8";

// Whether text is one well-formed JSON value, as the script JSON parser
// reads it (a value of any kind, surrounded by white space only). A string
// may escape any code unit, also a surrogate that no other completes, which
// the checking reader refuses: those escapes are checked as another unit.
bool isWellFormedJSON(std::string text)
{
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        // The increment steps onto the escaped character, so an escaped quote does not end the
        // string and the second of two backslashes does not start a new escape. An escape cut off
        // by the end of the text is left for the reader to refuse.
        if (c != '\\' || ++i >= text.size() || text[i] != 'u' || i + 4 >= text.size())
            continue;
        // Surrogates run from D800 to DFFF: the first digit is D and the second is 8 to F. Setting
        // bit 0x20 lowers letters and leaves digits as they are.
        char second = static_cast<char>(text[i + 2] | 0x20);
        bool surrogate = (text[i + 1] | 0x20) == 'd' && (second == '8' || second == '9' || (second >= 'a' && second <= 'f'))
            && isHex(text[i + 3]) && isHex(text[i + 4]);
        if (surrogate)
            text.replace(i + 1, 4, "0041");
        i += 4;
    }
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> handler;
    rapidjson::StringStream stream(text.c_str());
    if (!reader.Parse(stream, handler))
        return false;
    // A NUL byte inside the text ends the stream early: what follows it is
    // not JSON.
    return stream.Tell() == text.size();
}

} // namespace

// A null text becomes the empty string, because the readers of a TextKind init use its text
// pointer without checking it.
BodyInit BodyInit::fromText(String* text)
{
    BodyInit init;
    init.kind = TextKind;
    init.text = text ? text : String::emptyString;
    return init;
}

BodyInit BodyInit::fromBlob(Blob* blob)
{
    BodyInit init;
    init.kind = BlobKind;
    init.blob = blob;
    return init;
}

BodyInit BodyInit::fromBytes(const char* data, size_t size)
{
    BodyInit init;
    init.kind = BufferKind;
    init.blob = Blob::create(nullptr, data, size, String::emptyString);
    return init;
}

// The kind is set only once the Blob exists; if creation fails, the init keeps the kind it was
// constructed with. The encoder's content type becomes the Blob's type, which setBodyInit later
// copies to the body.
BodyInit BodyInit::fromFormData(FormData* data)
{
    BodyInit init;
    MultipartFormData encoded = MultipartFormData::encode(data->formDataSet());
    init.blob = Blob::create(nullptr, encoded.bytes.data(), encoded.bytes.size(), String::fromUTF8(encoded.contentType()));
    if (init.blob)
        init.kind = FormDataKind;
    return init;
}

BodyInit BodyInit::fromStream(ReadableStream* stream)
{
    BodyInit init;
    init.kind = StreamKind;
    init.stream = stream;
    return init;
}

// Reads a body's stream to its end for one consumption. The bytes gather
// in process-heap memory that a finalizer frees should the stream never end.
class Body::Collector final : public ReadRequest {
public:
    Collector(Body* body, Body::ConsumeType type, BodyConsumer* consumer)
        : m_body(body)
        , m_type(type)
        , m_consumer(consumer)
    {
        // The collector does not run destructors by itself, so m_bytes would leak without this.
        // The finalizer is handed the start of the memory block and casts it to Collector, so the
        // object has to begin there.
        GC_register_finalizer_no_order(GC_base(this), finalize, nullptr, nullptr, nullptr);
    }

    void chunkSteps(const char* data, size_t size) override
    {
        try {
            m_bytes.append(data, size);
        } catch (const std::bad_alloc&) {
            // Swapping with an empty string gives the memory back at once, where clear() could
            // keep the capacity. The flag is set before cancel() so that closeSteps, if reached
            // from there, rejects instead of resolving with a truncated body.
            std::string().swap(m_bytes);
            m_failed = true;
            m_body->getStream()->cancel();
            return;
        }
        // Each chunk asks for the next one; without this call the collection would stop after the
        // first chunk.
        m_body->getStream()->read(this, false);
    }
    void closeSteps() override
    {
        if (m_failed) {
            m_consumer->reject(BodyConsumer::RangeError, String::emptyString);
            return;
        }
        // Moving the bytes to a local frees them when this method returns, rather than when the
        // finalizer runs.
        std::string bytes;
        bytes.swap(m_bytes);
        ReadableStream* stream = m_body->getStream();
        m_body->resolveWithType(m_type, m_consumer, bytes.data(), bytes.size(), stream->buffer()->mimeType());
    }
    void errorSteps(String* message) override
    {
        std::string().swap(m_bytes);
        m_consumer->reject(BodyConsumer::TypeError, message);
    }

private:
    static void finalize(void* object, void*) { static_cast<Collector*>(object)->~Collector(); }

    Body* m_body;
    Body::ConsumeType m_type;
    BodyConsumer* m_consumer;
    std::string m_bytes;
    bool m_failed { false };
};

Body::Body(ExecutionContext* context)
    : m_context(context)
    , m_contentType(String::emptyString)
{
}

// Creates the stream on first use. The const queries test m_stream themselves, so a body that has
// no stream yet counts as neither disturbed nor locked.
ReadableStream* Body::getStream()
{
    if (!m_stream)
        m_stream = new ReadableStream(m_context);
    return m_stream;
}

// Puts a text or Blob init into the stream's queue the first time the stream is wanted for
// reading. It does not create a stream, so the result is null when there is none.
ReadableStream* Body::streamForReading()
{
    if (!m_stream || m_initQueued || !hasInit() || m_init.kind == BodyInit::StreamKind)
        return m_stream;
    // Set before the state check, so an init skipped because the stream was closed, disturbed or
    // locked is not queued by a later call either.
    m_initQueued = true;
    if (m_stream->state() != ReadableStream::Readable || m_stream->disturbed() || m_stream->locked())
        return m_stream;
    if (m_init.kind == BodyInit::TextKind) {
        std::string bytes = m_init.text->toUTF8String();
        m_stream->enqueue(bytes.data(), bytes.size());
    } else if (m_init.blob) {
        m_stream->enqueue(m_init.blob->data(), static_cast<size_t>(m_init.blob->size()));
    }
    // The init is the whole content, so the end is marked right behind it. An init with a null
    // Blob thus reads as an empty body.
    m_stream->finish();
    return m_stream;
}

bool Body::disturbedOrLocked() const { return m_stream && (m_stream->disturbed() || m_stream->locked()); }

// Narrower than disturbedOrLocked: a stream that is locked but not yet read does not count as
// used.
bool Body::bodyUsed() const { return m_stream && m_stream->disturbed(); }

void Body::setBodyInit(const BodyInit& init)
{
    m_init = init;
    if (init.kind == BodyInit::None) {
        m_stream = nullptr;
        return;
    }
    if (init.kind == BodyInit::StreamKind && init.stream)
        m_stream = init.stream;
    // getStream() also makes sure that a body with an init has a stream, which streamForReading
    // relies on.
    getStream()->reader()->releaseLock();
    switch (init.kind) {
    case BodyInit::TextKind:
        m_contentType = String::fromASCII(kTextPlainUTF8);
        break;
    case BodyInit::BlobKind:
    case BodyInit::FormDataKind:
        m_contentType = init.blob && init.blob->type() ? init.blob->type() : String::emptyString;
        break;
    default:
        QUENDRIL_LOG_WARN("Unsupported BodyInit for types other than String and Blob (setBodyInit)");
        break;
    }
}

// Compares the complete type, so a plain "text/plain" without the charset does not match.
bool Body::hasTextBody() const { return m_contentType->equals(kTextPlainUTF8); }

String* Body::bodyText() const
{
    if (m_init.kind == BodyInit::TextKind)
        return m_init.text;
    if ((m_init.kind == BodyInit::BufferKind || m_init.kind == BodyInit::FormDataKind) && m_init.blob)
        return m_init.blob->text();
    return String::emptyString;
}

// Checks the state before taking the reader, since taking it changes what the check looks at. A
// used or locked body gives the same empty string as an empty one, so callers cannot tell them
// apart by the result.
String* Body::textForSending()
{
    if (disturbedOrLocked())
        return String::emptyString;
    ReadableStream* stream = getStream();
    stream->reader()->setAcquired(true);
    String* text = bodyText();
    stream->close();
    return text;
}

std::string Body::bytesForSending()
{
    if (disturbedOrLocked())
        return std::string();
    ReadableStream* stream = getStream();
    stream->reader()->setAcquired(true);
    std::string bytes = m_init.blob ? m_init.blob->bytes() : std::string();
    stream->close();
    return bytes;
}

void Body::copyBody(Body* target, const Body* source)
{
    target->m_contentType = source->m_contentType;
    if (source->hasInit()) {
        BodyInit::Kind kind = source->m_init.kind;
        // Only the init's members are copied, so both bodies refer to the same text or Blob.
        if (kind == BodyInit::TextKind || kind == BodyInit::BufferKind || kind == BodyInit::FormDataKind)
            target->m_init = source->m_init;
        else
            QUENDRIL_LOG_WARN("Unsupported null BodyInit (copyBody)");
        return;
    }
    if (ReadableStream* stream = source->m_stream) {
        ReadableStreamBuffer* from = stream->buffer();
        ReadableStreamBuffer* to = target->getStream()->buffer();
        to->clear();
        // A copy of the queued bytes, leaving the source's queue as it was.
        std::string bytes = from->takeAll();
        from->append(bytes.data(), bytes.size());
        to->append(bytes.data(), bytes.size());
        to->setMimeType(from->mimeType());
        // An error takes precedence over a producer, and a producer over a finished state. If none
        // applies, the target's stream stays open like the source's.
        if (stream->state() == ReadableStream::Errored)
            target->getStream()->fail(stream->errorMessage());
        else if (ReadableStreamSource* producer = stream->source())
            producer->addBranch(target->getStream());
        else if (stream->isFinished())
            target->getStream()->finish();
    }
}

void Body::consume(ConsumeType type, BodyConsumer* consumer)
{
    ReadableStream* stream = getStream();
    if (stream->locked() || stream->disturbed()) {
        consumer->reject(BodyConsumer::TypeError, String::fromASCII("Body is locked"));
        return;
    }
    // Taken only after the check above, which would otherwise see this call's own lock.
    stream->reader()->setAcquired(true);
    if (hasInit() && m_init.kind != BodyInit::StreamKind) {
        consumeInit(type, consumer);
        stream->close();
        return;
    }
    if (!hasInit() && !stream->source() && !stream->isFinished()) {
        // Nothing was ever received or given: an empty body.
        stream->finish();
    }
    stream->read(new Collector(this, type, consumer), false);
}

void Body::consumeInit(ConsumeType type, BodyConsumer* consumer)
{
    if (m_init.kind == BodyInit::TextKind) {
        std::string bytes = m_init.text->toUTF8String();
        if (type == TextType) {
            // Hands over the original String, avoiding a round trip through UTF-8.
            consumer->resolveText(m_init.text);
            return;
        }
        resolveWithType(type, consumer, bytes.data(), bytes.size(), m_contentType);
        return;
    }
    bool bytes = m_init.kind == BodyInit::BufferKind || m_init.kind == BodyInit::FormDataKind;
    if (bytes && m_init.blob && (type == TextType || type == ArrayBufferType)) {
        if (type == TextType)
            consumer->resolveText(m_init.blob->text());
        else if (m_init.buffer)
            consumer->resolveBuffer(m_init.buffer, m_init.blob->data(), static_cast<size_t>(m_init.blob->size()));
        else
            consumer->resolveBytes(m_init.blob->data(), static_cast<size_t>(m_init.blob->size()));
        return;
    }
    if (m_init.kind == BodyInit::BlobKind && m_init.blob && type == TextType) {
        // The Blob's own bytes, decoded: no blob URL is registered for them.
        consumer->resolveText(m_init.blob->text());
        return;
    }
    // Indexed by the numeric value of ConsumeType, so the order here has to follow that enum.
    static const char* const names[] = { "", "arrayBuffer", "blob", "", "json", "text" };
    QUENDRIL_LOG_WARN("Unsupported null BodyInit (%s)", names[type]);
}

// The data belongs to the caller and may be gone after the return, as with the local string in
// closeSteps, so a consumer has to take the bytes during the call.
void Body::resolveWithType(ConsumeType type, BodyConsumer* consumer, const char* data, size_t size, String* mimeType)
{
    switch (type) {
    case TextType:
    case JSONType: {
        String* text = String::emptyString;
        // Empty input needs no decoding and stays the shared empty string.
        if (size) {
            auto* converter = new TextConverter(mimeType, String::fromASCII("UTF-8"), data, size);
            text = converter->convert(data, size, true);
            delete converter;
        }
        if (type == TextType) {
            consumer->resolveText(text);
            return;
        }
        // Checks the decoded text, so the body's own encoding does not matter. The check works on
        // its own copy, and the consumer gets the text with its surrogate escapes intact.
        if (!isWellFormedJSON(text->toUTF8String())) {
            consumer->reject(BodyConsumer::SyntaxError, String::fromASCII("Unexpected token in JSON"));
            return;
        }
        consumer->resolveJSON(text);
        return;
    }
    case BlobType: {
        Blob* blob = Blob::create(m_context, data, size, mimeType ? mimeType : String::emptyString);
        if (!blob) {
            consumer->reject(BodyConsumer::RangeError, String::emptyString);
            return;
        }
        consumer->resolveBlob(blob);
        return;
    }
    case ArrayBufferType:
        consumer->resolveBytes(data, size);
        return;
    }
}

} // namespace Quendril
