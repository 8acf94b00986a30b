// The script-visible CSS namespace: "supports" in its two forms, each the
// CSS parser's evaluation of a supports condition (the condition grammar of
// @supports) over a text (malformed text gives false; nothing throws), and
// "escape", which writes a text as an identifier.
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
    // CSS.escape(ident): the text written so that the CSS reader takes it
    // as one identifier with the same text.
    static String* escape(String* ident);
};

} // namespace Quendril
