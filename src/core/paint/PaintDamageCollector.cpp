/*
 * Works out what to repaint as rectangles gathered under key 0 of one damage map, all while the
 * constructor runs. recordLayers stores the rectangle, transform and opacity of each stacking
 * context; a collector given that table walks the frame tree and compares. It adds flagged boxes,
 * layout damage and old overflow, mapped through a matrix carried down the tree, and then the old
 * places of contexts that moved or were not met. The walk clears repaint flags and marks records,
 * so repeating it on the same state does not give the same damage.
 */
#include "core/paint/PaintDamageCollector.h"

#include "core/dom/Node.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/ClippingAncestorChain.h"
#include "core/paint/StackingContext.h"
#include "core/style/ComputedStyle.h"

#include <limits>

namespace Quendril {

namespace {

bool damageIsFixedPositioned(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->position() == ComputedStyle::Fixed;
}

float damageStyleOpacity(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style ? LayoutStyle::opacity(*style) : 1.0f;
}

// The stacking context a box owns, or null.
StackingContext* damageOwnContext(const Frame& frame)
{
    if (!frame.hasFlag(Frame::EstablishesStackingContext) || !frame.isFrameBox())
        return nullptr;
    return static_cast<const FrameBox&>(frame).stackingContext();
}

// The transform of the box's own stacking context about its origin (the
// identity without one).
SkMatrix damageOwnTransform(const Frame& frame)
{
    StackingContext* context = damageOwnContext(frame);
    if (!context || context->cachedTransform().isIdentity())
        return SkMatrix::I();
    LayoutPoint origin = context->transformOrigin();
    // Points pass through these steps from last to first: origin to zero, transform, and back.
    // With origin (50, 50) and a scale of 2, the point (50, 50) stays put and (0, 0) lands on
    // (-50, -50).
    SkMatrix matrix = SkMatrix::MakeTrans(origin.x.toFloat(), origin.y.toFloat());
    matrix.preConcat(context->cachedTransform());
    matrix.preTranslate(-origin.x.toFloat(), -origin.y.toFloat());
    return matrix;
}

ChildFrameBoxIterator damageChildren(FrameBox& box)
{
    if (box.isFrameBlockBox())
        return static_cast<FrameBlockBox&>(box).childFrameBoxIterator();
    if (box.isInlineBoxLayoutParentBox()) {
        auto& parent = static_cast<InlineBoxLayoutParentBox&>(box);
        return ChildFrameBoxIterator::items(parent.items(), parent.itemCount());
    }
    return ChildFrameBoxIterator::none();
}

// Grows a non-empty rectangle by one CSS pixel on each side, saturating.
LayoutRect inflateByOnePixel(const LayoutRect& rect)
{
    // A zero-sized rectangle would otherwise turn into 2 by 2 pixels of damage. One at (10, 10)
    // sized 20 by 20 becomes (9, 9) sized 22 by 22.
    if (rect.isEmpty())
        return rect;
    LayoutUnit pixel = LayoutUnit::fromInt(1);
    LayoutUnit twoPixels = LayoutUnit::fromInt(2);
    return { rect.x - pixel, rect.y - pixel, rect.width + twoPixels, rect.height + twoPixels };
}

} // namespace

void PaintDamageCollector::recordLayers(StackingContext* root, LayerTable& table)
{
    if (!root || !root->owner())
        return;
    FrameBox* owner = root->owner();
    LayerRecord& record = table[damageKey(owner->node())];
    // Starting from a fresh record also drops the visited, unchanged and painted marks of an
    // earlier walk.
    record = LayerRecord();
    record.inSubDocument = StackingContext::hostIFrameBoxOf(*owner);
    record.ownerRect = transformLayoutRect(visualOverflowRect(*owner), root->transformToView());
    record.transform = root->cachedTransform();
    record.opacity = damageStyleOpacity(*owner);
    record.composited = root->isComposited();
    for (const auto& list : root->zOrderLists()) {
        for (StackingContext* child : list.contexts)
            recordLayers(child, table);
    }
    if (StackingContext* document = root->subDocumentRoot())
        recordLayers(document, table);
}

// Compares the current contexts with the table, parents before children, and stops at the first
// difference. A context with no record counts as changed only if it has a transform. Unlike
// recordLayers, this does not enter sub-documents.
bool PaintDamageCollector::groupsChangedSince(StackingContext* root, const LayerTable& table)
{
    if (!root || !root->owner())
        return false;
    auto found = table.find(damageKey(root->owner()->node()));
    if (found == table.end()) {
        if (!root->cachedTransform().isIdentity())
            return true;
    } else if (found->second.opacity != damageStyleOpacity(*root->owner())
        || found->second.transform != root->cachedTransform()) {
        return true;
    }
    for (const auto& list : root->zOrderLists()) {
        for (StackingContext* child : list.contexts) {
            if (groupsChangedSince(child, table))
                return true;
        }
    }
    return false;
}

PaintDamageCollector::PaintDamageCollector(const OverflowMap& previousOverflow, OverflowMap& currentOverflow,
    Frame* documentFrame, bool fullRepaint, LayerTable& layers, const DamageMap& trackerDamage,
    const LayoutRect& viewport, LayoutPoint scrolled)
    : m_previousOverflow(previousOverflow)
    , m_currentOverflow(currentOverflow)
    , m_layers(layers)
    , m_trackerDamage(trackerDamage)
    , m_scrolled(scrolled)
{
    if (fullRepaint)
        addDamage(m_damage, 0, viewport);
    if (documentFrame && documentFrame->isFrameBox()) {
        auto* root = static_cast<FrameBox*>(documentFrame);
        if (root->hasFlag(Frame::NeedsRepaint)) {
            addDamage(m_damage, 0, visualOverflowRect(*root));
            root->clearFlag(Frame::NeedsRepaint);
        }
        // Layout damage measured in the document frame's coordinates (the
        // root element's box moved or changed size).
        LayoutRect rootDamage = damageOf(m_trackerDamage, damageKey(root->node()));
        if (!rootDamage.isEmpty())
            addFrameDamage(*root, SkMatrix::I(), rootDamage);
        visitFrame(*root, SkMatrix::I());
    }
    // This has to follow the walk, which sets visited and unchanged. A record left unvisited
    // belongs to a context the walk did not meet, so its old rectangle is repainted.
    for (const auto& entry : m_layers) {
        const LayerRecord& record = entry.second;
        if (record.inSubDocument)
            continue;
        if (!(record.visited && record.unchanged)) {
            addDamage(m_damage, 0, record.ownerRect);
            // With scrolling, the old rectangle is damaged both where it was recorded and where
            // the scroll carried it.
            if (m_scrolled != LayoutPoint())
                addDamage(m_damage, 0, movedByScrolling(record.ownerRect));
        }
    }
    // The margin is added once, at the end, so rectangles do not grow again with each addition
    // above.
    for (auto& entry : m_damage)
        entry.second = inflateByOnePixel(entry.second);
}

LayoutRect PaintDamageCollector::movedByScrolling(const LayoutRect& rect) const
{
    return { rect.x - m_scrolled.x, rect.y - m_scrolled.y, rect.width, rect.height };
}

void PaintDamageCollector::addFrameDamage(FrameBox& frame, const SkMatrix& matrix, const LayoutRect& rect)
{
    LayoutRect mapped = transformLayoutRect(rect, matrix);
    if (!m_clips.empty()) {
        ClippingAncestorChain chain;
        chain.compute(&frame);
        // Being below a clipping box in the tree is not enough: a clip applies only if the frame's
        // ancestor chain holds that box and marks it as clipping.
        for (const ClipEntry& clip : m_clips) {
            const ClippingAncestor* ancestor = chain.find(clip.box);
            if (ancestor && ancestor->clips)
                mapped = LayoutRect::intersect(mapped, clip.clip);
        }
    }
    addDamage(m_damage, 0, mapped);
}

void PaintDamageCollector::visitFrame(FrameBox& frame, const SkMatrix& matrix)
{
    // The flag may sit on the box or on the frame it was made from; both are read and cleared
    // before the early return below.
    bool needs = frame.hasFlag(Frame::NeedsRepaint);
    if (frame.isInlineNonReplacedBox()) {
        if (Frame* origin = static_cast<InlineNonReplacedBox&>(frame).origin()) {
            needs = needs || origin->hasFlag(Frame::NeedsRepaint);
            origin->clearFlag(Frame::NeedsRepaint);
        }
    } else if (InlineItem::isText(frame)) {
        // The text frame the box was made from is the first frame of its
        // node.
        Node* node = frame.node();
        Frame* text = node ? node->frame() : nullptr;
        if (text && !text->isFrameBox()) {
            needs = needs || text->hasFlag(Frame::NeedsRepaint);
            text->clearFlag(Frame::NeedsRepaint);
        }
    }
    frame.clearFlag(Frame::NeedsRepaint);

    bool damaged = needs;
    uintptr_t key = damageKey(frame.node());
    if (StackingContext* context = damageOwnContext(frame)) {
        auto found = m_layers.find(key);
        LayerRecord* record = found == m_layers.end() ? nullptr : &found->second;
        // An invisible box marks its record unchanged, so the constructor's last loop leaves the
        // old rectangle alone. If a visible box of the same key was met earlier, this one and its
        // subtree are skipped.
        if (frame.isInvisible() && record) {
            record->unchanged = true;
            record->visited = true;
            if (record->painted)
                return;
        }
        if (!record) {
            // A new stacking context: what it covers now is repainted below.
            damaged = true;
        } else {
            if (!frame.isInvisible())
                record->painted = true;
            record->visited = true;
            damaged = true;
            // A changed opacity is damage by itself; with equal opacity, the box must be flagged
            // or its transform must differ from the recorded one.
            if (record->opacity == damageStyleOpacity(frame))
                damaged = needs || record->transform != context->cachedTransform();
            LayoutRect ownerRect = transformLayoutRect(visualOverflowRect(frame), matrix);
            // A rectangle that only moved along with the scrolling counts as unchanged: scrolled
            // down by 100, one recorded at y 300 is expected at y 200.
            if (record->ownerRect == ownerRect || (m_scrolled != LayoutPoint() && movedByScrolling(record->ownerRect) == ownerRect))
                record->unchanged = true;
        }
        // The tracker files damage under the container's node and in its coordinates, so it is
        // looked up at context owners and mapped by their matrix.
        LayoutRect tracked = damageOf(m_trackerDamage, key);
        if (!tracked.isEmpty())
            addFrameDamage(frame, matrix, tracked);
    } else if (key && m_layers.count(key)) {
        // The node owned a stacking context before.
        damaged = true;
    }

    LayoutRect overflow = visualOverflowRect(frame);
    if (overflow != LayoutRect { LayoutUnit(), LayoutUnit(), frame.width(), frame.height() })
        m_currentOverflow.emplace(&frame, overflow);
    if (damaged) {
        addFrameDamage(frame, matrix, overflow);
        // The old overflow is added too, so that what a shrunken shadow or outline leaves behind
        // is repainted.
        auto old = m_previousOverflow.find(&frame);
        if (old != m_previousOverflow.end())
            addFrameDamage(frame, matrix, old->second);
    }

    bool clips = frame.hasFlag(Frame::ClipsOverflow) && !frame.isLineBox() && !frame.isFrameDocument();
    // Pushed after the frame's own damage is added and popped after its children, so the clip
    // limits the descendants but not the box's own outline or shadow.
    if (clips)
        m_clips.push_back({ &frame, transformLayoutRect({ LayoutUnit(), LayoutUnit(), frame.width(), frame.height() }, matrix) });
    ChildFrameBoxIterator children = damageChildren(frame);
    while (children.hasNext()) {
        FrameBox* child = children.next();
        if (!child)
            continue;
        SkMatrix childMatrix;
        if (damageIsFixedPositioned(*child) || frame.isFrameDocument()) {
            // Placed from the view origin: scroll offsets above it do not
            // apply to a fixed box.
            childMatrix = computeAccumulatedTransform(*child, 0);
        } else {
            LayoutPoint offset = offsetInAncestor(*child, &frame, true);
            childMatrix = matrix;
            // A point in the child goes through the child's own transform first, then its offset
            // in the parent, then the parent's matrix.
            childMatrix.preTranslate(offset.x.toFloat(), offset.y.toFloat());
            // Most boxes have no transform of their own: the product with
            // the identity would give the same matrix.
            SkMatrix own = damageOwnTransform(*child);
            if (!own.isIdentity())
                childMatrix.preConcat(own);
        }
        visitFrame(*child, childMatrix);
    }
    if (clips)
        m_clips.pop_back();
}

} // namespace Quendril
