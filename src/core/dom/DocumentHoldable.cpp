/*
 * Walks from a document to its window, web view and engine, each lookup building on the previous
 * one so that null carries through.
 */
#include "core/dom/DocumentHoldable.h"

#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"

namespace Quendril {

Window* DocumentHoldable::windowOf(Document* document)
{
    return document ? document->window() : nullptr;
}

WebView* DocumentHoldable::webViewOf(Document* document)
{
    Window* owner = windowOf(document);
    // A window without a browsing context also gives null.
    return owner && owner->browsingContext() ? owner->browsingContext()->webView() : nullptr;
}

Quendril* DocumentHoldable::quendrilOf(Document* document)
{
    WebView* view = webViewOf(document);
    return view ? view->engine() : nullptr;
}

} // namespace Quendril
