// The script interface for parsing and editing a URL: a shell over one
// immutable ResourceURL, made by URLParser, that every setter replaces by the
// one the parser's setter returns. Text that makes no URL leaves the object
// without one (the script constructor then throws); a new href that makes
// none throws a TypeError and keeps the old URL.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/url/URLParser.h"

namespace Quendril {

class Blob;
class ExecutionContext;
class ResourceURL;
class String;
class URLSearchParams;

class URL final : public ScriptWrappable {
public:
    // url against the empty base.
    URL(ExecutionContext*, String* url);
    // url resolved against base.
    URL(ExecutionContext*, String* url, String* base);

    QUENDRIL_WRAPPER_OF(URL)
    ScriptBindingInstance* scriptBindingInstance() override;

    ExecutionContext* context() const { return m_context; }
    ResourceURL* resourceURL() const { return m_url; }

    String* href() const;
    // A whole new parse without a base; the search parameters, once made,
    // re-read the new query.
    void setHref(String*);
    String* origin() const;
    String* protocol() const;
    void setProtocol(String*);
    String* username() const;
    void setUsername(String*);
    String* password() const;
    void setPassword(String*);
    String* host() const;
    void setHost(String*);
    String* hostname() const;
    void setHostname(String*);
    String* port() const;
    void setPort(String*);
    String* pathname() const;
    void setPathname(String*);
    String* search() const;
    // Scripts pass true: the search parameters, once made, re-read the
    // list from value. The search parameters pass false when they write
    // their own list back.
    void setSearch(String* value, bool updateSearchParams = true);
    String* hash() const;
    void setHash(String*);
    // Made on first use; the same object afterwards.
    URLSearchParams* searchParams();
    String* toString() const { return href(); }

    // "blob:" + the context's origin + "/" + the blob's identifier; the same
    // text while the blob stays registered.
    static String* createObjectURL(ExecutionContext*, Blob*);
    // Removes the registration the URL names; anything else does nothing.
    static void revokeObjectURL(ExecutionContext*, String* url);

private:
    void set(URLParser::Component, String*);

    ExecutionContext* m_context;
    ResourceURL* m_url;
    URLSearchParams* m_searchParams { nullptr };
};

} // namespace Quendril
