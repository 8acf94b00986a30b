#include "core/html/HTMLBodyElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/Document.h"
#include "core/dom/EventListener.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/PresentationalStyle.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <cstring>
#include <string>

namespace Quendril {

namespace {

// The content attributes that set a window handler, and their event types.
const char* const windowHandlerAttributes[]
    = { "onblur", "onerror", "onfocus", "onload", "onresize", "onmessage", "onmessageerror", "onunload" };

// The body's own margin attributes, which its margins follow.
const char* const marginAttributes[]
    = { "marginwidth", "leftmargin", "rightmargin", "marginheight", "topmargin", "bottommargin" };

// A margin attribute as a length: a non-negative number is taken as CSS
// pixels, a non-negative length with a unit as written; percentages,
// negative values and other text give nothing (empty).
std::string marginLength(String* text)
{
    if (!text || text->isEmpty())
        return {};
    std::string value = text->toUTF8String();
    size_t i = 0;
    if (value[i] == '+')
        ++i;
    size_t digits = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9')
        ++i;
    bool whole = i > digits;
    if (i < value.size() && value[i] == '.') {
        size_t fraction = ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9')
            ++i;
        whole = whole || i > fraction;
    }
    if (!whole)
        return {};
    if (i == value.size())
        return value + "px";
    for (size_t unit = i; unit < value.size(); ++unit) {
        char c = value[unit];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    }
    return value;
}

// Declares the margin on both sides; false when the value does not read.
bool declareMargins(CSSStyleDeclaration& declaration, String* text, const char* first, const char* second)
{
    std::string value = marginLength(text);
    if (value.empty())
        return false;
    auto kind = CSSStyleDeclaration::lookupKeyKind(first, std::strlen(first));
    if (!declaration.setPropertyInternal(kind, value.data(), value.size(), false))
        return false;
    kind = CSSStyleDeclaration::lookupKeyKind(second, std::strlen(second));
    declaration.setPropertyInternal(kind, value.data(), value.size(), false);
    return true;
}

// The attribute text as a quoted CSS url(): quotes, backslashes and line
// breaks escaped, so that the text is the URL exactly as written.
std::string cssURL(const std::string& text)
{
    std::string out = "url(\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n' || c == '\r' || c == '\f') {
            out += c == '\n' ? "\\a " : c == '\r' ? "\\d " : "\\c ";
        } else {
            out += c;
        }
    }
    return out + "\")";
}

// The attributes whose change restyles the body.
const char* const styleAttributes[] = { "alink", "background", "bgcolor", "link", "text", "vlink" };

} // namespace

void HTMLBodyElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI())
        return;
    for (const char* attribute : marginAttributes) {
        if (name.localName()->equals(attribute)) {
            setNeedsStyleRecalc(0);
            return;
        }
    }
    for (const char* attribute : styleAttributes) {
        if (name.localName()->equals(attribute)) {
            setNeedsStyleRecalc(0);
            return;
        }
    }
    EventTarget* window = windowTarget();
    if (!window)
        return;
    for (const char* attribute : windowHandlerAttributes) {
        if (!name.localName()->equals(attribute))
            continue;
        String* type = AtomicString::createAtomicString(attribute + 2);
        if (attributeRemoved || !newValue)
            window->clearAttributeEventListener(type);
        else
            window->setAttributeEventListener(type, EventListener::createFromSource(this, newValue));
        return;
    }
}

EventTarget* HTMLBodyElement::windowTarget() const
{
    Document* owner = document();
    return owner ? owner->window() : nullptr;
}

EventListener* HTMLBodyElement::windowHandler(const char* type) const
{
    EventTarget* window = windowTarget();
    return window ? window->attributeEventListener(AtomicString::createAtomicString(type)) : nullptr;
}

void HTMLBodyElement::setWindowHandler(const char* type, EventListener* listener)
{
    EventTarget* window = windowTarget();
    if (!window)
        return;
    String* name = AtomicString::createAtomicString(type);
    if (listener)
        window->setAttributeEventListener(name, listener);
    else
        window->clearAttributeEventListener(name);
}

#define QUENDRIL_BODY_WINDOW_HANDLER(name)                                                         \
    EventListener* HTMLBodyElement::on##name() const { return windowHandler(#name); }              \
    void HTMLBodyElement::setOn##name(EventListener* listener) { setWindowHandler(#name, listener); }

QUENDRIL_BODY_WINDOW_HANDLER(blur)
QUENDRIL_BODY_WINDOW_HANDLER(error)
QUENDRIL_BODY_WINDOW_HANDLER(focus)
QUENDRIL_BODY_WINDOW_HANDLER(load)
QUENDRIL_BODY_WINDOW_HANDLER(resize)
QUENDRIL_BODY_WINDOW_HANDLER(message)
QUENDRIL_BODY_WINDOW_HANDLER(messageerror)
QUENDRIL_BODY_WINDOW_HANDLER(unload)

#undef QUENDRIL_BODY_WINDOW_HANDLER


void HTMLBodyElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    using KeyKind = CSSStyleValuePair::KeyKind;
    HTMLElement::collectPresentationalStyle(declaration);
    // background names an image as written; bgcolor and text are colours.
    // link, vlink and alink give nothing.
    String* background = getAttribute("background");
    if (PresentationalStyle::hasText(background)) {
        std::string value = cssURL(background->toUTF8String());
        declaration.setPropertyInternal(KeyKind::BackgroundImage, value.data(), value.size(), false);
    }
    if (String* color = getAttribute("bgcolor"); PresentationalStyle::hasText(color))
        PresentationalStyle::declareColor(declaration, KeyKind::BackgroundColor, color->toUTF8String());
    if (String* color = getAttribute("text"); PresentationalStyle::hasText(color))
        PresentationalStyle::declareColor(declaration, KeyKind::Color, color->toUTF8String());
    Document* document = ownerDocument();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    HTMLIFrameElement* frame = context && context->parent() ? context->owner() : nullptr;
    // The first text that reads gives both margins of its axis: the frame
    // element's attribute, then the body's own ones.
    String* horizontal[] = { frame ? frame->getAttribute("marginwidth") : nullptr, getAttribute("marginwidth"),
        getAttribute("leftmargin"), getAttribute("rightmargin") };
    for (String* text : horizontal) {
        if (declareMargins(declaration, text, "margin-left", "margin-right"))
            break;
    }
    String* vertical[] = { frame ? frame->getAttribute("marginheight") : nullptr, getAttribute("marginheight"),
        getAttribute("topmargin"), getAttribute("bottommargin") };
    for (String* text : vertical) {
        if (declareMargins(declaration, text, "margin-top", "margin-bottom"))
            break;
    }
}

} // namespace Quendril
