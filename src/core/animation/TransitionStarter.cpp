/*
 * Starts the transitions that a style change calls for, by handing the controller one task per
 * animated value. start() walks the new style's transition list, picks the timing of an entry and
 * expands the entry into longhands; startLonghand() drops the unchanged or already running ones
 * and picks a starter by kind of value. The starter builds start and end values from the two
 * styles, gets its times from taskTimes() and passes the task to hand(). Values that cannot be
 * animated start nothing and raise no error. Whether a property changed is not worked out here but
 * read from the caller's flags.
 */
#include "core/animation/TransitionStarter.h"

#include "core/animation/ActiveLengthAnimationTask.h"
#include "core/animation/ActiveSimpleAnimationTasks.h"
#include "core/animation/ActiveTransformAnimationTask.h"
#include "core/animation/AnimatedProperties.h"
#include "core/animation/AnimatedValue.h"
#include "core/animation/AnimationController.h"
#include "core/animation/TransitionValues.h"
#include "core/dom/Element.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/FrameBox.h"
#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolveContext.h"
#include "core/style/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

using namespace AnimatedProperties;

namespace {

// The value a handler reads when a style stores nothing for a size.
Length sizeOf(const ComputedStyle& style, uint32_t property)
{
    Length length;
    // If lengthOf writes nothing, the default-constructed Length is what the caller gets.
    lengthOf(style, property, 0, length);
    return length;
}

// Picks the axis for startSizeLength(): widths resolve against the containing block's width, and
// any other property is treated as a height.
bool isHorizontalSize(uint32_t property) { return property == kWidth || property == kMinWidth || property == kMaxWidth; }

} // namespace

// The table is static, so the returned pointer stays valid after the call. Its order is the order
// in which "all" starts its tasks, and its entries still pass through transitionLonghands() like
// listed ones.
const uint32_t* TransitionStarter::allProperties(size_t& count)
{
    static const uint32_t properties[] = { kOpacity, kTransform, kBackgroundColor, kBorderBottomColor, kBorderLeftColor,
        kBorderRightColor, kBorderTopColor, kColor, kCaretColor, kOutlineColor, kTextDecorationColor, kWidth, kHeight,
        kMinWidth, kMinHeight, kMaxWidth, kMaxHeight, kMarginTop, kMarginRight, kMarginBottom, kMarginLeft, kBorderTop,
        kBorderRight, kBorderBottom, kBorderLeft, kPaddingTop, kPaddingRight, kPaddingBottom, kPaddingLeft, kLeft, kRight,
        kTop, kBottom, kBackgroundPositionX, kBackgroundPositionY, kBackgroundSize, kFontSize, kVisibility };
    count = sizeof(properties) / sizeof(properties[0]);
    return properties;
}

// Only pointers are stored, so the styles, the flags and the cancelled records must outlive the
// use of this object. The changed array is indexed by property and needs kChangedPropertyCount
// entries.
TransitionStarter::TransitionStarter(Element* element, const ComputedStyle* oldStyle, Frame* frame, ComputedStyle* newStyle,
    const uint8_t* changed, AnimationController* controller, const Cancelled* cancelled, size_t cancelledCount)
    : m_element(element)
    , m_oldStyle(oldStyle)
    , m_frame(frame)
    , m_newStyle(newStyle)
    , m_changed(changed)
    , m_controller(controller)
    , m_cancelled(cancelled)
    , m_cancelledCount(cancelledCount)
{
}

bool TransitionStarter::start()
{
    const TransitionList* list = m_newStyle ? m_newStyle->transitions() : nullptr;
    // The starters below use both styles and the controller without testing them again; this check
    // is what allows that.
    if (!list || !list->propertyCount || !m_oldStyle || !m_controller)
        return m_started;
    for (uint64_t i = 0; i < list->propertyCount && i < list->items.size(); ++i) {
        // Shorter timing lists repeat: with three properties and two durations, entry 2 reads
        // duration 2 % 2 = 0. The count must not be zero, which is why each use tests it first.
        auto cyclic = [&](uint64_t count) { return static_cast<uint16_t>(i % count); };
        double duration = list->durationCount ? list->items[cyclic(list->durationCount)].duration.toTimeValue() : 0;
        // Written as a negated comparison so that NaN is skipped along with zero and negative
        // durations. The delay has no say: an entry with a delay but no duration starts nothing.
        if (!(duration > 0))
            continue;
        uint32_t property = list->items[i].property;
        double delay = list->delayCount ? list->items[cyclic(list->delayCount)].delay.toTimeValue() : 0;
        TimingFunction* function = list->timingFunctionCount ? list->items[cyclic(list->timingFunctionCount)].timingFunction
                                                             : nullptr;
        // An entry without a timing function still runs, on a cubic Bezier curve made here.
        if (!function)
            function = createCubicBezier(1);
        if (property == kAll)
            startTransitionsForAll(function, duration, delay);
        else
            startTransitionForProperty(property, function, duration, delay);
    }
    return m_started;
}

