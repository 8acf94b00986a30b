#include "core/dom/Element.h"

#include "core/dom/Attr.h"
#include "core/dom/Document.h"
#include "core/dom/EventListener.h"
#include "core/dom/NamedNodeMap.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/ShadowRoot.h"
#include "core/util/AtomicString.h"
#include "core/util/String.h"

namespace Quendril {

namespace {

bool isHTMLSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool nameMatches(const QualifiedName& name, String* qualifiedName)
{
    if (!name.prefix())
        return name.localName()->equals(qualifiedName);
    return name.toString()->equals(qualifiedName);
}

bool sameNamespace(String* a, String* b)
{
    if (!a || !b)
        return a == b || (a ? a : b)->length() == 0;
    return a == b || a->equals(b);
}

} // namespace

Element::Element(Document* document, const QualifiedName& name)
    : Node(document)
    , m_tagName(name)
{
}

String* Element::nodeName() const { return m_tagName.toString(); }

Node* Element::firstChildForFrameTree() const
{
    if (m_shadowRoot)
        return m_shadowRoot->firstChild();
    return firstChild();
}

RareNodeMembers* Element::ensureRareMembers()
{
    if (!rareMembers())
        setRareMembers(new RareElementMembers);
    return rareMembers();
}

NamedNodeMap* Element::attributes()
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    if (!rare->attributeMap)
        rare->attributeMap = new NamedNodeMap(this);
    return rare->attributeMap;
}

long Element::findAttribute(String* qualifiedName) const
{
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (nameMatches(m_attributes[i].name, qualifiedName))
            return static_cast<long>(i);
    }
    return -1;
}

long Element::findAttributeNS(String* namespaceURI, String* localName) const
{
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        const QualifiedName& name = m_attributes[i].name;
        if (sameNamespace(name.namespaceURI(), namespaceURI) && name.localName()->equals(localName))
            return static_cast<long>(i);
    }
    return -1;
}

String* Element::getAttribute(String* qualifiedName) const
{
    long index = findAttribute(qualifiedName);
    return index >= 0 ? m_attributes[static_cast<size_t>(index)].value : nullptr;
}

String* Element::getAttribute(const char* qualifiedName) const
{
    return getAttribute(String::fromASCII(qualifiedName));
}

String* Element::getAttributeNS(String* namespaceURI, String* localName) const
{
    long index = findAttributeNS(namespaceURI, localName);
    return index >= 0 ? m_attributes[static_cast<size_t>(index)].value : nullptr;
}

void Element::setAttribute(const QualifiedName& name, String* value)
{
    value = value ? value : String::emptyString;
    long index = findAttributeNS(name.namespaceURI(), name.localName());
    if (index >= 0) {
        m_attributes[static_cast<size_t>(index)].value = value;
    } else {
        m_attributes.append({ name, value });
        m_attrNodes.append(nullptr);
    }
    if (name.localName()->equals("class")) {
        for (Node* node = this; node; node = node->parentNode()) {
            if (RareNodeMembers* rare = node->rareMembers())
                rare->invalidateClassNameCollections();
        }
    }
    setNeedsStyleRecalc(0);
}

void Element::setAttribute(const char* localName, String* value)
{
    setAttribute(
        QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(localName)), value);
}

void Element::removeAttributeAt(size_t index)
{
    if (Attr* node = m_attrNodes[index])
        node->detach(m_attributes[index].value);
    m_attributes.removeAt(index);
    m_attrNodes.removeAt(index);
    setNeedsStyleRecalc(0);
}

Attr* Element::attrNodeAt(size_t index)
{
    if (!m_attrNodes[index])
        m_attrNodes[index]
            = new Attr(document(), this, m_attributes[index].name, m_attributes[index].value);
    return m_attrNodes[index];
}

Attr* Element::getAttributeNode(String* qualifiedName)
{
    long index = findAttribute(qualifiedName);
    return index >= 0 ? attrNodeAt(static_cast<size_t>(index)) : nullptr;
}

Attr* Element::getAttributeNodeNS(String* namespaceURI, String* localName)
{
    long index = findAttributeNS(namespaceURI, localName);
    return index >= 0 ? attrNodeAt(static_cast<size_t>(index)) : nullptr;
}

void Element::removeAttributeNode(Attr* attr)
{
    long index = m_attrNodes.find(attr);
    if (index >= 0)
        removeAttributeAt(static_cast<size_t>(index));
}

void Element::copyAttributesFrom(const Element& other)
{
    for (const ElementAttribute& attribute : other.m_attributes) {
        m_attributes.append(attribute);
        m_attrNodes.append(nullptr);
    }
}

String* Element::idAttribute() const { return getAttribute("id"); }

bool Element::hasClass(String* className) const
{
    String* classes = getAttribute("class");
    if (!classes || !className || !className->length())
        return false;
    size_t length = classes->length();
    size_t wanted = className->length();
    size_t i = 0;
    while (i < length) {
        while (i < length && isHTMLSpace(classes->charAt(i)))
            ++i;
        size_t start = i;
        while (i < length && !isHTMLSpace(classes->charAt(i)))
            ++i;
        if (i - start != wanted)
            continue;
        size_t k = 0;
        while (k < wanted && classes->charAt(start + k) == className->charAt(k))
            ++k;
        if (k == wanted)
            return true;
    }
    return false;
}

bool Element::hasAnyClass() const
{
    String* classes = getAttribute("class");
    return classes && !classes->isAllSpaceOrNewline();
}

void Element::setInlineEventHandler(String* type, String* source)
{
    setAttributeEventListener(type, EventListener::createFromSource(this, source));
}

ShadowRoot* Element::attachShadowRoot(bool closed)
{
    if (!m_shadowRoot)
        m_shadowRoot = new ShadowRoot(
            document(), this, closed ? ShadowRoot::Mode::Closed : ShadowRoot::Mode::Open);
    return m_shadowRoot;
}

} // namespace Quendril
