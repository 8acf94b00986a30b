// The state of form controls as their frames read it. Until the form
// elements keep state of their own, it is read from the markup attributes:
// an option is selected while it has a selected attribute, disabled with a
// disabled attribute on it or on an optgroup above it, and a select shows
// as many options as its size attribute says (1 without one, 4 when it
// allows multiple choices).
#pragma once

#include <cstdint>

namespace Quendril {

class Element;

namespace FormControlAttributes {

bool isOptionSelected(const Element* option);
// The option's own disabled attribute, or one of an optgroup ancestor; the
// walk stops at the nearest form or iframe element.
bool isOptionDisabled(const Element* option);
// The nearest select above the option, or null when a form or iframe
// element comes first.
Element* selectOfOption(const Element* option);
// The size attribute when it is a decimal number above 0; else 4 with a
// multiple attribute and 1 without.
int32_t selectDisplaySize(const Element* select);

} // namespace FormControlAttributes

} // namespace Quendril