void TransitionStarter::startTransitionsForAll(TimingFunction* function, double durationMs, double delayMs)
{
    size_t count;
    const uint32_t* properties = allProperties(count);
    for (size_t i = 0; i < count; ++i)
        startTransitionForProperty(properties[i], function, durationMs, delayMs);
}

void TransitionStarter::startTransitionForProperty(uint32_t entry, TimingFunction* function, double durationMs, double delayMs)
{
    // A shorthand entry yields several longhands that share one timing, but each is checked and
    // started on its own, so some may start while others do not.
    uint32_t longhands[kMaxLonghands];
    size_t count = transitionLonghands(entry, longhands);
    Timing timing { function, durationMs, delayMs };
    for (size_t i = 0; i < count; ++i)
        startLonghand(longhands[i], timing);
}

// Asked once per longhand and not per task, so a background property can add one task for each of
// its layers.
bool TransitionStarter::canStartTransition(uint32_t property) const
{
    return !m_controller->hasTransition(m_element, property);
}

void TransitionStarter::startLonghand(uint32_t property, const Timing& timing)
{
    // The range test has to come first, as it guards the index into the changed flags.
    if (property >= kChangedPropertyCount || !m_changed[property] || !canStartTransition(property))
        return;
    if (property == kOpacity)
        return startOpacity(timing);
    if (property == kVisibility)
        return startVisibility(timing);
    if (property == kTransform)
        return startTransform(timing);
    if (isColorProperty(property))
        return startColor(property, timing);
    // This range test relies on the numeric order of the property constants; renumbering them
    // changes which properties are handled as box sizes.
    if (property >= kWidth && property <= kMinHeight)
        return startSizeLength(property, timing);
    if (property == kFontSize)
        return startFontSize(timing);
    if (property == kBackgroundPositionX || property == kBackgroundPositionY)
        return startBackgroundPosition(property, timing);
    if (property == kBackgroundSize)
        return startBackgroundSize(timing);
    // The general length test comes last, after the lengths that need a handler of their own. A
    // property that matches no test starts nothing.
    if (isLengthProperty(property))
        return startBoxLength(property, timing);
}

// Gives the listed times, except when the new end equals the start of a cancelled transition of
// the same property. Then the duration is the part already played: a task of duration 400
// cancelled at progress 0.25 gives 100. The delay stays as listed in both cases.
void TransitionStarter::taskTimes(
    uint32_t property, const AnimatedValue& end, const Timing& timing, uint64_t& duration, int64_t& delay) const
{
    duration = ActiveAnimationTask::durationFromMilliseconds(timing.durationMs);
    delay = ActiveAnimationTask::delayFromMilliseconds(timing.delayMs);
    for (size_t i = 0; i < m_cancelledCount; ++i) {
        const Cancelled& cancelled = m_cancelled[i];
        if (cancelled.property != property || !cancelled.task || !cancelled.task->startValue())
            continue;
        // Going back to where the cancelled transition started: as long as
        // it took to get here.
        if (end.equals(*cancelled.task->startValue())) {
            // The clamp keeps the result between zero and the cancelled task's full duration; a
            // negative product could not be converted to the unsigned type.
            double progress = std::min(std::max(cancelled.progress, 0.0), 1.0);
            duration = static_cast<uint64_t>(static_cast<double>(cancelled.task->duration()) * progress);
        }
        // The first usable record for the property decides, even when its start value differs from
        // the new end.
        break;
    }
}

// Every task started here passes through this method, which is what makes the result of start()
// reliable.
void TransitionStarter::hand(ActiveAnimationTask* task)
{
    m_controller->addTransition(task);
    m_started = true;
}

// The end is the value to animate towards, while target is the length as the new style holds it;
// the two differ when a calc length was resolved. Properties without layers pass layer 0.
void TransitionStarter::handLength(uint32_t property, const AnimatedValue& start, const AnimatedValue& end,
    const Timing& timing, const Length& target, uint64_t layer)
{
    uint64_t duration;
    int64_t delay;
    taskTimes(property, end, timing, duration, delay);
    hand(new ActiveLengthAnimationTask(m_element, property, start, end, duration, delay, timing.function, target, layer));
}

