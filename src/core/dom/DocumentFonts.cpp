// The document's font selector: the per-document caches over the view's
// platform font selector and cache.
#include "core/dom/Document.h"

#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "platform/canvas/font/FontSelector.h"

namespace Quendril {

FontSelector* Document::fontSelector()
{
    if (m_fontSelector)
        return m_fontSelector;
    BrowsingContext* context = browsingContext();
    WebView* view = context ? context->webView() : nullptr;
    if (!view || !view->platformFontSelector())
        return nullptr;
    m_fontSelector = new FontSelector(view->platformFontSelector(), view->platformFontCache());
    return m_fontSelector;
}

} // namespace Quendril
