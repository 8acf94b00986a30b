// Block formatting: the used width of a block container (fill, shrink to
// fit, percentages, absolutely positioned boxes), the layout of its block
// children with margin collapsing, clearance and float avoidance, its used
// height, and the positioned boxes placed once its size is known.
#include "core/layout/block/FrameBlockBox.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/block/FrameFieldSetBox.h"
#include "core/layout/flex/FlexStyle.h"
#include "core/layout/flex/FrameFlexibleBox.h"
#include "core/layout/grid/FrameGridBox.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/inline/LineFormattingContext.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/page/Window.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // A collapsed margin kept as its largest positive part and the
    // largest magnitude of its negative parts.
    struct MarginPair {
        LayoutUnit positive;
        LayoutUnit negative;

        void merge(LayoutUnit margin)
        {
            if (margin.raw() < 0)
                negative = max(negative, -margin);
            else
                positive = max(positive, margin);
        }
        void merge(const MarginPair& other)
        {
            positive = max(positive, other.positive);
            negative = max(negative, other.negative);
        }
        LayoutUnit collapsed() const { return positive - negative; }
    };

    Length styleLength(const Frame* frame, RareDataKind kind)
    {
        ComputedStyle* style = frame->style();
        return style ? style->rareLength(kind) : Length();
    }

    MarginPair carriedTop(LayoutContext& context)
    {
        BlockFormattingContextEntry& entry = context.currentEntry();
        return { entry.carriedTopMarginPositive, entry.carriedTopMarginNegative };
    }

    void clearCarriedMargins(LayoutContext& context)
    {
        BlockFormattingContextEntry& entry = context.currentEntry();
        entry.carriedTopMarginPositive = entry.carriedTopMarginNegative = LayoutUnit();
        entry.carriedBottomMarginPositive = entry.carriedBottomMarginNegative = LayoutUnit();
    }

    // The merged margin above a child: the previous sibling's bottom
    // margin, the child's top margin (and its bottom one when it collapses
    // through), and what collapses through the child's top from inside it.
    // offset is set to where the child sits below the parent's content
    // cursor.
    MarginPair collapseChildTopMargin(LayoutContext& context, MarginCollapsingState& state, FrameBox* child,
        bool selfCollapsing, LayoutUnit& offset)
    {
        MarginPair pair { state.pendingBottomPositive, state.pendingBottomNegative };
        LayoutBoxExtent margin = child->margin();
        pair.merge(margin.top);
        pair.merge(carriedTop(context));
        // A child whose margins collapse through it sits where its top
        // border edge would be if it had a bottom border: after the margins
        // above it, not after its own bottom margin, which still joins the
        // margin passed on to the next sibling.
        MarginPair above = pair;
        if (selfCollapsing)
            pair.merge(margin.bottom);
        if (state.atTop && state.topAdjoinsFirstChild) {
            state.pendingTopPositive = pair.positive;
            state.pendingTopNegative = pair.negative;
            offset = LayoutUnit();
        } else {
            offset = above.collapsed();
        }
        return pair;
    }

    void collapseChildBottomMargin(LayoutContext& context, MarginCollapsingState& state, FrameBox* child,
        bool selfCollapsing, bool placedWithClearance, const MarginPair& topPair)
    {
        BlockFormattingContextEntry& entry = context.currentEntry();
        entry.carriedTopMarginPositive = entry.carriedTopMarginNegative = LayoutUnit();
        if (selfCollapsing) {
            state.pendingBottomPositive = topPair.positive;
            state.pendingBottomNegative = topPair.negative;
            if (placedWithClearance)
                state.atTop = false;
            return;
        }
        MarginPair pair { entry.carriedBottomMarginPositive, entry.carriedBottomMarginNegative };
        pair.merge(child->margin().bottom);
        state.pendingBottomPositive = pair.positive;
        state.pendingBottomNegative = pair.negative;
        entry.carriedBottomMarginPositive = entry.carriedBottomMarginNegative = LayoutUnit();
        state.atTop = false;
    }

    bool isResolvablePercentageHeight(const FrameBox* box, const Length& length)
    {
        return length.hasPercentage() && box->isContainingBlockHeightDefinite();
    }

    // Where a box that shrinks to avoid floats goes in the free part
    // [left, right) of its parent's band: its border-box start and width.
    struct NarrowedPlace {
        LayoutUnit start;
        LayoutUnit width;
    };

    NarrowedPlace narrowedPlace(
        LayoutUnit left, LayoutUnit right, LayoutUnit bandLeft, LayoutUnit childLeft, const LayoutBoxExtent& margin)
    {
        NarrowedPlace place { left + margin.left, right - left - (margin.left + margin.right) };
        if (left == bandLeft)
            place.start = max(place.start, childLeft);
        return place;
    }

    bool isQuirksBody(const FrameBox* box)
    {
        Node* node = box->node();
        Document* document = node ? box->document() : nullptr;
        return document && document->compatibilityMode() == Document::QuirksMode && document->body() == node;
    }

} // namespace

// ---- The entry --------------------------------------------------------------------------------

