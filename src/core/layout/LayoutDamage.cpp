// The damage test: whether a formatting-context root must be laid out
// again, or may keep its previous layout because nothing it depends on
// changed. It reads the root's own style lengths, the change flags its
// containing block's last layout left, and the viewport flags of the pass.
#include "core/layout/LayoutDamage.h"

#include "core/css/values/CSSLength.h"
#include "core/css/values/CalcData.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameBox.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/LayoutStyle.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"
#include "platform/logging/Assertions.h"

namespace Quendril {

namespace {

    bool isCalcDamaged(const LayoutDamage& damage, const CalcSum& sum, int depth)
    {
        for (const CalcProduct* product : sum.products) {
            for (const CalcData& term : product->terms) {
                switch (term.kind) {
                case CalcData::LengthTerm:
                    if (isLayoutDamaged(damage, term.length().toLength()))
                        return true;
                    break;
                case CalcData::Percentage:
                    if (damage.percentBaseChanged)
                        return true;
                    break;
                case CalcData::Nested:
                    // min(), max() and groups hold lengths too; the depth
                    // bound keeps a hostile expression from recursing far.
                    if (term.nested() && (depth > 64 || isCalcDamaged(damage, *term.nested(), depth + 1)))
                        return true;
                    break;
                default:
                    break;
                }
            }
        }
        return false;
    }

    Length damageBorderWidth(const ComputedStyle& style, int side)
    {
        auto* border = style.rareRecord<BorderData>(RareDataKind::Border);
        return border ? border->sides[side].width : Length(0, Length::Fixed);
    }

    // Unit kinds 1-10 and calc: the insets that resolve to a position.
    bool isResolvableInset(const Length& length)
    {
        Length::Type type = length.type();
        return (type >= Length::Percent && type <= Length::Vmax) || type == Length::Calc;
    }

    bool eitherSideDamaged(const LayoutDamage& damage, const Length& first, const Length& second)
    {
        return isLayoutDamaged(damage, first) || isLayoutDamaged(damage, second);
    }

    // The base test: the frame's flag, then its width and height lengths.
    bool isOwnLayoutDamaged(
        Frame& frame, LayoutContext& context, LayoutWantToResolve want, const Frame* containingBlock)
    {
        if (frame.hasFlag(Frame::NeedsLayout))
            return true;
        ComputedStyle* style = frame.style();
        // Nothing tells what a frame without a style depends on.
        if (!style)
            return true;
        bool positioned = style->position() == ComputedStyle::Absolute || style->position() == ComputedStyle::Fixed;
        bool widthChanged = false;
        bool heightChanged = false;
        if (containingBlock) {
            widthChanged = containingBlock->hasFlag(Frame::ContentWidthChanged);
            heightChanged = containingBlock->hasFlag(Frame::ContentHeightChanged);
            if (positioned) {
                widthChanged = widthChanged || containingBlock->hasFlag(Frame::HorizontalPaddingChanged);
                heightChanged = heightChanged || containingBlock->hasFlag(Frame::VerticalPaddingChanged);
            }
        }
        LayoutDamage damage;
        damage.viewportWidthChanged = context.hasFlag(LayoutContext::ViewportWidthChanged);
        damage.viewportHeightChanged = context.hasFlag(LayoutContext::ViewportHeightChanged);

        if (want & ResolveWidth) {
            damage.percentBaseChanged = widthChanged;
            damage.extraUnitChanged = widthChanged;
            Length width = style->rareLength(RareDataKind::Width);
            bool layOut = false;
            if (!width.isAuto()) {
                if (isLayoutDamaged(damage, width)) {
                    layOut = true;
                } else if (frame.isFrameTableBox() && width.hasPercentage()) {
                    // A table's percentage width is redone every time, but
                    // the table is not marked for it.
                    return true;
                }
            } else if (widthChanged) {
                layOut = true;
            } else if (eitherSideDamaged(damage, style->marginSide(BoxLengths::Left), style->marginSide(BoxLengths::Right))
                || eitherSideDamaged(damage, damageBorderWidth(*style, BorderData::Left), damageBorderWidth(*style, BorderData::Right))
                || eitherSideDamaged(damage, style->paddingSide(BoxLengths::Left), style->paddingSide(BoxLengths::Right))) {
                layOut = true;
            } else if (positioned) {
                Length left = style->insetLeft();
                Length right = style->insetRight();
                layOut = (isResolvableInset(left) && isLayoutDamaged(damage, left))
                    || (isResolvableInset(right) && isLayoutDamaged(damage, right))
                    || (left.isAuto() && right.isAuto());
            }
            if (!layOut) {
                layOut = isLayoutDamaged(damage, style->rareLength(RareDataKind::MinWidth))
                    || isLayoutDamaged(damage, style->rareLength(RareDataKind::MaxWidth));
            }
            if (layOut) {
                frame.setFlag(Frame::NeedsLayout);
                return true;
            }
        }

        if (want & ResolveHeight) {
            Length height = style->rareLength(RareDataKind::Height);
            if (height.isAuto() && positioned) {
                Length top = style->insetTop();
                Length bottom = style->insetBottom();
                if (isResolvableInset(top) && isResolvableInset(bottom)) {
                    LayoutDamage horizontal = damage;
                    horizontal.percentBaseChanged = widthChanged;
                    if (heightChanged
                        || eitherSideDamaged(horizontal, style->marginSide(BoxLengths::Top),
                            style->marginSide(BoxLengths::Bottom))
                        || eitherSideDamaged(horizontal, damageBorderWidth(*style, BorderData::Top),
                            damageBorderWidth(*style, BorderData::Bottom))
                        || eitherSideDamaged(horizontal, style->paddingSide(BoxLengths::Top),
                            style->paddingSide(BoxLengths::Bottom)))
                        return true;
                    LayoutDamage insets = damage;
                    insets.percentBaseChanged = false;
                    if (eitherSideDamaged(insets, top, bottom))
                        return true;
                }
            }
            // In-flow percentage heights resolve against a containing block
            // whose height is only known after its children are laid out, so
            // its change flag cannot tell: they are redone every time.
            LayoutDamage vertical = damage;
            vertical.percentBaseChanged = heightChanged || !positioned;
            Length minHeight = style->rareLength(RareDataKind::MinHeight);
            Length maxHeight = style->rareLength(RareDataKind::MaxHeight);
            if ((!height.isAuto() && isLayoutDamaged(vertical, height)) || isLayoutDamaged(vertical, minHeight)
                || isLayoutDamaged(vertical, maxHeight))
                return true;
            if (frame.isFrameTableBox())
                return true;
            if (frame.isFrameTableCellBox() && (style->verticalAlign() == 5 || style->verticalAlign() == 6))
                return true;
            LayoutDamage text = damage;
            text.percentBaseChanged = widthChanged;
            if (isLayoutDamaged(text, style->textIndent()))
                return true;
            text.percentBaseChanged = false;
            if (isLayoutDamaged(text, style->letterSpacing()) || isLayoutDamaged(text, style->wordSpacing()))
                return true;
            if (style->verticalAlign() == 8 && isLayoutDamaged(text, style->rareLength(RareDataKind::VerticalAlignLength)))
                return true;
        }
        return false;
    }

