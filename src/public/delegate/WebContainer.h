// The host's handle on one page view. Hosts are compiled against this
// declaration and call every operation through the virtual table, so the
// order of the virtual functions below is part of the binary interface: no
// operation may be added, removed or moved. The comment before each gives its
// position and whether the caller waits for the engine thread (blocking) or
// the call is queued on the view's loop and returns at once (posted).
#pragma once

#include "InputValues.h"
#include "VexaExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VexaDelegate {

class Settings;
class ResourceError;

class VEXA_EXPORT WebContainer {
public:
    // What a pre-rendering handler answers before a rendering pass: the
    // memory to paint into (null keeps the previous target of a software
    // view) and its bytes per row.
    struct RenderInfo {
        void* bufferAddress;
        uint32_t stride;
    };

    // What an on-rendered handler receives after a pass: the painted
    // rectangle in device pixels, the software target (null for GL) and the
    // view's size.
    struct RenderResult {
        long updatedX;
        long updatedY;
        long updatedWidth;
        long updatedHeight;
        void* updatedBufferAddress;
        unsigned long width;
        unsigned long height;
    };

    // The host's screen transform, a 3x3 matrix in row-major order.
    struct TransformationMatrix {
        double scaleX;
        double skewX;
        double transX;
        double skewY;
        double scaleY;
        double transY;
        double persp0;
        double persp1;
        double persp2;
    };

    struct WebContainerArguments {
        unsigned int width; // device pixels
        unsigned int height;
        float devicePixelRatio;
        const char* defaultFontName; // none of the three texts may be null
        const char* locale;
        const char* timezoneID;
    };

    // A platform image: a buffer-manager surface handle.
    struct ExternalImageInfo {
        void* image;
    };

    // The host's GL callables. Each receives the container the factory
    // returned as its first argument.
    struct VEXA_EXPORT RendererGLConfiguration {
        RendererGLConfiguration() = default;
        RendererGLConfiguration(const RendererGLConfiguration& other);
        RendererGLConfiguration& operator=(const RendererGLConfiguration& other) = default;
        ~RendererGLConfiguration();

        // Makes the host's GL context and surface current.
        std::function<void(WebContainer*)> makeCurrent;
        // Ends a pass that painted; true when it drew a platform image
        // through an external texture.
        std::function<void(WebContainer*, bool)> present;
        std::function<unsigned long(WebContainer*)> auxiliaryValue;
        std::function<bool(WebContainer*, unsigned long)> auxiliaryAction;
        std::function<bool(WebContainer*)> unbindTarget;
        std::function<bool(WebContainer*, unsigned long)> bindTarget;
        std::function<void*(WebContainer*, const char*)> getProcAddress;
        std::function<bool(WebContainer*, const char*)> hasExtension;
    };

