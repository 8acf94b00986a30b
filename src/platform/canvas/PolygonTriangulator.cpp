/*
 * Turns the rings into circular doubly linked lists of nodes, then cuts off one corner at a time
 * and writes its three vertex indices. Outer and hole rings are linked in opposite directions, so
 * that after bridging one sign test tells convex corners everywhere. Nodes come from a block pool
 * and never move, which keeps the raw links valid until the pool is reset at the end of a run.
 * Clipping needs a single merged ring, and the bounds for the z-order codes are taken from that
 * ring, so merging comes first. When a lap finds no ear, the ring is repaired and clipped again,
 * or split and both halves start afresh.
 */
#include "platform/canvas/PolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace Quendril {

std::vector<uint32_t> triangulatePolygon(const std::vector<TriangulatorRing>& rings)
{
    PolygonTriangulator triangulator;
    triangulator.triangulate(rings);
    // The move hands the buffer to the caller before the local triangulator is destroyed;
    // returning the reference without it would copy the vector.
    return std::move(triangulator.indices());
}

// Frees every node at once, so no ring pointer may be used afterwards. The block size is kept at 1
// or more, because newNode takes a slot from a fresh block without checking that it has one.
void PolygonTriangulator::resetPool(size_t blockSize)
{
    for (RingNode* block : m_blocks)
        free(block);
    m_blocks.clear();
    m_block = nullptr;
    m_blockPosition = 0;
    m_blockSize = std::max<size_t>(1, blockSize);
}

PolygonTriangulator::RingNode* PolygonTriangulator::newNode(uint32_t index, double x, double y)
{
    if (!m_block || m_blockPosition == m_blockSize) {
        m_block = static_cast<RingNode*>(malloc(sizeof(RingNode) * m_blockSize));
        if (!m_block)
            throw std::bad_alloc();
        m_blocks.push_back(m_block);
        m_blockPosition = 0;
    }
    // Blocks are not resized when they fill up; another is added, so nodes handed out earlier keep
    // their addresses.
    RingNode* node = &m_block[m_blockPosition++];
    *node = RingNode { index, x, y, nullptr, nullptr, 0, nullptr, nullptr, false };
    return node;
}

// Twice the signed area of the corner p, q, r. Negative means convex in the direction of the outer
// ring: (0,0), (1,0), (1,1) gives 0 * 0 - 1 * 1 = -1. Zero means that the points are collinear or
// coincide.
double PolygonTriangulator::turnArea(const RingNode* p, const RingNode* q, const RingNode* r)
{
    return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
}

