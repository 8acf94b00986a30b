#include "core/html/HTMLOptionElement.h"

#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/FormControlAttributes.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

namespace Quendril {

HTMLOptionElement* HTMLOptionElement::create(Document* document, String* text, String* value, bool defaultSelected)
{
    auto* option = new HTMLOptionElement(
        document, QualifiedName(nullptr, htmlNamespaceURI(), AtomicString::createAtomicString("option")));
    if (text && !text->isEmpty())
        option->appendChild(new Text(document, text));
    if (value && !value->isEmpty())
        option->setAttribute(plainName("value"), value);
    if (defaultSelected)
        option->setAttribute(plainName("selected"), String::emptyString);
    return option;
}

String* HTMLOptionElement::value() const
{
    if (String* value = getAttribute(plainName("value")))
        return value;
    String* text = textContent();
    return text ? text->collapseWhiteSpace()->trim() : String::emptyString;
}

void HTMLOptionElement::setValue(String* value) { setAttribute(plainName("value"), value); }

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
