/*
 * Gives HTML elements their shared behaviour, most of it read from content attributes on demand.
 * Changes arrive in attributeChanged, which keeps flag bits for dir and hidden, asks for a style
 * recalculation and installs inline event handlers; collectPresentationalStyle later turns those
 * bits into declarations. Setters such as setDir and setHidden only write the attribute and leave
 * the rest to that path. Focus, editability, innerText replacement and synthetic clicks build on
 * the same attributes and on the node tree.
 */
#include "core/html/HTMLElement.h"

#include "core/html/HTMLFormControl.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/MouseEvent.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLAreaElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/PresentationalStyle.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// The content attributes that install an inline handler, and their events.
const char* const inlineHandlerAttributes[] = { "onclick", "onchange", "onmouseout",
    "onmouseover", "onmouseup", "onmousedown", "onmousemove", "onmouseenter", "onmouseleave",
    "oninvalid", "ontouchstart", "ontouchend", "ontouchmove", "onpointerdown", "onpointerup",
    "onpointermove", "onload", "onerror", "onsubmit", "onfocus", "onblur", "onfocusin",
    "onfocusout", "onscroll", "onkeydown", "onkeypress", "onresize", "oninput" };

} // namespace

HTMLElement::HTMLElement(Document* document, String* localName)
    : Element(document,
        QualifiedName(nullptr, htmlNamespaceURI(), AtomicString::createAtomicString(localName)))
{
}

bool HTMLElement::hasLocalName(const char* name) const { return localName()->equals(name); }

void HTMLElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    Element::attributeChanged(name, oldValue, newValue, added, removed);
    // Only plain attributes count here: one with a prefix or a namespace is left to the base class
    // even if its local name is "dir" or "hidden".
    if (name.prefix() || name.namespaceURI())
        return;
    String* localName = name.localName();
    // The cached hash picks the one known name it can be; only that name's
    // text is compared.
    switch (localName->hash()) {
    case String::literalHash("dir"): {
        if (!localName->equals("dir", 3))
            return;
        // The bit mirrors the attribute's presence, so a change from one value to another, neither
        // added nor removed, leaves it set.
        if (added)
            setFlag(HasDirAttribute);
        if (removed)
            clearFlag(HasDirAttribute);
        // The value stays as written; the dir getter and the presentational
        // style read it without regard to case.
        setNeedsStyleRecalc(0);
        return;
    }
    case String::literalHash("hidden"):
        if (!localName->equals("hidden", 6))
            return;
        if (added)
            setFlag(HiddenAttribute);
        if (removed)
            clearFlag(HiddenAttribute);
        setNeedsStyleRecalc(4);
        return;
    // No bit is kept for open; a change to it only asks for new style.
    case String::literalHash("open"):
        if (localName->equals("open", 4))
            setNeedsStyleRecalc(4);
        return;
    default:
        break;
    }
    // The length test makes both charAt calls valid and leaves at least one character for the
    // event name, so a bare "on" is no handler.
    if (localName->length() > 2 && localName->charAt(0) == 'o' && localName->charAt(1) == 'n') {
        for (const char* attribute : inlineHandlerAttributes) {
            if (localName->equals(attribute)) {
                // Skipping two characters drops the "on": "onclick" installs a handler for
                // "click".
                setInlineEventHandler(AtomicString::createAtomicString(attribute + 2), newValue);
                return;
            }
        }
    }
}

void HTMLElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    using KeyKind = CSSStyleValuePair::KeyKind;
    if (hasFlag(HasDirAttribute)) {
        String* dir = getAttributeOrEmptyString(plainName("dir"))->toLowerCaseASCII();
        // A value of "RTL" is lower-cased and gives direction rtl with isolate; "auto" or an
        // unknown word gives direction ltr and no unicode-bidi declaration.
        bool isolated = dir->equals("ltr") || dir->equals("rtl");
        PresentationalStyle::declare(declaration, KeyKind::Direction, dir->equals("rtl") ? "rtl" : "ltr");
        if (isolated)
            PresentationalStyle::declare(declaration, KeyKind::UnicodeBidi, "isolate");
    } else if (hasFlag(HiddenAttribute)) {
        PresentationalStyle::declare(declaration, KeyKind::Display, "none");
    }
}

// Form controls, inline frames and links with a target take focus without
// a tabindex attribute.
bool HTMLElement::isFocusableByDefault() const
{
    // Each type test guards the downcast after it, so a new kind of focusable element needs its
    // own test before any cast.
    if (isFormRelatedElement())
        return static_cast<const HTMLFormControl*>(this)->focusableByDefault();
    if (isHTMLIFrameElement())
        return true;
    if (isHTMLAreaElement())
        return static_cast<const HTMLAreaElement*>(this)->isFocusableArea();
    // Presence is enough: an anchor with an empty href is focusable, one without href is not.
    return isHTMLAnchorElement() && getAttribute("href");
}

bool HTMLElement::hasTabIndex() const { return Element::hasTabIndex() || isFocusableByDefault(); }

int32_t HTMLElement::tabIndex() const
{
    // An explicit tab index wins over the default. Without one, a link with an href answers 0 and
    // a plain div answers -1.
    if (Element::hasTabIndex())
        return Element::tabIndex();
    return isFocusableByDefault() ? 0 : -1;
}

String* HTMLElement::title() const { return getAttributeOrEmptyString(plainName("title")); }

