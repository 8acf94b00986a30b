// The HTML rules for parsing a signed integer from an attribute value (used
// for tabindex): leading HTML white space, an optional sign, at least one
// ASCII digit; parsing stops at the first non-digit.
#pragma once

#include "platform/text/String.h"

#include <cstdint>

namespace Quendril {

// True with the value stored in result when the text holds an integer in
// the range -2147483648 to 2147483647; false (result untouched) otherwise.
bool parseHTMLInteger(const String& text, int32_t& result);

} // namespace Quendril
