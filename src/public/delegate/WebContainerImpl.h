// The engine's only WebContainer: a two-word block {virtual table, view}
// from the collector's uncollectable allocator. The collector scans it, so
// the view stays alive until Destroy although the host's memory is never
// scanned. Blocking operations run on the engine thread while the caller
// waits; posted ones are queued on the view's message loop.
#pragma once

#include "public/delegate/WebContainer.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Quendril {
// Pointers to these two types are all this header uses, so declaring them is enough. Code that
// calls into the view needs the full definition.
class Renderer;
class WebView;
} // namespace Quendril

namespace VexaDelegate {

// Being final, the class can't be given further overrides. A new operation has to be added to
// WebContainer first, since the methods below override what is declared there.
class WebContainerImpl final : public WebContainer {
public:
    // Engine thread only: the block comes from the collector.
    static void* operator new(size_t);
    // Gives the block back on the engine thread (inline when already there).
    static void operator delete(void*);

    // Only stores the pointer. It is explicit so that a bare view pointer never turns into a
    // container by accident.
    explicit WebContainerImpl(Quendril::WebView* view)
        : m_view(view)
    {
    }
    // Does nothing to the view, which is held by a plain pointer. Ending the view is the work of
    // Destroy, a separate operation.
    ~WebContainerImpl() override = default;

    // Returns the pointer on the calling thread, without a hop through blocking or posted. A
    // caller that goes on to use the view must see to the thread itself.
    Quendril::WebView* view() const { return m_view; }

    // Renders `renderer` at once on the invoking thread (the engine thread).
    static std::function<void()> renderNow(Quendril::Renderer*);

