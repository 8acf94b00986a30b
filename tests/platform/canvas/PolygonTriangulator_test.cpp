// Ear-clipping triangulation: every index names an input point and the
// triangles cover exactly the polygon's area.
#include "platform/canvas/PolygonTriangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Quendril::TriangulatorPoint;
using Quendril::TriangulatorRing;

// Shoelace formula: sums the cross product of each edge, j trailing i by one point and starting at
// the last to close the ring. For (0, 0), (3, 0), (0, 3) the sum is 9, so the area is 4.5. The
// absolute value makes winding irrelevant, and an empty ring gives 0.
double ringArea(const TriangulatorRing& ring)
{
    double sum = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return std::fabs(sum) / 2;
}

TriangulatorRing square(double x, double y, double side)
{
    return { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } };
}

// A comb: a spine along the bottom with narrow teeth pointing up.
TriangulatorRing comb(int teeth)
{
    // Teeth are 1 wide and 9 high, one every 2 units, added from right to left so the outline
    // never crosses itself. The area is 2 * teeth + 9 * teeth, or 550 for 50 teeth.
    TriangulatorRing ring { { 0, 0 }, { 2.0 * teeth, 0 }, { 2.0 * teeth, 1 } };
    for (int i = teeth - 1; i >= 0; --i) {
        ring.push_back({ 2.0 * i + 1, 1 });
        ring.push_back({ 2.0 * i + 1, 10 });
        ring.push_back({ 2.0 * i, 10 });
        ring.push_back({ 2.0 * i, 1 });
    }
    return ring;
}

struct Case {
    std::string name;
    // The first ring is the outline, later ones are holes; area is what remains after the holes.
    std::vector<TriangulatorRing> rings;
    double area;
    long triangles; // -1: not fixed
};

TEST(PolygonTriangulator, TrianglesCoverThePolygonWithValidIndices)
{
    TriangulatorRing collinear { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 2 }, { 0, 1 } };
    // Two unit squares that meet at (1, 1), which the ring visits twice.
    TriangulatorRing touching { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 1, 1 }, { 0, 1 } };
    TriangulatorRing closed = square(0, 0, 3);
    closed.push_back(closed.front());
    TriangulatorRing clockwise = square(0, 0, 2);
    std::reverse(clockwise.begin(), clockwise.end());
    // A simple ring of n points gives n - 2 triangles, and a hole adds its own points plus 2: 4 +
    // 4 + 2 - 2 = 8 for the square with a hole.
    std::vector<Case> cases {
        { "square", { square(0, 0, 4) }, 16, 2 },
        { "square with a square hole", { square(0, 0, 10), square(3, 3, 4) }, 84, 8 },
        { "clockwise square", { clockwise }, 4, 2 },
        { "closed ring repeats its first point", { closed }, 9, 2 },
        { "comb with 50 teeth", { comb(50) }, 100 + 50 * 9, -1 },
        { "collinear and duplicate points", { collinear }, 4, -1 },
        { "self-touching ring", { touching }, 2, -1 },
        { "a point in the middle of a side", { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } } }, 4, 3 },
        { "one-point hole", { square(0, 0, 4), { { 2, 2 } } }, 16, -1 },
        { "triangle", { { { 0, 0 }, { 3, 0 }, { 0, 3 } } }, 4.5, 1 },
    };
    for (const Case& test : cases) {
        // Indices count through all rings in order, so the rings are joined the same way to look
        // them up.
        std::vector<TriangulatorPoint> points;
        for (const TriangulatorRing& ring : test.rings)
            points.insert(points.end(), ring.begin(), ring.end());
        std::vector<uint32_t> indices = Quendril::triangulatePolygon(test.rings);
        // Has to stop the test, since the loop below reads indices in threes.
        ASSERT_EQ(indices.size() % 3, 0u) << test.name;
        if (test.triangles >= 0) {
            EXPECT_EQ(static_cast<long>(indices.size() / 3), test.triangles) << test.name;
        }
        double area = 0;
        for (size_t i = 0; i < indices.size(); i += 3) {
            ASSERT_LT(indices[i], points.size()) << test.name;
            ASSERT_LT(indices[i + 1], points.size()) << test.name;
            ASSERT_LT(indices[i + 2], points.size()) << test.name;
            // Areas add up unsigned, so an overlap raises the total and a gap lowers it.
            area += ringArea({ points[indices[i]], points[indices[i + 1]], points[indices[i + 2]] });
        }
        EXPECT_NEAR(area, test.area, 1e-9) << test.name;
    }
}

TEST(PolygonTriangulator, EmptyInputGivesNoTriangles)
{
    EXPECT_TRUE(Quendril::triangulatePolygon({}).empty());
    EXPECT_TRUE(Quendril::triangulatePolygon({ {} }).empty());
    // A repeated closing point is never emitted; the hole's indices still
    // count it.
    TriangulatorRing closed = square(0, 0, 10);
    // The outline now has five points: index 4 is the repeat and the hole starts at 5. The 24
    // indices are the 8 triangles of the unclosed outline with its hole.
    closed.push_back(closed.front());
    std::vector<uint32_t> indices = Quendril::triangulatePolygon({ closed, square(3, 3, 4) });
    for (uint32_t index : indices)
        EXPECT_NE(index, 4u);
    EXPECT_EQ(indices.size(), 24u);
}

TEST(PolygonTriangulator, LargeRingsUseTheZOrderIndexAndStillCover)
{
    // A star of 200 points (above the 80-point threshold).
    TriangulatorRing star;
    // Radii alternate between 100 and 40, so every second point is a reflex corner that cannot be
    // clipped as an ear at first.
    for (int i = 0; i < 200; ++i) {
        double radius = i % 2 ? 40 : 100;
        double angle = 2 * M_PI * i / 200;
        star.push_back({ radius * std::cos(angle), radius * std::sin(angle) });
    }
    std::vector<uint32_t> indices = Quendril::triangulatePolygon({ star });
    double area = 0;
    for (size_t i = 0; i < indices.size(); i += 3)
        area += ringArea({ star[indices[i]], star[indices[i + 1]], star[indices[i + 2]] });
    // All 200 points count: 200 - 2 triangles, none dropped.
    EXPECT_EQ(indices.size(), 198u * 3);
    EXPECT_NEAR(area, ringArea(star), 1e-9);
}

} // namespace
