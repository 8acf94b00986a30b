/*
 * Fills a list with the bounds object of each quad; since getBounds keeps its rectangle, list and
 * quad share it, and a change to the rectangle shows through both.
 */
#include "core/dom/DOMRectList.h"

#include "core/dom/DOMQuad.h"
#include "core/dom/DOMRect.h"
#include "core/dom/ExecutionContext.h"

namespace Quendril {

DOMRectList::DOMRectList(ExecutionContext* context)
    : m_context(context)
{
}

DOMRectList::DOMRectList(ExecutionContext* context, const GCVector<DOMQuad*>& quads)
    : m_context(context)
{
    for (uint64_t i = 0; i < quads.size(); ++i)
        m_rects.append(quads[i]->getBounds());
}

ScriptBindingInstance* DOMRectList::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

} // namespace Quendril
