/*
 * Stores the three strings of a name as given and joins them for display; callers pass interned
 * ones, except to plainName, which interns the local name itself.
 */
#include "core/dom/QualifiedName.h"

#include "core/util/AtomicString.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

QualifiedName::QualifiedName()
    : m_prefix(nullptr)
    , m_namespaceURI(String::emptyString)
    , m_localName(String::emptyString)
{
}

QualifiedName::QualifiedName(String* prefix, String* namespaceURI, String* localName)
    : m_prefix(prefix)
    , m_namespaceURI(namespaceURI)
    , m_localName(localName)
{
}

String* QualifiedName::toString() const
{
    if (!m_prefix)
        return m_localName;
    StringBuilder builder;
    builder.appendString(m_prefix);
    builder.appendChar(':');
    builder.appendString(m_localName);
    return builder.finalize();
}

QualifiedName plainName(const char* localName)
{
    // The null namespace keeps this unequal to a name built with the empty string as namespace.
    return QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(localName));
}

} // namespace Quendril
