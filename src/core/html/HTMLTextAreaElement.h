// The textarea element. Its value is its text, read by the form-control
// adaptor; a change of that text or of the placeholder asks for a layout.
// Its caret blinks while it has focus.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLTextAreaElement final : public HTMLElement {
public:
    HTMLTextAreaElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
        setFlag(ListensToInsertions);
    }

    QUENDRIL_WRAPPER_OF(HTMLTextAreaElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void childTextChanged(String* oldData, String* newData) override;
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;
    void pseudoClassStateChanged(uint32_t oldState, uint32_t newState) override;
};

} // namespace Quendril
