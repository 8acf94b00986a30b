/*
 * Creates points from four numbers or from a dictionary's members and reaches the script binding
 * through the context the point was given.
 */
#include "core/dom/DOMPoint.h"

#include "core/dom/ExecutionContext.h"

namespace Quendril {

DOMPointReadOnly::DOMPointReadOnly(
    ExecutionContext* context, double x, double y, double z, double w)
    : m_context(context)
    , m_x(x)
    , m_y(y)
    , m_z(z)
    , m_w(w)
{
}

ScriptBindingInstance* DOMPointReadOnly::scriptBindingInstance()
{
    // A point without a context has no binding, so callers must be ready for null.
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

DOMPoint::DOMPoint(ExecutionContext* context, double x, double y, double z, double w)
    : DOMPointReadOnly(context, x, y, z, w)
{
}

DOMPoint::DOMPoint(ExecutionContext* context, const DOMPointInit& init)
    : DOMPointReadOnly(context, init.x, init.y, init.z, init.w)
{
}

} // namespace Quendril
