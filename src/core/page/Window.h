// The window of one document in a browsing context: an event target that
// holds its document, its size in CSS pixels and its performance record.
// In a view with a script VM it owns the binding instance of its context,
// whose global object carries the window's members; scripts see the window
// through its proxy, which checks every access from another window.
#pragma once

#include "core/dom/EventTarget.h"
#include "core/dom/ScrollOptions.h"
#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {
class ContextRef;
class ExecutionStateRef;
class ValueRef;
}

namespace Quendril {

class BrowsingContext;
class Crypto;
class CustomElementRegistry;
class History;
class Location;
class Navigator;
class Screen;
class Storage;
class DragScrollState;
class Event;
class Document;
class Element;
class GlobalScope;
class MediaQueryList;
class MediaQueryListRegistry;
class Performance;
class ResourceURL;
class ScriptBindingWindowInstance;
class String;
class WindowProxy;
class ComputedStyleCSSStyleDeclaration;

// The registrant's hold on a cleanup callback of a window (below): data
// null takes the callback back.
struct WindowCleanupGuard : Collected {
    void* data;
};

class Window : public EventTargetWithListenerMap {
public:
    Window(BrowsingContext*, ResourceURL* url);

    bool isWindow() const override { return true; }
    // The context's global object leads back here through its extra data;
    // the window's wrapper is then the object of its proxy.
    void initScriptWrappable(ScriptBindingInstance*, ScriptWrappable* holder) override;
    void postInitScriptWrappable(ScriptBindingInstance*) override;
    WindowProxy* proxy() const { return m_proxy; }
    // May the calling script's window reach this one? False without a calling
    // window; a refusal throws SecurityError (a native DOMException).
    static bool checkWindowAccess(Kestrone::ExecutionStateRef*, Window* target);
    ScriptBindingInstance* scriptBindingInstance() override;
    // Null in a view without a script VM.
    ScriptBindingWindowInstance* bindingInstance() const { return m_bindingInstance; }
    ExecutionContext* executionContext() const override;

    BrowsingContext* browsingContext() const { return m_context; }
    // The scope that owns the timers, animation frames and microtasks of
    // the window's scripts.
    GlobalScope* globalScope() const { return m_globalScope; }
    // Whether the document's content security policy lets scripts compile
    // text (timer handlers given as text); a refusal is reported.
    bool allowsEval() const;
    Document* document() const { return m_document; }
    // The custom element registry, made on first request.
    CustomElementRegistry* customElements();
    CustomElementRegistry* customElementsIfExists() const { return m_customElements; }
    // The viewport in whole CSS pixels. The media queries of the
    // document's resolvers are evaluated again (a change rebuilds the rule
    // sets; otherwise the styles that read the viewport are recomputed), a
    // new size fires "resize" at the window (queued in an inline frame),
    // and the matchMedia lists report their changes.
    void resize(int32_t width, int32_t height);
    // A list for the query text, kept in the window's registry (which
    // re-evaluates it on resize); null without a document.
    MediaQueryList* matchMedia(String* query);
    int32_t innerWidth() const { return m_width; }
    // Hands {the origin of the document's URL, message} to the host's alert
    // handler, from an idle task; nothing without a handler.
    void alert(String* message);
    // Not supported: a warning in the log.
    static void focus();
    static void blur();
    // The browsing context's name (the empty string without a context).
    String* name() const;
    void setName(String*);
    int32_t innerHeight() const { return m_height; }

    // ---- Scrolling (WindowScrolling.cpp) ----------------------------------------
    // The document frame's scroll offset in CSS pixels (0 without one);
    // with layoutFirst the view lays out first unless it is rendering.
    double scrollX(bool layoutFirst = true) const;
    double scrollY(bool layoutFirst = true) const;
    // The document frame's content extent in layout units, its scrollable
    // overflow brought up to date: the overflow where the content reaches
    // past the viewport on that axis, else the frame's size less its
    // borders; 0 without a frame.
    LayoutUnit viewportContentWidth(bool layoutFirst = true) const;
    LayoutUnit viewportContentHeight(bool layoutFirst = true) const;
    // Scrolls the document to the offsets (a missing one keeps the current
    // offset), in steps of 1/64 pixel and clamped to what the content
    // allows. A change asks for a rendering and fires "scroll" at the
    // window (queued in an inline frame); true when the offset changed.
    bool scrollTo(const ScrollToOptions&);
    bool scrollTo(double x, double y);
    // scrollTo (scrollX + x, scrollY + y); a sum that is NaN scrolls to 0.
    bool scrollBy(double x, double y);
    // scrollBy with the record's offsets; an absent one counts as 0.
    bool scrollBy(const ScrollToOptions&);
    // The viewport's drag-scroll and scroll-bar state (WindowScrolling.cpp).
    DragScrollState* dragScrollState() const { return m_dragScrollState; }
    // A drag of the pointer anywhere in the page scrolls the viewport.
    bool handleDefaultEvent(Event*) override;
    void handleScrollGesture(void* gesture, int kind) override;
    // Made on first use and kept.
    Performance* performance();
    // The browser objects, each made on first use and kept with the window.
    History* history();
    Location* location();
    Navigator* navigator();
    Screen* screen();
    Crypto* crypto();
    // A new Storage on every call over the area the view's local or session
    // namespace keeps for the document's origin; null without a view or
    // document.
    Storage* localStorage();
    Storage* sessionStorage();
    // The page ends: geolocation requests still waiting are dropped.
    void endGeolocation();

