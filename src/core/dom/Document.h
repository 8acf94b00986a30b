// A document: for now only its URL, its window and its browsing context.
// The tree, style, loading and events join it as the DOM grows.
#pragma once

#include "core/util/Collected.h"

#include <cstdint>

namespace Quendril {

class BrowsingContext;
class ResourceURL;
class String;
class Window;

class Document : public Collected {
public:
    Document(Window* window, ResourceURL* url);

    Window* window() const { return m_window; }
    BrowsingContext* browsingContext() const;
    ResourceURL* url() const { return m_url; }
    // The document URL's text.
    String* URL() const;
    void setURL(ResourceURL* url) { m_url = url; }
    // Starts loading the document (nothing to fetch for an empty document).
    void startLoading(ResourceURL* referrer);
    // When loading began, in milliseconds (0 before).
    uint64_t documentLoadStarted() const { return m_loadStarted; }
    // Visibility: 0 hidden, 1 visible.
    int visibilityState() const { return m_visibilityState; }
    void setVisibilityState(int state) { m_visibilityState = state; }
    void onIdle() { }
    void runUnload() { }

private:
    Window* m_window;
    ResourceURL* m_url;
    uint64_t m_loadStarted { 0 };
    int m_visibilityState { 1 };
};

} // namespace Quendril
