// The WebView facade over one container: every operation fetches the
// container and calls its operation of the same meaning.
#pragma once

#include "public/delegate/WebView.h"

namespace VexaDelegate {

// Forwarding layer with no page state of its own: the one data member is the container pointer.
// Each signature carries override, so a method that drifts from its virtual in WebView fails to
// compile instead of silently becoming a new one.
class WebViewImpl : public WebView {
public:
    void Destroy() override;
    Settings* GetSettings() override;
    void LoadURL(const std::string& url) override;
    std::string GetURL() override;
    void LoadData(const std::string& html) override;
    void Reload() override;
    void StopLoading() override;
    void GoBack() override;
    void GoForward() override;
    bool CanGoBack() override;
    bool CanGoForward() override;
    void Pause() override;
    void Resume() override;
    // The callback takes one string and answers one string. RemoveJavascriptInterface takes the
    // same object and method names, so a caller needs to keep both to undo a registration.
    void AddJavaScriptInterface(const std::string& objectName, const std::string& methodName,
        std::function<std::string(const std::string&)> callback) override;
    std::string EvaluateJavaScript(const std::string& script) override;
    void EvaluateJavaScript(const std::string& script, std::function<void(const std::string&)> callback) override;
    void ClearHistory() override;
    void SetSettings(const Settings* settings) override;
    void RemoveJavascriptInterface(const std::string& objectName, const std::string& methodName) override;
    void ClearCache() override;
    void RegisterOnReceivedErrorHandler(std::function<void(WebView*, ResourceError*)> handler) override;
    void RegisterOnPageParsedHandler(std::function<void(WebView*, const std::string&)> handler) override;
    void RegisterOnPageLoadedHandler(std::function<void(WebView*, const std::string&)> handler) override;
    void RegisterOnPageStartedHandler(std::function<void(WebView*, const std::string&)> handler) override;
    void RegisterOnLoadResourceHandler(std::function<void(WebView*, const std::string&)> handler) override;
    // Five callbacks registered as one set, shaped like stdio file access: open yields an untyped
    // pointer, and read, size and close each take one.
    void RegisterCustomFileResourceRequestHandlers(std::function<const char*(const char*)> resolve,
        std::function<void*(const char*)> open, std::function<size_t(unsigned char*, size_t, void*)> read,
        std::function<long(void*)> size, std::function<void(void*)> close) override;
    // The handler returns void and can answer only by writing to its bool reference.
    void RegisterDebuggerShouldInitHandler(const std::function<void(const std::string&, int, bool&)>& handler) override;
    void RegisterDebuggerShouldContinueWaitingHandler(
        const std::function<void(const std::string&, int, bool&)>& handler) override;
    // The pointer is untyped, so the caller of GetUserData has to cast it back to the type that
    // was stored.
    void SetUserData(const std::string& key, void* data) override;
    void* GetUserData(const std::string& key) override;
    std::string GetTitle() override;
    void ScrollTo(int x, int y) override;
    void ScrollBy(int x, int y) override;
    int GetScrollX() override;
    int GetScrollY() override;
    // No native handle is offered at this level: the answer is null, and callers must test for it
    // before use.
    void* GetNativeHandle() override { return nullptr; }
    void Focus() override;
    void Blur() override;
    void SetDevicePixelRatio(float ratio) override;
    float GetDevicePixelRatio() override;
    WebContainer* FetchWebContainer() override;

protected:
    // Protected, so outside code cannot create a bare WebViewImpl; a derived class has to.
    WebViewImpl() = default;
    // Null until something assigns it. It is a raw pointer, so the implicit destructor of this
    // class does not delete the container.
    WebContainer* m_container { nullptr };
};

} // namespace VexaDelegate
