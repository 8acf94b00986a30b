// The body shared by Request and Response: what it was made from (text,
// bytes, a Blob or a stream), its content type, and the bytes a fetch
// received, queued in its ReadableStream. The consuming operations
// (arrayBuffer, blob, json, text) report through a BodyConsumer, the native
// side's report until scripts consume through the bindings. A body can be
// consumed once; a body still arriving is consumed when its last byte is in.
#pragma once

#include "platform/memory/Collected.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class Blob;
class ExecutionContext;
class FormData;
class ReadableStream;
class String;

// What a body was made from.
struct BodyInit {
    enum Kind : int32_t {
        None = 0,
        BlobKind = 1,
        // An ArrayBuffer or a view: its bytes, held in an untyped Blob.
        BufferKind = 2,
        TextKind = 3,
        StreamKind = 4,
        // A FormData: its multipart/form-data bytes, held in a Blob typed
        // with the content type that names their boundary.
        FormDataKind = 5,
    };
    static BodyInit fromText(String* text);
    static BodyInit fromBlob(Blob* blob);
    static BodyInit fromBytes(const char* data, size_t size);
    static BodyInit fromStream(ReadableStream* stream);
    // Kind None when the bytes cannot be allocated.
    static BodyInit fromFormData(FormData* data);

    Kind kind { None };
    String* text { nullptr };
    // The Blob, or the buffer's or form data's bytes.
    Blob* blob { nullptr };
    // The script's ArrayBuffer a buffer body was made from, which
    // arrayBuffer() gives back (null for a view or a native body).
    Kestrone::ValueRef* buffer { nullptr };
    ReadableStream* stream { nullptr };
};

class BodyConsumer : public Collected {
public:
    enum Failure : int32_t {
        TypeError = 0,
        SyntaxError = 1,
        RangeError = 2,
    };
    virtual ~BodyConsumer() = default;
    // text(): the decoded text.
    virtual void resolveText(String*) = 0;
    // json(): the text of a well-formed JSON value, for the script JSON
    // parser to turn into the value.
    virtual void resolveJSON(String*) = 0;
    // arrayBuffer(): the bytes, valid during the call only.
    virtual void resolveBytes(const char* data, size_t size) = 0;
    // arrayBuffer() of a body made from a script's ArrayBuffer: that buffer
    // itself; a consumer without script values takes the bytes.
    virtual void resolveBuffer(Kestrone::ValueRef*, const char* data, size_t size) { resolveBytes(data, size); }
    virtual void resolveBlob(Blob*) = 0;
    virtual void reject(Failure, String* message) = 0;
};

class Body : public Collected {
public:
    enum ConsumeType : int32_t {
        ArrayBufferType = 1,
        BlobType = 2,
        JSONType = 4,
        TextType = 5,
    };

    explicit Body(ExecutionContext*);

    ExecutionContext* context() const { return m_context; }
    // The stream, made on first use.
    ReadableStream* getStream();
    // The stream a script reads through the body attribute: null without
    // one; for a body made from text, bytes or a Blob, its bytes are queued
    // and the stream finished the first time, so a reader gets them.
    ReadableStream* streamForReading();
    ReadableStream* existingStream() const { return m_stream; }
    bool disturbedOrLocked() const;
    bool bodyUsed() const;

    // Absent (kind None): no body. A stream init becomes the body's stream.
    void setBodyInit(const BodyInit&);
    const BodyInit& init() const { return m_init; }
    bool hasInit() const { return m_init.kind != BodyInit::None; }
    String* contentType() const { return m_contentType; }
    void setContentType(String* type) { m_contentType = type; }
    bool hasTextBody() const;
    // Text: the text; bytes: decoded as UTF-8; otherwise empty.
    String* bodyText() const;
    // The text a fetch sends: empty when disturbed or locked; otherwise the
    // body text, after which the body is used.
    String* textForSending();
    // The same for a body of bytes (a form data's): its bytes.
    std::string bytesForSending();
    // Copies contentType and the init (text and bytes) or the queued bytes.
    static void copyBody(Body* target, const Body* source);

    // One consumption; the consumer hears exactly once, or never where the
    // body kind is not supported (a warning beginning "Unsupported").
    void consume(ConsumeType, BodyConsumer*);

private:
    class Collector;
    friend class Collector;
    void consumeInit(ConsumeType, BodyConsumer*);
    void resolveWithType(ConsumeType, BodyConsumer*, const char* data, size_t size, String* mimeType);

    ExecutionContext* m_context;
    BodyInit m_init;
    String* m_contentType;
    ReadableStream* m_stream { nullptr };
    bool m_initQueued { false };
};

} // namespace Quendril
