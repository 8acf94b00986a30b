// One running animation of one CSS property on one element: a transition
// (two values, start and end) or a keyframe animation (one value per
// keyframe, moved through segment by segment). The controller keeps tasks;
// the frame tick stamps their start; every style pass of the element calls
// step, which turns the clock into an eased progress and lets the
// subclass's execute write the interpolated value into the element's new
// computed style, where layout and painting read it.
//
// Times are milliseconds of the view's animation clock. startTime 0 means
// "not started": the frame tick after the rendering that created the task
// stamps it.
//
// Progress of a step (raw, 0 to 1): 0 before the start or during the
// delay; (now - startTime - remainingDelay) / duration while running
// (a negative delay starts partway through; a zero duration gives 1);
// frozen at pausedElapsed / duration while paused; 1 once isFinished
// (a fractional last iteration stops at its fraction). The
// eased progress x is the segment's timing function at the segment's
// local progress; a value interpolates from the segment's source s to its
// target t as s (1 - w) + t w with w = x running forward and 1 - x in
// reverse.
#pragma once

#include "core/animation/AnimatedValue.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class ComputedStyle;
class Element;
class TimingFunction;

class ActiveAnimationTask : public Collected {
public:
    // Durations and delays beyond about 35,000 years are held at that: the
    // clock arithmetic stays exact and never wraps.
    static constexpr uint64_t kMaxTime = uint64_t(1) << 50;
    // Milliseconds from a CSS time (rounded toward zero, NaN as 0, held
    // within the bounds above; durations are never negative).
    static uint64_t durationFromMilliseconds(double);
    static int64_t delayFromMilliseconds(double);

    // A transition: fresh copies of the two values, one timing function.
    ActiveAnimationTask(Element*, uint32_t property, const AnimatedValue& from, const AnimatedValue& to,
        uint64_t duration, int64_t delay, TimingFunction*);
    // A keyframe animation: the value pointers are shared; offsets (0 to 1)
    // and timing functions (one per segment) are copied. paused is the
    // declared play state (0 running, 1 paused); fillMode 0 none,
    // 1 forwards, 2 backwards, 3 both.
    ActiveAnimationTask(Element*, uint32_t property, const GCVector<AnimatedValue*>& values,
        const GCVector<double>& offsets, const GCVector<TimingFunction*>& timingFunctions, uint64_t duration,
        int64_t delay, float iterationCount, int32_t paused, int32_t fillMode);
    virtual ~ActiveAnimationTask();

    ActiveAnimationTask(const ActiveAnimationTask&) = delete;
    ActiveAnimationTask& operator=(const ActiveAnimationTask&) = delete;

    // ---- What each property class provides ----------------------------------------
    // Writes the value at eased progress x into the style.
    virtual void execute(ComputedStyle*, double /*easedProgress*/) { }
    // Whether a running transition may go on under a new style: its end
    // value is still the new style's value.
    virtual bool taskCanContinue(const ComputedStyle*) const { return false; }
    // When the controller takes the task, and when it lets it go.
    virtual void didStart() { }
    virtual void didFinish() { }
    // Whether a transition-property entry covers this task: its own
    // property, or a shorthand that sets it (all is the caller's to test).
    virtual bool isAnimatingProperty(uint32_t entry) const;
    // Keyframe tasks whose values need the laid-out frame (relative lengths,
    // translations) convert them once layout has run.
    virtual void resolveUnresolvedAnimatedValues() { m_isResolved = true; }
    virtual void segmentChanged() { }
    // The background layer a task writes; 0 for other properties.
    virtual uint64_t layerIndex() const { return 0; }

    // ---- The clock -----------------------------------------------------------------------
    // One tick: progress at now, eased, executed into style. A keyframe
    // task takes the segment that holds the progress in its direction;
    // before its active time it writes nothing, or the first keyframe of
    // its direction when it fills backwards. The controller moves it from
    // iteration to iteration.
    void step(uint64_t now, ComputedStyle*);
    // The segment holding the raw progress in the task's direction.
    uint32_t segmentFor(double progress) const;
    // The raw progress at now, 0 to 1; never past endProgress.
    double rawProgress(uint64_t now) const;
    // Where the current iteration stops: the fraction a fractional
    // iteration count leaves for the last iteration (0 for a count of 0),
    // else 1.
    double endProgress() const { return m_endProgress; }
    // The eased progress of the current segment; progress is rewritten to
    // the segment's local progress (keyframe tasks).
    double easedProgress(double& progress) const;
    // The weight of the segment target at eased progress x.
    double interpolationWeight(double x) const { return m_isForward ? x : 1 - x; }
    AnimatedValue* segmentSource() const;
    AnimatedValue* segmentTarget() const;

