#include "core/dom/Document.h"

#include "core/modules/profiling/CurrentTime.h"
#include "core/page/Window.h"
#include "platform/loader/ResourceURL.h"

namespace Quendril {

Document::Document(Window* window, ResourceURL* url)
    : m_window(window)
    , m_url(url)
{
}

BrowsingContext* Document::browsingContext() const { return m_window->browsingContext(); }

String* Document::URL() const { return m_url->urlString(); }

void Document::startLoading(ResourceURL*) { m_loadStarted = currentTimeInMilliseconds(); }

} // namespace Quendril
