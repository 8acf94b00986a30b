// What scripts hold in place of a window: the engine's global-object proxy in
// front of the window's global object. Every property access through it
// passes windowProxyAccessCheck: a window of another origin sees only
// "location" (read and write) and a few read-only members ("window",
// "closed", "frames", "length", "opener", "parent", "self", "top",
// "postMessage", "blur", "close", "focus", "picker"); anything else throws
// SecurityError. Array indexes name the window's child frames.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class HTMLIFrameElement;
class Window;

class WindowProxy final : public ScriptWrappable {
public:
    explicit WindowProxy(Window*);

    void initScriptWrappable(ScriptBindingInstance*, ScriptWrappable* holder) override;
    ScriptBindingInstance* scriptBindingInstance() override;

    Window* window() const { return m_window; }
    // Points the proxy at a window (a frame's new document keeps its proxy):
    // the proxy object's target becomes that window's global object and it
    // becomes the this value of the window's scripts.
    void setWindow(Window*);

private:
    Window* m_window;
};

// What ties an iframe to the proxy of the windows its frame shows: made at
// the frame's first navigation, it keeps the proxy the frame's first window
// made and hands it to each later window of the frame, so the page's
// references to the frame's window stay one object.
struct WindowProxyRecord : Collected {
    explicit WindowProxyRecord(HTMLIFrameElement* element)
        : element(element)
    {
    }

    HTMLIFrameElement* element;
    WindowProxy* proxy { nullptr };
};

} // namespace Quendril
