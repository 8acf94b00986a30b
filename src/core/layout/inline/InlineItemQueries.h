// Small questions inline layout asks of the boxes it places: their kind,
// their margin-box width and the metrics of their font.
#pragma once

#include "core/layout/inline/FrameCounterText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/font/Font.h"

namespace Quendril {

namespace InlineItem {

    // Whether a line item (or a box that may be one) is a run of text: a
    // text box, or a text frame standing on the line as its own item (a
    // text frame is never reached as a box otherwise).
    inline bool isText(const Frame& frame) { return frame.isInlineTextBox() || frame.isFrameText(); }

    // Whether frame has a position and size in its parent: a box, or a
    // text frame standing on a line as its own item (a text frame of the
    // tree alone has none, and is not a box).
    inline bool hasBoxGeometry(const Frame& frame)
    {
        if (frame.isFrameBox())
            return true;
        Frame* parent = frame.isFrameText() ? frame.parent() : nullptr;
        return parent && parent->isInlineBoxLayoutParentBox();
    }

    inline InlineTextItem* asText(Frame* frame)
    {
        return frame && isText(*frame) ? static_cast<InlineTextItem*>(frame) : nullptr;
    }
    inline const InlineTextItem* asText(const Frame* frame)
    {
        return frame && isText(*frame) ? static_cast<const InlineTextItem*>(frame) : nullptr;
    }

    // A text item that is a text box of its own, whose run may be changed
    // (merged, split, cut).
    inline InlineTextBox* asTextBox(Frame* frame)
    {
        return frame && frame->isInlineTextBox() ? static_cast<InlineTextBox*>(frame) : nullptr;
    }

    inline InlineNonReplacedBox* asFragment(Frame* frame)
    {
        return frame && frame->isInlineNonReplacedBox() ? static_cast<InlineNonReplacedBox*>(frame)
                                                        : nullptr;
    }

    // A null box counts as a single space.
    inline bool isSingleSpace(Frame* frame)
    {
        if (!frame)
            return true;
        InlineTextItem* text = asText(frame);
        return text && text->isCollapsedSpace();
    }

    // width + (marginLeft + marginRight), at least 0.
    inline LayoutUnit marginBoxWidth(const FrameBox& box)
    {
        LayoutBoxExtent margin = box.margin();
        return max(LayoutUnit(), box.width() + (margin.left + margin.right));
    }

    // The box of a list marker that sits outside its list item's lines.
    inline bool isOutsideListMarker(const FrameBox& box)
    {
        Frame* text = box.isFrameBlockBox() ? box.firstChild() : nullptr;
        return text && text->isFrameCounterText()
            && static_cast<FrameCounterText*>(text)->kind() == FrameCounterText::OutsideMarker;
    }

    inline bool isOutOfFlow(const Frame& frame)
    {
        return frame.isFloating() || frame.isAbsolutelyPositioned();
    }

    // The whole-pixel metrics of a style's font; zeros without one.
    inline FontMetrics fontMetrics(const ComputedStyle* style)
    {
        Font* font = style ? style->font() : nullptr;
        if (!font || !font->faces || font->faces->items.empty())
            return FontMetrics();
        return font->faces->items[0]->metrics(font->size);
    }

    // Line wrapping is allowed (white-space normal, pre-wrap, pre-line).
    inline bool allowsWrapping(const ComputedStyle* style)
    {
        return !style || (style->whiteSpace() & 4);
    }

    // inline, inline-list-item, inline-block, inline-table, inline-flex,
    // inline-grid, -webkit-inline-box and none: the displays a positioned
    // box keeps a placeholder on the line for.
    inline bool keepsPlaceholder(uint32_t originalDisplay)
    {
        switch (originalDisplay) {
        case ComputedStyle::Inline:
        case ComputedStyle::InlineListItem:
        case ComputedStyle::InlineBlock:
        case ComputedStyle::InlineTable:
        case ComputedStyle::InlineFlex:
        case ComputedStyle::InlineGrid:
        case ComputedStyle::WebkitInlineBox:
        case ComputedStyle::DisplayNone:
            return true;
        default:
            return false;
        }
    }

} // namespace InlineItem

} // namespace Quendril
