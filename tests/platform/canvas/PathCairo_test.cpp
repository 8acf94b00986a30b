#include "platform/canvas/PathCairo.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Quendril;

namespace {

class PathCairoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::initializeCollectorForTests();
        path = static_cast<PathCairo*>(Path::create());
    }
    // The segments as cairo stores them: a letter per element.
    std::string shape() const
    {
        cairo_path_t* copy = path->copyCairoPath();
        std::string text;
        for (int i = 0; i < copy->num_data; i += copy->data[i].header.length)
            text += "MLCZ"[copy->data[i].header.type];
        cairo_path_destroy(copy);
        return text;
    }

    PathCairo* path { nullptr };
};

void expectRect(const FloatRect& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}

TEST_F(PathCairoTest, NewPathIsEmptyAndNeedsAMove)
{
    EXPECT_TRUE(path->isEmpty());
    EXPECT_TRUE(path->needsMoveTo());
    expectRect(path->boundingRect(), 0, 0, 0, 0);
    float x = 1, y = 1;
    path->currentPoint(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    path->lineTo(3, 4);
    EXPECT_FALSE(path->needsMoveTo());
    EXPECT_FALSE(path->isEmpty());
}

TEST_F(PathCairoTest, BoundsAreCachedUntilTheGeometryChanges)
{
    PathStrokeStyle style { 1, 10, 0, 2 };
    path->moveTo(0, 0);
    path->lineTo(10, 0);
    expectRect(path->strokeBoundingRect(&style), 0, -1, 10, 2);
    FloatRect fill = path->boundingRect();
    // Closing changes neither cache.
    path->closePath();
    expectRect(path->strokeBoundingRect(&style), 0, -1, 10, 2);
    expectRect(path->boundingRect(), fill.x, fill.y, fill.width, fill.height);
    PathStrokeStyle hairline { 0, 10, 0, 2 };
    // No width: the fill extents, empty for a line.
    expectRect(path->strokeBoundingRect(&hairline), 0, 0, 0, 0);
    path->rect(0, 0, 10, 10);
    expectRect(path->boundingRect(), 0, 0, 10, 10);
}

TEST_F(PathCairoTest, FillRuleOfTheHitTest)
{
    path->rect(0, 0, 10, 10);
    path->rect(2, 2, 6, 6);
    EXPECT_FALSE(path->isPointInPath(5, 5, 1));
    EXPECT_TRUE(path->isPointInPath(5, 5, 0));
    EXPECT_TRUE(path->isPointInPath(1, 1, 1));
    PathStrokeStyle style { 1, 10, 0, 2 };
    EXPECT_TRUE(path->isPointInStroke(&style, 10.5f, 5));
    EXPECT_FALSE(path->isPointInStroke(&style, 5, 5));
}

TEST_F(PathCairoTest, ArcsOfMoreThanATurn)
{
    struct Case {
        float start, end;
        bool anticlockwise;
        size_t subpaths;
    } cases[] = {
        // A full circle, then a separate sub-path whose current point is on
        // the circle at the end angle.
        { 0, 7, false, 2 },
        { 0, -7, true, 2 },
        // Against the direction: cairo's own arc.
        { 0, -7, false, 1 },
        { 0, 1, false, 1 },
    };
    for (const Case& c : cases) {
        path->clear();
        path->arc(c.anticlockwise, 0, 0, 10, c.start, c.end);
        std::string segments = shape();
        EXPECT_EQ(std::count(segments.begin(), segments.end(), 'M'), static_cast<long>(c.subpaths))
            << segments;
        // No line joins the circle to the end point.
        EXPECT_EQ(segments.find("CL"), std::string::npos) << segments;
        float x, y;
        path->currentPoint(&x, &y);
        EXPECT_NEAR(x, 10 * std::cos(c.end), 1e-3);
        EXPECT_NEAR(y, 10 * std::sin(c.end), 1e-3);
    }
}

TEST_F(PathCairoTest, ArcToDegenerateAndTangentCases)
{
    float x, y;
    // P0, P1, P2 on a line with P1 between: a line to P1.
    path->moveTo(0, 0);
    path->arcTo(5, 0, 10, 0, 2);
    path->currentPoint(&x, &y);
    EXPECT_EQ(shape(), "ML");
    EXPECT_FLOAT_EQ(x, 5);
    // Both legs the same way: a line 65535 beyond P0, away from P1.
    path->clear();
    path->moveTo(10, 0);
    path->arcTo(20, 0, 0, 0, 2);
    path->currentPoint(&x, &y);
    EXPECT_FLOAT_EQ(x, 10 - 65535);
    // A right angle: line to the first tangent point, then a quarter arc
    // ending on the second leg.
    path->clear();
    path->moveTo(0, 0);
    path->arcTo(10, 0, 10, 10, 2);
    path->currentPoint(&x, &y);
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 2, 1e-4);
    EXPECT_EQ(shape().substr(0, 2), "ML");
}

TEST_F(PathCairoTest, TranslateMovesStoredGeometry)
{
    path->rect(0, 0, 4, 4);
    // Bounds taken before the move are not answered after it.
    expectRect(path->boundingRect(), 0, 0, 4, 4);
    path->translate(10, 5);
    expectRect(path->boundingRect(), 10, 5, 4, 4);
    EXPECT_TRUE(path->isPointInPath(11, 6, 0));
    EXPECT_EQ(path->getTransform(), SkMatrix::MakeTrans(-10, -5));
}

TEST_F(PathCairoTest, TransformsAndCopies)
{
    SkMatrix scale = SkMatrix::MakeScale(2, 2);
    path->transform(&scale);
    path->rect(1, 1, 1, 1);
    // Queries answer in the current user space...
    expectRect(path->boundingRect(), 1, 1, 1, 1);
    path->resetTransform();
    path->rect(0, 0, 1, 1);
    // ...and the stored geometry stays where it was put.
    expectRect(path->boundingRect(), 0, 0, 4, 4);

    auto* other = static_cast<PathCairo*>(Path::create());
    other->setTransform(&scale);
    other->copyFrom(*path);
    EXPECT_EQ(other->getTransform(), SkMatrix::I());
    expectRect(other->boundingRect(), 0, 0, 4, 4);
    other->setTransform(&scale);
    // The appended copy goes through this path's transform.
    other->addPath(*path);
    EXPECT_EQ(other->getTransform(), scale);
    expectRect(other->boundingRect(), 0, 0, 4, 4);
    other->resetTransform();
    expectRect(other->boundingRect(), 0, 0, 8, 8);
}

TEST_F(PathCairoTest, QuadraticCurveAndEllipse)
{
    path->moveTo(0, 0);
    path->quadraticCurveTo(5, 10, 10, 0);
    FloatRect bounds = path->boundingRect();
    EXPECT_NEAR(bounds.height, 5, 1e-3);
    path->clear();
    path->ellipse(false, 10, 10, 4, 2, 0, 0, 2 * M_PI);
    bounds = path->boundingRect();
    EXPECT_NEAR(bounds.x, 6, 1e-3);
    EXPECT_NEAR(bounds.width, 8, 1e-3);
    EXPECT_NEAR(bounds.height, 4, 1e-3);
}

} // namespace
