// The script interface for parsing and editing a URL: a shell over one
// immutable ResourceURL that every setter replaces by the one the matching
// create-with operation returns. Bad text is not an error: it gives a URL
// whose components are what the URL parser makes of it.
#pragma once

#include "binding/ScriptWrappable.h"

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
    // A whole new parse against the empty base.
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
    ExecutionContext* m_context;
    ResourceURL* m_url;
    URLSearchParams* m_searchParams { nullptr };
};

} // namespace Quendril
