#include "core/html/HTMLTextAreaElement.h"

#include "core/html/FormControlAttributes.h"
#include "platform/text/String.h"

namespace Quendril {

void HTMLTextAreaElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("placeholder"))
        FormControlAttributes::shownStateChanged(this);
}

// The value is the element's own text: a change of it shows at the next
// layout.
void HTMLTextAreaElement::childTextChanged(String* oldData, String* newData)
{
    HTMLElement::childTextChanged(oldData, newData);
    FormControlAttributes::shownStateChanged(this);
}

void HTMLTextAreaElement::childInserted(Node* parent, Node* child)
{
    HTMLElement::childInserted(parent, child);
    if (parent == this)
        FormControlAttributes::shownStateChanged(this);
}

void HTMLTextAreaElement::childRemoved(Node* parent, Node* child)
{
    HTMLElement::childRemoved(parent, child);
    if (parent == this)
        FormControlAttributes::shownStateChanged(this);
}

void HTMLTextAreaElement::pseudoClassStateChanged(uint32_t oldState, uint32_t newState)
{
    HTMLElement::pseudoClassStateChanged(oldState, newState);
    FormControlAttributes::focusStateChanged(this, oldState, newState);
}

} // namespace Quendril
