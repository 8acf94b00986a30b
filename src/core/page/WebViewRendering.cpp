// The rendering schedule of a web view: requests, the rendering steps,
// damage, and idle mode.
#include "core/page/FPSCounter.h"
#include "core/page/WebView.h"

#include "core/animation/AnimationClock.h"

#include "platform/canvas/font/PlatformFontSelector.h"

#include "Quendril.h"
#include "binding/VMInstanceHolder.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/page/DragScrollState.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/LayerTiles.h"
#include "core/paint/PaintCulling.h"
#include "core/paint/PaintDamageCollector.h"
#include "core/paint/PaintRecord.h"
#include "core/paint/ScrollbarPainting.h"
#include "core/paint/StackingContext.h"
#include "core/render/Renderer.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Compositor.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/Timer.h"
#include "platform/time/CurrentTime.h"
#include "platform/time/LongTaskFinder.h"
#include "platform/time/PassTimes.h"

#include <gc.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// The box of the document's root element, or null.
FrameBox* rootElementBox(BrowsingContext* context)
{
    Document* document = context ? context->document() : nullptr;
    Element* html = document ? document->htmlElement() : nullptr;
    Frame* frame = html ? html->frame() : nullptr;
    return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr;
}

// A device-pixel dimension in layout units; the largest unit above
// 33554430 pixels.
int32_t layoutExtent(uint32_t pixels)
{
    if (pixels > 33554430u)
        return 2147483647;
    return static_cast<int32_t>(pixels) * 64;
}

// A rectangle in CSS pixels of the view as the host hears it: in device
// pixels (layout units), grown to whole device pixels and cut to the
// renderer's size.
LayoutRect deviceRectOf(const LayoutRect& rect, double ratio, uint32_t width, uint32_t height)
{
    if (rect.isEmpty())
        return {};
    auto scaled = [ratio](int32_t units, bool up) {
        double pixels = static_cast<double>(units) * ratio / 64.0;
        pixels = up ? std::ceil(pixels) : std::floor(pixels);
        double raw = pixels * 64.0;
        if (raw >= 2147483647.0)
            return LayoutUnit::fromRaw(2147483647);
        if (raw <= -2147483648.0)
            return LayoutUnit::fromRaw(-2147483647 - 1);
        return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
    };
    LayoutUnit left = scaled(rect.x.raw(), false), top = scaled(rect.y.raw(), false);
    LayoutUnit right = scaled(rect.maxX().raw(), true), bottom = scaled(rect.maxY().raw(), true);
    LayoutRect device { left, top, right - left, bottom - top };
    LayoutRect view { LayoutUnit(), LayoutUnit(), LayoutUnit::fromRaw(layoutExtent(width)),
        LayoutUnit::fromRaw(layoutExtent(height)) };
    return LayoutRect::intersect(device, view);
}

constexpr uint64_t kStyleSheetDelayInMilliseconds = 1000;
// The time a rendering after a delayed one may spend on tiles ahead of the
// scrolling.
constexpr uint64_t kMarginTileBudgetInMilliseconds = 100;
constexpr uint64_t kProfilingThresholdInMilliseconds = 16;

} // namespace

LayoutRect WebView::viewportRect() const
{
    Window* window = m_mainContext ? m_mainContext->window() : nullptr;
    auto units = [](int32_t pixels) {
        if (pixels > 33554431)
            return LayoutUnit::fromRaw(2147483647);
        if (pixels < -33554432)
            return LayoutUnit::fromRaw(-2147483647 - 1);
        return LayoutUnit::fromRaw(pixels * 64);
    };
    // The window's viewport, and at least the renderer's whole buffer: a
    // window not (yet) sized to the view must not leave part of the host's
    // buffer unpainted.
    double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    LayoutUnit width = units(static_cast<int32_t>(std::min(std::ceil(m_renderer->width() / ratio), 33554432.0)));
    LayoutUnit height = units(static_cast<int32_t>(std::min(std::ceil(m_renderer->height() / ratio), 33554432.0)));
    if (window) {
        width = std::max(width, units(window->innerWidth()));
        height = std::max(height, units(window->innerHeight()));
    }
    return { LayoutUnit(), LayoutUnit(), width, height };
}

