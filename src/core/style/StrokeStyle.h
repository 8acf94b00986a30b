// The keywords of stroke line caps and joins, shared by SVG strokes, CSS and
// the canvas 2D context.
#pragma once

#include <cstdint>

namespace Quendril {

class String;

enum StrokeLineCap : int32_t {
    LineCapButt = 0,
    LineCapRound = 1,
    LineCapSquare = 2,
};

enum StrokeLineJoin : int32_t {
    LineJoinRound = 0,
    LineJoinBevel = 1,
    LineJoinMiter = 2,
};

// The keyword; aborts outside 0 to 2.
String* strokeLineCapToString(int32_t);
String* strokeLineJoinToString(int32_t);
// Exact, case-sensitive; the output is left alone when nothing matches.
bool strokeLineCapFromString(const String*, int32_t& out);
bool strokeLineJoinFromString(const String*, int32_t& out);

} // namespace Quendril
