/*
 * Builds gradients by hand, resolves them against a box and compares the resulting line, radii,
 * angle and stop positions with fixed numbers. The declared gradient holds keywords, angles,
 * lengths and stops; resolveForBox turns these into a ResolvedGradient that depends on the box, so
 * one gradient can be resolved again for another size. Other tests ask the declared gradient
 * itself about equality, visibility, tile caching and font-relative conversion. Objects made with
 * new are left to the collector, which the fixture sets up before a test body runs.
 */
#include "core/style/GradientData.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Quendril;

namespace {

class GradientDataTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Without a position the stop carries an auto Length, which leaves its place on the line to the
// resolver.
GradientStop* stop(uint8_t red, const Length& position = Length(), uint8_t alpha = 255)
{
    GradientStop* made = new GradientStop();
    made->color = Color(red, 0, 0, alpha);
    made->position = position;
    return made;
}

// Percentages are held as fractions: percent(0.5f) is 50%.
Length percent(float fraction)
{
    return Length(fraction, Length::Percent);
}

std::vector<float> positions(const ResolvedGradient& resolved)
{
    std::vector<float> out;
    for (const GradientStop* s : resolved.stops)
        out.push_back(s->position.value());
    return out;
}

} // namespace

TEST_F(GradientDataTest, LinearDirectionsAndEndPoints)
{
    // A non-zero keyword wins over the angle: the first four rows all carry 180 yet expect 90,
    // 270, 0 and 180. Angles run clockwise from 0 pointing up, while y grows downwards.
    struct Case {
        int32_t keywordX;
        int32_t keywordY;
        float angle;
        float width, height;
        float effective;
        float x0, y0, x1, y1;
    } cases[] = {
        { GradientKeywordRight, 0, 180, 100, 50, 90, 0, 0, 100, 0 },
        { GradientKeywordLeft, 0, 180, 100, 50, 270, 100, 0, 0, 0 },
        { 0, GradientKeywordTop, 180, 100, 50, 0, 0, 50, 0, 0 },
        { 0, GradientKeywordBottom, 180, 100, 50, 180, 0, 0, 0, 50 },
        { 0, 0, -90, 100, 50, -90, 100, 0, 0, 0 },
        { 0, 0, 45, 100, 100, 45, 0, 100, 100, 0 },
        { 0, 0, 225, 100, 100, 225, 100, 0, 0, 100 },
    };
    // At 45 degrees on a 100 by 100 box the line is 100 sin 45 + 100 cos 45 = 141.42 long; half of
    // it covers 50 on both axes from the centre, giving (0, 100) to (100, 0). An angle of -90
    // stays -90 and is not turned into 270.
    for (const Case& c : cases) {
        LinearGradientData gradient(c.angle);
        gradient.keywordX = c.keywordX;
        gradient.keywordY = c.keywordY;
        ResolvedGradient* resolved = gradient.resolveForBox(0, 0, c.width, c.height);
        EXPECT_FLOAT_EQ(resolved->angle, c.effective) << c.angle;
        EXPECT_NEAR(resolved->x0, c.x0, 1e-3) << c.angle;
        EXPECT_NEAR(resolved->y0, c.y0, 1e-3) << c.angle;
        EXPECT_NEAR(resolved->x1, c.x1, 1e-3) << c.angle;
        EXPECT_NEAR(resolved->y1, c.y1, 1e-3) << c.angle;
    }
    // A corner keyword pair takes its angle from the box's proportions: for 2 by 1, atan(1/2) =
    // 26.57 degrees towards the top right, and 180 - 26.57 = 153.43 towards the bottom right.
    LinearGradientData corner;
    corner.keywordX = GradientKeywordRight;
    corner.keywordY = GradientKeywordTop;
    EXPECT_NEAR(corner.effectiveAngle(2, 1), 26.57f, 0.01f);
    corner.keywordY = GradientKeywordBottom;
    EXPECT_NEAR(corner.effectiveAngle(2, 1), 153.43f, 0.01f);
    EXPECT_FALSE(corner.axisAlignment(2, 1).axisAligned);
    EXPECT_TRUE(LinearGradientData(270).axisAlignment(5, 5).axisAligned);
}

