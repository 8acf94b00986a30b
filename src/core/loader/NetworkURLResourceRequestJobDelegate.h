// The job of http and https requests. send prepares one transfer on the
// engine thread (credentials, CORS, the engine's headers) and hands it to a
// thread: the engine thread itself for synchronous requests, a thread of its
// own for event streams, the view's network pool otherwise. While it runs,
// received data crosses to the engine thread in posted batches; at the end
// the response or abort handler runs on the engine thread. Clients are never
// called with the request's mutex held, and synchronous transfers report
// their data only after curl has returned.
#pragma once

#include "core/loader/ResourceRequest.h"

#include <string>

namespace Quendril {

class NetworkURLResourceRequestJobDelegate final : public Collected, public ResourceRequestJobInterface {
public:
    explicit NetworkURLResourceRequestJobDelegate(ResourceRequest* request)
        : m_request(request)
    {
    }
    void send(String* body, bool flag) override;

    // Tells a running transfer to stop at its next callback (any thread
    // may read the flag; the engine thread sets it).
    static void stopTransfer(NetworkWork*);
    // Wakes a transfer that waits for a streamed body's reader (the
    // request's mutex held).
    static void readerProgressed(NetworkWork*);
    // "scheme://host[:port]" of a URL, lower-cased, without a default port;
    // "null" when the URL is not http or https. Uses no collected memory.
    static std::string originOfURL(const std::string& url);

private:
    ResourceRequest* m_request;
};

} // namespace Quendril
