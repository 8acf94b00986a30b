// The sizing, layout, object fitting, staged painting and hit test shared by
// every replaced frame.
#include "core/layout/replaced/FrameReplaced.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/PreferredWidth.h"
#include "core/paint/PaintingContext.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/Canvas.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Quendril {

namespace {

// Indexed by the painting stage in paintContent, so the order of the entries must follow the stage
// numbers 0 to 3.
constexpr uint32_t kStageBits[4] = { Frame::ContainsBlockLevelBox, Frame::ContainsFloat,
    Frame::ContainsBlockLevelReplaced, Frame::ContainsInlineContent };

// raw is already in 64ths of a pixel. The fraction is dropped towards zero, so 100.3 px, or
// 6419.2, becomes 6419, and values outside the int32 range saturate.
LayoutUnit clampToLayoutUnit(double raw)
{
    if (raw >= 2147483647.0)
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::max());
    if (raw <= -2147483648.0)
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::min());
    return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

LayoutUnit resolve(const Length& length, LayoutUnit base, const Frame* frame)
{
    return clampToLayoutUnit(static_cast<double>(length.toPixelValueForFrame(base, frame)) * 64.0);
}

// a/b of x, in double precision.
LayoutUnit floatRatio(LayoutUnit a, LayoutUnit b, LayoutUnit x)
{
    // b must not be 0, which the callers test first. With a = 300, b = 150 and x = 100 the result
    // is 200.
    double ratio = (a.raw() / 64.0) / (b.raw() / 64.0);
    return clampToLayoutUnit(ratio * (x.raw() / 64.0) * 64.0);
}

Length styleLength(const Frame* frame, RareDataKind kind)
{
    ComputedStyle* style = frame->style();
    return style ? style->rareLength(kind) : Length();
}

// These lengths resolve without a containing size, which is why several callers pass a base of 0
// for them.
bool isAbsoluteLength(const Length& length)
{
    return (length.type() >= Length::Fixed && length.type() <= Length::Vmax) || length.isPercentFreeCalc();
}

bool isPercentageLike(const Length& length) { return length.isPercent() || (length.isCalc() && !length.isPercentFreeCalc()); }

// A size attribute: a percentage when its last character is "%", else px
// of its leading number; null and "" read as empty.
struct AttributeLength {
    bool empty { true };
    bool percentage { false };
    float number { 0 };
};

AttributeLength readAttribute(const Element* element, const char* name)
{
    AttributeLength result;
    String* text = element ? element->getAttribute(name) : nullptr;
    if (!text || text->isEmpty())
        return result;
    result.empty = false;
    std::string bytes = text->toUTF8String();
    // "50%" reads as the number 50 with percentage set; presentationalSize does the division by
    // 100.
    result.percentage = !bytes.empty() && bytes.back() == '%';
    result.number = text->toFloat();
    // An infinite or NaN number becomes 0, so the sizes computed from it stay finite.
    if (!std::isfinite(result.number))
        result.number = 0;
    return result;
}

// Lowers a length resolved with box-sizing: border-box to a content size.
LayoutUnit contentAdjusted(const FrameBox* box, LayoutUnit value, bool horizontal)
{
    // With border-box sizing, a width of 100 and edges of 24 in all leave a content width of 76; a
    // width of 10 gives 0, never a negative size.
    if (!hasBorderBoxSizing(box) || !box->boxModelData())
        return value;
    value = value - (horizontal ? horizontalEdges(box) : verticalEdges(box));
    return value.raw() < 0 ? LayoutUnit() : value;
}

bool isHidden(const ComputedStyle* style) { return style && style->visibility() != 0; }

// An image's width and height attributes stand for the CSS sizes they map
// to: when CSS sets only one side, the attribute of the other side sizes it
// (`<img height=24 style="width:100%">` is 24 tall) instead of the ratio.
void takeAttributeForAutoSide(const FrameReplaced& frame, Length& cssWidth, Length& cssHeight)
{
    // With both sides auto or both set there is nothing to fill in; only the mixed case goes on.
    if (frame.frameClass() != FrameClass::FrameReplacedImage || cssWidth.isAuto() == cssHeight.isAuto())
        return;
    PresentationalSize attributes = frame.presentationalSize();
    if (!attributes.intrinsicWidth.raw() || !attributes.intrinsicHeight.raw())
        return;
    // A missing attribute arrives as a default Length, so the side stays auto and the ratio can
    // still size it.
    if (cssWidth.isAuto())
        cssWidth = attributes.widthAttribute;
    else
        cssHeight = attributes.heightAttribute;
}

} // namespace

