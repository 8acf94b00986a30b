#include "core/paint/PaintCulling.h"

#include "core/layout/FrameBox.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/layout/table/CollapsedBorders.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableCellBox.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/StackingContext.h"
#include "platform/canvas/Canvas.h"

#include <algorithm>
#include <unordered_map>

namespace Quendril {

namespace {

// The bounds of everything a subtree paints, in the subtree root's
// coordinates; unbounded for kinds whose painting is not measured here.
struct Reach {
    bool bounded { true };
    bool any { false };
    LayoutUnit left, top, right, bottom;

    void add(const LayoutRect& rect, LayoutUnit dx, LayoutUnit dy)
    {
        // Empty rectangles count too: the painters test them as points.
        LayoutUnit x = rect.x + dx, y = rect.y + dy;
        LayoutUnit maxX = x + rect.width, maxY = y + rect.height;
        if (!any) {
            left = x, top = y, right = maxX, bottom = maxY;
            any = true;
            return;
        }
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, maxX), bottom = std::max(bottom, maxY);
    }
    void add(const Reach& other, LayoutUnit dx, LayoutUnit dy)
    {
        if (!other.bounded) {
            bounded = false;
            return;
        }
        if (other.any)
            add({ other.left, other.top, other.right - other.left, other.bottom - other.top }, dx, dy);
    }
};

// A child stacking context's reach, and where its parent paints it: at
// its offset, or (when it is not placed by it) through its clipping
// ancestors, which the culling does not follow.
struct ContextReach {
    Reach reach;
    bool placedByOffset { false };
    LayoutPoint offset;
};

struct CullState {
    int depth { 0 };
    std::unordered_map<const FrameBox*, Reach> reaches;
    std::unordered_map<const StackingContext*, ContextReach> contextReaches;
};

CullState& state()
{
    static CullState cullState;
    return cullState;
}

Reach subtreeReach(const FrameBox&);

void addItems(Reach& reach, const InlineBoxLayoutParentBox& parent, LayoutUnit x, LayoutUnit y)
{
    for (uint64_t i = 0; i < parent.itemCount() && reach.bounded; ++i) {
        const FrameBox* item = parent.itemAt(i);
        if (!item || item->hasFlag(Frame::EstablishesStackingContext))
            continue;
        LayoutUnit itemX = x + item->x(), itemY = y + item->y();
        if (InlineItem::isText(*item)) {
            reach.add(visualOverflowRect(*item), itemX, itemY);
            continue;
        }
        switch (item->frameClass()) {
        case FrameClass::InlineNonReplacedBox:
            reach.add(visualOverflowRect(*item), itemX, itemY);
            addItems(reach, static_cast<const InlineBoxLayoutParentBox&>(*item), itemX, itemY);
            break;
        case FrameClass::FrameBlockBox:
            reach.add(subtreeReach(*item), itemX, itemY);
            break;
        default:
            reach.bounded = false;
            break;
        }
    }
}

// Blocks whose painting is the plain block's: their decorations, then
// their children or their lines, each at its offset.
bool paintsAsPlainBlock(FrameClass kind)
{
    switch (kind) {
    case FrameClass::FrameBlockBox:
    case FrameClass::FrameFlexibleBox:
    case FrameClass::FrameGridBox:
    case FrameClass::FrameTableObjectBox:
    case FrameClass::FrameTableBox:
    case FrameClass::FrameTableCaptionBox:
    case FrameClass::FrameTableSectionBox:
    case FrameClass::FrameTableRowBox:
    case FrameClass::FrameTableCellBox:
    case FrameClass::FrameTableColBox:
        return true;
    default:
        return false;
    }
}

// What a block paints of its own: its box and its content, less the
// stacking contexts inside it.
Reach measureContents(const FrameBox& box)
{
    Reach reach;
    if (!paintsAsPlainBlock(box.frameClass())) {
        reach.bounded = false;
        return reach;
    }
    // The border box, outline, shadows and outsets; a box that clips its
    // overflow paints nothing of its content outside its border box.
    reach.add(visualOverflowRect(box), LayoutUnit(), LayoutUnit());
    // A table paints its borders around its grid; a cell under collapsed
    // borders paints its lines whole, half of them outside its box. The
    // row groups and rows paint cell backgrounds clipped to the cells.
    if (box.frameClass() == FrameClass::FrameTableBox)
        reach.add(static_cast<const FrameTableBox&>(box).gridRect(), LayoutUnit(), LayoutUnit());
    if (box.frameClass() == FrameClass::FrameTableCellBox) {
        if (const CollapsedCellBorders* borders = static_cast<const FrameTableCellBox&>(box).collapsedBorders())
            reach.add(borders->paintedRect({ LayoutUnit(), LayoutUnit(), box.width(), box.height() }), LayoutUnit(),
                LayoutUnit());
    }
    if (box.hasFlag(Frame::ClipsOverflow))
        return reach;
    auto& block = static_cast<const FrameBlockBox&>(box);
    if (block.childrenAreBlockLevel()) {
        for (const Frame* child = block.firstChild(); child && reach.bounded; child = child->nextSibling()) {
            if (!child->isFrameBox())
                continue;
            auto& childBox = static_cast<const FrameBox&>(*child);
            reach.add(subtreeReach(childBox), childBox.x(), childBox.y());
        }
        return reach;
    }
    for (uint64_t i = 0; i < block.lineBoxCount() && reach.bounded; ++i) {
        const LineBox* line = block.lineBoxAt(i);
        addItems(reach, *line, line->x(), line->y());
    }
    return reach;
}

Reach measure(const FrameBox& box)
{
    // A stacking context paints in its own pass: its parent's walk skips it.
    if (box.hasFlag(Frame::EstablishesStackingContext))
        return Reach();
    return measureContents(box);
}

// The entry kept for key in entries, measured on the first ask.
template<typename Key, typename Entry>
Entry remembered(std::unordered_map<const Key*, Entry>& entries, const Key& key, Entry (*measureKey)(const Key&))
{
    auto found = entries.find(&key);
    if (found != entries.end())
        return found->second;
    Entry entry = measureKey(key);
    entries.emplace(&key, entry);
    return entry;
}

Reach subtreeReach(const FrameBox& box) { return remembered(state().reaches, box, measure); }

ContextReach childContextReach(const StackingContext&);

// What a stacking context paints, its child contexts included, in its
// owner's coordinates before its transform.
Reach measureContext(const StackingContext& context)
{
    Reach reach;
    // A transform moves the painting and a filter spreads it.
    if (!context.cachedTransform().isIdentity() || (context.flags() & StackingContext::FilterAffected)) {
        reach.bounded = false;
        return reach;
    }
    const FrameBox& owner = *context.owner();
    reach = measureContents(owner);
    // An owner that clips holds its child contexts inside its clip.
    bool clips = owner.hasFlag(Frame::ClipsOverflow);
    for (const auto& list : context.zOrderLists()) {
        for (const StackingContext* child : list.contexts) {
            if (!reach.bounded)
                return reach;
            // A child placed through its clipping ancestors from the
            // document's origin paints where its offset does not say.
            ContextReach placed = childContextReach(*child);
            if (!placed.placedByOffset || !placed.reach.bounded) {
                reach.bounded = false;
                return reach;
            }
            if (!clips)
                reach.add(placed.reach, placed.offset.x, placed.offset.y);
        }
    }
    return reach;
}

ContextReach measureChildContext(const StackingContext& child)
{
    ContextReach entry;
    // Walking the owner's ancestors is the costly part of the placement:
    // it is asked once, not at every tile.
    entry.placedByOffset = child.parent() && StackingContext::placedByOffset(*child.owner());
    if (entry.placedByOffset) {
        entry.offset = child.parent()->childOffset(&child);
        entry.reach = measureContext(child);
    }
    return entry;
}

ContextReach childContextReach(const StackingContext& child)
{
    return remembered(state().contextReaches, child, measureChildContext);
}

bool rejects(Canvas& canvas, const Reach& reach, LayoutUnit x, LayoutUnit y)
{
    if (!reach.bounded || !reach.any)
        return false;
    // One unit past the far edges keeps a point on them inside.
    LayoutUnit unit = LayoutUnit::fromRaw(1);
    return canvas.canRejectPainting(
        { reach.left + x, reach.top + y, reach.right - reach.left + unit, reach.bottom - reach.top + unit });
}

} // namespace

PaintCullScope::PaintCullScope() { ++state().depth; }

PaintCullScope::~PaintCullScope()
{
    if (!--state().depth) {
        std::unordered_map<const FrameBox*, Reach>().swap(state().reaches);
        std::unordered_map<const StackingContext*, ContextReach>().swap(state().contextReaches);
    }
}

bool paintCullingRejects(Canvas& canvas, const FrameBox& child)
{
    if (!state().depth)
        return false;
    return rejects(canvas, subtreeReach(child), child.x(), child.y());
}

bool paintCullingRejects(Canvas& canvas, const StackingContext& child)
{
    if (!state().depth)
        return false;
    ContextReach placed = childContextReach(child);
    return placed.placedByOffset && rejects(canvas, placed.reach, placed.offset.x, placed.offset.y);
}

} // namespace Quendril
