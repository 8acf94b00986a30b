// The body element. In a document shown by an inline frame, the frame
// element's marginwidth and marginheight give the body's margins (both
// sides of their axis), over the style sheets' defaults.
#pragma once

#include "core/dom/HTMLElement.h"

namespace Quendril {

class HTMLBodyElement final : public HTMLElement {
public:
    HTMLBodyElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLBodyElement)
    void collectPresentationalStyle(CSSStyleDeclaration&) override;
};

} // namespace Quendril
