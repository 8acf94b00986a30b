// The root html element. Outside quirks mode its client box is the
// viewport: the client area of the document's frame, not its own box.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLHtmlElement final : public HTMLElement {
public:
    HTMLHtmlElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLHtmlElement)

    // HTMLElementGeometry.cpp.
    LayoutRect clientRect() override;
};

} // namespace Quendril
