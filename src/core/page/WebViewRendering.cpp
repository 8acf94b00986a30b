// The rendering schedule of a web view: requests, the rendering steps,
// damage, and idle mode.
#include "core/page/WebView.h"

#include "platform/canvas/font/PlatformFontSelector.h"

#include "Quendril.h"
#include "binding/VMInstanceHolder.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/PaintRecord.h"
#include "core/layout/StackingContext.h"
#include "core/page/BrowsingContext.h"
#include "core/style/ComputedStyle.h"
#include "core/render/Renderer.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Compositor.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/Timer.h"
#include "platform/time/CurrentTime.h"
#include "platform/time/LongTaskFinder.h"

#include <gc.h>
#include <malloc.h>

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

// The position of a box in the document: its offset summed up the tree.
LayoutPoint documentPosition(const FrameBox& box)
{
    LayoutPoint position;
    for (const Frame* frame = &box; frame; frame = frame->parent()) {
        if (!frame->isFrameBox())
            continue;
        position.x = position.x + static_cast<const FrameBox*>(frame)->x();
        position.y = position.y + static_cast<const FrameBox*>(frame)->y();
    }
    return position;
}

constexpr uint64_t kStyleSheetDelayInMilliseconds = 1000;
constexpr uint64_t kProfilingThresholdInMilliseconds = 16;

// A device-pixel dimension in layout units; the largest unit above
// 33554430 pixels.
int32_t layoutExtent(uint32_t pixels)
{
    if (pixels > 33554430u)
        return 2147483647;
    return static_cast<int32_t>(pixels) * 64;
}

} // namespace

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
    if (!m_inRendering)
        setNeedsRendering();
    m_repaintAll = true;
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
    if (stackingWork)
        StackingContext::updateLayers(m_rootStackingContext);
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

void WebView::clearStackingContext() { m_rootStackingContext = nullptr; }

void WebView::releaseRootStackingContext() { m_rootStackingContext = nullptr; }

void WebView::paintOntoCanvas(RenderOutcome& outcome, LayoutUnit scrollX, LayoutUnit scrollY)
{
    Canvas* canvas = m_renderer->preparePainting();
    if (!canvas) {
        // No usable target: the frame is skipped and painted in full the
        // next time.
        outcome = RenderOutcome();
        m_repaintAll = true;
        return;
    }
    DamageRect damage = m_damage[0];
    canvas->save();
    // The damage is in layout units of device pixels, as the host hears it;
    // the canvas draws in CSS pixels (its device scale is the ratio).
    double ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0;
    double toCSSPixels = 1.0 / (64.0 * ratio);
    FloatRect clip { static_cast<float>(damage.x * toCSSPixels),
        static_cast<float>(damage.y * toCSSPixels), static_cast<float>(damage.width * toCSSPixels),
        static_cast<float>(damage.height * toCSSPixels) };
    canvas->clipRect(clip);
    outcome.updatedX = damage.x;
    outcome.updatedY = damage.y;
    outcome.updatedWidth = damage.width;
    outcome.updatedHeight = damage.height;
    LayoutUnit rootX, rootY;
    canvas->translate(-scrollX - rootX, -scrollY - rootY);
    Document* document = m_mainContext ? m_mainContext->document() : nullptr;
    bool transparentPage = document && document->transparentBackgroundRequestCount();
    if (!m_mainContext || !m_mainContext->rootBackgroundHasElement() || transparentPage)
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
        record.rootMatrix = canvas->matrix();
        LayoutPoint origin = documentPosition(*m_rootStackingContext->owner());
        canvas->save();
        canvas->translate(origin.x, origin.y);
        m_rootStackingContext->paint(*canvas, record);
        canvas->restore();
    }
    canvas->translate(rootX, rootY);
    canvas->translate(scrollX, scrollY);
    canvas->restore();
    m_compositeMode = false;
    m_needsPainting = false;
    Canvas::destroy(canvas);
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
    m_inRendering = true;
    timer()->runAnimationFrames();
    uint64_t surfaceSizeBefore = totalAllocatedCanvasSurfaceSize();
    layoutIfNeeded(true);
    if (m_mainContext)
        m_mainContext->updateRepaintTracker();

    if (m_needsPainting) {
        outcome.rendered = true;
        outcome.updatedWidth = layoutExtent(width);
        outcome.updatedHeight = layoutExtent(height);
        // Without a root stacking context nothing is composited.
        bool wasCompositing = m_compositeMode;
        m_compositeNeeded = false;
        if (wasCompositing)
            QUENDRIL_LOG_INFO("End composite mode");
        bool repaintEverything = m_repaintAll || wasCompositing;
        m_repaintAll = false;
        LayoutUnit scrollX, scrollY;
        if (!m_rootStackingContext)
            repaintEverything = true;
        // Damage: the whole view on a full repaint; an empty document
        // changes nothing else.
        m_previousDamage = std::move(m_damage);
        m_damage = DamageMap();
        DamageRect& damage = m_damage[0];
        if (repaintEverything)
            damage = DamageRect { 0, 0, layoutExtent(width), layoutExtent(height) };
        if (m_mainContext)
            m_mainContext->cleanRepaintTracker();
        outcome.damageX = damage.x;
        outcome.damageY = damage.y;
        outcome.damageWidth = damage.width;
        outcome.damageHeight = damage.height;
        paintOntoCanvas(outcome, scrollX, scrollY);
        clearMachineStack();
    }

    m_inRendering = false;
    m_needsRendering = false;
    uint64_t surfaceSizeAfter = totalAllocatedCanvasSurfaceSize();
    if (surfaceSizeAfter != surfaceSizeBefore)
        QUENDRIL_LOG_INFO("totalAllocatedCanvasSurfaceSize %fMB",
            static_cast<double>(surfaceSizeAfter) / 1024 / 1024);

    m_keepsAnimating = false;
    if (timer()->pendingAnimationFrameCount()) {
        m_needsRendering = true;
        m_keepsAnimating = true;
        GC_set_free_space_divisor(1);
    } else {
        uint8_t frequency = engine()->gcFrequency();
        GC_set_free_space_divisor(frequency ? frequency : 1);
    }
    m_renderedSinceIdle = true;
    if (outcome.rendered)
        updateObservation();
    if (m_destroyRequested && !m_hostCallbackDepth)
        destroy();
    return outcome;
}

void WebView::updateObservation() { }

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
