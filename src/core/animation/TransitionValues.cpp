/*
 * Turns the lengths an old and a new style hold into a pair of AnimatedValues that can be
 * interpolated. Each public function first refuses pairs it cannot bring to one unit, then picks
 * the unit from the new style's value and converts the old value to it. Box lengths are read from
 * the styles and go through forLengths, which yields px. Background values may also end as
 * percentages, and for those the old style's used geometry is asked of the box when a conversion
 * needs it. On false, start and end are left as the caller passed them.
 */
#include "core/animation/TransitionValues.h"

#include "core/animation/AnimatedProperties.h"
#include "core/animation/AnimatedValue.h"
#include "core/dom/Element.h"
#include "core/layout/FrameBox.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {
namespace TransitionValues {

namespace {

using namespace AnimatedProperties;

// A length that resolves without a percentage base.
bool isAbsolute(const Length& length)
{
    // A calc length counts only when its expression is present and holds no percentage: calc(1em +
    // 4px) passes, calc(50% + 4px) does not.
    if (length.isCalc())
        return length.calc() && length.isPercentFreeCalc();
    return length.isFixed() || isFontOrViewportRelative(length);
}

// The default base of zero suits only lengths that passed isAbsolute. A length with a percentage
// needs the real base from the caller, or its percentage part is taken of nothing.
float pixelsOf(const Length& length, const Element* element, LayoutUnit base = LayoutUnit())
{
    return length.isFixed() ? length.value() : length.toPixelValueForNode(base, element);
}

// The layer of a style's background, when it exists.
bool hasLayer(const ComputedStyle& style, uint64_t layer)
{
    // Layers count from 0, so with two images layers 0 and 1 exist and layer 2 does not.
    const BackgroundData* background = style.backgroundData();
    return background && background->imageCount() > layer;
}

// Call it only after hasLayer has answered true for the same style and layer, because the
// background data is used without a null check. A layer whose image is null counts as None.
int32_t imageKind(const ComputedStyle& style, uint64_t layer)
{
    StyleImageValue* image = style.backgroundData()->image(static_cast<size_t>(layer));
    return image ? image->kind() : StyleImageValue::None;
}

} // namespace

bool forLengths(const Length& from, const Length& to, const Element* element, AnimatedValue*& start, AnimatedValue*& end)
{
    // Both sides are tested before either value is created, so a refusal never leaves just one of
    // start and end filled.
    if (!isAbsolute(from) || !isAbsolute(to))
        return false;
    start = AnimatedValue::fromLength(Length(pixelsOf(from, element), Length::Fixed));
    end = AnimatedValue::fromLength(Length(pixelsOf(to, element), Length::Fixed));
    return true;
}

bool forBoxLength(uint32_t property, const ComputedStyle& from, const ComputedStyle& to, const Element* element,
    AnimatedValue*& start, AnimatedValue*& end)
{
    // Vertical margins do not move an inline box, so an animation from or to one would have
    // nothing to show.
    if ((property == kMarginTop || property == kMarginBottom)
        && (from.display() == ComputedStyle::Inline || to.display() == ComputedStyle::Inline))
        return false;
    Length a, b;
    if (!lengthOf(from, property, 0, a) || !lengthOf(to, property, 0, b))
        return false;
    return forLengths(a, b, element, start, end);
}

bool forBackgroundPosition(uint32_t property, const ComputedStyle& from, const ComputedStyle& to, const FrameBox& box,
    const Element* element, uint64_t layer, AnimatedValue*& start, AnimatedValue*& end)
{
    // A layer the old style does not have has no start.
    if (!hasLayer(from, layer) || !hasLayer(to, layer))
        return false;
    // The kinds must agree, and only Url and Gradient go on. A layer that changes from a gradient
    // to a URL image, or that has no image, gets no position transition.
    int32_t kind = imageKind(to, layer);
    if (kind != imageKind(from, layer) || (kind != StyleImageValue::Url && kind != StyleImageValue::Gradient))
        return false;
    Length a, b;
    lengthOf(from, property, layer, a);
    lengthOf(to, property, layer, b);
    // Equal positions have nothing to interpolate, so no values are built.
    if (a.equals(b))
        return false;
    bool horizontal = property == kBackgroundPositionX;
    // The room the image has to move in, in the old style's layout.
    auto range = [&]() {
        // Computed only when called, so the pairs that need no geometry skip it. A 300 px wide
        // area with a 100 px wide image gives a room of 200; an image larger than its area gives a
        // negative room.
        FrameBox::BackgroundGeometry geometry = box.computeBackgroundSize(from, static_cast<size_t>(layer));
        return horizontal ? geometry.areaWidth - geometry.imageWidth : geometry.areaHeight - geometry.imageHeight;
    };
    // The new position decides the unit. With a px end, an old percentage is resolved against the
    // room: 50% of a room of 200 starts at 100 px.
    if (isAbsolute(b)) {
        end = AnimatedValue::fromLength(Length(pixelsOf(b, element), Length::Fixed));
        if (isAbsolute(a))
            start = AnimatedValue::fromLength(Length(pixelsOf(a, element), Length::Fixed));
        else if (a.hasPercentage())
            start = AnimatedValue::fromLength(Length(pixelsOf(a, element, LayoutUnit::fromFloat(range())), Length::Fixed));
        else
            return false;
        return true;
    }
    // Percent lengths hold a fraction here, so an old position of 50 px in a room of 200 becomes
    // 50 / 200 = 0.25, which is 25%. Two percentages are passed on unchanged and need no room.
    if (b.isPercent()) {
        end = AnimatedValue::fromLength(b);
        if (a.isPercent()) {
            start = AnimatedValue::fromLength(a);
            return true;
        }
        float room = range();
        // An image exactly as large as its area cannot move: it stays where
        // a percentage puts it, at the start.
        float pixels = pixelsOf(a, element, LayoutUnit::fromFloat(room));
        // The test for a zero room avoids a division by zero.
        start = AnimatedValue::fromLength(Length(room ? pixels / room : 0, Length::Percent));
        return true;
    }
    return false;
}

bool forBackgroundSize(const ComputedStyle& from, const ComputedStyle& to, const FrameBox& box, const Element* element,
    uint64_t layer, AnimatedValue*& start, AnimatedValue*& end)
{
    // hasLayer has to be asked for both styles first, since the lines below use both background
    // records unchecked. Only the new image must be a Url; the old layer just has to exist.
    if (!hasLayer(from, layer) || !hasLayer(to, layer) || imageKind(to, layer) != StyleImageValue::Url)
        return false;
    const BackgroundData* oldBackground = from.backgroundData();
    const BackgroundData* newBackground = to.backgroundData();
    uint32_t newCount = newBackground->sizeCount();
    // A size list shorter than the image list repeats: with three images and two sizes, layer 2
    // takes size 2 % 2 = 0. The count is tested before the modulo because an empty list would
    // divide by zero.
    size_t newIndex = newCount ? static_cast<size_t>(layer % newCount) : 0;
    if (!newCount || !newBackground->hasSizeLengths(newIndex))
        return false;
    LengthSize target = newBackground->sizeLengths(newIndex);
    // With both sides auto the new size gives no length to move towards.
    if (target.width.isAuto() && target.height.isAuto())
        return false;
    uint32_t oldCount = oldBackground->sizeCount();
    size_t oldIndex = oldCount ? static_cast<size_t>(layer % oldCount) : 0;
    // False when the old style has no size for the layer or one not given as lengths. The used
    // size then serves as the start.
    bool oldExplicit = oldCount && oldBackground->hasSizeLengths(oldIndex);
    LengthSize old = oldExplicit ? oldBackground->sizeLengths(oldIndex) : LengthSize();
    if (oldExplicit && old == target)
        return false;
    auto simple = [](const Length& a, const Length& b) {
        return a.type() == b.type() && (a.isPercent() || a.isFixed());
    };
    // When both sides keep their type, px to px or percent to percent, the sizes interpolate as
    // written and no layout is needed.
    if (oldExplicit && simple(old.width, target.width) && simple(old.height, target.height)) {
        start = AnimatedValue::fromLengthSize(old);
        end = AnimatedValue::fromLengthSize(target);
        return true;
    }
    // The old used size (cover, contain and auto included) in the new units.
    FrameBox::BackgroundGeometry geometry = box.computeBackgroundSize(from, static_cast<size_t>(layer));
    LengthSize first, last;
    // Fills one side's start (a) and end (b) in the unit of the new length. If an old cover image
    // is 400 px wide in an area of 500, a target of 200px runs from 400 px to 200 px, and a target
    // of 50% runs from 400 / 500 = 0.8 to 0.5. A zero area gives 0 rather than a division by zero.
    auto convert = [&](const Length& to, float used, float area, Length& a, Length& b) {
        if (isAbsolute(to)) {
            a = Length(used, Length::Fixed);
            b = Length(pixelsOf(to, element), Length::Fixed);
            return true;
        }
        if (to.isPercent()) {
            a = Length(area ? used / area : 0, Length::Percent);
            b = to;
            return true;
        }
        // An auto side is the same at both ends, so only the other side moves.
        if (to.isAuto()) {
            a = b = Length();
            return true;
        }
        return false;
    };
    // Either side failing refuses the whole size, such as a calc with a percentage in it; first
    // and last are locals, so nothing has reached the caller by then.
    if (!convert(target.width, geometry.imageWidth, geometry.areaWidth, first.width, last.width)
        || !convert(target.height, geometry.imageHeight, geometry.areaHeight, first.height, last.height))
        return false;
    start = AnimatedValue::fromLengthSize(first);
    end = AnimatedValue::fromLengthSize(last);
    return true;
}

} // namespace TransitionValues
} // namespace Quendril