void FrameBlockBox::layout(LayoutContext& context, LayoutWantToResolve want)
{
    BlockFormattingContextScope scope(context, this);
    FrameBox* block = containingBlock(this);
    LayoutUnit available = containingBlockWidth();

    if (want & ResolveWidth) {
        LayoutUnit oldWidth = contentWidth();
        clearFlag(ContentWidthChanged);
        const Frame* directionSource = isAbsolutelyPositioned() ? nearestBlockContainer(this) : block;
        ComputedStyle* directionStyle = directionSource ? directionSource->style() : nullptr;
        bool rightToLeft = directionStyle && directionStyle->direction() == 1;
        resolveBoxModel(context, available);
        if (isAbsolutelyPositioned()) {
            layoutAbsolutelyPositionedHorizontally(context, block, rightToLeft);
        } else {
            computeWidth(context, block, available);
            if (isInFlow() && !hasFlag(IsFlexItem) && !hasFlag(IsGridItem) && LayoutStyle::isBlockLevelDisplay(display()))
                resolveHorizontalAutoMargins(available, rightToLeft);
        }
        setFlag(ContentWidthChanged, contentWidth() != oldWidth);
    }
    if (!(want & ResolveHeight))
        return;

    LayoutUnit oldHeight = contentHeight();
    clearFlag(ContentHeightChanged);
    layoutContentAndHeight(context, block);
    setFlag(ContentHeightChanged, contentHeight() != oldHeight);
    if (isAbsolutelyPositioned())
        placeAbsolutelyVertically(context, block);
    if (!context.hasFlag(LayoutContext::MeasuringOnly) && !context.defersPositionedLayout(this)) {
        context.layoutAbsolutelyPositionedBoxes(this);
        context.applyRelativePositions(this);
    }
    if (auto* record = static_cast<BlockBoxModelData*>(boxModelData())) {
        record->scrollableOverflowWidth = LayoutUnit();
        record->scrollableOverflowHeight = LayoutUnit();
    }
    clearFlag(ScrollableOverflowWidthValid | ScrollableOverflowHeightValid);
    setFlag(ScrollableOverflowDirty);
    if (!context.hasFlag(LayoutContext::MeasuringOnly))
        clearFlag(NeedsLayout);
}

// ---- Kept layouts -------------------------------------------------------------------------------

bool FrameBlockBox::isIndependentLayoutRoot() const
{
    if (hasFlag(EstablishesBlockFormattingContext))
        return true;
    uint32_t own = display();
    return own == ComputedStyle::Flex || own == ComputedStyle::Grid || own == ComputedStyle::WebkitBox;
}

bool FrameBlockBox::wasNarrowedBesideFloats(LayoutContext& context, LayoutUnit available)
{
    // An in-flow block of auto width fills its containing block unless the
    // floats beside it narrowed it; those floats may have changed or gone,
    // so such a width is computed again (and narrowed again if need be).
    if (!isInFlow() || hasFlag(IsFlexItem) || hasFlag(IsGridItem) || isFrameTableBox()
        || !LayoutStyle::isBlockLevelDisplay(display()) || !styleLength(this, RareDataKind::Width).isAuto())
        return false;
    LayoutBoxExtent margin = this->margin();
    LayoutUnit edges = horizontalEdges(this);
    LayoutUnit fill = max(LayoutUnit(), available - (margin.left + margin.right) - edges);
    return applyMinMaxWidth(context, fill, available, false) + edges != width();
}

void FrameBlockBox::replayLayout(LayoutContext& context)
{
    // The damage test keeps a subtree only when nothing inside it must be
    // laid out anew: the lines stay as they were broken, the block
    // children where they were placed. What the pass needs from it is
    // entered again: vertical alignment of the lines (with the atomic
    // inline boxes and floats on them laid out, or kept, again), the
    // relative offsets and the absolutely positioned boxes, which the
    // containing blocks inside the subtree apply and lay out as they
    // finish.
    ++context.damageCounts().kept;
    bool independent = isIndependentLayoutRoot();
    if (!independent)
        Frame::replayLayout(context);
    if (!context.hasFlag(LayoutContext::MeasuringOnly)
        && (isFrameTableCellBox() || hasFlag(IsFlexItem) || isFrameButtonBox()))
        context.registerContentHeight(this, contentHeight());

    if (!childrenAreBlockLevel()) {
        if (lineBoxCount())
            replayLines(context);
    } else {
        for (Frame* frame = firstChild(); frame; frame = frame->nextSibling()) {
            if (!frame->isFrameBox())
                continue;
            auto* child = static_cast<FrameBox*>(frame);
            // A box placed beside its siblings by this block's last layout
            // keeps that place; its position is laid out against a
            // containing block inside the kept subtree, so it stays too.
            if (child->isAbsolutelyPositioned())
                continue;
            // Its relative offsets are still applied: they come off and go
            // on again when this block (or the one the offsets belong to)
            // finishes.
            context.removeRelativeOffset(child);
            child->registerRelativePositioning(context);
            // A formatting-context root is asked again (its layout is kept
            // unless something inside it changed); a table, flexible box
            // or grid is one, so its parts are never replayed on their own.
            bool root = child->hasFlag(EstablishesBlockFormattingContext)
                || (child->isFrameBlockBox() && static_cast<FrameBlockBox*>(child)->isIndependentLayoutRoot());
            if (root)
                child->layout(context, ResolveWidthAndHeight);
            else
                child->replayLayout(context);
        }
    }

    if (!independent && !context.hasFlag(LayoutContext::MeasuringOnly)) {
        context.layoutAbsolutelyPositionedBoxes(this);
        context.applyRelativePositions(this);
    }
}

