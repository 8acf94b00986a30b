// Connects one web view to its host: holds the host's callbacks, schedules
// renderings (through the host's scheduling callback or the view's frame
// pump), runs them, hands the host the result, converts input coordinates
// from device pixels to CSS pixels, and keeps the table of page-raised
// window-handler notifications.
#pragma once

#include "core/render/RenderOutcome.h"
#include "platform/memory/Collected.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace Quendril {

class Canvas;
class Element;
class String;
struct HostKeyEventData;
struct MouseEventRecord;
class Compositor;
class CompositorContext;
class Quendril;
class WebView;

// Page-raised notifications for the host's window handlers.
enum WindowHandlerKind : int32_t {
    WindowHandlerShowDropdownMenu = 0,
    WindowHandlerShowAlert = 1,
    WindowHandlerDropdownMenuItemSelected = 2,
};

class Renderer : public Collected {
public:
    // The renderer of the engine's current renderer mode.
    // glRenderer: the container has the host's GL callables.
    static Renderer* create(Quendril*, uint32_t width, uint32_t height, bool glRenderer = false);

    virtual ~Renderer();

    // How this renderer draws (a RendererMode): the compositor family and
    // its limits follow it.
    virtual int32_t mode() const = 0;
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    virtual void resizeTo(uint32_t width, uint32_t height);
    virtual void stopRendering();
    virtual Canvas* preparePainting() = 0;
    virtual void willCompositing() { }
    virtual Compositor* prepareCompositor() = 0;
    virtual void showSoftwareKeyboardIfPossible();
    virtual void hideSoftwareKeyboardIfPossible();
    virtual uint64_t query() const { return 0; }
    virtual void* buffer() const { return nullptr; }
    // A target of `rows` rows of `stride` bytes.
    virtual void setBuffer(void*, size_t /* stride */, uint32_t /* rows */) { }
    virtual bool makeCurrent() { return true; }
    virtual void present() { }
    virtual void markExternalImage() { }
    virtual int64_t auxiliaryValue() { return -1; }
    virtual bool auxiliaryAction(int64_t) { return true; }
    virtual bool unbindTarget() { return true; }
    virtual uint64_t currentTarget() const { return 0; }
    virtual bool bindTarget(uint64_t) { return true; }
    virtual void* procAddress(const char*) { return nullptr; }
    virtual bool hasExtension(const char*) { return false; }
    virtual ScreenMatrix screenMatrix() { return ScreenMatrix(); }
    virtual bool hasSchedulingCallback() const { return false; }
    virtual RenderOutcome render();
    virtual void pause();
    virtual void resume();
    virtual void destroy();
    virtual void onResized();
    virtual void reserved() { }
    virtual void onClearDrawnBuffers() { }

    void setWebView(WebView* view) { m_view = view; }
    WebView* webView() const { return m_view; }
    Quendril* engine() const { return m_engine; }
    bool isDestroyed() const { return m_destroyed; }

    // Asks for a rendering: the can-render handler may veto it; then the
    // host's scheduling callback is called, or one frame-pump entry added.
    void setNeedsRendering();
    uint64_t pendingFramePumpId() const { return m_framePumpId; }

    // Replaces the can-render handler and asks it at once; its answer
    // becomes the view's active flag.
    void setCanRenderingHandler(std::function<bool(Renderer*)>);

    void setSetNeedsRenderingCallback(std::function<void(Renderer*)> callback)
    {
        m_setNeedsRenderingCallback = std::move(callback);
    }
    void setPreRenderingHook(std::function<RenderTarget()> hook) { m_preRenderingHook = std::move(hook); }
    void setOnRenderedHook(std::function<void(const RenderOutcome&)> hook)
    {
        m_onRenderedHook = std::move(hook);
    }
    void setShowSoftwareKeyboardCallback(std::function<void()> callback)
    {
        m_showSoftwareKeyboardCallback = std::move(callback);
    }
    void setHideSoftwareKeyboardCallback(std::function<void()> callback)
    {
        m_hideSoftwareKeyboardCallback = std::move(callback);
    }
    void setScreenMatrixCallback(std::function<ScreenMatrix()> callback)
    {
        m_screenMatrixCallback = std::move(callback);
    }
    bool hasPreRenderingHook() const { return static_cast<bool>(m_preRenderingHook); }

