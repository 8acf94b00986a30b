// Which CSS transitions start when an element's computed style changes, and
// building each one. One starter is made on the stack per style change of
// an element that had a style before, when neither style has display none
// and the new style lists transitions; ComputedStyle::compare has marked
// the changed properties.
//
// The new style's transition list is walked in order. Each entry with a
// duration above 0 names a longhand, a shorthand (which starts every
// animated longhand it sets: margin starts all four margins, border the
// four widths and colours) or all. A longhand starts when its value
// changed and no transition of it runs on the element: the start value is
// what the old style shows (an interrupted transition's value on screen),
// the end value the new style's, brought to units that interpolate with
// the element's frame as reference. A property that cannot be transitioned
// between the two values (auto, a unit pair without a common base, an
// inline box's vertical margin, ...) starts nothing and reports nothing.
//
// A transition that the same style change cancelled and whose start value
// the new end value equals is reversed: the new one runs for the cancelled
// one's duration times the progress it had made.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ActiveAnimationTask;
class AnimatedValue;
class AnimationController;
class ComputedStyle;
class Element;
class Frame;
class FrameBox;
class Length;
class TimingFunction;

class TransitionStarter {
public:
    // A transition the style change cancelled: its property, its raw
    // progress (0 to 1) and the task, for the reversal rule.
    struct Cancelled {
        uint32_t property;
        double progress;
        ActiveAnimationTask* task;
    };

    TransitionStarter(Element*, const ComputedStyle* oldStyle, Frame*, ComputedStyle* newStyle, const uint8_t* changed,
        AnimationController*, const Cancelled* cancelled = nullptr, size_t cancelledCount = 0);

    // The pass over the new style's transition list; true when at least
    // one transition started.
    bool start();
    // One entry of the list; entries that animate nothing do nothing.
    void startTransitionForProperty(uint32_t entry, TimingFunction*, double durationMs, double delayMs);
    // Every property of the all list, in its order.
    void startTransitionsForAll(TimingFunction*, double durationMs, double delayMs);
    // No transition of the property runs on the element.
    bool canStartTransition(uint32_t property) const;

    bool started() const { return m_started; }

    // The properties all stands for, in the order they start.
    static const uint32_t* allProperties(size_t& count);

private:
    struct Timing {
        TimingFunction* function;
        double durationMs;
        double delayMs;
    };

    void startLonghand(uint32_t property, const Timing&);
    void startOpacity(const Timing&);
    void startVisibility(const Timing&);
    void startColor(uint32_t property, const Timing&);
    void startTransform(const Timing&);
    void startSizeLength(uint32_t property, const Timing&);
    void startBoxLength(uint32_t property, const Timing&);
    void startFontSize(const Timing&);
    void startBackgroundPosition(uint32_t property, const Timing&);
    void startBackgroundSize(const Timing&);

    // The duration and delay of a new task, shortened for a reversal of a
    // cancelled one.
    void taskTimes(uint32_t property, const AnimatedValue& end, const Timing&, uint64_t& duration, int64_t& delay) const;
    void hand(ActiveAnimationTask*);
    // A length task from start to end (target: the new style's value).
    void handLength(uint32_t property, const AnimatedValue& start, const AnimatedValue& end, const Timing&,
        const Length& target, uint64_t layer);
    FrameBox* frameBox() const;
    // The element's box when its background layers can transition.
    FrameBox* backgroundBox() const;

    Element* m_element;
    const ComputedStyle* m_oldStyle;
    Frame* m_frame;
    ComputedStyle* m_newStyle;
    const uint8_t* m_changed;
    AnimationController* m_controller;
    const Cancelled* m_cancelled;
    size_t m_cancelledCount;
    bool m_started { false };
};

} // namespace Quendril
