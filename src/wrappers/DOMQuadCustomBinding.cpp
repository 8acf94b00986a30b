// DOMQuad.fromRect (the rectangle's corners clockwise from its origin) and
// DOMQuad.fromQuad (four point dictionaries).
#include "binding/generated/DOMQuadInitBinding.h"
#include "binding/generated/DOMRectInitBinding.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* fromRectDOMQuadCustom(Kestrone::ExecutionStateRef* state, DOMRectInit other)
{
    // Sets just x and y; the other members keep the values DOMPointInit starts with.
    auto corner = [](double x, double y) {
        DOMPointInit point;
        point.x = x;
        point.y = y;
        return point;
    };
    // For x 10, y 20, width 30, height 40 the corners are (10, 20), (40, 20), (40, 60), (10, 60).
    // A negative width is not normalised: -30 puts right at -20, left of the origin, and the
    // corner order stays the same.
    double right = other.x + other.width;
    double bottom = other.y + other.height;
    return Bindings::wrapperResult(new DOMQuad(Bindings::executionContextOf(state), corner(other.x, other.y),
        corner(right, other.y), corner(right, bottom), corner(other.x, bottom)));
}

Kestrone::ValueRef* fromQuadDOMQuadCustom(Kestrone::ExecutionStateRef* state, DOMQuadInit other)
{
    return Bindings::wrapperResult(
        new DOMQuad(Bindings::executionContextOf(state), other.p1, other.p2, other.p3, other.p4));
}

} // namespace Quendril