// Points on an edge count as inside. The corners must come in the outer ring's direction; in the
// reverse order the three signs flip and interior points are rejected.
bool PolygonTriangulator::triangleContains(
    double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
{
    return (cx - px) * (ay - py) - (ax - px) * (cy - py) >= 0 && (ax - px) * (by - py) - (bx - px) * (ay - py) >= 0
        && (bx - px) * (cy - py) - (cx - px) * (by - py) >= 0;
}

bool PolygonTriangulator::segmentsCross(
    const RingNode* p1, const RingNode* q1, const RingNode* p2, const RingNode* q2)
{
    // Coincident segments are caught first, since all four areas below would be zero and report no
    // crossing.
    if ((equal(p1, q1) && equal(p2, q2)) || (equal(p1, q2) && equal(p2, q1)))
        return true;
    return (turnArea(p1, q1, p2) > 0) != (turnArea(p1, q1, q2) > 0)
        && (turnArea(p2, q2, p1) > 0) != (turnArea(p2, q2, q1) > 0);
}

// Tests only the directions around a. At a convex corner b has to lie within both edges; at any
// other corner it is enough to lie on the inner side of one. With prev (0,1), a (0,0) and next
// (1,0), b = (1,1) passes, while b = (-1,1) fails the second test.
bool PolygonTriangulator::diagonalInsideAt(const RingNode* a, const RingNode* b)
{
    if (turnArea(a->prev, a, a->next) < 0)
        return turnArea(a, b, a->next) >= 0 && turnArea(a, a->prev, b) >= 0;
    return turnArea(a, b, a->prev) < 0 || turnArea(a, a->next, b) < 0;
}

// Even-odd test on the middle of the diagonal: each edge crossed to its right flips the result.
// Comparing with a strict > on both ends makes a vertex at exactly that height count for only one
// of two edges that pass through it.
bool PolygonTriangulator::diagonalMidpointInside(const RingNode* a, const RingNode* b)
{
    const RingNode* p = a;
    bool inside = false;
    double px = (a->x + b->x) * 0.5;
    double py = (a->y + b->y) * 0.5;
    do {
        if ((p->y > py) != (p->next->y > py) && p->next->y != p->y
            && px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)
            inside = !inside;
        p = p->next;
    } while (p != a);
    return inside;
}

// Takes p out of both the ring and the z list. The links held by p itself stay as they were, and
// callers rely on that to step on from a removed node.
void PolygonTriangulator::unlinkNode(RingNode* p)
{
    p->next->prev = p->prev;
    p->prev->next = p->next;
    if (p->zPrev)
        p->zPrev->zNext = p->zNext;
    if (p->zNext)
        p->zNext->zPrev = p->zPrev;
}

PolygonTriangulator::RingNode* PolygonTriangulator::appendNode(
    uint32_t index, const TriangulatorPoint& point, RingNode* last)
{
    RingNode* node = newNode(index, point.x, point.y);
    if (!last) {
        node->prev = node;
        node->next = node;
    } else {
        node->next = last->next;
        node->prev = last;
        last->next->prev = node;
        last->next = node;
    }
    return node;
}

// Scales both coordinates to 15 bits and interleaves them, x in the even bits: scaled x = 3 and y
// = 1 give 5 | 2 = 7. Raising either coordinate never lowers the code, so the codes of a box's two
// extreme corners bound those of all points in it. The result fits 30 bits and is never negative.
int32_t PolygonTriangulator::mortonCode(double x, double y) const
{
    auto spread = [](double scaled) -> uint32_t {
        // Outside the box (or not a number) counts as its nearest edge.
        if (!(scaled > 0))
            return 0;
        uint32_t v = scaled >= 32767.0 ? 32767u : static_cast<uint32_t>(static_cast<int32_t>(scaled));
        v = (v | (v << 8)) & 0x00FF00FF;
        v = (v | (v << 4)) & 0x0F0F0F0F;
        v = (v | (v << 2)) & 0x33333333;
        v = (v | (v << 1)) & 0x55555555;
        return v;
    };
    uint32_t ix = spread((x - m_minX) * 32767.0 * m_inverseSide);
    uint32_t iy = spread((y - m_minY) * 32767.0 * m_inverseSide);
    return static_cast<int32_t>(ix | (iy << 1));
}

PolygonTriangulator::RingNode* PolygonTriangulator::linkRing(const TriangulatorRing& ring, bool clockwise)
{
    if (ring.empty())
        return nullptr;
    size_t count = ring.size();
    double sum = 0;
    // The sign of this sum gives the direction in which the points were supplied; the ring is
    // linked forwards or backwards to match the requested one. Indices still refer to the supplied
    // order.
    for (size_t i = 0, j = count - 1; i < count; j = i++)
        sum += (ring[j].x - ring[i].x) * (ring[i].y + ring[j].y);
    RingNode* last = nullptr;
    uint32_t base = static_cast<uint32_t>(m_vertexCount);
    if ((sum > 0) == clockwise) {
        for (size_t i = 0; i < count; ++i)
            last = appendNode(base + static_cast<uint32_t>(i), ring[i], last);
    } else {
        for (size_t i = count; i-- > 0;)
            last = appendNode(base + static_cast<uint32_t>(i), ring[i], last);
    }
    // A ring whose end repeats its start would have an edge of zero length. The duplicate is
    // unlinked but still counted below, so that indices of later rings stay aligned with the
    // input.
    if (last && last != last->next && equal(last, last->next)) {
        RingNode* next = last->next;
        unlinkNode(last);
        last = next;
    }
    m_vertexCount += count;
    return last;
}

void PolygonTriangulator::triangulate(const std::vector<TriangulatorRing>& rings)
{
    m_indices.clear();
    m_vertexCount = 0;
    if (rings.empty())
        return;
    int32_t threshold = 80;
    size_t counted = 0;
    for (const TriangulatorRing& ring : rings) {
        if (threshold < 0)
            break;
        counted += ring.size();
        // The index is used only if the threshold drops below zero: 80 points leave 0, 81 leave
        // -1. Computing in 64 bits and clamping at -1 keeps a very large ring from wrapping in the
        // cast.
        int64_t left = static_cast<int64_t>(threshold) - static_cast<int64_t>(ring.size());
        threshold = left < -1 ? -1 : static_cast<int32_t>(left);
    }
    // Half as many nodes again leaves room for the two copies that each cut makes. The count may
    // stop short of the later rings; this only means more blocks.
    resetPool(counted * 3 / 2);
    m_indices.reserve(counted + rings[0].size());
    RingNode* outer = linkRing(rings[0], true);
    if (!outer) {
        resetPool(m_blockSize);
        return;
    }
    if (rings.size() > 1)
        outer = mergeHoles(rings, outer);
    m_useZIndex = threshold < 0;
    if (m_useZIndex) {
        m_minX = m_maxX = outer->x;
        m_minY = m_maxY = outer->y;
        for (RingNode* p = outer->next; p != outer; p = p->next) {
            m_minX = std::min(m_minX, p->x);
            m_minY = std::min(m_minY, p->y);
            m_maxX = std::max(m_maxX, p->x);
            m_maxY = std::max(m_maxY, p->y);
        }
        double side = std::max(m_maxX - m_minX, m_maxY - m_minY);
        // If all points coincide the side is zero; an inverse of 0 then gives them all code 0
        // instead of dividing by zero.
        m_inverseSide = side != 0 ? 1 / side : 0;
    }
    clipEars(outer, 0);
    resetPool(m_blockSize);
}

// The pass tells which repairs have been tried on this ring. Passes 1 and 2 reuse the z list,
// which unlinkNode keeps up to date; only pass 0 builds it.
void PolygonTriangulator::clipEars(RingNode* ear, int pass)
{
    if (!ear)
        return;
    if (pass == 0 && m_useZIndex)
        buildZIndex(ear);
    RingNode* stop = ear;
    while (ear->prev != ear->next) {
        RingNode* prev = ear->prev;
        RingNode* next = ear->next;
        if (m_useZIndex ? isClippableEarIndexed(ear) : isClippableEar(ear)) {
            m_indices.push_back(prev->index);
            m_indices.push_back(ear->index);
            m_indices.push_back(next->index);
            unlinkNode(ear);
            // Goes on one vertex past the neighbour, so that successive triangles do not all fan
            // out from the same corner. Moving the stop as well demands a full lap without an ear
            // before giving up.
            ear = stop = next->next;
            continue;
        }
        ear = next;
        if (ear == stop) {
            if (pass == 0)
                clipEars(dropDegenerateVertices(ear), 1);
            else if (pass == 1)
                clipEars(resolveLocalCrossings(ear), 2);
            else
                splitAlongDiagonal(ear);
            return;
        }
    }
}

// An ear is a convex corner whose triangle holds no other vertex that is reflex or flat. Convex
// vertices inside the triangle are not counted as blockers.
bool PolygonTriangulator::isClippableEar(RingNode* ear) const
{
    const RingNode* a = ear->prev;
    const RingNode* b = ear;
    const RingNode* c = ear->next;
    if (turnArea(a, b, c) >= 0)
        return false;
    for (const RingNode* p = c->next; p != a; p = p->next) {
        if (triangleContains(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) && turnArea(p->prev, p, p->next) >= 0)
            return false;
    }
    return true;
}

bool PolygonTriangulator::isClippableEarIndexed(RingNode* ear) const
{
    const RingNode* a = ear->prev;
    const RingNode* b = ear;
    const RingNode* c = ear->next;
    if (turnArea(a, b, c) >= 0)
        return false;
    double minX = std::min({ a->x, b->x, c->x });
    double minY = std::min({ a->y, b->y, c->y });
    double maxX = std::max({ a->x, b->x, c->x });
    double maxY = std::max({ a->y, b->y, c->y });
    int32_t minZ = mortonCode(minX, minY);
    int32_t maxZ = mortonCode(maxX, maxY);
    // Same blocking rule as in isClippableEar. The z list is not in ring order, so both neighbours
    // of the ear must be excluded explicitly.
    auto blocks = [&](const RingNode* p) {
        return p != a && p != c && triangleContains(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y)
            && turnArea(p->prev, p, p->next) >= 0;
    };
    // Walks outwards from the ear in code order and stops once the codes leave the range of the
    // triangle's bounding box, as nothing beyond can lie inside it.
    for (const RingNode* p = ear->zNext; p && p->z <= maxZ; p = p->zNext) {
        if (blocks(p))
            return false;
    }
    for (const RingNode* p = ear->zPrev; p && p->z >= minZ; p = p->zPrev) {
        if (blocks(p))
            return false;
    }
    return true;
}

void PolygonTriangulator::buildZIndex(RingNode* start)
{
    RingNode* p = start;
    do {
        // Codes survive from an earlier build; nodes copied by cutPolygon start at 0 and get
        // theirs here. A genuine 0 is merely computed again.
        if (!p->z)
            p->z = mortonCode(p->x, p->y);
        p->zPrev = p->prev;
        p->zNext = p->next;
        p = p->next;
    } while (p != start);
    // Opens the circle into a list with two ends. The last node must be reached through
    // start->zPrev before that link is cleared.
    start->zPrev->zNext = nullptr;
    start->zPrev = nullptr;
    sortZList(start);
}

// Bottom-up merge sort on the links, needing no extra memory. Runs double each round until a round
// makes a single merge: five nodes take rounds of 3, 2 and 1 merges. Back links are rewritten as
// nodes are taken.
void PolygonTriangulator::sortZList(RingNode* list)
{
    size_t runLength = 1;
    size_t merges;
    do {
        RingNode* p = list;
        list = nullptr;
        RingNode* tail = nullptr;
        merges = 0;
        while (p) {
            ++merges;
            RingNode* q = p;
            size_t pSize = 0;
            for (size_t i = 0; i < runLength; ++i) {
                ++pSize;
                q = q->zNext;
                if (!q)
                    break;
            }
            size_t qSize = runLength;
            while (pSize > 0 || (qSize > 0 && q)) {
                RingNode* taken;
                if (pSize != 0 && (qSize == 0 || !q || p->z <= q->z)) {
                    taken = p;
                    p = p->zNext;
                    --pSize;
                } else {
                    taken = q;
                    q = q->zNext;
                    --qSize;
                }
                if (tail)
                    tail->zNext = taken;
                else
                    list = taken;
                taken->zPrev = tail;
                tail = taken;
            }
            p = q;
        }
        if (tail)
            tail->zNext = nullptr;
        runLength *= 2;
    } while (merges > 1);
}

// Removes repeated and collinear vertices from start up to end, or around the whole ring if no end
// is given. Callers must continue from the returned node, because start itself may have been
// unlinked.
PolygonTriangulator::RingNode* PolygonTriangulator::dropDegenerateVertices(RingNode* start, RingNode* end)
{
    if (!start)
        return start;
    if (!end)
        end = start;
    RingNode* p = start;
    while (true) {
        if (!p->isLoneHolePoint && (equal(p, p->next) || turnArea(p->prev, p, p->next) == 0)) {
            unlinkNode(p);
            // Steps back, since the removal may have made the previous vertex degenerate too, and
            // moves the end there so the walk covers the changed part again.
            p = end = p->prev;
            if (p == p->next)
                return p;
            continue;
        }
        if (p->next == end)
            return end;
        p = p->next;
    }
}

// Where the edge into p crosses the edge that leaves p->next, emits the triangle a, p, b and drops
// the two middle vertices. The lap then restarts from b.
PolygonTriangulator::RingNode* PolygonTriangulator::resolveLocalCrossings(RingNode* start)
{
    RingNode* p = start;
    do {
        RingNode* a = p->prev;
        RingNode* b = p->next->next;
        if (!equal(a, b) && segmentsCross(a, p, p->next, b) && diagonalInsideAt(a, b) && diagonalInsideAt(b, a)) {
            m_indices.push_back(a->index);
            m_indices.push_back(p->index);
            m_indices.push_back(b->index);
            unlinkNode(p);
            unlinkNode(p->next);
            p = start = b;
        }
        p = p->next;
    } while (p != start);
    return p;
}

// Last resort: tries pairs of vertices until one gives a valid diagonal, and clips both halves
// from pass 0. If none does, the rest of the ring yields no triangles.
void PolygonTriangulator::splitAlongDiagonal(RingNode* start)
{
    RingNode* a = start;
    do {
        for (RingNode* b = a->next->next; b != a->prev; b = b->next) {
            // Compared by index, not by pointer, because bridges and earlier cuts leave several
            // nodes for one vertex.
            if (a->index == b->index || a->next->index == b->index || a->prev->index == b->index)
                continue;
            bool crossed = false;
            RingNode* p = a;
            do {
                if (p->index != a->index && p->next->index != a->index && p->index != b->index
                    && p->next->index != b->index && segmentsCross(p, p->next, a, b)) {
                    crossed = true;
                    break;
                }
                p = p->next;
            } while (p != a);
            if (crossed || !diagonalInsideAt(a, b) || !diagonalInsideAt(b, a) || !diagonalMidpointInside(a, b))
                continue;
            RingNode* c = cutPolygon(a, b);
            a = dropDegenerateVertices(a, a->next);
            c = dropDegenerateVertices(c, c->next);
            clipEars(a, 0);
            clipEars(c, 0);
            return;
        }
        a = a->next;
    } while (a != start);
}

// Links a to b and joins copies of both the other way round. Within one ring this splits it:
// cutting 0, 1, 2, 3 from 0 to 2 leaves 0, 2, 3 and 2, 0, 1. With a and b in different rings it
// joins them into one, which is how holes are merged.
PolygonTriangulator::RingNode* PolygonTriangulator::cutPolygon(RingNode* a, RingNode* b)
{
    RingNode* a2 = newNode(a->index, a->x, a->y);
    RingNode* b2 = newNode(b->index, b->x, b->y);
    RingNode* an = a->next;
    RingNode* bp = b->prev;
    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
    return b2;
}

PolygonTriangulator::RingNode* PolygonTriangulator::mergeHoles(
    const std::vector<TriangulatorRing>& rings, RingNode* outer)
{
    std::vector<RingNode*> queue;
    for (size_t i = 1; i < rings.size(); ++i) {
        RingNode* list = linkRing(rings[i], false);
        if (!list)
            continue;
        // A hole of one point has zero area at its only vertex; the flag keeps
        // dropDegenerateVertices from removing it.
        if (list == list->next)
            list->isLoneHolePoint = true;
        RingNode* leftmost = list;
        RingNode* p = list;
        do {
            if (p->x < leftmost->x)
                leftmost = p;
            p = p->next;
        } while (p != list);
        queue.push_back(leftmost);
    }
    // Going from left to right lets a hole bridge to holes already merged on its left. A hole for
    // which no bridge is found is left out of the result.
    std::sort(queue.begin(), queue.end(), [](const RingNode* a, const RingNode* b) { return a->x < b->x; });
    for (RingNode* hole : queue) {
        if (RingNode* bridge = findBridgeVertex(hole, outer)) {
            RingNode* b2 = cutPolygon(bridge, hole);
            dropDegenerateVertices(b2, b2->next);
        }
        outer = dropDegenerateVertices(outer, outer->next);
    }
    return outer;
}

PolygonTriangulator::RingNode* PolygonTriangulator::findBridgeVertex(RingNode* h, RingNode* outer) const
{
    RingNode* p = outer;
    double qx = -std::numeric_limits<double>::infinity();
    RingNode* m = nullptr;
    do {
        // Casts a ray from h to the left and keeps the nearest edge that runs from higher to lower
        // y. For h = (4,1) the edge (0,2) to (2,0) is met at x = 1.
        if (h->y <= p->y && h->y >= p->next->y && p->next->y != p->y) {
            double x = p->x + (h->y - p->y) * (p->next->x - p->x) / (p->next->y - p->y);
            if (x <= h->x && x > qx) {
                if (x == h->x) {
                    if (h->y == p->y)
                        return p;
                    if (h->y == p->next->y)
                        return p->next;
                }
                m = p->x < p->next->x ? p : p->next;
                qx = x;
            }
        }
        p = p->next;
    } while (p != outer);
    if (!m)
        return nullptr;
    if (h->x == qx)
        return m->prev;
    // Other vertices may hide m from h, so those in the triangle of h, the hit point and m are
    // searched. The smallest angle to the ray wins, then the larger x. The triangle and the stop
    // stay fixed while m changes.
    RingNode* stop = m;
    double mx = m->x;
    double my = m->y;
    double tanMin = std::numeric_limits<double>::infinity();
    for (p = m->next; p != stop; p = p->next) {
        if (h->x >= p->x && p->x >= mx && h->x != p->x
            && triangleContains(h->y < my ? h->x : qx, h->y, mx, my, h->y < my ? qx : h->x, h->y, p->x, p->y)) {
            double tan = std::fabs(h->y - p->y) / (h->x - p->x);
            if ((tan < tanMin || (tan == tanMin && p->x > m->x)) && diagonalInsideAt(p, h)) {
                m = p;
                tanMin = tan;
            }
        }
    }
    return m;
}

} // namespace Quendril
