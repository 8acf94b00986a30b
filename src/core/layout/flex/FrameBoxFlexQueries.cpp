// The flexible-box questions of FrameBox: which appended boxes are flex
// items, the axes of a container (flex display or the legacy box), and the
// small size operations the flex passes use.
#include "core/layout/FrameBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/inline/FrameText.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace FlexQueryHelpers {

    // Spaces and U+0009 to U+000D only (the empty text included).
    bool isWhiteSpaceOnly(const String* text)
    {
        if (!text)
            return true;
        for (uint64_t i = 0, length = text->length(); i < length; ++i) {
            char32_t c = text->charAt(i);
            if (c != ' ' && (c < 0x09 || c > 0x0d))
                return false;
        }
        return true;
    }

    bool isLegacyBox(const ComputedStyle* style)
    {
        return style && (style->display() == ComputedStyle::WebkitBox || style->display() == ComputedStyle::WebkitInlineBox);
    }

    // 0 row, 1 row-reverse, 2 column, 3 column-reverse.
    uint32_t flexDirection(const ComputedStyle* style) { return style ? style->flexDirection() : 0; }
    bool wrapsReverse(const ComputedStyle* style) { return style && style->flexWrap() == 2; }
    bool isRightToLeft(const ComputedStyle* style) { return style && style->direction() == 1; }

    // The row rule of the flex display: row runs along the direction,
    // row-reverse against it.
    bool rowRunsLeftToRight(const ComputedStyle* style)
    {
        uint32_t direction = flexDirection(style);
        return (!isRightToLeft(style) && direction == 0) || (isRightToLeft(style) && direction == 1);
    }

    // The column rule: the lines run left to right unless exactly one of
    // rtl and wrap-reverse holds.
    bool columnLinesRunLeftToRight(const ComputedStyle* style) { return isRightToLeft(style) == wrapsReverse(style); }

} // namespace FlexQueryHelpers

using namespace FlexQueryHelpers;

bool FrameBox::qualifiesAsFlexItem() const
{
    if (!isFrameBlockBox() || !isAnonymous())
        return true;
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isAbsolutelyPositioned())
            continue;
        if (!child->isFrameText() || !isWhiteSpaceOnly(static_cast<FrameText*>(child)->text()))
            return true;
    }
    return false;
}

bool FrameBox::isRowDirection() const
{
    const ComputedStyle* own = style();
    if (isLegacyBox(own))
        return own->boxOrient() == 0;
    return flexDirection(own) < 2;
}

bool FrameBox::isColumnDirection() const
{
    const ComputedStyle* own = style();
    if (isLegacyBox(own))
        return own->boxOrient() == 1;
    return flexDirection(own) >= 2;
}

bool FrameBox::isLtrDirection() const
{
    const ComputedStyle* own = style();
    if (isLegacyBox(own)) {
        if (own->boxOrient() == 1)
            return columnLinesRunLeftToRight(own);
        if (isRightToLeft(own))
            QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        return true;
    }
    return isRowDirection() ? rowRunsLeftToRight(own) : columnLinesRunLeftToRight(own);
}

bool FrameBox::isTopToBottomDirection() const
{
    const ComputedStyle* own = style();
    if (isLegacyBox(own) && own->boxOrient() == 1)
        return true;
    if (isRowDirection())
        return !wrapsReverse(own);
    return flexDirection(own) == 2;
}

void FrameBox::setContentWidth(LayoutUnit width) { setWidth(width + horizontalEdges(this)); }

void FrameBox::setContentHeight(LayoutUnit height) { setHeight(height + verticalEdges(this)); }

LayoutUnit FrameBox::verticalPadding() const
{
    LayoutBoxExtent pad = padding();
    return pad.top + pad.bottom;
}

LayoutUnit FrameBox::marginBoxHeight() const
{
    LayoutBoxExtent mar = margin();
    return max(LayoutUnit(), height() + mar.top + mar.bottom);
}

LayoutUnit FrameBox::toContentHeight(LayoutUnit height) const
{
    if (!hasBorderBoxSizing(this))
        return height;
    return max(LayoutUnit(), height - verticalEdges(this));
}

} // namespace Quendril
