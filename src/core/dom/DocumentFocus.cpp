// The document's focus services: the sequential focus order that Tab walks,
// the inertness of content outside an open modal dialog, document.createEvent
// and the event of element.click().
#include "core/dom/Document.h"

#include "core/dom/CompositionEvent.h"
#include "core/dom/CustomEvent.h"
#include "core/dom/DOMException.h"
#include "core/dom/DocumentLayout.h"
#include "core/dom/Element.h"
#include "core/dom/FocusEvent.h"
#include "core/dom/KeyboardEvent.h"
#include "core/dom/MouseEvent.h"
#include "core/dom/TouchEvent.h"
#include "core/style/ComputedStyle.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/text/StringUnitAccess.h"
#include "platform/text/StringUtilities.h"
#include "platform/time/CurrentTime.h"

#include <algorithm>
#include <vector>

namespace Quendril {

namespace {

constexpr const char* kCreateEventSignature = "Quendril::Event* Quendril::Document::createEvent(Quendril::String*)";

// The interfaces that createEvent knows by name but makes as a plain event.
constexpr const char* kPlainEventInterfaces[] = { "DragEvent", "TextEvent", "CloseEvent",
    "ErrorEvent", "TrackEvent", "WheelEvent", "MessageEvent", "StorageEvent", "PopStateEvent",
    "MutationEvent", "AnimationEvent", "MutationEvents", "HashChangeEvent", "TransitionEvent",
    "BeforeUnloadEvent", "DeviceMotionEvent", "WebGLContextEvent", "PageTransitionEvent",
    "IDBVersionChangeEvent", "DeviceOrientationEvent" };

// Writes the string's characters in ASCII lower case (room for its length
// is there); false when one is past ASCII.
bool lowerASCII(const String* string, char* lowered)
{
    return visitUnits(string->bufferAccessData(), [lowered](auto units, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            char32_t unit = static_cast<char32_t>(units[i]);
            if (unit >= 0x80)
                return false;
            lowered[i] = static_cast<char>(toASCIILower(unit));
        }
        return true;
    });
}

// True when the lowered text is name in ASCII lower case.
bool equalsLowered(const char* lowered, size_t length, const char* name)
{
    for (size_t i = 0; i < length; ++i) {
        if (!name[i] || lowered[i] != toASCIILower(name[i]))
            return false;
    }
    return !name[length];
}

bool isDisabledFormControl(const Element& element)
{
    bool control = element.isHTMLInputElement() || element.isHTMLTextAreaElement()
        || element.isHTMLSelectElement() || element.isHTMLButtonElement();
    return control && element.getAttribute("disabled");
}

struct FocusRecord {
    uint64_t sequence;
    int32_t tabIndex;
    Element* element;
};

// Appends {counter, tab index, element} for every element below root, in
// tree order, that sequential navigation can stop at: an HTML element with a
// tab index of 0 or more that is neither a disabled form control nor one
// that refuses focus (selects, options), has a frame and a visible computed
// style, is not a link without href, and is not inert under a modal dialog.
void collectTabbableElements(Node* root, std::vector<FocusRecord>& records, uint64_t& counter)
{
    Document* document = root->isDocument() ? static_cast<Document*>(root) : root->document();
    for (Node* node = root->firstChild(); node; node = node->traverseNext(root)) {
        if (!node->isElement() || !node->isHTMLElement())
            continue;
        auto* element = static_cast<Element*>(node);
        int32_t tabIndex = element->tabIndex();
        if (tabIndex < 0 || isDisabledFormControl(*element) || !element->frame() || !element->isFocusable())
            continue;
        ComputedStyle* style = element->computedStyle();
        if (!style || style->visibility() != 0)
            continue;
        if (element->isHTMLAnchorElement()) {
            String* href = element->getAttribute("href");
            if (!href || !href->length())
                continue;
        }
        if (document && document->isInertForModalDialog(element))
            continue;
        records.push_back({ counter++, tabIndex, element });
    }
}

// Appends every dialog below root, in tree order, that is shown modally.
void collectModalDialogs(Node* root, CollectedArray<Element*>& dialogs)
{
    for (Node* node = root->firstChild(); node; node = node->traverseNext(root)) {
        if (node->isHTMLDialogElement() && static_cast<Element*>(node)->isModalDialog())
            dialogs.append(static_cast<Element*>(node));
    }
}

} // namespace

