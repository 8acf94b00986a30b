#include "core/html/HTMLInputElement.h"

#include "core/html/FormControlAttributes.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// The attributes whose value the control's frame shows or that decide
// which frame it gets.
bool changesShownText(const QualifiedName& name)
{
    if (name.prefix() || name.namespaceURI())
        return false;
    String* localName = name.localName();
    return localName->equals("value") || localName->equals("placeholder") || localName->equals("type")
        || localName->equals("checked");
}

} // namespace

void HTMLInputElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (changesShownText(name))
        FormControlAttributes::shownStateChanged(this);
}

void HTMLInputElement::pseudoClassStateChanged(uint32_t oldState, uint32_t newState)
{
    HTMLElement::pseudoClassStateChanged(oldState, newState);
    FormControlAttributes::focusStateChanged(this, oldState, newState);
}

} // namespace Quendril
