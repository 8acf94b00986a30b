// A quadrilateral of four points, with the bounding rectangle computed on
// the first getBounds and kept from then on (later moves of the points do
// not reach it). Element and range geometry build one per box.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/DOMPoint.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class DOMRect;

// A script dictionary's quad: four point records (a missing one is the
// default point).
struct DOMQuadInit {
    DOMPointInit p1, p2, p3, p4;
};

class DOMQuad final : public ScriptWrappable {
public:
    // Four new points made from the records, in order.
    DOMQuad(ExecutionContext*, const DOMPointInit& p1, const DOMPointInit& p2,
        const DOMPointInit& p3, const DOMPointInit& p4);

    QUENDRIL_WRAPPER_OF(DOMQuad)
    ScriptBindingInstance* scriptBindingInstance() override;

    DOMPoint* p1() const { return m_p1; }
    DOMPoint* p2() const { return m_p2; }
    DOMPoint* p3() const { return m_p3; }
    DOMPoint* p4() const { return m_p4; }

    // The box of the four points; an infinite edge is clamped to the 32-bit
    // integer range. The same object on every call.
    DOMRect* getBounds();

private:
    ExecutionContext* m_context;
    DOMPoint* m_p1;
    DOMPoint* m_p2;
    DOMPoint* m_p3;
    DOMPoint* m_p4;
    DOMRect* m_bounds { nullptr };
};

// The quad of a rectangle in layout units: its corners clockwise from the
// top left, in CSS pixels.
DOMQuad* quadOfLayoutRect(ExecutionContext*, const LayoutRect&);
// The first quad's bounds grown by each later quad's (DOMRect::unite); a
// new (0, 0, 0, 0) without quads.
DOMRect* boundingRectOfQuads(ExecutionContext*, const GCVector<DOMQuad*>&);

} // namespace Quendril
