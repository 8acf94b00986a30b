// An element or attribute name: prefix, namespace URI and local name, three
// interned strings compared by pointer. The prefix and the namespace URI may
// be null (a null namespace differs from the empty one).
#pragma once

#include "platform/text/String.h"

namespace Quendril {

class QualifiedName {
public:
    // No prefix; the empty string as namespace URI and local name.
    QualifiedName();
    QualifiedName(String* prefix, String* namespaceURI, String* localName);

    String* prefix() const { return m_prefix; }
    String* namespaceURI() const { return m_namespaceURI; }
    String* localName() const { return m_localName; }

    // The local name itself without a prefix, else a new string
    // prefix:localName.
    String* toString() const;

    bool operator==(const QualifiedName& other) const
    {
        return m_prefix == other.m_prefix && m_namespaceURI == other.m_namespaceURI
            && m_localName == other.m_localName;
    }
    bool operator!=(const QualifiedName& other) const { return !(*this == other); }

private:
    String* m_prefix;
    String* m_namespaceURI;
    String* m_localName;
};

// A name without prefix or namespace (an HTML attribute's), its local name
// interned.
QualifiedName plainName(const char* localName);

} // namespace Quendril