LayoutRect WebView::toDeviceRect(const LayoutRect& rect, uint32_t width, uint32_t height) const
{
    double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    return deviceRectOf(rect, ratio, width, height);
}

void WebView::resetRenderingState()
{
    m_lastRenderingTime = 0;
    m_inRendering = false;
    m_needsRendering = false;
    m_needsPainting = false;
    m_compositeNeeded = false;
    m_repaintAll = true;
}

void WebView::setNeedsRendering()
{
    if (m_inRendering || m_destroyed)
        return;
    m_needsRendering = true;
    m_renderer->setNeedsRendering();
}

bool WebView::setNeedsFullRepainting()
{
    QUENDRIL_LOG_INFO("WebView::setNeedsFullRepainting");
    m_needsPainting = true;
    // Repaint all is set before the request: a host may render inside its
    // set-needs-rendering callback, and that rendering must see it.
    m_repaintAll = true;
    if (!m_inRendering)
        setNeedsRendering();
    return true;
}

bool WebView::layoutIfNeeded(bool withStackingContexts)
{
    bool laidOut = false;
    if (m_mainContext)
        laidOut = m_mainContext->layoutIfNeeded();
    // Inline frames' documents, after the document that sizes them; a child
    // may register its own children while it is laid out.
    bool childLaidOut = false;
    for (size_t i = 0; i < m_childContextsToLayOut.size(); ++i) {
        BrowsingContext* child = m_childContextsToLayOut[i];
        HTMLIFrameElement* owner = child->owner();
        if (owner && owner->childContext() == child && child->layoutIfNeeded())
            childLaidOut = true;
    }
    m_childContextsToLayOut.clear();
    if (childLaidOut) {
        setNeedsFullRepainting();
        laidOut = true;
    }
    if (!withStackingContexts)
        return laidOut;
    bool stackingWork = false;
    // The document frame establishes the stacking contexts; an empty
    // document has no frame and therefore no root stacking context.
    if (!m_rootStackingContext || m_stackingContextsDirty) {
        clearStackingContext();
        m_stackingContextsDirty = false;
        stackingWork = true;
    }
    if (m_stackingContextsNeedUpdate) {
        m_stackingContextsNeedUpdate = false;
        stackingWork = true;
    }
    Document* document = m_mainContext ? m_mainContext->document() : nullptr;
    Frame* documentFrame = document ? document->frame() : nullptr;
    if (stackingWork && documentFrame) {
        // Parents before children: each new context finds the one it
        // paints inside already made.
        documentFrame->establishesStackingContextIfNeedsAndComputingPaintingFlags();
        FrameBox* root = rootElementBox(m_mainContext);
        m_rootStackingContext = root ? root->stackingContext() : nullptr;
    }
    if (stackingWork) {
        LayerPassInput input;
        input.previous = &m_layerTable;
        input.viewport = viewportRect();
        input.rendererMode = m_renderer->mode();
        input.forceRootLayer = m_compositeModeSwitch == CompositeModeSwitch::Always;
        input.noLayers = m_compositeModeSwitch == CompositeModeSwitch::Never;
        LayerPassResult result;
        StackingContext::updateLayers(m_rootStackingContext, input, result);
        m_layers.swap(result.layers);
        m_layerPassRestarted = result.restarted;
        adoptTileSets();
        m_layerDamage = LayoutRect::unite(m_layerDamage, result.damage);
        if (result.needsFullRepaint) {
            m_needsPainting = true;
            m_repaintAll = true;
            if (!m_inRendering)
                setNeedsRendering();
        } else if (result.needsPainting || !result.damage.isEmpty()) {
            m_needsPainting = true;
            if (!m_inRendering)
                setNeedsRendering();
        }
        // A group that changed its opacity or transform since the last
        // painting repaints the whole view: its content may reach far
        // beyond its owner's box.
        if (!m_layerTable.empty() && PaintDamageCollector::groupsChangedSince(m_rootStackingContext, m_layerTable)) {
            m_needsPainting = true;
            m_repaintAll = true;
            if (!m_inRendering)
                setNeedsRendering();
        }
    }
    return laidOut;
}

