// Colour text of the 2D API (fillStyle, strokeStyle, shadowColor and
// gradient stops) read with the CSS colour grammar, and a colour written
// back the way the API reads it out.
#pragma once

#include "platform/canvas/Color.h"

namespace Quendril {

class String;

// An explicit colour or a colour keyword. "currentcolor" has no colour on
// a canvas and, like every other text that is no colour, gives false.
bool parseCanvasColor(const String* text, Color&);
// "#rrggbb" for an opaque colour, otherwise the rgba() text.
String* serializeCanvasColor(const Color&);

} // namespace Quendril
