/*
 * Keeps an option's selectedness and what shows it in step. Scripts and clicks come in through
 * setSelected, changes of the selected attribute through attributeChanged; both go on to
 * setSelectedness, which updates the arrow, the style and the shown state, and then tell the
 * owning select through optionSelectednessChanged. Once setSelected has made the option dirty, the
 * attribute no longer moves the selectedness until setSelectednessDirty clears the flag. Value and
 * text are worked out from the attributes and children on each call, not stored.
 */
#include "core/html/HTMLOptionElement.h"

#include "core/dom/Event.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/Namespaces.h"
#include "core/dom/ShadowRoot.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Text.h"
#include "core/html/FormControlAttributes.h"
#include "core/html/HTMLOptionsCollection.h"
#include "core/html/HTMLSelectElement.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // A down-pointing triangle, 1em square, floated to the right of the
    // option's text.
    const char kArrowMarkup[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1em\" height=\"1em\" "
                                "viewBox=\"0 0 10 10\" style=\"float:right\"><polygon points=\"2,3 8,3 5,8\" "
                                "stroke=\"black\" stroke-width=\"1\"/></svg>";

} // namespace

HTMLOptionElement* HTMLOptionElement::create(
    Document* document, String* text, String* value, bool defaultSelected, bool selected)
{
    auto* option = new HTMLOptionElement(
        document, QualifiedName(nullptr, htmlNamespaceURI(), AtomicString::createAtomicString("option")));
    if (text && !text->isEmpty())
        option->appendChild(new Text(document, text));
    if (value && !value->isEmpty())
        option->setAttribute(plainName("value"), value);
    if (defaultSelected)
        option->setAttribute(plainName("selected"), String::emptyString);
    // The selected flag decides, whatever the selected attribute made of it.
    option->m_selectedness = selected;
    return option;
}

String* HTMLOptionElement::value() const
{
    // A value attribute wins even when it is empty. Without one, the text "  Red   wine " gives
    // "Red wine".
    if (String* value = getAttribute(plainName("value")))
        return value;
    String* text = textContent();
    return text ? text->collapseWhiteSpace()->trim() : String::emptyString;
}

void HTMLOptionElement::setValue(String* value) { setAttribute(plainName("value"), value); }

String* HTMLOptionElement::label() const { return FormControlAttributes::optionLabel(this); }

void HTMLOptionElement::setLabel(String* label)
{
    // An equal label is not set again, which spares the attribute change and the update that
    // follows it. Null is stored as an empty label.
    String* current = getAttribute("label");
    if (!current || !label || !current->equals(label))
        setAttribute("label", label ? label : String::emptyString);
}

String* HTMLOptionElement::text() const
{
    String* text = textContent();
    return text ? text : String::emptyString;
}

void HTMLOptionElement::setText(String* text) { setTextContent(text ? text : String::emptyString); }

// Presence alone counts: an empty selected attribute still gives a non-null pointer, so the result
// is true.
bool HTMLOptionElement::defaultSelected() const { return getAttribute("selected"); }

void HTMLOptionElement::setDefaultSelected(bool value)
{
    if (value)
        setAttribute("selected", String::emptyString);
    else
        removeAttribute(String::fromASCII("selected"));
}

void HTMLOptionElement::setSelectedness(bool value)
{
    // Only a real change goes on to the updates below. The flag has to be stored before
    // updateArrow, which reads it to choose between showing and removing the arrow.
    if (m_selectedness == value)
        return;
    m_selectedness = value;
    updateArrow();
    shownStateChanged();
    setNeedsStyleRecalcForced();
    if (HTMLSelectElement* select = ownerSelect())
        FormControlAttributes::shownStateChanged(select);
}

void HTMLOptionElement::setSelected(bool value)
{
    // This looks only at the option's own disabled attribute; the click path asks
    // isActuallyDisabled first.
    if (getAttribute("disabled"))
        return;
    // The option becomes dirty, and the select is told, even when the value stays the same.
    m_selectednessDirty = true;
    setSelectedness(value);
    if (HTMLSelectElement* select = ownerSelect())
        select->optionSelectednessChanged(this);
}

