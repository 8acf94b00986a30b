// Server-sent events: one GET request kept open to a URL, its
// text/event-stream body read by an EventSourceParser, a "message" event
// (MessageEvent) per event block, "open" when a response is accepted and
// "error" when it is refused or ends. A stream that ends is connected again
// after the reconnection time (3000 ms unless the stream's "retry" field
// set another). Attribute handlers onopen, onmessage and onerror go
// through the event target's attribute listeners.
#pragma once

#include "core/dom/EventTarget.h"
#include "core/loader/ResourceRequest.h"
#include "core/page/EventSourceParser.h"

#include <cstdint>

namespace Quendril {

class Document;
class ResourceURL;
class String;
struct WindowCleanupGuard;

class EventSource final : public EventTargetWithListenerMap {
public:
    enum State : int32_t { Connecting = 0, Open = 1, Closed = 2 };
    static constexpr uint32_t kFirstDelay = 10;

    // Throws a SyntaxError DOMException for an empty or invalid URL and a
    // SecurityError one when the page's policy refuses the connection.
    EventSource(Document*, String* url, bool withCredentials = false);

    QUENDRIL_WRAPPER_OF(EventSource)
    ExecutionContext* executionContext() const override;

    String* url() const;
    bool withCredentials() const { return m_withCredentials; }
    State readyState() const { return m_readyState; }
    uint32_t reconnectionTime() const { return m_reconnectionTime; }
    // Stops for good: no event, no reconnection. The page's end does it too.
    void close();

    // From the request client.
    void didReceiveResponseHeaders(ResourceRequest*);
    void didReceiveBytes(const char*, size_t);
    void didFinish();

private:
    class ParserClient;
    void scheduleReconnect();
    static void connect(void* source);
    void sendRequest();
    void abortConnection();
    // A URL of another scheme than data, http or https: logged and closed.
    void failedAccessControlCheck();
    void stopTimer();
    void dispatchSimpleEvent(const char* type);
    void didReceiveMessage(String* type, String* data, String* lastEventId);
    void setReconnectionTime(uint32_t milliseconds);

    Document* m_document;
    State m_readyState { Connecting };
    ResourceURL* m_url { nullptr };
    uint32_t m_nextDelay { kFirstDelay };
    uint32_t m_reconnectionTime { EventSourceParser::kDefaultReconnectionTime };
    ResourceRequest* m_request;
    EventSourceParser* m_parser { nullptr };
    ParserClient* m_parserClient;
    bool m_accepted { false };
    bool m_closed { false };
    bool m_withCredentials;
    int64_t m_timerId { -1 };
    // The window closes the source when its page ends.
    WindowCleanupGuard* m_pageEndGuard { nullptr };
};

} // namespace Quendril
