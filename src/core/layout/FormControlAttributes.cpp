/*
 * Reads the state of options and selects straight from their attributes and ancestors on each
 * call, keeping nothing. The ancestor walks share one stopping rule, so an option does not pick up
 * state from beyond its nearest form or iframe.
 */
#include "core/layout/FormControlAttributes.h"

#include "core/dom/Element.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace FormControlAttributes {

namespace {

bool hasLocalName(const Node* node, const char* name)
{
    return node && node->isElement() && static_cast<const Element*>(node)->localName()->equals(name);
}

bool endsAncestorWalk(const Node* node) { return hasLocalName(node, "form") || hasLocalName(node, "iframe"); }

} // namespace

// Only the presence of the attribute counts; its value is not read.
bool isOptionSelected(const Element* option) { return option && option->getAttribute("selected"); }

bool isOptionDisabled(const Element* option)
{
    if (!option)
        return false;
    if (option->getAttribute("disabled"))
        return true;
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

int32_t selectDisplaySize(const Element* select)
{
    if (!select)
        return 1;
    if (String* size = select->getAttribute("size")) {
        std::string text = size->toUTF8String();
        size_t start = text.find_first_not_of(" \t\n\f\r");
        // Parses leading digits after white space and ignores what follows, so \" 5px\" gives 5. A
        // sign, other text or a result of 0 falls through to the default.
        if (start != std::string::npos && text[start] >= '0' && text[start] <= '9') {
            int64_t value = 0;
            // The loop stops once the value passes INT32_MAX, so the 64-bit value cannot overflow
            // however many digits follow; the result is then clamped.
            for (size_t i = start; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= INT32_MAX; ++i)
                value = value * 10 + (text[i] - '0');
            if (value > 0)
                return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
        }
    }
    return select->getAttribute("multiple") ? 4 : 1;
}

} // namespace FormControlAttributes

} // namespace Quendril
