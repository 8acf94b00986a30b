#include "core/dom/Attr.h"

#include "core/dom/Element.h"
#include "core/util/String.h"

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
    return m_owner ? m_owner->getAttributeOrEmptyString(m_name) : m_value;
}

void Attr::setValue(String* value)
{
    value = value ? value : String::emptyString;
    if (m_owner)
        m_owner->setAttribute(m_name, value);
    else
        m_value = value;
}

} // namespace Quendril
