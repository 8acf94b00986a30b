/*
 * Builds an origin from a URL and answers comparisons between origins. The opaque flag is fixed at
 * creation, and most answers branch on it before they read the URL. The comparisons differ in
 * strictness: one takes scheme, host and port as the URL gives them, one evens out default ports,
 * one goes by domain, and the history check adds credentials and, by scheme, path and query.
 */
#include "core/dom/SecurityOrigin.h"

#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

SecurityOrigin::SecurityOrigin(ResourceURL* url, bool opaque)
    : m_url(url)
    , m_opaque(opaque)
{
}

SecurityOrigin* SecurityOrigin::create(ResourceURL* url)
{
    // A null URL makes the origin opaque, so a non-opaque origin has a URL and the methods may
    // dereference it after testing the flag alone.
    bool opaque = !url || (url->kind() != ResourceURL::Http && url->kind() != ResourceURL::Https);
    return new SecurityOrigin(url, opaque);
}

String* SecurityOrigin::toString() const
{
    if (m_opaque)
        return String::fromASCII("null");
    return m_url->origin();
}

String* SecurityOrigin::domain() const
{
    if (m_opaque)
        return nullptr;
    String* domain = m_url->registrableDomain();
    return domain->length() ? domain : m_url->host();
}

bool SecurityOrigin::isSameOrigin(const SecurityOrigin* other) const
{
    if (this == other)
        return true;
    if (m_opaque)
        return other->m_opaque;
    if (other->m_opaque)
        return false;
    return m_url->protocol()->equals(other->m_url->protocol())
        && m_url->host()->equals(other->m_url->host())
        && m_url->port()->equals(other->m_url->port());
}

bool SecurityOrigin::equalsOrigin(const SecurityOrigin* other) const
{
    if (!other)
        return false;
    if (this == other)
        return true;
    if (m_opaque || other->m_opaque || !m_url || !other->m_url)
        return false;
    ResourceURL* a = m_url;
    ResourceURL* b = other->m_url;
    auto port = [](ResourceURL* url) {
        // On https, port 443 and an empty port both become empty and compare equal. The host is
        // compared by hostname, since a host text with a port in it would undo this.
        return ResourceURL::isDefaultPort(url->port(), url->protocol()) ? String::fromASCII("", 0) : url->port();
    };
    return a->protocol()->equals(b->protocol()) && a->hostname()->equals(b->hostname()) && port(a)->equals(port(b));
}

// On one scheme, hosts x.b.c and y.b.c both reduce to b.c and match, whatever their ports.
bool SecurityOrigin::isSameOriginDomain(const SecurityOrigin* other) const
{
    if (this == other)
        return true;
    if (m_opaque || other->m_opaque)
        return false;
    if (!m_url->protocol()->equals(other->m_url->protocol()))
        return false;
    String* mine = domain();
    String* theirs = other->domain();
    return mine && theirs && mine->equals(theirs);
}

bool SecurityOrigin::canRewriteURLTo(const SecurityOrigin* other) const
{
    if (!other->m_url || !isSameOrigin(other))
        return false;
    // Opaque origins are all the same origin; without a URL nothing compares.
    if (!m_url)
        return false;
    ResourceURL* from = m_url;
    ResourceURL* to = other->m_url;
    if (from->kind() != to->kind())
        return false;
    if (!from->username()->equals(to->username()) || !from->password()->equals(to->password())
        || !from->host()->equals(to->host()) || !from->port()->equals(to->port()))
        return false;
    // What may differ depends on the scheme: path and query for http and https, the query for
    // file, and neither for the rest.
    switch (from->kind()) {
    case ResourceURL::Http:
    case ResourceURL::Https:
        return true;
    case ResourceURL::File:
        return from->pathname()->equals(to->pathname());
    default:
        return from->pathname()->equals(to->pathname()) && from->search()->equals(to->search());
    }
}

} // namespace Quendril
