/*
 * Answers questions about a select's options and edits them by walking the tree afresh, because
 * what is selected is stored in the options and not here. Selection by index or value works on
 * optionList(), while length, item and the editing methods go through the options() collection.
 * Edits change the tree, and the childInserted and childRemoved hooks then run optionsChanged,
 * which settles a single-choice select. setValue, setSelectedIndex and reset end in
 * shownStateChanged. A user's pick comes in through applyDropdownChoice, which reuses
 * setSelectedIndex and adds the events.
 */
#include "core/html/HTMLSelectElement.h"

#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/FormControlAttributes.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLOptionsCollection.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstdlib>
#include <string>

namespace Quendril {

namespace {

// Depth-first, so options land in tree order: option A, an optgroup holding B and C, then D gives
// A, B, C, D. Children of any other kind are skipped together with whatever they contain.
void collectOptions(const Node* parent, std::vector<HTMLOptionElement*>& options)
{
    for (Node* child = parent->firstChild(); child; child = child->nextSibling()) {
        if (child->isHTMLOptionElement())
            options.push_back(static_cast<HTMLOptionElement*>(child));
        else if (child->isHTMLOptGroupElement())
            collectOptions(child, options);
    }
}

// Accepts null, so callers can pass an unchecked element and have it turned down.
bool isOptionOrGroup(const Node* node) { return node && (node->isHTMLOptionElement() || node->isHTMLOptGroupElement()); }

} // namespace

String* HTMLSelectElement::type() const
{
    // Presence alone decides: multiple="false" still gives "select-multiple".
    return String::fromASCII(getAttribute("multiple") ? "select-multiple" : "select-one");
}

std::vector<HTMLOptionElement*> HTMLSelectElement::optionList() const
{
    std::vector<HTMLOptionElement*> options;
    collectOptions(this, options);
    return options;
}

String* HTMLSelectElement::value() const
{
    for (HTMLOptionElement* option : optionList()) {
        if (option->selected())
            return option->value();
    }
    return String::emptyString;
}

// Scripts set the value without a "change" event: only a user's choice
// fires one (a listener that sets the value would otherwise call itself
// without end).
void HTMLSelectElement::setValue(String* value)
{
    // Two passes: everything is cleared first, so a null or unmatched value leaves nothing
    // selected. Each option is also marked dirty, matched or not, and stays so until reset clears
    // the mark.
    std::vector<HTMLOptionElement*> options = optionList();
    for (HTMLOptionElement* option : options) {
        option->setSelectedness(false);
        option->setSelectednessDirty(true);
    }
    for (HTMLOptionElement* option : options) {
        if (value && option->value()->equals(value)) {
            option->setSelectedness(true);
            // Stopping here lets the first of several options with equal values win, even in a
            // select that allows several choices.
            break;
        }
    }
    shownStateChanged();
}

int32_t HTMLSelectElement::size() const
{
    String* text = getAttribute("size");
    if (!text || text->isEmpty())
        return 0;
    std::string bytes = text->toUTF8String();
    // strtoll reads leading digits and ignores the rest, so "12px" gives 12 and "abc" gives 0;
    // "-3" is raised to 0 below.
    int32_t number = static_cast<int32_t>(std::strtoll(bytes.c_str(), nullptr, 10));
    return number < 0 ? 0 : number;
}

void HTMLSelectElement::setSize(int32_t value)
{
    if (value > 0)
        setAttribute("size", String::fromASCII(std::to_string(value)));
}

int32_t HTMLSelectElement::displaySize() const { return FormControlAttributes::selectDisplaySize(this); }

HTMLOptionsCollection* HTMLSelectElement::options()
{
    // Made on first use and then reused, so repeated calls return the same collection object.
    if (!m_optionsCollection)
        m_optionsCollection = new HTMLOptionsCollection(this);
    return m_optionsCollection;
}

HTMLCollection* HTMLSelectElement::selectedOptions()
{
    if (!m_selectedOptionsCollection)
        m_selectedOptionsCollection = new HTMLCollection(this, CollectionKind::SelectedOptions, nullptr, false);
    return m_selectedOptionsCollection;
}

unsigned HTMLSelectElement::length() { return options()->length(); }

void HTMLSelectElement::setLength(unsigned length)
{
    // Checked before anything else, so a length above the limit is refused even when it would
    // shrink the list; exactly 100000 is still accepted.
    if (length > kMaxGrownLength) {
        QUENDRIL_LOG_WARN("A select's option list cannot grow to %u options", length);
        return;
    }
    unsigned current = this->length();
    Document* document = this->document();
    // Growth counts on its own from the length read once above, and adds nothing when there is no
    // document to create options in.
    for (; current < length && document; ++current)
        appendChild(HTMLOptionElement::create(document, nullptr, nullptr, false));
    // Length is read again after each removal. Going from 4 options to 2 removes the one at index
    // 3, then the one at index 2. The option's own parent does the removing, since it may be an
    // optgroup; the break ends the loop when nothing can be removed.
    while (this->length() > length) {
        Element* last = options()->item(this->length() - 1);
        if (!last || !last->parentNode())
            break;
        last->parentNode()->removeChild(last);
    }
}

Element* HTMLSelectElement::item(unsigned index) { return options()->item(index); }
Element* HTMLSelectElement::namedItem(String* name) { return options()->namedItem(name); }

void HTMLSelectElement::add(Element* element, Element* before)
{
    if (!isOptionOrGroup(element))
        return;
    if (before)
        insertBefore(element, before);
    else
        appendChild(element);
}

void HTMLSelectElement::add(Element* element, int32_t beforeIndex)
{
    // A negative index means append. Otherwise the new element goes into the parent of the option
    // found, so an index that falls inside an optgroup inserts into that optgroup.
    Element* before = beforeIndex >= 0 ? options()->item(static_cast<unsigned>(beforeIndex)) : nullptr;
    if (!isOptionOrGroup(element))
        return;
    if (before && before->parentNode())
        before->parentNode()->insertBefore(element, before);
    else
        appendChild(element);
}

void HTMLSelectElement::remove(int32_t index)
{
    if (index < 0)
        return;
    // Index counts options across optgroups, so removal goes through the option's own parent.
    Element* option = options()->item(static_cast<unsigned>(index));
    if (option && option->parentNode())
        option->parentNode()->removeChild(option);
}

void HTMLSelectElement::setItem(unsigned index, HTMLOptionElement* option)
{
    if (!option) {
        remove(static_cast<int32_t>(index));
        return;
    }
    if (index > kMaxGrownLength) {
        QUENDRIL_LOG_WARN("A select's option list cannot grow to %u options", index);
        return;
    }
    // Pads with new options up to index, so that the given one lands exactly there: index 5 on a
    // list of 3 adds two, the length becomes 5, and the append below puts the option at 5. An
    // index inside the list replaces the old option in place.
    if (length() < index)
        setLength(index);
    if (index == length()) {
        appendChild(option);
        return;
    }
    Element* old = options()->item(index);
    if (old && old->parentNode())
        old->parentNode()->replaceChild(option, old);
}

int32_t HTMLSelectElement::selectedIndex() const
{
    std::vector<HTMLOptionElement*> options = optionList();
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i]->selected())
            return static_cast<int32_t>(i);
    }
    return -1;
}