LayoutUnit FrameBlockBox::replayLines(LayoutContext& context)
{
    LineFormattingContext lines(*this, context, true);
    ComputedStyle* style = this->style();
    lines.rightToLeft = style && style->direction() == 1;
    lines.blockHasFirstLineStyle = style && style->hasPseudoStyleRules(ComputedStyle::FirstLine);
    lines.firstLinePending = !isAnonymous() || context.isFirstLineChildOfParent(this);
    for (uint64_t i = 0; i < lineBoxCount(); ++i) {
        LineBox* line = lineBoxAt(i);
        lines.replayedLine = line;
        lines.onLastLine = i + 1 == lineBoxCount();
        // A line with nothing in flow has a height only when a forced
        // break ended it: it keeps that height (and counts as a line) as
        // when it was laid out.
        bool inFlow = false;
        for (uint64_t j = 0; j < line->itemCount() && !inFlow; ++j)
            inFlow = !line->itemAt(j)->isFloating() && !line->itemAt(j)->isAbsolutelyPositioned();
        bool endedByBreak = !inFlow && line->height().raw();
        lines.realignLineChildren(*line);
        lines.resetLineChildren(*line, context);
        lines.computeVerticalProperties(*line, endedByBreak);
        lines.registerFinishedLine(endedByBreak ? this : nullptr);
        lines.placeInlineBoxesVertically(*line, LayoutUnit());
    }
    lines.replayedLine = nullptr;
    finishLineBoxes(context);
    return lines.contentHeight();
}

bool FrameBlockBox::mayKeepLines(LayoutContext& context, FrameBox* block)
{
    if (frameClass() != FrameClass::FrameBlockBox || childrenAreBlockLevel() || isIndependentLayoutRoot()
        || !hasInlineContent() || !lineBoxCount() || hasFlag(ContentWidthChanged) || isFloating()
        || isAbsolutelyPositioned() || context.hasFlag(LayoutContext::MeasuringOnly))
        return false;
    // A first-line style comes from the block or any block around it, and
    // which lines it reaches depends on the blocks before this one.
    for (const Frame* up = this; up; up = up->parent()) {
        ComputedStyle* style = up->style();
        if (style && style->hasPseudoStyleRules(ComputedStyle::FirstLine))
            return false;
    }
    // Floats inside the lines join the formatting context's list: the
    // lines are laid out to place them again.
    for (const Frame* frame = firstChild(); frame; frame = frame->traverseNext(this)) {
        if (frame->isFrameBox() && frame->isFloating())
            return false;
    }
    // The lines were laid out beside no float if each spans the content
    // box and stands right below the one before; no float of the context
    // may reach the block's top now.
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutUnit left = padding.left + border.left;
    LayoutUnit next = padding.top + border.top;
    // A line box takes its stacking flags from the block's style when it
    // is made: one made before the style changed is not kept.
    const uint32_t styleFlags = EstablishesStackingContext | NeedsCompositingLayer;
    for (uint64_t i = 0; i < lineBoxCount(); ++i) {
        LineBox* line = lineBoxAt(i);
        if (line->x() != left || line->width() != contentWidth() || line->y() != next
            || (line->flags() & styleFlags) != (flags() & styleFlags))
            return false;
        next = line->y() + line->height();
    }
    LayoutUnit top = sumYUpTo(this, context.rootFrame());
    for (size_t i = 0; i < context.floatCount(); ++i) {
        if (context.floatAt(i).bottom > top)
            return false;
    }
    // Last: the damage test, which walks the subtree.
    return !needsLineLayout(context, block);
}

// ---- Width -------------------------------------------------------------------------------------

void FrameBlockBox::computeWidth(LayoutContext& context, FrameBox* block, LayoutUnit available)
{
    // A formatting-context root that nothing damaged keeps its width. One
    // that floats narrowed keeps it only inside a kept subtree, where the
    // floats beside it are those of its last layout.
    bool replaying = context.hasFlag(LayoutContext::ReplayingKeptLayout);
    if (isIndependentLayoutRoot() && !needsLayout(context, ResolveWidth, block)
        && (replaying || !wasNarrowedBesideFloats(context, available)))
        return;
    // A table's columns decide its width.
    if (isFrameTableBox()) {
        static_cast<FrameTableBox*>(this)->layoutTableWidth(context);
        return;
    }
    context.setFlag(LayoutContext::ReplayingKeptLayout, false);

    Length width = styleLength(this, RareDataKind::Width);
    LayoutUnit edges = horizontalEdges(this);
    LayoutUnit result;
    if (!width.isAuto() && width.type() != Length::FitContent) {
        result = LayoutUnit::fromFloat(width.toPixelValueForFrame(available, this));
        if (hasBorderBoxSizing(this))
            result = max(LayoutUnit(), result - edges);
    } else {
        LayoutBoxExtent margin = this->margin();
        uint32_t ownDisplay = display();
        // Generated boxes too: an inline-block ::before or an inside list
        // marker that filled the line would push the content after it down.
        bool inlineLevel = LayoutStyle::isInlineLevelDisplay(ownDisplay) && ownDisplay != ComputedStyle::Inline;
        // A fieldset's legend on the border is as wide as its content.
        bool shrink = isFloating() || isAbsolutelyPositioned() || inlineLevel || FrameFieldSetBox::isRenderedLegend(this);
        LayoutUnit shrinkLimit = available;
        ComputedStyle* style = this->style();
        bool bothInsets = isAbsolutelyPositioned() && style && isLengthSet(style->insetLeft())
            && isLengthSet(style->insetRight());
        if (hasFlag(IsFlexItem) && parent() && parent()->isFrameBox()) {
            // Flex items fill only the cross axis of a single-line column
            // container that stretches them; otherwise they shrink to fit,
            // unconstrained when they may not shrink.
            auto* container = static_cast<FrameBox*>(parent());
            ComputedStyle* containerStyle = container->style();
            bool column = container->isColumnDirection();
            shrink = !(column && containerStyle && !containerStyle->flexWrap() && containerStyle->alignItems() == 6);
            if (isMarginAuto(this, BoxLengths::Left) || isMarginAuto(this, BoxLengths::Right))
                shrink = true;
            if (style && FlexStyle::hasFlexShrink(*style) && !FlexStyle::flexShrink(*style))
                shrinkLimit = LayoutUnit::fromRaw(LayoutUnit::kMaxWholePixels);
        }
        bool button = node() && node()->isElement() && static_cast<Element*>(node())->localName()->equals("button");
        if (bothInsets && !button) {
            LayoutUnit left = LayoutUnit::fromFloat(style->insetLeft().toPixelValueForFrame(available, this));
            LayoutUnit right = LayoutUnit::fromFloat(style->insetRight().toPixelValueForFrame(available, this));
            result = available - left - right - (margin.left + margin.right) - edges;
        } else if (shrink || width.type() == Length::FitContent) {
            ComputePreferredWidthContext measure(context, this, max(LayoutUnit(), shrinkLimit));
            measure.computeWithCache();
            result = max(measure.maxPreferredWidth, measure.minPreferredWidth);
        } else {
            result = available - (margin.left + margin.right) - edges;
        }
        result = max(LayoutUnit(), result);
    }
    result = applyMinMaxWidth(context, result, available, false);
    setWidth(result + edges);
    context.setFlag(LayoutContext::ReplayingKeptLayout, replaying);
}

