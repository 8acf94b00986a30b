#include "core/html/HTMLOptionElement.h"

#include "core/html/FormControlAttributes.h"
#include "platform/text/String.h"

namespace Quendril {

void HTMLOptionElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI())
        return;
    String* localName = name.localName();
    if (localName->equals("label") || localName->equals("selected") || localName->equals("disabled"))
        FormControlAttributes::shownStateChanged(this);
}

// The label falls back to the option's text, at any depth.
void HTMLOptionElement::childTextChanged(String* oldData, String* newData)
{
    HTMLElement::childTextChanged(oldData, newData);
    FormControlAttributes::shownStateChanged(this);
}

void HTMLOptionElement::childInserted(Node* parent, Node* child)
{
    HTMLElement::childInserted(parent, child);
    FormControlAttributes::shownStateChanged(this);
}

void HTMLOptionElement::childRemoved(Node* parent, Node* child)
{
    HTMLElement::childRemoved(parent, child);
    FormControlAttributes::shownStateChanged(this);
}

} // namespace Quendril
