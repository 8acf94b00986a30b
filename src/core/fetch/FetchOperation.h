// fetch(): turns its arguments into a Request, drives one ResourceRequest and
// settles with a Response as soon as the response headers are in; the body
// then streams into the response's ReadableStream as it arrives. A transfer
// runs ahead of its reader by a bounded amount (see
// ResourceRequest::setStreamedBody). A failed
// load, before or after the headers, fails with "Failed to fetch". The
// outcome reaches a FetchCallback, the native side's report until scripts
// fetch through the bindings. Engine thread only.
#pragma once

#include "core/fetch/ReadableStream.h"
#include "core/loader/ResourceRequest.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class ExecutionContext;
class Request;
class Response;
class String;
struct RequestInit;

class FetchCallback : public Collected {
public:
    virtual ~FetchCallback() = default;
    virtual void resolved(Response*) = 0;
    // An Error (code 0, not a TypeError) with this message.
    virtual void rejected(String* message) = 0;
};

class FetchOperation final : public ReadableStreamSource {
public:
    // The Request constructor's TypeErrors are thrown from here, not
    // reported to the callback.
    static FetchOperation* fetch(ExecutionContext*, String* url, const RequestInit*, FetchCallback*);
    // The Request itself is loaded (no copy); an init is ignored.
    static FetchOperation* fetch(ExecutionContext*, Request*, FetchCallback*);

    Request* request() const { return m_request; }
    Response* response() const { return m_response; }
    ResourceRequest* resourceRequest() const { return m_resourceRequest; }
    bool isSettled() const { return m_settled; }

    // ReadableStreamSource.
    void unreadBytesChanged(uint64_t unread) override;
    void cancelled() override;
    void addBranch(ReadableStream*) override;

private:
    class Client;
    friend class Client;

    FetchOperation(ExecutionContext*, Request*, FetchCallback*);
    void start();
    void onProgressEvent(ResourceRequest*);
    void onReadyStateChange(ResourceRequest*, bool flag);
    bool hasFailed() const;
    void resolveWithHeaders();
    void takeBody();
    void fail();

    ExecutionContext* m_context;
    Request* m_request;
    Response* m_response { nullptr };
    ResourceRequest* m_resourceRequest { nullptr };
    FetchCallback* m_callback;
    // Streams of cloned responses, fed alongside the response's own.
    GCVector<ReadableStream*> m_branches;
    bool m_settled { false };
    bool m_finished { false };
    bool m_cancelled { false };
    bool m_ownStreamCancelled { false };
};

} // namespace Quendril