    void registerHandler(WindowHandlerKind, std::function<void(void*)>);
    bool hasHandler(WindowHandlerKind kind) const { return m_handlers.count(kind); }
    // Posts the notification as an idle callback of the view's loop; the
    // handler is looked up again when it runs.
    void notifyHandler(WindowHandlerKind, void* data);

    void setDevicePixelRatio(float);
    float devicePixelRatio() const;

    // Host input on the engine thread. Mouse: type 0 down, 1 move, 2 up;
    // moves are thinned (100 ms unless the primary button is held, and
    // repeated points), coordinates become CSS pixels.
    void dispatchMouseEvent(int32_t type, const MouseEventRecord&, bool forced);
    void dispatchWheelEvent(int32_t steps, bool vertical, float x, float y);
    // Type 0 down, 1 press, 2 up; down and up keep the modifier flags.
    void dispatchKeyEvent(int32_t type, const HostKeyEventData&);
    void dispatchCompositionEvent(int32_t type, String* text, Element* target);
    // ctrlKey, shiftKey, altKey, metaKey as bytes.
    void modifierState(uint8_t* modifiers) const
    {
        modifiers[0] = m_controlKey;
        modifiers[1] = m_shiftKey;
        modifiers[2] = m_altKey;
        modifiers[3] = m_metaKey;
    }

    // Frame-pump function of the renderer's own scheduling.
    static bool onRenderingIdler(void* renderer);

protected:
    explicit Renderer(Quendril*);
    // Calls the can-render handler as a host callback of the view.
    bool askCanRender();

    // Keeps the view's destroy waiting while a host callback runs.
    class HostCallbackScope {
    public:
        explicit HostCallbackScope(WebView*);
        ~HostCallbackScope();
        HostCallbackScope(const HostCallbackScope&) = delete;
        HostCallbackScope& operator=(const HostCallbackScope&) = delete;

    private:
        WebView* m_view;
    };

    // Whether the host has ended the view: destroyed, or Destroy asked for
    // while a rendering or a host callback runs. The host's container is
    // gone then, and the host hears nothing more from this view.
    bool hostGone() const;

    // Calls a copy of a stored host callback inside the host-callback
    // bracket: the callback may replace itself or Destroy its container
    // while it runs, and neither frees the function that is running. A
    // Destroy asked for inside is carried out by the outermost bracket, so
    // callers test hostGone() afterwards. Once the host is gone the
    // callback is not called and the answer is the empty value.
    template<typename Result, typename... Parameters, typename... Arguments>
    Result callHost(const std::function<Result(Parameters...)>& callback, Arguments&&... arguments)
    {
        if (hostGone())
            return Result();
        std::function<Result(Parameters...)> running = callback;
        HostCallbackScope scope(m_view);
        return running(std::forward<Arguments>(arguments)...);
    }

    Quendril* m_engine;
    WebView* m_view { nullptr };
    uint64_t m_framePumpId { static_cast<uint64_t>(-1) };
    void* m_genericGL { nullptr };
    CompositorContext* m_compositorContext { nullptr };
    bool m_controlKey { false };
    bool m_shiftKey { false };
    bool m_altKey { false };
    bool m_metaKey { false };
    float m_lastMouseX;
    float m_lastMouseY;
    uint64_t m_lastMoveTime { 0 };
    bool m_destroyed { false };
    std::function<void(Renderer*)> m_setNeedsRenderingCallback;
    std::function<RenderTarget()> m_preRenderingHook;
    std::function<void(const RenderOutcome&)> m_onRenderedHook;
    std::function<void()> m_showSoftwareKeyboardCallback;
    std::function<void()> m_hideSoftwareKeyboardCallback;
    std::function<ScreenMatrix()> m_screenMatrixCallback;
    std::function<bool(Renderer*)> m_canRenderingHandler;
    std::unordered_map<int32_t, std::function<void(void*)>> m_handlers;

private:
    static void runNotification(struct MessageLoopTask*, void* record);
    static bool renderOnceFromPump(void* view);
};

} // namespace Quendril
