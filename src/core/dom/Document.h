// A document: its URL, its window and browsing context, its execution
// context and resource loader, and the load bookkeeping the loader reads.
// The tree, style and the rest of the DOM join it as they arrive.
#pragma once

#include "core/dom/EventTarget.h"

#include <cstdint>

namespace Quendril {

class BrowsingContext;
class ExecutionContext;
class ResourceLoader;
class ResourceURL;
class String;
class Window;

class Document : public EventTarget {
public:
    enum ReadyState : int32_t {
        ReadyStateLoading = 0,
        ReadyStateInteractive = 1,
        ReadyStateComplete = 2,
    };

    Document(Window* window, ResourceURL* url);

    Window* window() const { return m_window; }
    BrowsingContext* browsingContext() const;
    ExecutionContext* executionContext() const { return m_executionContext; }
    ResourceLoader* resourceLoader() const { return m_resourceLoader; }
    ResourceURL* url() const { return m_url; }
    // The document URL's text.
    String* URL() const;
    void setURL(ResourceURL* url);
    // Starts loading the document (nothing to fetch for an empty document).
    void startLoading(ResourceURL* referrer);
    // When loading began, in milliseconds (0 before).
    uint64_t documentLoadStarted() const { return m_loadStarted; }
    // Visibility: 0 hidden, 1 visible.
    int visibilityState() const { return m_visibilityState; }
    void setVisibilityState(int state) { m_visibilityState = state; }
    void onIdle() { }
    void runUnload() { }

    ReadyState readyState() const { return m_readyState; }
    // Stores the state and dispatches "readystatechange" when it changes.
    void setReadyState(ReadyState);
    // Set once, when the load event has been scheduled.
    bool isLoaded() const { return m_loaded; }
    void markLoaded() { m_loaded = true; }
    // Whether the document renders (and so runs its load sequence to the
    // end); also gates the marking of dirty style.
    bool renderingFlag() const { return m_renderingFlag; }
    void setRenderingFlag(bool value) { m_renderingFlag = value; }

private:
    Window* m_window;
    ResourceURL* m_url;
    ExecutionContext* m_executionContext;
    ResourceLoader* m_resourceLoader;
    uint64_t m_loadStarted { 0 };
    int m_visibilityState { 1 };
    ReadyState m_readyState { ReadyStateLoading };
    bool m_loaded { false };
    bool m_renderingFlag { true };
};

} // namespace Quendril