// Works on the raw integers and drops the remainder towards zero. Scaling 100 px by 150 over 300
// is 6400 * 9600 / 19200 = 3200 raw, or 50 px.
LayoutUnit scaleByRatio(LayoutUnit x, LayoutUnit numerator, LayoutUnit denominator)
{
    // A zero side has no ratio. Callers get 0 instead of a division by zero and need no test of
    // their own.
    if (!denominator.raw())
        return LayoutUnit();
    // Both factors fit in 32 bits, so the product fits in 64.
    int64_t scaled = static_cast<int64_t>(x.raw()) * numerator.raw() / denominator.raw();
    if (scaled > std::numeric_limits<int32_t>::max())
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::max());
    if (scaled < std::numeric_limits<int32_t>::min())
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::min());
    return LayoutUnit::fromRaw(static_cast<int32_t>(scaled));
}

FrameReplaced* FrameReplaced::from(Frame* frame)
{
    if (!frame)
        return nullptr;
    // The cast is valid only for the classes listed. A new kind of replaced frame needs its own
    // case, or callers will be told it is not replaced.
    switch (frame->frameClass()) {
    case FrameClass::FrameReplacedImage:
    case FrameClass::FrameReplacedCanvas:
    case FrameClass::FrameReplacedIFrame:
    case FrameClass::FrameReplacedObject:
    case FrameClass::FrameSVGSVGBox:
        return static_cast<FrameReplaced*>(frame);
    default:
        return nullptr;
    }
}

// ---- Sizing ---------------------------------------------------------------------------------

PresentationalSize FrameReplaced::presentationalSize() const
{
    IntrinsicSize intrinsic = intrinsicSize();
    PresentationalSize result;
    result.hasRatio = intrinsic.hasRatio;
    if (intrinsic.hasSize) {
        result.intrinsicWidth = intrinsic.width;
        result.intrinsicHeight = intrinsic.height;
    }
    Node* owner = node();
    const Element* element = owner && owner->isElement() ? static_cast<const Element*>(owner) : nullptr;
    AttributeLength w = readAttribute(element, "width");
    AttributeLength h = readAttribute(element, "height");
    if (!intrinsic.hasSize) {
        // Without a size of its own only px attributes count.
        result.widthAttribute = Length(0, Length::Fixed);
        // A fixed 0 is not auto, so without an own size a missing or percentage attribute counts
        // as 0 px in computeIntrinsicSize.
        result.heightAttribute = Length(0, Length::Fixed);
        if (!w.empty && !w.percentage)
            result.widthAttribute = Length(w.number, Length::Fixed);
        if (!h.empty && !h.percentage)
            result.heightAttribute = Length(h.number, Length::Fixed);
    } else if (!w.empty || !h.empty) {
        auto toLength = [](const AttributeLength& attribute) {
            if (attribute.empty)
                return Length();
            // Percentages are held as fractions: "50%" becomes 0.5.
            return attribute.percentage ? Length(attribute.number / 100, Length::Percent)
                                        : Length(attribute.number, Length::Fixed);
        };
        result.widthAttribute = toLength(w);
        result.heightAttribute = toLength(h);
    }
    // A negative attribute is dropped as if it were missing.
    if (result.widthAttribute.value() < 0)
        result.widthAttribute = Length();
    if (!(result.heightAttribute.value() >= 0))
        result.heightAttribute = Length();
    return result;
}