FrameBox* TransitionStarter::frameBox() const
{
    // The cast is valid only after isFrameBox(). An element without a frame gives null, and the
    // callers then start nothing.
    return m_frame && m_frame->isFrameBox() ? static_cast<FrameBox*>(m_frame) : nullptr;
}

FrameBox* TransitionStarter::backgroundBox() const
{
    // Backgrounds move only on boxes of a block-like display, in both
    // styles, with images in the new one.
    const BackgroundData* background = m_newStyle->backgroundData();
    // A non-null result also promises that the new style has background data with at least one
    // image, so the callers use that data without a test.
    if (!background || !background->imageCount() || !StyleResolveContext::isContainerDisplay(m_oldStyle->display())
        || !StyleResolveContext::isContainerDisplay(m_newStyle->display()))
        return nullptr;
    return frameBox();
}

void TransitionStarter::startOpacity(const Timing& timing)
{
    AnimatedValue* start = AnimatedValue::fromNumber(opacityOf(*m_oldStyle));
    AnimatedValue* end = AnimatedValue::fromNumber(opacityOf(*m_newStyle));
    uint64_t duration;
    int64_t delay;
    taskTimes(kOpacity, *end, timing, duration, delay);
    hand(new ActiveOpacityAnimationTask(m_element, kOpacity, *start, *end, duration, delay, timing.function));
}

void TransitionStarter::startVisibility(const Timing& timing)
{
    // Any code other than 0 counts as Hidden, so the task only ever sees two states.
    auto code = [](const ComputedStyle& style) { return style.visibility() == 0 ? AnimatedValue::Visible : AnimatedValue::Hidden; };
    AnimatedValue* start = AnimatedValue::fromVisibility(code(*m_oldStyle));
    AnimatedValue* end = AnimatedValue::fromVisibility(code(*m_newStyle));
    uint64_t duration;
    int64_t delay;
    taskTimes(kVisibility, *end, timing, duration, delay);
    hand(new ActiveVisibilityAnimationTask(m_element, kVisibility, *start, *end, duration, delay, timing.function));
}

void TransitionStarter::startColor(uint32_t property, const Timing& timing)
{
    Color from, to;
    // Both styles must yield a color; if either does not, the property changes without a
    // transition.
    if (!colorOf(*m_oldStyle, property, from) || !colorOf(*m_newStyle, property, to))
        return;
    AnimatedValue* start = AnimatedValue::fromColor(from);
    AnimatedValue* end = AnimatedValue::fromColor(to);
    uint64_t duration;
    int64_t delay;
    taskTimes(property, *end, timing, duration, delay);
    hand(new ActiveColorAnimationTask(m_element, property, *start, *end, duration, delay, timing.function));
}

void TransitionStarter::startTransform(const Timing& timing)
{
    // Transforms do not apply to non-replaced inline boxes, so there would be nothing to animate.
    if (!m_frame || m_frame->isFrameInline() || m_frame->isInlineNonReplacedBox())
        return;
    StyleTransformDataGroup* target = m_newStyle->transformsFor(nullptr);
    AnimatedValue* start = AnimatedValue::fromTransform(m_oldStyle->transformsFor(nullptr));
    AnimatedValue* end = AnimatedValue::fromTransform(target);
    uint64_t duration;
    int64_t delay;
    taskTimes(kTransform, *end, timing, duration, delay);
    hand(new ActiveTransformAnimationTask(m_element, kTransform, *start, *end, duration, delay, timing.function, target));
}

