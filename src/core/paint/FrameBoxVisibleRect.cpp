// What a box adds to a visible-rectangle walk: its visual overflow (or its
// border box in the measuring walk), its shadows, and whether the walk goes
// on into its content.
#include "core/layout/FrameBox.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/replaced/FrameReplacedImage.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/StackingContext.h"
#include "core/paint/VisibleRectContext.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/LengthResolution.h"
#include "core/style/ShadowData.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/logging/Assertions.h"

#include <cmath>

namespace Quendril {

namespace {

// The position of context among the child contexts of its parent, in
// painting order.
int64_t paintOrderIndex(const StackingContext* parent, const StackingContext* context)
{
    // Counts through the lists as one sequence: if the first list holds 2 contexts, the first one
    // of the second list has index 2. A context that is not among them gives -1, which is below
    // any real position.
    int64_t index = 0;
    for (const auto& list : parent->zOrderLists()) {
        for (const StackingContext* child : list.contexts) {
            if (child == context)
                return index;
            ++index;
        }
    }
    return -1;
}

// Whether own, or one of its ancestors, paints after walked among the
// child contexts of walked's parent.
bool paintsAfter(const StackingContext* own, const StackingContext* walked)
{
    // The root context has no siblings, so nothing can paint after it in this sense.
    const StackingContext* parent = walked->parent();
    if (!parent)
        return false;
    int64_t walkedIndex = paintOrderIndex(parent, walked);
    // Climbs from own until it meets a child of the same parent, since just those positions can be
    // compared. The comparison is strict, so a context inside walked itself does not count as
    // painting after it.
    for (const StackingContext* up = own; up; up = up->parent()) {
        if (up->parent() == parent && paintOrderIndex(parent, up) > walkedIndex)
            return true;
    }
    return false;
}

// A length of another type, such as auto, does not count as zero.
bool isZeroLength(const Length& length) { return length.type() == Length::Fixed && length.value() == 0; }

} // namespace

// The base version must not be reached; a frame class that takes part in the walk has to override
// it.
void Frame::computeVisibleRect(VisibleRectContext&) { RELEASE_ASSERT_NOT_REACHED(); }

// Covers opacity 0 and a clip whose four sides are all fixed zero lengths. Visibility is not
// considered here, and a frame without a style counts as visible.
bool Frame::isInvisible() const
{
    const ComputedStyle* own = style();
    if (!own)
        return false;
    if (own->findRareData(RareDataKind::Opacity) && LayoutStyle::opacity(*own) == 0)
        return true;
    const auto* clip = own->rareRecord<ClipRect>(RareDataKind::Clip);
    return clip && isZeroLength(clip->sides[0]) && isZeroLength(clip->sides[1]) && isZeroLength(clip->sides[2])
        && isZeroLength(clip->sides[3]);
}

void FrameBox::computeVisibleRect(VisibleRectContext& context)
{
    VisibleRectScope scope(context, *this);
    // The scope stays open while the box adds its rectangles. The answer about going on into the
    // content is dropped, as this version visits no children.
    contributeVisibleRect(context);
}

// Returns whether the walk should go on into the content. False does not mean that nothing was
// added, and true may come back without any rectangle.
bool FrameBox::contributeVisibleRect(VisibleRectContext& context)
{
    StackingContext* walked = context.stackingContext;
    // Concerns a box with a stacking context of its own other than the walked one. With layer
    // flags it is left out, and in a walk with a positive mode it counts if it lies inside the
    // walked context or paints after it.
    if (walked && walked->owner() != this) {
        if (StackingContext* own = stackingContext()) {
            if (own->hasLayerFlags())
                return false;
            if (context.mode > 0 && !walked->isAncestorOrSelfOf(own) && !paintsAfter(own, walked))
                return false;
        }
    }
    const ComputedStyle* style = this->style();
    if (context.mode > 0) {
        // A hidden box adds nothing itself, but its descendants can set their own visibility, so
        // the walk goes on.
        if (style && style->visibility() != 0)
            return true;
    } else if (style && style->position() == ComputedStyle::Fixed) {
        return false;
    }

    bool decorated = true;
    if (context.filterDecorations) {
        if ((!walked || walked->owner() != this) && style && style->findRareData(RareDataKind::Opacity)
            && LayoutStyle::opacity(*style) == 0)
            return false;
        if (isInvisible())
            return false;
        decorated = hasBoxDecorations(style, *this, boxPaintsOwnBackground(*this));
        // A block that draws nothing of its own is passed over, but its content may still draw.
        if (!decorated && isFrameBlockBox())
            return true;
        // An undecorated replaced box counts when it has something to show: an image needs its
        // data, an iframe counts regardless, and of the rest just the SVG root does.
        if (!decorated && isFrameReplaced()) {
            bool contributes;
            if (isFrameReplacedImage())
                contributes = static_cast<FrameReplacedImage*>(this)->imageData(); // Nothing drawn while loading.
            else if (frameClass() == FrameClass::FrameReplacedIFrame)
                contributes = true; // No browsing context is hosted yet.
            else
                contributes = isFrameSVGSVGBox();
            if (!contributes)
                return !hasFlag(ClipsOverflow);
        }
    }

    context.addRect(context.mode > 0 ? visualOverflowRect(*this) : borderImageOutsetRect(*this));

    bool visitContent = true;
    // In the measuring walk a flexible box whose height is neither Auto nor Number is taken at its
    // own size, without its content.
    bool measuringFlexibleBox = context.stopAtFlexibleBoxes && context.mode == 0 && isFrameFlexibleBox();
    if (measuringFlexibleBox && style) {
        Length::Type type = style->rareLength(RareDataKind::Height).type();
        if (type != Length::Auto && type != Length::Number)
            visitContent = false;
    }

    const auto* shadows = style ? style->rareRecord<ShadowVector>(RareDataKind::BoxShadow) : nullptr;
    if (shadows) {
        LayoutRect border { LayoutUnit(), LayoutUnit(), width(), height() };
        // Starts from the border box, so a box with a shadow record adds at least that, even when
        // the loop below is skipped.
        LayoutRect united = border;
        bool blockShadows = context.filterDecorations && isFrameBlockBox();
        if (blockShadows || measuringFlexibleBox) {
            LengthResolutionContext lengths = lengthResolutionContextForNode(node(), false);
            float boxWidth = width().toFloat(), boxHeight = height().toFloat();
            for (uint64_t i = 0; i < shadows->shadows.size(); ++i) {
                ResolvedShadow shadow = shadows->shadows[i].resolveForBox(node() ? &lengths : nullptr);
                Color color = shadow.hasColor ? shadow.color : style->color();
                // A transparent shadow shows nothing, but when measuring a flexible box it still
                // counts towards the extent.
                if (!measuringFlexibleBox && !color.alpha)
                    continue;
                // Inset shadows stay inside the box and cannot extend the result beyond the border
                // box.
                if (shadow.inset) {
                    united = LayoutRect::unite(united, border);
                    continue;
                }
                // Halved like the blur radius in the painting code, so that the reach matches what
                // is drawn.
                float reach = shadow.blur > 0 ? ShadowBlur::kernelSizeAsFloat(shadow.blur / 2) : 0;
                float spread = shadow.spread;
                // The shadow's box grown by the spread and the reach on each side. Width 100,
                // offset 4, spread 2 and reach 10 give a left edge of -8 and a width of 124.
                LayoutRect cast { LayoutUnit::fromFloat(shadow.offsetX - reach - spread),
                    LayoutUnit::fromFloat(shadow.offsetY - reach - spread),
                    LayoutUnit::fromFloat(std::ceil(boxWidth + 2 * spread + 2 * reach)),
                    LayoutUnit::fromFloat(std::ceil(boxHeight + 2 * spread + 2 * reach)) };
                united = LayoutRect::unite(united, cast);
            }
            // One shadow in the list is enough to settle the measured extent of the flexible box,
            // so its content is not visited.
            if (measuringFlexibleBox && !shadows->shadows.isEmpty())
                visitContent = false;
        }
        context.addRect(united);
    }
    // A box that clips its overflow ends the walk here, as its content cannot show outside it.
    return !hasFlag(ClipsOverflow) && visitContent;
}

} // namespace Quendril
