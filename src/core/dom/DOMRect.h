// Rectangles of the geometry interfaces: x, y, width and height as given
// (width and height may be negative or NaN). The edges are derived: top
// and bottom are the smaller and larger of y and y + height, left and
// right the same on the x axis; a comparison with NaN is false, so a NaN
// extent leaves x or y as the edge. DOMRect adds the script setters and
// the union that element and range geometry grow their bounds with.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class ExecutionContext;

// A script dictionary's rectangle: an absent member counts as 0.
struct DOMRectInit {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
    bool hasX { false };
    bool hasY { false };
    bool hasWidth { false };
    bool hasHeight { false };
};

class DOMRectReadOnly : public ScriptWrappable {
public:
    DOMRectReadOnly(ExecutionContext*, double x, double y, double width, double height);
    DOMRectReadOnly(ExecutionContext*, const DOMRectInit&);

    QUENDRIL_WRAPPER_OF(DOMRectReadOnly)
    ScriptBindingInstance* scriptBindingInstance() override;

    ExecutionContext* executionContext() const { return m_context; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    double top() const { return m_y > m_y + m_height ? m_y + m_height : m_y; }
    double right() const { return m_x < m_x + m_width ? m_x + m_width : m_x; }
    double bottom() const { return m_y < m_y + m_height ? m_y + m_height : m_y; }
    double left() const { return m_x + m_width < m_x ? m_x + m_width : m_x; }

    // A new script object with the number properties x, y, width, height,
    // top, right, bottom and left, in that order; null when the context has
    // no script binding.
    Kestrone::ValueRef* toJSON();

protected:
    ExecutionContext* m_context;
    double m_x;
    double m_y;
    double m_width;
    double m_height;
};

class DOMRect final : public DOMRectReadOnly {
public:
    DOMRect(ExecutionContext*, double x, double y, double width, double height);

    QUENDRIL_WRAPPER_OF(DOMRect)

    void setX(double value) { m_x = value; }
    void setY(double value) { m_y = value; }
    void setWidth(double value) { m_width = value; }
    void setHeight(double value) { m_height = value; }

    // Grows this rectangle to enclose other; a rectangle whose width or
    // height is zero or negative changes nothing. This rectangle's own extent
    // is not tested: an empty rectangle at the origin still reaches there.
    void unite(const DOMRectReadOnly& other);
};

} // namespace Quendril
