// The transform that maps a box's coordinates up its ancestors, in four
// modes: to the view (DOM geometry and stacking contexts), to the nearest
// composited layer's owner (damage and rendering), to the document frame,
// and to the nearest composited layer above the box. The walk decides, level
// by level, whether a block's scroll offset moves what lies below it: a fixed
// box does not scroll with the page, and an absolutely positioned box is not
// moved by a scrolled box that sits between it and its containing block.
#include "core/dom/Node.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/page/WebView.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/StackingContext.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"

#include <vector>

namespace Quendril {

namespace {

struct TransformLevel {
    const Frame* frame;
    bool scrollApplies;
};

// The level stack: 32 levels inline, deeper trees spill to the heap.
class TransformLevelStack {
public:
    void push(const Frame* frame, bool scrollApplies)
    {
        if (m_count < kInline)
            m_inline[m_count] = { frame, scrollApplies };
        else
            m_spill.push_back({ frame, scrollApplies });
        ++m_count;
    }
    size_t size() const { return m_count; }
    const TransformLevel& operator[](size_t index) const
    {
        return index < kInline ? m_inline[index] : m_spill[index - kInline];
    }

private:
    static constexpr size_t kInline = 32;
    TransformLevel m_inline[kInline];
    std::vector<TransformLevel> m_spill;
    size_t m_count { 0 };
};

bool levelIsFixed(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->position() == ComputedStyle::Fixed;
}

bool levelIsRelative(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->position() == ComputedStyle::Relative;
}

bool levelHasTransforms(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->hasTransforms(&frame);
}

bool levelClips(const Frame& frame) { return frame.hasFlag(Frame::ClipsOverflow); }

bool levelIsIFrame(const Frame& frame) { return frame.frameClass() == FrameClass::FrameReplacedIFrame; }

bool levelIsComposited(const Frame& frame)
{
    if (!frame.isFrameBox())
        return false;
    StackingContext* context = static_cast<const FrameBox&>(frame).stackingContext();
    return context && context->isComposited();
}

// Whether the box moves with the scrolling of its parent.
bool isScrollableFrame(const Frame& box)
{
    if (levelIsFixed(box))
        return false;
    const ComputedStyle* style = box.style();
    if (!style) {
        logWithLocation(LogPriorityWarn, "ComputeOverflow", "isScrollableFrame", 101,
            "Wrong frame is used for checking scrollable");
        return false;
    }
    if (LayoutStyle::isInlineLevelDisplay(style->display()))
        return true;
    const Frame* parent = box.parent();
    if (!parent || !parent->style() || levelIsIFrame(*parent))
        return !box.isAbsolutelyPositioned();
    if (!box.isAbsolutelyPositioned())
        return !parent->isAbsolutelyPositioned();
    return parent->isFrameDocument()
        || (!levelIsFixed(*parent) && (parent->isPositioned() || levelHasTransforms(*parent)));
}

// The transform of the level's own stacking context about its origin: the
// one last painted while the view renders, else the one its style gives.
void applyLevelTransform(SkMatrix& matrix, const FrameBox& box, bool rendering)
{
    StackingContext* context = box.stackingContext();
    SkMatrix transform;
    LayoutPoint origin;
    if (rendering) {
        if (!context)
            return;
        transform = context->cachedTransform();
        origin = context->transformOrigin();
    } else {
        const ComputedStyle* style = box.style();
        if (!style || !style->hasTransforms(&box))
            return;
        transform = style->transformMatrix(box.width(), box.height(), &box, true);
        origin = StackingContext::transformOriginOf(box);
    }
    if (transform.isIdentity())
        return;
    matrix.preTranslate(origin.x.toFloat(), origin.y.toFloat());
    matrix.preConcat(transform);
    matrix.preTranslate(-origin.x.toFloat(), -origin.y.toFloat());
}

LayoutPoint levelPosition(const Frame& frame)
{
    if (!InlineItem::hasBoxGeometry(frame))
        return {};
    const auto& box = static_cast<const FrameBox&>(frame);
    return { box.x(), box.y() };
}

} // namespace

SkMatrix computeAccumulatedTransform(const Frame& start, int mode)
{
    Node* node = start.node();
    WebView* view = node ? node->webView() : nullptr;
    bool rendering = view && view->inRendering();

    TransformLevelStack levels;
    bool below = isScrollableFrame(start);
    bool searching = start.isAbsolutelyPositioned();
    const Frame* positioned = searching ? &start : nullptr;
    const Frame* lastBreak = &start;
    bool found = false;
    bool frozen = false;
    bool fixedEscapes = false;
    const Frame* stop = nullptr;
    bool stopsAtLayers = mode == 1 || mode == 3;

    const Frame* level = &start;
    if (mode == 3) {
        levels.push(&start, below);
        fixedEscapes = levelIsFixed(start);
        level = start.parent();
    }
    for (; level; level = level->parent()) {
        const Frame& L = *level;
        if (stopsAtLayers && levelIsComposited(L)) {
            stop = &L;
            break;
        }
        auto breakRule = [&](bool& flag) {
            if (L.isAbsolutelyPositioned()) {
                positioned = &L;
                searching = true;
            } else {
                positioned = nullptr;
                searching = false;
            }
            lastBreak = &L;
            found = false;
            frozen = false;
            if (levelIsFixed(L)) {
                flag = false;
                below = false;
            } else {
                flag = L.isFrameBlockBox();
                below = true;
            }
        };
        auto chainRule = [&](bool& flag) {
            if (!below) {
                flag = false;
                return;
            }
            flag = L.isFrameBlockBox();
            below = !levelIsFixed(L);
        };
        auto skipRule = [&](bool& flag) {
            if (found) {
                chainRule(flag);
                return;
            }
            flag = false;
            below = false;
        };
        bool flag = false;
        if (!L.style()) {
            if (searching)
                skipRule(flag);
            else
                chainRule(flag);
        } else if (levelIsIFrame(L)) {
            breakRule(flag);
        } else if (searching && frozen) {
            skipRule(flag);
        } else if (searching && levelIsFixed(L)) {
            if (levelIsFixed(*lastBreak) || !levelClips(L)) {
                frozen = true;
                skipRule(flag);
            } else {
                breakRule(flag);
            }
        } else if (searching) {
            bool containingBlock = L.isFrameDocument() || levelHasTransforms(L)
                || (L.isPositioned() && !(positioned && levelIsFixed(*positioned)));
            if (!containingBlock) {
                skipRule(flag);
            } else if (!found && levelIsRelative(L)) {
                searching = false;
                if (levelClips(L))
                    breakRule(flag);
                else
                    chainRule(flag);
            } else if (levelClips(L)) {
                breakRule(flag);
            } else {
                found = true;
                chainRule(flag);
            }
        } else if (L.isAbsolutelyPositioned()) {
            positioned = &L;
            if (levelClips(L)) {
                breakRule(flag);
            } else {
                searching = true;
                skipRule(flag);
            }
        } else if (levelClips(L)) {
            breakRule(flag);
        } else {
            chainRule(flag);
        }
        // The page's scrolling moves everything but what a fixed box holds
        // (fixed boxes are laid out in viewport coordinates), unless a
        // transformed box between them holds the fixed box.
        if (levelIsFixed(L))
            fixedEscapes = true;
        else if (fixedEscapes && levelHasTransforms(L))
            fixedEscapes = false;
        if (L.isFrameDocument())
            flag = !fixedEscapes;
        if (mode == 2 && L.isFrameDocument())
            break;
        levels.push(&L, flag);
    }

    // A box that is itself the layer maps to its own coordinates.
    if (mode == 1 && stop == &start)
        return SkMatrix::I();

    SkMatrix matrix;
    // Each level's offset: its own position, and for the topmost level the
    // positions of its ancestors up to the root (or the stop level).
    const Frame* above = stop;
    for (size_t index = levels.size(); index-- > 0;) {
        const Frame& L = *levels[index].frame;
        LayoutPoint offset;
        for (const Frame* frame = &L; frame && frame != above; frame = frame->parent()) {
            LayoutPoint position = levelPosition(*frame);
            offset.x = offset.x + position.x;
            offset.y = offset.y + position.y;
        }
        above = &L;
        matrix.preTranslate(offset.x.toFloat(), offset.y.toFloat());
        if (L.hasFlag(Frame::EstablishesStackingContext) && L.isFrameBox())
            applyLevelTransform(matrix, static_cast<const FrameBox&>(L), rendering);
        // What lies below the level moves with its scrolling, inside its
        // own transform; the box's own scroll never counts.
        if (&L == &start)
            continue;
        if (levels[index].scrollApplies && (L.isFrameDocument() || L.isFrameBlockBox())) {
            LayoutPoint scroll = scrollOffsetOf(L);
            matrix.preTranslate(-scroll.x.toFloat(), -scroll.y.toFloat());
        }
    }
    if (stopsAtLayers && stop && stop->isFrameBlockBox()) {
        LayoutPoint scroll = scrollOffsetOf(*stop);
        matrix.postTranslate(-scroll.x.toFloat(), -scroll.y.toFloat());
    }
    return matrix;
}

SkMatrix FrameBox::accumulatedTransform() const { return computeAccumulatedTransform(*this, 0); }

SkMatrix FrameBox::accumulatedPaintTransform() const { return computeAccumulatedTransform(*this, 1); }

SkMatrix FrameBox::accumulatedTransformToDocument() const { return computeAccumulatedTransform(*this, 2); }

SkMatrix FrameBox::accumulatedTransformToLayer() const { return computeAccumulatedTransform(*this, 3); }

LayoutRect FrameBox::absoluteOverflowRect() const
{
    SkMatrix matrix = accumulatedTransform();
    SkMatrix inverse;
    if (!matrix.invert(&inverse))
        return {};
    StackingContext* context = stackingContext();
    LayoutRect rect;
    if (context && !context->parent()) {
        // The root box covers what its document scrolls over.
        LayoutSize extent = isFrameBlockBox() ? scrollExtent(const_cast<FrameBlockBox&>(static_cast<const FrameBlockBox&>(*this))) : LayoutSize();
        LayoutBoxExtent borders = border();
        rect.width = extent.width.raw() > 0 ? extent.width : width() - borders.left - borders.right;
        rect.height = extent.height.raw() > 0 ? extent.height : height() - borders.top - borders.bottom;
    } else {
        rect = visualOverflowRect(*this);
    }
    return transformLayoutRect(rect, matrix);
}

} // namespace Quendril
