// The script API for one request at a time over the engine's
// ResourceRequest: set-up (open, setRequestHeader, send, abort, timeout,
// withCredentials), the request's steps turned into events on the object
// and on its upload object, and the response read by type. Engine thread
// only.
#pragma once

#include "core/dom/EventTarget.h"
#include "core/loader/ResourceRequest.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class Blob;
class Document;
class Event;
class FormData;
class TextConverter;
class XMLHttpRequestEventTarget;

// Hears every event the two targets dispatch, after their listeners: the
// native side's report until scripts listen through the bindings.
class XMLHttpRequestObserver : public Collected {
public:
    virtual ~XMLHttpRequestObserver() = default;
    virtual void onEvent(XMLHttpRequestEventTarget*, Event*) = 0;
};

class XMLHttpRequestEventTarget : public EventTargetWithListenerMap {
public:
    bool isXMLHttpRequestEventTarget() const override { return true; }
    ExecutionContext* executionContext() const override { return m_context; }
    void setObserver(XMLHttpRequestObserver* observer) { m_observer = observer; }
    // A trusted dispatch at this target, then the observer.
    void fire(Event*);

protected:
    explicit XMLHttpRequestEventTarget(ExecutionContext* context)
        : m_context(context)
    {
    }

private:
    ExecutionContext* m_context;
    XMLHttpRequestObserver* m_observer { nullptr };
};

class XMLHttpRequestUpload final : public XMLHttpRequestEventTarget {
public:
    explicit XMLHttpRequestUpload(ExecutionContext* context)
        : XMLHttpRequestEventTarget(context)
    {
    }
    QUENDRIL_WRAPPER_OF(XMLHttpRequestUpload)
    // Whether a listener of any progress-kind event is registered.
    bool hasListeners() const;
};

class XMLHttpRequest final : public XMLHttpRequestEventTarget {
public:
    enum ResponseType : uint32_t {
        ResponseTypeDefault = 0,
        ResponseTypeArrayBuffer = 1,
        ResponseTypeBlob = 2,
        ResponseTypeDocument = 3,
        ResponseTypeJSON = 4,
        ResponseTypeText = 5,
    };

    explicit XMLHttpRequest(ExecutionContext*);

    QUENDRIL_WRAPPER_OF(XMLHttpRequest)

    // Failures throw DOMExceptions (see the table of each operation).
    void open(String* method, String* url);
    void open(String* method, String* url, bool async, String* username = nullptr, String* password = nullptr);
    void setRequestHeader(String* name, String* value);
    // A null body is sent as the empty string.
    void send(String* body);
    // A form data's multipart/form-data bytes, with a Content-Type that
    // names their boundary unless the page set one.
    void sendFormData(FormData* body);
    void abort();

    uint16_t readyState() const { return m_request->readyState(); }
    uint32_t timeout() const { return m_request->timeoutMilliseconds(); }
    void setTimeout(uint32_t milliseconds);
    bool withCredentials() const { return m_withCredentials; }
    void setWithCredentials(bool);
    XMLHttpRequestUpload* upload() const { return m_upload; }
    ResourceRequest* request() const { return m_request; }

    // The response side.
    String* responseType() const;
    void setResponseType(String*);
    uint32_t responseTypeValue() const { return m_responseType; }
    String* responseText();
    Document* responseXML() const;
    // Type "blob" (and the bytes of "arraybuffer" until ArrayBuffers reach
    // the bindings): the response bytes, null before DONE.
    Blob* responseBlob() const { return m_blobResponse; }
    // Type "json": the text the script JSON parser reads, null before DONE.
    String* responseJSONText() const { return m_jsonText; }
    Document* responseDocument() const { return m_documentResponse; }
    // The script value made from the current JSON text or response bytes
    // (parsed or copied once, so that every read gives the same value):
    // null until one was made from that source.
    Kestrone::ValueRef* scriptResponse(const void* source) const
    {
        return source && source == m_scriptResponseSource ? m_scriptResponse : nullptr;
    }
    void setScriptResponse(const void* source, Kestrone::ValueRef* value)
    {
        m_scriptResponseSource = source;
        m_scriptResponse = value;
    }
    void overrideMimeType(String*);
    uint16_t status() const;
    String* statusText() const;
    String* getResponseHeader(String* name) const;
    String* getAllResponseHeaders() const;

private:
    class Client;
    friend class Client;

    void onProgressEvent(ResourceRequest*, bool flag);
    void onReadyStateChange(ResourceRequest*, bool notify);
    void clearResponse();
    void processResponse(bool done);
    void decodeText(bool done);
    // The decoded text, its pieces joined.
    String* responseTextUnchecked();
    String* mimeText() const;
    bool isSynchronous() const;
    bool hasFailed() const;

    ResourceRequest* m_request;
    uint32_t m_responseType { ResponseTypeDefault };
    bool m_withCredentials { false };
    // A failed synchronous network load: send() throws once the request
    // has finished its steps.
    bool m_syncNetworkError { false };
    XMLHttpRequestUpload* m_upload;
    String* m_overrideMimeType { nullptr };
    // Text decoded so far, in pieces joined on reading; the decoder keeps a
    // character cut between two deliveries, and decodedBytes is how much
    // of the body it has seen.
    GCVector<String*> m_textPieces;
    TextConverter* m_decoder { nullptr };
    uint64_t m_decodedBytes { 0 };
    String* m_jsonText { nullptr };
    Blob* m_blobResponse { nullptr };
    Document* m_documentResponse { nullptr };
    const void* m_scriptResponseSource { nullptr };
    Kestrone::ValueRef* m_scriptResponse { nullptr };
};

} // namespace Quendril