void HTMLSelectElement::setSelectedIndex(int32_t index)
{
    std::vector<HTMLOptionElement*> options = optionList();
    // Clearing comes before the range check, so -1 or an index past the end leaves nothing
    // selected.
    for (HTMLOptionElement* option : options)
        option->setSelectedness(false);
    if (index >= 0 && static_cast<size_t>(index) < options.size()) {
        options[index]->setSelectedness(true);
        options[index]->setSelectednessDirty(true);
    }
    shownStateChanged();
}

void HTMLSelectElement::setOptionsSelectedIndex(int32_t index)
{
    // The negative test must come first, because the cast would turn -1 into a huge unsigned
    // number.
    if (index < 0 || static_cast<unsigned>(index) >= length())
        return;
    Element* option = options()->item(static_cast<unsigned>(index));
    if (option && option->isHTMLOptionElement())
        static_cast<HTMLOptionElement*>(option)->setSelectedness(true);
}

void HTMLSelectElement::optionSelectednessChanged(HTMLOptionElement* changed)
{
    if (getAttribute("multiple"))
        return;
    std::vector<HTMLOptionElement*> options = optionList();
    size_t count = 0;
    for (HTMLOptionElement* option : options)
        count += option->selected();
    // With two or more selected, the option that just changed wins: if A was selected and B
    // becomes selected, A is cleared. With none selected, a dropdown falls through to the search
    // below, while a list box may stay without a selection.
    if (count || displaySize() != 1) {
        if (count <= 1)
            return;
        for (HTMLOptionElement* option : options) {
            if (option != changed)
                option->setSelectedness(false);
        }
        return;
    }
    // Falls back to the first option whose selected attribute is set and which has no disabled
    // attribute; when there is none, nothing is selected here.
    for (HTMLOptionElement* option : options) {
        if (option->getAttribute("selected") && !option->getAttribute("disabled")) {
            option->setSelectedness(true);
            return;
        }
    }
}

