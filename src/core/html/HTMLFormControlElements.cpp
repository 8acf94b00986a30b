/*
 * Turns clicks on buttons and labels into their effects, and keeps the text of outputs and the
 * look of field sets up to date. A click reaches handleDefaultEvent, where a button submits or
 * resets its form owner, while a label finds its control and dispatches a new click there. An
 * output holds a default text and a value-mode flag, which together decide whether a new default
 * replaces the shown text. A field set marks the elements inside it for restyling when its
 * disabled attribute changes.
 */
#include "core/html/HTMLFormControlElements.h"

#include "core/dom/DOMTokenList.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/MouseEvent.h"
#include "core/html/HTMLFormElement.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// The order of the tests matters: the element must be form-related before the cast to
// HTMLFormControl, and the null test lets control() pass in a failed id lookup.
bool isLabelableElement(const Node* node)
{
    return node && node->isHTMLElement() && static_cast<const HTMLElement*>(node)->isFormRelatedElement()
        && static_cast<const HTMLFormControl*>(node)->isLabelable();
}

} // namespace

// ---- Button ----------------------------------------------------------------------------

String* HTMLButtonElement::type() const
{
    // Returns the matched keyword, not the attribute's own spelling, so "RESET" gives "reset" and
    // handleDefaultEvent can compare exactly.
    String* type = getAttribute("type");
    for (const char* keyword : { "submit", "reset", "button" }) {
        if (type && type->equalsWithoutCase(keyword))
            return String::fromASCII(keyword);
    }
    return String::fromASCII("submit");
}

String* HTMLButtonElement::value() const
{
    String* value = getAttribute("value");
    return value ? value : String::emptyString;
}

void HTMLButtonElement::setValue(String* value) { setAttribute("value", value ? value : String::emptyString); }

bool HTMLButtonElement::handleDefaultEvent(Event* event)
{
    if (HTMLFormControl::handleDefaultEvent(event))
        return true;
    if (!isClickEvent(event) || isActuallyDisabled())
        return false;
    HTMLFormElement* owner = form();
    if (!owner)
        return false;
    String* kind = type();
    if (kind->equals("submit")) {
        if (owner->noValidate() || getAttribute("formnovalidate") || owner->checkFormValidity())
            requestSubmission();
    } else if (kind->equals("reset")) {
        owner->reset();
    }
    // A plain button with a form owner also counts as handled, though it neither submits nor
    // resets.
    return true;
}

// ---- Field set -------------------------------------------------------------------------

String* HTMLFieldSetElement::type() const { return String::fromASCII("fieldset"); }

void HTMLFieldSetElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLFormControl::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // The controls inside show their disabled state.
    if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("disabled")) {
        // Marks descendant elements whether or not they are controls; passing this to traverseNext
        // keeps the walk inside the field set.
        for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
            if (node->isElement())
                static_cast<Element*>(node)->setNeedsStyleRecalcForced();
        }
    }
}

// ---- Output ----------------------------------------------------------------------------

String* HTMLOutputElement::value() const
{
    String* text = textContent();
    return text ? text : String::emptyString;
}

void HTMLOutputElement::setValue(String* value)
{
    // Set even when the text stays the same: from here on setDefaultValue stores without showing,
    // until reset clears the flag.
    m_valueModeFlag = true;
    String* text = value ? value : String::emptyString;
    if (!text->equals(this->value()))
        setTextContent(text);
}

// Example: a default of "5" is shown at once; after setValue("7") a new default "6" is only
// stored, and reset then shows "6".
void HTMLOutputElement::setDefaultValue(String* value)
{
    String* text = value ? value : String::emptyString;
    if (m_defaultValueOverride && text->equals(m_defaultValueOverride))
        return;
    m_defaultValueOverride = text;
    if (!m_valueModeFlag)
        setTextContent(text);
}

// Without a default value of its own the text itself is the default, which
// a reset keeps.
DOMTokenList* HTMLOutputElement::htmlFor()
{
    if (!m_htmlFor)
        m_htmlFor = new DOMTokenList(this, plainName("for"));
    return m_htmlFor;
}

void HTMLOutputElement::reset()
{
    // Cleared before the early return, so a later default is shown again even when this reset
    // changes no text.
    m_valueModeFlag = false;
    if (!m_defaultValueOverride || m_defaultValueOverride->equals(value()))
        return;
    setTextContent(m_defaultValueOverride);
}

// ---- Label -----------------------------------------------------------------------------

String* HTMLLabelElement::htmlFor() const
{
    String* value = getAttribute("for");
    return value ? value : String::emptyString;
}

void HTMLLabelElement::setHtmlFor(String* value) { setAttribute("for", value); }

HTMLFormControl* HTMLLabelElement::control() const
{
    // A non-empty for attribute is final: when its id gives nothing labelable, the descendants are
    // not tried. An empty one counts as absent.
    String* id = getAttribute("for");
    if (id && !id->isEmpty()) {
        Document* document = this->document();
        Element* found = document && isConnected() ? document->getElementById(id) : nullptr;
        return isLabelableElement(found) ? static_cast<HTMLFormControl*>(found) : nullptr;
    }
    for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
        if (isLabelableElement(node))
            return static_cast<HTMLFormControl*>(node);
    }
    return nullptr;
}

HTMLFormElement* HTMLLabelElement::form() const
{
    HTMLFormControl* control = this->control();
    return control ? control->form() : nullptr;
}

bool HTMLLabelElement::handleDefaultEvent(Event* event)
{
    if (HTMLElement::handleDefaultEvent(event))
        return true;
    if (!HTMLFormControl::isClickEvent(event))
        return false;
    HTMLFormControl* control = this->control();
    EventTarget* target = event->target();
    if (!control || control->isActuallyDisabled())
        return false;
    // A click from inside the control has already reached it. Forwarding it would click twice, and
    // the bubbling click dispatched below could come back here and be forwarded again without end.
    if (target && target->isNode()) {
        auto* node = static_cast<Node*>(target);
        if (node == control || node->isDescendantOf(control))
            return false;
    }
    if (control->isFocusable())
        control->focus();
    MouseEventInit init;
    init.bubbles = true;
    init.cancelable = true;
    control->dispatchEventByUA(new MouseEvent(executionContext(), String::fromASCII("click"), init));
    return true;
}

} // namespace Quendril