// Combines the content's own size with the width and height attributes; CSS sizes come later, in
// computeReplacedSize. A heightKind of 2 says that containingHeightPixels can serve as the base
// for a percentage height; with other values such a height is ignored.
void FrameReplaced::computeIntrinsicSize(LayoutContext&, LayoutUnit& width, LayoutUnit& height, bool& hasRatio,
    LayoutUnit containingWidth, float containingHeightPixels, int heightKind) const
{
    PresentationalSize size = presentationalSize();
    hasRatio = size.hasRatio;
    LayoutUnit iw = size.intrinsicWidth, ih = size.intrinsicHeight;
    const Length& widthAttribute = size.widthAttribute;
    const Length& heightAttribute = size.heightAttribute;
    // kMaxWholePixels as the raw value marks an unknown containing width. preferredContentWidth
    // passes it when the width attribute is a percentage.
    bool containingWidthKnown = containingWidth.raw() != LayoutUnit::kMaxWholePixels;
    LayoutUnit containingHeight = clampToLayoutUnit(static_cast<double>(containingHeightPixels) * 64.0);

    if (!widthAttribute.isAuto() && containingWidthKnown) {
        width = resolve(widthAttribute, containingWidth, this);
        // The height follows the width when it is auto or a percentage without a base: content of
        // 300 by 150 with a width attribute of 100 becomes 100 by 50.
        if (heightAttribute.isAuto() || (!isAbsoluteLength(heightAttribute) && heightKind != 2))
            height = hasRatio ? scaleByRatio(width, ih, iw) : ih;
        else if (isAbsoluteLength(heightAttribute))
            height = resolve(heightAttribute, LayoutUnit(), this);
        else
            height = resolve(heightAttribute, containingHeight, this);
        return;
    }
    // From here on the width attribute is auto or its base is unknown, so the height attribute
    // leads.
    if (heightAttribute.isAuto()) {
        width = iw;
        height = ih;
    } else if (isAbsoluteLength(widthAttribute) && isAbsoluteLength(heightAttribute)) {
        width = resolve(widthAttribute, LayoutUnit(), this);
        height = resolve(heightAttribute, LayoutUnit(), this);
    } else if (isAbsoluteLength(heightAttribute)) {
        // The mirror of the case above: content of 300 by 150 with only a height attribute of 75
        // becomes 150 by 75.
        height = resolve(heightAttribute, LayoutUnit(), this);
        width = hasRatio ? scaleByRatio(height, iw, ih) : iw;
    } else if (heightKind == 2) {
        height = resolve(heightAttribute, containingHeight, this);
        width = hasRatio ? scaleByRatio(height, iw, ih) : iw;
    } else {
        // A percentage height without a base counts for nothing, which leaves the content's own
        // size.
        width = iw;
        height = ih;
    }
}

