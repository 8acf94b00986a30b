#include "core/dom/SecurityOrigin.h"

#include "core/util/String.h"
#include "platform/loader/ResourceURL.h"

namespace Quendril {

SecurityOrigin* SecurityOrigin::create(ResourceURL* url) { return new SecurityOrigin(url); }

SecurityOrigin::SecurityOrigin(ResourceURL* url)
    : m_url(url)
    , m_opaque(!url || (url->kind() != ResourceURL::Http && url->kind() != ResourceURL::Https))
{
}

String* SecurityOrigin::toString() const
{
    if (m_opaque)
        return String::fromASCII("null");
    return m_url->origin();
}

bool SecurityOrigin::isSameOrigin(const SecurityOrigin* other) const
{
    if (this == other)
        return true;
    if (m_opaque || !other || other->m_opaque)
        return m_opaque && other && other->m_opaque;
    return m_url->protocol()->equalsWithoutCase(other->m_url->protocol())
        && m_url->host()->equalsWithoutCase(other->m_url->host())
        && m_url->port()->equals(other->m_url->port());
}

} // namespace Quendril
