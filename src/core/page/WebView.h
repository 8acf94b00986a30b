// One page view: owns the renderer, the main browsing context, the page's
// script VM holder and the session history, decides when to render, runs
// the rendering steps, enters idle mode after a quiet interval, and moves
// the main context from document to document.
#pragma once

#include "core/page/HistoryManagerAction.h"
#include "core/page/ScreenInfo.h"
#include "core/page/WebBase.h"
#include "core/paint/PaintDamageCollector.h"
#include "core/render/RenderOutcome.h"
#include "platform/canvas/Color.h"
#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quendril {

class FPSCounter;
class AnimationClock;
class String;
class DragScrollState;
class EventTarget;
struct HostKeyEventData;
struct MouseEventRecord;
class AnimationController;
class BrowsingContext;
class Element;
class HistoryManager;
class Mutex;
class ReferrerURL;
class Renderer;
class ResourceURL;
class LayerTiles;
class StackingContext;
class ThreadPool;
struct VMInstanceHolder;
class JavaScriptInterfaceRegistry;
class KestroneBindingInstance;
class NativeImageData;


class PlatformFontCache;
class StorageNamespace;
class PlatformFontSelector;

class WebView final : public WebBase {
public:
    static constexpr const char* kUserDataSelfKey = "__internalWebContainerImplementLayerVariable";
    static constexpr uint32_t kDefaultIdleModeCheckInterval = 3000;

    // glRenderer: the view draws through its host's GL context (when the
    // engine renders with GL); otherwise it renders in software.
    static WebView* create(Quendril*, const char* locale, const char* timeZone, uint32_t width,
        uint32_t height, int32_t defaultFontSize, String* defaultFontFamily, const ScreenInfo&,
        String* userAgent, String* polyfillPath, bool glRenderer = false);

    // Tears the view down; the block is left to the collector. A request
    // made while the view renders is carried out when the rendering ends.
    void destroy();
    bool isDestroyed() const { return m_destroyed; }
    bool destroyPending() const { return m_destroyRequested; }
    // Brackets a rendering together with the host callbacks it makes; a
    // Destroy requested inside is carried out by the outermost end.
    void beginHostCallbacks() { ++m_hostCallbackDepth; }
    void endHostCallbacks();

    bool isWebView() const override { return true; }
    bool isOtherKind() const override { return false; }
    void setNeedsRendering() override;
    uint64_t lastRenderingTime() const override { return m_lastRenderingTime; }

    Renderer* renderer() const { return m_renderer; }
    BrowsingContext* mainContext() const { return m_mainContext; }
    HistoryManager* sessionHistory() const { return m_sessionHistory; }
    // The view's storage namespaces, made on first use and kept for the
    // view's life: local areas persist in the engine's local storage file
    // (memory only without a data directory); session areas never leave
    // the view.
    StorageNamespace* localStorageNamespace();
    StorageNamespace* sessionStorageNamespace();
    // System fonts of the view, shared by its documents' font selectors.
    PlatformFontSelector* platformFontSelector() const { return m_platformFontSelector; }
    PlatformFontCache* platformFontCache() const { return m_platformFontCache; }
    VMInstanceHolder* vmHolder() const { return m_vmHolder; }

    // Lifecycle.
    void pause();
    void resume();
    void resize(uint32_t width, uint32_t height);
    void setDevicePixelRatio(float);
    float devicePixelRatio() const { return m_screenInfo.devicePixelRatio; }
    void setDefaultFontSize(int32_t);
    int32_t defaultFontSize() const { return m_defaultFontSize; }
    // The family list the view was made with (comma-separated); null: none.
    String* defaultFontFamily() const { return m_defaultFontFamily; }
    const ScreenInfo& screenInfo() const { return m_screenInfo; }
    float compositorScale() const { return m_compositorScale; }
    // The frame-rate overlay (the container setting "--show-fps").
    void setShowFps(bool show) { m_showFps = show; }
    bool showFps() const { return m_showFps; }
    // Whether the pages of this view may load device plug-ins (the `corra`
    // and `xwalk` globals of its top-level windows); off unless the host
    // turns it on. Windows made afterwards follow it.
    void setDevicePluginsEnabled(bool enabled) { m_devicePluginsEnabled = enabled; }
    bool devicePluginsEnabled() const { return m_devicePluginsEnabled; }
    FPSCounter* fpsCounter() const { return m_fpsCounter; }
    void ensureVMInstance();
    void releaseVMInstance();

