// The state of form controls as their frames read it, from the elements'
// own state: an option's selectedness, an input's or text area's value as
// edited, its type and what it shows. An option is disabled with a disabled
// attribute on it or on an optgroup above it, and a select shows as many
// options as its size attribute says (1 without one, 4 when it allows
// multiple choices). The text caret is kept in the element: hidden, at
// offset 0, until something moves it.
#pragma once

#include "platform/geometry/LayoutGeometry.h"

#include <cstdint>

namespace Quendril {

class Element;
class String;

namespace FormControlAttributes {

bool isOptionSelected(const Element* option);
// The label attribute when it is not empty, else the option's text.
String* optionLabel(const Element* option);
// The option's own disabled attribute, or one of an optgroup ancestor; the
// walk stops at the nearest form or iframe element.
bool isOptionDisabled(const Element* option);
// The nearest select above the option, or null when a form or iframe
// element comes first.
Element* selectOfOption(const Element* option);
// The size attribute when it is a decimal number above 0; else 4 with a
// multiple attribute and 1 without.
int32_t selectDisplaySize(const Element* select);

// ---- Inputs and text areas --------------------------------------------------------
// The type attribute lowercased when it names a known type, else "text";
// "textarea" for a text area.
const char* controlType(const Element*);
String* controlValue(const Element*);
// The placeholder attribute, empty when absent.
String* placeholder(const Element*);
// Text, submit, reset, button, email, password, checkbox, search, tel, url
// and number inputs, and text areas.
bool hasDisplayedText(const Element*);
// Text, email, number, password, url, tel and search inputs, text areas.
bool isTextField(const Element*);
// Single-line controls: text, search, tel, password, submit, reset, button,
// number and checkbox inputs.
bool centresTextVertically(const Element*);
// An input text field with an empty value and a placeholder to show.
bool isPlaceholderShownForEditing(const Element*);
// What the control shows: "submit" for a submit input without a value,
// "Reset" for a reset input without one, one U+25CF per code unit of a password, U+2714 for a checked checkbox (empty
// unchecked), else the placeholder when it shows, else the value.
String* displayText(const Element*);

// ---- The caret ---------------------------------------------------------------------
uint32_t caretPositionOf(const Element*);
bool isCaretVisible(const Element*);
// 2 px.
LayoutUnit caretWidthInLayoutUnits(const Element*);
LayoutPoint caretPoint(const Element*);
void setCaretPosition(Element*, LayoutPoint);
// Moves the caret (offset into the display text) and shows or hides it.
void setCaret(Element*, uint32_t offset, bool visible);

// ---- Checkboxes, radio buttons and ranges ---------------------------------------------
// A checkbox or radio button that is checked.
bool isChecked(const Element*);
// Where a range input's value stands between its minimum and maximum,
// from 0 to 1 (0.5 when the two are equal or cannot be read).
double rangeFraction(const Element*);

// ---- Changes -------------------------------------------------------------------------
// What a control or option shows changed (an attribute, its text): its
// frames are made again and laid out at the next update, when it is in a
// document shown in a view.
void shownStateChanged(Element*);

// ---- Focus -------------------------------------------------------------------------
// The caret blink period.
constexpr uint32_t kCaretBlinkMilliseconds = 500;
// A text field that is not disabled gaining focus (the focus bit of the
// pseudo-class state): the caret moves to the end of the shown text (left
// alone while the placeholder shows) and a repeating timer on the window
// starts to blink it, repainting the control at each turn; the host is
// asked to show its software keyboard. Losing focus hides the caret, stops
// the timer and asks the host to hide the keyboard. Other state changes do
// nothing.
void focusStateChanged(Element*, uint32_t oldState, uint32_t newState);
// One turn of the blink: the caret shows if it was hidden and hides if it
// showed.
void blinkCaret(Element*);

} // namespace FormControlAttributes

} // namespace Quendril
