/*
 * Gives form controls their shared behaviour: reflected attributes, form owner, disabled state,
 * constraint checks and events. Most answers are computed from the attributes and the tree on each
 * call, while the value, the custom validity text and the labels collection are stored. Events are
 * dispatched at once or posted to the view's message loop. Submission takes two stages:
 * requestSubmission posts a submit event at the control, then handleDefaultEvent looks up the form
 * owner and calls its submit. Validity flows from willValidate and validityFlags into isValid,
 * which checkValidity uses.
 */
#include "core/html/HTMLFormControl.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/FormControlAttributes.h"
#include "core/html/HTMLFormElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/memory/Collected.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Quendril {

namespace {

// Presence is the whole value: true writes an empty string, which the getters still read as set
// because they test for a non-null attribute, and false has to remove the attribute.
void setBooleanAttribute(Element* element, const char* name, bool present)
{
    if (present)
        element->setAttribute(name, String::emptyString);
    else
        element->removeAttribute(String::fromASCII(name));
}

// A base-10 integer attribute (leading white space and a sign allowed); -1
// when absent, unreadable or negative.
int32_t nonNegativeIntegerAttribute(const Element* element, const char* name)
{
    String* value = element->getAttribute(name);
    if (!value)
        return -1;
    std::string text = value->toUTF8String();
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look unreadable.
    errno = 0;
    // The low 32 bits of the number, so one past the largest reads negative.
    int32_t number = static_cast<int32_t>(std::strtoll(start, &end, 10));
    // When end equals start no number was found, as for "" or "abc". Text after the digits is not
    // checked, so "12px" gives 12.
    if (end == start || errno == ERANGE || number < 0)
        return -1;
    return number;
}

// Throws a pointer, so a handler has to catch DOMException*. Being noreturn, it lets the length
// setters go straight on to their next check without an else.
[[noreturn]] void throwLengthError(const Element* element, const char* property, const std::string& inner)
{
    std::string message = std::string("Failed to set the '") + property + "' property on 'HTMLFormControl': " + inner;
    throw new DOMException(element->executionContext(), 0, message.c_str());
}

// A task on the view's loop owned by the document's window, so that the
// window's end drops it.
void postControlTask(Element* element, void (*run)(MessageLoopTask*, void*), void* data)
{
    WebView* view = HTMLFormControl::webViewOf(element);
    Document* document = element->document();
    // Without a view, a loop or a document the task is dropped silently, and callers are not told.
    if (!view || !view->messageLoop() || !document)
        return;
    view->messageLoop()->addIdler(document->window(), run, data);
}

// What a queued event needs until the loop runs it: the element to dispatch at and the event
// already built for it.
struct PostedEvent {
    Element* target;
    Event* event;
};

void dispatchPostedEvent(MessageLoopTask*, void* data)
{
    auto* posted = static_cast<PostedEvent*>(data);
    posted->target->dispatchEventByUA(posted->event);
}

// Only builds the event. fireSimpleEvent dispatches it at once, while queueSimpleEvent keeps it in
// a PostedEvent for later.
Event* trustedEvent(Element* element, const char* type, bool bubbles, bool cancelable)
{
    return new Event(element->executionContext(), String::fromASCII(type), EventInit(bubbles, cancelable));
}

} // namespace

String* HTMLFormControl::attributeText(const Element* element, const char* name)
{
    String* value = element->getAttribute(name);
    return value ? value : String::emptyString;
}

bool HTMLFormControl::isPlainAttribute(const QualifiedName& name, const char* localName)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->equals(localName);
}

// The type is compared without regard to case and may be null, so it is tested first. A click
// event that is neither a mouse nor a touch event does not count.
bool HTMLFormControl::isClickEvent(Event* event)
{
    return (event->isMouseEvent() || event->isTouchEvent()) && event->type()
        && event->type()->equalsWithoutCase("click");
}

WebView* HTMLFormControl::webViewOf(const Element* element)
{
    Document* document = element->document();
    return document ? document->executionContext()->webView() : nullptr;
}