// Takes the tentative content size in w and h and replaces it with the size that the min and max
// properties allow. Both are left untouched when no constraint applies.
void FrameReplaced::constrainReplacedSize(LayoutContext&, LayoutUnit& w, LayoutUnit& h, LayoutUnit containingWidth,
    LayoutUnit containingHeight, bool hasRatio, bool definite) const
{
    Length minWidth = styleLength(this, RareDataKind::MinWidth);
    Length maxWidth = styleLength(this, RareDataKind::MaxWidth);
    Length minHeight = styleLength(this, RareDataKind::MinHeight);
    Length maxHeight = styleLength(this, RareDataKind::MaxHeight);
    Length cssWidth = styleLength(this, RareDataKind::Width);
    Length cssHeight = styleLength(this, RareDataKind::Height);
    bool widthSet = !cssWidth.isAuto();
    bool heightSet = !cssHeight.isAuto();

    auto widthApplies = [](const Length& length) {
        return (length.type() >= Length::Percent && length.type() <= Length::Vmax) || length.isCalc();
    };
    // Percentages of the height need a definite containing height, unlike those of the width,
    // whose base the caller has at hand.
    auto heightApplies = [definite](const Length& length) {
        if (length.type() >= Length::Fixed && length.type() <= Length::Vmax)
            return true;
        return (length.isPercent() || length.isCalc()) && (length.isPercentFreeCalc() || definite);
    };
    enum Kind { None, Min, Max };
    Kind widthKind = widthApplies(minWidth) ? Min : widthApplies(maxWidth) ? Max : None;
    Kind heightKind = heightApplies(minHeight) ? Min : heightApplies(maxHeight) ? Max : None;
    if (widthKind == None && heightKind == None)
        return;

    // Kept apart from w and h, which must hold the tentative size until the ratio has been read
    // from them below.
    LayoutUnit w1 = w, h1 = h;
    if (widthKind == Min)
        w1 = max(w, contentAdjusted(this, resolve(minWidth, containingWidth, this), true));
    else if (widthKind == Max)
        w1 = min(w, contentAdjusted(this, resolve(maxWidth, containingWidth, this), true));
    if (heightKind == Min)
        h1 = max(h, contentAdjusted(this, resolve(minHeight, containingHeight, this), false));
    else if (heightKind == Max)
        h1 = min(h, contentAdjusted(this, resolve(maxHeight, containingHeight, this), false));

    // The ratio is that of the tentative size, applied to the constrained
    // value in one step. A tentative size with a side of 0 (a CSS width or
    // height of 0) has no ratio to give: the content's own ratio stands in,
    // so that a minimum on one axis does not leave the other at 0.
    LayoutUnit tw = w, th = h;
    if (hasRatio && (!tw.raw() || !th.raw())) {
        PresentationalSize size = presentationalSize();
        if (size.intrinsicWidth.raw() > 0 && size.intrinsicHeight.raw() > 0) {
            tw = size.intrinsicWidth;
            th = size.intrinsicHeight;
        }
    }
    // A tentative 300 by 150 with a maximum width of 100 gives w = 100 and h = 100 * 150 / 300 =
    // 50. The height's own constrained value h1 is not used.
    auto heightFromWidth = [&] {
        w = w1;
        h = scaleByRatio(w1, th, tw);
    };
    auto widthFromHeight = [&] {
        h = h1;
        w = scaleByRatio(h1, tw, th);
    };
    auto both = [&] {
        w = w1;
        h = h1;
    };

    if (widthKind != None && heightKind != None) {
        bool sameKind = widthKind == heightKind;
        // A minimum on one axis and a maximum on the other are applied independently, so the ratio
        // may change.
        if (!sameKind) {
            both();
            return;
        }
        // Both min (grow) or both max (shrink): the axis that moved more in
        // the direction of the constraint decides.
        bool growing = widthKind == Min;
        // A width set in CSS is not derived from the height here; at most the auto height follows
        // the width. The next branch does the same with the axes swapped.
        if (widthSet) {
            if (!heightSet && hasRatio && (growing ? w1 > h1 : h1 > w1))
                heightFromWidth();
            else
                both();
        } else if (heightSet) {
            if (hasRatio && (growing ? w1 < h1 : h1 < w1))
                widthFromHeight();
            else
                both();
        } else if (!hasRatio || w1 == h1) {
            both();
        } else if (growing) {
            if (w1 > h1)
                heightFromWidth();
            else
                widthFromHeight();
        } else {
            if (h1 < w1)
                widthFromHeight();
            else
                heightFromWidth();
        }
        return;
    }
    if (widthKind != None) {
        // Only the width is constrained. An auto height follows it through the ratio, while a
        // height set in CSS stays as it is.
        if (!heightSet && hasRatio)
            heightFromWidth();
        else
            w = w1;
        return;
    }
    if (!widthSet && hasRatio)
        widthFromHeight();
    else
        h = h1;
}

