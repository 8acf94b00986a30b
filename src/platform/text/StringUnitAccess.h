// Helpers for string algorithms that work on any storage width: they call a
// generic function with the typed unit pointer of a StringBufferAccessData.
#pragma once

#include "platform/text/String.h"

namespace Quendril {

inline size_t unitSize(int charKind)
{
    return charKind == CharKind8 ? 1 : charKind == CharKind16 ? 2 : 4;
}

// Calls function(units, length) with units as const LChar*, const char16_t*
// or const char32_t*, and returns what it returns.
template<typename Function>
inline auto visitUnits(const StringBufferAccessData& data, Function&& function)
{
    switch (data.charKind) {
    case CharKind8:
        return function(data.bytes(), data.length);
    case CharKind16:
        return function(data.units16(), data.length);
    default:
        return function(data.units32(), data.length);
    }
}

} // namespace Quendril
