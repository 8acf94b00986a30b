// window.location: reads the parts of the document's URL and starts
// navigations. Most changes go through a header probe (HEAD request) that
// decides between a navigation, a download and the host's own handling
// (HeaderResourceClient); a change of the fragment alone stays in the
// document.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/loader/Resource.h"

#include <string>

namespace Quendril {

class Document;
class ReferrerURL;
class ResourceURL;
class String;

// The URL's text up to its fragment; empty for no URL.
std::string urlTextWithoutFragment(ResourceURL*);

class Location final : public ScriptWrappable {
public:
    explicit Location(Document*);

    QUENDRIL_WRAPPER_OF(Location)
    ScriptBindingInstance* scriptBindingInstance() override;

    Document* document() const { return m_document; }

    // Getters; the empty string without a document URL.
    String* href() const;
    String* origin() const;
    String* protocol() const;
    // The host name, with ":" and the port only when both are non-empty.
    String* host() const;
    String* hostname() const;
    String* port() const;
    // "/" for an empty path.
    String* pathname() const;
    String* search() const;
    String* hash() const;

    // Resolves text against the base URL and probes it (force flag clear:
    // the document's own URL is not loaded again). A target that differs
    // from the document's URL only in a fragment navigates within the
    // document, with a new history entry.
    void setHref(String* text);
    // As setHref, but the same URL loads again.
    void assign(String* text);
    // "#..." acts like setHash; otherwise the text resolved against the
    // base URL replaces the current history entry (no probe); text that
    // makes no valid URL does nothing.
    void replace(String* text);
    void reload();
    void setProtocol(String*);
    void setHost(String*);
    void setHostname(String*);
    void setPort(String*);
    void setPathname(String*);
    void setSearch(String*);
    // Replaces the fragment in the document's URL and scrolls to its
    // element; no navigation, history entry or event.
    void setHash(String*);

    // A followed link: a target that differs from the document's URL only
    // in a fragment navigates within the document; any other is probed
    // with the given referrer (force: the document's own URL loads again).
    void navigate(ResourceURL* url, ReferrerURL* referrer, bool force);
    // Sends the HEAD request for url; its headers decide (see
    // HeaderResourceClient).
    void startProbe(ResourceURL* url, ReferrerURL* referrer, bool force);

private:
    ResourceURL* url() const;
    ReferrerURL* documentReferrer() const;
    void navigateTo(ResourceURL*, bool force);

    Document* m_document;
};

// Turns a probe's response headers into a navigation, a download notice or
// the host's ShouldOverrideUrlLoading. A probe that fails or is canceled
// does nothing.
class HeaderResourceClient final : public ResourceClient {
public:
    HeaderResourceClient(Resource* resource, Location* location, ResourceURL* url, ReferrerURL* referrer, bool force)
        : m_resource(resource)
        , m_location(location)
        , m_url(url)
        , m_referrer(referrer)
        , m_force(force)
    {
    }

    void didHeaderReceived(Resource*, HeaderTable*) override;
    // The decision on a header table (names matched as stored).
    void didReceiveResponse(HeaderTable*);

private:
    // Held so the probe's resource lives as long as its client.
    [[maybe_unused]] Resource* m_resource;
    Location* m_location;
    ResourceURL* m_url;
    ReferrerURL* m_referrer;
    bool m_force;
    bool m_decided { false };
};
} // namespace Quendril
