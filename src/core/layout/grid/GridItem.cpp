// A grid item of one layout run.
#include "core/layout/grid/GridItem.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/FrameBox.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

GridItem::GridItem(FrameBox* frame, uint64_t orderIndex)
    : frame(frame)
    , orderIndex(orderIndex)
{
    // Auto margins are noted up front, because layoutItemInArea writes them into the style as 0 px
    // during layout.
    if (frame) {
        marginLeftAuto = isMarginAuto(frame, BoxLengths::Left);
        marginRightAuto = isMarginAuto(frame, BoxLengths::Right);
    }
}

uint64_t GridItem::spanOf(const GridLine& start, const GridLine& end)
{
    if (start.hasLine() && end.hasLine())
        return end.line - start.line;
    // A start span above 1 wins over the end's.
    if (start.span > 1)
        return start.span;
    if (end.span > 1)
        return end.span;
    return start.span;
}

} // namespace Quendril
