// The input element. Its state is still read from its attributes by the
// form-control adaptor; the element asks for a layout when one of the
// attributes its frame shows changes (value, placeholder, type, checked),
// and blinks its caret while it has focus.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLInputElement final : public HTMLElement {
public:
    HTMLInputElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLInputElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void pseudoClassStateChanged(uint32_t oldState, uint32_t newState) override;
};

} // namespace Quendril
