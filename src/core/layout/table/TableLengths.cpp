/*
 * Sorts style lengths into the kinds table layout tells apart and turns pixel values into
 * LayoutUnits, which count 64ths of a pixel. layoutTableHeight reads a height with heightOf, asks
 * kindOf whether it can be resolved, and hands the pixels to fromPixels. resolve and borderSpacing
 * end there too, so pixel values are truncated and clamped in one place.
 */
#include "core/layout/table/TableLengths.h"

#include "core/layout/Frame.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"

#include <cmath>

namespace Quendril {

namespace TableLengths {

    Kind kindOf(const Length& length)
    {
        switch (length.type()) {
        case Length::Auto:
            return Kind::Auto;
        case Length::Percent:
            return Kind::Percentage;
        case Length::Calc:
            // A calc without percentages needs no containing block; layoutTableHeight resolves the
            // other sort only when the containing block's height is definite.
            return length.isPercentFreeCalc() ? Kind::Definite : Kind::CalcWithPercentage;
        case Length::Fixed:
        case Length::Ex:
        case Length::Em:
        case Length::Rem:
        case Length::Ch:
        case Length::Vw:
        case Length::Vh:
        case Length::Vmin:
        case Length::Vmax:
            return Kind::Definite;
        default:
            return Kind::Other;
        }
    }

    Length widthOf(const Frame* frame)
    {
        ComputedStyle* style = frame ? frame->style() : nullptr;
        return style ? style->rareLength(RareDataKind::Width) : Length();
    }

    Length heightOf(const Frame* frame)
    {
        ComputedStyle* style = frame ? frame->style() : nullptr;
        return style ? style->rareLength(RareDataKind::Height) : Length();
    }

    LayoutUnit fromPixels(double pixels)
    {
        double product = pixels * 64.0;
        // Must come first: a NaN fails both range tests below and would reach the integer cast,
        // which is undefined for it.
        if (std::isnan(product))
            return LayoutUnit();
        // The range is tested while still in double, since casting an out-of-range value is
        // undefined; an infinity is clamped here as well.
        if (product >= 2147483647.0)
            return LayoutUnit::fromRaw(LayoutUnit::kMax);
        if (product <= -2147483648.0)
            return LayoutUnit::fromRaw(LayoutUnit::kMin);
        // The cast drops the fraction: 0.99 px gives 63.36 and becomes 63, and -0.99 px becomes
        // -63.
        return LayoutUnit::fromRaw(static_cast<int32_t>(product));
    }

    LayoutUnit resolve(const Length& length, const Frame* frame)
    {
        return fromPixels(length.toPixelValueForFrame(LayoutUnit(), frame));
    }

    LayoutUnit multiply(uint64_t count, LayoutUnit value)
    {
        // Raw values are already 64ths, so no scaling is needed: 3 times 2 px is 3 * 128 = 384, or
        // 6 px. Working in double lets a large count clamp below instead of overflowing.
        double product = static_cast<double>(count) * static_cast<double>(value.raw());
        if (product >= 2147483647.0)
            return LayoutUnit::fromRaw(LayoutUnit::kMax);
        if (product <= -2147483648.0)
            return LayoutUnit::fromRaw(LayoutUnit::kMin);
        return LayoutUnit::fromRaw(static_cast<int32_t>(product));
    }

    Spacing borderSpacing(const Frame* table)
    {
        ComputedStyle* style = table ? table->style() : nullptr;
        // Collapsed borders leave no room between cells.
        if (!style || style->borderCollapse() == 1)
            return {};
        return { resolve(style->borderSpacingHorizontal(), table), resolve(style->borderSpacingVertical(), table) };
    }

} // namespace TableLengths

} // namespace Quendril