void FrameReplaced::computeReplacedSize(LayoutContext& context, FrameBox* block)
{
    // The flag is off while the size is computed, and finish puts the old value back. Each way out
    // of this method must therefore go through finish.
    bool revisiting = context.hasFlag(LayoutContext::ReplayingKeptLayout);
    context.setFlag(LayoutContext::ReplayingKeptLayout, false);

    // Percentages of the width resolve against the containing block's
    // content width (its padding box for a positioned box), as for blocks.
    LayoutUnit containingWidth;
    if (block && block != this) {
        containingWidth = block->contentWidth();
        if (isAbsolutelyPositioned() && block->boxModelData())
            containingWidth = containingWidth + (block->padding().left + block->padding().right);
    }
    Length cssWidth = styleLength(this, RareDataKind::Width);
    Length cssHeight = styleLength(this, RareDataKind::Height);
    // Has to come before the auto tests below, since it can turn an auto side into a set one. It
    // changes only these local copies, not the style.
    takeAttributeForAutoSide(*this, cssWidth, cssHeight);
    bool definite = false;
    LayoutUnit containingHeight;
    if (isContainingBlockHeightDefinite()) {
        containingHeight = containingBlockHeight();
        definite = true;
    } else if (cssHeight.isPercent() && document() && document()->compatibilityMode() == Document::QuirksMode) {
        // In quirks mode a percentage height gets a base even when the containing block's height
        // is not definite.
        containingHeight = containingBlockHeight(true);
        definite = true;
    }

    LayoutUnit iw, ih;
    bool hasRatio = false;
    computeIntrinsicSize(context, iw, ih, hasRatio, containingWidth, containingHeight.toFloat(), definite ? 2 : 0);

    // A fit-content width is treated as auto, so it comes from the content or from the height.
    bool widthAuto = cssWidth.isAuto() || cssWidth.type() == Length::FitContent;
    bool heightAuto = cssHeight.isAuto();
    bool heightResolvable = isAbsoluteLength(cssHeight) || (isPercentageLike(cssHeight) && definite);
    LayoutUnit w = iw, h = ih;
    // Takes content sizes and stores box sizes: padding and borders are added here and nowhere
    // earlier, so w and h must stay free of them.
    auto finish = [&](LayoutUnit contentWidth, LayoutUnit contentHeight) {
        setWidth(contentWidth + horizontalEdges(this));
        setHeight(contentHeight + verticalEdges(this));
        // The recorded height is for a real layout of a flex item; a measuring pass must not leave
        // one behind.
        if (hasFlag(IsFlexItem) && !context.hasFlag(LayoutContext::MeasuringOnly))
            context.registerContentHeight(this, contentHeight);
        context.setFlag(LayoutContext::ReplayingKeptLayout, revisiting);
    };

    // A broken image with an auto side skips the CSS sizes and keeps the size from
    // computeIntrinsicSize, subject to the constraints below.
    if (!(showsBrokenImage() && (cssWidth.isAuto() || heightAuto))) {
        // An auto side would have to come from content that has no extent on one axis, so the
        // content box collapses to 0 by 0.
        if ((!iw.raw() || !ih.raw()) && (widthAuto || heightAuto)) {
            finish(LayoutUnit(), LayoutUnit());
            return;
        }
        if (widthAuto && heightAuto) {
            w = iw;
            h = ih;
        } else if (widthAuto) {
            // Content of 300 by 150 with a CSS height of 100 gets a width of 200. A percentage
            // height without a definite base falls to the else branch and is treated as auto.
            if (heightResolvable) {
                h = contentAdjusted(this, resolve(cssHeight, containingHeight, this), false);
                w = hasRatio && ih.raw() ? floatRatio(iw, ih, h) : iw;
            } else {
                w = iw;
                h = ih;
            }
        } else {
            // The set width leads. A height that cannot be resolved follows through the ratio: 300
            // by 150 at a width of 100 gives 50.
            w = contentAdjusted(this, resolve(cssWidth, containingWidth, this), true);
            if (!heightAuto && heightResolvable)
                h = contentAdjusted(this, resolve(cssHeight, containingHeight, this), false);
            else
                h = hasRatio && iw.raw() ? floatRatio(ih, iw, w) : ih;
        }
    }
    // Runs last because the constraints work on the tentative size, and before finish because they
    // compare content sizes.
    constrainReplacedSize(context, w, h, containingWidth, containingHeight, hasRatio, definite);
    finish(w, h);
}

// An override returning true makes computeReplacedSize keep the intrinsic size when a side is
// auto, and stops preferredContentWidth from reporting 0 for a side without extent.
bool FrameReplaced::showsBrokenImage() const { return false; }

