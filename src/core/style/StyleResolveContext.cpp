#include "core/style/StyleResolveContext.h"

#include "core/animation/AnimationApplier.h"
#include "core/animation/AnimationClock.h"
#include "core/animation/AnimationController.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/Frame.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/AnimationList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolver.h"

#include <cstring>
#include <new>
#include <vector>

namespace Quendril {

// ---- The pool ---------------------------------------------------------------------

ComputedStyle* ComputedStylePool::take()
{
    if (m_styles.empty()) {
        ++m_newStyles;
        return new ComputedStyle;
    }
    ComputedStyle* style = m_styles.back();
    m_styles.pop_back();
    if (m_styles.size() < m_styles.capacity() / 2) {
        // Give back storage the pass no longer needs.
        std::vector<ComputedStyle*, GCAllocator<ComputedStyle*>> smaller;
        if (!m_styles.empty()) {
            size_t capacity = 1;
            while (capacity <= m_styles.size())
                capacity <<= 1;
            smaller.reserve(capacity);
            smaller.assign(m_styles.begin(), m_styles.end());
        }
        m_styles.swap(smaller);
    }
    return ::new (static_cast<void*>(style)) ComputedStyle;
}

void ComputedStylePool::recycle(ComputedStyle* style)
{
    if (!style)
        return;
    std::memset(static_cast<void*>(style), 0, sizeof(ComputedStyle));
    if (m_styles.size() == m_styles.capacity()) {
        size_t capacity = 1;
        while (capacity <= m_styles.size() + 1)
            capacity <<= 1;
        m_styles.reserve(capacity);
    }
    m_styles.push_back(style);
}

// ---- The context ------------------------------------------------------------------

StyleResolveContext::StyleResolveContext(Element* element, ComputedStylePool* pool)
    : m_resolver(element->styleResolver())
    , m_pool(pool ? pool : new ComputedStylePool)
{
    // The DOM parent chain, pushed root first so the parent ends on top.
    std::vector<Node*, GCAllocator<Node*>> chain;
    for (Node* node = element->parentNode(); node; node = node->parentNode())
        chain.push_back(node);
    for (size_t i = chain.size(); i--;)
        m_ancestors.push(chain[i]);
}

StyleResolveContext::StyleResolveContext(StyleResolver* resolver, ComputedStylePool* pool)
    : m_resolver(resolver)
    , m_pool(pool ? pool : new ComputedStylePool)
{
}

ComputedStyle* StyleResolveContext::takeStyle() { return m_pool->take(); }

void StyleResolveContext::recycleStyle(ComputedStyle* style) { m_pool->recycle(style); }

void StyleResolveContext::recycleReplacedStyle(Node* node, ComputedStyle* old)
{
    if (!old || old == node->computedStyle())
        return;
    // A frame (and the stacking context built from it) keeps pointing at
    // the style it was made with, and a running transition at the style it
    // starts from: such a style is left to the collector.
    if (node->frame() || old->transitions() || old->animations())
        return;
    // Another element (or text of another parent) may still show it.
    if (old->isShared())
        return;
    m_pool->recycle(old);
}

void StyleResolveContext::recycleReplacedPseudoStyle(ComputedStyle* owner, ComputedStyle* pseudo, Node* holder)
{
    if (!pseudo || pseudo == owner)
        return;
    if (holder && (holder->computedStyle() == pseudo || holder->frame()))
        return;
    if (pseudo->transitions() || pseudo->animations())
        return;
    if (owner)
        owner->removePseudoStyle(pseudo);
    m_pool->recycle(pseudo);
}

bool StyleResolveContext::hasAnimationTasks(const Element* element)
{
    Document* document = element->document();
    AnimationController* controller = document ? document->animationController() : nullptr;
    return controller && controller->hasTasksFor(element);
}

bool StyleResolveContext::isContainerDisplay(uint32_t display)
{
    return (display >= ComputedStyle::Block && display <= ComputedStyle::InlineTable)
        || display == ComputedStyle::TableCell
        || (display >= ComputedStyle::Flex && display <= ComputedStyle::InlineGrid);
}

void StyleResolveContext::raiseFrameFlags(Node* node)
{
    Document* document = node->document();
    if (BrowsingContext* context = document ? document->browsingContext() : nullptr)
        context->markDirty(BrowsingContext::LayoutDirty | BrowsingContext::PaintingDirty);
}

bool StyleResolveContext::hasShownFrame(Node* container)
{
    Frame* frame = container ? container->frame() : nullptr;
    return frame && (frame->parent() || container->hasFlag(Node::KeepsFramesThroughRebuild));
}

uint32_t StyleResolveContext::resolveElementIfNeeded(Element* element, ComputedStyle* parentStyle, bool force)
{
    if (!force && !element->hasFlag(Node::NeedsStyleRecalc))
        return 0;
    ComputedStyle* style = m_resolver->resolveStyleForElement(*this, element, parentStyle);
    return commitElementStyle(element, style);
}

uint32_t StyleResolveContext::commitElementStyle(Element* element, ComputedStyle* newStyle)
{
    element->clearFlag(Node::StyleRecalcForced);
    ComputedStyle* old = element->computedStyle();
    bool hidden = newStyle->display() == ComputedStyle::DisplayNone;
    if (hidden && (!old || old->display() == ComputedStyle::DisplayNone)) {
        element->setComputedStyle(newStyle);
        element->computeStyle(old, newStyle, this);
        element->clearFlag(Node::NeedsStyleRecalc);
        return 0;
    }

    uint32_t mask;
    if (!old) {
        mask = InheritedChanged | NeedsFrameRebuild;
        // A first style starts its animations at once.
        if (newStyle->animations()) {
            uint8_t changed[kChangedPropertyCount] = {};
            mask = updateAnimations(element, old, newStyle, mask, changed);
        }
    } else {
        uint8_t changed[kChangedPropertyCount] = {};
        mask = (element->frame() ? 0u : uint32_t(NeedsFrameRebuild)) | old->compare(newStyle, changed);
        mask = updateAnimations(element, old, newStyle, mask, changed);
    }
    // The element's CSS animations are now those of its current list.
    element->setFlag(Node::AnimationsAttached);

    if (mask & NeedsFrameRebuild) {
        if (!hidden && !element->frame()) {
            Node* up = element->parentForFrameTree();
            if (!up || !up->isElement()) {
                element->setNeedsFrameTreeRebuild();
            } else {
                // The nearest styled container above the element; inside
                // SVG content the nearest SVG element, whose child frames
                // are made again.
                Element* container = nullptr;
                for (Node* node = up; node && node->isElement(); node = node->parentForFrameTree()) {
                    ComputedStyle* style = node->computedStyle();
                    if (style && (isContainerDisplay(style->display()) || node->isSVGElement())) {
                        container = static_cast<Element*>(node);
                        break;
                    }
                }
                if (hasShownFrame(container)) {
                    raiseFrameFlags(element);
                    element->markForFrameRebuild();
                }
            }
        } else {
            element->setNeedsFrameTreeRebuild();
        }
    }
    if (mask & NeedsLayout)
        element->setNeedsLayout();
    if (mask & (NeedsStackingContextRebuild | NeedsStackingContextUpdate)) {
        if (WebView* view = element->isInRenderedDocument() ? element->webView() : nullptr) {
            if (mask & NeedsStackingContextRebuild)
                view->setNeedsStackingContextRebuild();
            if (mask & NeedsStackingContextUpdate)
                view->setNeedsStackingContextUpdate();
        }
    }
    if (mask & NeedsRepaint)
        element->setNeedsFrameUpdate();

    element->setComputedStyle(newStyle);
    // A kept frame whose style gains or loses a stacking context (an
    // opacity or transform leaving or reaching its identity) takes the new
    // flags before the stacking contexts are rebuilt.
    if ((mask & NeedsStackingContextRebuild) && !(mask & NeedsFrameRebuild) && element->frame())
        element->frame()->updateFlagsFromStyle();
    element->computeStyle(old, newStyle, this);
    element->clearFlag(Node::NeedsStyleRecalc);
    return mask;
}

namespace {

uint32_t runningFlagsChange(Element* element, ComputedStyle* newStyle, uint32_t flagsBefore)
{
    // A running opacity or transform animation gives the element a
    // stacking context of its own: when one starts or ends, the stacking
    // contexts are rebuilt unless the style keeps one for its own reasons.
    uint32_t mask = 0;
    uint32_t flagsNow = element->flags() & (Node::RunningOpacityAnimation | Node::RunningTransformAnimation);
    if ((flagsBefore ^ flagsNow) & Node::RunningOpacityAnimation) {
        const ComputedStyleRareDataEntry* opacity = newStyle->findRareData(RareDataKind::Opacity);
        if (!opacity || opacity->payload.value() == 1.0f)
            mask |= StyleResolveContext::NeedsStackingContextRebuild;
    }
    if ((flagsBefore ^ flagsNow) & Node::RunningTransformAnimation) {
        StyleTransformDataGroup* transforms = newStyle->transformsFor(nullptr);
        if (!transforms || !transforms->functions.size())
            mask |= StyleResolveContext::NeedsStackingContextRebuild;
    }
    return mask;
}

} // namespace

uint32_t StyleResolveContext::updateAnimations(Element* element, ComputedStyle* old, ComputedStyle* newStyle, uint32_t mask,
    uint8_t* changed)
{
    Document* document = element->document();
    AnimationController* controller = document ? document->animationController() : nullptr;
    // 1. The keyframes of the new style's animations.
    if (newStyle->animations())
        m_resolver->resolveAnimationKeyframes(element, newStyle);
    // Nothing runs and nothing can start: the common case costs one test.
    if (!newStyle->transitions() && !newStyle->animations() && (!controller || !controller->isActive()))
        return mask;
    if (!controller)
        controller = AnimationController::forDocument(document);
    WebView* view = element->webView();
    if (!view)
        return mask;
    uint64_t now = view->animationClock()->now();
    const uint32_t runningFlags = Node::RunningOpacityAnimation | Node::RunningTransformAnimation;
    uint32_t flagsBefore = element->flags() & runningFlags;
    // 2. End, stop and retarget running transitions; start new ones.
    bool animating = old && controller->updateTransitions(element, old, element->frame(), newStyle, changed, now);
    // 3. Keyframe tasks move on, end or are cancelled; the animations the
    // style lists anew start.
    bool keyframesChanged = controller->updateKeyframeTasks(element, newStyle, now);
    bool started = startAnimations(element, old, newStyle);
    if (!animating && !keyframesChanged && !started && !controller->hasTasksFor(element))
        return mask | runningFlagsChange(element, newStyle, flagsBefore);
    // 4. The tasks write their values at the pass time.
    controller->stepTasks(element, newStyle, now);
    if (!old)
        return mask | runningFlagsChange(element, newStyle, flagsBefore);
    // 5. What changed is what the animated style shows.
    std::memset(changed, 0, kChangedPropertyCount);
    return (element->frame() ? 0u : uint32_t(NeedsFrameRebuild)) | old->compare(newStyle, changed)
        | runningFlagsChange(element, newStyle, flagsBefore);
}

namespace {

// Whether the old list holds the animation of the new list's entry with
// the same timing: it runs already and is not started again.
bool runsUnchanged(const AnimationList* oldList, const AnimationList& list, uint64_t i)
{
    if (!oldList || i >= oldList->nameCount || i >= oldList->items.size() || !oldList->isActiveAt(i))
        return false;
    auto cycled = [](const AnimationList& l, uint64_t index, uint64_t count) -> const AnimationItem& {
        return l.items[count ? static_cast<uint16_t>(index % count) : 0];
    };
    const AnimationItem& a = oldList->items[i];
    const AnimationItem& b = list.items[i];
    if (!a.name->equals(b.name))
        return false;
    return cycled(*oldList, i, oldList->durationCount).duration.toTimeValue()
        == cycled(list, i, list.durationCount).duration.toTimeValue()
        && (oldList->delayCount ? cycled(*oldList, i, oldList->delayCount).delay.toTimeValue() : 0)
        == (list.delayCount ? cycled(list, i, list.delayCount).delay.toTimeValue() : 0)
        && (oldList->iterationCountCount ? cycled(*oldList, i, oldList->iterationCountCount).iterationCount : 1.0f)
        == (list.iterationCountCount ? cycled(list, i, list.iterationCountCount).iterationCount : 1.0f)
        && (oldList->directionCount ? cycled(*oldList, i, oldList->directionCount).direction : 0u)
        == (list.directionCount ? cycled(list, i, list.directionCount).direction : 0u)
        && (oldList->fillModeCount ? cycled(*oldList, i, oldList->fillModeCount).fillMode : 0u)
        == (list.fillModeCount ? cycled(list, i, list.fillModeCount).fillMode : 0u);
}

} // namespace

bool StyleResolveContext::startAnimations(Element* element, ComputedStyle* old, ComputedStyle* newStyle)
{
    const AnimationList* list = newStyle->animations();
    if (!list || newStyle->display() == ComputedStyle::DisplayNone)
        return false;
    // An element shown anew (first style, out of display none, or its
    // subtree's styles dropped) starts every animation; otherwise only the
    // entries that differ from the old style's start, so that a restyle
    // does not restart the running ones.
    bool all = !old || old->display() == ComputedStyle::DisplayNone || !element->hasFlag(Node::AnimationsAttached);
    const AnimationList* oldList = all ? nullptr : old->animations();
    std::vector<bool> which(list->nameCount < list->items.size() ? list->nameCount : list->items.size());
    bool any = false;
    for (uint64_t i = 0; i < which.size(); ++i) {
        which[i] = list->isActiveAt(i) && !runsUnchanged(oldList, *list, i);
        any |= which[i];
    }
    if (!any)
        return false;
    LengthResolveContext context;
    context.init(element, newStyle, true);
    if (!AnimationApplier::applyAnimations(context, &which))
        return false;
    if (WebView* view = element->webView())
        view->removeAnimationControllerIfIdle(context.controller);
    return true;
}


void StyleResolveContext::clearSubtreeStyles(Node* node)
{
    node->clearFlag(Node::AnimationsAttached);
    for (Node* child = node->firstChildForFrameTree(); child; child = child->nextSiblingForFrameTree()) {
        if (!child->isElement()) {
            ComputedStyle* old = child->computedStyle();
            child->setComputedStyle(nullptr);
            child->computeStyle(old, nullptr, nullptr);
            continue;
        }
        child->clearFlag(Node::NeedsStyleRecalc);
        ComputedStyle* old = child->computedStyle();
        if (!old)
            continue;
        child->setComputedStyle(nullptr);
        child->computeStyle(old, nullptr, nullptr);
        clearSubtreeStyles(child);
        recycleReplacedStyle(child, old);
    }
}

} // namespace Quendril
