// The tasks of properties whose values are lengths: one Length per task
// (box sides, offsets, sizes, border widths, background positions, the SVG
// geometry lengths, font-size), and background-size, a pair of lengths.
// Both remember the background layer they write.
//
// Transition values arrive resolved (px, or percentages on both sides).
// Keyframe values may be relative: a keyframe length task converts them to
// px once layout has made the boxes (resolveUnresolvedAnimatedValues),
// against the percentage base its property defines.
#pragma once

#include "core/animation/ActiveAnimationTask.h"
#include "core/style/Length.h"

namespace Quendril {

class ActiveLengthAnimationTask final : public ActiveAnimationTask {
public:
    // A transition to target (the new style's value, which retargeting
    // compares) on a background layer (0 for other properties).
    ActiveLengthAnimationTask(Element*, uint32_t property, const AnimatedValue& from, const AnimatedValue& to,
        uint64_t duration, int64_t delay, TimingFunction*, const Length& target, uint64_t layer);
    ActiveLengthAnimationTask(Element*, uint32_t property, const GCVector<AnimatedValue*>& values,
        const GCVector<double>& offsets, const GCVector<TimingFunction*>& timingFunctions, uint64_t duration,
        int64_t delay, float iterationCount, int32_t paused, int32_t fillMode, uint64_t layer);

    void execute(ComputedStyle*, double easedProgress) override;
    bool taskCanContinue(const ComputedStyle*) const override;
    void resolveUnresolvedAnimatedValues() override;
    uint64_t layerIndex() const override { return m_layerIndex; }

    const Length& targetLength() const { return m_targetLength; }

    // The length at weight w between two lengths: auto switches halfway;
    // percentages (and zero lengths) stay percentages; anything else is px.
    static Length interpolate(const Length& from, const Length& to, double w);

private:
    Length m_targetLength;
    uint64_t m_layerIndex;
};

class ActiveLengthSizeAnimationTask final : public ActiveAnimationTask {
public:
    ActiveLengthSizeAnimationTask(Element*, uint32_t property, const AnimatedValue& from, const AnimatedValue& to,
        uint64_t duration, int64_t delay, TimingFunction*, const LengthSize& target, uint64_t layer);
    ActiveLengthSizeAnimationTask(Element*, uint32_t property, const GCVector<AnimatedValue*>& values,
        const GCVector<double>& offsets, const GCVector<TimingFunction*>& timingFunctions, uint64_t duration,
        int64_t delay, float iterationCount, int32_t paused, int32_t fillMode, uint64_t layer);

    void execute(ComputedStyle*, double easedProgress) override;
    bool taskCanContinue(const ComputedStyle*) const override;
    uint64_t layerIndex() const override { return m_layerIndex; }

private:
    LengthSize m_targetSize;
    uint64_t m_layerIndex;
};

} // namespace Quendril