void WebView::registerChildContextForLayout(BrowsingContext* context)
{
    for (BrowsingContext* registered : m_childContextsToLayOut) {
        if (registered == context)
            return;
    }
    m_childContextsToLayOut.push_back(context);
}

void WebView::unregisterChildContextForLayout(BrowsingContext* context)
{
    m_childContextsToLayOut.erase(
        std::remove(m_childContextsToLayOut.begin(), m_childContextsToLayOut.end(), context),
        m_childContextsToLayOut.end());
}

void WebView::clearStackingContext()
{
    // The tile sets stay with the view until the next properties pass
    // hands them to the rebuilt layers.
    m_rootStackingContext = nullptr;
    m_layers.clear();
}

void WebView::adoptTileSets()
{
    decltype(m_tileSets) kept;
    for (StackingContext* layer : m_layers) {
        uintptr_t key = damageKey(layer->owner()->node());
        for (TileSetEntry& entry : m_tileSets) {
            if (entry.key != key || !entry.tiles)
                continue;
            if (!layer->tiles())
                layer->setTiles(entry.tiles);
            else if (layer->tiles() != entry.tiles)
                entry.tiles->releaseSurfaces();
            entry.tiles = nullptr;
            break;
        }
        if (layer->tiles())
            kept.push_back({ key, layer->tiles() });
    }
    for (TileSetEntry& entry : m_tileSets) {
        bool taken = false;
        for (const TileSetEntry& adopted : kept)
            taken = taken || adopted.tiles == entry.tiles;
        if (entry.tiles && !taken)
            entry.tiles->releaseSurfaces();
    }
    m_tileSets.swap(kept);
}

void WebView::releaseTileSets()
{
    for (TileSetEntry& entry : m_tileSets) {
        if (entry.tiles)
            entry.tiles->releaseSurfaces();
    }
    decltype(m_tileSets)().swap(m_tileSets);
    m_layers.clear();
}

void WebView::releaseRootStackingContext() { m_rootStackingContext = nullptr; }

NativeImageData* WebView::findBoxShadowImage(const void* box, uint32_t index) const
{
    auto found = m_boxShadowImages.find({ box, index });
    return found == m_boxShadowImages.end() ? nullptr : found->second;
}

void WebView::storeBoxShadowImage(const void* box, uint32_t index, NativeImageData* image)
{
    NativeImageData*& slot = m_boxShadowImages[{ box, index }];
    if (slot && slot != image)
        NativeImageData::release(slot);
    slot = image;
}

void WebView::dropBoxShadowImages()
{
    for (auto& entry : m_boxShadowImages)
        NativeImageData::release(entry.second);
    m_boxShadowImages.clear();
}

void WebView::forgetPaintedState()
{
    dropBoxShadowImages();
    releaseTileSets();
    m_layerDamage = LayoutRect();
    DamageMap().swap(m_damage);
    DamageMap().swap(m_previousDamage);
    LayerTable().swap(m_layerTable);
    OverflowMap().swap(m_overflowRects);
    m_paintedRootBackground = nullptr;
    m_paintedRootBackgroundColor = Color::transparent();
}

