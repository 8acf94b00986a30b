// The origin of a document: its URL and whether the origin is opaque (every
// scheme but http and https). Answers the serialised origin, the
// same-origin and same-origin-domain tests and the history rewrite check.
#pragma once

#include "platform/memory/Collected.h"

namespace Quendril {

class ResourceURL;
class String;

class SecurityOrigin : public Collected {
public:
    static SecurityOrigin* create(ResourceURL*);

    ResourceURL* url() const { return m_url; }
    bool isOpaque() const { return m_opaque; }
    // "null" when opaque, else scheme://host[:port].
    String* toString() const;
    // Null when opaque; else the last two labels of the host name (the host
    // with its port when the URL gives none).
    String* domain() const;
    bool isSameOrigin(const SecurityOrigin* other) const;
    // The same origin as scripts must see it: an opaque origin is only
    // itself (two opaque origins are two origins); others compare by scheme,
    // host name and port, a scheme's default port written out being none.
    bool equalsOrigin(const SecurityOrigin* other) const;
    bool isSameOriginDomain(const SecurityOrigin* other) const;
    // Whether history may rewrite a document URL of this origin to the URL
    // of other.
    bool canRewriteURLTo(const SecurityOrigin* other) const;

private:
    SecurityOrigin(ResourceURL*, bool opaque);

    ResourceURL* m_url;
    bool m_opaque;
};

} // namespace Quendril
