#include "core/dom/Document.h"

#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/modules/profiling/CurrentTime.h"
#include "core/page/Window.h"
#include "core/util/String.h"
#include "platform/loader/ResourceLoader.h"
#include "platform/loader/ResourceURL.h"

namespace Quendril {

Document::Document(Window* window, ResourceURL* url)
    : m_window(window)
    , m_url(url)
    , m_executionContext(new ExecutionContext(window, url, nullptr, this))
    , m_resourceLoader(new ResourceLoader(this))
{
}

BrowsingContext* Document::browsingContext() const { return m_window->browsingContext(); }

String* Document::URL() const { return m_url->urlString(); }

void Document::setURL(ResourceURL* url)
{
    m_url = url;
    m_executionContext->setURL(url);
}

void Document::startLoading(ResourceURL*) { m_loadStarted = currentTimeInMilliseconds(); }

void Document::setReadyState(ReadyState state)
{
    if (state == m_readyState)
        return;
    m_readyState = state;
    dispatchEventByUA(this, new Event(m_executionContext, String::fromASCII("readystatechange")), false);
}

} // namespace Quendril