bool WebView::rootBackgroundChanged()
{
    // The root background is painted over the whole view, also below the
    // content's bottom, while the damage of its element covers only that
    // element's box: another element giving it, another colour, or a
    // repaint of its element or of the root element (a style change, an
    // image that arrived) repaints everything.
    Element* element = m_mainContext ? m_mainContext->rootBackgroundElement() : nullptr;
    const ComputedStyle* style = element ? element->computedStyle() : nullptr;
    const BackgroundData* background = style ? style->backgroundData() : nullptr;
    Color color = background ? background->color : Color::transparent();
    bool changed = element != m_paintedRootBackground || color != m_paintedRootBackgroundColor;
    if (element && !changed) {
        Frame* frame = element->frame();
        FrameBox* root = rootElementBox(m_mainContext);
        changed = (frame && frame->hasFlag(Frame::NeedsRepaint)) || (root && root->hasFlag(Frame::NeedsRepaint));
    }
    m_paintedRootBackground = element;
    m_paintedRootBackgroundColor = color;
    return changed;
}

namespace {

// The document frame of the main context's window, whose bars the view
// paints; null without a window or frame.
// Adds rect, grown by one CSS pixel on each side, to the view's damage.
void addViewDamageGrownByAPixel(DamageMap& damage, const LayoutRect& rect)
{
    LayoutUnit pixel = LayoutUnit::fromInt(1), twoPixels = LayoutUnit::fromInt(2);
    addDamage(damage, 0, { rect.x - pixel, rect.y - pixel, rect.width + twoPixels, rect.height + twoPixels });
}

FrameDocument* viewportFrame(Document* document)
{
    if (!document || !document->window())
        return nullptr;
    Frame* frame = document->frame();
    return frame && frame->isFrameDocument() ? static_cast<FrameDocument*>(frame) : nullptr;
}

} // namespace

void WebView::paintOntoCanvas(RenderOutcome& outcome, const LayoutRect& damage, LayoutPoint scroll)
{
    PassTimes::Scope passTime(PassTimes::Paint);
    PaintCullScope culling;
    Canvas* canvas = m_renderer->preparePainting();
    if (!canvas) {
        // No usable target: the frame is skipped and painted in full the
        // next time.
        outcome = RenderOutcome();
        m_repaintAll = true;
        return;
    }
    canvas->save();
    // The canvas draws in CSS pixels (its device scale is the ratio), the
    // damage is in CSS pixels of the view.
    FloatRect clip = toFloatRectOnDevicePixels(damage, devicePixelRatio() > 0 ? devicePixelRatio() : 1.0f);
    canvas->clipRect(clip);
    SkMatrix viewMatrix = canvas->matrix();
    canvas->translate(-scroll.x, -scroll.y);
    Document* document = m_mainContext ? m_mainContext->document() : nullptr;
    bool transparentPage = document && document->transparentBackgroundRequestCount();
    // The damage is cleared to the base colour first: a root background
    // that does not cover the area (a no-repeat image, a translucent colour)
    // must not leave the last painting's pixels under the new ones.
    canvas->clear(m_backgroundColor);
    // A page that asked for it lets the host see through its base background.
    if (transparentPage)
        canvas->clear(Color::transparent());
    if (m_mainContext)
        m_mainContext->paintRootBackground(canvas);
    if (m_rootStackingContext) {
        PaintRecord record;
        record.damageClip = clip;
        record.hasDamageClip = true;
        record.rootMatrix = viewMatrix;
        LayoutPoint origin = StackingContext::documentOffsetOf(*m_rootStackingContext->owner());
        canvas->save();
        canvas->translate(origin.x, origin.y);
        m_rootStackingContext->paint(*canvas, record);
        canvas->restore();
    }
    canvas->translate(scroll.x, scroll.y);
    // The viewport's bars go over everything, in view coordinates.
    FrameDocument* frame = m_scrollbarVisible ? viewportFrame(document) : nullptr;
    if (frame)
        paintScrollbars(m_mainContext->window()->dragScrollState(), canvas, frame, ComputedStyle::OverflowScroll,
            ComputedStyle::OverflowScroll);
    canvas->restore();
    if (m_showFps)
        m_fpsCounter->draw(canvas);
    m_compositeMode = false;
    m_needsPainting = false;
    Canvas::destroy(canvas);
}