void FrameBlockBox::layoutAbsolutelyPositionedHorizontally(LayoutContext& context, FrameBox* block, bool rightToLeft)
{
    AbsoluteAxisGeometry geometry = absoluteHorizontalGeometry(context, block);
    LayoutUnit W = geometry.containingBlockSize;
    LayoutUnit P = geometry.parentOffset;
    LayoutUnit L = geometry.startInset;
    LayoutUnit R = geometry.endInset;
    ComputedStyle* style = this->style();
    bool leftSet = style && isLengthSet(style->insetLeft());
    bool rightSet = style && isLengthSet(style->insetRight());
    bool widthSet = !styleLength(this, RareDataKind::Width).isAuto();

    if (!leftSet && !rightSet) {
        LayoutUnit room = widthSet ? W : (rightToLeft ? x() + P : W - P - x());
        computeWidth(context, block, room);
        LayoutBoxExtent margin = this->margin();
        setX(rightToLeft ? x() - width() - margin.right : x() + margin.left);
        return;
    }
    if (leftSet != rightSet) {
        computeWidth(context, block, widthSet ? W : W - L - R);
        LayoutBoxExtent margin = this->margin();
        setX(leftSet ? L + margin.left - P : W - R - width() - margin.right - P);
        return;
    }
    computeWidth(context, block, W);
    bool anchorLeft = true;
    // An auto width fills the room unless min-width or max-width changed
    // it; then, as with a set width, auto margins take what is left.
    LayoutBoxExtent usedMargin = this->margin();
    bool filled = width() == W - L - R - (usedMargin.left + usedMargin.right);
    if (widthSet || !filled) {
        resolveHorizontalAutoMargins(W - L - R, rightToLeft);
        bool leftAuto = isMarginAuto(this, BoxLengths::Left);
        bool rightAuto = isMarginAuto(this, BoxLengths::Right);
        if (leftAuto == rightAuto)
            anchorLeft = !rightToLeft;
        else
            anchorLeft = !leftAuto;
    }
    LayoutBoxExtent margin = this->margin();
    setX(anchorLeft ? L + margin.left - P : W - R - width() - margin.right - P);
}

// ---- Content and height ----------------------------------------------------------------------

void FrameBlockBox::layoutContentAndHeight(LayoutContext& context, FrameBox* block)
{
    MarginCollapsingScope margins(context, this);
    MarginCollapsingState& state = margins.state;
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    state.collapsesWithChildren = !hasFlag(EstablishesBlockFormattingContext) && !isFrameDocument();
    state.topAdjoinsFirstChild = state.collapsesWithChildren && !(padding.top + border.top).raw();
    state.bottomAdjoinsLastChild = state.collapsesWithChildren && !(padding.bottom + border.bottom).raw()
        && styleLength(this, RareDataKind::Height).isAuto();
    state.atTop = true;

    bool replaying = context.hasFlag(LayoutContext::ReplayingKeptLayout);
    if (isIndependentLayoutRoot() && !isFrameFlexibleBox() && !isFrameGridBox() && !hasFlag(ContentWidthChanged)
        && !needsLayout(context, ResolveHeight, block)) {
        // Nothing this box depends on changed: its layout is kept. (Its
        // width changes when the floats that narrowed it move or go.)
        if (isAbsolutelyPositioned() && !replaying && block && block->isFrameDocument()) {
            // A fixed box, or an absolutely positioned one whose containing
            // block is the document's, keeps its subtree as it is: the
            // damage test found every positioned box inside laid out
            // against a block inside it, and the box has floats, relative
            // offsets and line registries of its own, so a replay would
            // only enter again what the last pass left in place. (The
            // document is laid out in every pass; a box whose containing
            // block keeps its layout is replayed with it, which aligns
            // everything below that block again.)
            ++context.damageCounts().kept;
        } else {
            context.setFlag(LayoutContext::ReplayingKeptLayout, true);
            replayLayout(context);
            context.setFlag(LayoutContext::ReplayingKeptLayout, replaying);
        }
        // The box's place was set again by its parent; its relative offset
        // is applied again when its containing block finishes. A box on a
        // line is registered with the line instead.
        FrameBox* container = nearestBlockContainer(this);
        if (!container || container->hasFlag(EstablishesBlockFormattingContext)
            || (container->isFrameBlockBox() && static_cast<FrameBlockBox*>(container)->childrenAreBlockLevel())
            || container->isFrameFlexibleBox() || container->isFrameGridBox())
            registerRelativePositioning(context);
        return;
    }
    bool keepLines = !isFrameTableBox() && mayKeepLines(context, block);
    context.setFlag(LayoutContext::ReplayingKeptLayout, keepLines);
    if (keepLines)
        ++context.damageCounts().linesKept;
    else
        ++context.damageCounts().laidOut;

    if (isFrameFlexibleBox() || isFrameGridBox()) {
        // The flex passes and the grid run lay the content out and set
        // the height.
        if (isFrameFlexibleBox()) {
            auto* flexible = static_cast<FrameFlexibleBox*>(this);
            if (flexible->isLayoutDamaged(context, ResolveHeight, block))
                flexible->layoutFlex(context);
        } else {
            auto* grid = static_cast<FrameGridBox*>(this);
            if (grid->isLayoutDamaged(context, ResolveHeight, block))
                grid->layoutGrid(context);
        }
        context.registerContentHeight(this, this->contentHeight());
        registerRelativePositioning(context);
        context.setFlag(LayoutContext::ReplayingKeptLayout, replaying);
        return;
    }
    if (isFrameTableBox()) {
        // A table stacks its captions and row groups and sets its height.
        static_cast<FrameTableBox*>(this)->layoutTableHeight(context);
    } else {
        LayoutUnit contentHeight;
        if (childrenAreBlockLevel()) {
            contentHeight = layoutBlockChildren(context, state);
        } else if (keepLines) {
            // As a layout of the lines would, nothing collapses through.
            BlockFormattingContextEntry& entry = context.currentEntry();
            entry.carriedTopMarginPositive = entry.carriedTopMarginNegative = LayoutUnit();
            entry.carriedBottomMarginPositive = entry.carriedBottomMarginNegative = LayoutUnit();
            contentHeight = replayLines(context);
        } else {
            contentHeight = layoutInline(context);
        }
        if (frameClass() == FrameClass::FrameFieldSetBox && childrenAreBlockLevel())
            contentHeight = static_cast<FrameFieldSetBox*>(this)->placeLegend(contentHeight);
        if (!context.hasFlag(LayoutContext::MeasuringOnly)
            && (isFrameTableCellBox() || hasFlag(IsFlexItem) || isFrameButtonBox()))
            context.registerContentHeight(this, contentHeight);

        if (isAbsolutelyPositioned())
            computeAbsolutelyPositionedHeight(context, block, contentHeight);
        else
            computeInFlowHeight(context, contentHeight);
    }
    if (isFrameButtonBox())
        centerContentVertically(context);
    registerRelativePositioning(context);
    context.setFlag(LayoutContext::ReplayingKeptLayout, replaying);
}

