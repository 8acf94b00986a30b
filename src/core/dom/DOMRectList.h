// The rectangles getClientRects answers: filled once, from the bounds of a
// list of quads, and never changed.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectedArray.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class DOMQuad;
class DOMRect;
class ExecutionContext;

class DOMRectList final : public ScriptWrappable {
public:
    explicit DOMRectList(ExecutionContext*);
    // One rectangle per quad, its getBounds, in order.
    DOMRectList(ExecutionContext*, const GCVector<DOMQuad*>& quads);

    QUENDRIL_WRAPPER_OF(DOMRectList)
    ScriptBindingInstance* scriptBindingInstance() override;

    uint32_t length() const { return static_cast<uint32_t>(m_rects.size()); }
    // Null when index is not below the length.
    DOMRect* item(uint32_t index) const
    {
        return index < m_rects.size() ? m_rects[index] : nullptr;
    }

private:
    ExecutionContext* m_context;
    CollectedArray<DOMRect*> m_rects;
};

} // namespace Quendril
