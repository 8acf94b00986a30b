/*
 * Blends the two ends of the current segment and writes the result into a style, for single
 * lengths and for the width and height pair of a background layer. In both tasks execute mixes the
 * ends at the eased weight, and taskCanContinue compares a style with the stored target to tell
 * whether a running transition still fits. Single lengths from keyframes go through
 * resolveUnresolvedAnimatedValues first, because mixing reads plain numbers and cannot relate one
 * unit to another. That step depends on frames and their sizes, so it can leave the task
 * unresolved and finish on a later call.
 */
#include "core/animation/ActiveLengthAnimationTask.h"

#include "core/animation/AnimatedProperties.h"
#include "core/dom/Element.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/FrameBox.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"

#include <cmath>

namespace Quendril {

using namespace AnimatedProperties;

namespace {

// A zero length of a unit that resolves to pixels counts as 0%.
bool isPercentOrZero(const Length& length)
{
    if (length.isPercent())
        return true;
    Length::Type type = length.type();
    // The range test relies on the enumerators from Fixed to Vmax being contiguous; a pixel unit
    // added outside that range would not count as zero here.
    return type >= Length::Fixed && type <= Length::Vmax && length.value() == 0;
}

bool isHeightLike(uint32_t property) { return property == kHeight || property == kMaxHeight || property == kMinHeight; }

bool usesContainingBlockHeight(uint32_t property) { return property == kTop || property == kBottom || isHeightLike(property); }

// Same type, then equal numbers or equal calc expressions.
bool sameLength(const Length& a, const Length& b) { return a.equals(b); }

} // namespace

// ---- One length ----------------------------------------------------------------------

ActiveLengthAnimationTask::ActiveLengthAnimationTask(Element* element, uint32_t property, const AnimatedValue& from,
    const AnimatedValue& to, uint64_t duration, int64_t delay, TimingFunction* timingFunction, const Length& target,
    uint64_t layer)
    : ActiveAnimationTask(element, property, from, to, duration, delay, timingFunction)
    , m_targetLength(target)
    , m_layerIndex(layer)
{
}

ActiveLengthAnimationTask::ActiveLengthAnimationTask(Element* element, uint32_t property,
    const GCVector<AnimatedValue*>& values, const GCVector<double>& offsets,
    const GCVector<TimingFunction*>& timingFunctions, uint64_t duration, int64_t delay, float iterationCount,
    int32_t paused, int32_t fillMode, uint64_t layer)
    : ActiveAnimationTask(
        element, property, values, offsets, timingFunctions, duration, delay, iterationCount, paused, fillMode)
    , m_targetLength(0, Length::Fixed)
    , m_layerIndex(layer)
{
}

Length ActiveLengthAnimationTask::interpolate(const Length& s, const Length& t, double w)
{
    // Auto has no number to mix, so the value jumps: w = 0.49 still gives s, w = 0.5 gives t.
    if (s.isAuto() || t.isAuto())
        return w < 0.5 ? s : t;
    // Staying in percent keeps the result relative to its base: 0px to 50% at w = 0.5 gives 25%.
    // The weight is not clamped, so an overshoot to 1.2 gives 60%.
    if (isPercentOrZero(s) && isPercentOrZero(t)) {
        double from = s.isPercent() ? s.value() : 0;
        double to = t.isPercent() ? t.value() : 0;
        return Length(static_cast<float>(from + static_cast<float>(to - from) * w), Length::Percent);
    }
    // Units are dropped here, so relative lengths must have become px beforehand. 10px to 30px at
    // w = 0.25 gives 10 + 20 * 0.25 = 15px.
    double from = s.value();
    double to = t.value();
    return Length(static_cast<float>(from + static_cast<float>(to - from) * w), Length::Fixed);
}

void ActiveLengthAnimationTask::execute(ComputedStyle* style, double x)
{
    AnimatedValue* source = segmentSource();
    AnimatedValue* target = segmentTarget();
    if (!style || !source || !target)
        return;
    Length result;
    // Values of another kind are not read as lengths; the default-constructed Length is written in
    // that case.
    if (source->kind() == AnimatedValue::LengthKind && target->kind() == AnimatedValue::LengthKind)
        result = interpolate(source->length(), target->length(), interpolationWeight(x));
    setLength(*style, property(), m_layerIndex, result, element());
}

bool ActiveLengthAnimationTask::taskCanContinue(const ComputedStyle* style) const
{
    if (!style)
        return false;
    uint32_t key = property();
    // A style with too few background layers has nothing to compare: layer index 2 needs a
    // layerCount of at least 3.
    if (key == kBackgroundPositionX || key == kBackgroundPositionY) {
        const BackgroundData* background = style->backgroundData();
        if (!background || background->layerCount() <= m_layerIndex)
            return false;
    }
    Length current;
    if (!lengthOf(*style, key, m_layerIndex, current))
        return false;
    // Font sizes match on the number alone; the length type is left out of the comparison.
    if (key == kFontSize || key == kFont)
        return current.value() == m_targetLength.value();
    return sameLength(current, m_targetLength);
}

void ActiveLengthAnimationTask::resolveUnresolvedAnimatedValues()
{
    if (isResolved())
        return;
    // If each value is a percentage or zero, interpolate can mix them as percentages, so they stay
    // as they are and no frame is needed. A single 2em or 10px sends the whole list through the
    // conversion below, percentages included, so that the ends of a segment share px.
    bool needed = false;
    for (uint32_t i = 0; i < valueCount(); ++i) {
        const Length& length = valueAt(i)->length();
        if (!isPercentOrZero(length))
            needed = true;
    }
    if (!needed) {
        setResolved(true);
        return;
    }
    Element* owner = element();
    Frame* frame = owner ? owner->frame() : nullptr;
    FrameBox* box = frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr;
    FrameBox* container = box ? containingBlock(box) : nullptr;
    uint32_t key = property();
    LayoutUnit base;
    bool heightDefinite = true;
    if (key == kBackgroundPositionX || key == kBackgroundPositionY) {
        // Returning before setResolved leaves the task unresolved, so a later call can try again
        // once the box and its style exist.
        if (!box || !box->style())
            return;
        FrameBox::BackgroundGeometry geometry = box->computeBackgroundSize(*box->style(), static_cast<size_t>(m_layerIndex));
        // An image not decoded yet: the next layout tries again.
        if (!geometry.imageWidth || !geometry.imageHeight)
            return;
        // A position percentage applies to the space the image leaves free: area 300 and image 100
        // give a base of 200, so 50% becomes 100px. The base is negative when the image is larger
        // than the area.
        base = key == kBackgroundPositionX ? LayoutUnit::fromFloat(geometry.areaWidth - geometry.imageWidth)
                                           : LayoutUnit::fromFloat(geometry.areaHeight - geometry.imageHeight);
    } else if (key == kFontSize || (key >= kX && key <= kCy)) {
        // Font sizes resolve their percentages against nothing here; the SVG
        // geometry lengths against the SVG viewport, which SVG frames give.
        base = LayoutUnit();
    } else if (container) {
        base = usesContainingBlockHeight(key) ? container->contentHeight() : container->contentWidth();
        // Without a definite container height a percentage height has no base, so the loop below
        // replaces it with a default Length instead of computing px.
        if (isHeightLike(key))
            heightDefinite = box->isContainingBlockHeightDefinite();
    } else if (isHeightLike(key)) {
        heightDefinite = false;
    }
    for (uint32_t i = 0; i < valueCount(); ++i) {
        AnimatedValue* value = valueAt(i);
        Length length = value->length();
        if (length.hasPercentage()) {
            if (isHeightLike(key) && !heightDefinite)
                length = Length();
            else
                length = Length(length.toPixelValueForNode(base, owner), Length::Fixed);
        } else if (!length.isAuto() && !length.isFixed()) {
            // The remaining relative units become px too. Auto is kept, since interpolate handles
            // it by switching halfway.
            length = Length(length.toPixelValueForNode(base, owner), Length::Fixed);
        }
        value->setLength(length);
    }
    // The px values have replaced the originals, so while this flag stays set later calls return
    // at the first test and do not follow a change of base.
    setResolved(true);
}

// ---- A pair of lengths ---------------------------------------------------------------

ActiveLengthSizeAnimationTask::ActiveLengthSizeAnimationTask(Element* element, uint32_t property,
    const AnimatedValue& from, const AnimatedValue& to, uint64_t duration, int64_t delay,
    TimingFunction* timingFunction, const LengthSize& target, uint64_t layer)
    : ActiveAnimationTask(element, property, from, to, duration, delay, timingFunction)
    , m_targetSize(target)
    , m_layerIndex(layer)
{
}

ActiveLengthSizeAnimationTask::ActiveLengthSizeAnimationTask(Element* element, uint32_t property,
    const GCVector<AnimatedValue*>& values, const GCVector<double>& offsets,
    const GCVector<TimingFunction*>& timingFunctions, uint64_t duration, int64_t delay, float iterationCount,
    int32_t paused, int32_t fillMode, uint64_t layer)
    : ActiveAnimationTask(
        element, property, values, offsets, timingFunctions, duration, delay, iterationCount, paused, fillMode)
    , m_layerIndex(layer)
{
    // This class does not override resolveUnresolvedAnimatedValues, so its values are used as
    // given and count as resolved from the start.
    setResolved(true);
}

void ActiveLengthSizeAnimationTask::execute(ComputedStyle* style, double x)
{
    AnimatedValue* source = segmentSource();
    AnimatedValue* target = segmentTarget();
    if (!style || !source || !target || source->kind() != AnimatedValue::LengthSizeKind
        || target->kind() != AnimatedValue::LengthSizeKind)
        return;
    double w = interpolationWeight(x);
    // The result takes the type of the source end, so both ends need the same unit: 50% to 100% at
    // w = 0.5 gives 75%. An auto source gives a default Length at every weight.
    auto dimension = [w](const Length& s, const Length& t) {
        if (s.isAuto())
            return Length();
        double from = s.value();
        double to = t.value();
        return Length(static_cast<float>(from + (to - from) * w), s.type());
    };
    const LengthSize& s = source->lengthSize();
    const LengthSize& t = target->lengthSize();
    LengthSize result { dimension(s.width, t.width), dimension(s.height, t.height) };
    BackgroundData* background = style->ensureBackgroundData();
    size_t layer = static_cast<size_t>(m_layerIndex);
    // Layers below this one repeat the list they had.
    uint32_t count = background->sizeCount();
    // count keeps the original length while the list grows, so the copies cycle over the original
    // entries: with 2 sizes and layer 4, entry 2 copies entry 0 and entry 3 copies entry 1. An
    // entry holds lengths or a keyword, hence the test before reading it.
    for (uint32_t k = count; k < layer; ++k) {
        if (count && background->hasSizeLengths(k % count))
            background->setSizeLengths(background->sizeLengths(k % count), k);
        else if (count)
            background->setSizeKeyword(background->sizeKeyword(k % count), k);
        else
            background->setSizeLengths(LengthSize(), k);
    }
    // Written last, so that in a list that was too short this entry directly follows the filled
    // ones.
    background->setSizeLengths(result, layer);
}

bool ActiveLengthSizeAnimationTask::taskCanContinue(const ComputedStyle* style) const
{
    if (!style || property() != kBackgroundSize)
        return false;
    const BackgroundData* background = style->backgroundData();
    if (!background || background->layerCount() <= m_layerIndex)
        return false;
    uint32_t count = background->sizeCount();
    // An empty size list counts as a pair of default lengths, the same pair execute fills in for
    // it.
    if (!count)
        return sameLength(m_targetSize.width, Length()) && sameLength(m_targetSize.height, Length());
    // Sizes repeat over the layers: with 2 sizes, layer 3 reads entry 1.
    size_t index = static_cast<size_t>(m_layerIndex % count);
    if (!background->hasSizeLengths(index))
        return false;
    LengthSize size = background->sizeLengths(index);
    return sameLength(size.width, m_targetSize.width) && sameLength(size.height, m_targetSize.height);
}

} // namespace Quendril