// Tests the element kind alone, whatever its type attribute says, and accepts null. The cast
// depends on inputs and buttons deriving from HTMLFormControl.
HTMLFormControl* toSubmitterControl(Element* element)
{
    if (element && (element->isHTMLInputElement() || element->isHTMLButtonElement()))
        return static_cast<HTMLFormControl*>(element);
    return nullptr;
}

// Both texts start as the empty string rather than null, because validityFlags calls isEmpty on
// the custom message without a null check.
HTMLFormControl::HTMLFormControl(Document* document, const QualifiedName& name, bool focusableByDefault)
    : HTMLElement(document, name)
    , m_value(String::emptyString)
    , m_focusableByDefault(focusableByDefault)
    , m_customValidity(String::emptyString)
{
}

String* HTMLFormControl::name() const { return attributeText(this, "name"); }
void HTMLFormControl::setName(String* value) { setAttribute("name", value); }
String* HTMLFormControl::type() const { return attributeText(this, "type"); }
void HTMLFormControl::setType(String* value) { setAttribute("type", value); }
// The pointer becomes a bool, so presence alone counts: required="false" still reads as true. The
// other boolean getters here work the same way.
bool HTMLFormControl::required() const { return getAttribute("required"); }
void HTMLFormControl::setRequired(bool value) { setBooleanAttribute(this, "required", value); }
bool HTMLFormControl::multiple() const { return getAttribute("multiple"); }
void HTMLFormControl::setMultiple(bool value) { setBooleanAttribute(this, "multiple", value); }
bool HTMLFormControl::autofocus() const { return getAttribute("autofocus"); }
void HTMLFormControl::setAutofocus(bool value) { setBooleanAttribute(this, "autofocus", value); }
bool HTMLFormControl::hasDisabledAttribute() const { return getAttribute("disabled"); }
void HTMLFormControl::setDisabled(bool value) { setBooleanAttribute(this, "disabled", value); }
String* HTMLFormControl::formAction() const { return attributeText(this, "formaction"); }
String* HTMLFormControl::formEnctype() const { return attributeText(this, "formenctype"); }
String* HTMLFormControl::formMethod() const { return attributeText(this, "formmethod"); }
String* HTMLFormControl::formTarget() const { return attributeText(this, "formtarget"); }

// Null is stored as the empty string. The shown state is refreshed on every call, even when the
// text has not changed.
void HTMLFormControl::setValue(String* value)
{
    m_value = value ? value : String::emptyString;
    shownStateChanged();
}

void HTMLFormControl::shownStateChanged() { FormControlAttributes::shownStateChanged(this); }

HTMLFormElement* HTMLFormControl::form() const
{
    if (!isHTMLFormElement()) {
        // Once the attribute is present the ancestors are no longer consulted: an empty id, an
        // unknown id or a disconnected control gives null even inside a form. A form element skips
        // this branch and ignores its own form attribute.
        if (String* id = getAttribute("form")) {
            Document* document = this->document();
            Element* found = document && isConnected() && !id->isEmpty() ? document->getElementById(id) : nullptr;
            return found && found->isHTMLFormElement() ? static_cast<HTMLFormElement*>(found) : nullptr;
        }
    }
    for (Node* up = parentNode(); up; up = up->parentNode()) {
        if (up->isHTMLIFrameElement())
            return nullptr;
        if (up->isHTMLFormElement())
            return static_cast<HTMLFormElement*>(up);
    }
    return nullptr;
}

int32_t HTMLFormControl::maxLength() const { return nonNegativeIntegerAttribute(this, "maxlength"); }
int32_t HTMLFormControl::minLength() const { return nonNegativeIntegerAttribute(this, "minlength"); }

// Both checks come before the write, so a throw leaves the attribute as it was. With minlength 5,
// setting 3 throws and setting 5 is accepted; without a minlength, minLength gives -1 and the
// second check is skipped.
void HTMLFormControl::setMaxLength(int32_t value)
{
    if (value < 0)
        throwLengthError(this, "maxLength", "The value provided (" + std::to_string(value) + ") is not positive or 0.");
    int32_t minimum = minLength();
    if (minimum >= 0 && value < minimum) {
        throwLengthError(this, "maxLength",
            "The value provided (" + std::to_string(value) + ") is less than the minimum boundary ("
                + std::to_string(minimum) + ").");
    }
    setAttribute("maxlength", String::fromASCII(std::to_string(value)));
}

