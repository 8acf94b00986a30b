// The window of one document in a browsing context: an event target that
// holds its document, its size in CSS pixels and its performance record.
// In a view with a script VM it owns the binding instance of its context,
// whose global object carries the window's members; scripts see the window
// through its proxy, which checks every access from another window.
#pragma once

#include "core/dom/EventTarget.h"

#include <cstdint>

namespace Kestrone {
class ExecutionStateRef;
}

namespace Quendril {

class BrowsingContext;
class Document;
class GlobalScope;
class Performance;
class ResourceURL;
class ScriptBindingWindowInstance;
class WindowProxy;

class Window : public EventTarget {
public:
    Window(BrowsingContext*, ResourceURL* url);

    bool isWindow() const override { return true; }
    // The window's wrapper is its global object: it is its own holder.
    bool isOwnHolder() const override { return true; }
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
    // Whether the document lets scripts compile text (timer handlers given
    // as text): no content security policy is enforced yet, so always.
    bool allowsEval() const { return true; }
    Document* document() const { return m_document; }
    // The viewport in whole CSS pixels ("resize" and media queries later).
    void resize(int32_t width, int32_t height);
    int32_t innerWidth() const { return m_width; }
    int32_t innerHeight() const { return m_height; }
    // Made on first use and kept.
    Performance* performance();
    // Set once the window's page document has run the built-in polyfill.
    bool builtinPolyfillLoaded() const { return m_builtinPolyfillLoaded; }
    void setBuiltinPolyfillLoaded() { m_builtinPolyfillLoaded = true; }

private:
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
    Performance* m_performance { nullptr };
    int32_t m_width { 0 };
    int32_t m_height { 0 };
};

} // namespace Quendril
