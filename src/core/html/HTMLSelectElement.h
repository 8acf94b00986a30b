// The select element. How many of its options take room follows its size
// and multiple attributes, read by the form-control adaptor; a change of
// either asks for a layout.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLSelectElement final : public HTMLElement {
public:
    HTMLSelectElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLSelectElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
};

} // namespace Quendril