void FrameBlockBox::computeAbsolutelyPositionedHeight(LayoutContext& context, FrameBox* block, LayoutUnit contentHeight)
{
    AbsoluteAxisGeometry geometry = absoluteVerticalGeometry(context, block);
    LayoutUnit available = geometry.containingBlockSize;
    ComputedStyle* style = this->style();
    Length height = styleLength(this, RareDataKind::Height);
    LayoutUnit edges = verticalEdges(this);
    LayoutUnit result;
    if (height.isAuto()) {
        if (style && isLengthSet(style->insetTop()) && isLengthSet(style->insetBottom()))
            result = available - geometry.startInset - geometry.endInset - edges;
        else
            result = contentHeight;
    } else {
        result = LayoutUnit::fromFloat(height.toPixelValueForFrame(available, this));
        if (hasBorderBoxSizing(this))
            result = result - edges;
        result = max(LayoutUnit(), result);
    }
    result = applyMinMaxHeight(context, result, available, true);
    setHeight(result + edges);
}

bool FrameBox::percentageBaseFromMaxHeight(LayoutUnit contentHeight, LayoutUnit& base) const
{
    // Up the containing blocks whose heights are not definite: percentage
    // heights and percentage max-heights multiply on the way; a pixel
    // max-height below the content height caps the chain and becomes the
    // base (times the factors met). Anything else leaves the height auto.
    float factor = 1;
    const FrameBox* box = this;
    for (int depth = 0; depth < 1024; ++depth) {
        FrameBox* block = containingBlock(box);
        ComputedStyle* style = block ? block->style() : nullptr;
        if (!style || block->isFrameDocument())
            return false;
        Length maxHeight = style->rareLength(RareDataKind::MaxHeight);
        Length height = style->rareLength(RareDataKind::Height);
        if (maxHeight.isFixed()) {
            LayoutUnit cap = LayoutUnit::fromFloat(maxHeight.value());
            if (cap < contentHeight) {
                base = LayoutUnit::fromFloat(cap.toFloat() * factor);
                return true;
            }
        }
        if (height.isPercent())
            factor *= height.value();
        else if (maxHeight.isPercent())
            factor *= maxHeight.value();
        else
            return false;
        box = block;
    }
    return false;
}

void FrameBox::computeInFlowHeight(LayoutContext& context, LayoutUnit contentHeight)
{
    bool definite = isContainingBlockHeightDefinite();
    LayoutUnit base = definite ? containingBlockHeight() : contentHeight;
    Length height = styleLength(this, RareDataKind::Height);
    bool quirks = false;
    if (document() && document()->compatibilityMode() == Document::QuirksMode) {
        quirks = true;
        if (height.isAuto() && isQuirksBody(this)) {
            Window* window = document()->window();
            LayoutUnit viewport = LayoutUnit::fromInt(window ? window->innerHeight() : 0);
            LayoutBoxExtent margin = this->margin();
            LayoutUnit minimum = viewport - verticalEdges(this) - (margin.top + margin.bottom);
            if (minimum > contentHeight) {
                contentHeight = minimum;
                base = viewport;
            }
        }
    }
    LayoutUnit result = contentHeight;
    bool percentage = height.hasPercentage();
    LayoutUnit cappedBase;
    bool capped = percentage && !definite && !quirks && percentageBaseFromMaxHeight(contentHeight, cappedBase);
    if (isLengthDefiniteWithoutBase(height) || (percentage && (definite || quirks || capped))) {
        LayoutUnit resolveBase = percentage && !definite ? (capped ? cappedBase : containingBlockHeight()) : base;
        result = LayoutUnit::fromFloat(height.toPixelValueForFrame(resolveBase, this));
        if (hasBorderBoxSizing(this))
            result = result - verticalEdges(this);
        result = max(LayoutUnit(), result);
    }
    result = applyMinMaxHeight(context, result, base, definite);
    setHeight(result + verticalEdges(this));
}

