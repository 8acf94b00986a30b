// The value types built from LayoutUnit: points, sizes, rectangles and the
// four-sided extents of padding, borders and margins. Edges are computed
// with saturating arithmetic, so a huge box clamps instead of wrapping.
#pragma once

#include "platform/geometry/LayoutUnit.h"

namespace Quendril {

struct LayoutPoint {
    LayoutUnit x;
    LayoutUnit y;

    friend bool operator==(LayoutPoint a, LayoutPoint b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(LayoutPoint a, LayoutPoint b) { return !(a == b); }
};

struct LayoutSize {
    LayoutUnit width;
    LayoutUnit height;

    friend bool operator==(LayoutSize a, LayoutSize b) { return a.width == b.width && a.height == b.height; }
    friend bool operator!=(LayoutSize a, LayoutSize b) { return !(a == b); }
};

struct LayoutRect {
    LayoutUnit x;
    LayoutUnit y;
    LayoutUnit width;
    LayoutUnit height;

    LayoutUnit maxX() const { return x + width; }
    LayoutUnit maxY() const { return y + height; }
    bool isEmpty() const { return width.raw() <= 0 || height.raw() <= 0; }

    // The overlap of two rectangles; all zero when they do not overlap.
    static LayoutRect intersect(const LayoutRect& a, const LayoutRect& b)
    {
        LayoutUnit left = max(a.x, b.x);
        LayoutUnit right = min(a.maxX(), b.maxX());
        LayoutUnit top = max(a.y, b.y);
        LayoutUnit bottom = min(a.maxY(), b.maxY());
        if (left < right && top < bottom)
            return { left, top, right - left, bottom - top };
        return {};
    }
    // The smallest rectangle holding both; an empty side gives the other.
    static LayoutRect unite(const LayoutRect& a, const LayoutRect& b)
    {
        if (b.isEmpty())
            return a;
        if (a.isEmpty())
            return b;
        LayoutUnit left = min(a.x, b.x);
        LayoutUnit top = min(a.y, b.y);
        return { left, top, max(a.maxX(), b.maxX()) - left, max(a.maxY(), b.maxY()) - top };
    }

    friend bool operator==(const LayoutRect& a, const LayoutRect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const LayoutRect& a, const LayoutRect& b) { return !(a == b); }
};

// One value per side, always in the order top, right, bottom, left.
struct LayoutBoxExtent {
    LayoutUnit top;
    LayoutUnit right;
    LayoutUnit bottom;
    LayoutUnit left;

    LayoutUnit horizontal() const { return left + right; }
    LayoutUnit vertical() const { return top + bottom; }

    friend bool operator==(const LayoutBoxExtent& a, const LayoutBoxExtent& b)
    {
        return a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.left == b.left;
    }
};

} // namespace Quendril
