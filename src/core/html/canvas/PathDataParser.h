// Reads path data text (the "d" grammar of vector graphics: M, L, H, V, C,
// S, Q, T, A and Z in absolute and relative forms) into a platform path.
// Reading stops at the first error; the segments before it stay, as a
// drawing of malformed path data shows what came before the fault.
#pragma once

#include <string>

namespace Quendril {

class Path;

// False when the text had an error (the path holds what came before it).
bool appendPathData(const std::string& text, Path&);

} // namespace Quendril
