// Path data: the text of a path's d property turned into the commands of a
// Path, and the conversion of an elliptical arc into cubic Bézier segments
// (which the rect frame also uses for rounded corners).
#pragma once

namespace Quendril {

class Path;
class String;

// Appends the commands of d to path (the caller has emptied it). The parse
// ends at the first error: an unexpected token where a command letter is
// expected (logged), a parameter that is not a number, two "-" in a row or
// a command cut short. The path then keeps every command completed before
// the error.
void parsePath(String* d, Path* path);

// Appends the arc from (x1, y1), the path's current point, to (x2, y2) with
// radii rx and ry and the x axis rotated by rotation degrees, as at most one
// cubic segment per quarter turn. Nothing for an arc to its own start, a
// line for a radius of (nearly) 0.
void appendSVGArcToPath(Path* path, bool largeArc, bool sweep, double x1, double y1, double rx, double ry,
    double rotation, double x2, double y2);

} // namespace Quendril
