/*
 * Builds rectangles from four numbers or from a script dictionary, hands their values and derived
 * edges to script as one object, and grows one rectangle over another. Creating that script object
 * goes through the execution context's binding, so it needs a context.
 */
#include "core/dom/DOMRect.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/ExecutionContext.h"

namespace Quendril {

DOMRectReadOnly::DOMRectReadOnly(
    ExecutionContext* context, double x, double y, double width, double height)
    : m_context(context)
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
{
}

DOMRectReadOnly::DOMRectReadOnly(ExecutionContext* context, const DOMRectInit& init)
    : DOMRectReadOnly(context, init.hasX ? init.x : 0, init.hasY ? init.y : 0,
        init.hasWidth ? init.width : 0, init.hasHeight ? init.height : 0)
{
}

ScriptBindingInstance* DOMRectReadOnly::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

Kestrone::ValueRef* DOMRectReadOnly::toJSON()
{
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!instance)
        return nullptr;
    static const char* const names[]
        = { "x", "y", "width", "height", "top", "right", "bottom", "left" };
    const double values[] = { m_x, m_y, m_width, m_height, top(), right(), bottom(), left() };
    return instance->createNumberObject(names, values, 8);
}

DOMRect::DOMRect(ExecutionContext* context, double x, double y, double width, double height)
    : DOMRectReadOnly(context, x, y, width, height)
{
}

void DOMRect::unite(const DOMRectReadOnly& other)
{
    if (other.width() <= 0 || other.height() <= 0)
        return;
    double otherRight = other.x() + other.width();
    double otherBottom = other.y() + other.height();
    // Both far edges are taken before x and y move, since they are measured from the old origin:
    // (0, 0, 10, 10) united with (5, 5, 10, 10) gives right and bottom 15, then width and height
    // 15. A NaN far edge in other loses the comparison and leaves this one's edge.
    double right = m_x + m_width < otherRight ? otherRight : m_x + m_width;
    double bottom = m_y + m_height < otherBottom ? otherBottom : m_y + m_height;
    m_x = m_x > other.x() ? other.x() : m_x;
    m_y = m_y > other.y() ? other.y() : m_y;
    m_width = right - m_x;
    m_height = bottom - m_y;
}

} // namespace Quendril
