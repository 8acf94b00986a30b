// An element's attributes as Attr nodes (element.attributes).
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class Attr;
class Element;
class String;

class NamedNodeMap final : public ScriptWrappable {
public:
    explicit NamedNodeMap(Element*);

    QUENDRIL_WRAPPER_OF(NamedNodeMap)
    ScriptBindingInstance* scriptBindingInstance() override;

    Element* element() const { return m_element; }
    unsigned length() const;
    Attr* item(unsigned index) const;
    Attr* getNamedItem(String* qualifiedName) const;
    Attr* getNamedItemNS(String* namespaceURI, String* localName) const;
    // The element's setAttributeNode: the replaced node, or null.
    Attr* setNamedItem(Attr*);
    // Throw NotFoundError when there is no such attribute.
    Attr* removeNamedItem(String* qualifiedName);
    Attr* removeNamedItemNS(String* namespaceURI, String* localName);

private:
    Attr* removeOrThrow(Attr*);

    Element* m_element;
};

} // namespace Quendril
