// Everything a document loads for itself (its body, style sheets, scripts,
// images, fonts, header probes) is a Resource made by its ResourceLoader. A
// resource runs at most one ResourceRequest at a time, turns the request's
// notifications into its own and passes them to its clients in list order;
// every client hears exactly one end: finished, failed or canceled.
#pragma once

#include "core/loader/ResourceRequest.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ExecutionContext;
class HeaderTable;
class RequestData;
class Resource;
class ResourceLoader;
class ResourceURL;
class String;
struct MessageLoopTask;

class ResourceClient : public Collected {
public:
    virtual ~ResourceClient() = default;
    virtual void didLoadFinished(Resource*) { }
    virtual void didLoadFailed(Resource*) { }
    virtual void didLoadCanceled(Resource*) { }
    virtual void didDataReceived(Resource*, const char*, size_t) { }
    virtual void didHeaderReceived(Resource*, HeaderTable*) { }
};

class Resource : public Collected {
public:
    enum State : uint32_t {
        Created = 0,
        Loading = 1,
        Finished = 2,
        Failed = 3,
        Canceled = 4,
    };
    enum Flag : uint8_t {
        // Counts toward the document's load event (set at creation).
        CountsForLoadEvent = 1,
        // Served a cache hit to another resource.
        CacheHitSource = 2,
        // A cancel arrived while it was a cache-hit source.
        CanceledWhileShared = 4,
        Requested = 8,
    };
    enum Type : uint32_t {
        TypeOther = 0,
        TypeImage = 1,
        TypeText = 2,
        TypeFont = 3,
    };

    Resource(ResourceLoader*, ResourceURL*);
    virtual ~Resource() = default;

    // The kind's "Accept" (the base sends "*/*").
    virtual void setRequestHeaders();
    virtual bool isTextResource() const { return false; }
    virtual bool isImageResource() const { return false; }
    virtual bool isFontResource() const { return false; }
    // Starts the load (or serves it from the loader's caches). A
    // synchronous request may end before this returns.
    virtual bool request(RequestData*, bool async);
    // A body for the next request (a form's POST navigation), sent with its
    // Content-Type.
    void setRequestBody(String* body, String* contentType)
    {
        m_requestBody = body;
        m_requestContentType = contentType;
    }
    virtual void cancel();
    virtual void didHeaderReceived(HeaderTable*);
    virtual void didDataReceived(const char* bytes, size_t length);
    virtual void didLoadFinished();
    virtual void didLoadFailed();
    virtual void didLoadCanceled();
    // Only the cacheable kinds are served from a cache.
    virtual void didCacheHit(Resource* cached);
    // Bytes held, for cache accounting.
    virtual uint64_t byteSize() const { return 0; }
    virtual Type type() const { return TypeOther; }

    void addResourceClient(ResourceClient* client) { m_clients.append(client); }
    void insertResourceClient(uint64_t index, ResourceClient* client) { m_clients.insert(index, client); }
    GCVector<ResourceClient*>& clients() { return m_clients; }
    void addPendingIdler(MessageLoopTask*);

    uint8_t flags() const { return m_flags; }
    void setFlags(uint8_t flags) { m_flags = flags; }
    void addFlag(uint8_t flag) { m_flags |= flag; }
    void clearFlag(uint8_t flag) { m_flags &= static_cast<uint8_t>(~flag); }
    bool hasFlag(uint8_t flag) const { return m_flags & flag; }
    State state() const { return m_state; }
    ResourceURL* url() const { return m_url; }
    ResourceLoader* loader() const { return m_loader; }
    ResourceRequest* resourceRequest() const { return m_request; }
    String* mimeType() const { return m_mimeType; }
    uint32_t statusCode() const { return m_statusCode; }
    void setStatusCode(uint32_t status) { m_statusCode = status; }
    // The URL the finished response came from, after redirects (the
    // resource's own URL until then, and for loads without a response URL).
    ResourceURL* responseURL() const { return m_responseURL ? m_responseURL : m_url; }
    // Whether the last request asked for CORS, and with which credentials.
    bool isCORSRequest() const { return m_corsRequest; }
    int32_t requestCredentials() const { return m_requestCredentials; }
    // Whether a cached resource may answer a request of resource: only one
    // made in the same CORS mode (and with the same credentials), so that a
    // CORS request never gets what a request without CORS got, nor the
    // failure of a CORS check a plain request would not have made.
    bool mayServeCacheHitFor(const Resource* resource) const;
    // Whether the scripts of context may read what the finished response
    // holds (pixels drawn on a canvas, style rules, the details of script
    // errors): a response of the context's own origin, one another origin
    // approved by a CORS check, data, blob and about URLs, and files for a
    // file page whose host allows it (FileURLAccess::mayReadFiles). Always,
    // when the view's web security is off.
    bool isCORSSameOrigin(ExecutionContext*) const;

protected:
    // Base ends, for kinds that override an end and then run the base one.
    void finishWithClients();

    uint8_t m_flags { CountsForLoadEvent };
    State m_state { Created };
    ResourceURL* m_url;
    ResourceLoader* m_loader;
    ResourceRequest* m_request { nullptr };
    String* m_requestBody { nullptr };
    String* m_requestContentType { nullptr };
    String* m_mimeType;
    uint32_t m_statusCode { 0 };
    ResourceURL* m_responseURL { nullptr };
    bool m_corsRequest { false };
    int32_t m_requestCredentials { 0 };
    GCVector<ResourceClient*> m_clients;
    GCVector<MessageLoopTask*> m_pendingIdlers;
};

// Feeds a resource from its request: the headers at HeadersReceived, the
// whole body and the finish at Load, the failure at Error or Timeout.
class ResourceNetworkRequestClient : public ResourceRequestClient {
public:
    explicit ResourceNetworkRequestClient(Resource* resource)
        : m_resource(resource)
    {
    }
    void onProgressEvent(ResourceRequest*, bool) override;
    void onReadyStateChange(ResourceRequest*, bool) override;

private:
    Resource* m_resource;
};

// A request whose only interest is its response headers (navigation looks
// at them before it commits).
class HeaderResource final : public Resource {
public:
    using Resource::Resource;
};

} // namespace Quendril
