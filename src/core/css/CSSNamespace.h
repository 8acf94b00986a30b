// The script-visible CSS namespace: "supports" in its two forms, each the
// CSS parser's evaluation of a supports condition (the condition grammar of
// @supports) over a text. Malformed text gives false; nothing throws.
#pragma once

namespace Quendril {

class Document;
class String;

class CSSNamespace {
public:
    // CSS.supports(conditionText): false for an empty text and for one that
    // is not a supports condition (a bare declaration without parentheses).
    static bool supports(Document*, String* conditionText);
    // CSS.supports(property, value): the condition "(property:value)".
    static bool supports(Document*, String* property, String* value);
};

} // namespace Quendril
