// The origin of a document URL: opaque unless the URL is http or https.
#pragma once

#include "core/util/Collected.h"

namespace Quendril {

class ResourceURL;
class String;

class SecurityOrigin : public Collected {
public:
    static SecurityOrigin* create(ResourceURL*);

    ResourceURL* url() const { return m_url; }
    bool isOpaque() const { return m_opaque; }
    // "null" for an opaque origin, else scheme "://" host[:port].
    String* toString() const;
    // Two opaque origins count as the same; otherwise scheme, host and port
    // must be equal.
    bool isSameOrigin(const SecurityOrigin* other) const;

private:
    explicit SecurityOrigin(ResourceURL*);

    ResourceURL* m_url;
    bool m_opaque;
};

} // namespace Quendril
