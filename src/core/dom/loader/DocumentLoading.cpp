// The document's side of loading: the start of a load, the end of parsing
// and DOMContentLoaded with the host's page-parsed notice.
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/loader/HTMLDocumentBuilder.h"
#include "core/modules/performance/Performance.h"
#include "core/modules/profiling/CurrentTime.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/util/Logging.h"
#include "core/util/String.h"
#include "platform/loader/ResourceLoader.h"
#include "platform/loader/ResourceURL.h"

#include <string>

namespace Quendril {

namespace {

// Takes a document from the start of its load to DOMContentLoaded, reporting progress to the
// resource loader. Loading makes a builder, the end of parsing drops it, and the last step fires
// the event and tells the host. Progress states and the host notice are reserved for a document
// whose browsing context has no parent; one without a context counts as not top level.
bool isTopLevel(Document* document)
{
    BrowsingContext* context = document->browsingContext();
    return context && !context->parent();
}

} // namespace

// The referrer is passed on only when it reports itself a ReferrerURL, which the static_cast
// relies on; null or another kind becomes null.
void Document::startLoading(ResourceURL* referrer)
{
    m_loadStarted = currentTimeInMilliseconds();
    m_resourceLoader->markDocumentLoadStarted();
    m_builder = new HTMLDocumentBuilder(this);
    ReferrerURL* referrerURL = referrer && referrer->isReferrerURL() ? static_cast<ReferrerURL*>(referrer) : nullptr;
    m_builder->build(m_executionContext->url(), referrerURL);
}

void Document::finishParsing()
{
    if (isTopLevel(this))
        m_resourceLoader->setProgressState(ResourceLoader::ProgressParsed);
    m_builder = nullptr;
}

void Document::notifyDomContentLoaded()
{
    // Guards the count and the event against a second call. The flag is set before dispatch, so a
    // listener that leads back here does not fire it again; the top-level part below runs on each
    // call.
    if (!m_domContentLoadedFired) {
        m_resourceLoader->decreasePendingResourceCount();
        m_domContentLoadedFired = true;
        auto* event = new Event(m_executionContext, String::fromASCII("DOMContentLoaded"), EventInit(true, true));
        Window* window = m_window;
        if (window && window->document() == this) {
            // The two time stamps enclose the dispatch, so their difference covers the listeners'
            // run time.
            PerformanceResourceTiming* timing = window->performance()->timing();
            timing->setDOMContentLoadedStart(static_cast<double>(currentTimeInMilliseconds()));
            dispatchEventByUA(event);
            timing->setDOMContentLoadedEnd(static_cast<double>(currentTimeInMilliseconds()));
            QUENDRIL_LOG_INFO("Document::notifyDomContentLoaded");
            if (compatibilityMode() != NoQuirksMode) {
                std::string url = URL()->toUTF8String();
                // Cuts by bytes: a 200-byte URL is logged as 128 bytes and three dots.
                if (url.size() > 128)
                    url = url.substr(0, 128) + "...";
                QUENDRIL_LOG_INFO("No doctype is found or quirks mode is given in %s", url.c_str());
                QUENDRIL_LOG_INFO("Please make sure the document starts with \"<!DOCTYPE html>\"");
                QUENDRIL_LOG_INFO("Quirks mode is not supported.");
                QUENDRIL_LOG_INFO("Processing the document in no-quirks mode.");
            }
        } else {
            dispatchEventByUA(this, event, true);
        }
    }
    if (isTopLevel(this)) {
        m_resourceLoader->setProgressState(ResourceLoader::ProgressDone);
        if (WebView* view = browsingContext()->webView())
            view->notifyPageEvent(OnPageParsed, URL());
    }
}

} // namespace Quendril
