// An element or attribute name: prefix, namespace URI and local name, each an
// interned string (prefix and namespace URI may be null). Names are compared
// by pointer.
#pragma once

#include "core/util/String.h"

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

private:
    String* m_prefix;
    String* m_namespaceURI;
    String* m_localName;
};

} // namespace Quendril