// ---- Block children -----------------------------------------------------------------------------

void FrameBlockBox::placeChildHorizontally(FrameBox* child) const
{
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutBoxExtent margin = child->margin();
    ComputedStyle* style = this->style();
    if (style && style->direction() == 1)
        child->setX(width() - child->width() - margin.right - border.right - padding.right);
    else
        child->setX(padding.left + border.left + margin.left);
}

FrameBlockBox::PresetWidth FrameBlockBox::presetWidthBesideFloats(LayoutContext& context, FrameBox* child,
    LayoutUnit absoluteX, LayoutUnit childTop, LayoutUnit bandLeft, LayoutUnit bandRight, LayoutUnit lastContentWidth)
{
    // A box that makes its own formatting context and shrinks beside floats
    // is laid out at its full width, its height then tells which floats it
    // is beside, and it is laid out again narrowed. When each float that
    // reaches below the box's top starts at or above it, the same floats
    // are beside the box whatever its height: the narrowed width is known
    // before the first layout, which is then the only one. (Such a box is
    // never self-collapsing, so its layout does not move it.)
    PresetWidth preset;
    if (!context.floatCount() || !child->isFrameBlockBox() || !child->hasFlag(EstablishesBlockFormattingContext)
        || !child->avoidsFloats() || !child->shrinksToAvoidFloats())
        return preset;
    for (size_t i = 0; i < context.floatCount(); ++i) {
        const FloatingBox& entry = context.floatAt(i);
        if (entry.bottom > childTop && entry.top > childTop)
            return preset;
    }
    LayoutUnit left = bandLeft;
    LayoutUnit right = bandRight;
    context.availableLineRange(childTop, LayoutUnit(), left, right);
    // Not narrowed, or no room at this height: the box goes through the
    // search below unchanged.
    if ((left == bandLeft && right == bandRight) || (right - left - horizontalEdges(child)).raw() <= 0)
        return preset;
    NarrowedPlace place = narrowedPlace(left, right, bandLeft, absoluteX + child->x(), child->margin());
    if (!(place.width < child->width()))
        return preset;
    preset.applied = true;
    preset.top = childTop;
    preset.fullX = child->x();
    preset.fullWidth = child->width();
    preset.fullWidthChanged = child->hasFlag(ContentWidthChanged);
    child->setX(place.start - absoluteX);
    child->setWidth(max(horizontalEdges(child), place.width));
    // Against the width of the box's last layout, as its own width phase
    // would have found it. Narrowed to that same width, the box is asked
    // as any other whether its last layout still holds.
    bool changed = child->contentWidth() != lastContentWidth;
    child->setFlag(ContentWidthChanged, changed);
    if (changed)
        child->setFlag(NeedsLayout);
    return preset;
}

