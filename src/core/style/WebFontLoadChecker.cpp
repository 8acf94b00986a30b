/*
 * Reacts to the end of a web font download by making the document that asked for it restyle and
 * lay out again. Success and failure share invalidate; success then also reports the loaded font
 * to the document's font faces.
 */
#include "core/style/WebFontLoadChecker.h"

#include "core/dom/Document.h"
#include "core/loader/FontResource.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/BrowsingContext.h"
#include "core/style/DocumentFontFaces.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

Document* WebFontLoadChecker::documentOf(Resource* resource) const
{
    // The document whose loader made the font's resource.
    Resource* font = m_resource ? static_cast<Resource*>(m_resource) : resource;
    // m_resource wins over the argument when it is set. Without a font or a loader the result is
    // null, and the callers then leave the document work out.
    return font && font->loader() ? font->loader()->document() : nullptr;
}

void WebFontLoadChecker::invalidate(Resource* resource)
{
    Document* document = documentOf(resource);
    if (!document)
        return;
    if (BrowsingContext* context = document->browsingContext())
        context->setNeedsForcedStyleRecalc();
    if (FontSelector* selector = document->fontSelector())
        selector->purgeFamily(FontSelector::foldFamily(m_family));
    document->fontFaces()->fontsChanged();
    document->setNeedsLayout();
}

void WebFontLoadChecker::didLoadFinished(Resource* resource)
{
    invalidate(resource);
    QUENDRIL_LOG_INFO("WebFont %s is downloaded", m_family ? m_family->toUTF8String().c_str() : "");
    if (Document* document = documentOf(resource))
        document->fontFaces()->didLoadWebFont();
}

void WebFontLoadChecker::didLoadFailed(Resource* resource)
{
    // A failure changes the fonts too, so styles and layout are renewed here as well, but
    // didLoadWebFont is not called.
    invalidate(resource);
    QUENDRIL_LOG_INFO("WebFont %s is failed to load..", m_family ? m_family->toUTF8String().c_str() : "");
}

} // namespace Quendril
