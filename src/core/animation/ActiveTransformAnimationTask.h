// The task of the transform property. When the two lists of a segment have
// the same functions in the same order it interpolates function by
// function (an empty list counts as the other list at its identity values:
// none to rotate(90deg) passes through rotate(45deg)); otherwise it
// decomposes both lists' 2D matrices, interpolates translation, scale,
// angle and the remaining matrix, and writes one matrix back.
// Translations are taken to pixels against the element's own box first.
#pragma once

#include "core/animation/ActiveAnimationTask.h"

class SkMatrix;

namespace Quendril {

struct StyleTransformDataGroup;

// A 2D matrix taken apart: translation, scales, rotation in degrees and
// the remaining 2x2 part.
struct DecomposedTransform2D {
    float translateX { 0 };
    float translateY { 0 };
    float scaleX { 1 };
    float scaleY { 1 };
    float angle { 0 };
    float m11 { 1 };
    float m12 { 0 };
    float m21 { 0 };
    float m22 { 1 };

    static DecomposedTransform2D decompose(const SkMatrix&);
    // Turns the pair so that interpolation takes the short way round and a
    // flip in x and y is a turn of 180 degrees.
    static void alignAngles(DecomposedTransform2D& from, DecomposedTransform2D& to);
    SkMatrix recompose() const;
    static DecomposedTransform2D interpolate(const DecomposedTransform2D& from, const DecomposedTransform2D& to, double w);
};

class ActiveTransformAnimationTask final : public ActiveAnimationTask {
public:
    // A transition; target is the new style's list (null for none).
    ActiveTransformAnimationTask(Element*, uint32_t property, const AnimatedValue& from, const AnimatedValue& to,
        uint64_t duration, int64_t delay, TimingFunction*, StyleTransformDataGroup* target);
    ActiveTransformAnimationTask(Element*, uint32_t property, const GCVector<AnimatedValue*>& values,
        const GCVector<double>& offsets, const GCVector<TimingFunction*>& timingFunctions, uint64_t duration,
        int64_t delay, float iterationCount, int32_t paused, int32_t fillMode);

    void execute(ComputedStyle*, double easedProgress) override;
    bool taskCanContinue(const ComputedStyle*) const override;
    // Set and clear the element's running-transform flag.
    void didStart() override;
    void didFinish() override;
    void resolveUnresolvedAnimatedValues() override;
    void segmentChanged() override { prepareSegment(); }

    bool interpolatesAsMatrix() const { return m_interpolateAsMatrix; }

    // A new list of the functions of list at their identity values.
    static StyleTransformDataGroup* withZeroValues(const StyleTransformDataGroup*);
    // Two lists that cannot be interpolated function by function.
    static bool listsMismatch(const StyleTransformDataGroup*, const StyleTransformDataGroup*);
    // Function-wise equality (matrix numbers, translate lengths, scale,
    // skew and rotate numbers).
    static bool listsEqual(const StyleTransformDataGroup*, const StyleTransformDataGroup*);

private:
    // Whether the element's frame takes transforms (inline boxes do not).
    bool frameCanBeTransformed() const;
    // Each value's list copied with its translations in px of the box.
    void resolveTranslateLengths();
    void prepareSegment();

    bool m_interpolateAsMatrix { false };
    StyleTransformDataGroup* m_targetTransform { nullptr };
    DecomposedTransform2D m_fromDecomposition;
    DecomposedTransform2D m_toDecomposition;
    StyleTransformDataGroup* m_fromList { nullptr };
    StyleTransformDataGroup* m_toList { nullptr };
};

} // namespace Quendril
