// The running tasks on their own: the clock-to-progress rules, keyframe
// segments forward and in reverse, and the interpolation of channels,
// lengths and decomposed transforms.
#include "core/animation/ActiveLengthAnimationTask.h"
#include "core/animation/ActiveSimpleAnimationTasks.h"
#include "core/animation/ActiveTransformAnimationTask.h"
#include "core/animation/AnimatedProperties.h"
#include "core/animation/AnimatedValue.h"
#include "core/style/ComputedStyle.h"
#include "core/style/TimingFunction.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Quendril;

namespace {

constexpr uint32_t kOpacity = AnimatedProperties::kOpacity;

// An opacity keyframe task over the values at the offsets, linear in each
// segment, started at 1000 for 1000 ms.
ActiveAnimationTask* keyframeOpacity(std::initializer_list<float> values, std::initializer_list<double> offsets)
{
    GCVector<AnimatedValue*> keyframes;
    GCVector<double> at;
    GCVector<TimingFunction*> timing;
    for (float value : values) {
        keyframes.append(AnimatedValue::fromNumber(value));
        timing.append(createCubicBezier(0));
    }
    for (double offset : offsets)
        at.append(offset);
    auto* task = new ActiveOpacityAnimationTask(nullptr, kOpacity, keyframes, at, timing, 1000, 0, 1, 0, 0);
    task->setResolved(true);
    task->setStartTime(1000);
    return task;
}

float opacityAfterStep(ActiveAnimationTask* task, uint64_t now)
{
    ComputedStyle* style = new ComputedStyle;
    task->step(now, style);
    return AnimatedProperties::opacityOf(*style);
}

TEST(AnimationTasksTest, KeyframeSegmentsForward)
{
    ActiveAnimationTask* task = keyframeOpacity({ 0, 1, 0.5f }, { 0, 0.2, 1 });
    // Raw 0.1 is halfway through the first segment.
    EXPECT_NEAR(opacityAfterStep(task, 1100), 0.5, 1e-4);
    EXPECT_EQ(task->segmentIndex(), 0u);
    // Its end is the start of the next segment.
    EXPECT_NEAR(opacityAfterStep(task, 1200), 1, 1e-4);
    EXPECT_EQ(task->segmentIndex(), 1u);
    EXPECT_NEAR(opacityAfterStep(task, 1600), 0.75, 1e-4);
    // The last segment's end is the end of the iteration; the controller,
    // not the step, moves the task to its next iteration.
    EXPECT_NEAR(opacityAfterStep(task, 2000), 0.5, 1e-4);
    EXPECT_EQ(task->startTime(), 1000u);
    EXPECT_EQ(task->segmentIndex(), 1u);

    // A step that skips segments lands in the one holding the progress.
    ActiveAnimationTask* jumping = keyframeOpacity({ 0, 1, 0.5f, 0 }, { 0, 0.2, 0.4, 1 });
    EXPECT_NEAR(opacityAfterStep(jumping, 1100), 0.5, 1e-4);
    EXPECT_NEAR(opacityAfterStep(jumping, 1700), 0.25, 1e-4);
    EXPECT_EQ(jumping->segmentIndex(), 2u);
}

TEST(AnimationTasksTest, KeyframeSegmentsInReverse)
{
    ActiveAnimationTask* task = keyframeOpacity({ 0, 1, 0.5f }, { 0, 0.2, 1 });
    task->setForward(false);
    task->setSegmentIndex(2);
    // The first frame shows the last keyframe.
    EXPECT_NEAR(opacityAfterStep(task, 1000), 0.5, 1e-4);
    EXPECT_NEAR(opacityAfterStep(task, 1400), 0.75, 1e-4);
    EXPECT_NEAR(opacityAfterStep(task, 1800), 1, 1e-4);
    EXPECT_EQ(task->segmentIndex(), 1u);
}

TEST(AnimationTasksTest, ProgressFromTheClock)
{
    AnimatedValue* from = AnimatedValue::fromNumber(0);
    AnimatedValue* to = AnimatedValue::fromNumber(1);
    struct Case {
        uint64_t duration;
        int64_t delay;
        uint64_t start;
        uint64_t now;
        double expected;
    };
    const uint64_t max = ActiveAnimationTask::kMaxTime;
    const Case cases[] = {
        { 1000, 0, 0, 5000, 0 },         // not started
        { 1000, 500, 1000, 1499, 0 },    // in its delay
        { 1000, 500, 1000, 2000, 0.5 },
        { 1000, -250, 1000, 1000, 0.25 }, // a negative delay starts partway
        { 0, 0, 1000, 1000, 1 },         // no duration: done at once
        { max, 0, 1000, 1000 + 1000, 1000.0 / static_cast<double>(max) },
        { 1000, -static_cast<int64_t>(max), 1000, 1001, 1 },
    };
    for (const Case& c : cases) {
        ActiveOpacityAnimationTask task(nullptr, kOpacity, *from, *to, c.duration, c.delay, createCubicBezier(0));
        task.setStartTime(c.start);
        EXPECT_NEAR(task.rawProgress(c.now), c.expected, 1e-12) << c.duration << " " << c.delay << " " << c.now;
    }
    ActiveOpacityAnimationTask paused(nullptr, kOpacity, *from, *to, 400, 0, createCubicBezier(0));
    paused.setStartTime(1000);
    paused.setRunning(false);
    paused.setPausedElapsed(100);
    EXPECT_DOUBLE_EQ(paused.rawProgress(99999), 0.25);
    paused.setPausedElapsed(100000);
    EXPECT_DOUBLE_EQ(paused.rawProgress(99999), 1);

    // CSS times become bounded whole milliseconds.
    EXPECT_EQ(ActiveAnimationTask::durationFromMilliseconds(100.7), 100u);
    EXPECT_EQ(ActiveAnimationTask::durationFromMilliseconds(-5), 0u);
    EXPECT_EQ(ActiveAnimationTask::durationFromMilliseconds(1e303), max);
    EXPECT_EQ(ActiveAnimationTask::durationFromMilliseconds(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(ActiveAnimationTask::delayFromMilliseconds(-250.7), -250);
    EXPECT_EQ(ActiveAnimationTask::delayFromMilliseconds(-1e12 * 1e6), -static_cast<int64_t>(max));
}

TEST(AnimationTasksTest, ChannelsAndLengthsInterpolate)
{
    // An overshooting easing saturates a channel (250 to 255 at 1.5 is 255,
    // not the low byte of 257).
    EXPECT_EQ(ActiveColorAnimationTask::interpolateChannel(250, 255, 1.5), 255);
    EXPECT_EQ(ActiveColorAnimationTask::interpolateChannel(10, 200, -0.5), 0);
    EXPECT_EQ(ActiveColorAnimationTask::interpolateChannel(255, 0, 0.5), 127);

    struct Case {
        Length from;
        Length to;
        double weight;
        Length expected;
    };
    const Case cases[] = {
        { Length(0, Length::Fixed), Length(0.5f, Length::Percent), 0.5, Length(0.25f, Length::Percent) },
        { Length(10, Length::Fixed), Length(30, Length::Fixed), 0.25, Length(15, Length::Fixed) },
        { Length(), Length(100, Length::Fixed), 0.49, Length() },
        { Length(), Length(100, Length::Fixed), 0.5, Length(100, Length::Fixed) },
        { Length(200, Length::Fixed), Length(100, Length::Fixed), 0.25, Length(175, Length::Fixed) },
    };
    for (const Case& c : cases) {
        Length result = ActiveLengthAnimationTask::interpolate(c.from, c.to, c.weight);
        EXPECT_TRUE(result.equals(c.expected)) << c.weight << " gave " << result.value() << " of type " << result.type();
    }
}

TEST(AnimationTasksTest, DecomposedMatricesTakeTheShortWay)
{
    auto rotation = [](float degrees) {
        SkMatrix matrix;
        matrix.preRotate(degrees);
        return matrix;
    };
    DecomposedTransform2D from = DecomposedTransform2D::decompose(rotation(170));
    DecomposedTransform2D to = DecomposedTransform2D::decompose(rotation(-170));
    EXPECT_NEAR(from.angle, 170, 1e-3);
    EXPECT_NEAR(to.angle, -170, 1e-3);
    DecomposedTransform2D::alignAngles(from, to);
    EXPECT_NEAR(from.angle, -190, 1e-3);
    DecomposedTransform2D half = DecomposedTransform2D::interpolate(from, to, 0.5);
    EXPECT_NEAR(half.angle, -180, 1e-3);
    SkMatrix matrix = half.recompose();
    EXPECT_NEAR(matrix.getScaleX(), -1, 1e-5);
    EXPECT_NEAR(matrix.getSkewY(), 0, 1e-5);

    // A flip in x to a flip in y turns through 180 degrees.
    DecomposedTransform2D flipX = DecomposedTransform2D::decompose(SkMatrix::MakeScale(-1, 1));
    DecomposedTransform2D flipY = DecomposedTransform2D::decompose(SkMatrix::MakeScale(1, -1));
    EXPECT_EQ(flipX.scaleX, -1);
    EXPECT_EQ(flipY.scaleY, -1);
    DecomposedTransform2D::alignAngles(flipX, flipY);
    EXPECT_EQ(flipX.scaleX, 1);
    EXPECT_EQ(flipX.scaleY, -1);
    EXPECT_NEAR(flipX.angle, -180, 1e-3);

    // Any matrix comes back from its parts.
    SkMatrix skewed = SkMatrix::MakeAll(1.5f, 0.3f, 12, -0.4f, 0.8f, -7, 0, 0, 1);
    SkMatrix again = DecomposedTransform2D::decompose(skewed).recompose();
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(again.get(i), skewed.get(i), 1e-4) << i;
}

} // namespace
