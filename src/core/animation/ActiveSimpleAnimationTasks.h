// The tasks of the properties whose values interpolate directly: opacity
// (a number), visibility (visible or hidden) and the colour properties.
#pragma once

#include "core/animation/ActiveAnimationTask.h"

namespace Quendril {

// opacity. The result is held within 0 to 1: an easing that overshoots
// (cubic-bezier with y beyond 1) reaches full or no opacity, never more.
class ActiveOpacityAnimationTask final : public ActiveAnimationTask {
public:
    using ActiveAnimationTask::ActiveAnimationTask;

    void execute(ComputedStyle*, double easedProgress) override;
    bool taskCanContinue(const ComputedStyle*) const override;
    // Set and clear the element's running-opacity flag.
    void didStart() override;
    void didFinish() override;
};

// visibility: visible whenever one end is visible and the weight lies
// strictly between them; the hidden end shows only at its own end.
class ActiveVisibilityAnimationTask final : public ActiveAnimationTask {
public:
    using ActiveAnimationTask::ActiveAnimationTask;

    void execute(ComputedStyle*, double easedProgress) override;
    bool taskCanContinue(const ComputedStyle*) const override;
};

// color, background-color, text-decoration-color, the four border colours,
// outline-color and caret-color. Each channel interpolates on its own and
// is held within 0 to 255 (an overshooting easing saturates the channel).
class ActiveColorAnimationTask final : public ActiveAnimationTask {
public:
    using ActiveAnimationTask::ActiveAnimationTask;

    void execute(ComputedStyle*, double easedProgress) override;
    bool taskCanContinue(const ComputedStyle*) const override;

    // The channel s (1 - w) + t w held within 0 to 255.
    static uint8_t interpolateChannel(uint8_t from, uint8_t to, double weight);
};

} // namespace Quendril