// Mirrors setMaxLength with the bound reversed: with maxlength 5, setting 6 throws and setting 5
// is accepted.
void HTMLFormControl::setMinLength(int32_t value)
{
    if (value < 0)
        throwLengthError(this, "minLength", "The value provided (" + std::to_string(value) + ") is not positive or 0.");
    int32_t maximum = maxLength();
    if (maximum >= 0 && value > maximum) {
        throwLengthError(this, "minLength",
            "The value provided (" + std::to_string(value) + ") is greater than the maximum boundary ("
                + std::to_string(maximum) + ").");
    }
    setAttribute("minlength", String::fromASCII(std::to_string(value)));
}

bool HTMLFormControl::isFocusable() { return supportsFocus() && HTMLElement::isFocusable(); }

void HTMLFormControl::fireSimpleEvent(const char* type, bool bubbles, bool cancelable)
{
    dispatchEventByUA(trustedEvent(this, type, bubbles, cancelable));
}

void HTMLFormControl::queueSimpleEvent(const char* type, bool bubbles, bool cancelable)
{
    // The record comes from the collector's scanned memory, so while it is reachable it keeps the
    // element and the event alive, and nobody has to free it.
    auto* posted = static_cast<PostedEvent*>(GC_MALLOC(sizeof(PostedEvent)));
    *posted = PostedEvent { this, trustedEvent(this, type, bubbles, cancelable) };
    postControlTask(this, dispatchPostedEvent, posted);
}

// Nothing is submitted during this call. The form owner is looked up only when the posted event
// gets its default handling, so a control moved in the meantime submits the form it belongs to by
// then.
void HTMLFormControl::requestSubmission()
{
    postControlTask(
        this,
        [](MessageLoopTask*, void* data) {
            auto* control = static_cast<HTMLFormControl*>(data);
            control->fireSimpleEvent("submit", true, true);
        },
        this);
}

// The walk starts at the parent, so a field set's own disabled attribute does not count for itself
// here. Being inside the first legend only excuses the control from that one field set: the walk
// goes on, and a disabled field set further out can still disable it.
bool HTMLFormControl::isActuallyDisabled() const
{
    if (getAttribute("disabled")
        && (isHTMLButtonElement() || isHTMLInputElement() || isHTMLSelectElement() || isHTMLTextAreaElement()))
        return true;
    for (Node* up = parentNode(); up; up = up->parentNode()) {
        if (up->isHTMLFormElement() || up->isHTMLIFrameElement())
            break;
        if (!up->isHTMLFieldSetElement() || !static_cast<Element*>(up)->getAttribute("disabled"))
            continue;
        // Only the first legend among the direct children exempts its content. A control in a
        // second legend, or in a field set without one, is disabled.
        Node* legend = up->firstChild();
        while (legend && !(legend->isElement() && legend->isHTMLLegendElement()))
            legend = legend->nextSibling();
        if (!legend || !isDescendantOf(legend))
            return true;
    }
    return false;
}

// type() is virtual, so a subclass's own answer is what gets compared. The cast depends on
// isFormRelatedElement being true only for classes derived from HTMLFormControl.
bool HTMLFormControl::isButtonType(const Element* element)
{
    if (!element || !element->isHTMLElement() || !static_cast<const HTMLElement*>(element)->isFormRelatedElement())
        return false;
    String* type = static_cast<const HTMLFormControl*>(element)->type();
    return type->equals("submit") || type->equals("button") || type->equals("reset") || type->equals("image");
}

HTMLCollection* HTMLFormControl::labels()
{
    if (!isLabelable())
        return nullptr;
    // The test above runs on each call, so a control that is no longer labelable gives null even
    // though its collection is kept.
    if (!m_labels) {
        Document* document = this->document();
        m_labels = new HTMLCollection(document ? static_cast<Node*>(document) : this, CollectionKind::Labels, this, false);
    }
    return m_labels;
}