TEST_F(GradientDataTest, StopPositions)
{
    // Auto stops at the ends become 0 and 1, and runs of auto stops between them are spaced
    // evenly. A stop declared before its predecessor is pulled up to it, so 40%, 20% gives 0.4,
    // 0.4.
    struct Case {
        std::vector<Length> declared;
        std::vector<float> resolved;
    } cases[] = {
        { { Length(), percent(0.5f), Length() }, { 0, 0.5f, 1 } },
        { { percent(0.4f), percent(0.2f) }, { 0.4f, 0.4f } },
        { { Length(), Length(), Length(), Length() }, { 0, 1.0f / 3, 2.0f / 3, 1 } },
        // 50 px along a 100 px line.
        { { Length(), Length(50, Length::Fixed), Length() }, { 0, 0.5f, 1 } },
    };
    for (const Case& c : cases) {
        LinearGradientData gradient(90);
        for (const Length& position : c.declared)
            gradient.stops.push_back(stop(1, position));
        std::vector<float> got = positions(*gradient.resolveForBox(0, 0, 100, 10));
        // Must stop the test on a mismatch, because the loop indexes both vectors with the same
        // counter.
        ASSERT_EQ(got.size(), c.resolved.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.resolved[i], 1e-6) << i;
    }
}

TEST_F(GradientDataTest, StopsBeyondTheLineMoveItsEnds)
{
    LinearGradientData gradient(90);
    // The ends move to 0 - 0.5 * 100 = -50 and 1.5 * 100 = 150, and the stops are rescaled to that
    // longer line, (p + 0.5) / 2, so that they land on 0 and 1.
    gradient.stops = { stop(1, percent(-0.5f)), stop(2, percent(1.5f)) };
    ResolvedGradient* resolved = gradient.resolveForBox(0, 0, 100, 10);
    EXPECT_EQ(positions(*resolved), (std::vector<float> { 0, 1 }));
    EXPECT_FLOAT_EQ(resolved->x0, -50);
    EXPECT_FLOAT_EQ(resolved->x1, 150);

    // Capturing starts after the first resolve, so the single line expected below belongs to the
    // second one. Two stops at the same place leave no span to rescale by; they keep 1.5 and the
    // line keeps its end at 100.
    VexaTest::LogCapture log;
    gradient.stops = { stop(1, percent(1.5f)), stop(2, percent(1.5f)) };
    resolved = gradient.resolveForBox(0, 0, 100, 10);
    EXPECT_EQ(positions(*resolved), (std::vector<float> { 1.5f, 1.5f }));
    EXPECT_FLOAT_EQ(resolved->x1, 100);
    auto lines = log.linesContaining("UNIMPLEMENTED! ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("normalizeAndAddStops("), std::string::npos);
}

TEST_F(GradientDataTest, RadialCentresAndRadii)
{
    // The default ellipse reaches the farthest corner: half the box, 100 by 50, times the square
    // root of 2. It is described as a circle of the larger radius squeezed vertically by a half,
    // so the centre's height of 50 is given as 50 / 0.5 = 100 before squeezing.
    RadialGradientData gradient;
    gradient.stops = { stop(1), stop(2) };
    ResolvedGradient* resolved = gradient.resolveForBox(0, 0, 200, 100);
    EXPECT_FLOAT_EQ(resolved->rx, 141.42136f);
    EXPECT_FLOAT_EQ(resolved->ry, 70.71068f);
    EXPECT_FLOAT_EQ(resolved->r1, resolved->rx);
    EXPECT_FLOAT_EQ(resolved->x0, 100);
    EXPECT_FLOAT_EQ(resolved->y0, 100);
    EXPECT_FLOAT_EQ(resolved->y1, 100);

    // From the centre (30, 50) the sides are 30, 170, 50 and 50 away, so the closest one gives 30.
    // Equal radii need no squeezing and the centre's height stays 50.
    RadialGradientData circle;
    circle.shape = RadialGradientData::Circle;
    circle.extent = RadialGradientData::ClosestSide;
    circle.centreX = Length(30, Length::Fixed);
    circle.centreY = percent(0.5f);
    circle.stops = { stop(1), stop(2) };
    resolved = circle.resolveForBox(0, 0, 200, 100);
    EXPECT_FLOAT_EQ(resolved->rx, 30);
    EXPECT_FLOAT_EQ(resolved->ry, 30);
    EXPECT_FLOAT_EQ(resolved->x0, 30);
    EXPECT_FLOAT_EQ(resolved->y0, 50);

    // With the right keyword the 20px counts from the right edge: 200 - 20 = 180. The negative
    // vertical size is clamped to 0, which empties the gradient although the horizontal size is
    // 10.
    RadialGradientData keyed;
    keyed.setPositionXKeyword(GradientKeywordRight);
    keyed.centreX = Length(20, Length::Fixed);
    keyed.setPositionYKeyword(GradientKeywordTop);
    keyed.sizeX = Length(10, Length::Fixed);
    keyed.sizeY = Length(-5, Length::Fixed);
    resolved = keyed.resolveForBox(0, 0, 200, 100);
    EXPECT_FLOAT_EQ(resolved->x0, 180);
    EXPECT_FLOAT_EQ(resolved->y0, 0);
    EXPECT_FLOAT_EQ(resolved->ry, 0);
    EXPECT_FLOAT_EQ(resolved->r1, 0);

    // A zero-width ellipse stays empty instead of scaling by infinity.
    RadialGradientData flat;
    flat.sizeX = Length(0, Length::Fixed);
    flat.sizeY = Length(10, Length::Fixed);
    resolved = flat.resolveForBox(0, 0, 200, 100);
    EXPECT_FLOAT_EQ(resolved->r1, 0);
    EXPECT_TRUE(std::isfinite(resolved->x0));
}

TEST_F(GradientDataTest, EqualityHashingVisibilityAndTiles)
{
    LinearGradientData a(45);
    LinearGradientData b(45);
    // The two gradients hold separate stop objects, so equality has to compare contents and not
    // pointers. Neither the cacheable flag nor a colour's hslForm takes part in it.
    a.stops = { stop(1), stop(2, percent(1)) };
    b.stops = { stop(1), stop(2, percent(1)) };
    b.cacheable = true;
    EXPECT_TRUE(a.equals(&b));
    b.stops[0]->color.hslForm = 1;
    EXPECT_TRUE(a.equals(&b));
    b.angle = 46;
    EXPECT_FALSE(a.equals(&b));
    RadialGradientData radial;
    EXPECT_FALSE(a.equals(&radial));
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_EQ(radial.asRadial(), &radial);
    EXPECT_EQ(a.asRadial(), nullptr);

    // Resolving twice gives separate objects that must be equal and hash alike, while a box one
    // pixel wider must change both results.
    ResolvedGradient* first = a.resolveForBox(0, 0, 30, 30);
    ResolvedGradient* second = a.resolveForBox(0, 0, 30, 30);
    EXPECT_TRUE(*first == *second);
    EXPECT_EQ(first->hash(), second->hash());
    EXPECT_NE(first->hash(), a.resolveForBox(0, 0, 31, 30)->hash());
    EXPECT_FALSE(*first == *a.resolveForBox(0, 0, 31, 30));

    // Invisible cases: no stops, stops that are all transparent, and opaque stops declared at 0%
    // and auto. A declared position of 50%, or an alpha of 1 at 10%, is enough to be visible.
    LinearGradientData empty;
    EXPECT_FALSE(empty.isVisible());
    LinearGradientData clear;
    clear.stops = { stop(1, Length(), 0), stop(2, Length(), 0) };
    EXPECT_FALSE(clear.isVisible());
    LinearGradientData atZero;
    atZero.stops = { stop(1, percent(0)), stop(2, Length()) };
    EXPECT_FALSE(atZero.isVisible());
    atZero.stops[1]->position = percent(0.5f);
    EXPECT_TRUE(atZero.isVisible());
    radial.stops = { stop(1, Length(), 0), stop(2, percent(0.1f), 1) };
    EXPECT_TRUE(radial.isVisible());

    a.cacheable = true;
    // An axis-aligned gradient may be cached at 10 by 10 without the flag being set here. The 45
    // degree one needs the flag and a size within limits whose edges are included: 256 by 256 and
    // 1920 by 2160 pass, one pixel less or more in width fails.
    EXPECT_TRUE(LinearGradientData(90).canCacheTile(10, 10));
    EXPECT_FALSE(a.canCacheTile(255, 256));
    EXPECT_TRUE(a.canCacheTile(256, 256));
    EXPECT_TRUE(a.canCacheTile(1920, 2160));
    EXPECT_FALSE(a.canCacheTile(1921, 2160));
    a.cacheable = false;
    EXPECT_FALSE(a.canCacheTile(256, 256));
}

TEST_F(GradientDataTest, FontRelativeLengthsConvert)
{
    RadialGradientData gradient;
    gradient.centreX = Length(2, Length::Em);
    gradient.sizeY = Length(10, Length::Vw);
    gradient.stops = { stop(1, Length(1, Length::Em)) };
    FontRelativeConversion conversion;
    // Conversion has to reach the centre, the size and the stops alike: 2em is 20px, 10vw of 500
    // is 50px, and the stop's 1em is 10px.
    conversion.fontSize = Length(10, Length::Fixed);
    conversion.viewportWidth = LayoutUnit::fromInt(500);
    gradient.convertFontRelativeToFixed(conversion);
    EXPECT_EQ(gradient.centreX, Length(20, Length::Fixed));
    EXPECT_EQ(gradient.sizeY, Length(50, Length::Fixed));
    EXPECT_EQ(gradient.stops[0]->position, Length(10, Length::Fixed));
}