void WebView::compositeLayers(RenderOutcome& outcome, const LayoutRect& damage, const LayoutRect& tileDamage, bool barsOnly)
{
    PassTimes::Scope passTime(PassTimes::Paint);
    PaintCullScope culling;
    float ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0f;
    LayoutRect viewport = viewportRect();
    if (barsOnly) {
        fillVisibleTiles();
    } else {
        for (StackingContext* layer : m_layers)
            layer->updateTiles(tileDamage, viewport, ratio);
    }
    Compositor* compositor = m_renderer->prepareCompositor();
    if (!compositor) {
        outcome = RenderOutcome();
        m_repaintAll = true;
        return;
    }
    Document* document = m_mainContext ? m_mainContext->document() : nullptr;
    compositor->save();
    compositor->clipRect(toFloatRectOnDevicePixels(damage, ratio));
    compositor->clear(m_backgroundColor);
    if (document && document->transparentBackgroundRequestCount())
        compositor->clear(Color::transparent());
    StackingContext::compositeLayers(m_layers, *compositor);
    FrameDocument* frame = m_scrollbarVisible ? viewportFrame(document) : nullptr;
    if (frame)
        paintScrollbars(m_mainContext->window()->dragScrollState(), compositor, frame, ComputedStyle::OverflowScroll,
            ComputedStyle::OverflowScroll);
    if (m_showFps)
        m_fpsCounter->drawOnCompositor(compositor);
    compositor->restore();
    Compositor::destroy(compositor);
    m_compositeMode = true;
    m_needsPainting = false;
}

bool WebView::recompositeLayerArea(Element* element)
{
    if (!m_compositeMode || !m_rootStackingContext || !m_rootStackingContext->isComposited())
        return false;
    LayoutRect area;
    if (!element) {
        area = viewportRect();
    } else {
        Frame* frame = element->frame();
        if (!frame || !frame->isFrameBox())
            return false;
        auto* box = static_cast<FrameBox*>(frame);
        StackingContext* context = box->stackingContext();
        if (!context || !context->isComposited() || !context->parent())
            return false;
        area = box->absoluteOverflowRect();
    }
    m_scrollbarDamage = m_scrollbarDamage.isEmpty() ? area : LayoutRect::unite(m_scrollbarDamage, area);
    m_needsPainting = true;
    setNeedsRendering();
    return true;
}

void WebView::fillVisibleTiles()
{
    PaintCullScope culling;
    float ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0f;
    LayoutRect viewport = viewportRect();
    bool beyondBudget = m_delayedRendering
        && currentTimeInMicroseconds() - m_lastRenderingTime > kMarginTileBudgetInMilliseconds * 1000;
    // Only a document's root layer scrolls with its document (the view's,
    // or one an iframe shows).
    for (StackingContext* layer : m_layers) {
        uint8_t directions = 0;
        if (!layer->parent()) {
            Document* document = layer->owner()->document();
            Frame* documentFrame = document ? document->frame() : nullptr;
            if (documentFrame && documentFrame->isFrameDocument())
                directions = static_cast<FrameDocument*>(documentFrame)->scrollDirections();
        }
        layer->fillVisibleTiles(viewport, ratio, directions, beyondBudget);
    }
}

