// The style sheet of a style element (the HTML and the SVG one): made from
// the text of the element's direct Text children with the element's media
// condition, and registered with the style resolver of the element's tree
// scope, which collects its rules while the condition matches. The sheet is
// made anew on every change of the text.
#pragma once

namespace Quendril {

class CSSStyleSheet;
class Element;
class StyleResolver;

class StyleElementSheet {
public:
    CSSStyleSheet* sheet() const { return m_sheet; }
    // The resolver the sheet was added to, null without a sheet.
    StyleResolver* resolver() const { return m_resolver; }

    enum PolicyCheck { NoPolicyCheck, CheckContentSecurityPolicy };
    // Replaces the sheet by one of owner's text and media attribute; nothing
    // while the parser is still adding owner's children. With the policy
    // check, a text the document's security policy refuses leaves no sheet.
    void create(Element* owner, PolicyCheck = NoPolicyCheck);
    // Takes the sheet out of its resolver and drops it.
    void remove();

private:
    CSSStyleSheet* m_sheet { nullptr };
    // The element may have left its tree scope by the time the sheet is
    // removed.
    StyleResolver* m_resolver { nullptr };
};

} // namespace Quendril
