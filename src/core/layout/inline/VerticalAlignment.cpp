// Line height and vertical alignment: every line box and inline fragment
// puts its children at their vertical-align positions around a common
// baseline and gets an ascent, a (negative) descent and a height. Inline
// fragments are aligned when they close, so a parent always sees its child
// fragments' results.
#include "core/layout/inline/LineFormattingContext.h"

#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FirstLineStyle.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

namespace Quendril {

namespace {

    // These values are compared with the number that the style's verticalAlign() returns, so they
    // must keep the style's numbering. AlignLengthValue means that the shift is a length kept
    // apart, in the style's VerticalAlignLength record.
    enum VerticalAlignValue : uint32_t {
        AlignBaseline = 0,
        AlignSub = 1,
        AlignSuper = 2,
        AlignTop = 3,
        AlignTextTop = 4,
        AlignMiddle = 5,
        AlignBottom = 6,
        AlignTextBottom = 7,
        AlignLengthValue = 8,
    };

    uint32_t verticalAlignValueOf(const Frame& frame)
    {
        ComputedStyle* style = frame.style();
        return style ? style->verticalAlign() : AlignBaseline;
    }

    // The lengths a vertical-align length may be: percent, fixed, the font-
    // and viewport-relative units and calc.
    bool isResolvableAlignLength(const Length& length)
    {
        Length::Type type = length.type();
        return type != Length::Auto && type != Length::Number && type != Length::FitContent;
    }

    // (base / 64 + px) x 64 for a vertical-align length of child.
    LayoutUnit alignLengthShift(LayoutUnit base, FrameBox& child)
    {
        // The result is the height of the child's top above the parent's baseline, not the shift
        // alone: a base of 20 px and a length of 5 px give 25 px.
        ComputedStyle* style = child.style();
        Length length = style ? style->rareLength(RareDataKind::VerticalAlignLength) : Length();
        if (!isResolvableAlignLength(length))
            return LayoutUnit();
        // The child's own line height, not the parent's, is the reference length for a percentage.
        float px = length.toPixelValueForFrame(LineFormattingContext::lineHeight(child), &child);
        return LayoutUnit::fromFloat(base.toFloat() + px);
    }

    // The division rounds towards zero: raw 5 gives 2 and raw -5 gives -2.
    LayoutUnit halvedRaw(LayoutUnit value) { return LayoutUnit::fromRaw(value.raw() / 2); }

