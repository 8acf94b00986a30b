// Mixin of objects bound to one document (every node and several
// document-bound objects): the document, and the window, web view and engine
// instance reached through it.
#pragma once

namespace Quendril {

class Document;
class Quendril;
class WebView;
class Window;

class DocumentHoldable {
public:
    explicit DocumentHoldable(Document* document)
        : m_document(document)
    {
    }

    Document* document() const { return m_document; }
    // Null when the document has no window (or the window no view).
    Window* window() const { return windowOf(m_document); }
    WebView* webView() const { return webViewOf(m_document); }
    Quendril* quendril() const { return quendrilOf(m_document); }

    // The same through a document (null gives null), for objects that reach
    // their document otherwise (nodes).
    static Window* windowOf(Document*);
    static WebView* webViewOf(Document*);
    static Quendril* quendrilOf(Document*);

protected:
    Document* m_document;
};

} // namespace Quendril
