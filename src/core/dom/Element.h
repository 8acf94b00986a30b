// An element: a qualified name, its attributes and (optionally) a shadow
// root. Only the tree-facing part lives here so far; attribute-change
// processing, style and geometry join it with the element issue.
#pragma once

#include "core/dom/CollectedArray.h"
#include "core/dom/Node.h"
#include "core/dom/QualifiedName.h"

namespace Quendril {

class Attr;
class ShadowRoot;

struct ElementAttribute {
    QualifiedName name;
    String* value;
};

class Element : public Node {
public:
    bool isElement() const override { return true; }
    NodeType nodeType() const override { return ElementNode; }
    // The qualified name (HTML elements of HTML documents upper-case it).
    String* nodeName() const override;
    String* prefix() const override { return m_tagName.prefix(); }
    String* localName() const override { return m_tagName.localName(); }
    Node* firstChildForFrameTree() const override;
    NamedNodeMap* attributes() override;
    RareNodeMembers* ensureRareMembers() override;

    const QualifiedName& tagQName() const { return m_tagName; }
    String* namespaceURI() const { return m_tagName.namespaceURI(); }
    String* tagName() const { return nodeName(); }

    // ---- Attributes (no change processing yet) -----------------------------
    size_t attributeCount() const { return m_attributes.size(); }
    const ElementAttribute& attributeAt(size_t index) const { return m_attributes[index]; }
    // By qualified name text (prefix:local) or local name without prefix.
    String* getAttribute(String* qualifiedName) const;
    String* getAttribute(const char* qualifiedName) const;
    String* getAttributeNS(String* namespaceURI, String* localName) const;
    long findAttribute(String* qualifiedName) const;
    long findAttributeNS(String* namespaceURI, String* localName) const;
    void setAttribute(const QualifiedName&, String* value);
    // An attribute without namespace or prefix.
    void setAttribute(const char* localName, String* value);
    void removeAttributeAt(size_t index);
    // The Attr node of an attribute, made once and kept.
    Attr* attrNodeAt(size_t index);
    Attr* getAttributeNode(String* qualifiedName);
    Attr* getAttributeNodeNS(String* namespaceURI, String* localName);
    // Detaches the Attr node from this element and removes its attribute.
    void removeAttributeNode(Attr*);

    String* idAttribute() const;
    // Whether the class attribute lists the class.
    bool hasClass(String* className) const;
    bool hasAnyClass() const;

    // An on* content attribute's handler: compiled from the text on first
    // use, replacing the type's attribute handler. (The content security
    // policy's inline-script check joins here with the policy.)
    void setInlineEventHandler(String* type, String* source);

    ShadowRoot* shadowRoot() const { return m_shadowRoot; }
    ShadowRoot* attachShadowRoot(bool closed);

protected:
    Element(Document*, const QualifiedName&);
    // Copies the attributes of another element (cloning).
    void copyAttributesFrom(const Element&);
    // A shallow clone's last step: the copy gets this element's attributes.
    template <typename Copy> Copy* withAttributesOf(Copy* copy) const
    {
        copy->copyAttributesFrom(*this);
        return copy;
    }

private:
    QualifiedName m_tagName;
    CollectedArray<ElementAttribute> m_attributes;
    CollectedArray<Attr*> m_attrNodes; // one slot per attribute, null until made
    ShadowRoot* m_shadowRoot { nullptr };
};

} // namespace Quendril
