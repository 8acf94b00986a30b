// One load of one URL on behalf of an execution context. The owner binds a
// RequestData and request headers with open, adds its client and starts the
// load with send; the request picks a job by the URL's scheme (file, blob,
// data, about, javascript, http and https, anything else), owns the response
// and drives two state machines, the ready state and the progress state,
// reporting every step to its clients in list order. Engine thread only;
// the network job's transfer threads touch only the fields it guards with
// the request's mutex.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Quendril {

class ExecutionContext;
class HeaderTable;
class Mutex;
class Quendril;
class RequestData;
class ResourceRequest;
class ResponseData;
class SecurityOrigin;
class String;
class WebView;
struct MessageLoopTask;
struct NetworkWork;

// The error codes a failed load reports to the host.
enum ResourceError : uint32_t {
    ResourceErrorNone = 0,
    ResourceErrorUnknown = 1,
    ResourceErrorHostLookup = 2,
    ResourceErrorUnsupportedAuthScheme = 3,
    ResourceErrorAuthentication = 4,
    ResourceErrorProxyAuthentication = 5,
    ResourceErrorConnect = 6,
    ResourceErrorIO = 7,
    ResourceErrorTimeout = 8,
    ResourceErrorRedirectLoop = 9,
    ResourceErrorUnsupportedScheme = 10,
    ResourceErrorFailedSSLHandshake = 11,
    ResourceErrorBadURL = 12,
    ResourceErrorFile = 13,
    ResourceErrorFileNotFound = 14,
    ResourceErrorTooManyRequest = 15,
};

class ResourceRequestClient : public Collected {
public:
    virtual ~ResourceRequestClient() = default;
    // The flag is passed through from the transition that caused the call.
    virtual void onProgressEvent(ResourceRequest*, bool flag) = 0;
    virtual void onReadyStateChange(ResourceRequest*, bool flag) = 0;
};

class ResourceRequestJobInterface {
public:
    virtual ~ResourceRequestJobInterface() = default;
    // The flag comes from the resource that sent the request; no job reads it.
    virtual void send(String* body, bool flag) = 0;
};

class ResourceRequest : public Collected, public ResourceRequestJobInterface {
public:
    enum ReadyState : uint8_t {
        Unsent = 0,
        Opened = 1,
        HeadersReceived = 2,
        Loading = 3,
        Done = 4,
    };
    enum ProgressState : int32_t {
        None = 0,
        LoadStart = 1,
        Progress = 2,
        Load = 3,
        Error = 4,
        Abort = 5,
        Timeout = 6,
        LoadEnd = 7,
    };
    // What a client asks of a running transfer through stopRequest.
    enum StopRequest : int32_t {
        NoStop = 0,
        Stop = 1,
        // A security check refused the response.
        SecurityStop = 2,
    };

    explicit ResourceRequest(ExecutionContext*);

    void open(RequestData*, HeaderTable* requestHeaders);
    void send(String* body, bool flag) override;
    // Bytes that the next send gives a network job as the body in place of
    // its text (a form data's multipart body, which no text can hold).
    void setBodyBytes(std::string bytes)
    {
        m_bodyBytes = std::move(bytes);
        m_hasBodyBytes = true;
    }
    bool hasBodyBytes() const { return m_hasBodyBytes; }
    std::string takeBodyBytes();
    void abort(bool flag);

    // Joins a value to a header of exactly that name with ", ".
    void addRequestHeader(String* name, String* value);
    void removeRequestHeader(String* name);
    bool isSameOrigin() const;
    bool isExposedResponseHeader(const std::string& name) const;

    ExecutionContext* context() const { return m_context; }
    WebView* webView() const;
    // The owner its loop tasks, idle callbacks and timers are filed under:
    // the context's window, so that they go together.
    void* taskOwner() const;
    Quendril* quendril() const;

