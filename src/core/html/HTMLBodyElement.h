// The body element: its window event-handler attributes and members (blur,
// error, focus, load, resize, message, messageerror, unload) work on the
// document's window, not on the element. The margin attributes give the
// body's margins (both sides of their axis) over the style sheets'
// defaults: in a document shown by an inline frame the frame element's
// marginwidth and marginheight first, then the body's own marginwidth,
// leftmargin, rightmargin (and marginheight, topmargin, bottommargin); the
// first that reads as a length wins.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class EventTarget;

class HTMLBodyElement final : public HTMLElement {
public:
    HTMLBodyElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLBodyElement)

    void collectPresentationalStyle(CSSStyleDeclaration&) override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

    // The window's attribute handlers of the event types; null (and
    // nothing set) without a window.
    EventListener* onblur() const override;
    void setOnblur(EventListener*) override;
    EventListener* onerror() const override;
    void setOnerror(EventListener*) override;
    EventListener* onfocus() const override;
    void setOnfocus(EventListener*) override;
    EventListener* onload() const override;
    void setOnload(EventListener*) override;
    EventListener* onresize() const override;
    void setOnresize(EventListener*) override;
    EventListener* onmessage() const;
    void setOnmessage(EventListener*);
    EventListener* onmessageerror() const;
    void setOnmessageerror(EventListener*);
    EventListener* onunload() const;
    void setOnunload(EventListener*);

    // The body and its parent element both keep their overflow in on both
    // axes: the body then scrolls itself instead of standing for the
    // viewport in quirks mode.
    bool isPotentiallyScrollable() const { return isPotentiallyScrollableBody(); }

private:
    EventTarget* windowTarget() const;
    EventListener* windowHandler(const char* type) const;
    void setWindowHandler(const char* type, EventListener*);
};

} // namespace Quendril