String* HTMLElement::lang() const { return getAttributeOrEmptyString(plainName("lang")); }

String* HTMLElement::dir() const
{
    String* value = getAttribute("dir");
    if (!value)
        return String::emptyString;
    String* lower = value->toLowerCaseASCII();
    if (lower->equals("ltr") || lower->equals("rtl") || lower->equals("auto"))
        return lower;
    return String::emptyString;
}

void HTMLElement::setDir(String* value) { setAttribute(plainName("dir"), value); }

// Tests presence, not value, so hidden="false" still reads as hidden.
bool HTMLElement::hidden() const { return getAttribute("hidden"); }

void HTMLElement::setHidden(bool hidden)
{
    if (hidden)
        setAttribute(plainName("hidden"), String::emptyString);
    else
        removeAttribute(plainName("hidden"));
}

// Markup carries the attribute lower-cased, so that is the name looked for.
String* HTMLElement::contentEditable() const
{
    String* value = getAttribute("contenteditable");
    if (value && value->equalsWithoutCase("true"))
        return String::fromASCII("true");
    if (value && value->equalsWithoutCase("false"))
        return String::fromASCII("false");
    return String::fromASCII("inherit");
}

void HTMLElement::setContentEditable(String* value)
{
    // Any letter case is accepted, but the lower-case form is stored: "TRUE" becomes
    // contenteditable="true". The value is used without a null test, so callers must pass a
    // string.
    if (value->equalsWithoutCase("true") || value->equalsWithoutCase("false")) {
        setAttribute(plainName("contenteditable"), value->toLowerCaseASCII());
        return;
    }
    if (value->equalsWithoutCase("inherit")) {
        removeAttribute(plainName("contenteditable"));
        return;
    }
    throw new DOMException(executionContext(), DOMException::SyntaxError);
}

bool HTMLElement::isEditableInItself() const
{
    // Design mode counts as the element's own state, so in such a document isContentEditable
    // answers true without asking a parent.
    return contentEditable()->equals("true")
        || (document() && (document()->documentFlags() & Document::DesignMode));
}

bool HTMLElement::isContentEditable() const
{
    if (isEditableInItself())
        return true;
    if (contentEditable()->equals("false"))
        return false;
    // Otherwise it inherits from an HTML parent that is editable or
    // inherits itself.
    Node* parent = parentNode();
    // The climb ends at a missing or non-HTML parent, which makes the element not editable.
    if (!parent || !parent->isHTMLElement())
        return false;
    return static_cast<HTMLElement*>(parent)->isContentEditable();
}

void HTMLElement::setInnerText(String* value)
{
    // The children go before the value is looked at, so null or an empty string simply empties the
    // element.
    while (Node* child = firstChild())
        removeChild(child);
    if (!value || !value->length())
        return;
    size_t start = 0;
    size_t length = value->length();
    // The index runs one past the last character so that the final piece is added too. For "a\nb",
    // i = 1 adds "a" and a br and moves start to 2, then i = 3 adds "b" without a br. In "a\r\nb"
    // an empty text node lands between two br elements.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && value->charAt(i) != '\r' && value->charAt(i) != '\n')
            continue;
        appendChild(new Text(document(), value->substring(start, i - start)));
        if (i < length)
            appendChild(createHTMLElement(document(), "br"));
        start = i + 1;
    }
}

void HTMLElement::click()
{
    Document* owner = document();
    // The in-progress test ends recursion when a click listener calls click() on the same element
    // again.
    if (disabled() || !owner || owner->isClickInProgress(this))
        return;
    // The mark must surround the dispatch and be taken off afterwards, or later calls would return
    // early. The document is held in owner, so both calls reach the same one even if a listener
    // moves the element.
    owner->beginClick(this);
    dispatchEvent(owner->createClickEvent());
    owner->endClick(this);
}

EventListener* HTMLElement::eventHandler(String* type) const
{
    return attributeEventListener(type);
}

void HTMLElement::setEventHandler(String* type, EventListener* listener)
{
    if (listener)
        setAttributeEventListener(type, listener);
    else
        clearAttributeEventListener(type);
}

// Defines the getter and setter of one event from its bare name: blur gives onblur and setOnblur,
// both using the atom "blur". The header must declare each pair expanded below.
#define QUENDRIL_EVENT_HANDLER_PAIR(name)                                                          \
    EventListener* HTMLElement::on##name() const                                                   \
    {                                                                                              \
        return eventHandler(AtomicString::createAtomicString(#name));                              \
    }                                                                                              \
    void HTMLElement::setOn##name(EventListener* listener)                                         \
    {                                                                                              \
        setEventHandler(AtomicString::createAtomicString(#name), listener);                        \
    }

QUENDRIL_EVENT_HANDLER_PAIR(blur)
QUENDRIL_EVENT_HANDLER_PAIR(error)
QUENDRIL_EVENT_HANDLER_PAIR(focus)
QUENDRIL_EVENT_HANDLER_PAIR(load)
QUENDRIL_EVENT_HANDLER_PAIR(resize)

#undef QUENDRIL_EVENT_HANDLER_PAIR

HTMLDivElement::HTMLDivElement(Document* document)
    : HTMLElement(document, String::fromASCII("div"))
{
}

HTMLDivElement::HTMLDivElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

HTMLUnknownElement::HTMLUnknownElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

} // namespace Quendril