LayoutUnit FrameReplaced::preferredContentWidth(LayoutContext& context) const
{
    LayoutUnit iw, ih;
    bool hasRatio = false;
    // A px width attribute counts; a percentage one has no base here.
    bool percentageAttribute = presentationalSize().widthAttribute.isPercent();
    // The height kind of 0 makes percentage heights count for nothing, as no containing height is
    // known while preferred widths are measured.
    computeIntrinsicSize(context, iw, ih, hasRatio,
        percentageAttribute ? LayoutUnit::fromRaw(LayoutUnit::kMaxWholePixels) : LayoutUnit(), 0, 0);
    Length cssWidth = styleLength(this, RareDataKind::Width);
    Length cssHeight = styleLength(this, RareDataKind::Height);
    takeAttributeForAutoSide(*this, cssWidth, cssHeight);
    // The content's own width stands unless a px width, or a px height with a ratio, decides. A
    // CSS width in percent has no base here, so a 300 px image with width: 50% and no px height
    // still asks for 300.
    LayoutUnit w = iw;
    if (isAbsoluteLength(cssWidth))
        w = contentAdjusted(this, resolve(cssWidth, LayoutUnit(), this), true);
    else if (isAbsoluteLength(cssHeight) && hasRatio && ih.raw())
        w = floatRatio(iw, ih, contentAdjusted(this, resolve(cssHeight, LayoutUnit(), this), false));
    else if (!showsBrokenImage() && (!iw.raw() || !ih.raw()))
        w = LayoutUnit();
    Length minWidth = styleLength(this, RareDataKind::MinWidth);
    Length maxWidth = styleLength(this, RareDataKind::MaxWidth);
    if (isAbsoluteLength(minWidth))
        w = max(w, contentAdjusted(this, resolve(minWidth, LayoutUnit(), this), true));
    else if (isAbsoluteLength(maxWidth))
        w = min(w, contentAdjusted(this, resolve(maxWidth, LayoutUnit(), this), true));
    return w;
}

// ---- Layout ---------------------------------------------------------------------------------

void FrameReplaced::layout(LayoutContext& context, LayoutWantToResolve want)
{
    FrameBox* block = containingBlock(this);
    // The width pass computes both dimensions, as each may depend on the other through the ratio.
    // The height pass only places the box.
    if (want & ResolveWidth) {
        clearFlag(ContentWidthChanged);
        clearFlag(ContentHeightChanged);
        // A positioned box takes its direction from the nearest block container, not from the
        // containing block that its percentages use.
        const Frame* directionSource = isAbsolutelyPositioned() ? nearestBlockContainer(this) : block;
        ComputedStyle* directionStyle = directionSource ? directionSource->style() : nullptr;
        bool rightToLeft = directionStyle && directionStyle->direction() == 1;
        LayoutUnit available;
        if (block && block != this) {
            available = block->contentWidth();
            if (isAbsolutelyPositioned() && block->boxModelData())
                available = available + (block->padding().left + block->padding().right);
        }
        // Must come before computeReplacedSize, which subtracts the edges for border-box sizing
        // and adds them to the final size.
        resolveBoxModel(context, available);
        LayoutUnit oldWidth = contentWidth(), oldHeight = contentHeight();
        computeReplacedSize(context, block);
        // Both flags compare against the size read before the computation, so they tell whether
        // this pass changed the content box.
        setFlag(ContentWidthChanged, contentWidth() != oldWidth);
        setFlag(ContentHeightChanged, contentHeight() != oldHeight);
        if (isAbsolutelyPositioned())
            placeAbsolutelyHorizontally(context, block, rightToLeft);
        else if (!isFloating() && !hasFlag(IsFlexItem) && !hasFlag(IsGridItem)
            && LayoutStyle::isBlockLevelDisplay(display()))
            resolveHorizontalAutoMargins(available, rightToLeft);
    }
    if (want & ResolveHeight) {
        if (isAbsolutelyPositioned())
            placeAbsolutelyVertically(context, block);
        else
            registerRelativePositioning(context);
    }
    // A measuring pass leaves NeedsLayout set, so that the real layout still takes place.
    if (!context.hasFlag(LayoutContext::MeasuringOnly))
        clearFlag(NeedsLayout);
}