    // Script evaluation in the main window; the empty string without a page
    // or a script VM.
    String* evaluateJavaScript(String* script);
    void evaluateJavaScriptForHost(String* script, const std::function<void(const std::string&)>&);

    // The host's JavaScript interfaces: kept for every later document and
    // installed at once into the current one. An empty host function is
    // refused with a warning.
    void addJavaScriptInterface(
        const std::string& objectName, const std::string& methodName, const std::function<std::string(const std::string&)>&);
    // An empty method name removes the whole object from the current page.
    void removeJavaScriptInterface(const std::string& objectName, const std::string& methodName);
    void installJavaScriptInterfaces(KestroneBindingInstance*);

    // Rendering.
    bool setNeedsFullRepainting();
    void setNeedsPainting() { m_needsPainting = true; }
    bool layoutIfNeeded(bool withStackingContexts);
    // A child context (an inline frame's) that needs a pass: laid out after
    // the main context, whose layout sizes its viewport.
    void registerChildContextForLayout(BrowsingContext*);
    void unregisterChildContextForLayout(BrowsingContext*);
    // A style change asks for the stacking contexts to be rebuilt or their
    // painting data to be updated; the first request asks for a rendering.
    void setNeedsStackingContextRebuild()
    {
        if (m_stackingContextsDirty)
            return;
        m_stackingContextsDirty = true;
        setNeedsRendering();
    }
    void setNeedsStackingContextUpdate()
    {
        if (m_stackingContextsNeedUpdate)
            return;
        m_stackingContextsNeedUpdate = true;
        setNeedsRendering();
    }
    void clearStackingContext();
    RenderOutcome rendering(bool force);
    void clearDrawnBuffers();
    void enterIdleMode();
    void setIdleModeCheckInterval(uint32_t milliseconds);
    void setIdleModeCheckIntervalIfChanged(uint32_t milliseconds);
    static void checkIdleMode(void* view);
    void onIdle();
    void updateObservation();

    bool inRendering() const { return m_inRendering; }
    bool needsRendering() const { return m_needsRendering; }
    bool needsPainting() const { return m_needsPainting; }
    bool keepsAnimating() const { return m_keepsAnimating; }
    bool repaintAll() const { return m_repaintAll; }
    bool compositeMode() const { return m_compositeMode; }
    // The composited layers of the last properties pass, in painting order.
    const std::vector<StackingContext*, GCAllocator<StackingContext*>>& layers() const { return m_layers; }
    // Whether the last properties pass ran twice (a fixed box among layers).
    bool layerPassRestarted() const { return m_layerPassRestarted; }
    // Test switch: every page is painted in composite mode, as a page that
    // scrolls is, or every page in direct mode (the pixels of both modes
    // must be equal).
    enum class CompositeModeSwitch : int32_t { Automatic, Always, Never };
    void setCompositeModeSwitch(CompositeModeSwitch mode)
    {
        m_compositeModeSwitch = mode;
        setNeedsStackingContextUpdate();
    }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool isIdle() const { return m_idle; }
    bool renderedSinceIdle() const { return m_renderedSinceIdle; }
    uint32_t idleModeCheckInterval() const { return m_idleModeCheckInterval; }
    uint32_t idleTimerId() const { return m_idleTimerId; }
    int32_t idleModeJob() const { return m_idleModeJob; }
    void setIdleModeJob(int32_t job) { m_idleModeJob = job; }
    // The damage of the last painting, in CSS pixels of the view (layout
    // units); key 0 is the view's canvas.
    const DamageMap& damage() const { return m_damage; }
    // The blurred shadow images of one rendering in composite mode, by box
    // and shadow index (1 for the last shadow of the box's list); the view
    // owns what it stores and releases it all at the end of the rendering.
    NativeImageData* findBoxShadowImage(const void* box, uint32_t index) const;
    void storeBoxShadowImage(const void* box, uint32_t index, NativeImageData*);
    void dropBoxShadowImages();

