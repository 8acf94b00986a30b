// Small helpers of the 2D API's argument handling: keyword tables matched
// exactly (keywords are case-sensitive), and rectangles with negative sizes
// turned into the same area with positive ones.
#pragma once

#include "platform/text/String.h"

#include <cstddef>

namespace Quendril {

// The index of the text in the table, or -1.
template <size_t N>
int canvasKeywordIndex(const String* text, const char* const (&table)[N])
{
    if (!text)
        return -1;
    for (size_t i = 0; i < N; ++i) {
        if (text->equals(table[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// A negative width or height covers the span before the corner.
template <typename T>
void normalizeCanvasRect(T& x, T& y, T& width, T& height)
{
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
}

} // namespace Quendril
