// The node of one attribute: its owner element (null once detached), name
// and value. An attached Attr reads and writes the element's attribute.
#pragma once

#include "core/dom/Node.h"
#include "core/dom/QualifiedName.h"
#include "platform/text/String.h"

namespace Quendril {

class Attr final : public Node {
public:
    Attr(Document*, Element* owner, const QualifiedName&, String* value);

    QUENDRIL_WRAPPER_OF(Attr)
    NodeType nodeType() const override { return AttributeNode; }
    String* nodeName() const override { return m_name.toString(); }
    String* prefix() const override { return m_name.prefix(); }
    String* localName() const override { return m_name.localName(); }
    Node* cloneNodeShallow() const override;
    bool canHaveChildren() const override { return false; }

    Element* ownerElement() const { return m_owner; }
    // Leaves the owner, keeping the value it had.
    void detach(String* lastValue)
    {
        m_value = lastValue;
        m_owner = nullptr;
    }
    // Reads and writes go to the owner's attribute from now on.
    void attach(Element* owner)
    {
        m_owner = owner;
        m_value = String::emptyString;
    }
    // The value of a detached node (the empty string while attached).
    String* ownValue() const { return m_value; }
    const QualifiedName& qualifiedName() const { return m_name; }
    String* namespaceURI() const { return m_name.namespaceURI(); }
    String* value() const;
    void setValue(String*);
    // Always true (a legacy member of the interface).
    bool specified() const { return true; }

private:
    Element* m_owner;
    QualifiedName m_name;
    String* m_value;
};

} // namespace Quendril
