// h1 to h6: the align attribute gives the text alignment.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLHeadingElement final : public HTMLElement {
public:
    HTMLHeadingElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLHeadingElement)

    String* align() const;
    void setAlign(String*);

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // end, left, center and right as themselves; any other non-empty text
    // start.
    void collectPresentationalStyle(CSSStyleDeclaration&) override;
};

} // namespace Quendril