    const Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& color) { m_backgroundColor = color; }
    const Color& foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const Color& color) { m_foregroundColor = color; }
    bool scrollbarVisible() const { return m_scrollbarVisible; }
    void setScrollbarVisible(bool visible) { m_scrollbarVisible = visible; }
    bool needsDownloadWebFontsEarly() const { return m_needsDownloadWebFontsEarly; }
    void setNeedsDownloadWebFontsEarly(bool value) { m_needsDownloadWebFontsEarly = value; }
    bool useExternalPopup() const { return m_useExternalPopup; }
    void setUseExternalPopup(bool value) { m_useExternalPopup = value; }
    bool useSpatialNavigation() const { return m_useSpatialNavigation; }
    void setUseSpatialNavigation(bool value) { m_useSpatialNavigation = value; }
    int32_t downScaleThreshold() const { return m_downScaleThreshold; }
    void setDownScaleThreshold(int32_t value) { m_downScaleThreshold = value; }

    // Navigation.
    void loadURL(String* text);
    void postNavigate(ResourceURL*, HistoryManagerAction, ReferrerURL*);
    void navigate(ResourceURL*, HistoryManagerAction, ReferrerURL*);
    void navigateCrossDocument(ResourceURL*, HistoryManagerAction, ReferrerURL*);
    void navigateSameDocument(ResourceURL*, HistoryManagerAction, ReferrerURL*);
    uint64_t navigationStart() const { return m_navigationStart; }

    // Animations. The clock every transition and animation of the view
    // reads (the wall clock unless a test or tool fixed it).
    AnimationClock* animationClock() const { return m_animationClock; }
    // Fixes the animation clock at ms and asks for a rendering at that
    // time (tests and tools).
    void setAnimationTime(uint64_t ms);
    // The time the scroll bars fade by: the animation clock's when a test
    // or tool fixed it, else the wall clock (milliseconds).
    uint64_t scrollbarTime() const;
    // In composite mode, what the compositor draws over the layers (the
    // viewport's bars for a null element; else the bars, or the canvas
    // surface, of an element whose box owns a composited layer) changes
    // without any tile repainted: asks for a rendering that composites that
    // area again. False when it is painted into tiles or onto the canvas
    // instead.
    bool recompositeLayerArea(Element*);
    // Keeps the controller in the list of those with running tasks while
    // it has any, and takes it out when it is idle.
    void removeAnimationControllerIfIdle(AnimationController*);
    // Whether a transition or animation of a listed controller runs on the
    // element.
    bool hasRunningAnimationFor(const Element*) const;
    size_t animationControllerCount() const { return m_animationControllers.size(); }
    // The frame tick after a rendering: every listed controller stamps,
    // prunes and marks its tasks; true when one wants another frame.
    bool tickAnimations();
    // Drops every controller (a new document replaces the old ones).
    void clearAnimationControllers();

    // Painted-image registry (also read by image decoding on the image pool).
    void addPaintedImageURL(const std::string&);
    bool hasPaintedImageURL(const std::string&);
    void clearPaintedImageURLs();
    bool hasManyPaintedImageURLs();

    // ---- Input (WebViewInput.cpp) ------------------------------------------------
    // Host input forwarded to the main context; mouse input first reaches
    // the elements that captured the mouse and the targets that drag.
    bool dispatchMouseEvent(int32_t type, MouseEventRecord&);
    bool dispatchWheelEvent(int32_t steps, bool vertical, float x, float y);
    void dispatchKeyEvent(int32_t type, HostKeyEventData&);
    void dispatchCompositionEvent(int32_t type, String* data, Element* target);
    // An element that receives raw mouse input first; the first capture
    // sends the page a release at the last mouse position.
    void startMouseCapture(Element*);
    void stopMouseCapture(Element*);
    // Targets that follow the pointer while they drag (raw gestures); the
    // first one sends the page a release at the last mouse position.
    void addDragScrollTarget(EventTarget*);
    void removeDragScrollTarget(EventTarget*);
    size_t dragScrollTargetCount() const { return m_dragScrollTargets.size(); }
    void addActiveDragState(DragScrollState*);
    void removeActiveDragState(DragScrollState*);
    const std::vector<DragScrollState*, GCAllocator<DragScrollState*>>& activeDragStates() const
    {
        return m_activeDragStates;
    }
    // Blurs the focused element of the main context and forgets it.
    void blur();

    std::unordered_map<std::string, void*>& userData() { return m_userData; }
    String* polyfillPath() const { return m_polyfillPath; }
    ThreadPool* imagePool() const { return m_imagePool; }