    // 0
    virtual void RegisterPreRenderingHandler(const std::function<RenderInfo()>& handler) = 0;
    // 1
    virtual void RegisterOnRenderedHandler(
        const std::function<void(WebContainer*, const RenderResult&)>& handler)
        = 0;
    // 2 blocking: resizes the view, then makes the buffer the software target.
    virtual void UpdateBuffer(void* buffer, unsigned int width, unsigned int height,
        unsigned int stride)
        = 0;
    // 3 blocking: calls callback(data) once on a later turn of the view's loop.
    virtual void AddIdleCallback(void (*callback)(void*), void* data) = 0;
    // 4 blocking: calls callback(data) once after timeoutInMS; answers the id.
    virtual size_t AddTimeout(void (*callback)(void*), void* data, size_t timeoutInMS) = 0;
    // 5 posted
    virtual void ClearTimeout(size_t timerId) = 0;
    // 6 blocking: the answer gates every later rendering.
    virtual void RegisterCanRenderingHandler(const std::function<bool(WebContainer*)>& handler)
        = 0;
    // 7 blocking: a new object the caller owns.
    virtual Settings* GetSettings() = 0;
    // 8 posted
    virtual void LoadURL(const std::string& url) = 0;
    // 9 blocking
    virtual std::string GetURL() = 0;
    // 10 posted
    virtual void LoadData(const std::string& html) = 0;
    // 11 to 14 posted
    virtual void Reload() = 0;
    virtual void StopLoading() = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // 15, 16 blocking
    virtual bool CanGoBack() = 0;
    virtual bool CanGoForward() = 0;
    // 17 posted
    virtual void AddJavaScriptInterface(const std::string& objectName,
        const std::string& methodName, std::function<std::string(const std::string&)> callback)
        = 0;
    // 18 blocking
    virtual std::string EvaluateJavaScript(const std::string& script) = 0;
    // 19 posted: the callback receives the result later on the engine thread.
    virtual void EvaluateJavaScript(
        const std::string& script, std::function<void(const std::string&)> callback)
        = 0;
    // 20 posted
    virtual void ClearHistory() = 0;
    // 21 blocking: destroys the view and releases this handle.
    virtual void Destroy() = 0;
    // 22 to 24 blocking
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void ResizeTo(size_t width, size_t height) = 0;
    // 25 to 27 posted; SetSettings takes ownership of the object. Focus
    // does nothing (it logs "UNIMPLEMENTED!"); Blur takes the focus from the
    // page's focused element.
    virtual void Focus() = 0;
    virtual void Blur() = 0;
    virtual void SetSettings(const Settings* settings) = 0;
    // 28, 29 posted. ClearCache does nothing (the engine keeps no cache a
    // host may clear) and warns once per container.
    virtual void RemoveJavascriptInterface(
        const std::string& objectName, const std::string& methodName)
        = 0;
    virtual void ClearCache() = 0;
    // 30 to 44 posted: host handlers, called on the engine thread.
    virtual void RegisterOnReceivedErrorHandler(
        const std::function<void(WebContainer*, ResourceError*)>& handler)
        = 0;
    virtual void RegisterOnPageParsedHandler(
        std::function<void(WebContainer*, const std::string&)> handler)
        = 0;
    virtual void RegisterOnPageLoadedHandler(
        std::function<void(WebContainer*, const std::string&)> handler)
        = 0;
    virtual void RegisterOnPageStartedHandler(
        const std::function<void(WebContainer*, const std::string&)>& handler)
        = 0;
    virtual void RegisterOnLoadResourceHandler(
        const std::function<void(WebContainer*, const std::string&)>& handler)
        = 0;
    virtual void RegisterShouldOverrideUrlLoadingHandler(
        const std::function<bool(WebContainer*, const std::string&)>& handler)
        = 0;
    virtual void RegisterOnProgressChangedHandler(
        const std::function<void(WebContainer*, int)>& handler)
        = 0;
    virtual void RegisterOnDownloadStartHandler(
        const std::function<void(WebContainer*, const std::string& url,
            const std::string& userAgent, const std::string& contentDisposition,
            const std::string& mimeType, long contentLength)>& handler)
        = 0;
    virtual void RegisterShowDropdownMenuHandler(
        const std::function<void(WebContainer*, const std::vector<std::string>*, int)>& handler)
        = 0;
    virtual void RegisterShowAlertHandler(
        const std::function<void(WebContainer*, const std::string& origin,
            const std::string& message)>& handler)
        = 0;
    // Serve file: loads from the host's storage: resolve, open, read, size
    // and close.
    virtual void RegisterCustomFileResourceRequestHandlers(
        std::function<const char*(const char*)> resolve, std::function<void*(const char*)> open,
        std::function<size_t(unsigned char*, size_t, void*)> read,
        std::function<long(void*)> size, std::function<void(void*)> close)
        = 0;
    virtual void RegisterDebuggerShouldInitHandler(
        const std::function<void(const std::string&, int, bool&)>& handler)
        = 0;
    virtual void RegisterDebuggerShouldContinueWaitingHandler(
        const std::function<void(const std::string&, int, bool&)>& handler)
        = 0;
    virtual void RegisterOnIdleHandler(const std::function<void(WebContainer*)>& handler) = 0;
    // Understands "onDropdownMenuItemSelected" with a new'd uint32 index.
    virtual void CallHandler(const std::string& name, void* data) = 0;
    // 45 to 50: user agent, cache mode, default font size (blocking, except
    // GetCacheMode, which answers 0 without the engine). SetCacheMode ignores
    // the mode and warns once per container.
    virtual void SetUserAgentString(const std::string& userAgent) = 0;
    virtual std::string GetUserAgentString() = 0;
    virtual void SetCacheMode(int mode) = 0;
    virtual int GetCacheMode() = 0;
    virtual void SetDefaultFontSize(unsigned int size) = 0;
    virtual unsigned int GetDefaultFontSize() = 0;
    // 51 to 60 posted: input in device pixels of the container, dispatched
    // to the page as DOM events (moves without the primary button are
    // thinned to one in 100 ms).
    virtual void DispatchMouseMoveEvent(
        ::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons, double x, double y)
        = 0;
    virtual void DispatchMouseDownEvent(
        ::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons, double x, double y)
        = 0;
    virtual void DispatchMouseUpEvent(
        ::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons, double x, double y)
        = 0;
    virtual void DispatchMouseWheelEvent(double x, double y, int delta) = 0;
    virtual void DispatchKeyDownEvent(::Vexa::KeyValue key) = 0;
    virtual void DispatchKeyPressEvent(::Vexa::KeyValue key) = 0;
    virtual void DispatchKeyUpEvent(::Vexa::KeyValue key) = 0;
    virtual void DispatchCompositionStartEvent(const std::string& text) = 0;
    virtual void DispatchCompositionUpdateEvent(const std::string& text) = 0;
    virtual void DispatchCompositionEndEvent(const std::string& text) = 0;
    // 61, 62 posted
    virtual void RegisterOnShowSoftwareKeyboardIfPossibleHandler(
        const std::function<void(WebContainer*)>& handler)
        = 0;
    virtual void RegisterOnHideSoftwareKeyboardIfPossibleHandler(
        const std::function<void(WebContainer*)>& handler)
        = 0;
    // 63 posted, 64 blocking: host pointers kept by key, never read.
    virtual void SetUserData(const std::string& key, void* data) = 0;
    virtual void* GetUserData(const std::string& key) = 0;
    // 65 to 71 blocking; scroll values are CSS pixels, sizes device pixels.
    virtual std::string GetTitle() = 0;
    virtual void ScrollTo(int x, int y) = 0;
    virtual void ScrollBy(int x, int y) = 0;
    virtual int GetScrollX() = 0;
    virtual int GetScrollY() = 0;
    virtual size_t Width() = 0;
    virtual size_t Height() = 0;
    // 72 posted: the host schedules renderings itself; invoking the closure
    // renders at once on the invoking thread, which must be the engine thread.
    virtual void RegisterSetNeedsRenderingCallback(
        const std::function<void(WebContainer*, const std::function<void()>&)>& callback)
        = 0;
    // 73, 74 blocking
    virtual void SetDevicePixelRatio(float ratio) = 0;
    virtual float GetDevicePixelRatio() = 0;
    // 75 blocking
    virtual void RegisterGetScreenMatrixHandler(
        const std::function<TransformationMatrix(WebContainer*)>& handler)
        = 0;
    // 76 blocking
    virtual void SetNeedsFullRepainting() = 0;
    // 77, 78: deleting a container releases the handle but leaves its view
    // alive; end every container with Destroy.
    virtual ~WebContainer();

