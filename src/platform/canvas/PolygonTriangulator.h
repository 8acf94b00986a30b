// Triangulates polygons with holes by ear clipping, for the GL compositor's
// fills of clipped outlines. Holes are merged into the outer ring through
// bridge edges; rings above 80 vertices get a z-order index that speeds up
// the ear test; when no ear is left, degenerate vertices are dropped, small
// local crossings resolved, and finally the ring is split along a diagonal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

struct TriangulatorPoint {
    double x;
    double y;
};

using TriangulatorRing = std::vector<TriangulatorPoint>;

// Indices into the concatenation of the rings (outer ring first, then the
// holes), three per triangle.
std::vector<uint32_t> triangulatePolygon(const std::vector<TriangulatorRing>& rings);

class PolygonTriangulator {
public:
    PolygonTriangulator() = default;
    ~PolygonTriangulator() { resetPool(1); }
    PolygonTriangulator(const PolygonTriangulator&) = delete;
    PolygonTriangulator& operator=(const PolygonTriangulator&) = delete;

    void triangulate(const std::vector<TriangulatorRing>& rings);
    std::vector<uint32_t>& indices() { return m_indices; }

private:
    struct RingNode {
        uint32_t index;
        double x;
        double y;
        RingNode* prev;
        RingNode* next;
        int32_t z;
        RingNode* zPrev;
        RingNode* zNext;
        bool isLoneHolePoint;
    };

    RingNode* linkRing(const TriangulatorRing&, bool clockwise);
    RingNode* appendNode(uint32_t index, const TriangulatorPoint&, RingNode* last);
    RingNode* newNode(uint32_t index, double x, double y);
    void clipEars(RingNode* ear, int pass);
    bool isClippableEar(RingNode* ear) const;
    bool isClippableEarIndexed(RingNode* ear) const;
    void buildZIndex(RingNode* start);
    static void sortZList(RingNode* list);
    RingNode* dropDegenerateVertices(RingNode* start, RingNode* end = nullptr);
    RingNode* resolveLocalCrossings(RingNode* start);
    void splitAlongDiagonal(RingNode* start);
    RingNode* cutPolygon(RingNode* a, RingNode* b);
    RingNode* mergeHoles(const std::vector<TriangulatorRing>&, RingNode* outer);
    RingNode* findBridgeVertex(RingNode* hole, RingNode* outer) const;
    int32_t mortonCode(double x, double y) const;
    void resetPool(size_t blockSize);

    static double turnArea(const RingNode* p, const RingNode* q, const RingNode* r);
    static bool equal(const RingNode* a, const RingNode* b) { return a->x == b->x && a->y == b->y; }
    static bool triangleContains(double ax, double ay, double bx, double by, double cx, double cy, double px,
        double py);
    static bool segmentsCross(const RingNode* p1, const RingNode* q1, const RingNode* p2, const RingNode* q2);
    static bool diagonalInsideAt(const RingNode* a, const RingNode* b);
    static bool diagonalMidpointInside(const RingNode* a, const RingNode* b);
    static void unlinkNode(RingNode* p);

    std::vector<uint32_t> m_indices;
    uint64_t m_vertexCount { 0 };
    bool m_useZIndex { false };
    double m_minX { 0 };
    double m_maxX { 0 };
    double m_minY { 0 };
    double m_maxY { 0 };
    double m_inverseSide { 0 };
    RingNode* m_block { nullptr };
    size_t m_blockPosition { 0 };
    size_t m_blockSize { 1 };
    std::vector<RingNode*> m_blocks;
};

} // namespace Quendril
