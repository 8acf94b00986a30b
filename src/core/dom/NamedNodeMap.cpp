/*
 * Holds no attribute list of its own: counts, lookups and changes go straight to the element, so
 * results follow its current attributes.
 */
#include "core/dom/NamedNodeMap.h"

#include "core/dom/Attr.h"
#include "core/dom/DOMException.h"
#include "core/dom/Element.h"

namespace Quendril {

// The element must not be null, since the methods below use it without a test.
NamedNodeMap::NamedNodeMap(Element* element)
    : ScriptWrappable()
    , m_element(element)
{
}

ScriptBindingInstance* NamedNodeMap::scriptBindingInstance()
{
    return m_element->scriptBindingInstance();
}

unsigned NamedNodeMap::length() const { return static_cast<unsigned>(m_element->attributeCount()); }

Attr* NamedNodeMap::item(unsigned index) const
{
    // The bound is read afresh on each call: with two attributes, index 2 gives null and
    // attrNodeAt is not reached.
    return index < length() ? m_element->attrNodeAt(index) : nullptr;
}

Attr* NamedNodeMap::getNamedItem(String* qualifiedName) const
{
    return m_element->getAttributeNode(qualifiedName);
}

Attr* NamedNodeMap::getNamedItemNS(String* namespaceURI, String* localName) const
{
    return m_element->getAttributeNodeNS(namespaceURI, localName);
}

Attr* NamedNodeMap::setNamedItem(Attr* attr) { return m_element->setAttributeNode(attr); }

Attr* NamedNodeMap::removeOrThrow(Attr* attr)
{
    // A null here means the caller's lookup found no match; throwing first leaves the element
    // unchanged.
    if (!attr)
        throw new DOMException(m_element->executionContext(), DOMException::NotFoundError);
    m_element->removeAttributeNode(attr);
    return attr;
}

Attr* NamedNodeMap::removeNamedItem(String* qualifiedName)
{
    return removeOrThrow(getNamedItem(qualifiedName));
}

Attr* NamedNodeMap::removeNamedItemNS(String* namespaceURI, String* localName)
{
    return removeOrThrow(getNamedItemNS(namespaceURI, localName));
}

} // namespace Quendril