    // Factories. Each aborts when the engine is not initialised or a text
    // argument is null. Create and CreateWithBuffer wait for the engine
    // thread; CreateHeadless runs on the calling thread, which must be the
    // engine thread.
    static WebContainer* Create(unsigned int width, unsigned int height, float devicePixelRatio,
        const char* defaultFontName, const char* locale, const char* timezoneID);
    static WebContainer* CreateWithBuffer(void* buffer, unsigned int width, unsigned int height,
        unsigned int stride, float devicePixelRatio, const char* defaultFontName,
        const char* locale, const char* timezoneID);
    static WebContainer* CreateHeadless(unsigned int width, unsigned int height,
        float devicePixelRatio, const char* defaultFontName, const char* locale,
        const char* timezoneID);
    // Renders with GL into the host's surface through the configuration.
    static WebContainer* CreateGL(
        const WebContainerArguments& arguments, const RendererGLConfiguration& configuration);
    // Renders in software into the platform images the getter hands out;
    // the release callback gets each image back after a pass that painted.
    // From then on every new view of the process renders in software.
    static WebContainer* CreateWithPlatformImage(const WebContainerArguments& arguments,
        const std::function<ExternalImageInfo()>& imageGetter,
        const std::function<void(WebContainer*, bool)>& imageRelease);
    // Renders with GL into the host's platform images.
    static WebContainer* CreateGLWithPlatformImage(const WebContainerArguments& arguments,
        const RendererGLConfiguration& configuration,
        const std::function<ExternalImageInfo()>& imageGetter,
        const std::function<void(WebContainer*, bool)>& imageRelease);

protected:
    WebContainer() = default;
};

} // namespace VexaDelegate

extern "C" {
VEXA_EXPORT VexaDelegate::WebContainer* VexaDelegate_WebContainer_Create(unsigned int width,
    unsigned int height, float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID);
VEXA_EXPORT VexaDelegate::WebContainer* VexaDelegate_WebContainer_CreateWithBuffer(void* buffer,
    unsigned int width, unsigned int height, unsigned int stride, float devicePixelRatio,
    const char* defaultFontName, const char* locale, const char* timezoneID);
VEXA_EXPORT VexaDelegate::WebContainer* VexaDelegate_WebContainer_CreateHeadless(
    unsigned int width, unsigned int height, float devicePixelRatio, const char* defaultFontName,
    const char* locale, const char* timezoneID);
VEXA_EXPORT VexaDelegate::WebContainer* VexaDelegate_WebContainer_CreateGL(
    const VexaDelegate::WebContainer::WebContainerArguments* arguments,
    const VexaDelegate::WebContainer::RendererGLConfiguration* configuration);
VEXA_EXPORT VexaDelegate::WebContainer* VexaDelegate_WebContainer_Create_With_PlatformImage(
    const VexaDelegate::WebContainer::WebContainerArguments* arguments,
    const std::function<VexaDelegate::WebContainer::ExternalImageInfo()>* imageGetter,
    const std::function<void(VexaDelegate::WebContainer*, bool)>* imageRelease);
VEXA_EXPORT VexaDelegate::WebContainer* VexaDelegate_WebContainer_CreateGLWithPlatformImage(
    const VexaDelegate::WebContainer::WebContainerArguments* arguments,
    const VexaDelegate::WebContainer::RendererGLConfiguration* configuration,
    const std::function<VexaDelegate::WebContainer::ExternalImageInfo()>* imageGetter,
    const std::function<void(VexaDelegate::WebContainer*, bool)>* imageRelease);
}
