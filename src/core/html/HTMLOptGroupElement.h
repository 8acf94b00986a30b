// The optgroup element. Its disabled attribute disables the options inside
// it, which then take no room in their select; a change of it asks for a
// layout.
#pragma once

#include "core/html/HTMLFormControl.h"

namespace Quendril {

class HTMLOptGroupElement final : public HTMLFormControl {
public:
    HTMLOptGroupElement(Document* document, const QualifiedName& name)
        : HTMLFormControl(document, name, false)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLOptGroupElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
};

} // namespace Quendril
