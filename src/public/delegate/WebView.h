// A second, smaller host interface over a WebContainer, for hosts that embed
// a view through the Flutter bridge. Hosts call it by virtual-table
// position, like WebContainer, so the order of the operations is fixed.
// Almost every operation calls the wrapped container's operation of the
// same meaning; handlers registered here receive the WebView.
#pragma once

#include "VexaExport.h"
#include "WebContainer.h"

#include <functional>
#include <string>

namespace VexaDelegate {

class Settings;
class ResourceError;

class VEXA_EXPORT WebView {
public:
    // 0: destroys the container, then this object.
    virtual void Destroy() = 0;
    virtual Settings* GetSettings() = 0;
    virtual void LoadURL(const std::string& url) = 0;
    virtual std::string GetURL() = 0;
    virtual void LoadData(const std::string& html) = 0;
    virtual void Reload() = 0;
    virtual void StopLoading() = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual bool CanGoBack() = 0;
    virtual bool CanGoForward() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void AddJavaScriptInterface(const std::string& objectName, const std::string& methodName,
        std::function<std::string(const std::string&)> callback)
        = 0;
    virtual std::string EvaluateJavaScript(const std::string& script) = 0;
    virtual void EvaluateJavaScript(const std::string& script, std::function<void(const std::string&)> callback) = 0;
    virtual void ClearHistory() = 0;
    // The container takes ownership of the object.
    virtual void SetSettings(const Settings* settings) = 0;
    virtual void RemoveJavascriptInterface(const std::string& objectName, const std::string& methodName) = 0;
    virtual void ClearCache() = 0;
    // 20 to 24: the handlers receive this WebView.
    virtual void RegisterOnReceivedErrorHandler(std::function<void(WebView*, ResourceError*)> handler) = 0;
    virtual void RegisterOnPageParsedHandler(std::function<void(WebView*, const std::string&)> handler) = 0;
    virtual void RegisterOnPageLoadedHandler(std::function<void(WebView*, const std::string&)> handler) = 0;
    virtual void RegisterOnPageStartedHandler(std::function<void(WebView*, const std::string&)> handler) = 0;
    virtual void RegisterOnLoadResourceHandler(std::function<void(WebView*, const std::string&)> handler) = 0;
    virtual void RegisterCustomFileResourceRequestHandlers(std::function<const char*(const char*)> resolve,
        std::function<void*(const char*)> open, std::function<size_t(unsigned char*, size_t, void*)> read,
        std::function<long(void*)> size, std::function<void(void*)> close)
        = 0;
    virtual void RegisterDebuggerShouldInitHandler(const std::function<void(const std::string&, int, bool&)>& handler)
        = 0;
    virtual void RegisterDebuggerShouldContinueWaitingHandler(
        const std::function<void(const std::string&, int, bool&)>& handler)
        = 0;
    virtual void SetUserData(const std::string& key, void* data) = 0;
    virtual void* GetUserData(const std::string& key) = 0;
    virtual std::string GetTitle() = 0;
    virtual void ScrollTo(int x, int y) = 0;
    virtual void ScrollBy(int x, int y) = 0;
    virtual int GetScrollX() = 0;
    virtual int GetScrollY() = 0;
    // Always null.
    virtual void* GetNativeHandle() = 0;
    virtual void Focus() = 0;
    virtual void Blur() = 0;
    virtual void SetDevicePixelRatio(float ratio) = 0;
    virtual float GetDevicePixelRatio() = 0;
    // The wrapped container; a WebView without one ends the process.
    virtual WebContainer* FetchWebContainer() = 0;
    virtual ~WebView() = default;

    // A GL view of the Flutter bridge rendering into no platform image.
    // The pointer and the first two numbers are ignored.
    static WebView* Create(void*, unsigned int, unsigned int, unsigned int width, unsigned int height,
        float devicePixelRatio, const char* defaultFontName, const char* locale, const char* timezoneID);
};

} // namespace VexaDelegate

extern "C" {
VEXA_EXPORT VexaDelegate::WebView* VexaDelegate_WebView_Create(void*, unsigned int, unsigned int, unsigned int width,
    unsigned int height, float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID);

// The plug-in entry: a bridge view (software rendering into platform images
// when softwareRendering is set, GL otherwise) whose container is handed to
// the host's wrapper library; answers what that library answers.
VEXA_EXPORT void* createWebViewInstance(unsigned int, unsigned int, unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale, const char* timezoneID,
    const std::function<VexaDelegate::WebContainer::ExternalImageInfo()>& imageGetter,
    const std::function<void(VexaDelegate::WebContainer*, bool)>& imageRelease, bool softwareRendering);
}
