/*
 * Carries out the view's operations by passing each to the one container it wraps. Every call
 * fetches that container through the same check, so using a view that has none ends the process
 * instead of following a null pointer. Page and error handlers are wrapped on the way in so that
 * the host sees its view, while the other callbacks go through unchanged. Nothing may be called
 * after Destroy, which deletes the object.
 */
#include "public/delegate/WebViewImpl.h"

#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

namespace VexaDelegate {

// The result is never null, so callers use it without a test. The check is a plain condition and
// stays in builds without debug assertions. It logs before it aborts, which leaves a trace of the
// cause.
WebContainer* WebViewImpl::FetchWebContainer()
{
    if (!m_container) {
        Quendril::logWithLocation(Quendril::LogPriorityError, "WebViewImpl.cpp", "FetchWebContainer", __LINE__,
            "RELEASE_ASSERT");
        abort();
    }
    return m_container;
}

// Deletes the object itself, so it must have been made with new, and the caller must not touch it
// afterwards. The container goes first because the wrapped handlers hold a pointer to this view.
// WebViewFlutter overrides this and does not call it, so a step added here has to be added there
// too.
void WebViewImpl::Destroy()
{
    FetchWebContainer()->Destroy();
    m_container = nullptr;
    delete this;
}

Settings* WebViewImpl::GetSettings() { return FetchWebContainer()->GetSettings(); }
void WebViewImpl::LoadURL(const std::string& url) { FetchWebContainer()->LoadURL(url); }
std::string WebViewImpl::GetURL() { return FetchWebContainer()->GetURL(); }
void WebViewImpl::LoadData(const std::string& html) { FetchWebContainer()->LoadData(html); }
void WebViewImpl::Reload() { FetchWebContainer()->Reload(); }
void WebViewImpl::StopLoading() { FetchWebContainer()->StopLoading(); }
void WebViewImpl::GoBack() { FetchWebContainer()->GoBack(); }
void WebViewImpl::GoForward() { FetchWebContainer()->GoForward(); }
bool WebViewImpl::CanGoBack() { return FetchWebContainer()->CanGoBack(); }
bool WebViewImpl::CanGoForward() { return FetchWebContainer()->CanGoForward(); }
void WebViewImpl::Pause() { FetchWebContainer()->Pause(); }
void WebViewImpl::Resume() { FetchWebContainer()->Resume(); }

void WebViewImpl::AddJavaScriptInterface(const std::string& objectName, const std::string& methodName,
    std::function<std::string(const std::string&)> callback)
{
    FetchWebContainer()->AddJavaScriptInterface(objectName, methodName, callback);
}

// Returns the script's result directly; the overload below passes it to the callback.
std::string WebViewImpl::EvaluateJavaScript(const std::string& script)
{
    return FetchWebContainer()->EvaluateJavaScript(script);
}

void WebViewImpl::EvaluateJavaScript(const std::string& script, std::function<void(const std::string&)> callback)
{
    FetchWebContainer()->EvaluateJavaScript(script, callback);
}

void WebViewImpl::ClearHistory() { FetchWebContainer()->ClearHistory(); }
// Ownership goes straight on to the container, and the view keeps no pointer to free.
void WebViewImpl::SetSettings(const Settings* settings) { FetchWebContainer()->SetSettings(settings); }

void WebViewImpl::RemoveJavascriptInterface(const std::string& objectName, const std::string& methodName)
{
    FetchWebContainer()->RemoveJavascriptInterface(objectName, methodName);
}

void WebViewImpl::ClearCache() { FetchWebContainer()->ClearCache(); }

// The handlers below are called with this view in place of the container.
void WebViewImpl::RegisterOnReceivedErrorHandler(std::function<void(WebView*, ResourceError*)> handler)
{
    // The wrapper holds its own copy of the handler but only a plain pointer to this view. The
    // host should pass a real function: an empty one is still wrapped in something callable, and
    // calling it throws std::bad_function_call. The same holds for the four registrations below.
    FetchWebContainer()->RegisterOnReceivedErrorHandler(
        [this, handler](WebContainer*, ResourceError* error) { handler(this, error); });
}

void WebViewImpl::RegisterOnPageParsedHandler(std::function<void(WebView*, const std::string&)> handler)
{
    FetchWebContainer()->RegisterOnPageParsedHandler(
        [this, handler](WebContainer*, const std::string& url) { handler(this, url); });
}

void WebViewImpl::RegisterOnPageLoadedHandler(std::function<void(WebView*, const std::string&)> handler)
{
    FetchWebContainer()->RegisterOnPageLoadedHandler(
        [this, handler](WebContainer*, const std::string& url) { handler(this, url); });
}

void WebViewImpl::RegisterOnPageStartedHandler(std::function<void(WebView*, const std::string&)> handler)
{
    FetchWebContainer()->RegisterOnPageStartedHandler(
        [this, handler](WebContainer*, const std::string& url) { handler(this, url); });
}

void WebViewImpl::RegisterOnLoadResourceHandler(std::function<void(WebView*, const std::string&)> handler)
{
    FetchWebContainer()->RegisterOnLoadResourceHandler(
        [this, handler](WebContainer*, const std::string& url) { handler(this, url); });
}

void WebViewImpl::RegisterCustomFileResourceRequestHandlers(std::function<const char*(const char*)> resolve,
    std::function<void*(const char*)> open, std::function<size_t(unsigned char*, size_t, void*)> read,
    std::function<long(void*)> size, std::function<void(void*)> close)
{
    // These callables have no view or container argument, so they need no wrapper. The debugger
    // handlers below are passed on for the same reason.
    FetchWebContainer()->RegisterCustomFileResourceRequestHandlers(resolve, open, read, size, close);
}

void WebViewImpl::RegisterDebuggerShouldInitHandler(const std::function<void(const std::string&, int, bool&)>& handler)
{
    FetchWebContainer()->RegisterDebuggerShouldInitHandler(handler);
}

void WebViewImpl::RegisterDebuggerShouldContinueWaitingHandler(
    const std::function<void(const std::string&, int, bool&)>& handler)
{
    FetchWebContainer()->RegisterDebuggerShouldContinueWaitingHandler(handler);
}

// The data lives in the container, so a key set here is the same key for code that uses the
// container from FetchWebContainer.
void WebViewImpl::SetUserData(const std::string& key, void* data) { FetchWebContainer()->SetUserData(key, data); }
void* WebViewImpl::GetUserData(const std::string& key) { return FetchWebContainer()->GetUserData(key); }
std::string WebViewImpl::GetTitle() { return FetchWebContainer()->GetTitle(); }
void WebViewImpl::ScrollTo(int x, int y) { FetchWebContainer()->ScrollTo(x, y); }
void WebViewImpl::ScrollBy(int x, int y) { FetchWebContainer()->ScrollBy(x, y); }
int WebViewImpl::GetScrollX() { return FetchWebContainer()->GetScrollX(); }
int WebViewImpl::GetScrollY() { return FetchWebContainer()->GetScrollY(); }
// WebViewFlutter overrides this and Blur with the same forwarding, so a change here doesn't reach
// its views.
void WebViewImpl::Focus() { FetchWebContainer()->Focus(); }
void WebViewImpl::Blur() { FetchWebContainer()->Blur(); }
void WebViewImpl::SetDevicePixelRatio(float ratio) { FetchWebContainer()->SetDevicePixelRatio(ratio); }
float WebViewImpl::GetDevicePixelRatio() { return FetchWebContainer()->GetDevicePixelRatio(); }

} // namespace VexaDelegate