LayoutUnit FrameBlockBox::layoutBlockChildren(LayoutContext& context, MarginCollapsingState& state)
{
    discardLineBoxes();
    if (!state.topAdjoinsFirstChild) {
        context.currentEntry().carriedTopMarginPositive = LayoutUnit();
        context.currentEntry().carriedTopMarginNegative = LayoutUnit();
    }
    if (!firstChild()) {
        state.pendingBottomPositive = LayoutUnit();
        state.pendingBottomNegative = LayoutUnit();
    }
    FrameBox* root = context.rootFrame();
    LayoutUnit absoluteX = sumXUpTo(this, root);
    LayoutUnit absoluteY = sumYUpTo(this, root);
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutUnit top = padding.top + border.top;
    LayoutUnit bandLeft = absoluteX + padding.left + border.left;
    LayoutUnit bandRight = bandLeft + contentWidth();
    LayoutUnit cursor;
    LayoutUnit maxBottom = top;
    // A run of self-collapsing children that began with clearance.
    bool inClearanceRun = false;
    LayoutUnit runTop;
    LayoutUnit runStartMarginTop;
    LayoutUnit runLargestMargin;

    for (Frame* frame = firstChild(); frame; frame = frame->nextSibling()) {
        if (!frame->isFrameBox())
            continue;
        auto* child = static_cast<FrameBox*>(frame);
        LayoutUnit lastContentWidth = child->contentWidth();
        child->layout(context, ResolveWidth);
        bool selfCollapsing = child->isSelfCollapsing(context);
        MarginPair savedPendingTop { state.pendingTopPositive, state.pendingTopNegative };
        // Where the child sits below the content cursor.
        LayoutUnit offset;
        MarginPair topPair = collapseChildTopMargin(context, state, child, selfCollapsing, offset);
        placeChildHorizontally(child);

        bool withClearance = false;
        LayoutUnit clearanceValue;
        int64_t clearIndex = -1;
        bool placedAgain = false;
        PresetWidth preset;
        for (int attempt = 0; attempt < 2; ++attempt) {
            LayoutUnit clearance = context.clearance(absoluteY + top + cursor, clearOf(child), &clearIndex);
            if (clearance.raw() > 0 && !(selfCollapsing && child->margin().top >= clearance)) {
                offset = clearance;
                withClearance = true;
                clearanceValue = clearance;
                if (state.atTop && state.topAdjoinsFirstChild) {
                    state.pendingTopPositive = savedPendingTop.positive;
                    state.pendingTopNegative = savedPendingTop.negative;
                }
            }
            child->setY(top + cursor + offset);
            size_t floatsBefore = context.floatCount();
            LayoutUnit childTop = absoluteY + child->y();
            bool floatsBelowTop = false;
            for (size_t i = 0; i < floatsBefore; ++i)
                floatsBelowTop |= context.floatAt(i).bottom > childTop;

            // What collapses through the child's top comes from its own
            // content: start from nothing.
            clearCarriedMargins(context);
            if (attempt == 0)
                preset = presetWidthBesideFloats(context, child, absoluteX, childTop, bandLeft, bandRight, lastContentWidth);
            child->layout(context, ResolveHeight);
            selfCollapsing = child->isSelfCollapsing(context);
            LayoutUnit previousOffset = offset;
            bool skipSecond = withClearance
                ? (selfCollapsing
                      || (state.atTop && state.topAdjoinsFirstChild
                          && context.floatPlacedAtUnresolvedTop(clearIndex)))
                : (selfCollapsing && inClearanceRun);
            if (skipSecond)
                break;
            topPair = collapseChildTopMargin(context, state, child, selfCollapsing, offset);
            if (offset == previousOffset)
                break;
            if (withClearance && offset <= clearanceValue) {
                offset = previousOffset;
                break;
            }
            if (floatsBelowTop && !placedAgain) {
                context.truncateFloats(floatsBefore);
                child->setFlag(NeedsLayout);
                placedAgain = true;
                continue;
            }
            LayoutUnit delta = offset - previousOffset;
            child->setY(child->y() + delta);
            context.updateFloatsFrom(floatsBefore);
            context.shiftAtomicInlineBaselines(delta);
            break;
        }

        if (preset.applied && absoluteY + child->y() != preset.top) {
            // The box moved after its layout: the floats beside it may not
            // be those it was narrowed for. It is laid out at its full width
            // again and narrowed below as any other.
            child->setX(preset.fullX);
            child->setWidth(preset.fullWidth);
            child->setFlag(ContentWidthChanged, preset.fullWidthChanged);
            child->setFlag(NeedsLayout);
            clearCarriedMargins(context);
            child->layout(context, ResolveHeight);
        }
        if (child->avoidsFloats() && context.floatCount()) {
            bool shrinks = child->shrinksToAvoidFloats();
            LayoutUnit childY = absoluteY + child->y();
            LayoutUnit travelled;
            LayoutUnit left = bandLeft;
            LayoutUnit right = bandRight;
            LayoutBoxExtent childMargin = child->margin();
            for (int step = 0; step < 10000; ++step) {
                left = bandLeft;
                right = bandRight;
                context.availableLineRange(childY + travelled, child->height(), left, right);
                LayoutUnit childLeft = absoluteX + child->x();
                bool fits = (left == bandLeft && right == bandRight)
                    || (left <= childLeft && childLeft + child->width() <= right && !shrinks);
                if (!fits) {
                    fits = shrinks ? (right - left - horizontalEdges(child)).raw() > 0
                                   : child->width() <= right - left;
                }
                if (fits)
                    break;
                LayoutUnit next = context.nextFloatChange(childY + travelled, child->height());
                if (next.raw() <= 0)
                    break;
                travelled += next;
            }
            if (travelled.raw() > 0) {
                child->setY(child->y() + travelled);
                if (state.atTop && state.topAdjoinsFirstChild) {
                    state.pendingTopPositive = savedPendingTop.positive;
                    state.pendingTopNegative = savedPendingTop.negative;
                }
            }
            LayoutUnit childLeft = absoluteX + child->x();
            if (shrinks) {
                bool narrowed = left != bandLeft || right != bandRight;
                if (narrowed) {
                    NarrowedPlace place = narrowedPlace(left, right, bandLeft, childLeft, childMargin);
                    LayoutUnit newWidth = place.width;
                    child->setX(place.start - absoluteX);
                    if (newWidth < child->width()) {
                        child->setWidth(max(horizontalEdges(child), newWidth));
                        child->setFlag(NeedsLayout);
                        clearCarriedMargins(context);
                        child->layout(context, ResolveHeight);
                    }
                }
            } else {
                if (left != bandLeft && childLeft < left)
                    child->setX(left - absoluteX);
                childLeft = absoluteX + child->x();
                if (right != bandRight && childLeft + child->width() > right)
                    child->setX(right - child->width() - absoluteX);
            }
        }

        collapseChildBottomMargin(context, state, child, selfCollapsing, withClearance, topPair);

        LayoutBoxExtent childMargin = child->margin();
        if (!selfCollapsing) {
            cursor = child->y() + child->height() - top;
            maxBottom = max(maxBottom, child->y() + child->height());
            inClearanceRun = false;
        } else if (withClearance) {
            inClearanceRun = true;
            runTop = child->y();
            runStartMarginTop = max(LayoutUnit(), childMargin.top);
            runLargestMargin = max(runStartMarginTop, max(LayoutUnit(), childMargin.bottom));
            LayoutUnit extent = max(LayoutUnit(), max(LayoutUnit(), childMargin.bottom) - runStartMarginTop);
            setFlag(ChildCollapsedThroughClearance);
            cursor = runTop + extent - top;
            maxBottom = max(maxBottom, runTop + extent);
        } else if (inClearanceRun) {
            runLargestMargin = max(runLargestMargin, max(childMargin.top, childMargin.bottom));
            LayoutUnit extent = runLargestMargin - runStartMarginTop;
            cursor = runTop + extent - top;
            maxBottom = max(maxBottom, runTop + extent);
        }
    }

    if (inClearanceRun) {
        // The last children collapsed through after clearance: the part of
        // their margins beyond the clearance already lies inside this box,
        // so their margin does not join this box's bottom margin as well.
        state.pendingBottomPositive = LayoutUnit();
        state.pendingBottomNegative = LayoutUnit();
    }
    if (state.atTop && state.topAdjoinsFirstChild) {
        // Every child collapsed through and its margins joined this box's
        // top margin: they do not join its bottom margin a second time.
        state.pendingBottomPositive = LayoutUnit();
        state.pendingBottomNegative = LayoutUnit();
    }
    BlockFormattingContextEntry& entry = context.currentEntry();
    entry.carriedTopMarginPositive = state.pendingTopPositive;
    entry.carriedTopMarginNegative = state.pendingTopNegative;
    entry.carriedBottomMarginPositive = state.pendingBottomPositive;
    entry.carriedBottomMarginNegative = state.pendingBottomNegative;
    // The collapsed bottom margin that stays inside this box.
    LayoutUnit trailingMargin;
    if (!state.bottomAdjoinsLastChild) {
        trailingMargin = state.pendingBottomPositive - state.pendingBottomNegative;
        entry.carriedBottomMarginPositive = entry.carriedBottomMarginNegative = LayoutUnit();
    }
    if (hasFlag(EstablishesBlockFormattingContext))
        maxBottom = max(maxBottom, context.clearance(absoluteY, 3));
    // A negative trailing margin pulls the content's end up, but never
    // above its start: a content height is not negative.
    return max(LayoutUnit(), maxBottom - top + trailingMargin);
}

