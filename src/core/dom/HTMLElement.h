// An element in the HTML namespace. Specific element classes derive from it;
// elements without a class of their own are plain HTMLElements until the
// element factory arrives.
#pragma once

#include "core/dom/Element.h"

namespace Quendril {

class HTMLElement : public Element {
public:
    // A new element of the HTML namespace without prefix.
    HTMLElement(Document*, String* localName);
    HTMLElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLElement)
    // Upper-cased in HTML documents.
    String* nodeName() const override;
    Node* cloneNodeShallow() const override;

    // Whether this is an HTML element with the given local name.
    bool hasLocalName(const char* name) const;
};

class HTMLDivElement final : public HTMLElement {
public:
    explicit HTMLDivElement(Document*);

    QUENDRIL_WRAPPER_OF(HTMLDivElement)
    Node* cloneNodeShallow() const override;
};

} // namespace Quendril