    // Collects the highest top and the lowest bottom of the children, both measured upwards from
    // the baseline. maxAscent starts at zero; minDescent starts at a large marker value that
    // ordinary descents undercut, and phase 2a checks for that marker to see that no child gave a
    // descent.
    struct AlignmentExtent {
        LayoutUnit maxAscent;
        LayoutUnit minDescent { LayoutUnit::fromRaw(LayoutUnit::kMaxWholePixels) };
        void ascent(LayoutUnit value) { maxAscent = max(maxAscent, value); }
        void descent(LayoutUnit value) { minDescent = min(minDescent, value); }
        // A shifted length: the largest value lifts the ascent to it; the
        // smallest adds nothing.
        void shiftedAscent(LayoutUnit y)
        {
            if (y.raw() == LayoutUnit::kMax)
                maxAscent = y;
            else if (y.raw() != LayoutUnit::kMin)
                ascent(y);
        }
    };

} // namespace

LayoutUnit LineFormattingContext::lineHeight(Frame& frame)
{
    ComputedStyle* style = frame.style();
    if (!style)
        return LayoutUnit();
    FontMetrics metrics = InlineItem::fontMetrics(style);
    const Length& height = style->lineHeight();
    // A percentage of -100 stands for the font's own line spacing. It has to be caught before the
    // switch, whose default case would resolve it as a real percentage.
    if (height.isPercent() && height.value() == -100.0f)
        return metrics.height;
    switch (height.type()) {
    case Length::Number: {
        Font* font = style->font();
        // A bare number scales the font size: 1.5 with a 16 px font gives 24 px. Without a font
        // the result is zero.
        return LayoutUnit::fromFloat(height.value() * (font ? font->size : 0.0f));
    }
    case Length::Auto:
    case Length::FitContent:
        RELEASE_ASSERT_NOT_REACHED();
    default:
        return LayoutUnit::fromFloat(height.toPixelValueForFrame(metrics.height, &frame));
    }
}

// A descent below the baseline is negative, so subtracting it adds to the height: 12 and -4 px
// give 16 px. The pair is stored as well because the height alone does not tell the parent where
// the child's baseline lies.
void LineFormattingContext::setBoxVerticalMetrics(FrameBox& box, LayoutUnit ascent, LayoutUnit descent)
{
    verticalMetrics[&box] = { ascent, descent };
    box.setHeight(ascent - descent);
}

BoxVerticalMetrics LineFormattingContext::boxVerticalMetrics(const FrameBox* box) const
{
    auto found = verticalMetrics.find(box);
    return found == verticalMetrics.end() ? BoxVerticalMetrics() : found->second;
}

// Works in distances above the baseline until phase 3. Phase 1 gathers how far the children reach,
// phase 2 settles the ascent L and the descent H, and phase 3 turns the distances into y positions
// below the box's top. The phases can't be merged, since any later child may still raise L and so
// move the ones before it.
void LineFormattingContext::computeVerticalProperties(InlineBoxLayoutParentBox& box, bool endedByForcedBreak)
{
    bool isLine = box.isLineBox();
    // Phase 0: the strut.
    ComputedStyle* strut = box.style();
    // A line takes its strut from the block, in the first-line style where that applies; a
    // fragment uses its own style.
    if (isLine) {
        strut = block->style();
        if (blockHasFirstLineStyle && onFirstLine())
            strut = firstLineStyleFor(block, block, nullptr);
    }
    FontMetrics font = InlineItem::fontMetrics(strut);
    LayoutUnit A = font.ascent;
    LayoutUnit D = font.descent;
    // Superscripts rise by half the strut's ascent, while subscripts drop by its whole descent,
    // which is why D is added below.
    LayoutUnit halfA = halvedRaw(A);
    float fontSize = strut && strut->font() ? strut->font()->size : 0.0f;
    // Puts the middle of a box of height h half an x-height above the baseline. With h 20 px, a 16
    // px font and a ratio of 0.5, x is 4 px, so the top lies at 14 px and the bottom at -6 px.
    auto middleOffset = [&](LayoutUnit h, AlignmentExtent& acc) {
        LayoutUnit m = halvedRaw(h);
        LayoutUnit x = LayoutUnit::fromFloat(font.xHeightRatio * fontSize * 0.5f);
        LayoutUnit y = m + x;
        acc.ascent(y);
        acc.descent(x - m);
        return y;
    };

    AlignmentExtent acc;
    bool sawChild = false;
    // sawChild is set by any child in the flow, hasContent only by one that is more than an empty
    // fragment. A line with the first but not the second collapses to zero height.
    bool hasContent = false;
    // A box aligned by something other than top or bottom: only such boxes
    // give the extent around the baseline that the strut is widened to.
    bool sawBaselineRelativeBox = false;
    // Phase 1 keeps each child's offset above the baseline here until
    // phase 3 turns it into a position.
    std::vector<LayoutUnit> shifts(box.itemCount());

    for (uint64_t i = 0; i < box.itemCount(); ++i) {
        FrameBox& child = *box.itemAt(i);
        if (InlineItem::isOutOfFlow(child))
            continue;
        uint32_t align = verticalAlignValueOf(child);
        LayoutUnit& y = shifts[i];
        // Text adds nothing to acc: the strut's ascent and descent stand in for it.
        if (InlineItem::isText(child)) {
            sawChild = hasContent = true;
            continue;
        }
        if (align != AlignTop && align != AlignBottom
            && (child.isInlineNonReplacedBox() || child.isFrameReplaced()
                || (child.isFrameBlockBox() && LayoutStyle::isInlineLevelDisplay(child.display()))))
            sawBaselineRelativeBox = true;
        if (child.isInlineNonReplacedBox()) {
            sawChild = true;
            // The flag was set by this same method when the fragment closed, so the fragment has
            // to be done before its parent.
            if (!child.hasFlag(Frame::IsEmptyInlineBox))
                hasContent = true;
            BoxVerticalMetrics metrics = boxVerticalMetrics(&child);
            LayoutUnit a = metrics.ascent;
            LayoutUnit d = metrics.descent;
            LayoutUnit h = child.height();
            switch (align) {
            case AlignBaseline:
                acc.ascent(a);
                acc.descent(d);
                break;
            case AlignSub:
                // D is negative, so the fragment moves down: with D -4 and a 12 its top lies at 8
                // px.
                y = D + a;
                acc.ascent(D + a);
                acc.descent(D + d);
                break;
            case AlignSuper:
                y = halfA + a;
                acc.ascent(halfA + a);
                acc.descent(halfA + d);
                break;
            case AlignTextTop:
                // The top is pinned to the strut's ascent, so only the bottom is recorded: A 12
                // and a height of 20 give -8 px.
                acc.descent(A - h);
                break;
            case AlignMiddle:
                y = middleOffset(h, acc);
                break;
            case AlignTextBottom:
                // The bottom is pinned to the strut's descent, so only the top is recorded: D -4
                // and a height of 20 give 16 px.
                acc.ascent(D + h);
                break;
            case AlignLengthValue:
                y = alignLengthShift(a, child);
                acc.shiftedAscent(y);
                acc.descent(y - h);
                break;
            case AlignTop:
            case AlignBottom:
                break;
            default:
                RELEASE_ASSERT_NOT_REACHED();
            }
            continue;
        }
        if (child.isFrameReplaced()) {
            sawChild = hasContent = true;
            LayoutBoxExtent margin = child.margin();
            // A replaced box stands on its bottom margin edge, so its whole margin box counts as
            // ascent. Negative margins can't take it below zero.
            LayoutUnit t = max((child.height() + margin.top) + margin.bottom, LayoutUnit());
            switch (align) {
            case AlignBaseline:
                acc.ascent(t);
                break;
            case AlignSub:
                y = t + D;
                acc.ascent(y);
                break;
            case AlignSuper:
                y = t + halfA;
                acc.ascent(y);
                break;
            case AlignTextTop:
                acc.descent(A - t);
                break;
            case AlignMiddle:
                y = middleOffset(t, acc);
                break;
            case AlignTextBottom:
                acc.ascent(t + D);
                break;
            case AlignLengthValue:
                y = alignLengthShift(t, child);
                acc.shiftedAscent(y);
                acc.descent(y - t);
                break;
            case AlignTop:
            case AlignBottom:
                break;
            default:
                RELEASE_ASSERT_NOT_REACHED();
            }
            continue;
        }
        if (child.isFrameBlockBox() && LayoutStyle::isInlineLevelDisplay(child.display())) {
            sawChild = hasContent = true;
            LayoutBoxExtent margin = child.margin();
            LayoutUnit mbh = (child.height() + margin.top) + margin.bottom;
            auto found = baselineOfBox.find(&child);
            // The baseline is measured from the box's top; a box with no recorded baseline uses
            // its bottom edge.
            LayoutUnit b = found == baselineOfBox.end() ? child.height() : found->second;
            switch (align) {
            case AlignBaseline:
                // A baseline equal to the height puts the bottom margin edge on the line's
                // baseline, so nothing hangs below. Otherwise the inner baseline is lined up:
                // height 20, b 15 and a bottom margin of 2 reach down to -7 px.
                if (b == child.height()) {
                    acc.ascent(b + (margin.top + margin.bottom));
                    acc.descent(LayoutUnit());
                } else {
                    acc.descent((b - child.height()) - margin.bottom);
                    acc.ascent(b + margin.top);
                }
                break;
            case AlignSub:
            case AlignSuper:
                QUENDRIL_LOG_WARN("Unsupported css property: vertical-align with %s", align == AlignSub ? "sub" : "super");
                break;
            case AlignTextTop:
                acc.descent(A - max(mbh, LayoutUnit()));
                break;
            case AlignMiddle:
                y = middleOffset(max(mbh, LayoutUnit()), acc);
                break;
            case AlignTextBottom:
                acc.ascent(max(mbh, LayoutUnit()) + D);
                break;
            case AlignLengthValue:
                y = alignLengthShift(b, child);
                acc.shiftedAscent(y);
                acc.descent(y - b);
                break;
            case AlignTop:
            case AlignBottom:
                break;
            default:
                RELEASE_ASSERT_NOT_REACHED();
            }
            continue;
        }
        sawChild = true;
    }

    // Phase 2a: the box's own extent.
    if (isLine && !sawChild) {
        // A line holding nothing but a forced break is as high as the strut's font; without the
        // break it takes no room.
        if (endedByForcedBreak)
            setBoxVerticalMetrics(box, A, D);
        else
            setBoxVerticalMetrics(box, LayoutUnit(), LayoutUnit());
        return;
    }
    if (isLine && !hasContent) {
        setBoxVerticalMetrics(box, LayoutUnit(), LayoutUnit());
        return;
    }
    // The marker must not pass for a descent, so it becomes zero before the line-height branch
    // uses it. The other branch can take it as it is, because min(D, marker) is D.
    LayoutUnit minD = acc.minDescent.raw() == LayoutUnit::kMaxWholePixels ? LayoutUnit() : acc.minDescent;
    LayoutUnit L;
    LayoutUnit H;
    const Length& strutLineHeight = strut ? strut->lineHeight() : Length(-100, Length::Percent);
    if (strutLineHeight.isPercent() && strutLineHeight.value() == -100.0f) {
        L = max(A, acc.maxAscent);
        H = min(D, acc.minDescent);
    } else {
        LayoutUnit lh = lineHeight(isLine ? static_cast<Frame&>(*block) : static_cast<Frame&>(box));
        // The leading is split evenly above and below, and is negative when the line height is
        // smaller than the font's. A 12, D -4, font height 16 and a line height of 24 give L 16
        // and H -8; a line height of 10 gives L 9 and H -1.
        LayoutUnit halfLeading = halvedRaw(lh - font.height);
        L = A + halfLeading;
        H = D - halfLeading;
        // Top and bottom boxes are fitted in below; with nothing else the
        // line is the strut alone, which a small line-height may put wholly
        // above (or below) the baseline.
        if (sawBaselineRelativeBox) {
            L = max(L, acc.maxAscent);
            H = min(H, minD);
        }
    }

    // Phase 2b: top and bottom children.
    for (uint64_t i = 0; i < box.itemCount(); ++i) {
        FrameBox& child = *box.itemAt(i);
        if (InlineItem::isText(child) || InlineItem::isOutOfFlow(child))
            continue;
        uint32_t align = verticalAlignValueOf(child);
        if (align != AlignTop && align != AlignBottom)
            continue;
        LayoutUnit v = child.height();
        if (!child.isInlineNonReplacedBox()) {
            LayoutBoxExtent margin = child.margin();
            v = (v + margin.top) + margin.bottom;
        }
        if (align == AlignTop)
            H = min(H, L - v);
        else
            L = max(L, v + H);
    }

    // A childless fragment of zero width counts as empty only if no horizontal margin, padding or
    // border gives it an edge to show. It has nothing to place, so it skips phase 3.
    if (!isLine && !sawChild && !box.width().raw()) {
        LayoutBoxExtent margin = box.margin();
        LayoutBoxExtent padding = box.padding();
        LayoutBoxExtent border = box.border();
        if (!box.boxModelData()
            || (!margin.left.raw() && !margin.right.raw() && !padding.left.raw() && !padding.right.raw()
                && !border.left.raw() && !border.right.raw())) {
            box.setFlag(Frame::IsEmptyInlineBox);
            setBoxVerticalMetrics(box, L, H);
            return;
        }
    }

    // Phase 3: positions relative to the box's top.
    LayoutUnit K = L - H;
    for (uint64_t i = 0; i < box.itemCount(); ++i) {
        FrameBox& child = *box.itemAt(i);
        if (InlineItem::isOutOfFlow(child))
            continue;
        if (InlineItem::isText(child)) {
            ComputedStyle* style = child.style();
            if (child.hasFlag(Frame::UsesFirstLineStyle) && blockHasFirstLineStyle)
                style = firstLineStyleFor(&child, block, nullptr);
            // The text's own ascent is used, so that its baseline lands on the common one: L 16
            // and an ascent of 12 give y 4.
            child.setY(L - InlineItem::fontMetrics(style).ascent);
            continue;
        }
        bool fragment = child.isInlineNonReplacedBox();
        // Vertical margins don't move a fragment, just as they were left out of its height in
        // phase 2b.
        LayoutBoxExtent margin = fragment ? LayoutBoxExtent() : child.margin();
        switch (verticalAlignValueOf(child)) {
        case AlignBaseline:
            if (fragment) {
                // The height is ascent less descent, so this comes to L minus the fragment's
                // ascent.
                child.setY((L - child.height()) - boxVerticalMetrics(&child).descent);
            } else if (child.isFrameReplaced()) {
                child.setY((L - child.height()) - margin.bottom);
            } else {
                auto found = baselineOfBox.find(&child);
                LayoutUnit b = found == baselineOfBox.end() ? child.height() : found->second;
                // Has to make the same choice as phase 1, or the box would leave the room reserved
                // for it.
                child.setY(b == child.height() ? (L - b) - margin.bottom : L - b);
            }
            break;
        case AlignTop:
            child.setY(margin.top);
            break;
        case AlignTextTop:
            child.setY((L - A) + margin.top);
            break;
        case AlignBottom:
            child.setY((K - child.height()) - margin.bottom);
            break;
        case AlignTextBottom:
            child.setY(((L - D) - child.height()) - margin.bottom);
            break;
        case AlignSub:
        case AlignSuper:
        case AlignMiddle:
        case AlignLengthValue:
            // Phase 1 stored the top's height above the baseline: L 16 and a shift of 14 give 2
            // px, to which the top margin is added.
            child.setY((L - shifts[i]) + margin.top);
            break;
        default:
            RELEASE_ASSERT_NOT_REACHED();
        }
    }
    setBoxVerticalMetrics(box, L, H);
}

} // namespace Quendril
