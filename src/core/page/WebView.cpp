/*
 * Builds a web view, passes the host's calls on to its page and takes the view down. create makes
 * the loop and timer before the view itself; the constructor then makes the renderer, fonts and
 * image pool, while the script engine, storage namespaces and interface registry wait until first
 * needed. destroy is the real end of a view: it puts itself off while rendering or host callbacks
 * are under way, endHostCallbacks carries out the postponed call, and its steps run in a fixed
 * order from queued tasks to renderer.
 */
#include "core/page/WebView.h"

#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"

#include "Quendril.h"
#include "binding/JavaScriptInterfaceRegistry.h"
#include "binding/Promise.h"
#include "binding/VMInstanceHolder.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/FPSCounter.h"
#include "core/page/StorageArea.h"
#include "core/page/Window.h"
#include "core/render/Renderer.h"
#include "platform/memory/ClearStack.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/Timer.h"
#include "platform/text/String.h"
#include "platform/threading/Mutex.h"
#include "platform/threading/ThreadPool.h"
#include "kestrone/VMInstanceRef.h"

#include <cmath>
#include <cstdlib>

namespace Quendril {

namespace {
constexpr unsigned kImagePoolThreadCount = 4;
// Layout units are 1/64 pixel in an int32_t: 33554430 * 64 = 2147483520 still fits. toLayoutUnits
// treats anything larger as 33554432, and 64 times that is 2147483648, one more than an int32_t
// holds.
constexpr uint32_t kLargestWholePixels = 33554430;
}

WebView* WebView::create(Quendril* engine, const char* locale, const char* timeZone,
    uint32_t width, uint32_t height, int32_t defaultFontSize, String* defaultFontFamily,
    const ScreenInfo& screenInfo, String* userAgent, String* polyfillPath, bool glRenderer)
{
    MessageLoop* loop = MessageLoop::create();
    // The timer reports animation-frame requests to the view, which does
    // not exist yet: the block is allocated first and the timer bound to
    // the view's address.
    void* block = Collected::operator new(sizeof(WebView));
    // The cast goes through WebView so that the pointer is moved to the TimerClient part of the
    // block, which need not lie at its start. Until the constructor below has run, nothing may be
    // called through this pointer.
    auto* client = static_cast<TimerClient*>(static_cast<WebView*>(block));
    Timer* timer = Timer::create(loop, client);
    return new (block) WebView(engine, loop, timer, locale, timeZone, width, height,
        defaultFontSize, defaultFontFamily, screenInfo, userAgent, polyfillPath, glRenderer);
}

WebView::WebView(Quendril* engine, MessageLoop* loop, Timer* timer, const char* locale,
    const char* timeZone, uint32_t width, uint32_t height, int32_t defaultFontSize,
    String* defaultFontFamily, const ScreenInfo& screenInfo, String* userAgent,
    String* polyfillPath, bool glRenderer)
    : WebBase(engine, loop, timer, locale, timeZone, userAgent)
    , m_renderer(Renderer::create(engine, width, height, glRenderer))
    , m_defaultFontSize(defaultFontSize)
    , m_screenInfo(screenInfo)
    , m_polyfillPath(polyfillPath)
{
    m_paintedImageMutex = Mutex::create();
    m_renderer->setWebView(this);
    m_sessionHistory = HistoryManager::createForView(this);
    resetRenderingState();
    m_defaultFontFamily = defaultFontFamily;
    m_platformFontSelector = new PlatformFontSelectorImplCairo(
        defaultFontFamily ? defaultFontFamily->toUTF8String() : std::string("sans-serif"));
    m_platformFontCache = new PlatformFontCache;
    m_userData[kUserDataSelfKey] = this;
    // Only a finite scale above zero is taken: 0 would divide the view by
    // nothing.
    if (const char* scale = getenv("VEXA_GL_COMPOSITOR_SCALE")) {
        // Text that is not a number makes strtod return 0, which the test below turns down; "1.5"
        // gives 1.5, while "inf" and "nan" fail isfinite.
        float value = static_cast<float>(strtod(scale, nullptr));
        if (std::isfinite(value) && value > 0)
            m_compositorScale = value;
    }
    m_fpsCounter = new FPSCounter(this);
    m_fpsCounter->setPeriodCallback([](double rate) {
        // One report number per thread, from 1.
        static thread_local int reports = 0;
        QUENDRIL_LOG_INFO("#%02d FPS: %.2f", ++reports, rate);
    });
    engine->incrementLiveWebViewCount();
    m_imagePool = ThreadPool::create(kImagePoolThreadCount, loop);
    m_animationClock = createAnimationClock();
    setIdleModeCheckInterval(kDefaultIdleModeCheckInterval);
}

// The teardown lives in destroy, because a collected block is never finalized and this destructor
// cannot be relied on to run.
WebView::~WebView() = default;

void WebView::endHostCallbacks()
{
    if (m_hostCallbackDepth > 0)
        --m_hostCallbackDepth;
    // Only the end of the outermost callback reaches depth 0 and runs a postponed destroy. If
    // rendering is still under way, destroy postpones itself again and the request stays set.
    if (!m_hostCallbackDepth && m_destroyRequested && !m_destroyed)
        destroy();
}

void WebView::destroy()
{
    if (m_destroyed)
        return;
    // The view's objects are still in use further up the stack, so the teardown is only noted here
    // and has to be called again once that work ends.
    if (m_inRendering || m_hostCallbackDepth) {
        m_destroyRequested = true;
        return;
    }
    QUENDRIL_LOG_INFO("WebView::destroy");
    // Set before any other step, so that a destroy call made from within the teardown returns at
    // once; m_teardownStarted makes runDeferredNotification drop its event.
    m_destroyed = true;
    m_teardownStarted = true;
    // Nothing queued before the teardown may run inside it (a queued
    // navigation would build a new context halfway through).
    messageLoop()->removeIdlersOf(nullptr);
    if (m_active)
        pause();
    m_damage.clear();
    m_mouseCaptures.clear();
    m_dragScrollTargets.clear();
    m_activeDragStates.clear();
    m_previousDamage.clear();
    // The page's context ends with the view (its device plug-ins are
    // released before the loop they post to goes).
    if (m_mainContext)
        m_mainContext->reset();
    releaseRootStackingContext();
    endLogPage();
    if (m_imagePool)
        m_imagePool->stop();
    // This pool and the image pool were both created with the view's loop, so they are stopped
    // while the loop still exists.
    stopNetworkPool();
    messageLoop()->destroy();
    timer()->clearTimersOf(nullptr);
    timer()->clearAll();
    m_idleTimerId = static_cast<uint32_t>(-1);
    releaseVMInstance();
    // Must come before the mutex is dropped: without a mutex clearPaintedImageURLs returns without
    // clearing.
    clearPaintedImageURLs();
    m_paintedImageMutex = nullptr;
    m_userData.clear();
    engine()->decrementLiveWebViewCount();
    Renderer* renderer = m_renderer;
    m_mainContext = nullptr;
    // The malloc-backed members go now; the block itself is left to the
    // collector, so late readers of the pointer see a destroyed view.
    std::unordered_set<std::string>().swap(m_paintedImageURLs);
    std::unordered_map<std::string, void*>().swap(m_userData);
    forgetPaintedState();
    m_fpsCounter->releaseSurface();
    releaseMembers();
    renderer->destroy();
    clearStack();
}

void WebView::pause()
{
    QUENDRIL_LOG_INFO("WebView::pause");
    m_active = false;
    if (m_mainContext)
        m_mainContext->pause();
}

void WebView::resume()
{
    if (m_active || m_destroyed)
        return;
    QUENDRIL_LOG_INFO("WebView::resume");
    m_active = true;
    if (m_mainContext) {
        m_mainContext->resume();
        if (m_mainContext->document())
            setNeedsFullRepainting();
    }
}

namespace {

// Device pixels to CSS pixels in layout units, rounded up to a whole pixel.
int32_t toLayoutUnits(uint32_t devicePixels, float ratio)
{
    // For 1081 device pixels at ratio 2, 540.5 is rounded up to 541, giving 541 * 64 = 34624
    // units. A ratio that is zero, negative or NaN skips the division.
    double pixels = devicePixels > kLargestWholePixels ? 33554432.0 : devicePixels;
    if (ratio > 0)
        pixels = std::ceil(pixels / ratio);
    double units = pixels * 64.0;
    // Saturates, because converting a double beyond the range of int32_t is undefined.
    if (units >= 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(units);
}

} // namespace

void WebView::resize(uint32_t width, uint32_t height)
{
    QUENDRIL_LOG_INFO("WebView::resize");
    if (!m_mainContext)
        return;
    int32_t layoutWidth = toLayoutUnits(width, m_screenInfo.devicePixelRatio);
    int32_t layoutHeight = toLayoutUnits(height, m_screenInfo.devicePixelRatio);
    m_screenInfo.screenRect.width = layoutWidth;
    m_screenInfo.screenRect.height = layoutHeight;
    m_screenInfo.availableRect.width = layoutWidth;
    m_screenInfo.availableRect.height = layoutHeight;
    // The window takes whole CSS pixels, so the 64ths are divided out again: 34624 / 64 = 541.
    if (Window* window = m_mainContext->window())
        window->resize(layoutWidth / 64, layoutHeight / 64);
    setNeedsFullRepainting();
}

namespace {

