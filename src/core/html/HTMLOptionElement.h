// The option element. Its frame shows its label (the label attribute, else
// its text) and takes room only while its select shows it, which the
// selected and disabled attributes decide; a change of any of these asks
// for a layout.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLOptionElement final : public HTMLElement {
public:
    HTMLOptionElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
        setFlag(ListensToInsertions);
    }

    QUENDRIL_WRAPPER_OF(HTMLOptionElement)

    // A new option of the document (new Option(...)): a non-empty text
    // becomes its text, a non-empty value its value attribute, and
    // defaultSelected sets its selected attribute.
    static HTMLOptionElement* create(Document*, String* text, String* value, bool defaultSelected);

    // The value attribute, else the text with its white space collapsed and
    // trimmed.
    String* value() const;
    void setValue(String*);

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void childTextChanged(String* oldData, String* newData) override;
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;
};

} // namespace Quendril
