// The a element: a hyperlink whose href of "?..." gives the document's URL
// a new query.
#pragma once

#include "core/html/HTMLHyperlinkElement.h"

namespace Quendril {

class HTMLAnchorElement final : public HTMLHyperlinkElement {
public:
    HTMLAnchorElement(Document* document, const QualifiedName& name)
        : HTMLHyperlinkElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLAnchorElement)

protected:
    bool followsQueryShortcut() const override { return true; }
};

} // namespace Quendril