    // ---- Transition events (queued on the element, never dispatched here) --------------
    // Their elapsedTime is the active time run, in seconds: the part a
    // negative delay skips for the start, the duration for the end, and the
    // time run until `now` for a cancel.
    void fireTransitionStart();
    void fireTransitionEnd();
    void fireTransitionCancel(uint64_t now);
    double transitionElapsedMilliseconds(uint64_t now) const;

    // ---- State -------------------------------------------------------------------------
    Element* element() const { return m_element; }
    uint32_t property() const { return m_property; }
    bool isKeyframeAnimation() const { return m_isKeyframeAnimation; }
    bool isResolved() const { return m_isResolved; }
    void setResolved(bool resolved) { m_isResolved = resolved; }

    uint64_t startTime() const { return m_startTime; }
    void setStartTime(uint64_t time) { m_startTime = time; }
    uint64_t duration() const { return m_duration; }
    int64_t delay() const { return m_delay; }
    int64_t remainingDelay() const { return m_remainingDelay; }
    void setRemainingDelay(int64_t delay) { m_remainingDelay = delay; }
    bool hasPendingDelay() const { return m_hasPendingDelay; }
    void setHasPendingDelay(bool pending) { m_hasPendingDelay = pending; }

    // The play state as the frame tick keeps it: 1 while paused.
    int32_t paused() const { return m_paused; }
    void setPaused(int32_t paused) { m_paused = paused; }
    uint64_t pausedElapsed() const { return m_pausedElapsed; }
    void setPausedElapsed(uint64_t elapsed) { m_pausedElapsed = elapsed; }
    bool isRunning() const { return m_isRunning; }
    void setRunning(bool running) { m_isRunning = running; }
    bool isFinished() const { return m_isFinished; }
    void setFinished(bool finished) { m_isFinished = finished; }

    int32_t fillMode() const { return m_fillMode; }
    float iterationCount() const { return m_iterationCount; }
    float remainingIterations() const { return m_remainingIterations; }
    // Also sets endProgress.
    void setRemainingIterations(float count);
    bool isForward() const { return m_isForward; }
    void setForward(bool forward) { m_isForward = forward; }
    bool fromStyle() const { return m_fromStyle; }
    void setFromStyle(bool fromStyle) { m_fromStyle = fromStyle; }

    uint32_t segmentIndex() const { return m_segmentIndex; }
    void setSegmentIndex(uint32_t index) { m_segmentIndex = index; }
    uint32_t valueCount() const { return m_valueCount; }
    AnimatedValue* valueAt(uint32_t index) const { return m_values[index]; }
    // For a transition: the start and the end value.
    AnimatedValue* startValue() const { return m_values[0]; }
    AnimatedValue* endValue() const { return m_values[m_valueCount - 1]; }
    const GCVector<double>& keyframeOffsets() const { return m_keyframeOffsets; }
    TimingFunction* timingFunctionAt(uint32_t index) const { return m_timingFunctions[index]; }

protected:
    // Prepares a values vector the subclass may rewrite in place.
    GCVector<AnimatedValue*>& values() { return m_values; }

private:
    Element* m_element;
    uint32_t m_property;
    bool m_isResolved { false };
    bool m_isKeyframeAnimation { false };
    uint64_t m_startTime { 0 };
    uint64_t m_duration { 0 };
    int64_t m_delay { 0 };
    int64_t m_remainingDelay { 0 };
    int32_t m_paused { 0 };
    int32_t m_fillMode { 0 };
    uint64_t m_pausedElapsed { 0 };
    float m_iterationCount { 0 };
    float m_remainingIterations { 0 };
    double m_endProgress { 1 };
    bool m_hasPendingDelay { false };
    bool m_isForward { true };
    bool m_isRunning { true };
    bool m_fromStyle { true };
    bool m_isFinished { false };
    uint32_t m_segmentIndex { 0 };
    // The direction the current segment was prepared for.
    bool m_segmentForward { true };
    uint32_t m_valueCount { 0 };
    GCVector<AnimatedValue*> m_values;
    GCVector<double> m_keyframeOffsets;
    GCVector<TimingFunction*> m_timingFunctions;

    // The controller's bookkeeping: the list of its transitions in the
    // order they were added, and the chain of one element's transitions.
    friend class AnimationController;
    ActiveAnimationTask* m_previousTransition { nullptr };
    ActiveAnimationTask* m_nextTransition { nullptr };
    ActiveAnimationTask* m_nextOfElement { nullptr };
    bool m_inController { false };
};

} // namespace Quendril