private:
    WebView(Quendril*, MessageLoop*, Timer*, const char* locale, const char* timeZone,
        uint32_t width, uint32_t height, int32_t defaultFontSize, String* defaultFontFamily,
        const ScreenInfo&, String* userAgent, String* polyfillPath, bool glRenderer);
    ~WebView() override;

    void resetRenderingState();
    void releaseRootStackingContext();
    // Whether the root background changed since the last painting (then
    // the whole view is repainted); remembers the one painted now.
    bool rootBackgroundChanged();
    // Paints the damaged area (CSS pixels of the view) with the document
    // scrolled by scroll.
    void paintOntoCanvas(RenderOutcome&, const LayoutRect& damage, LayoutPoint scroll);
    // Composite mode: repaints the layers' damaged and missing tiles, then
    // composites every layer onto the host's buffer inside the damage.
    // Repaints the layers' tiles that tileDamage (view coordinates) touches
    // or that are missing, and composites them inside damage.
    // barsOnly: nothing but composited scroll bars changed, so the layers
    // paint their missing tiles and those ahead of the scrolling instead.
    void compositeLayers(RenderOutcome&, const LayoutRect& damage, const LayoutRect& tileDamage, bool barsOnly);
    // A rendering in composite mode with nothing to paint: the layers paint
    // their missing tiles in sight and the ones ahead of the scrolling.
    void fillVisibleTiles();
    // Hands the tile sets of the last rendering to the layers of this one
    // (stacking contexts are rebuilt with the frame tree) and gives back
    // those no layer takes.
    void adoptTileSets();
    void releaseTileSets();
    // (0, 0, inner width, inner height) of the window in layout units.
    LayoutRect viewportRect() const;
    // A view rectangle in device-pixel layout units, cut to the view.
    LayoutRect toDeviceRect(const LayoutRect&, uint32_t width, uint32_t height) const;
    void finishPendingDestroy();
    static AnimationClock* createAnimationClock();
    static void runPostedNavigation(struct MessageLoopTask*, void* record);
    static void runCheckIdleMode(void* view);

    Renderer* m_renderer { nullptr };
    BrowsingContext* m_mainContext { nullptr };
    std::vector<Element*, GCAllocator<Element*>> m_mouseCaptures;
    std::vector<EventTarget*, GCAllocator<EventTarget*>> m_dragScrollTargets;
    std::vector<DragScrollState*, GCAllocator<DragScrollState*>> m_activeDragStates;
    float m_lastMouseX { 0 };
    float m_lastMouseY { 0 };
    // Sends the main context a mouse release at the last mouse position.
    void sendSyntheticMouseUp(BrowsingContext*);
    VMInstanceHolder* m_vmHolder { nullptr };
    JavaScriptInterfaceRegistry* m_javaScriptInterfaces { nullptr };
    StorageNamespace* m_localNamespace { nullptr };
    StorageNamespace* m_sessionNamespace { nullptr };
    HistoryManager* m_sessionHistory { nullptr };
    StackingContext* m_rootStackingContext { nullptr };
    std::vector<BrowsingContext*, GCAllocator<BrowsingContext*>> m_childContextsToLayOut;
    uint64_t m_lastRenderingTime { 0 };
    uint64_t m_navigationStart { 0 };
    DamageMap m_previousDamage;
    DamageMap m_damage;
    // The stacking contexts of the last painting and the boxes whose
    // painting reached beyond their border box then.
    // In collected memory: the collector must see the images while the
    // cache holds them (they are collected objects).
    using BoxShadowKey = std::pair<const void*, uint32_t>;
    std::map<BoxShadowKey, NativeImageData*, std::less<BoxShadowKey>,
        GCAllocator<std::pair<const BoxShadowKey, NativeImageData*>>>
        m_boxShadowImages;
    LayerTable m_layerTable;
    std::vector<StackingContext*, GCAllocator<StackingContext*>> m_layers;
    struct TileSetEntry {
        uintptr_t key;
        LayerTiles* tiles;
    };
    std::vector<TileSetEntry, GCAllocator<TileSetEntry>> m_tileSets;
    // What changes in the view because contexts moved into or out of
    // layers, added to the damage of the next painting.
    LayoutRect m_layerDamage;
    // Where (view coordinates) composited scroll bars changed: composited
    // again in the next rendering without repainting any tile.
    LayoutRect m_scrollbarDamage;
    OverflowMap m_overflowRects;
    // Releases the painting memory above (a new document, the teardown).
    void forgetPaintedState();

    // Rendering flags.
    bool m_inRendering { false };
    bool m_needsRendering { false };
    bool m_stackingContextsDirty { false };
    bool m_stackingContextsNeedUpdate { false };
    bool m_needsPainting { false };
    bool m_compositeNeeded { false };
    bool m_keepsAnimating { false };
    bool m_repaintAll { true };
    bool m_compositeMode { false };
    // A rendering was delayed for a pending style sheet since the view was
    // last idle: tiles ahead of the scrolling then wait once a rendering
    // has taken 100 ms.
    bool m_delayedRendering { false };
    // The document's scroll position at the last painting: a rendering
    // that finds it moved paints.
    LayoutPoint m_paintedScroll;
    // The element that gave the root background at the last painting, and
    // its colour.
    Element* m_paintedRootBackground { nullptr };
    Color m_paintedRootBackgroundColor { Color::transparent() };
    CompositeModeSwitch m_compositeModeSwitch { CompositeModeSwitch::Automatic };
    bool m_layerPassRestarted { false };
    bool m_active { true };
    bool m_idle { false };
    bool m_renderedSinceIdle { true };

    AnimationClock* m_animationClock { nullptr };
    std::vector<AnimationController*, GCAllocator<AnimationController*>> m_animationControllers;

    ThreadPool* m_imagePool { nullptr };
    std::unordered_set<std::string> m_paintedImageURLs;
    Mutex* m_paintedImageMutex { nullptr };
    String* m_defaultFontFamily { nullptr };
    PlatformFontSelector* m_platformFontSelector { nullptr };
    PlatformFontCache* m_platformFontCache { nullptr };
    int32_t m_defaultFontSize;
    ScreenInfo m_screenInfo;
    String* m_polyfillPath;
    std::unordered_map<std::string, void*> m_userData;
    Color m_backgroundColor { Color::rgba(255, 255, 255, 255) };
    Color m_foregroundColor { Color::rgba(0, 0, 0, 255) };
    int32_t m_idleModeJob { 7 };
    uint32_t m_idleModeCheckInterval { kDefaultIdleModeCheckInterval };
    uint32_t m_idleTimerId { static_cast<uint32_t>(-1) };
    bool m_needsDownloadWebFontsEarly { false };
    bool m_scrollbarVisible { true };
    bool m_useExternalPopup { false };
    bool m_useSpatialNavigation { false };
    int32_t m_downScaleThreshold { 0 };
    float m_compositorScale { 1.0f };
    FPSCounter* m_fpsCounter { nullptr };
    bool m_showFps { false };
    bool m_devicePluginsEnabled { false };
    bool m_destroyed { false };
    bool m_destroyRequested { false };
    uint32_t m_hostCallbackDepth { 0 };
};

// "http…", "about…" and "data:…" stay; anything else is a file path made
// into a file URL through realpath.
String* completeURLForLoad(String* text);

} // namespace Quendril