RenderOutcome WebView::rendering(bool force)
{
    RenderOutcome outcome;
    if (!m_needsRendering || !m_active || m_destroyed)
        return outcome;
    m_idle = false;

    uint32_t width = m_renderer->width();
    uint32_t height = m_renderer->height();
    Document* document = m_mainContext ? m_mainContext->document() : nullptr;
    if (!force && m_mainContext && m_mainContext->hasPendingStyleSheets() && document
        && currentTimeInMilliseconds() - document->documentLoadStarted()
            < kStyleSheetDelayInMilliseconds) {
        QUENDRIL_LOG_INFO("delay rendering due to pending stylesheet");
        m_needsRendering = false;
        m_delayedRendering = true;
        if (Canvas* canvas = m_renderer->preparePainting()) {
            m_mainContext->clearCanvas(canvas);
            Canvas::destroy(canvas);
            outcome.rendered = true;
            outcome.updatedWidth = layoutExtent(width);
            outcome.updatedHeight = layoutExtent(height);
        }
        m_renderedSinceIdle = true;
        return outcome;
    }

    m_lastRenderingTime = currentTimeInMicroseconds();
    if (m_showFps) {
        m_fpsCounter->countFrame();
        // The number is drawn again every frame.
        m_needsPainting = true;
    }
    // One animation time for everything this rendering does.
    m_animationClock->beginFrame();
    m_inRendering = true;
    timer()->runAnimationFrames();
    uint64_t surfaceSizeBefore = totalAllocatedCanvasSurfaceSize();
    layoutIfNeeded(true);
    if (m_mainContext)
        m_mainContext->updateRepaintTracker();

    LayoutPoint scroll;
    Frame* documentFrame = document ? document->frame() : nullptr;
    if (documentFrame && documentFrame->isFrameDocument()) {
        auto* frame = static_cast<FrameDocument*>(documentFrame);
        scroll = { frame->scrollPositionX(), frame->scrollPositionY() };
    }
    // A scrolled document shows other pixels.
    if (scroll != m_paintedScroll)
        m_needsPainting = true;

    if (m_needsPainting) {
        outcome.rendered = true;
        // A composited root context puts the view in composite mode.
        bool wasCompositing = m_compositeMode;
        bool compositing = m_rootStackingContext && m_rootStackingContext->isComposited() && !m_layers.empty();
        m_compositeNeeded = false;
        if (compositing && !wasCompositing)
            QUENDRIL_LOG_INFO("Start composite mode");
        if (!compositing && wasCompositing)
            QUENDRIL_LOG_INFO("End composite mode");
        FrameBox* root = rootElementBox(m_mainContext);
        bool repaintEverything = m_repaintAll || (wasCompositing && !compositing) || (root && root->isAbsolutelyPositioned());
        m_repaintAll = false;
        if (!m_rootStackingContext)
            repaintEverything = true;
        if (rootBackgroundChanged())
            repaintEverything = true;
        // In composite mode a scroll moves the layers under the compositor:
        // their tiles keep their pixels (only the tiles it brings into
        // sight are painted), while the whole view is composited again.
        // Painted directly, a scrolled view is painted again in full.
        LayoutPoint scrolled { scroll.x - m_paintedScroll.x, scroll.y - m_paintedScroll.y };
        bool scrolledLayers = scrolled != LayoutPoint() && compositing && wasCompositing && !repaintEverything;
        if (scrolled != LayoutPoint() && !scrolledLayers)
            repaintEverything = true;
        m_paintedScroll = scroll;
        m_previousDamage = std::move(m_damage);
        m_damage = DamageMap();
        LayoutRect viewport = viewportRect();
        OverflowMap previousOverflow;
        previousOverflow.swap(m_overflowRects);
        if (documentFrame && documentFrame->isFrameBox()) {
            static const DamageMap kNoLayoutDamage;
            const DamageMap& layoutDamage = m_mainContext ? m_mainContext->repaintTracker().damage() : kNoLayoutDamage;
            PaintDamageCollector collector(previousOverflow, m_overflowRects, documentFrame, repaintEverything, m_layerTable,
                layoutDamage, viewport, scrolledLayers ? scrolled : LayoutPoint());
            m_damage = collector.damageMap();
        } else if (repaintEverything) {
            // An empty document changes nothing but the whole view.
            LayoutUnit pixel = LayoutUnit::fromInt(1), twoPixels = LayoutUnit::fromInt(2);
            addDamage(m_damage, 0, { -pixel, -pixel, viewport.width + twoPixels, viewport.height + twoPixels });
        }
        if (!m_layerDamage.isEmpty()) {
            addViewDamageGrownByAPixel(m_damage, m_layerDamage);
            m_layerDamage = LayoutRect();
        }
        if (m_mainContext)
            m_mainContext->cleanRepaintTracker();
        LayoutRect tileDamage = damageOf(m_damage, 0);
        // Only fading bars changed: a rendering with nothing to paint, that
        // composites their area again.
        bool barsOnly = !m_scrollbarDamage.isEmpty() && tileDamage.isEmpty() && !scrolledLayers;
        if (!m_scrollbarDamage.isEmpty()) {
            addViewDamageGrownByAPixel(m_damage, m_scrollbarDamage);
            m_scrollbarDamage = LayoutRect();
        }
        if (m_showFps) {
            // The overlay's corner: the last number and the room of the
            // compositor's overlay surface.
            int32_t width = std::max(50, m_fpsCounter->drawnWidth());
            int32_t height = std::max(50, m_fpsCounter->drawnHeight());
            addDamage(m_damage, 0, { LayoutUnit(), LayoutUnit(), LayoutUnit::fromInt(width), LayoutUnit::fromInt(height) });
        }
        if (scrolledLayers) {
            LayoutUnit pixel = LayoutUnit::fromInt(1), twoPixels = LayoutUnit::fromInt(2);
            addDamage(m_damage, 0, { -pixel, -pixel, viewport.width + twoPixels, viewport.height + twoPixels });
        }
        LayoutRect damage = damageOf(m_damage, 0);
        LayoutRect updated = toDeviceRect(damage, width, height);
        if (updated.isEmpty()) {
            // Nothing visible changed (frames that paint nothing appeared
            // or moved): nothing is painted and the host hears of no
            // rendering.
            outcome = RenderOutcome();
            m_needsPainting = false;
            if (compositing)
                fillVisibleTiles();
        } else {
            outcome.damageX = outcome.updatedX = updated.x.raw();
            outcome.damageY = outcome.updatedY = updated.y.raw();
            outcome.damageWidth = outcome.updatedWidth = updated.width.raw();
            outcome.damageHeight = outcome.updatedHeight = updated.height.raw();
            if (compositing)
                compositeLayers(outcome, damage, tileDamage, barsOnly);
            else
                paintOntoCanvas(outcome, damage, scroll);
        }
        m_layerTable.clear();
        PaintDamageCollector::recordLayers(m_rootStackingContext, m_layerTable);
        clearMachineStack();
    } else if (m_compositeMode) {
        fillVisibleTiles();
    }

    dropBoxShadowImages();
    m_inRendering = false;
    m_needsRendering = false;
    uint64_t surfaceSizeAfter = totalAllocatedCanvasSurfaceSize();
    if (surfaceSizeAfter != surfaceSizeBefore)
        QUENDRIL_LOG_INFO("totalAllocatedCanvasSurfaceSize %fMB",
            static_cast<double>(surfaceSizeAfter) / 1024 / 1024);

    m_keepsAnimating = false;
    // The frame tick: new tasks start now, running ones restyle their
    // elements for the next frame.
    bool animating = tickAnimations();
    if (timer()->pendingAnimationFrameCount() || animating) {
        m_needsRendering = true;
        m_keepsAnimating = true;
        GC_set_free_space_divisor(1);
    } else {
        uint8_t frequency = engine()->gcFrequency();
        GC_set_free_space_divisor(frequency ? frequency : 1);
    }
    m_renderedSinceIdle = true;
    // Observations follow the layout of every pass, also one whose changes
    // painted nothing (a box that grew over a blank background).
        updateObservation();
    if (m_destroyRequested && !m_hostCallbackDepth)
        destroy();
    return outcome;
}

