// What the scripts and loads of one document share: the document, its
// window and binding instance, URLs, character set, security origin, time
// origin and the bookkeeping of its resource requests. Every document makes
// exactly one; nodes, events and exceptions reach it through
// executionContext().
#pragma once

#include "core/dom/CollectedArray.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class ContentSecurityPolicy;
class Document;
class Event;
class Quendril;
class ResourceRequest;
class ResourceURL;
class ScriptBindingInstance;
class SecurityOrigin;
class String;
class WebView;
class Window;

class ExecutionContext : public Collected {
public:
    ExecutionContext(Window* globalScope, ScriptBindingInstance*, ResourceURL* url,
        String* characterSet, Document*, int32_t kind);

    // Collected with a precise layout: the pointer fields are traced, the
    // kind and the time origin are not.
    static void* operator new(size_t);
    static void operator delete(void* block) { GC_FREE(block); }

    Document* document() const { return m_document; }
    Window* globalScope() const { return m_globalScope; }
    ScriptBindingInstance* scriptBindingInstance() const { return m_scriptBindingInstance; }
    void setScriptBindingInstance(ScriptBindingInstance* instance)
    {
        m_scriptBindingInstance = instance;
    }
    // Null when the context has no window in a view.
    WebView* webView() const;
    Quendril* quendril() const;
    int32_t kind() const { return m_kind; }
    ResourceURL* url() const { return m_url; }
    String* urlString() const;
    // The referrer URL's text, or the empty string.
    String* referrer() const;
    // The stored base URL, else a new about:blank URL on every call.
    ResourceURL* baseURL() const;
    // url resolved against the base of the context's base URL (the URL
    // model lies below the engine core, so the form that takes a context
    // lives here); url as it is without a context. Element URL attributes,
    // style sheets and style images resolve this way.
    static String* resolve(ExecutionContext*, String* url);
    // url with its query (from the first "?" to the first "#" after it)
    // written as a page in the context's character set writes it: each
    // character above ASCII becomes its bytes in that encoding,
    // percent-encoded, and one the encoding cannot write "%26%23N%3B". Under
    // UTF-8 (or without a context) url is returned as it is; the URL model
    // encodes the rest.
    static String* encodeQuery(const ExecutionContext*, String* url);
    String* characterSet() const { return m_characterSet; }
    SecurityOrigin* securityOrigin() const { return m_securityOrigin; }
    void setSecurityOrigin(SecurityOrigin* origin) { m_securityOrigin = origin; }
    // Never null: a policy without lists allows everything.
    ContentSecurityPolicy* contentSecurityPolicy() const { return m_contentSecurityPolicy; }
    // A frame's document receives the policies of the document that holds
    // the frame.
    void copyContentSecurityPolicyFrom(const ExecutionContext&);
    uint64_t timeOrigin() const { return m_timeOrigin; }

    // Written by the document when its URL, base URL or referrer changes.
    void setURL(ResourceURL*);
    void setBaseURL(ResourceURL* url) { m_baseURL = url; }
    void setReferrer(ResourceURL* url) { m_referrer = url; }
    void setCharacterSet(String* name) { m_characterSet = name; }

    // Schedules a trusted dispatch of a security-policy violation event at
    // the document on the message loop.
    void enqueueViolationEvent(Event*);

    // Requests between their opened and done states.
    void addResourceRequest(ResourceRequest*);
    void removeResourceRequest(ResourceRequest*);
    const CollectedArray<ResourceRequest*>& resourceRequests() const { return m_resourceRequests; }
    // Aborts the requests, last first, until none is left.
    void abortAllResourceRequests();
    // Requests being sent, each with its number of active sends.
    void addActiveResourceRequest(ResourceRequest*);
    void removeActiveResourceRequest(ResourceRequest*);
    uint32_t activeSendCount(ResourceRequest*) const;
    void clearActiveResourceRequests();

private:
    friend struct ExecutionContextLayout;
    struct ActiveRequest {
        ResourceRequest* request;
        uint32_t count;
    };
    long findActive(ResourceRequest*) const;

    Window* m_globalScope;
    Document* m_document;
    int32_t m_kind;
    ScriptBindingInstance* m_scriptBindingInstance;
    uint64_t m_timeOrigin;
    ResourceURL* m_url;
    ResourceURL* m_referrer { nullptr };
    ResourceURL* m_baseURL { nullptr };
    CollectedArray<ResourceRequest*> m_resourceRequests;
    CollectedArray<ActiveRequest> m_activeResourceRequests;
    String* m_characterSet;
    SecurityOrigin* m_securityOrigin;
    ContentSecurityPolicy* m_contentSecurityPolicy;
};

} // namespace Quendril