    bool isInsideSubtree(const Frame* frame, const Frame* root)
    {
        for (const Frame* up = frame; up; up = up->parent()) {
            if (up == root)
                return true;
        }
        return false;
    }

    // Whether a kept layout of root would miss something: a frame below it
    // that must be laid out again (a new frame, a text control's new text,
    // an image's new size), a positioned box laid out against a block
    // outside the subtree, a box whose size the enclosing layout decides
    // (cells, flex and grid items) or, after a viewport change, a calc
    // with viewport units. Such a subtree is laid out instead of replayed.
    bool subtreeNeedsLayout(const Frame& root, LayoutContext& context)
    {
        bool widthChanged = context.hasFlag(LayoutContext::ViewportWidthChanged);
        bool heightChanged = context.hasFlag(LayoutContext::ViewportHeightChanged);
        for (const Frame* frame = root.firstChild(); frame; frame = frame->traverseNext(&root)) {
            if (frame->hasFlag(Frame::NeedsLayout))
                return true;
            if (!frame->isFrameBox())
                continue;
            if (frame->isAbsolutelyPositioned()) {
                FrameBox* block = containingBlockForPositionedLayout(static_cast<const FrameBox*>(frame));
                if (!block || !isInsideSubtree(block, &root))
                    return true;
            }
            ComputedStyle* style = frame->style();
            if ((widthChanged || heightChanged) && style && styleDependsOnViewport(*style, widthChanged, heightChanged))
                return true;
        }
        return false;
    }

    // Boxes whose layout reads more than their own style: cells, flex and
    // grid items and buttons get sizes from their container, and they and
    // atomic inline boxes take baselines from the first lines inside them,
    // which only a layout of those lines records.
    bool readsLinesOrSizesFromOutside(const Frame& frame)
    {
        if (frame.isFrameTableCellBox() || frame.isFrameButtonBox() || frame.hasFlag(Frame::IsFlexItem)
            || frame.hasFlag(Frame::IsGridItem))
            return true;
        uint32_t display = frame.display();
        return display != ComputedStyle::Inline && LayoutStyle::isInlineLevelDisplay(display);
    }

