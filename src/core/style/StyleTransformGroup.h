// The computed transform of a style: the parsed transform functions turned
// into a group of converted functions (rare kind 32) with lengths kept as
// Lengths and angles in degrees, and the data record of each function type.
#pragma once

#include "core/style/Length.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class CSSTransformFunctionList;
class ComputedStyle;
struct CustomPropertyScope;

enum StyleTransformDataType : uint32_t {
    TransformMatrixType = 0,
    TransformTranslateType = 1,
    TransformScaleType = 2,
    TransformRotateType = 3,
    TransformSkewType = 4,
};

struct TransformMatrixData : public Collected {
    double a { 1 }, b { 0 }, c { 0 }, d { 1 }, e { 0 }, f { 0 };
};

struct TransformTranslateData : public Collected {
    Length x;
    Length y;
};

struct TransformScaleData : public Collected {
    double x { 1 };
    double y { 1 };
};

// The origin is the centre of an SVG rotate(angle, cx, cy).
struct TransformRotateData : public Collected {
    double angle { 0 };
    Length originX;
    Length originY;
};

// Both angles in degrees.
struct TransformSkewData : public Collected {
    double x { 0 };
    double y { 0 };
};

// Appends the converted functions of the list to the style's transform
// group, creating the group. var() arguments are resolved in the scope and
// reparsed; one that gives no argument ends the conversion there. The 3D
// functions and perspective are logged and flagged, translate3d keeps its
// two-dimensional part.
void toTransformDataGroup(const CSSTransformFunctionList&, const CustomPropertyScope&, ComputedStyle&);

} // namespace Quendril