void WebView::updateObservation()
{
    Document* main = m_mainContext ? m_mainContext->document() : nullptr;
    if (!main)
        return;
    // The main document, then the documents of its inline frames in tree
    // order (each before the frames inside it). Gathered first: the
    // observers' callbacks may change the trees.
    GCVector<Document*> documents;
    GCVector<Document*> pending;
    pending.append(main);
    while (!pending.isEmpty()) {
        Document* document = pending.last();
        pending.removeAt(pending.size() - 1);
        documents.append(document);
        GCVector<Document*> children;
        for (Node* node = document->firstChild(); node; node = node->traverseNext(document)) {
            if (!node->isHTMLIFrameElement())
                continue;
            BrowsingContext* child = static_cast<HTMLIFrameElement*>(node)->childContext();
            if (child && child->document())
                children.append(child->document());
        }
        for (uint64_t i = children.size(); i-- > 0;)
            pending.append(children[i]);
    }
    for (Document* document : documents)
        document->updateObservations();
}

void WebView::clearDrawnBuffers()
{
    if (!m_compositeMode) {
        m_needsPainting = true;
        m_repaintAll = true;
    }
    m_renderer->onClearDrawnBuffers();
}

void WebView::setIdleModeCheckInterval(uint32_t milliseconds)
{
    m_idleModeCheckInterval = milliseconds;
    if (m_idleTimerId != static_cast<uint32_t>(-1))
        timer()->removeTimer(m_idleTimerId);
    m_idleTimerId = timer()->addTimer(milliseconds, nullptr, &WebView::checkIdleMode, this, true);
}