const CollectedArray<Element*>& Document::sequentialFocusOrder()
{
    layOutDocumentView(this);
    if (m_documentFlags & FocusOrderValid)
        return m_focusOrder;
    // The elements stay reachable from the tree while the records (in
    // malloc'd memory) point at them.
    std::vector<FocusRecord> records;
    uint64_t counter = 0;
    collectTabbableElements(this, records, counter);
    std::sort(records.begin(), records.end(), [](const FocusRecord& a, const FocusRecord& b) {
        uint32_t keyA = a.tabIndex ? static_cast<uint32_t>(a.tabIndex) : 0xffffffffu;
        uint32_t keyB = b.tabIndex ? static_cast<uint32_t>(b.tabIndex) : 0xffffffffu;
        return keyA != keyB ? keyA < keyB : a.sequence < b.sequence;
    });
    m_focusOrder.clear();
    m_focusOrder.append(nullptr);
    for (const FocusRecord& record : records)
        m_focusOrder.append(record.element);
    m_documentFlags |= FocusOrderValid;
    return m_focusOrder;
}

bool Document::isInertForModalDialog(Element* element)
{
    if (!(m_documentFlags & ModalDialogsValid)) {
        m_modalDialogs.clear();
        Element* html = nullptr;
        for (Node* child = firstChild(); child && !html; child = child->nextSibling()) {
            if (child->isHTMLHtmlElement())
                html = static_cast<Element*>(child);
        }
        // Without an html element there is nowhere to look: no dialogs.
        if (html)
            collectModalDialogs(html, m_modalDialogs);
        m_documentFlags |= ModalDialogsValid;
    }
    if (!m_modalDialogs.size())
        return false;
    for (size_t i = 0; i < m_modalDialogs.size(); ++i) {
        if (element && element->isDescendantOf(m_modalDialogs[i]))
            return false;
    }
    return true;
}

MouseEvent* Document::createClickEvent()
{
    MouseEventInit init;
    init.bubbles = true;
    init.cancelable = true;
    init.view = window();
    init.detail = 1;
    init.buttons = 1;
    return new MouseEvent(executionContext(), AtomicString::createAtomicString("click"), init);
}

Event* Document::createEvent(String* interfaceName)
{
    ExecutionContext* context = executionContext();
    // Libraries ask for "HTMLEvents" on every event they fire: the name is
    // lowered into a buffer on the stack, and one longer than every known
    // name or with a character past ASCII matches none. The buffer starts
    // cleared: the collector scans the stack, and stale words left there
    // would keep dead objects alive.
    char lowered[32] = {};
    size_t length = interfaceName ? interfaceName->length() : 0;
    if (!interfaceName || length >= sizeof(lowered) || !lowerASCII(interfaceName, lowered))
        throw new DOMException(context, DOMException::NotSupportedError);
    auto is = [&](const char* name) { return equalsLowered(lowered, length, name); };
    // HTMLEvents and SVGEvents are the legacy names of Event itself.
    if (is("event") || is("events") || is("htmlevents") || is("svgevents"))
        return new Event(context, nullptr);
    if (is("uievent") || is("uievents"))
        return new UIEvent(context, nullptr);
    if (is("focusevent"))
        return new FocusEvent(context, nullptr);
    if (is("mouseevent") || is("mouseevents"))
        return new MouseEvent(context, nullptr);
    if (is("keyboardevent")) {
        HostKeyEventData data = HostKeyEventData::fromKeyValue(0);
        return new KeyboardEvent(context, nullptr, KeyboardEventInit(data));
    }
    if (is("customevent"))
        return new CustomEvent(context, nullptr, CustomEventInit());
    if (is("touchevent"))
        return new TouchEvent(this);
    for (const char* name : kPlainEventInterfaces) {
        if (is(name)) {
            QUENDRIL_LOG_WARN("Unsupported %s is unsupported(%s)", name, kCreateEventSignature);
            return new Event(context, nullptr);
        }
    }
    throw new DOMException(context, DOMException::NotSupportedError);
}

} // namespace Quendril