void FrameReplaced::placeAbsolutelyHorizontally(LayoutContext& context, FrameBox* block, bool rightToLeft)
{
    AbsoluteAxisGeometry geometry = absoluteHorizontalGeometry(context, block);
    LayoutUnit P = geometry.containingBlockSize;
    LayoutUnit O = geometry.parentOffset;
    LayoutUnit L = geometry.startInset;
    LayoutUnit R = geometry.endInset;
    ComputedStyle* style = this->style();
    bool leftSet = style && isLengthSet(style->insetLeft());
    bool rightSet = style && isLengthSet(style->insetRight());
    LayoutBoxExtent margin = this->margin();
    // With neither inset set, the box stays at its static position, which x() must hold on entry.
    // Right to left, x() is taken as the right edge: 200 with a width of 80 and a right margin of
    // 5 gives 115. A second call would shift the box again.
    if (!leftSet && !rightSet) {
        setX(rightToLeft ? x() - width() - margin.right : x() + margin.left);
        return;
    }
    if (!leftSet) {
        // Measured from the far edge: a containing size of 500, a width of 80, a right inset of
        // 10, no margin and a parent offset of 20 give 390.
        setX(P - width() - R - margin.right - O);
        return;
    }
    if (!rightSet) {
        setX(L + margin.left - O);
        return;
    }
    // With both insets set, the space between them goes to the auto margins, so the margins are
    // read again before the box is placed.
    resolveHorizontalAutoMargins(P - L - R, rightToLeft);
    bool leftAuto = isMarginAuto(this, BoxLengths::Left);
    bool rightAuto = isMarginAuto(this, BoxLengths::Right);
    // With exactly one auto margin the box is held at the other side. With none or two, the
    // direction chooses: left for left to right, right for right to left.
    bool anchorLeft = leftAuto == rightAuto ? !rightToLeft : !leftAuto;
    margin = this->margin();
    setX(anchorLeft ? L + margin.left - O : P - R - width() - margin.right - O);
}

void FrameReplaced::computePreferredWidth(ComputePreferredWidthContext& context)
{
    LayoutContext& layoutContext = context.layoutContext;
    FrameBox* block = containingBlock(this);
    // preferredContentWidth takes the edges off border-box widths, so they have to be resolved
    // first.
    resolveBoxModel(layoutContext, block && block != this ? block->contentWidth() : LayoutUnit());
    LayoutUnit width = preferredContentWidth(layoutContext);
    if (context.box == this) {
        // Asked for the box itself (a block-level or floated child).
        context.minPreferredWidth = max(context.minPreferredWidth, width);
        // Minimum and maximum grow by the same width, because replaced content cannot be broken
        // over lines.
        context.maxPreferredWidth = max(context.maxPreferredWidth, width);
        return;
    }
    // One item on its container's line; the container adds the edges. The
    // start edges of the inline boxes it opens ride on it, as on a word,
    // and a space before it is no longer trailing.
    context.minPreferredWidth = max(context.minPreferredWidth, width);
    context.trailingSpaceWidth = LayoutUnit();
    context.atLineStart = false;
    context.addItem(this, context.pendingStartEdges + width, TextSegmentKind::Word);
}

// ---- Object fitting ---------------------------------------------------------------------------

