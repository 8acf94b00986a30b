// The base of every element in the HTML namespace: the inline event-handler
// content attributes, the dir and hidden attributes, contentEditable,
// innerText and click. Element classes come from the element factory
// (HTMLElementFactory.h); classes without behaviour of their own are
// generated into HTMLElementClasses.h.
#pragma once

#include "core/dom/Element.h"
#include "platform/geometry/LayoutGeometry.h"

namespace Quendril {

class EventListener;

class HTMLElement : public Element {
public:
    // Set while a dir attribute is present (the hidden attribute uses the
    // node's HiddenAttribute bit).
    static constexpr uint32_t HasDirAttribute = 1u << 14;
    // An element's own bits must not read as the node's character-data bit,
    // which changes where its document is found.
    static_assert(!(HasDirAttribute & Node::IsCharacterDataNode), "flag bits overlap");

    // A new element of the HTML namespace without prefix.
    HTMLElement(Document*, String* localName);
    HTMLElement(Document* document, const QualifiedName& name)
        : Element(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue,
        bool attributeAdded, bool attributeRemoved) override;
    // dir gives direction (with unicode-bidi isolate for ltr and rtl);
    // hidden, on an element without dir, gives display none.
    void collectPresentationalStyle(CSSStyleDeclaration&) override;
    // -1 without a tab index, else the stored one.
    bool hasTabIndex() const override;
    int32_t tabIndex() const override;
    bool isFocusableByDefault() const;
    // Form controls answer their disabled state.
    virtual bool disabled() const { return false; }
    // The :checked state (checked check boxes and radios, selected options).
    virtual bool matchesCheckedState() const { return false; }

    // Whether this is an HTML element with the given local name.
    bool hasLocalName(const char* name) const;

    String* title() const;
    String* lang() const;
    // "ltr", "rtl" or "auto" as stored (lower-cased), else the empty string.
    String* dir() const;
    void setDir(String*);
    bool hidden() const;
    void setHidden(bool);
    // "true", "false" or "inherit".
    String* contentEditable() const;
    // SyntaxError (12) for anything but true, false or inherit.
    void setContentEditable(String*);
    bool isContentEditable() const;
    // The text as laid out: hidden content left out, a line feed for each
    // line break and between blocks. Without a rendering (detached, or
    // display none) the text content.
    String* innerText();
    // Replaces the children by text pieces with a br between each two (CR
    // and LF each separate).
    void setInnerText(String*);
    // Dispatches a synthetic click unless disabled or already clicking.
    void click();

    // The offset geometry, after bringing layout up to date: the offset
    // parent (null without a frame) and the border box's position from it
    // and size, in whole pixels rounded half up (0 without a frame).
    Element* offsetParent();
    int32_t offsetLeft();
    int32_t offsetTop();
    int32_t offsetWidth();
    int32_t offsetHeight();
    // The box's size for a box; the union of an inline's boxes on its lines;
    // zero without a frame (and, with a warning, for other frames).
    LayoutRect offsetRect();

    // The on* properties: the attribute listener of the event named by the
    // property without "on"; setting null removes it.
    EventListener* eventHandler(String* type) const;
    void setEventHandler(String* type, EventListener*);
    // The pairs an element class may redirect (the body element hands them
    // to its window).
    virtual EventListener* onblur() const;
    virtual void setOnblur(EventListener*);
    virtual EventListener* onerror() const;
    virtual void setOnerror(EventListener*);
    virtual EventListener* onfocus() const;
    virtual void setOnfocus(EventListener*);
    virtual EventListener* onload() const;
    virtual void setOnload(EventListener*);
    virtual EventListener* onresize() const;
    virtual void setOnresize(EventListener*);

private:
    bool isEditableInItself() const;
};

// div.
class HTMLDivElement final : public HTMLElement {
public:
    explicit HTMLDivElement(Document*);
    HTMLDivElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLDivElement)
};

// An HTML element whose name the factory does not know. A valid custom
// element name gives an HTMLCustomElement, which stays such an element
// until a definition upgrades it.
class HTMLUnknownElement : public HTMLElement {
public:
    HTMLUnknownElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLUnknownElement)
};

} // namespace Quendril
