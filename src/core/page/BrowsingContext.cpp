#include "core/page/BrowsingContext.h"

#include "core/page/DragScrollState.h"
#include "core/page/GlobalScope.h"
#include "core/layout/Frame.h"
#include "core/style/BackgroundLayerList.h"
#include "core/loader/ResourceLoader.h"
#include "core/html/HTMLImageElement.h"

#include "core/animation/AnimationClock.h"
#include "core/animation/AnimationController.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/page/HistoryManager.h"
#include "core/page/SpatialNavigationScript.h"
#include "core/style/ComputedStyle.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/paint/StackingContext.h"
#include "core/style/StyleResolver.h"
#include "core/timing/Performance.h"
#include "kestrone/Heap.h"
#include "platform/canvas/Canvas.h"
#include "platform/memory/GCVector.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/time/CurrentTime.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "platform/time/PassTimes.h"

#include <gc.h>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>

namespace Quendril {

BrowsingContext* BrowsingContext::create(WebView* view) { return new BrowsingContext(view); }

BrowsingContext* BrowsingContext::createChild(BrowsingContext* parent, HTMLIFrameElement* owner)
{
    auto* context = new BrowsingContext(parent->m_view);
    context->m_parent = parent;
    context->m_owner = owner;
    return context;
}

unsigned BrowsingContext::depth() const
{
    unsigned depth = 0;
    for (BrowsingContext* context = m_parent; context; context = context->m_parent)
        ++depth;
    return depth;
}

BrowsingContext* BrowsingContext::top()
{
    BrowsingContext* context = this;
    while (context->m_parent)
        context = context->m_parent;
    return context;
}

uint64_t BrowsingContext::pendingStyleSheetCount() const
{
    Document* document = this->document();
    return document ? document->pendingStyleSheetCount() : 0;
}

void BrowsingContext::setPendingStyleSheetCount(uint64_t count)
{
    if (Document* document = this->document())
        document->setPendingStyleSheetCount(count);
}

BrowsingContext::BrowsingContext(WebView* view)
    : m_view(view)
    , m_lastMouseX(std::numeric_limits<float>::quiet_NaN())
    , m_lastMouseY(std::numeric_limits<float>::quiet_NaN())
    , m_lastMouseDownX(std::numeric_limits<float>::quiet_NaN())
    , m_lastMouseDownY(std::numeric_limits<float>::quiet_NaN())
{
}

Document* BrowsingContext::document() const { return m_window ? m_window->document() : nullptr; }

HistoryManager* BrowsingContext::sessionHistory() const
{
    // A frame keeps its own history on its element.
    if (m_parent)
        return m_owner ? m_owner->sessionHistory() : nullptr;
    return m_view ? m_view->sessionHistory() : nullptr;
}

Document* BrowsingContext::createDocument(ResourceURL* url)
{
    Window* previous = m_window;
    m_window = new Window(this, url);
    // A new document is shown in the same viewport as the one it replaces;
    // the view's first document takes the view's size.
    if (previous)
        m_window->resize(previous->innerWidth(), previous->innerHeight());
    else if (m_view && m_view->mainContext() == this)
        m_window->resize(m_view->screenInfo().screenRect.width / 64, m_view->screenInfo().screenRect.height / 64);
    m_window->performance()->timing()->setNavigationStart(static_cast<double>(currentTimeInMilliseconds()));
    Document* document = m_window->document();
    // A frame's document is bound by the policies of the document that
    // holds the frame.
    if (Document* holder = m_parent ? m_parent->document() : nullptr) {
        document->executionContext()->copyContentSecurityPolicyFrom(*holder->executionContext());
        // A frame's "about:blank" document (exactly that text) and the
        // document of its srcdoc text belong to the page that holds the
        // frame: they share its origin, so the page can script them.
        bool blank = url && url->urlString()->equals("about:blank");
        if (blank || (m_showsSrcdoc && url && url->kind() == ResourceURL::Data))
            document->setSecurityOrigin(holder->securityOrigin());
    }
    // A new page may be warned again about its frames.
    if (!m_parent)
        m_frameLimitWarned = false;
    // The window's document is the one shown in the view.
    document->setRenderedInView(true);
    if (m_owner)
        m_owner->didCreateChildWindow(m_window);
    return document;
}

namespace {

struct ChildNavigation : Collected {
    HTMLIFrameElement* owner;
    ResourceURL* url;
    ReferrerURL* referrer;
    int32_t action;
};

} // namespace

void BrowsingContext::navigate(ResourceURL* url, ReferrerURL* referrer, HistoryManagerAction action)
{
    if (!m_view || m_view->isDestroyed())
        return;
    if (!m_parent) {
        m_view->postNavigate(url, action, referrer);
        return;
    }
    if (!m_owner || !m_window)
        return;
    auto* record = new ChildNavigation();
    *record = ChildNavigation { {}, m_owner, url, referrer, action };
    m_view->messageLoop()->addIdler(
        m_window->globalScope(),
        [](MessageLoopTask*, void* data) {
            auto* navigation = static_cast<ChildNavigation*>(data);
            navigation->owner->navigate(
                navigation->url, static_cast<HistoryManagerAction>(navigation->action), navigation->referrer);
        },
        record);
}

void BrowsingContext::loadURL(ResourceURL* url, HistoryManagerAction action, ReferrerURL* referrer)
{
    Document* document = createDocument(url);
    // The spatial-navigation script always runs in the main window: for an
    // inline frame it finds navigate there and does nothing.
    if (m_view && m_view->useSpatialNavigation())
        m_view->evaluateJavaScript(String::fromASCII(spatialNavigationScript()));
    document->startLoading(referrer);
    if (HistoryManager* history = sessionHistory()) {
        if (action == HistoryPush)
            history->pushNavigationEntry(document, url);
        else if (action == HistoryReplace)
            history->replaceNavigationEntry(document, url);
    }
    // A new document has never been painted.
    m_view->setNeedsPainting();
    m_view->setNeedsRendering();
}

namespace {

// Contexts whose reset waits for a subtree's disconnection to end (an
// uncollectable block: the collector scans no static data).
struct DeferredResets {
    unsigned depth { 0 };
    GCVector<BrowsingContext*> contexts;
};

DeferredResets& deferredResets()
{
    static DeferredResets* resets = new (GC_MALLOC_UNCOLLECTABLE(sizeof(DeferredResets))) DeferredResets();
    return *resets;
}

} // namespace

BrowsingContext::ResetDeferral::ResetDeferral() { ++deferredResets().depth; }

BrowsingContext::ResetDeferral::~ResetDeferral()
{
    DeferredResets& resets = deferredResets();
    if (--resets.depth)
        return;
    // A reset runs scripts, which may remove more frames: those reset at
    // once, or join the list when they are removed inside another walk.
    while (!resets.contexts.isEmpty()) {
        BrowsingContext* context = resets.contexts[0];
        resets.contexts.removeAt(0);
        context->reset();
    }
}

void BrowsingContext::reset()
{
    DeferredResets& resets = deferredResets();
    if (resets.depth) {
        resets.contexts.append(this);
        return;
    }
    m_focusedElement = nullptr;
    m_rememberedFocusedElement = nullptr;
    m_activeChain.forget();
    m_hoverChain.forget();
    m_repaintTracker.reset();
    m_needsRepaintTracking = false;
    // The view drops every drag when the page navigates; an inline frame's
    // page ends the drags of its own window and elements only.
    if (m_parent && m_view) {
        Document* document = this->document();
        std::vector<DragScrollState*, GCAllocator<DragScrollState*>> states = m_view->activeDragStates();
        for (DragScrollState* state : states) {
            EventTarget* target = state->target();
            bool ours = target && (target == m_window
                || (target->isNode() && document && static_cast<Node*>(target)->document() == document));
            if (ours)
                state->endDrag();
        }
    }
    if (m_window) {
        GlobalScope* scope = m_window->globalScope();
        scope->clearTimers();
        m_window->dropState();
        // What the unload step's listeners set goes too.
        scope->clearTimers();
        if (m_parent && m_view && m_view->messageLoop())
            m_view->messageLoop()->removeIdlersOf(scope);
    }
    if (Document* document = this->document()) {
        document->setPendingStyleSheetCount(0);
        document->clearNativeGradientCache();
    }
    if (m_parent && m_view)
        m_view->unregisterChildContextForLayout(this);
}

void BrowsingContext::updateRepaintTracker()
{
    if (!m_needsRepaintTracking)
        return;
    m_needsRepaintTracking = false;
    Document* document = this->document();
    Frame* root = document ? document->frame() : nullptr;
    if (root && m_repaintTracker.collectRepaintRects(root) && m_view) {
        if (m_repaintTracker.repaintsEverything())
            m_view->setNeedsFullRepainting();
        else
            m_view->setNeedsPainting();
    }
}

void BrowsingContext::pause()
{
    if (Document* document = this->document())
        document->setVisibilityState(0);
}

void BrowsingContext::resume()
{
    if (Document* document = this->document())
        document->setVisibilityState(1);
}

namespace {

// Calls visit with the resolver of every shadow root in the tree below
// node, at any depth.
template <typename Visit> void forEachShadowResolver(Node* node, Visit visit)
{
    for (Node* current = node; current; current = current->traverseNext(node)) {
        if (!current->isElement())
            continue;
        ShadowRoot* root = static_cast<Element*>(current)->shadowRoot();
        if (!root)
            continue;
        if (StyleResolver* resolver = root->styleResolver())
            visit(resolver);
        forEachShadowResolver(root, visit);
    }
}

} // namespace

void BrowsingContext::resolveStyleIfNeeded()
{
    if (!(m_flags & (StyleDirty | FullStyleRecalc)))
        return;
    Document* document = this->document();
    if (!document) {
        m_flags &= ~(StyleDirty | FullStyleRecalc);
        return;
    }
    StyleResolver* resolver = document->styleResolver();
    // Each resolver rebuilds its rule set only when its own sheets changed.
    if (m_flags & StyleSheetsDirty) {
        m_flags &= ~StyleSheetsDirty;
        resolver->collectSheetsAndFonts();
        forEachShadowResolver(document, [](StyleResolver* inner) { inner->collectSheetsAndFonts(); });
    }
    m_lastStyleResolutionTime = currentTimeInMilliseconds();
    bool force = m_flags & FullStyleRecalc;
    // Cleared first: the pass itself may mark nodes (a child that inherits
    // explicitly), which it handles in the same walk.
    m_flags &= ~(StyleDirty | FullStyleRecalc);
    resolver->resolveDOMStyle(document, force);
    // Transitions and animations of elements the pass took out of sight end.
    if (AnimationController* controller = document->animationController()) {
        if (controller->isActive() && m_view)
            controller->removeTasksOfUndisplayedElements(m_view->animationClock()->now());
    }
}

bool BrowsingContext::layoutIfNeeded()
{
    PassTimes::Scope passTime(PassTimes::Layout);
    // Frames and boxes are built to last: collections in the middle would
    // mark them again and again while freeing little.
    Kestrone::Heap::GrowthPhase growth;
    updateFrameTreeIfNeeded();
    Document* document = this->document();
    if (!(m_flags & NeedsLayout) || !document || !document->frame())
        return false;
    auto* root = static_cast<FrameBox*>(document->frame());
    {
        LayoutContext context(m_view ? m_view->engine() : nullptr, root);
        root->layout(context, ResolveWidthAndHeight);
    }
    if (root->isFrameDocument())
        static_cast<FrameDocument*>(root)->clampScrollPosition();
    clampScrollOffsetsInTree(*root);
    m_needsRepaintTracking = true;
    if (m_view) {
        m_view->setNeedsStackingContextRebuild();
        m_view->setNeedsStackingContextUpdate();
    }
    m_flags &= ~NeedsLayout;
    // Finished images nothing shows any more leave the cache, unless
    // animations are running (a later frame may show them again).
    if (m_view && !m_view->animationControllerCount())
        pruneResourceCache();
    return true;
}

namespace {

// The image URLs the frames of the document and of its inline frames'
// documents show: image elements' sources and background images.
void collectURLsInUse(Document* document, std::unordered_set<std::string>& urls)
{
    Frame* root = document ? document->frame() : nullptr;
    for (Frame* frame = root; frame; frame = frame->traverseNext(root)) {
        Node* node = frame->node();
        if (node && node->isHTMLImageElement()) {
            String* source = static_cast<HTMLImageElement*>(node)->src();
            if (source && !source->isEmpty())
                urls.insert(source->toUTF8String());
        }
        const ComputedStyle* style = frame->style();
        BackgroundData* background = style ? style->backgroundData() : nullptr;
        for (uint32_t i = 0; background && i < background->imageCount(); ++i) {
            StyleImageValue* image = background->image(i);
            if (image && image->url())
                urls.insert(image->url()->toUTF8String());
        }
    }
    BrowsingContext::forEachChildContext(document, [&urls](BrowsingContext* child) {
        collectURLsInUse(child->document(), urls);
    });
}

} // namespace

void BrowsingContext::pruneResourceCache()
{
    Document* document = this->document();
    ResourceLoader* loader = document ? document->resourceLoader() : nullptr;
    if (!loader || !loader->wantsPruning())
        return;
    // What any frame of the page shows stays, in this document's cache too.
    BrowsingContext* top = this->top();
    std::unordered_set<std::string> urls;
    collectURLsInUse(top ? top->document() : document, urls);
    loader->cachePruning(urls);
}

Node* BrowsingContext::hitTest(float x, float y)
{
    bool laidOut = m_view ? m_view->layoutIfNeeded(true) : layoutIfNeeded();
    Document* document = this->document();
    Frame* frame = document ? document->frame() : nullptr;
    if (!frame || !frame->isFrameDocument())
        return nullptr;
    auto* documentFrame = static_cast<FrameDocument*>(frame);
    Frame* root = documentFrame->firstChild();
    bool hasContexts = root && root->isFrameBox() && static_cast<FrameBox*>(root)->stackingContext();
    if (!m_view && root && root->isFrameBox() && (laidOut || !hasContexts)) {
        // Without a view nothing else keeps the stacking contexts current.
        documentFrame->establishesStackingContextIfNeedsAndComputingPaintingFlags();
        StackingContext::updateLayers(static_cast<FrameBox*>(root)->stackingContext());
    }
    Frame* hit = documentFrame->hitTest(LayoutUnit::fromFloat(x), LayoutUnit::fromFloat(y));
    for (; hit; hit = hit->parent()) {
        if (Node* node = hit->node())
            return imageMapAreaOrNode(hit, node, x, y);
    }
    return nullptr;
}

// A hit on an image that uses a map lands on the map's area under the
// point, measured from the image box's origin (the box positions summed up
// to the document frame).
Node* BrowsingContext::imageMapAreaOrNode(Frame* hit, Node* node, float x, float y)
{
    if (!node->isHTMLImageElement() || !hit->isFrameBox())
        return node;
    auto* image = static_cast<HTMLImageElement*>(node);
    if (!image->getAttribute("usemap"))
        return node;
    auto* box = static_cast<FrameBox*>(hit);
    LayoutUnit originX;
    LayoutUnit originY;
    for (Frame* frame = hit; frame && !frame->isFrameDocument(); frame = frame->parent()) {
        if (frame->isFrameBox()) {
            originX = originX + static_cast<FrameBox*>(frame)->x();
            originY = originY + static_cast<FrameBox*>(frame)->y();
        }
    }
    Element* area = image->imageMapAreaAt(box->width().toFloat(), box->height().toFloat(), x - originX.toFloat(),
        y - originY.toFloat());
    return area ? area : node;
}

void BrowsingContext::updateDefaultFontSize()
{
    if (Document* document = this->document()) {
        StyleResolver* resolver = document->styleResolver();
        resolver->setDefaultFontSize(static_cast<uint32_t>(m_view->defaultFontSize()));
        ComputedStyle* old = document->computedStyle();
        ComputedStyle* style = StyleResolver::resolveDocumentStyle(document);
        document->setComputedStyle(style);
        document->computeStyle(old, style, nullptr);
        resolver->setSheetsChanged();
        forEachShadowResolver(document, [](StyleResolver* inner) { inner->setSheetsChanged(); });
        setNeedsFullStyleUpdate();
        // The inline frames' documents use the same default size.
        forEachChildContext(document, [](BrowsingContext* child) { child->updateDefaultFontSize(); });
    }
}

namespace {

// Marks for restyling every element of the tree below node, shadow trees
// included, whose computed style reads the viewport's size.
void markViewportDependentStyles(Node* node)
{
    for (Node* current = node; current; current = current->traverseNext(node)) {
        if (!current->isElement())
            continue;
        auto* element = static_cast<Element*>(current);
        if (const ComputedStyle* style = element->computedStyle()) {
            if (style->usesViewportUnits() || style->fontSizeUsesViewportUnits())
                element->setNeedsStyleRecalc(0);
        }
        if (ShadowRoot* root = element->shadowRoot())
            markViewportDependentStyles(root);
    }
}

} // namespace

void BrowsingContext::viewportChanged()
{
    Document* document = this->document();
    if (!document)
        return;
    bool changed = false;
    auto check = [&changed](StyleResolver* resolver) {
        if (resolver->viewportDependentMediaResultsChanged()) {
            resolver->setSheetsChanged();
            changed = true;
        }
    };
    check(document->styleResolver());
    forEachShadowResolver(document, check);
    if (changed)
        setNeedsFullStyleUpdate();
    else
        markViewportDependentStyles(document);
}

void BrowsingContext::updateFrameTreeIfNeeded()
{
    resolveStyleIfNeeded();
    Document* document = this->document();
    if (!(m_flags & NeedsFrameTreeUpdate) || !document || !document->frame())
        return;
    FrameTreeBuilder::buildTree(document);
    m_flags &= ~NeedsFrameTreeUpdate;
    m_flags |= NeedsLayout;
}

void BrowsingContext::clearCanvas(Canvas* canvas)
{
    canvas->clear(m_view->backgroundColor());
    Document* document = this->document();
    if (document && document->transparentBackgroundRequestCount())
        canvas->clear(Color::transparent());
}

void BrowsingContext::onIdle()
{
    if (Document* document = this->document())
        document->onIdle();
}

void BrowsingContext::markDirty(uint16_t bits)
{
    if ((m_flags & bits) == bits) {
        // A child whose bits stayed set from a pass that could not run yet
        // (no document frame) is registered again.
        if (m_parent) {
            registerForLayout();
            setNeedsRendering();
        }
        return;
    }
    m_flags |= bits;
    setNeedsRendering();
    registerForLayout();
}

void BrowsingContext::registerForLayout()
{
    if (m_parent && m_view)
        m_view->registerChildContextForLayout(this);
}

void BrowsingContext::setNeedsRendering()
{
    if (m_view)
        m_view->setNeedsRendering();
}

} // namespace Quendril