    // ---- Page end -----------------------------------------------------------------
    // Work that must end with the page, registered by what started it: the
    // function runs (with the guard's data) when the window drops its state,
    // in the order registered, unless the registrant cleared the guard's
    // data first to take it back.
    using CleanupFunction = void (*)(void* data);
    WindowCleanupGuard* addCleanupCallback(CleanupFunction, void* data);
    // The page ends (its context is reset for a navigation, the frame's
    // removal or the view's end): the document's inline frames drop their
    // contexts, the cleanup callbacks run, the window's own listeners go
    // (they do not hear the unload step), geolocation ends, the document
    // runs its unload step and the script context its page end. Nothing
    // is scheduled for the window afterwards.
    void dropState();
    bool pageEnded() const { return m_pageEnded; }
    // The view's device pixel ratio (1 without a view).
    double devicePixelRatio() const;
    // The frame tree as scripts see it: the window itself; the windows of
    // the document's inline frames that show a document, in tree order;
    // the parent's and the top context's window (the window itself at the
    // top); the inline frame that shows this window.
    Window* frames() { return this; }
    // getComputedStyle: a new computed declaration of the element, or of the
    // pseudo-element the second argument names.
    ComputedStyleCSSStyleDeclaration* getComputedStyle(Element*, String* pseudoElement = nullptr);
    uint32_t length() const;
    Window* frameAt(uint32_t index) const;
    Window* parent();
    Window* top();
    Element* frameElement() const;
    // Posts a copy of message (a structured clone made in the sender's
    // context) to this window: a "message" event with the sender's origin
    // and window arrives from an idle callback, unless this window has left
    // its browsing context by then or its document is not of the target
    // origin: "*" is any origin, "/" the sender's own, any other text the
    // origin of that absolute URL (else SyntaxError). A value that cannot
    // be cloned throws DataCloneError. Both errors name postMessage.
    void postMessage(Window* source, Kestrone::ContextRef* senderContext, Kestrone::ValueRef* message,
        String* targetOrigin, Kestrone::ValueRef** transfer, size_t transferCount);
    // ---- Same-document navigation (WindowNavigation.cpp) ----------------------
    // The element a fragment names: the one with that id, else the first
    // anchor with that name; it takes the :target state from the previous
    // target. Null (and no target) when nothing matches.
    Element* setTargetElementFromFragment(String* fragment);
    Element* targetElement() const { return m_targetElement; }
    // The target of the fragment, scrolled into view aligned to the top.
    void scrollToFragment(String* fragment);
    // Makes url the document's URL and scrolls to its fragment's element;
    // a changed fragment queues "hashchange", and with a current history
    // entry "popstate" with that entry's state is queued too.
    void navigateWithinDocument(ResourceURL* url);
    // Set once the window's page document has run the built-in polyfill.
    bool builtinPolyfillLoaded() const { return m_builtinPolyfillLoaded; }
    void setBuiltinPolyfillLoaded() { m_builtinPolyfillLoaded = true; }

private:
    Storage* storageIn(bool local);

    BrowsingContext* m_context;
    // Before the binding instance, whose timer functions it serves.
    GlobalScope* m_globalScope;
    // Made while the binding instance installs the globals, so declared
    // before it.
    WindowProxy* m_proxy { nullptr };
    ScriptBindingWindowInstance* m_bindingInstance;
    // Before the document, which sets it while the window is being made.
    bool m_builtinPolyfillLoaded { false };
    Document* m_document;
    CustomElementRegistry* m_customElements { nullptr };
    Performance* m_performance { nullptr };
    History* m_history { nullptr };
    Location* m_location { nullptr };
    Navigator* m_navigator { nullptr };
    Screen* m_screen { nullptr };
    Crypto* m_crypto { nullptr };
    MediaQueryListRegistry* m_mediaQueryLists { nullptr };
    Element* m_targetElement { nullptr };
    struct CleanupEntry {
        WindowCleanupGuard* guard;
        CleanupFunction function;
    };
    GCVector<CleanupEntry> m_cleanupCallbacks;
    bool m_pageEnded { false };
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    DragScrollState* m_dragScrollState;
};

} // namespace Quendril