    // The handler gets no container argument, unlike the rendered handler below. A host with
    // several containers has to capture the one it serves.
    void RegisterPreRenderingHandler(const std::function<RenderInfo()>& handler) override;
    void RegisterOnRenderedHandler(
        const std::function<void(WebContainer*, const RenderResult&)>& handler) override;
    // The buffer arrives as a bare pointer, so height and stride are the only word on how far it
    // reaches. They must describe the memory really behind it.
    void UpdateBuffer(void* buffer, unsigned int width, unsigned int height,
        unsigned int stride) override;
    // Gives back no id, so ClearTimeout has nothing to cancel it with. Whatever `data` points to
    // must stay valid until the callback has run.
    void AddIdleCallback(void (*callback)(void*), void* data) override;
    // The returned id is what ClearTimeout takes. The delay is in milliseconds, and `data` must
    // outlive the wait.
    size_t AddTimeout(void (*callback)(void*), void* data, size_t timeoutInMS) override;
    void ClearTimeout(size_t timerId) override;
    void RegisterCanRenderingHandler(const std::function<bool(WebContainer*)>& handler) override;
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
    // The callback returns its string directly, so the script's call has its answer when the
    // callback returns. The pair of object and method name is also what RemoveJavascriptInterface
    // takes.
    void AddJavaScriptInterface(const std::string& objectName, const std::string& methodName,
        std::function<std::string(const std::string&)> callback) override;
    // The result is the return value, so the caller has to wait for it. The overload below hands
    // the result to a callback instead, and the presence of that second argument picks between the
    // two.
    std::string EvaluateJavaScript(const std::string& script) override;
    void EvaluateJavaScript(
        const std::string& script, std::function<void(const std::string&)> callback) override;
    void ClearHistory() override;
    // Ends the period in which the view is kept alive. Callers must drop their pointer afterwards,
    // as WebViewImpl does by setting its own to null.
    void Destroy() override;
    void Pause() override;
    void Resume() override;
    void ResizeTo(size_t width, size_t height) override;
    void Focus() override;
    void Blur() override;
    // The container takes ownership of the object in spite of the const, so the host must not free
    // it after the call.
    void SetSettings(const Settings* settings) override;
    void RemoveJavascriptInterface(
        const std::string& objectName, const std::string& methodName) override;
    void ClearCache() override;
    void RegisterOnReceivedErrorHandler(
        const std::function<void(WebContainer*, ResourceError*)>& handler) override;
    void RegisterOnPageParsedHandler(
        std::function<void(WebContainer*, const std::string&)> handler) override;
    void RegisterOnPageLoadedHandler(
        std::function<void(WebContainer*, const std::string&)> handler) override;
    void RegisterOnPageStartedHandler(
        const std::function<void(WebContainer*, const std::string&)>& handler) override;
    void RegisterOnLoadResourceHandler(
        const std::function<void(WebContainer*, const std::string&)>& handler) override;
    void RegisterShouldOverrideUrlLoadingHandler(
        const std::function<bool(WebContainer*, const std::string&)>& handler) override;
    void RegisterOnProgressChangedHandler(
        const std::function<void(WebContainer*, int)>& handler) override;
    // Four strings in a row share one type, so a handler that swaps two of them still compiles.
    // Keep the order the same on both sides.
    void RegisterOnDownloadStartHandler(
        const std::function<void(WebContainer*, const std::string&, const std::string&,
            const std::string&, const std::string&, long)>& handler) override;
    void RegisterShowDropdownMenuHandler(
        const std::function<void(WebContainer*, const std::vector<std::string>*, int)>& handler)
        override;
    void RegisterShowAlertHandler(
        const std::function<void(WebContainer*, const std::string&, const std::string&)>& handler)
        override;
    // The five callables work as a set: the void* that open returns has the type that read takes
    // last and that size and close take alone.
    void RegisterCustomFileResourceRequestHandlers(std::function<const char*(const char*)> resolve,
        std::function<void*(const char*)> open,
        std::function<size_t(unsigned char*, size_t, void*)> read,
        std::function<long(void*)> size, std::function<void(void*)> close) override;
    // The handler returns void and answers by writing to the bool reference.
    void RegisterDebuggerShouldInitHandler(
        const std::function<void(const std::string&, int, bool&)>& handler) override;
    void RegisterDebuggerShouldContinueWaitingHandler(
        const std::function<void(const std::string&, int, bool&)>& handler) override;
    void RegisterOnIdleHandler(const std::function<void(WebContainer*)>& handler) override;
    // `data` is untyped, so the caller and the handler of that name must agree on what it points
    // to.
    void CallHandler(const std::string& name, void* data) override;
    void SetUserAgentString(const std::string& userAgent) override;
    std::string GetUserAgentString() override;
    void SetCacheMode(int mode) override;
    int GetCacheMode() override;
    void SetDefaultFontSize(unsigned int size) override;
    unsigned int GetDefaultFontSize() override;
    void DispatchMouseMoveEvent(::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons,
        double x, double y) override;
    void DispatchMouseDownEvent(::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons,
        double x, double y) override;
    void DispatchMouseUpEvent(::Vexa::MouseButtonValue button, ::Vexa::MouseButtonsValue buttons,
        double x, double y) override;
    void DispatchMouseWheelEvent(double x, double y, int delta) override;
    void DispatchKeyDownEvent(::Vexa::KeyValue key) override;
    void DispatchKeyPressEvent(::Vexa::KeyValue key) override;
    void DispatchKeyUpEvent(::Vexa::KeyValue key) override;
    void DispatchCompositionStartEvent(const std::string& text) override;
    void DispatchCompositionUpdateEvent(const std::string& text) override;
    void DispatchCompositionEndEvent(const std::string& text) override;
    void RegisterOnShowSoftwareKeyboardIfPossibleHandler(
        const std::function<void(WebContainer*)>& handler) override;
    void RegisterOnHideSoftwareKeyboardIfPossibleHandler(
        const std::function<void(WebContainer*)>& handler) override;
    // Stores an untyped pointer. The reader has to cast it back to the type that was stored under
    // the same key.
    void SetUserData(const std::string& key, void* data) override;
    void* GetUserData(const std::string& key) override;
    std::string GetTitle() override;
    void ScrollTo(int x, int y) override;
    void ScrollBy(int x, int y) override;
    int GetScrollX() override;
    int GetScrollY() override;
    size_t Width() override;
    size_t Height() override;
    // The callback's second argument is a callable of the same type as the one renderNow returns.
    void RegisterSetNeedsRenderingCallback(
        const std::function<void(WebContainer*, const std::function<void()>&)>& callback) override;
    void SetDevicePixelRatio(float ratio) override;
    float GetDevicePixelRatio() override;
    // The handler returns the matrix by value. WebViewFlutter registers one that turns the Y axis
    // over.
    void RegisterGetScreenMatrixHandler(
        const std::function<TransformationMatrix(WebContainer*)>& handler) override;
    void SetNeedsFullRepainting() override;

private:
    // Runs `work` on the engine thread and waits for it.
    static void blocking(const std::function<void()>& work);
    // Queues `work` on the view's loop and returns at once.
    void posted(const std::function<void()>& work);
    // Engine thread: logs once per container that `operation` does nothing,
    // so that a host does not take a silent call for a working one.
    void warnDoesNothing(const char* operation);

    Quendril::WebView* m_view;
    // Holds pointers and not copies of the text, so the names given to warnDoesNothing must live
    // as long as the container. String literals do.
    std::vector<const char*> m_operationsWarned;
};

} // namespace VexaDelegate