    // The view's two namespaces, made together from one provider over the
    // engine's local storage file (none without a data directory).
    void createStorageNamespaces(
        Quendril* engine, StorageNamespace*& local, StorageNamespace*& session)
    {
        String* path = engine && engine->dataDirectory() && *engine->dataDirectory()
            ? engine->localStoragePath()
            : nullptr;
        auto* provider = new WebStorageNamespaceProvider(path);
        local = provider->localStorageNamespace();
        session = provider->sessionStorageNamespace();
    }

} // namespace

StorageNamespace* WebView::localStorageNamespace()
{
    // One call fills both members, so whichever accessor comes first, local and session storage
    // share a provider.
    if (!m_localNamespace)
        createStorageNamespaces(engine(), m_localNamespace, m_sessionNamespace);
    return m_localNamespace;
}

StorageNamespace* WebView::sessionStorageNamespace()
{
    if (!m_sessionNamespace)
        createStorageNamespaces(engine(), m_localNamespace, m_sessionNamespace);
    return m_sessionNamespace;
}

void WebView::setDevicePixelRatio(float ratio)
{
    QUENDRIL_LOG_INFO("WebView::setDevicePixelRatio");
    // Only stores the ratio; the screen rectangles take it up the next time resize runs.
    if (ratio != m_screenInfo.devicePixelRatio)
        m_screenInfo.devicePixelRatio = ratio;
}

void WebView::setDefaultFontSize(int32_t size)
{
    m_defaultFontSize = size;
    if (m_mainContext)
        m_mainContext->updateDefaultFontSize();
}

void WebView::ensureVMInstance()
{
    if (m_vmHolder)
        return;
    m_vmHolder = new VMInstanceHolder();
    std::string timeZoneText = timeZone() ? timeZone()->toUTF8String() : std::string();
    createVMInstance(m_vmHolder, locale().c_str(), timeZoneText.c_str());
    m_vmHolder->vm->registerPromiseHook(Promise::hook);
}

void WebView::releaseVMInstance()
{
    if (!m_vmHolder)
        return;
    if (m_vmHolder->vm)
        m_vmHolder->vm->unregisterPromiseHook();
    // Cleared in the holder itself, so that anything still pointing to the holder finds a null vm.
    m_vmHolder->vm = nullptr;
    m_vmHolder = nullptr;
}

namespace {

ScriptBindingWindowInstance* mainBindingInstance(BrowsingContext* context)
{
    Window* window = context ? context->window() : nullptr;
    return window ? window->bindingInstance() : nullptr;
}

} // namespace

String* WebView::evaluateJavaScript(String* script)
{
    ScriptBindingWindowInstance* instance = mainBindingInstance(m_mainContext);
    // With no page, or after destroy, the result is empty text and not null;
    // evaluateJavaScriptForHost reads the result without a null check.
    if (!instance)
        return String::fromUTF8("");
    Kestrone::ValueRef* value = instance->evaluateString(script, String::fromUTF8(""));
    return instance->valueToString(value);
}

void WebView::addJavaScriptInterface(const std::string& objectName, const std::string& methodName,
    const std::function<std::string(const std::string&)>& function)
{
    if (!function) {
        QUENDRIL_LOG_WARN("JavaScript interface %s.%s has no host function: not added", objectName.c_str(),
            methodName.c_str());
        return;
    }
    String* object = String::fromUTF8(objectName);
    String* method = String::fromUTF8(methodName);
    if (!m_javaScriptInterfaces)
        m_javaScriptInterfaces = new JavaScriptInterfaceRegistry();
    // The registry's handler is kept apart from the page, ready for installJavaScriptInterfaces to
    // give to another binding instance; a page already open gets a handler of its own right away.
    m_javaScriptInterfaces->add(object, method, new JavaScriptNativeHandler(method, function));
    if (ScriptBindingWindowInstance* instance = mainBindingInstance(m_mainContext))
        instance->addJavaScriptInterface(
            object, method, new JavaScriptNativeHandler(method, function), invokeJavaScriptNativeHandler);
}

void WebView::removeJavaScriptInterface(const std::string& objectName, const std::string& methodName)
{
    String* object = String::fromUTF8(objectName);
    String* method = String::fromUTF8(methodName);
    // Taken out of the registry as well as the open page, or the next installJavaScriptInterfaces
    // would bring it back.
    if (m_javaScriptInterfaces)
        m_javaScriptInterfaces->remove(object, method);
    ScriptBindingWindowInstance* instance = mainBindingInstance(m_mainContext);
    if (!instance)
        return;
    if (methodName.empty())
        instance->removeJavaScriptInterface(object);
    else
        instance->removeJavaScriptInterfaceMethod(object, method);
}

void WebView::installJavaScriptInterfaces(KestroneBindingInstance* instance)
{
    if (m_javaScriptInterfaces && instance)
        m_javaScriptInterfaces->installInto(instance);
}

void WebView::evaluateJavaScriptForHost(
    String* script, const std::function<void(const std::string&)>& callback)
{
    // The script runs even without a callback; a callback is called before this method returns,
    // and gets empty text when there is no page.
    String* result = evaluateJavaScript(script);
    if (callback)
        callback(result->toUTF8String());
}

void WebView::addPaintedImageURL(const std::string& url)
{
    // The mutex is null once destroy has dropped it; from then on the painted-image methods do
    // nothing or answer false.
    if (!m_paintedImageMutex)
        return;
    MutexLocker locker(m_paintedImageMutex);
    m_paintedImageURLs.insert(url);
}

bool WebView::hasPaintedImageURL(const std::string& url)
{
    if (!m_paintedImageMutex)
        return false;
    MutexLocker locker(m_paintedImageMutex);
    return m_paintedImageURLs.count(url) != 0;
}

void WebView::clearPaintedImageURLs()
{
    if (!m_paintedImageMutex)
        return;
    MutexLocker locker(m_paintedImageMutex);
    m_paintedImageURLs.clear();
}

bool WebView::hasManyPaintedImageURLs()
{
    if (!m_paintedImageMutex)
        return false;
    MutexLocker locker(m_paintedImageMutex);
    // The set holds each URL once, so repeats do not count: three different URLs give false, a
    // fourth gives true.
    return m_paintedImageURLs.size() > 3;
}

} // namespace Quendril
