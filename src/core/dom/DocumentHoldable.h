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
    Window* window() const;
    WebView* webView() const;
    Quendril* quendril() const;

protected:
    Document* m_document;
};

} // namespace Quendril