// Animates a box size between two lengths of the same unit. Calc lengths are resolved first, and
// if the units still differ the start is measured anew from the box in the unit of the end. From
// 50% to 200px on a box now 150px wide, the start becomes 150px.
void TransitionStarter::startSizeLength(uint32_t property, const Timing& timing)
{
    FrameBox* box = frameBox();
    if (!box)
        return;
    bool horizontal = isHorizontalSize(property);
    auto resolve = [&](const Length& length) {
        return horizontal ? box->resolveCalcWidthAgainstContainingBlock(length)
                          : box->resolveCalcHeightAgainstContainingBlock(length);
    };
    Length target = sizeOf(*m_newStyle, property);
    Length from = resolve(sizeOf(*m_oldStyle, property));
    Length to = resolve(target);
    auto usable = [](const Length& length) { return length.isPercent() || length.isFixed(); };
    // Keywords such as auto survive resolving and have no number to interpolate, so they start
    // nothing.
    if (!usable(from) || !usable(to))
        return;
    if (from.type() != to.type()) {
        // The size the box has now, in the new unit.
        bool borderBox = m_oldStyle->boxSizing() == 1;
        // The measured size must mean the same as the CSS property: with border-box sizing it
        // includes padding and border, otherwise it is the content size alone.
        LayoutUnit used = horizontal ? (borderBox ? box->width() : box->contentWidth())
                                     : (borderBox ? box->height() : box->contentHeight());
        if (to.isPercent()) {
            FrameBox* container = containingBlock(box);
            LayoutUnit base = container ? (horizontal ? container->contentWidth() : container->contentHeight()) : LayoutUnit();
            // A missing container or one of zero size would mean a division by zero, so the start
            // becomes 0 percent.
            if (!base.raw()) {
                from = Length(0, Length::Percent);
            } else {
                // Widened to 64 bits before multiplying, since a raw size of 40,000,000 times 64
                // is 2,560,000,000 and exceeds INT32_MAX. The clamp then bounds the quotient to
                // the 32-bit range.
                int64_t quotient = static_cast<int64_t>(used.raw()) * 64 / base.raw();
                quotient = std::min<int64_t>(std::max<int64_t>(quotient, INT32_MIN), INT32_MAX);
                from = Length(static_cast<float>(quotient) / 64, Length::Percent);
            }
        } else {
            from = Length(used.toFloat(), Length::Fixed);
        }
    }
    AnimatedValue* start = AnimatedValue::fromLength(from);
    AnimatedValue* end = AnimatedValue::fromLength(to);
    // The target is passed unresolved, so a calc length of the new style reaches the task in its
    // own form.
    handLength(property, *start, *end, timing, target, 0);
}

void TransitionStarter::startBoxLength(uint32_t property, const Timing& timing)
{
    AnimatedValue* start = nullptr;
    AnimatedValue* end = nullptr;
    // The start and end are null until this call succeeds, so they may be dereferenced only after
    // the check.
    if (!TransitionValues::forBoxLength(property, *m_oldStyle, *m_newStyle, m_element, start, end))
        return;
    Length target;
    lengthOf(*m_newStyle, property, 0, target);
    handLength(property, *start, *end, timing, target, 0);
}

// Both sizes are already plain fixed lengths, so neither a frame nor a conversion is needed, and
// the target equals the end.
void TransitionStarter::startFontSize(const Timing& timing)
{
    Length target(m_newStyle->fontSize().value(), Length::Fixed);
    AnimatedValue* start = AnimatedValue::fromLength(Length(m_oldStyle->fontSize().value(), Length::Fixed));
    AnimatedValue* end = AnimatedValue::fromLength(target);
    handLength(kFontSize, *start, *end, timing, target, 0);
}

void TransitionStarter::startBackgroundPosition(uint32_t property, const Timing& timing)
{
    FrameBox* box = backgroundBox();
    if (!box)
        return;
    const BackgroundData* background = m_newStyle->backgroundData();
    for (uint32_t layer = 0; layer < background->imageCount(); ++layer) {
        AnimatedValue* start = nullptr;
        AnimatedValue* end = nullptr;
        // A layer without usable values is passed over and the rest still start: if layer 1 of
        // three fails, layers 0 and 2 get their tasks.
        if (!TransitionValues::forBackgroundPosition(property, *m_oldStyle, *m_newStyle, *box, m_element, layer, start, end))
            continue;
        Length target;
        lengthOf(*m_newStyle, property, layer, target);
        handLength(property, *start, *end, timing, target, layer);
    }
}

void TransitionStarter::startBackgroundSize(const Timing& timing)
{
    FrameBox* box = backgroundBox();
    if (!box)
        return;
    const BackgroundData* background = m_newStyle->backgroundData();
    for (uint32_t layer = 0; layer < background->imageCount(); ++layer) {
        AnimatedValue* start = nullptr;
        AnimatedValue* end = nullptr;
        if (!TransitionValues::forBackgroundSize(*m_oldStyle, *m_newStyle, *box, m_element, layer, start, end))
            continue;
        // Sizes repeat over the image layers: with three images and two sizes, layer 2 takes size
        // 2 % 2 = 0. Testing the count first avoids a modulo by zero, and a layer without explicit
        // lengths gets a default LengthSize.
        uint32_t count = background->sizeCount();
        LengthSize target = count && background->hasSizeLengths(layer % count) ? background->sizeLengths(layer % count)
                                                                                : LengthSize();
        uint64_t duration;
        int64_t delay;
        // Times are taken inside the loop because each layer has its own end value, so one layer
        // may get the shortened duration while another keeps the listed one.
        taskTimes(kBackgroundSize, *end, timing, duration, delay);
        hand(new ActiveLengthSizeAnimationTask(
            m_element, kBackgroundSize, *start, *end, duration, delay, timing.function, target, layer));
    }
}

} // namespace Quendril