// The presence of readonly bars every kind of control, as being disabled does. Buttons take part
// only as "submit", whereas inputs take part unless their type is one of the four listed.
bool HTMLFormControl::willValidate() const
{
    if (isActuallyDisabled() || getAttribute("readonly"))
        return false;
    if (isHTMLSelectElement() || isHTMLTextAreaElement())
        return true;
    if (isHTMLButtonElement())
        return type()->equals("submit");
    if (isHTMLInputElement()) {
        String* kind = type();
        return !kind->equals("hidden") && !kind->equals("reset") && !kind->equals("button")
            && !kind->equals("image");
    }
    return false;
}

// The base knows only the custom error; the other bits have to come from overrides in subclasses.
uint32_t HTMLFormControl::validityFlags() const { return m_customValidity->isEmpty() ? 0u : static_cast<uint32_t>(CustomError); }

uint32_t HTMLFormControl::lengthValidity(String* text) const
{
    // Length is counted in UTF-16 code units, so a character outside the basic plane counts as
    // two.
    size_t length = text->toUTF16NonGCString().size();
    int32_t maximum = maxLength();
    int32_t minimum = minLength();
    uint32_t flags = 0;
    if (maximum >= 0 && length > static_cast<size_t>(maximum))
        flags |= TooLong;
    // Empty text is not too short: with minlength 3, "ab" sets TooShort but "" does not.
    if (minimum >= 0 && length && length < static_cast<size_t>(minimum))
        flags |= TooShort;
    return flags;
}

void HTMLFormControl::setCustomValidity(String* message)
{
    m_customValidity = message ? message : String::emptyString;
}

// Several bits can be set at once, and the first match in this order supplies the text, so a
// custom message hides all the others.
String* HTMLFormControl::validationMessage() const
{
    if (!willValidate())
        return String::emptyString;
    uint32_t flags = validityFlags();
    if (flags & CustomError)
        return m_customValidity;
    if (flags & ValueMissing)
        return String::fromASCII("Please fill out this field.");
    if (flags & TypeMismatch)
        return String::fromASCII("Please enter a valid value.");
    if (flags & TooLong)
        return String::fromASCII("Please shorten this text.");
    if (flags & TooShort)
        return String::fromASCII("Please lengthen this text.");
    if (flags & RangeUnderflow)
        return String::fromASCII("Value must be greater than or equal to the minimum.");
    if (flags & RangeOverflow)
        return String::fromASCII("Value must be less than or equal to the maximum.");
    if (flags & StepMismatch)
        return String::fromASCII("Please enter a valid value on the step.");
    if (flags & BadInput)
        return String::fromASCII("Please enter a number.");
    return String::emptyString;
}

// The event is dispatched before this returns, so listeners have already run when the caller sees
// false. Cancelling the event does not change the result.
bool HTMLFormControl::checkValidity()
{
    if (isValid())
        return true;
    fireSimpleEvent("invalid", false, true);
    return false;
}

void HTMLFormControl::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // A change to disabled can add the control to the focus order or take it out, so the
    // document's order is invalidated as well as the control's look.
    if (isPlainAttribute(name, "disabled")) {
        if (Document* document = this->document())
            document->invalidateFocusOrder();
        shownStateChanged();
    }
}

bool HTMLFormControl::handleDefaultEvent(Event* event)
{
    if (HTMLElement::handleDefaultEvent(event))
        return true;
    // A submit event bubbling up from a descendant has another target and is ignored here, so one
    // event is not submitted twice. Form elements are left out of this step.
    if (isHTMLFormElement() || event->target() != this || !event->type() || !event->type()->equals("submit"))
        return false;
    if (HTMLFormElement* owner = form())
        owner->submit(this);
    // The event counts as handled even when the control has no form owner and nothing was
    // submitted.
    return true;
}

void HTMLFormControl::didConnect()
{
    HTMLElement::didConnect();
    if (!getAttribute("autofocus") || !supportsFocus())
        return;
    // Focusing waits for the loop, and the state is checked again there: the control may have been
    // removed by then, and an element that already has the focus keeps it.
    postControlTask(
        this,
        [](MessageLoopTask*, void* data) {
            auto* control = static_cast<HTMLFormControl*>(data);
            Document* document = control->document();
            BrowsingContext* context = document ? document->browsingContext() : nullptr;
            if (context && !context->focusedElement() && control->isConnected())
                control->focus();
        },
        this);
}

} // namespace Quendril