// Options came or went: a single-choice select keeps one selected option,
// the last selected one when several are, else its first enabled option.
void HTMLSelectElement::optionsChanged()
{
    if (getAttribute("multiple"))
        return;
    std::vector<HTMLOptionElement*> options = optionList();
    HTMLOptionElement* lastSelected = nullptr;
    size_t count = 0;
    // One walk finds both the number selected and the last of them, so inserting a selected option
    // after an already selected one moves the selection to the new one.
    for (HTMLOptionElement* option : options) {
        if (option->selected()) {
            lastSelected = option;
            ++count;
        }
    }
    if (count >= 2) {
        for (HTMLOptionElement* option : options) {
            if (option != lastSelected)
                option->setSelectedness(false);
        }
        return;
    }
    // A list box, with a display size other than 1, may have no selection; only a dropdown gets a
    // default.
    if (count || displaySize() != 1)
        return;
    for (HTMLOptionElement* option : options) {
        if (!option->isActuallyDisabled()) {
            option->setSelectedness(true);
            return;
        }
    }
}

void HTMLSelectElement::applyDropdownChoice(int32_t index)
{
    std::vector<HTMLOptionElement*> options = optionList();
    // The bounds are tested before options[index] is read. Picking the option already selected
    // ends here, so it queues no events.
    if (index < 0 || static_cast<size_t>(index) >= options.size() || getAttribute("multiple")
        || options[index]->selected() || options[index]->isActuallyDisabled())
        return;
    setSelectedIndex(index);
    queueSimpleEvent("input", true, false);
    queueSimpleEvent("change", true, false);
}

void HTMLSelectElement::reset()
{
    std::vector<HTMLOptionElement*> options = optionList();
    for (HTMLOptionElement* option : options) {
        // All options return to their selected attribute before any settling starts, because the
        // calls below count selections across the whole list. optionsChanged comes last, to give a
        // dropdown still without a selection its first enabled option.
        option->setSelectedness(option->getAttribute("selected"));
        option->setSelectednessDirty(false);
    }
    for (HTMLOptionElement* option : options)
        optionSelectednessChanged(option);
    optionsChanged();
    shownStateChanged();
}

uint32_t HTMLSelectElement::validityFlags() const
{
    uint32_t flags = HTMLFormControl::validityFlags();
    if (!required())
        return flags;
    std::vector<HTMLOptionElement*> options = optionList();
    // Index and options both come from optionList(), so index 0 guarantees that options[0] exists.
    int32_t index = selectedIndex();
    // The placeholder option (the first, empty-valued, of a single-choice
    // select shown as a dropdown) does not count as a choice.
    bool placeholder = index == 0 && !getAttribute("multiple") && displaySize() == 1
        && options[0]->value()->isEmpty();
    if (index < 0 || placeholder)
        flags |= ValueMissing;
    return flags;
}

bool HTMLSelectElement::handleDefaultEvent(Event* event)
{
    // The base class goes first, and an event it handles never opens the menu.
    if (HTMLFormControl::handleDefaultEvent(event))
        return true;
    if (isActuallyDisabled() || !(event->isMouseEvent() || event->isTouchEvent()) || !event->type()
        || !event->type()->equalsWithoutCase("click"))
        return false;
    EventTarget* target = event->target();
    // A click counts when it lands on the select itself or on an option whose owner is this
    // select.
    bool ours = target == this;
    if (!ours && target && target->isNode() && static_cast<Node*>(target)->isHTMLOptionElement())
        ours = static_cast<HTMLOptionElement*>(static_cast<Node*>(target))->ownerSelect() == this;
    if (!ours || displaySize() != 1)
        return false;
    showDropdownMenu();
    return true;
}

void HTMLSelectElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLFormControl::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // Only plain attributes matter; a prefixed or namespaced "size" is ignored.
    if (name.prefix() || name.namespaceURI())
        return;
    if (name.localName()->equals("size") || name.localName()->equals("multiple"))
        shownStateChanged();
}

void HTMLSelectElement::childInserted(Node* parent, Node* child)
{
    HTMLFormControl::childInserted(parent, child);
    // An optgroup counts too, since it can bring or take away options of its own.
    if (isOptionOrGroup(child))
        optionsChanged();
}

void HTMLSelectElement::childRemoved(Node* parent, Node* child)
{
    HTMLFormControl::childRemoved(parent, child);
    if (isOptionOrGroup(child))
        optionsChanged();
}

} // namespace Quendril
