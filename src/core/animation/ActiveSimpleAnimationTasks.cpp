/*
 * Interpolates opacity, visibility and colours, whose values need no layout to be mixed. Each
 * execute takes the ends of the current segment, turns the eased progress into a weight and writes
 * the blended value into the style, doing nothing if the style or an end is absent. Each
 * taskCanContinue compares the style with the end of the current segment instead of a separately
 * stored target.
 */
#include "core/animation/ActiveSimpleAnimationTasks.h"

#include "core/animation/AnimatedProperties.h"
#include "core/dom/Element.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"

#include <cmath>

namespace Quendril {

using namespace AnimatedProperties;

// ---- Opacity ---------------------------------------------------------------------------

void ActiveOpacityAnimationTask::execute(ComputedStyle* style, double x)
{
    AnimatedValue* source = segmentSource();
    AnimatedValue* target = segmentTarget();
    if (!style || !source || !target)
        return;
    double w = interpolationWeight(x);
    double value = source->number() * (1 - w) + target->number() * w;
    // The negated test also sends NaN to 0. An overshoot is cut at 1: from 0.2 to 1 at w = 1.1 the
    // sum is 1.08.
    if (!(value >= 0))
        value = 0;
    else if (value > 1)
        value = 1;
    setOpacity(*style, static_cast<float>(value));
}

bool ActiveOpacityAnimationTask::taskCanContinue(const ComputedStyle* style) const
{
    AnimatedValue* target = segmentTarget();
    return style && target && opacityOf(*style) == target->number();
}

void ActiveOpacityAnimationTask::didStart()
{
    // The flag stays on the element until didFinish clears it, so the two calls must come in
    // pairs.
    if (element())
        element()->setFlag(Node::RunningOpacityAnimation);
}

void ActiveOpacityAnimationTask::didFinish()
{
    if (element())
        element()->clearFlag(Node::RunningOpacityAnimation);
}

// ---- Visibility ------------------------------------------------------------------------

namespace {

// The style's code (0 visible, 1 collapse, 2 hidden) of a value's code.
uint32_t visibilityOfCode(int32_t code) { return code == AnimatedValue::Visible ? 0 : 2; }

} // namespace

void ActiveVisibilityAnimationTask::execute(ComputedStyle* style, double x)
{
    AnimatedValue* source = segmentSource();
    AnimatedValue* target = segmentTarget();
    if (!style || !source || !target)
        return;
    double w = interpolationWeight(x);
    bool targetVisible = target->visibility() == AnimatedValue::Visible;
    // Hidden to visible writes hidden at w = 0 and visible at any other weight. Visible to hidden
    // keeps writing the source until w is exactly 1. Between two hidden ends the result is hidden
    // throughout.
    if (!targetVisible && w == 1)
        style->setVisibility(visibilityOfCode(target->visibility()));
    else if (!targetVisible || w == 0)
        style->setVisibility(visibilityOfCode(source->visibility()));
    else
        style->setVisibility(0);
}

bool ActiveVisibilityAnimationTask::taskCanContinue(const ComputedStyle* style) const
{
    AnimatedValue* target = segmentTarget();
    if (!style || !target || property() != kVisibility)
        return false;
    // Collapse counts as hidden, so a style code of 1 or 2 matches a Hidden target.
    bool visible = style->visibility() == 0;
    return target->visibility() == (visible ? AnimatedValue::Visible : AnimatedValue::Hidden);
}

// ---- Colours ---------------------------------------------------------------------------

uint8_t ActiveColorAnimationTask::interpolateChannel(uint8_t from, uint8_t to, double w)
{
    // The fraction is cut off, not rounded: 0 to 255 at w = 0.5 is 127.5 and gives 127. The range
    // tests must precede the cast, because converting an out-of-range double to uint8_t is
    // undefined.
    double value = from * (1 - w) + to * w;
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<uint8_t>(value);
}

void ActiveColorAnimationTask::execute(ComputedStyle* style, double x)
{
    AnimatedValue* source = segmentSource();
    AnimatedValue* target = segmentTarget();
    if (!style || !source || !target)
        return;
    double w = interpolationWeight(x);
    const Color& s = source->color();
    const Color& t = target->color();
    // Alpha is mixed separately and the colour channels are not premultiplied by it. The hslForm
    // mark cannot be blended, so the source's is kept.
    Color color(interpolateChannel(s.red, t.red, w), interpolateChannel(s.green, t.green, w),
        interpolateChannel(s.blue, t.blue, w), interpolateChannel(s.alpha, t.alpha, w), s.hslForm);
    if (!setColor(*style, property(), color))
        QUENDRIL_LOG_WARN("Unsupported css animation property: %d", static_cast<int>(property()));
}

bool ActiveColorAnimationTask::taskCanContinue(const ComputedStyle* style) const
{
    AnimatedValue* target = segmentTarget();
    Color current;
    if (!style || !target)
        return false;
    if (!colorOf(*style, property(), current)) {
        QUENDRIL_LOG_WARN("Unsupported css animation property: %d", static_cast<int>(property()));
        return false;
    }
    // Only the channels are compared; a differing hslForm does not end the transition.
    return current.rgba() == target->color().rgba();
}

} // namespace Quendril