// ---- Self-collapsing ----------------------------------------------------------------------------

bool FrameBlockBox::isSelfCollapsing(LayoutContext& context)
{
    if (hasFlag(EstablishesBlockFormattingContext) || hasFlag(ChildCollapsedThroughClearance))
        return false;
    if (verticalEdges(this).raw())
        return false;
    Length height = styleLength(this, RareDataKind::Height);
    Length minHeight = styleLength(this, RareDataKind::MinHeight);
    if (height.hasPercentage()) {
        if ((height.isCalc() || height.value() != 0) && isResolvablePercentageHeight(this, height))
            return false;
    } else if (!height.isAuto() && !(isLengthDefiniteWithoutBase(height) && !height.isCalc() && height.value() == 0)) {
        return false;
    }
    if (!minHeight.isAuto() && !minHeight.hasPercentage()) {
        bool zero = !minHeight.isCalc() && minHeight.type() != Length::FitContent && minHeight.value() == 0;
        if (!zero)
            return false;
    } else if (minHeight.hasPercentage() && (minHeight.isCalc() || minHeight.value() != 0)
        && isResolvablePercentageHeight(this, minHeight)) {
        return false;
    }
    return inFlowChildrenAreSelfCollapsing(context);
}

// ---- Relative positioning ---------------------------------------------------------------------

LayoutPoint FrameBlockBox::relativePositionOffset(
    LayoutContext& context, const Frame* frame, const FrameBox* resolvedFor, LayoutUnit containingBlockContentWidth)
{
    LayoutPoint offset;
    ComputedStyle* style = frame->style();
    if (!style)
        return offset;
    Length left = style->insetLeft();
    Length right = style->insetRight();
    if (!left.isAuto() && (right.isAuto() || style->direction() == 0))
        offset.x = LayoutUnit::fromFloat(left.toPixelValueForFrame(containingBlockContentWidth, frame));
    else if (!right.isAuto())
        offset.x = -LayoutUnit::fromFloat(right.toPixelValueForFrame(containingBlockContentWidth, frame));
    Length top = style->insetTop();
    Length bottom = style->insetBottom();
    if (!top.isAuto())
        offset.y = resolveVerticalOffset(context, resolvedFor, top);
    else if (!bottom.isAuto())
        offset.y = -resolveVerticalOffset(context, resolvedFor, bottom);
    return offset;
}

void FrameBlockBox::applyRelativePosition(LayoutContext& context, FrameBox* box)
{
    FrameBox* block = containingBlock(box);
    LayoutPoint offset = relativePositionOffset(context, box, box, block ? block->contentWidth() : LayoutUnit());
    box->setX(box->x() + offset.x);
    box->setY(box->y() + offset.y);
}

void FrameBlockBox::applyInlineRelativePosition(LayoutContext& context, Frame* inlineBox, FrameBox* block)
{
    FrameBox* outer = nearestBlockContainer(inlineBox);
    LayoutPoint offset = relativePositionOffset(context, inlineBox, block, outer ? outer->contentWidth() : LayoutUnit());
    ComputedStyle* own = block->style();
    bool relative = own && own->position() == ComputedStyle::Relative;
    bool ownHorizontal = !relative && own && (!own->insetLeft().isAuto() || !own->insetRight().isAuto());
    bool ownVertical = !relative && own && (!own->insetTop().isAuto() || !own->insetBottom().isAuto());
    if (!ownHorizontal)
        block->setX(block->x() + offset.x);
    if (!ownVertical)
        block->setY(block->y() + offset.y);
}

// ---- Flexible and grid boxes ------------------------------------------------------------------

void FrameBlockBox::setHeightFromContent(LayoutContext& context, LayoutUnit contentHeight)
{
    if (isAbsolutelyPositioned())
        computeAbsolutelyPositionedHeight(context, containingBlock(this), contentHeight);
    else
        computeInFlowHeight(context, contentHeight);
}

bool FrameBlockBox::hasDamagedItems(
    LayoutContext& context, LayoutWantToResolve want, const Frame* block, uint32_t itemFlag) const
{
    // The test marks the box when its width must be redone.
    if (const_cast<FrameBlockBox*>(this)->needsLayout(context, want, block))
        return true;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->hasFlag(itemFlag) && child->hasFlag(NeedsLayout))
            return true;
    }
    return false;
}

} // namespace Quendril
