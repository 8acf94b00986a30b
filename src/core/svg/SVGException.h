// How the SVG value objects fail: a DOMException in the owner's context whose
// message is the name of its legacy code (IndexSizeError,
// NoModificationAllowedError, NotSupportedError, SyntaxError), or a script
// TypeError (code 105) with the message given.
#pragma once

#include <cstdint>

namespace Quendril {

class SVGElement;

[[noreturn]] void throwSVGException(const SVGElement* owner, uint16_t code, const char* message = nullptr);
// The TypeError of a NaN or infinite number.
[[noreturn]] void throwNonFiniteSVGNumber(const SVGElement* owner);
// x unless it is NaN or infinite, which throws the TypeError.
void checkFiniteSVGNumber(const SVGElement* owner, float x);

} // namespace Quendril
