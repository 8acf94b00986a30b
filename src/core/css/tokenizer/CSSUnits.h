// The units of CSS dimensions. Tokens carry these numbers, and the value
// parsers turn them into the unit enumerations of lengths, angles and times.
#pragma once

#include <cstdint>

namespace Quendril {

enum class CSSUnit : uint8_t {
    None = 0, // a plain number, or a unit text that is not in the table
    Number = 1, // a plain number in a media feature test
    Percentage = 2,
    Em = 3,
    Ex = 4,
    Px = 5,
    Cm = 6,
    Mm = 7,
    In = 8,
    Pt = 9,
    Pc = 10,
    Vw = 11,
    Vh = 12,
    Vmin = 13,
    Vmax = 14,
    Rem = 15,
    Ch = 16,
    Unused = 17, // no text; never produced
    Deg = 18,
    Rad = 19,
    Grad = 20,
    Turn = 21,
    Ms = 22,
    S = 23,
    Hz = 24,
    Khz = 25,
    Dppx = 26,
    Dpi = 27,
    Dpcm = 28,
    Fr = 29,
};

// Exact, case-sensitive match of a unit text ("px", "khz", ...); None for any
// other text, "%" included.
CSSUnit cssUnitFromName(const char* bytes, uint32_t length);
// The text of a unit ("%" for Percentage); "" for None, Number, Unused and
// numbers outside the table.
const char* cssUnitName(uint32_t unit);
inline const char* cssUnitName(CSSUnit unit) { return cssUnitName(static_cast<uint32_t>(unit)); }

} // namespace Quendril
