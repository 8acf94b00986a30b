/*
 * Makes quads from layout rectangles or four given points and works out the upright rectangles
 * that enclose them. getBounds takes the extremes of the four corners and keeps the result in
 * m_bounds, and boundingRectOfQuads merges those results over a list.
 */
#include "core/dom/DOMQuad.h"

#include "core/dom/DOMRect.h"
#include "core/dom/ExecutionContext.h"

#include <limits>

namespace Quendril {

namespace {

    // With NaN in either argument the comparison fails and the first is returned, so argument
    // order matters: (NaN, 5) gives NaN but (5, NaN) gives 5.
    double smaller(double a, double b) { return a > b ? b : a; }
    double larger(double a, double b) { return a < b ? b : a; }

    // An infinite edge becomes the end of the 32-bit integer range.
    double finiteEdge(double value)
    {
        if (value > std::numeric_limits<double>::max())
            return 2147483647;
        if (value < -std::numeric_limits<double>::max())
            return -2147483648.0;
        return value;
    }

    DOMPointInit pointAt(LayoutUnit x, LayoutUnit y)
    {
        // z and w keep their defaults of 0 and 1.
        DOMPointInit point;
        point.x = x.toDouble();
        point.y = y.toDouble();
        return point;
    }

} // namespace

DOMQuad* quadOfLayoutRect(ExecutionContext* context, const LayoutRect& rect)
{
    LayoutUnit right = rect.x + rect.width;
    LayoutUnit bottom = rect.y + rect.height;
    // Corners run from top left through top right and bottom right to bottom left.
    return new DOMQuad(context, pointAt(rect.x, rect.y), pointAt(right, rect.y),
        pointAt(right, bottom), pointAt(rect.x, bottom));
}

DOMRect* boundingRectOfQuads(ExecutionContext* context, const GCVector<DOMQuad*>& quads)
{
    if (quads.isEmpty())
        return new DOMRect(context, 0, 0, 0, 0);
    DOMRect* first = quads[0]->getBounds();
    // The union needs a rectangle of its own, because getBounds returns the one the quad keeps and
    // unite would change it.
    auto* result = new DOMRect(context, first->x(), first->y(), first->width(), first->height());
    for (uint64_t i = 1; i < quads.size(); ++i)
        result->unite(*quads[i]->getBounds());
    return result;
}

DOMQuad::DOMQuad(ExecutionContext* context, const DOMPointInit& p1, const DOMPointInit& p2,
    const DOMPointInit& p3, const DOMPointInit& p4)
    : m_context(context)
    , m_p1(new DOMPoint(context, p1))
    , m_p2(new DOMPoint(context, p2))
    , m_p3(new DOMPoint(context, p3))
    , m_p4(new DOMPoint(context, p4))
{
}

ScriptBindingInstance* DOMQuad::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

DOMRect* DOMQuad::getBounds()
{
    if (m_bounds)
        return m_bounds;
    // The second pair's value wins only when strictly beyond the first's.
    auto lower = [](double a, double b) { return b < a ? b : a; };
    auto higher = [](double a, double b) { return b > a ? b : a; };
    double left = lower(smaller(m_p1->x(), m_p2->x()), smaller(m_p3->x(), m_p4->x()));
    double top = lower(smaller(m_p1->y(), m_p2->y()), smaller(m_p3->y(), m_p4->y()));
    double right = higher(larger(m_p1->x(), m_p2->x()), larger(m_p3->x(), m_p4->x()));
    double bottom = higher(larger(m_p1->y(), m_p2->y()), larger(m_p3->y(), m_p4->y()));
    // Replacing infinities before subtracting keeps the size from becoming NaN: two edges at plus
    // infinity give a width of 0.
    left = finiteEdge(left);
    top = finiteEdge(top);
    right = finiteEdge(right);
    bottom = finiteEdge(bottom);
    m_bounds = new DOMRect(m_context, left, top, right - left, bottom - top);
    return m_bounds;
}

} // namespace Quendril
