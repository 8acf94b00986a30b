// The document's font selector: the per-document caches over the view's
// platform font selector and cache.
#include "core/dom/Document.h"

#include "core/page/BrowsingContext.h"
#include "core/style/DocumentFontFaces.h"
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
    m_fontSelector->setWebFontSource(fontFaces());
    return m_fontSelector;
}

DocumentFontFaces* Document::fontFaces()
{
    if (!m_fontFaces)
        m_fontFaces = new DocumentFontFaces(this);
    return m_fontFaces;
}

} // namespace Quendril
