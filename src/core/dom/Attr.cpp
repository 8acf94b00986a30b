#include "core/dom/Attr.h"

#include "core/dom/Element.h"
#include "platform/text/String.h"

namespace Quendril {

Attr::Attr(Document* document, Element* owner, const QualifiedName& name, String* value)
    : Node(document)
    , m_owner(owner)
    , m_name(name)
    , m_value(value ? value : String::emptyString)
{
}

Node* Attr::cloneNodeShallow() const { return new Attr(document(), nullptr, m_name, value()); }

String* Attr::value() const
{
    if (!m_owner)
        return m_value;
    // By the exact name: a text query would also find another attribute with
    // the same local name.
    String* value
        = m_owner->getAttribute(QualifiedNameQuery(m_name, QualifiedNameQuery::MatchAllParts));
    return value ? value : String::emptyString;
}

void Attr::setValue(String* value)
{
    value = value ? value : String::emptyString;
    if (m_owner)
        m_owner->setAttribute(
            QualifiedNameQuery(m_name, QualifiedNameQuery::MatchAllParts), m_name, value);
    else
        m_value = value;
}

} // namespace Quendril
