/*
 * Schedules renderings for one view, runs them and reports to the host through its stored
 * callbacks. A request goes either to the host's scheduling callback or to a frame-pump entry,
 * whose function calls render(), which lets the view draw and then passes the outcome on. Host
 * code may ask for Destroy in the middle of this, so renderings and callbacks are bracketed on the
 * view, and the destroyed state is tested again after them.
 */
#include "core/render/Renderer.h"

#include "Quendril.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/render/RendererSoftware.h"
#if VEXA_HAVE_GL
#include "core/render/RendererGL.h"
#endif
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/Timer.h"

#include <cfloat>

namespace Quendril {

namespace {

// A page-raised notification waiting in the view's loop.
struct WindowNotification {
    Renderer* renderer;
    int32_t kind;
    void* data;
};

} // namespace

Renderer* Renderer::create(Quendril* engine, uint32_t width, uint32_t height, bool glRenderer)
{
    switch (engine->rendererMode()) {
    case RendererModeGL:
        // A container made with the host's GL callables draws through GL;
        // every other container paints in software into its buffer.
        if (glRenderer) {
#if VEXA_HAVE_GL
            return RendererGL::create(engine, width, height);
#else
            QUENDRIL_LOG_WARN("no GL renderer in this build: using the software renderer");
#endif
        }
        return RendererSoftware::create(engine, width, height);
    case RendererModeSoftware:
    // A headless engine paints like the software renderer: into a buffer
    // when the host supplies one, and otherwise skips the frame.
    case RendererModeHeadless:
        return RendererSoftware::create(engine, width, height);
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
    return nullptr;
}

Renderer::Renderer(Quendril* engine)
    : m_engine(engine)
    , m_lastMouseX(FLT_MAX)
    , m_lastMouseY(FLT_MAX)
{
}

Renderer::~Renderer() = default;

void Renderer::resizeTo(uint32_t width, uint32_t height)
{
    QUENDRIL_LOG_INFO("Renderer::resizeTo %d %d", width, height);
    onResized();
}

void Renderer::stopRendering()
{
    // The all-ones id means no entry is waiting. It is restored even when the view or its timer is
    // gone, so a later request can add an entry again.
    if (m_framePumpId != static_cast<uint64_t>(-1)) {
        if (m_view && m_view->timer())
            m_view->timer()->removeFramePump(m_framePumpId);
        m_framePumpId = static_cast<uint64_t>(-1);
    }
    if (m_view)
        m_view->clearStackingContext();
}

// The view is remembered at the start so that begin and end reach the same one, even if m_view
// changes in between.
Renderer::HostCallbackScope::HostCallbackScope(WebView* view)
    : m_view(view)
{
    if (m_view)
        m_view->beginHostCallbacks();
}

Renderer::HostCallbackScope::~HostCallbackScope()
{
    if (m_view)
        m_view->endHostCallbacks();
}

bool Renderer::hostGone() const
{
    return m_destroyed || (m_view && (m_view->isDestroyed() || m_view->destroyPending()));
}

void Renderer::showSoftwareKeyboardIfPossible()
{
    if (m_showSoftwareKeyboardCallback)
        callHost(m_showSoftwareKeyboardCallback);
}

void Renderer::hideSoftwareKeyboardIfPossible()
{
    if (m_hideSoftwareKeyboardCallback)
        callHost(m_hideSoftwareKeyboardCallback);
}

void Renderer::setNeedsRendering()
{
    if (m_destroyed || !m_view)
        return;
    if (m_canRenderingHandler && !askCanRender())
        return;
    if (m_setNeedsRenderingCallback) {
        callHost(m_setNeedsRenderingCallback, this);
        return;
    }
    // The id guards against piling up: three requests before the next frame leave one entry.
    if (m_framePumpId == static_cast<uint64_t>(-1))
        m_framePumpId = m_view->timer()->addFramePump(nullptr, &Renderer::onRenderingIdler, this);
}

bool Renderer::onRenderingIdler(void* data)
{
    auto* renderer = static_cast<Renderer*>(data);
    if (renderer->m_destroyed)
        return false;
    if (renderer->width() && renderer->height())
        renderer->render();
    else
        QUENDRIL_LOG_WARN("Renderer size error");
    // Returning true keeps the stored id; before false the id is reset, otherwise
    // setNeedsRendering() would take the finished entry for a waiting one and add nothing. The
    // destroyed test comes first so that the view is not asked after a destroy.
    if (!renderer->m_destroyed && renderer->m_view->keepsAnimating())
        return true;
    renderer->m_framePumpId = static_cast<uint64_t>(-1);
    return false;
}

bool Renderer::renderOnceFromPump(void* data)
{
    auto* view = static_cast<WebView*>(data);
    if (!view->isDestroyed())
        view->setNeedsRendering();
    return false;
}

// The host's can-render handler may Destroy its container: the view's
// destroy waits until the handler has returned (destroying the renderer
// inside it would free the handler while it runs), and a destroyed view
// renders nothing.
bool Renderer::askCanRender()
{
    bool can = callHost(m_canRenderingHandler, this);
    return can && !hostGone();
}

RenderOutcome Renderer::render()
{
    if (m_destroyed || !m_view)
        return RenderOutcome();
    // Asked here as well as in setNeedsRendering(), since render() is public and can be reached
    // without a request.
    if (m_canRenderingHandler && !askCanRender())
        return RenderOutcome();
    WebView* view = m_view;
    // A Destroy asked for from inside the rendering or the hooks waits
    // until this rendering is over.
    view->beginHostCallbacks();
    RenderOutcome outcome = view->rendering(false);
    if (outcome.rendered && m_onRenderedHook)
        callHost(m_onRenderedHook, outcome);
    // With a scheduling callback set, setNeedsRendering() adds no pump entry, so an animating view
    // gets a one-shot entry that asks the view for the next frame.
    if (!view->destroyPending() && m_setNeedsRenderingCallback && view->keepsAnimating()) {
        BrowsingContext* context = view->mainContext();
        void* owner = context ? static_cast<void*>(context->window()) : nullptr;
        view->timer()->addFramePump(owner, &Renderer::renderOnceFromPump, view);
    }
    // This can carry out a waiting destroy, so nothing after it reads members; the outcome is a
    // local copy.
    view->endHostCallbacks();
    return outcome;
}

void Renderer::pause()
{
    if (m_view && m_view->isActive())
        m_view->pause();
}

void Renderer::resume()
{
    if (m_view)
        m_view->resume();
}

void Renderer::destroy()
{
    QUENDRIL_LOG_INFO("Renderer::destroy()");
    // Set first, so that requests or callbacks raised by the steps below find the renderer closed
    // and do nothing. The handlers are swapped with an empty map because clear() may keep the
    // table's memory.
    m_destroyed = true;
    stopRendering();
    m_setNeedsRenderingCallback = nullptr;
    m_preRenderingHook = nullptr;
    m_onRenderedHook = nullptr;
    m_showSoftwareKeyboardCallback = nullptr;
    m_hideSoftwareKeyboardCallback = nullptr;
    m_screenMatrixCallback = nullptr;
    m_canRenderingHandler = nullptr;
    std::unordered_map<int32_t, std::function<void(void*)>>().swap(m_handlers);
    m_compositorContext = nullptr;
    m_genericGL = nullptr;
}

void Renderer::onResized()
{
    if (m_view)
        m_view->resize(width(), height());
}

void Renderer::setCanRenderingHandler(std::function<bool(Renderer*)> handler)
{
    m_canRenderingHandler = std::move(handler);
    if (m_canRenderingHandler && m_view) {
        // A handler that asks for Destroy makes this answer false, and once the renderer is
        // destroyed the view is left alone. Setting an empty handler does not change the active
        // flag.
        bool can = askCanRender();
        if (!m_destroyed)
            m_view->setActive(can);
    }
}

void Renderer::registerHandler(WindowHandlerKind kind, std::function<void(void*)> handler)
{
    m_handlers[kind] = std::move(handler);
}

void Renderer::notifyHandler(WindowHandlerKind kind, void* data)
{
    // Without an entry the notification is dropped here. Otherwise data is stored as a pointer and
    // must stay valid until the loop runs the record.
    if (!m_view || m_handlers.find(kind) == m_handlers.end())
        return;
    auto* record = static_cast<WindowNotification*>(GC_MALLOC(sizeof(WindowNotification)));
    *record = WindowNotification { this, kind, data };
    m_view->messageLoop()->addIdler(nullptr, &Renderer::runNotification, record);
}

void Renderer::runNotification(MessageLoopTask*, void* data)
{
    auto* record = static_cast<WindowNotification*>(data);
    Renderer* renderer = record->renderer;
    if (renderer->m_destroyed)
        return;
    // The handler may have been replaced since the notification was posted. An empty function
    // still occupies its map entry, hence the second test.
    auto found = renderer->m_handlers.find(record->kind);
    if (found != renderer->m_handlers.end() && found->second)
        renderer->callHost(found->second, record->data);
}

void Renderer::setDevicePixelRatio(float ratio)
{
    if (!m_view)
        return;
    // A ratio of zero or below (or NaN) would divide the view into nothing:
    // it is refused and the view keeps its ratio.
    if (!(ratio > 0)) {
        QUENDRIL_LOG_WARN("Refused device pixel ratio %f: a ratio must be above zero",
            static_cast<double>(ratio));
        return;
    }
    m_view->setDevicePixelRatio(ratio);
    // The device size is the same, but it is handed over again so that the view's resize runs with
    // the new ratio in force.
    m_view->resize(width(), height());
}

float Renderer::devicePixelRatio() const { return m_view ? m_view->devicePixelRatio() : 1.0f; }

} // namespace Quendril
