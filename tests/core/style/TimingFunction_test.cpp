// The cubic curves of the easing keywords and of cubic-bezier(): values on
// and beyond [0, 1], and equality by coefficients.
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Quendril;

namespace {

TEST(TimingFunctionTest, CurvesInsideAndBeyondTheUnitInterval)
{
    struct Case {
        int preset;
        double x;
        double expected;
    };
    const Case cases[] = {
        { 1, 0.5, 0.80241 },
        { 4, 0.5, 0.5 },
        { 2, 2, 2.7241379 },
        { 2, -1, 0 },
        { 0, -0.5, -0.5 },
        { 0, 1.5, 1.5 },
        { 0, 0.3, 0.3 },
        { 0, 0.00005, 0.00005 },
        { 3, 1, 1 },
    };
    for (const Case& c : cases) {
        TimingFunction* curve = createCubicBezier(c.preset);
        EXPECT_NEAR(curve->evaluate(c.x), c.expected, 1e-4) << c.preset << " at " << c.x;
    }
    // Below 0 with a flat start: +0, not -0.
    EXPECT_FALSE(std::signbit(createCubicBezier(2)->evaluate(-1)));
}

TEST(TimingFunctionTest, OvershootingCurvesKeepTheirEndSlopes)
{
    auto* curve = CubicBezierTimingFunction::create(0.5, 2, 0.5, 2);
    EXPECT_GT(curve->evaluate(0.5), 1);
    // The end gradient (2 - 1) / (0.5 - 1) = -2 beyond 1.
    EXPECT_NEAR(curve->evaluate(1.5), 1 - 2 * 0.5, 1e-12);
    EXPECT_NEAR(curve->evaluate(-1), -4, 1e-12);
    // A NaN input ends (no hang) and gives NaN.
    EXPECT_TRUE(std::isnan(curve->evaluate(std::numeric_limits<double>::quiet_NaN())));
}

TEST(TimingFunctionTest, EqualityComparesCoefficients)
{
    EXPECT_TRUE(TimingFunction::equals(CubicBezierTimingFunction::create(0.42, 0, 1, 1), createCubicBezier(2)));
    EXPECT_FALSE(TimingFunction::equals(createCubicBezier(1), createCubicBezier(2)));
    EXPECT_FALSE(TimingFunction::equals(createCubicBezier(0), knownTimingFunction(6)));
    EXPECT_TRUE(TimingFunction::equals(StepsTimingFunction::create(StepsTimingFunction::End, 4),
        StepsTimingFunction::create(StepsTimingFunction::End, 4)));
    double nan = std::numeric_limits<double>::quiet_NaN();
    auto* odd = CubicBezierTimingFunction::create(0.5, nan, 0.5, 1);
    EXPECT_FALSE(TimingFunction::equals(odd, CubicBezierTimingFunction::create(0.5, nan, 0.5, 1)));
    // The keyword keeps its name; the explicit form writes its numbers.
    EXPECT_TRUE(createCubicBezier(1)->toString()->equals("ease"));
    EXPECT_TRUE(CubicBezierTimingFunction::create(0.25, 0.1, 0.25, 1)->toString()->equals("cubic-bezier(0.25, 0.1, 0.25, 1)"));
}

} // namespace
