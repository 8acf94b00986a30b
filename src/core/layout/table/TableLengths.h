// How table layout reads lengths: the kinds a table width can be, a
// definite length resolved without a percentage base, pixel values made
// into LayoutUnits by truncation with clamping, and the table's border
// spacing.
#pragma once

#include "platform/geometry/LayoutUnit.h"

#include <cstdint>

namespace Quendril {

class Frame;
class FrameBox;
class Length;

namespace TableLengths {

    enum class Kind : uint8_t {
        // No width, or auto.
        Auto,
        // px, font-relative or viewport units, or a calc without
        // percentages.
        Definite,
        Percentage,
        // A calc expression holding percentages.
        CalcWithPercentage,
        // Anything else (numbers, fit-content).
        Other,
    };

    Kind kindOf(const Length&);
    inline bool isDefinite(const Length& length) { return kindOf(length) == Kind::Definite; }
    // A length's width style (auto without a style).
    Length widthOf(const Frame*);
    Length heightOf(const Frame*);

    // px as a LayoutUnit: times 64, truncated toward zero; at or above the
    // largest value the largest, at or below the smallest the smallest; a
    // NaN gives 0.
    LayoutUnit fromPixels(double pixels);
    // A definite length resolved on frame with percentage base 0.
    LayoutUnit resolve(const Length&, const Frame*);
    // The ratio of two LayoutUnits' px values.
    inline double ratio(LayoutUnit a, LayoutUnit b)
    {
        return static_cast<double>(a.toFloat()) / static_cast<double>(b.toFloat());
    }
    // count times value, saturating.
    LayoutUnit multiply(uint64_t count, LayoutUnit value);

    struct Spacing {
        LayoutUnit horizontal;
        LayoutUnit vertical;
    };
    // The table style's border spacing resolved on the table.
    Spacing borderSpacing(const Frame* table);

} // namespace TableLengths

} // namespace Quendril
