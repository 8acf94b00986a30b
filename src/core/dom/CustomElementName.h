// The name test of custom elements: lower-case, starting with a letter,
// holding a hyphen, made of name characters, and not one of the reserved
// hyphenated names of SVG and MathML.
#pragma once

namespace Quendril {

class String;

bool isValidCustomElementName(const String* name);

} // namespace Quendril