void WebView::setIdleModeCheckIntervalIfChanged(uint32_t milliseconds)
{
    if (milliseconds != m_idleModeCheckInterval)
        setIdleModeCheckInterval(milliseconds);
}

void WebView::checkIdleMode(void* data)
{
    auto* view = static_cast<WebView*>(data);
    if (view->m_destroyed || view->m_idle)
        return;
    uint64_t now = currentTimeInMicroseconds();
    if (now - view->m_lastRenderingTime > uint64_t(view->m_idleModeCheckInterval) * 1000)
        view->enterIdleMode();
}

void WebView::onIdle()
{
    clearPaintedImageURLs();
    if (m_mainContext)
        m_mainContext->onIdle();
}

void WebView::enterIdleMode()
{
    QUENDRIL_LOG_INFO("enter idle mode");
    m_idle = true;
    m_delayedRendering = false;
    m_renderedSinceIdle = false;
    onIdle();
    if (m_idleModeJob & 1)
        clearDrawnBuffers();
    if (m_idleModeJob & 8) {
        LongTaskFinder scope(kProfilingThresholdInMilliseconds, "clear font cache");
        // Every face the view opened closes; each reopens on its next use.
        for (auto& entry : m_platformFontCache->faceByKey) {
            if (entry.second)
                entry.second->clearCache();
        }
        m_platformFontSelector->clearCache();
    }
    if (m_idleModeJob & 2) {
        LongTaskFinder scope(kProfilingThresholdInMilliseconds, "force gc when entering idle mode");
        if (m_vmHolder && m_vmHolder->vm) {
            notifyVMIdle(m_vmHolder);
        } else {
            GC_gcollect();
            GC_gcollect();
            GC_gcollect_and_unmap();
        }
    }
    if (m_idleModeJob & 4) {
        LongTaskFinder scope(kProfilingThresholdInMilliseconds,
            "drop decoded image datas in NativeImageData when entering idle mode");
        for (NativeImageData* image : nativeImageDataList())
            image->dropDecodedData();
    }
    if (m_idleModeJob & 2) {
        LongTaskFinder scope(
            kProfilingThresholdInMilliseconds, "calling malloc_trim when entering idle mode");
        malloc_trim(0);
    }
    notifyPublicHandler(OnIdle, nullptr, true);
}

} // namespace Quendril
