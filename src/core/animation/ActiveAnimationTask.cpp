/*
 * Works out where an animation stands at a given clock time and passes the eased result to
 * execute. In step, the clock becomes raw progress, the progress selects a keyframe segment, and
 * the segment's local progress goes through its timing function; a transition skips the segment
 * search. The start time, play state, direction and remaining iterations are set from outside
 * through the setters, and the results depend on them being current before step runs. The last
 * part derives the elapsed time that transition events report from the same state.
 */
#include "core/animation/ActiveAnimationTask.h"

#include "core/animation/AnimatedProperties.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/dom/Element.h"
#include "core/dom/TransitionEvent.h"
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"

#include <cmath>
#include <limits>

namespace Quendril {

uint64_t ActiveAnimationTask::durationFromMilliseconds(double ms)
{
    // Written as a negation so that NaN, which fails every comparison, gives 0 along with zero and
    // negative times.
    if (!(ms > 0))
        return 0;
    // The bound is tested before the cast, because converting a double that does not fit the
    // integer type is undefined. A value of 250.9 becomes 250.
    return ms >= static_cast<double>(kMaxTime) ? kMaxTime : static_cast<uint64_t>(ms);
}

int64_t ActiveAnimationTask::delayFromMilliseconds(double ms)
{
    // NaN would pass both bound tests below and reach the cast, so it is handled first.
    if (std::isnan(ms))
        return 0;
    const double bound = static_cast<double>(kMaxTime);
    if (ms >= bound)
        return static_cast<int64_t>(kMaxTime);
    if (ms <= -bound)
        return -static_cast<int64_t>(kMaxTime);
    return static_cast<int64_t>(ms);
}

// A transition counts as resolved from the start. Only a positive delay is pending; a negative one
// moves the start into the past.
ActiveAnimationTask::ActiveAnimationTask(Element* element, uint32_t property, const AnimatedValue& from,
    const AnimatedValue& to, uint64_t duration, int64_t delay, TimingFunction* timingFunction)
    : m_element(element)
    , m_property(property)
    , m_isResolved(true)
    , m_duration(duration < kMaxTime ? duration : kMaxTime)
    , m_delay(delay)
    , m_remainingDelay(delay)
    , m_hasPendingDelay(delay > 0)
    , m_valueCount(2)
{
    // Copies, so later changes to the caller's values do not reach the task.
    m_values.append(AnimatedValue::copyOf(from));
    m_values.append(AnimatedValue::copyOf(to));
    m_timingFunctions.append(timingFunction ? timingFunction : createCubicBezier(1));
}

// The task starts unresolved, and step writes nothing until its values are marked resolved.
ActiveAnimationTask::ActiveAnimationTask(Element* element, uint32_t property, const GCVector<AnimatedValue*>& values,
    const GCVector<double>& offsets, const GCVector<TimingFunction*>& timingFunctions, uint64_t duration, int64_t delay,
    float iterationCount, int32_t paused, int32_t fillMode)
    : m_element(element)
    , m_property(property)
    , m_isKeyframeAnimation(true)
    , m_duration(duration < kMaxTime ? duration : kMaxTime)
    , m_delay(delay)
    , m_remainingDelay(delay)
    , m_paused(paused)
    , m_fillMode(fillMode)
    , m_iterationCount(iterationCount)
    , m_hasPendingDelay(delay > 0)
    , m_valueCount(static_cast<uint32_t>(values.size()))
{
    for (uint64_t i = 0; i < values.size(); ++i)
        m_values.append(values[i]);
    for (uint64_t i = 0; i < offsets.size(); ++i)
        m_keyframeOffsets.append(offsets[i]);
    for (uint64_t i = 0; i < timingFunctions.size(); ++i)
        m_timingFunctions.append(timingFunctions[i]);
}

ActiveAnimationTask::~ActiveAnimationTask()
{
    m_values.clear();
    m_keyframeOffsets.clear();
    m_timingFunctions.clear();
}

bool ActiveAnimationTask::isAnimatingProperty(uint32_t entry) const
{
    return AnimatedProperties::entryCovers(entry, m_property);
}

// With a finite iteration count, 0.5 iterations remaining stop the progress at 0.5, 1.5 remaining
// let it run to 1, and 0 or less hold it at 0. Transitions and infinite counts end at 1.
void ActiveAnimationTask::setRemainingIterations(float count)
{
    m_remainingIterations = count;
    // A finite count's last iteration holds what is left of it.
    bool infinite = std::fabs(m_iterationCount) > std::numeric_limits<float>::max();
    m_endProgress = !m_isKeyframeAnimation || infinite || !(count < 1) ? 1 : count > 0 ? static_cast<double>(count) : 0;
}

// The checks are ordered: a task without a start time is at 0 even if marked finished, and a
// finished one ignores the clock. For a start of 1000, a remaining delay of 200 and a duration of
// 400, time 1300 gives 100 / 400 = 0.25; before 1200 the result is 0.
double ActiveAnimationTask::rawProgress(uint64_t now) const
{
    if (!m_startTime)
        return 0;
    double end = m_endProgress;
    if (m_isFinished)
        return end;
    double progress;
    if (m_isRunning) {
        // Both terms are bounded (clock times and kMaxTime): no wrap.
        int64_t begin = static_cast<int64_t>(m_startTime) + m_remainingDelay;
        int64_t elapsed = static_cast<int64_t>(now) - begin;
        if (elapsed < 0)
            return 0;
        // The zero duration is tested first, which keeps the division from ever seeing it.
        progress = !m_duration || static_cast<uint64_t>(elapsed) >= m_duration
            ? 1
            : static_cast<double>(elapsed) / static_cast<double>(m_duration);
    } else {
        progress = !m_duration || m_pausedElapsed >= m_duration
            ? 1
            : static_cast<double>(m_pausedElapsed) / static_cast<double>(m_duration);
    }
    return progress < end ? progress : end;
}

AnimatedValue* ActiveAnimationTask::segmentSource() const
{
    return m_segmentIndex < m_valueCount ? m_values[m_segmentIndex] : nullptr;
}

AnimatedValue* ActiveAnimationTask::segmentTarget() const
{
    // Running backward from segment 0, the unsigned index wraps to its largest value, fails the
    // range test and gives null.
    uint32_t index = m_isForward ? m_segmentIndex + 1 : m_segmentIndex - 1;
    return m_segmentIndex < m_valueCount && index < m_valueCount ? m_values[index] : nullptr;
}

// Maps overall progress to the current segment, so m_segmentIndex must already match it. With
// offsets 0, 0.5 and 1, progress 0.6 forward in segment 1 gives 0.1 / 0.5 = 0.2. Backward,
// progress 0.1 is position 0.9 in segment 2 and gives 0.4 / 0.5 = 0.8; local progress falls from 1
// to 0 there, which interpolationWeight turns round.
double ActiveAnimationTask::easedProgress(double& progress) const
{
    uint32_t i = m_segmentIndex;
    if (m_isKeyframeAnimation) {
        const GCVector<double>& o = m_keyframeOffsets;
        double local = progress;
        if (m_isForward && i + 1 < o.size())
            local = (progress - o[i]) / (o[i + 1] - o[i]);
        else if (!m_isForward && i > 0 && i < o.size())
            local = ((1 - progress) - o[i - 1]) / (o[i] - o[i - 1]);
        // Two keyframes at one offset divide by zero: past that offset the
        // segment counts as done, before it as not begun.
        if (std::isnan(local))
            local = progress >= 1 ? 1 : 0;
        // Also brings the infinities of a zero-length segment to 1 or 0. The clamp comes before
        // the timing function, whose own result is not limited here.
        progress = local > 1 ? 1 : local < 0 ? 0 : local;
    }
    // An index past the list uses the last function; with an empty list the progress stays linear.
    TimingFunction* function = i < m_timingFunctions.size() ? m_timingFunctions[i]
        : m_timingFunctions.size()                            ? m_timingFunctions[m_timingFunctions.size() - 1]
                                                              : nullptr;
    return function ? function->evaluate(progress) : progress;
}

uint32_t ActiveAnimationTask::segmentFor(double progress) const
{
    const GCVector<double>& o = m_keyframeOffsets;
    uint32_t count = static_cast<uint32_t>(o.size() < m_valueCount ? o.size() : m_valueCount);
    if (count < 2)
        return 0;
    if (m_isForward) {
        // The last segment that begins at or before the position.
        uint32_t i = 0;
        // The bound keeps i at count - 2 or less, so a target keyframe exists even at progress 1.
        // With offsets 0, 0.5, 0.5 and 1, progress 0.5 gives segment 2, passing over the empty
        // segment 1.
        while (i + 2 < count && o[i + 1] <= progress)
            ++i;
        return i;
    }
    // Backward: the position runs from 1 to 0 and segment i goes from
    // keyframe i down to keyframe i - 1.
    double position = 1 - progress;
    uint32_t i = 1;
    // The strict comparison lets a position exactly on a keyframe belong to the segment that
    // starts there going down: offsets 0, 0.5 and 1 at progress 0.5 give segment 1.
    while (i + 1 < count && o[i] < position)
        ++i;
    return i;
}

void ActiveAnimationTask::step(uint64_t now, ComputedStyle* style)
{
    double progress = rawProgress(now);
    // A transition writes on every step; during its delay the raw progress is 0, so it holds the
    // start value.
    if (!m_isKeyframeAnimation) {
        execute(style, easedProgress(progress));
        return;
    }
    // A keyframe task needs a segment and resolved values.
    if (m_valueCount < 2 || !m_isResolved)
        return;
    // Before the active time (not started with a positive delay, or in the
    // delay) the style keeps its own value unless the fill mode is
    // backwards or both, which shows the first keyframe of the direction.
    bool beforeStart = m_isRunning && !m_isFinished
        && (m_startTime ? static_cast<int64_t>(now) < static_cast<int64_t>(m_startTime) + m_remainingDelay
                        : m_delay > 0);
    // A task not yet stamped with a start time but with a zero or negative delay does not count as
    // before its start, so it shows its first keyframe at once.
    if (beforeStart) {
        if (m_fillMode != 2 && m_fillMode != 3)
            return;
        progress = 0;
    }
    uint32_t index = segmentFor(progress);
    // The direction matters as well as the index: segment 1 runs from keyframe 1 to 2 forward, but
    // from 1 to 0 backward. Both fields are updated before segmentChanged, so an override that
    // asks for the segment's source and target gets the new pair.
    if (index != m_segmentIndex || m_isForward != m_segmentForward) {
        m_segmentIndex = index;
        m_segmentForward = m_isForward;
        segmentChanged();
    }
    execute(style, easedProgress(progress));
}

namespace {

void queueTransitionEvent(ActiveAnimationTask& task, const char* type, bool cancelable, double elapsedMs)
{
    Element* element = task.element();
    if (!element)
        return;
    EventInit init(true, cancelable);
    auto* event = new TransitionEvent(element->executionContext(), String::fromASCII(type), init,
        CSSStyleValuePair::keyKindToString(static_cast<CSSStyleValuePair::KeyKind>(task.property())),
        elapsedMs / 1000.0, String::emptyString);
    element->enqueueEvent(event);
}

// Milliseconds of the transition's active time that have run, between 0 and
// its duration: a negative delay skips its start.
double clampedElapsed(double elapsed, uint64_t duration)
{
    // A delay of -300 with a duration of 1000 gives 300, a delay of -1500 gives 1000, and a
    // positive delay gives 0.
    double limit = static_cast<double>(duration);
    return elapsed <= 0 ? 0 : elapsed > limit ? limit : elapsed;
}

} // namespace

double ActiveAnimationTask::transitionElapsedMilliseconds(uint64_t now) const
{
    if (m_isFinished)
        return static_cast<double>(m_duration);
    if (!m_startTime)
        return clampedElapsed(-static_cast<double>(m_delay), m_duration);
    if (!m_isRunning)
        return clampedElapsed(static_cast<double>(m_pausedElapsed) - static_cast<double>(m_remainingDelay), m_duration);
    // Computed in doubles, so a time before the begin goes negative and is clamped to 0 instead of
    // wrapping. A start of 1000, a remaining delay of 200 and a time of 1500 give 300, reported as
    // 0.3 seconds.
    double begin = static_cast<double>(m_startTime) + static_cast<double>(m_remainingDelay);
    return clampedElapsed(static_cast<double>(now) - begin, m_duration);
}

void ActiveAnimationTask::fireTransitionStart()
{
    queueTransitionEvent(*this, "transitionstart", false, clampedElapsed(-static_cast<double>(m_delay), m_duration));
}

void ActiveAnimationTask::fireTransitionEnd()
{
    queueTransitionEvent(*this, "transitionend", true, static_cast<double>(m_duration));
}

// Reads the task's current state, so it must run before the task is marked finished; afterwards
// the full duration would be reported.
void ActiveAnimationTask::fireTransitionCancel(uint64_t now)
{
    queueTransitionEvent(*this, "transitioncancel", false, transitionElapsedMilliseconds(now));
}

} // namespace Quendril