    // The boxes whose layout this test may keep: plain blocks, flexible
    // boxes and grids (tables redo their height every time; form controls
    // and the root element's box are always laid out), and none inside a
    // box that reads lines or sizes from outside its own style.
    bool mayKeepLayout(const Frame& frame)
    {
        FrameClass kind = frame.frameClass();
        if (kind != FrameClass::FrameBlockBox && kind != FrameClass::FrameFlexibleBox && kind != FrameClass::FrameGridBox)
            return false;
        if (frame.isRootElementFrame())
            return false;
        for (const Frame* up = &frame; up; up = up->parent()) {
            if (readsLinesOrSizesFromOutside(*up))
                return false;
        }
        return true;
    }

} // namespace

bool isLayoutDamaged(const LayoutDamage& damage, const Length& length)
{
    switch (length.type()) {
    case Length::Auto:
        return damage.autoChanged;
    case Length::Percent:
        return damage.percentBaseChanged;
    case Length::Fixed:
    case Length::Ex:
    case Length::Em:
    case Length::Rem:
    case Length::Ch:
    case Length::Number:
        return false;
    case Length::Vw:
        return damage.viewportWidthChanged;
    case Length::Vh:
        return damage.viewportHeightChanged;
    case Length::Vmin:
    case Length::Vmax:
        return damage.viewportWidthChanged || damage.viewportHeightChanged;
    case Length::FitContent:
        return damage.extraUnitChanged;
    case Length::Calc:
        return length.calc() && isCalcDamaged(damage, *length.calc(), 0);
    }
    RELEASE_ASSERT_NOT_REACHED();
    return true;
}

bool styleDependsOnViewport(const ComputedStyle& style, bool widthChanged, bool heightChanged)
{
    LayoutDamage damage;
    damage.viewportWidthChanged = widthChanged;
    damage.viewportHeightChanged = heightChanged;
    Length lengths[] = { style.rareLength(RareDataKind::Width), style.rareLength(RareDataKind::Height),
        style.rareLength(RareDataKind::MinWidth), style.rareLength(RareDataKind::MaxWidth),
        style.rareLength(RareDataKind::MinHeight), style.rareLength(RareDataKind::MaxHeight), style.marginSide(0),
        style.marginSide(1), style.marginSide(2), style.marginSide(3), style.paddingSide(0), style.paddingSide(1),
        style.paddingSide(2), style.paddingSide(3), damageBorderWidth(style, 0), damageBorderWidth(style, 1),
        damageBorderWidth(style, 2), damageBorderWidth(style, 3), style.insetTop(), style.insetRight(),
        style.insetBottom(), style.insetLeft(), style.textIndent(), style.letterSpacing(), style.wordSpacing() };
    for (const Length& length : lengths) {
        if (length.isCalc() && isLayoutDamaged(damage, length))
            return true;
    }
    return false;
}

bool Frame::needsLayout(LayoutContext& context, LayoutWantToResolve want, const Frame* containingBlock)
{
    if (isOwnLayoutDamaged(*this, context, want, containingBlock))
        return true;
    return !mayKeepLayout(*this) || subtreeNeedsLayout(*this, context);
}

namespace {

    // One walk over a subtree for collectUnchangedBoxes: visit answers
    // whether anything in frame's subtree, frame included, changed since
    // its last layout (a frame marked for layout, or a box with a length
    // that follows a viewport that changed) and gathers the boxes found
    // unchanged; missed records what subtreeNeedsLayout answers for the
    // root.
    struct UnchangedBoxWalk {
        const Frame& root;
        bool widthChanged;
        bool heightChanged;
        std::vector<const Frame*>& unchanged;
        bool missed { false };

        bool visit(const Frame& frame)
        {
            bool below = &frame != &root;
            bool changed = frame.hasFlag(Frame::NeedsLayout);
            missed = missed || (changed && below);
            for (const Frame* child = frame.firstChild(); child; child = child->nextSibling())
                changed |= visit(*child);
            if (!frame.isFrameBox())
                return changed;
            const ComputedStyle* style = frame.style();
            bool followsViewport = (widthChanged || heightChanged) && style
                && styleDependsOnViewport(*style, widthChanged, heightChanged);
            if (below) {
                missed = missed || followsViewport;
                if (!missed && frame.isAbsolutelyPositioned()) {
                    FrameBox* block = containingBlockForPositionedLayout(static_cast<const FrameBox*>(&frame));
                    missed = !block || !isInsideSubtree(block, &root);
                }
            }
            changed = changed || followsViewport;
            if (!changed)
                unchanged.push_back(&frame);
            return changed;
        }
    };

} // namespace

bool Frame::collectUnchangedBoxes(LayoutContext& context, std::vector<const Frame*>& unchanged) const
{
    UnchangedBoxWalk walk { *this, context.hasFlag(LayoutContext::ViewportWidthChanged),
        context.hasFlag(LayoutContext::ViewportHeightChanged), unchanged };
    walk.visit(*this);
    return !hasFlag(NeedsLayout) && !walk.missed;
}

bool Frame::needsLineLayout(LayoutContext& context, const Frame* containingBlock)
{
    // The block itself is laid out and placed as always; only its lines
    // are taken again. So what counts is what those lines read: the
    // block's own lengths, the frames below it, and whether the block
    // takes its size or baseline from outside. The boxes around it do not
    // matter (a flex item's or a cell's width reaches the lines through
    // the block's own width, which the caller compares).
    if (isOwnLayoutDamaged(*this, context, ResolveHeight, containingBlock))
        return true;
    return isRootElementFrame() || readsLinesOrSizesFromOutside(*this) || subtreeNeedsLayout(*this, context);
}

} // namespace Quendril
