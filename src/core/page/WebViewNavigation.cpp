// Moving a web view's main browsing context to a new URL.
#include "core/page/FPSCounter.h"
#include "core/page/WebView.h"

#include "binding/VMInstanceHolder.h"
#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Location.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "core/render/Renderer.h"
#include "platform/logging/Logging.h"
#include "platform/memory/ClearStack.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Quendril {

namespace {

// A navigation waiting in the view's loop.
struct PostedNavigation {
    WebView* view;
    ResourceURL* url;
    ReferrerURL* referrer;
    int32_t action;
};

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

} // namespace

String* completeURLForLoad(String* text)
{
    std::string input = text ? text->toUTF8String() : std::string();
    if (startsWith(input, "http") || startsWith(input, "about") || startsWith(input, "data:"))
        return text;
    std::string path = startsWith(input, "file://") ? input.substr(7) : input;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return String::fromUTF8(std::string("file://") + resolved);
    if (input.size() >= 7 && strncasecmp(input.c_str(), "file://", 7) == 0)
        return text;
    return String::fromUTF8("file://" + input);
}

void WebView::loadURL(String* text)
{
    if (m_destroyed)
        return;
    auto* url = new ResourceURL(completeURLForLoad(text));
    auto* referrer = new ReferrerURL(String::fromUTF8(""));
    navigateCrossDocument(url, HistoryPush, referrer);
}

void WebView::postNavigate(ResourceURL* url, HistoryManagerAction action, ReferrerURL* referrer)
{
    if (m_destroyed)
        return;
    auto* record = static_cast<PostedNavigation*>(GC_MALLOC(sizeof(PostedNavigation)));
    *record = PostedNavigation { this, url, referrer, action };
    messageLoop()->addIdler(nullptr, &WebView::runPostedNavigation, record);
}

void WebView::runPostedNavigation(MessageLoopTask*, void* data)
{
    auto* record = static_cast<PostedNavigation*>(data);
    if (record->view->m_destroyed)
        return;
    record->view->navigate(
        record->url, static_cast<HistoryManagerAction>(record->action), record->referrer);
}

void WebView::navigate(ResourceURL* url, HistoryManagerAction action, ReferrerURL* referrer)
{
    if (m_destroyed)
        return;
    // A traversal stays in the document only when nothing but the fragment
    // differs; a different query is another document. It is compared with
    // the document shown now: traversals queued one after another each see
    // the document the previous one left, not the one shown when they were
    // asked for (which is what their referrer holds).
    Document* document = m_mainContext ? m_mainContext->document() : nullptr;
    if (action == HistoryTraverse && document && document->url()
        && urlTextWithoutFragment(url) == urlTextWithoutFragment(document->url())) {
        navigateSameDocument(url, action, referrer);
        return;
    }
    navigateCrossDocument(url, action, referrer);
}

void WebView::navigateCrossDocument(
    ResourceURL* url, HistoryManagerAction action, ReferrerURL* referrer)
{
    if (m_destroyed)
        return;
    clearBlobURLs();
    clearPaintedImageURLs();
    m_navigationStart = currentTimeInMilliseconds();
    forgetPaintedState();
    // The frame-rate number's font came from the old document's selector.
    m_fpsCounter->forgetFont();
    clearAnimationControllers();
    m_mouseCaptures.clear();
    m_dragScrollTargets.clear();
    m_activeDragStates.clear();
    // The old page ends: its queued jobs never run.
    if (m_mainContext)
        m_mainContext->reset();
    releaseRootStackingContext();
    m_renderer->hideSoftwareKeyboardIfPossible();
    // The host's hide handler may have ended the view (or asked for its end
    // while a rendering or another host callback runs): nothing is loaded
    // into it any more.
    if (m_destroyed || m_destroyRequested)
        return;
    m_mainContext = BrowsingContext::create(this);
    releaseVMInstance();
    clearPaintedImageURLs();
    resetRenderingState();
    clearStack();
    ensureVMInstance();
    startLogPage();
    m_mainContext->loadURL(url, action, referrer);
    if (Window* window = m_mainContext->window())
        installJavaScriptInterfaces(window->bindingInstance());
    notifyPageEvent(OnPageStarted, url->urlString());
}

void WebView::navigateSameDocument(ResourceURL* url, HistoryManagerAction, ReferrerURL*)
{
    Document* document = m_mainContext ? m_mainContext->document() : nullptr;
    if (!document)
        return;
    if (Window* window = m_mainContext->window())
        window->navigateWithinDocument(url);
    else
        document->setURL(url);
}

} // namespace Quendril
