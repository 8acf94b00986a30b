/*
 * Answers questions about form controls from a plain Element: option and select state, values and
 * display text, range position and the caret. Text and checked state come from the control classes
 * after a kind check, with attributes or fixed defaults for other elements. Caret state lives in
 * the element's rare members, which the getters read without creating and the setters create on
 * demand. focusStateChanged drives the caret: gaining focus places it and starts a blink timer
 * whose ticks call blinkCaret, and losing focus stops the timer and hides it.
 */
#include "core/html/FormControlAttributes.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/RareNodeMembers.h"
#include "core/html/HTMLInputElement.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLTextAreaElement.h"
#include "core/page/GlobalScope.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/render/Renderer.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Quendril {

namespace FormControlAttributes {

namespace {

bool hasLocalName(const Node* node, const char* name)
{
    return node && node->isElement() && static_cast<const Element*>(node)->localName()->equals(name);
}

// The upward walks from an option stop at a form or iframe, so a select or optgroup outside that
// boundary is not found.
bool endsAncestorWalk(const Node* node) { return hasLocalName(node, "form") || hasLocalName(node, "iframe"); }

} // namespace

bool isOptionSelected(const Element* option)
{
    return option && option->isHTMLOptionElement() && static_cast<const HTMLOptionElement*>(option)->selected();
}

// An empty label attribute counts as missing and falls back to the option's text; the result is
// never null.
String* optionLabel(const Element* option)
{
    String* label = option ? option->getAttribute("label") : nullptr;
    if (label && !label->isEmpty())
        return label;
    String* text = option ? option->textContent() : nullptr;
    return text ? text : String::emptyString;
}

bool isOptionDisabled(const Element* option)
{
    if (!option)
        return false;
    // The attribute's presence decides, not its text: disabled="false" disables too.
    if (option->getAttribute("disabled"))
        return true;
    // An optgroup need not be the direct parent; a disabled one anywhere below the boundary is
    // enough.
    for (Node* up = option->parentNode(); up && !endsAncestorWalk(up); up = up->parentNode()) {
        if (hasLocalName(up, "optgroup") && static_cast<Element*>(up)->getAttribute("disabled"))
            return true;
    }
    return false;
}

Element* selectOfOption(const Element* option)
{
    for (Node* up = option ? option->parentNode() : nullptr; up && !endsAncestorWalk(up); up = up->parentNode()) {
        if (hasLocalName(up, "select"))
            return static_cast<Element*>(up);
    }
    return nullptr;
}

// The number of rows a select shows: a positive size attribute, otherwise 4 with multiple and 1
// without. Leading white space and trailing text are ignored, so " 12px" gives 12, while "0", "-3"
// and "+3" fall back to the default.
int32_t selectDisplaySize(const Element* select)
{
    if (!select)
        return 1;
    if (String* size = select->getAttribute("size")) {
        std::string text = size->toUTF8String();
        size_t start = text.find_first_not_of(" \t\n\f\r");
        if (start != std::string::npos && text[start] >= '0' && text[start] <= '9') {
            int64_t value = 0;
            // The bound on value keeps the 64-bit sum from overflowing on long input:
            // "99999999999" stops after ten digits at 9999999999, and INT32_MAX is returned.
            for (size_t i = start; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= INT32_MAX; ++i)
                value = value * 10 + (text[i] - '0');
            if (value > 0)
                return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
        }
    }
    return select->getAttribute("multiple") ? 4 : 1;
}

namespace {

bool isTextArea(const Element* element) { return hasLocalName(element, "textarea"); }

String* attributeOrEmpty(const Element* element, const char* name)
{
    String* value = element ? element->getAttribute(name) : nullptr;
    return value ? value : String::emptyString;
}

// Null when the element has no rare members of the element kind. Readers take that as the default
// caret state, so asking about a caret allocates nothing.
RareElementMembers* elementMembers(const Element* element)
{
    RareNodeMembers* members = element ? element->rareMembers() : nullptr;
    return members && members->isElementMembers() ? static_cast<RareElementMembers*>(members) : nullptr;
}

RareElementMembers* ensureElementMembers(Element* element)
{
    return static_cast<RareElementMembers*>(element->ensureRareMembers());
}

} // namespace

namespace {

// The cast is valid just for these two classes, so callers must test for null before using the
// text-editing interface.
const HTMLTextEditable* editableOf(const Element* element)
{
    if (element && (element->isHTMLInputElement() || element->isHTMLTextAreaElement()))
        return static_cast<const HTMLTextEditable*>(element);
    return nullptr;
}

} // namespace

const char* controlType(const Element* element)
{
    if (isTextArea(element))
        return "textarea";
    if (element && element->isHTMLInputElement())
        return static_cast<const HTMLInputElement*>(element)->typeKeyword();
    return "text";
}

// An input or textarea gives its edited text, which can differ from the value attribute; other
// elements give the attribute, or an empty text.
String* controlValue(const Element* element)
{
    if (const HTMLTextEditable* editable = editableOf(element))
        return editable->editedText();
    return attributeOrEmpty(element, "value");
}

String* placeholder(const Element* element) { return attributeOrEmpty(element, "placeholder"); }

bool hasDisplayedText(const Element* element)
{
    const HTMLTextEditable* editable = editableOf(element);
    return editable && editable->drawsTextBox();
}

bool isTextField(const Element* element)
{
    const HTMLTextEditable* editable = editableOf(element);
    return editable && editable->isTextField();
}

bool centresTextVertically(const Element* element)
{
    const HTMLTextEditable* editable = editableOf(element);
    return editable && editable->isSingleLine();
}

// False for a textarea, so focusing one always places its caret from the display text.
bool isPlaceholderShownForEditing(const Element* element)
{
    return !isTextArea(element) && element && element->isHTMLInputElement()
        && static_cast<const HTMLInputElement*>(element)->isPlaceholderShown();
}

String* displayText(const Element* element)
{
    if (const HTMLTextEditable* editable = editableOf(element))
        return editable->displayText();
    return attributeOrEmpty(element, "value");
}

bool isChecked(const Element* element)
{
    return element && element->isHTMLInputElement() && static_cast<const HTMLInputElement*>(element)->checked();
}

// Where the value lies between minimum and maximum, from 0 to 1: with 0, 200 and 50 it is 0.25.
// Values outside the range are clamped to its ends.
double rangeFraction(const Element* element)
{
    if (!element || !element->isHTMLInputElement())
        return 0.5;
    const auto* input = static_cast<const HTMLInputElement*>(element);
    double low = input->minimum(), high = input->maximum(), value = input->valueAsNumber();
    // Written as a negation so that a NaN bound is caught as well as an empty or reversed range;
    // this also keeps the division below from dividing by zero.
    if (!(high > low) || std::isnan(value))
        return 0.5;
    return std::clamp((value - low) / (high - low), 0.0, 1.0);
}

uint32_t caretPositionOf(const Element* element)
{
    RareElementMembers* members = elementMembers(element);
    return members ? members->caretOffset : 0;
}

bool isCaretVisible(const Element* element)
{
    RareElementMembers* members = elementMembers(element);
    return members && members->caretVisible;
}

LayoutUnit caretWidthInLayoutUnits(const Element*) { return LayoutUnit::fromInt(2); }

LayoutPoint caretPoint(const Element* element)
{
    RareElementMembers* members = elementMembers(element);
    if (!members)
        return {};
    return { LayoutUnit::fromRaw(members->caretX), LayoutUnit::fromRaw(members->caretY) };
}

// Stores the raw layout units, which caretPoint turns back without rounding.
void setCaretPosition(Element* element, LayoutPoint position)
{
    RareElementMembers* members = ensureElementMembers(element);
    members->caretX = position.x.raw();
    members->caretY = position.y.raw();
}

void setCaret(Element* element, uint32_t offset, bool visible)
{
    RareElementMembers* members = ensureElementMembers(element);
    members->caretOffset = offset;
    members->caretVisible = visible;
}

namespace {

GlobalScope* timerScopeOf(Element* element)
{
    Document* document = element->ownerDocument();
    Window* window = document ? document->window() : nullptr;
    return window ? window->globalScope() : nullptr;
}

Renderer* rendererOf(Element* element)
{
    Document* document = element->ownerDocument();
    WebView* view = document ? document->webView() : nullptr;
    return view ? view->renderer() : nullptr;
}

void stopBlinking(Element* element, RareElementMembers* members)
{
    // Zero stands for no timer. The id is cleared below even when no scope is left to remove it
    // from, so a second call does nothing.
    if (!members->caretBlinkTimer)
        return;
    if (GlobalScope* scope = timerScopeOf(element))
        scope->removeTimer(members->caretBlinkTimer);
    members->caretBlinkTimer = 0;
}

} // namespace

void shownStateChanged(Element* element)
{
    if (element->isInRenderedDocument())
        element->setNeedsLayout();
}

// One timer tick. Flipping the caret moves nothing, so a repaint is enough and no layout is
// requested.
void blinkCaret(Element* element)
{
    RareElementMembers* members = ensureElementMembers(element);
    members->caretVisible = !members->caretVisible;
    element->setNeedsRepaint();
}

void focusStateChanged(Element* element, uint32_t oldState, uint32_t newState)
{
    // The states are bit sets; a change that leaves the focus bit as it was returns below without
    // touching the caret.
    bool wasFocused = oldState & Node::FocusState;
    bool focused = newState & Node::FocusState;
    if (wasFocused == focused)
        return;
    if (!focused) {
        // Whatever the control became meanwhile (disabled, another type),
        // a caret that blinks stops with the focus.
        RareElementMembers* members = elementMembers(element);
        // No timer and no visible caret means there is nothing to undo, as for a checkbox that had
        // the focus; the keyboard is then left alone.
        if (!members || (!members->caretBlinkTimer && !members->caretVisible))
            return;
        if (Renderer* renderer = rendererOf(element))
            renderer->hideSoftwareKeyboardIfPossible();
        stopBlinking(element, members);
        members->caretVisible = false;
        element->setNeedsRepaint();
        return;
    }
    if (element->getAttribute("disabled") || !isTextField(element))
        return;
    RareElementMembers* members = ensureElementMembers(element);
    // Removes a timer still running from before, so that its id is not overwritten and the element
    // keeps a single blink timer.
    stopBlinking(element, members);
    if (!isPlaceholderShownForEditing(element)) {
        // Puts the caret after the last character, counted in UTF-16 units: an "a" followed by a
        // character above U+FFFF gives 3.
        members->caretOffset = static_cast<uint32_t>(displayText(element)->toUTF16NonGCString().size());
        // The caret's place comes from the next layout.
        element->setNeedsLayout();
    }
    if (GlobalScope* scope = timerScopeOf(element)) {
        // The id is kept for stopBlinking. Without a scope no timer starts, and the field stays 0.
        members->caretBlinkTimer = scope->addTimer(
            kCaretBlinkMilliseconds, true, [](void* data) { blinkCaret(static_cast<Element*>(data)); }, element);
    }
    if (Renderer* renderer = rendererOf(element))
        renderer->showSoftwareKeyboardIfPossible();
}

} // namespace FormControlAttributes

} // namespace Quendril
