// The measurement of an item's flex base size: a definite flex-basis
// resolved directly, a replaced item's size from its ratio and the cross
// size, and everything else by laying the item out with its main-axis
// constraints lifted. The context only measures meanwhile (needs-layout
// flags stay, positioned boxes wait), and every value changed for the
// measurement is put back on every exit.
#include "core/layout/flex/FrameFlexibleBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/flex/FlexItemLayoutCache.h"
#include "core/layout/flex/FlexLayout.h"
#include "core/layout/flex/FlexStyle.h"
#include "core/layout/flex/FlexStyleOverride.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/replaced/FrameReplaced.h"

#include <algorithm>
#include <vector>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FlexBaseSizeHelpers {

    // A length definite for the given answer on its percentage base.
    bool isLengthDefinite(const Length& length, bool baseDefinite)
    {
        if (isLengthDefiniteWithoutBase(length))
            return true;
        // A percentage or a calc is as definite as its base, so the same length can give different
        // answers for different bases.
        return (length.isPercent() || length.isCalc()) && baseDefinite;
    }

    // Restores a flag of the layout context on every exit.
    class ContextFlagScope {
    public:
        // The old value is saved before the new one is set, so nested scopes unwind correctly: the
        // inner one restores the outer one's value and not a plain false.
        ContextFlagScope(LayoutContext& context, LayoutContext::Flag flag, bool on)
            : m_context(context)
            , m_flag(flag)
            , m_saved(context.hasFlag(flag))
        {
            context.setFlag(flag, on);
        }
        ~ContextFlagScope() { m_context.setFlag(m_flag, m_saved); }
        // A copy would restore the flag a second time, possibly after other code had changed it.
        ContextFlagScope(const ContextFlagScope&) = delete;
        ContextFlagScope& operator=(const ContextFlagScope&) = delete;

    private:
        LayoutContext& m_context;
        LayoutContext::Flag m_flag;
        bool m_saved;
    };

    // The container's content width set for the measurement, put back.
    class ContainerWidthScope {
    public:
        // Sets the content width but saves the border-box width, so the destructor goes through
        // setWidth and no edges enter the sum twice. The changed flag is saved too, as it may have
        // been raised already.
        ContainerWidthScope(FrameBox* container, LayoutUnit contentWidth)
            : m_container(container)
            , m_width(container->width())
            , m_changed(container->hasFlag(Frame::ContentWidthChanged))
        {
            container->setContentWidth(contentWidth);
            container->setFlag(Frame::ContentWidthChanged);
        }
        ~ContainerWidthScope()
        {
            m_container->setWidth(m_width);
            m_container->setFlag(Frame::ContentWidthChanged, m_changed);
        }
        ContainerWidthScope(const ContainerWidthScope&) = delete;
        ContainerWidthScope& operator=(const ContainerWidthScope&) = delete;

    private:
        FrameBox* m_container;
        LayoutUnit m_width;
        bool m_changed;
    };

    // Runs a full layout of the wanted phase without asking for a baseline. The result is left in
    // the item's own box, where basisSize reads it.
    void measureLayout(LayoutContext& context, FrameBox* item, LayoutWantToResolve want)
    {
        item->setFlag(Frame::NeedsLayout);
        LayoutUnit unused;
        context.flexItemLayouts().layout(context, item, want, false, false, unused);
    }

} // namespace FlexBaseSizeHelpers

using namespace FlexBaseSizeHelpers;

