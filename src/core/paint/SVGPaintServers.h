// Paint servers of SVG fills and strokes: a url(#id) paint names a linear or
// radial gradient element, looked up first inside the shape's nearest svg
// element and then in the whole document, and becomes a canvas gradient
// paint over the reference box. Gradient fills that the canvas maps without
// rotation or skew are drawn through an image of the gradient that the
// document's native-gradient cache keeps, so that repaints and shapes of
// one gradient, size and placement render it once.
#pragma once

#include "platform/canvas/Color.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class Canvas;
class CanvasPaintStyle;
class Element;
class FrameSVGBox;
class Path;
class String;

// A gradient paint server resolved for one shape.
struct SVGGradientGeometry {
    // No gradient to draw: the colour fills (a gradient without stops, of
    // no length, or in bounding-box units over a box without area).
    bool solid { false };
    Color color;
    bool radial { false };
    // Linear: from (x0, y0) to (x1, y1); radial: from the focal circle
    // (x0, y0, r0) to the end circle (x1, y1, r1). In gradient space.
    float x0 { 0 }, y0 { 0 }, r0 { 0 }, x1 { 0 }, y1 { 0 }, r1 { 0 };
    // 0 pad, 1 reflect, 2 repeat.
    int32_t spread { 0 };
    // Gradient space to the shape's user space (the bounding box's unit
    // square in bounding-box units).
    SkMatrix toUser;
    // Offsets in [0, 1], never decreasing.
    std::vector<ColorStop> stops;
};

// The gradient that reference (the text inside url( ): "#" and an id)
// names, for a shape whose fill bounds in user units are objectBox; false
// when it names no gradient (the paint's own colour is then used).
bool resolveSVGGradient(FrameSVGBox*, String* reference, const FloatRect& objectBox, SVGGradientGeometry&);

// The canvas paint of a resolved gradient.
CanvasPaintStyle* makeCanvasFillStrokeSource(const SVGGradientGeometry&);
// The same from the reference; null when it names no gradient.
CanvasPaintStyle* makeCanvasFillStrokeSource(FrameSVGBox*, String* reference, const FloatRect& objectBox);

// Fills path (with the fill rule) with the gradient through the cached
// image of it; false, having drawn nothing, when the canvas rotates or
// skews the gradient, it does not pad, or the image would be too large.
// The canvas paint of the pattern that reference names (its tile rendered
// at the canvas's resolution and repeated), for a shape whose fill bounds
// in user units are objectBox; transparent for a pattern that shows
// nothing; null when reference names no pattern. Sets the canvas's image
// smoothing for the tile (off unless pattern space is rotated or skewed).
CanvasPaintStyle* makeSVGPatternSource(Canvas&, FrameSVGBox*, String* reference, const FloatRect& objectBox);

// The region a mask covers in the masked frame's user space (maskUnits,
// x, y, width, height; by default 10% around the object's box), and
// whether its content is in bounding-box units (maskContentUnits).
FloatRect svgMaskRegion(FrameSVGBox* masked, Element* mask, const FloatRect& objectBox, bool& contentInBoxUnits);

bool fillWithCachedGradient(Canvas&, FrameSVGBox*, Path*, bool nonZero, const SVGGradientGeometry&);

} // namespace Quendril