LayoutRect FrameReplaced::computeObjectFit(LayoutUnit iw, LayoutUnit ih) const
{
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutUnit left = border.left + padding.left;
    LayoutUnit top = border.top + padding.top;
    LayoutUnit cw = contentWidth();
    LayoutUnit ch = contentHeight();
    LayoutRect content { left, top, cw, ch };

    ComputedStyle* style = this->style();
    auto* record = style ? style->rareRecord<ObjectFitData>(RareDataKind::ObjectFit) : nullptr;
    ObjectFitData defaults;
    const ObjectFitData& fit = record ? *record : defaults;
    auto isCentre = [](const Length& length) { return length.isPercent() && length.value() == 0.5f; };
    // Filling the content box leaves no free space to share, so centred content needs no
    // arithmetic.
    if (fit.objectFit == 0 && isCentre(fit.objectPositionX) && isCentre(fit.objectPositionY))
        return content;
    if (!iw.raw() || !ih.raw())
        return content;

    LayoutUnit ow, oh;
    switch (fit.objectFit) {
    case 0:
        ow = cw;
        oh = ch;
        break;
    case 3:
        ow = iw;
        oh = ih;
        break;
    case 1:
    case 2:
    case 4: {
        float heightScale = (ch.raw() / 64.0f) / (ih.raw() / 64.0f);
        float widthScale = (cw.raw() / 64.0f) / (iw.raw() / 64.0f);
        // The smaller scale keeps the whole object visible and the larger one covers the box; the
        // comparison with 2 flips the choice. For 300 by 150 in 100 by 100 the scales are 0.33 and
        // 0.67: value 1 gives 100 by 50, value 2 gives 200 by 100.
        bool heightDecides = (heightScale < widthScale) != (fit.objectFit == 2);
        if (heightDecides) {
            ow = scaleByRatio(iw, ch, ih);
            oh = ch;
        } else {
            ow = cw;
            oh = scaleByRatio(ih, cw, iw);
        }
        // Value 4 falls back to the object's own size when scaling would enlarge it, so it only
        // ever shrinks.
        if (fit.objectFit == 4 && (heightDecides ? iw < ow : iw < cw)) {
            ow = iw;
            oh = ih;
        }
        break;
    }
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
    // Percentages apply to the free space, which is negative when the object is larger than the
    // box: a width of 200 in 100 at 50% starts at -50, so both sides overflow equally.
    LayoutUnit ox = clampToLayoutUnit(fit.objectPositionX.toPixelValueForFrame(cw - ow, this) * 64.0);
    LayoutUnit oy = clampToLayoutUnit(fit.objectPositionY.toPixelValueForFrame(ch - oh, this) * 64.0);
    return { left + ox, top + oy, ow, oh };
}

// ---- Painting and hit testing -----------------------------------------------------------

void FrameReplaced::paintReplaced(Canvas& canvas)
{
    // Draws nothing itself. The clip holds for what is painted next and ends with the restore in
    // paintContent.
    clipToBorderRadius(canvas, { LayoutUnit(), LayoutUnit(), width(), height() }, false, 0);
}

void FrameReplaced::paintContent(PaintingContext& context)
{
    int32_t stage = context.stage;
    // The range test comes first because stage indexes kStageBits. A stage whose bit is not set on
    // this frame is skipped.
    if (stage < 0 || stage > 3 || !hasFlag(kStageBits[stage]))
        return;
    Canvas& canvas = context.canvas;
    canvas.setVisible(!isHidden(style()));
    canvas.save();
    uint32_t display = this->display();
    enum { Nothing, All, DecorationsAndContent, Outline } what = Nothing;
    // The order of these tests matters: a flex or grid item is painted in the inline stage
    // whatever its display is, and a float is recognised before its display is looked at. A float
    // is also the only case spread over two stages, with its outline left to the inline one.
    if (hasFlag(IsFlexItem) || hasFlag(IsGridItem))
        what = stage == PaintingContext::InlineContent ? All : Nothing;
    else if (isFloating())
        what = stage == PaintingContext::Floats ? DecorationsAndContent : stage == PaintingContext::InlineContent ? Outline : Nothing;
    else if (LayoutStyle::isBlockLevelDisplay(display))
        what = stage == PaintingContext::BlockLevelReplaced ? All : Nothing;
    else if (LayoutStyle::isInlineLevelDisplay(display))
        what = stage == PaintingContext::InlineContent ? All : Nothing;
    if (what == All || what == DecorationsAndContent) {
        paintBackgroundAndBorders(canvas);
        paintReplaced(canvas);
    }
    if (what == All || what == Outline)
        paintOutline(canvas);
    canvas.restore();
}

FrameReplaced* FrameReplaced::hitTest(LayoutUnit x, LayoutUnit y)
{
    ComputedStyle* style = this->style();
    if (isHidden(style))
        return nullptr;
    // The point is relative to the border box. The left and top edges belong to the box and the
    // right and bottom ones do not, so at a width of 100 an x of 100 misses.
    if (x.raw() < 0 || y.raw() < 0 || x >= width() || y >= height())
        return nullptr;
    if (style && style->pointerEvents() == 0)
        return nullptr;
    return this;
}

} // namespace Quendril
