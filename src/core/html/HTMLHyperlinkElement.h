// The base of the elements that are hyperlinks while they carry an href
// attribute (a and area). Such an element holds the link pseudo-class state
// that :link matches, and through it the user-agent sheet's link colour and
// underline: set and cleared with the attribute, and set again on insertion,
// since removal from a document clears every state.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLHyperlinkElement : public HTMLElement {
public:
    // The pseudo-class state value :link tests.
    static constexpr uint32_t LinkState = 0x10;

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool added,
        bool removed) override;
    void didConnect() override;
    // A click follows the link (in the document's window).
    bool handleDefaultEvent(Event*) override;

protected:
    HTMLHyperlinkElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }
};

} // namespace Quendril
