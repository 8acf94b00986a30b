// A document: the root of a node tree, with its flag word, its execution
// context and resource loader (made by the constructor), its window and the
// load bookkeeping the loader reads. Style and the document services join
// it as the engine grows.
#pragma once

#include "core/dom/Node.h"

#include <cstdint>

namespace Quendril {

class FontSelector;

class BrowsingContext;
class ExecutionContext;
class ResourceLoader;
class ResourceURL;
class ScriptBindingInstance;
class SecurityOrigin;
class String;
class Window;

class Document : public Node {
public:
    enum DocumentFlag : uint32_t {
        ParserActive = 1u << 0,
        BrokenImageCached = 1u << 1,
        RenderedInView = 1u << 3,
        DesignMode = 1u << 4,
        // Set once, when the load event has been scheduled.
        Loaded = 1u << 9,
    };
    enum ReadyState : int32_t {
        ReadyStateLoading = 0,
        ReadyStateInteractive = 1,
        ReadyStateComplete = 2,
    };
    static constexpr unsigned visibilityStateShift = 7;

    // instance: the window's binding instance (null until the bindings make
    // one); the document is its own owner document and is connected.
    Document(Window*, ResourceURL*, ScriptBindingInstance* = nullptr);

    QUENDRIL_WRAPPER_OF(Document)
    NodeType nodeType() const override { return DocumentNode; }
    String* nodeName() const override;
    Node* cloneNodeShallow() const override;
    ExecutionContext* executionContext() const override { return m_executionContext; }

    Window* window() const { return m_window; }
    BrowsingContext* browsingContext() const;
    ResourceURL* url() const { return m_url; }
    // The document URL's text.
    String* URL() const;
    void setURL(ResourceURL*);

    SecurityOrigin* securityOrigin() const;

    uint32_t documentFlags() const { return m_documentFlags; }
    bool isRenderedInView() const { return m_documentFlags & RenderedInView; }
    void setRenderedInView(bool rendered)
    {
        m_documentFlags
            = rendered ? (m_documentFlags | RenderedInView) : (m_documentFlags & ~RenderedInView);
    }

    Element* documentElement() const;
    Element* body() const;
    // The focused element, else the body.
    Element* activeElement() const;
    void setFocusedElement(Element* element) { m_focusedElement = element; }
    // Told before a node leaves the tree (node iterators follow it later).
    void nodeWillBeRemoved(Node*) { }
    // Child changes of a node that asked to relayout or repaint the root.
    void markRootFrameForLayout();
    void markRootFrameForRepaint();
    uint64_t domTreeVersion() const { return m_domTreeVersion; }
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;

    ResourceLoader* resourceLoader() const { return m_resourceLoader; }
    ReadyState readyState() const { return m_readyState; }
    // Stores the state and dispatches "readystatechange" when it changes.
    void setReadyState(ReadyState);
    bool isLoaded() const { return m_documentFlags & Loaded; }
    void markLoaded() { m_documentFlags |= Loaded; }

    // Starts loading the document (nothing to fetch for an empty document).
    void startLoading(ResourceURL* referrer);
    // When loading began, in milliseconds (0 before).
    uint64_t documentLoadStarted() const { return m_loadStarted; }
    // Visibility: 0 hidden, 1 visible, 2 prerender, 3 unloaded.
    int visibilityState() const { return (m_documentFlags >> visibilityStateShift) & 3; }
    void setVisibilityState(int state)
    {
        m_documentFlags = (m_documentFlags & ~(3u << visibilityStateShift))
            | (static_cast<uint32_t>(state & 3) << visibilityStateShift);
    }
    void onIdle() { }
    void runUnload() { }
    // The document's font selector over its view's system fonts, made on
    // first use; null for a document without a view.
    FontSelector* fontSelector();

private:
    uint32_t m_documentFlags;
    ExecutionContext* m_executionContext;
    ResourceLoader* m_resourceLoader;
    Window* m_window;
    ResourceURL* m_url;
    Element* m_focusedElement { nullptr };
    uint64_t m_domTreeVersion { 0 };
    uint64_t m_loadStarted { 0 };
    ReadyState m_readyState { ReadyStateLoading };
    FontSelector* m_fontSelector { nullptr };
};

class HTMLDocument final : public Document {
public:
    HTMLDocument(Window*, ResourceURL*, ScriptBindingInstance* = nullptr);

    QUENDRIL_WRAPPER_OF(HTMLDocument)
    Node* cloneNodeShallow() const override;
};

} // namespace Quendril