// Answers the item's main size as a content-box size. The direct routes come first, a definite
// basis and then a replaced item's ratio; the rest is measured by layout, rows by width and
// columns by height. A line-clamped item skips the shortcuts and is always measured by height,
// even in a row.
FrameFlexibleBox::BasisSize FrameFlexibleBox::basisSize(LayoutContext& context, LayoutUnit availableMainSize,
    LayoutUnit availableCrossSize, FrameBox* item, bool isForLayout)
{
    ContextFlagScope measuring(context, LayoutContext::MeasuringOnly, true);
    bool row = isRowDirection();
    ComputedStyle* style = item->style();
    FlexBasisData basis = style ? FlexStyle::flexBasis(*style) : FlexBasisData();
    // The box model needs the container's width whichever way the items run: the main size of a
    // row, the cross size of a column.
    LayoutUnit containerContentWidth = row ? availableMainSize : availableCrossSize;
    bool mainDefinite = !FlexLayout::isIndefinite(availableMainSize);

    // The main-axis limits are lifted for the measurement.
    FlexStyleOverride minimum(style, row ? RareDataKind::MinWidth : RareDataKind::MinHeight);
    FlexStyleOverride maximum(style, row ? RareDataKind::MaxWidth : RareDataKind::MaxHeight);
    // The limits come back when the function returns, so the result is unlimited and a caller has
    // to apply them itself.
    minimum.set(Length(0, Length::Fixed));
    maximum.remove();
    PreferredWidthBoxModelSnapshot boxModel(item);

    BasisSize result;
    bool clamped = isLineClampTarget(item);
    // A percentage must pass both tests: the call must be for layout and the main size definite. A
    // basis of 50% in 400 px then gives 200; if either fails, the item is measured instead.
    if (!clamped && basis.form == FlexBasisData::SetLength && !basis.length.isAuto()
        && isLengthDefinite(basis.length, isForLayout) && isLengthDefinite(basis.length, mainDefinite)) {
        // The edges subtracted below come from this step, so it must run first.
        item->resolveBoxModel(context, containerContentWidth);
        LayoutUnit size = FlexLayout::fromPixels(basis.length.toPixelValueForFrame(availableMainSize, this));
        if (!row)
            size = item->toContentHeight(size);
        else if (hasBorderBoxSizing(item))
            size = max(LayoutUnit(), size - horizontalEdges(item));
        result.size = size;
        return result;
    }

    if (!clamped && basis.form == FlexBasisData::Content && item->isFrameReplaced()) {
        if (FrameReplaced* replaced = FrameReplaced::from(item)) {
            item->resolveBoxModel(context, containerContentWidth);
            LayoutUnit intrinsicWidth, intrinsicHeight;
            bool hasRatio = false;
            LayoutUnit crossPixels = availableCrossSize;
            replaced->computeIntrinsicSize(context, intrinsicWidth, intrinsicHeight, hasRatio, containerContentWidth,
                crossPixels.toFloat(), FlexLayout::isIndefinite(availableCrossSize) ? 0 : 2);
            // Without a ratio or a definite cross size the content is
            // measured as for any item below.
            if (hasRatio && !FlexLayout::isIndefinite(availableCrossSize)) {
                replaced->computeReplacedSize(context, this);
                int64_t usedWidth = item->contentWidth().raw();
                int64_t usedHeight = item->contentHeight().raw();
                int64_t numerator = row ? usedWidth : usedHeight;
                int64_t denominator = row ? usedHeight : usedWidth;
                // The ratio is kept in 64ths. A used size of 200 by 100 px in a row gives 12800 *
                // 64 / 6400 = 128, that is 2.0, and a cross size of 150 px then makes 300 px. A
                // zero side gives a zero size instead of a division by zero.
                int64_t ratio = denominator ? numerator * 64 / denominator : 0;
                int64_t size = static_cast<int64_t>(availableCrossSize.raw()) * ratio / 64;
                // Clamped while still in 64 bits, since a long cross size times a large ratio can
                // exceed what the cast can hold.
                size = std::min<int64_t>(std::max<int64_t>(size, LayoutUnit::kMin), LayoutUnit::kMax);
                result.size = LayoutUnit::fromRaw(static_cast<int32_t>(size));
                return result;
            }
        }
    }

    // Opened only after the direct routes, which do not lay the item out.
    ContainerWidthScope containerWidth(this, containerContentWidth);
    if (row && !clamped) {
        Length width = style ? style->rareLength(RareDataKind::Width) : Length();
        Length measureWith;
        // An unset or auto basis falls back on the item's own width; any other basis arriving here
        // is measured with a default length. Outside layout a percentage width is replaced by the
        // default too, and percentDependent tells the caller that the size hangs on a percentage.
        if (basis.form == FlexBasisData::Unset || (basis.form == FlexBasisData::SetLength && basis.length.isAuto())) {
            result.percentDependent = width.hasPercentage();
            measureWith = result.percentDependent && !isForLayout ? Length() : width;
        }
        item->resolveBoxModel(context, availableMainSize);
        FlexStyleOverride ownWidth(style, RareDataKind::Width);
        ownWidth.set(measureWith);
        measureLayout(context, item, ResolveWidth);
        ownWidth.restore();
        result.size = item->contentWidth();
        return result;
    }

    Length height = style ? style->rareLength(RareDataKind::Height) : Length();
    Length measureWith;
    if (basis.form == FlexBasisData::Unset || (basis.form == FlexBasisData::SetLength && basis.length.isAuto())) {
        measureWith = height;
        result.percentDependent = height.hasPercentage();
    } else if (basis.form == FlexBasisData::SetLength) {
        // A basis that could not be resolved directly stands in for the height. Unlike in a row, a
        // percentage is handed to layout as it is.
        measureWith = basis.length;
    }
    item->resolveBoxModel(context, availableCrossSize);
    // The width comes first because the height depends on where the lines break.
    measureLayout(context, item, ResolveWidth);
    {
        // The override lives in a block of its own, so the style's height is back before the lines
        // are counted.
        FlexStyleOverride ownHeight(style, RareDataKind::Height);
        ownHeight.set(measureWith);
        measureLayout(context, item, ResolveHeight);
    }
    if (clamped) {
        // As tall as the first line-clamp lines.
        LayoutUnit total;
        int32_t count = lineClamp();
        visitLines(item, [&](FrameBlockBox*, LineBox* line) {
            // The height is added before the count is tested. With a clamp of 3 the count falls to
            // 2, 1 and 0, and the visit stops after the third line; a shorter text adds up all its
            // lines.
            total += line->height();
            return --count > 0;
        });
        item->setContentHeight(total);
    }
    result.size = item->contentHeight();
    return result;
}

} // namespace Quendril
