#include "core/dom/DocumentHoldable.h"

#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"

namespace Quendril {

Window* DocumentHoldable::window() const { return m_document ? m_document->window() : nullptr; }

WebView* DocumentHoldable::webView() const
{
    Window* owner = window();
    return owner && owner->browsingContext() ? owner->browsingContext()->webView() : nullptr;
}

Quendril* DocumentHoldable::quendril() const
{
    WebView* view = webView();
    return view ? view->engine() : nullptr;
}

} // namespace Quendril