void HTMLOptionElement::updateArrow()
{
    if (!m_selectedness) {
        // The arrow leaves the tree but m_arrowElement keeps it, so the next selection reuses it
        // without parsing the markup again.
        if (m_arrowElement && m_arrowShown && m_arrowElement->parentNode())
            m_arrowElement->parentNode()->removeChild(m_arrowElement);
        m_arrowShown = false;
        return;
    }
    m_arrowShown = true;
    if (!m_arrowElement) {
        DocumentFragment* fragment = parseFragmentInContext(String::fromASCII(kArrowMarkup));
        Node* first = fragment ? fragment->firstChild() : nullptr;
        // Without a usable element m_arrowElement stays null, and a later call for a selected
        // option parses again.
        if (!first || !first->isElement())
            return;
        m_arrowElement = static_cast<Element*>(first);
    }
    ShadowRoot* root = attachShadowRoot(true);
    // The parent test keeps a repeated call from appending an arrow that is already in place.
    if (m_arrowElement->parentNode() != root)
        root->appendChild(m_arrowElement);
}

int32_t HTMLOptionElement::index() const
{
    HTMLSelectElement* select = ownerSelect();
    if (!select)
        return 0;
    HTMLCollection* options = select->options();
    for (unsigned i = 0; i < options->length(); ++i) {
        if (options->item(i) == this)
            return static_cast<int32_t>(i);
    }
    // 0 is also the index of the first option, so a caller that must tell the cases apart has to
    // ask ownerSelect.
    return 0;
}

HTMLSelectElement* HTMLOptionElement::ownerSelect() const
{
    // The walk passes through optgroups and other wrappers, so an option inside a group still
    // finds its select.
    for (Node* up = parentNode(); up; up = up->parentNode()) {
        if (up->isHTMLSelectElement())
            return static_cast<HTMLSelectElement*>(up);
        if (up->isHTMLFormElement() || up->isHTMLIFrameElement())
            return nullptr;
    }
    return nullptr;
}

bool HTMLOptionElement::isActuallyDisabled() const { return FormControlAttributes::isOptionDisabled(this); }

bool HTMLOptionElement::handleDefaultEvent(Event* event)
{
    if (HTMLFormControl::handleDefaultEvent(event))
        return true;
    if (isActuallyDisabled())
        return false;
    if (!(event->isMouseEvent() || event->isTouchEvent()) || !event->type()
        || !event->type()->equalsWithoutCase("click"))
        return false;
    HTMLSelectElement* select = ownerSelect();
    // The dropdown of a closed select makes the choice there.
    if (!select || select->displaySize() == 1)
        return false;
    bool wasSelected = m_selectedness;
    // In a multiple select a click toggles the option; otherwise it can only select, so clicking
    // the option already selected sends no events. The flag is compared after setSelected has
    // returned, when the select has had its say too.
    setSelected(select->multiple() ? !m_selectedness : true);
    if (wasSelected != m_selectedness) {
        select->fireSimpleEvent("input", true, false);
        select->fireSimpleEvent("change", true, false);
    }
    return false;
}

void HTMLOptionElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLFormControl::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI())
        return;
    String* localName = name.localName();
    if (localName->equals("selected")) {
        // Only the presence of the attribute matters: going from selected="" to selected="x"
        // neither adds nor removes it and changes nothing here.
        if (!m_selectednessDirty && (attributeAdded || attributeRemoved)) {
            setSelectedness(attributeAdded);
            if (HTMLSelectElement* select = ownerSelect())
                select->optionSelectednessChanged(this);
        }
    } else if (localName->equals("label")) {
        shownStateChanged();
    }
}

// The label falls back to the option's text, at any depth.
void HTMLOptionElement::childTextChanged(String* oldData, String* newData)
{
    HTMLFormControl::childTextChanged(oldData, newData);
    shownStateChanged();
}

void HTMLOptionElement::childInserted(Node* parent, Node* child)
{
    HTMLFormControl::childInserted(parent, child);
    shownStateChanged();
}

void HTMLOptionElement::childRemoved(Node* parent, Node* child)
{
    HTMLFormControl::childRemoved(parent, child);
    shownStateChanged();
}

} // namespace Quendril