    RequestData* requestData() const { return m_requestData; }
    RequestData* preflightRequestData() const { return m_preflightRequestData; }
    SecurityOrigin* requestOrigin() const { return m_requestOrigin; }
    HeaderTable* requestHeaders() const { return m_requestHeaders; }
    ResponseData* response() const { return m_response; }
    HeaderTable* responseHeaders() const { return m_responseHeaders; }
    ReadyState readyState() const { return m_readyState; }
    ProgressState progressState() const { return m_progressState; }
    uint32_t errorCode() const { return m_errorCode; }
    String* contentLanguage() const { return m_contentLanguage; }
    bool sendFlag() const { return m_sendFlag; }
    uint64_t loaded() const { return m_loaded; }
    uint64_t total() const { return m_total; }
    uint32_t timeoutMilliseconds() const { return m_timeoutMilliseconds; }
    void setTimeoutMilliseconds(uint32_t milliseconds) { m_timeoutMilliseconds = milliseconds; }
    int32_t stopRequest() const { return m_stopRequest; }
    // Counts the calls of open: a step reported to clients may open the
    // request again, and the load that was being reported then stops.
    uint64_t openCount() const { return m_openCount; }
    // Clients ask a running transfer to stop; it stops at the next delivery.
    void setStopRequest(int32_t stop) { m_stopRequest = stop; }
    bool base64Body() const { return m_base64Body; }
    void setBase64Body(bool value) { m_base64Body = value; }
    Mutex* mutex() const { return m_mutex; }
    bool hasJobDelegate() const { return m_jobDelegate; }
    // Whether the job still serves this request (it was not aborted,
    // reopened or finished meanwhile).
    bool isCurrentJob(const ResourceRequestJobInterface* job) const { return m_jobDelegate == job; }
    uint64_t pendingIdlerCount() const { return m_pendingIdlers.size(); }

    // A client takes the body bytes as they arrive and hands them to a
    // reader (fetch's stream): the transfer then pauses while the bytes
    // waiting for the reader exceed kPauseAboveBytes and goes on once they
    // fall under kResumeBelowBytes.
    static constexpr uint64_t kPauseAboveBytes = 1024 * 1024;
    static constexpr uint64_t kResumeBelowBytes = 256 * 1024;
    void setStreamedBody(bool);
    // The bytes the reader has not read yet.
    void setUnreadBodyBytes(uint64_t);

    GCVector<ResourceRequestClient*>& clients() { return m_clients; }
    void addClient(ResourceRequestClient* client) { m_clients.append(client); }

    void changeProgressState(ProgressState, bool flag);
    void changeReadyState(ReadyState, bool flag);
    void didFinishLoading();
    void didFailLoading(ProgressState kind, uint32_t errorCode);
    // As didFailLoading with Error, keeping the error code.
    void didFail();
    // Removes queued idle callbacks and the pending data delivery, and
    // tells a running transfer to stop.
    void cancelPendingTasks();

    // Idle callbacks that job delegates queued for this request.
    void addPendingIdler(MessageLoopTask*);
    void removePendingIdler(MessageLoopTask*);

private:
    friend class NetworkURLResourceRequestJobDelegate;
    friend struct NetworkWork;

    void reset();
    void failWith(ProgressState kind);
    ResourceRequestJobInterface* createJobDelegate();
    void processResponseHeaders();
    static void finalize(void* object, void*);
    static void removeActiveRequestIdler(MessageLoopTask*, void* request);

    bool m_sendFlag { false };
    bool m_base64Body { false };
    ExecutionContext* m_context;
    RequestData* m_requestData { nullptr };
    RequestData* m_preflightRequestData { nullptr };
    SecurityOrigin* m_requestOrigin { nullptr };
    HeaderTable* m_requestHeaders { nullptr };
    ResponseData* m_response { nullptr };
    HeaderTable* m_responseHeaders { nullptr };
    ReadyState m_readyState { Unsent };
    ProgressState m_progressState { None };
    uint32_t m_timeoutMilliseconds { 0 };
    // The running transfer's work record (uncollectable), or null.
    NetworkWork* m_currentWork { nullptr };
    Mutex* m_mutex;
    String* m_contentLanguage;
    // Guarded by the mutex while a transfer runs.
    std::string m_redirectLocation;
    std::string m_finalURL;
    std::string m_bodyBytes;
    bool m_hasBodyBytes { false };
    GCVector<MessageLoopTask*> m_pendingIdlers;
    ResourceRequestJobInterface* m_jobDelegate { nullptr };
    // The posted task that delivers buffered network data, or null.
    MessageLoopTask* m_dataTask { nullptr };
    uint64_t m_loaded { 0 };
    uint64_t m_total { 0 };
    int32_t m_stopRequest { NoStop };
    uint64_t m_openCount { 0 };
    uint32_t m_errorCode { 0 };
    // Guarded by the mutex: the transfer thread reads them.
    bool m_streamedBody { false };
    uint64_t m_unreadBodyBytes { 0 };
    GCVector<ResourceRequestClient*> m_clients;
};

// Every request's first client: keeps the context's in-flight list and
// reports failures (not aborts, except security refusals) to the host.
class ActiveResourceRequestTracker : public ResourceRequestClient {
public:
    void onProgressEvent(ResourceRequest*, bool) override;
    void onReadyStateChange(ResourceRequest*, bool) override;
    bool aborted() const { return m_aborted; }

private:
    bool m_aborted { false };
};

// The record the host's received-error handler gets.
struct ReceivedErrorRecord {
    int32_t errorCode;
    String* url;
};

} // namespace Quendril
