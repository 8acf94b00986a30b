// text-overflow: the text boxes of a block that may not wrap and hides its
// horizontal overflow are cut at the block's content edge, and a marker
// (U+2026, or the style's string) shows where. Only text boxes are cut;
// inline blocks, replaced boxes and inline fragments stay as they are.
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/inline/LineFormattingContext.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/font/Font.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    LayoutUnit truncationWidthOf(Font* font, String* text, uint64_t start, uint64_t end)
    {
        if (!font || start >= end)
            return LayoutUnit();
        StringView view(text, start, end);
        return font->textWidth(view);
    }

    // The longest prefix [start, cut) whose width is at most room (an
    // exact fit is kept), or start when not even one character fits.
    uint64_t fittingPrefixEnd(Font* font, String* text, uint64_t start, uint64_t end, LayoutUnit room)
    {
        if (!font || start >= end || room.raw() < 0)
            return start;
        StringView view(text, start, end);
        LayoutUnit width;
        size_t length = font->fittingPrefixLength(view, room, width);
        if (length && width > room)
            length = 0;
        return start + length;
    }

    // The start of the longest suffix [cut, end) whose width is at most
    // room, or end when not even one character fits. A suffix never gets
    // narrower as it grows, so the search bisects: log n measurements.
    uint64_t fittingSuffixStart(Font* font, String* text, uint64_t start, uint64_t end, LayoutUnit room)
    {
        if (!font || start >= end || room.raw() < 0)
            return end;
        uint64_t low = start;
        uint64_t high = end;
        while (low < high) {
            uint64_t middle = low + (high - low) / 2;
            if (truncationWidthOf(font, text, middle, end) <= room)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

    // The distance from the block's border-box left edge to the box's.
    LayoutUnit truncationOffsetInBlock(const FrameBox& box, const FrameBlockBox& block)
    {
        LayoutUnit offset;
        for (const Frame* up = &box; up && up != &block; up = up->parent()) {
            if (up->isFrameBox())
                offset = offset + static_cast<const FrameBox*>(up)->x();
        }
        return offset;
    }

} // namespace

void InlineTextBox::truncateWithMarker(Font* font, String* marker, bool markerAtEnd, LayoutUnit overflow)
{
    RunRecord* run = ensureRunRecord();
    if (!run->cut)
        run->cut = new TextTruncation();
    TextTruncation& cut = *run->cut;
    String* text = this->text();
    cut.markerAtEnd = markerAtEnd;
    LayoutUnit markerWidth = truncationWidthOf(font, marker, 0, marker->length());
    LayoutUnit room = width() - overflow;
    uint64_t start = textStart();
    uint64_t end = textEnd();
    // The shown text and the marker may fill the room exactly.
    LayoutUnit textRoom = room - markerWidth;
    bool shown = markerWidth <= room;
    if (markerAtEnd) {
        uint64_t cutEnd = shown ? fittingPrefixEnd(font, text, start, end, textRoom) : start;
        cut.shownStart = start;
        cut.shownEnd = cutEnd;
    } else {
        uint64_t cutStart = shown ? fittingSuffixStart(font, text, start, end, textRoom) : end;
        cut.shownStart = cutStart;
        cut.shownEnd = end;
    }
    if (!shown) {
        cut.fullyHidden = true;
        return;
    }
    cut.marker = marker;
    cut.shownWidth = truncationWidthOf(font, text, cut.shownStart, cut.shownEnd);
}

void LineFormattingContext::truncateOverflowingText()
{
    ComputedStyle* style = block->style();
    auto* record = style ? style->rareRecord<TextOverflowData>(RareDataKind::TextOverflow) : nullptr;
    if (!record)
        return;
    String* marker = CSSTextOverflowValue::string(record->value);
    if (!marker)
        marker = String::fromCodePoint(0x2026);
    LayoutBoxExtent padding = block->padding();
    LayoutBoxExtent border = block->border();
    // The limits lie 1/64 px beyond the content edge: a box that ends
    // exactly at the edge is not cut.
    LayoutUnit limit = rightToLeft ? (border.left + padding.left) - LayoutUnit::fromRaw(1)
                                   : block->width() - (padding.right + border.right) + LayoutUnit::fromRaw(1);

    std::vector<InlineTextBox*> boxes;
    std::vector<InlineBoxLayoutParentBox*> parents;
    for (uint64_t i = 0; i < block->lineBoxCount(); ++i)
        parents.push_back(block->lineBoxAt(i));
    // The text boxes on the lines and in their inline fragments, in order.
    while (!parents.empty()) {
        InlineBoxLayoutParentBox* parent = parents.front();
        parents.erase(parents.begin());
        std::vector<InlineBoxLayoutParentBox*> nested;
        for (uint64_t i = 0; i < parent->itemCount(); ++i) {
            FrameBox* item = parent->itemAt(i);
            if (InlineTextBox* text = InlineItem::asTextBox(item))
                boxes.push_back(text);
            else if (InlineNonReplacedBox* fragment = InlineItem::asFragment(item))
                nested.push_back(fragment);
        }
        parents.insert(parents.begin(), nested.begin(), nested.end());
    }

    // A box hidden in one pass moves the limit over it, so that the box
    // before it shows the marker in the next; a pass that hides nothing
    // ends the loop, and a hidden box is never looked at again.
    bool changed = true;
    while (changed) {
        changed = false;
        for (InlineTextBox* box : boxes) {
            if (box->isFullyHidden())
                continue;
            ComputedStyle* textStyle = measuringStyle(*box, box->hasFlag(Frame::UsesFirstLineStyle));
            Font* font = textStyle ? textStyle->font() : nullptr;
            LayoutUnit start = truncationOffsetInBlock(*box, *block);
            if (!rightToLeft) {
                LayoutUnit right = start + box->width();
                if (right < limit)
                    continue;
                LayoutUnit overflow = right - block->width() + (padding.right + border.right);
                box->truncateWithMarker(font, marker, true, overflow);
                if (box->isFullyHidden()) {
                    changed = true;
                    limit = min(limit, start);
                }
                continue;
            }
            if (limit < start)
                continue;
            box->truncateWithMarker(font, marker, false, LayoutUnit());
            if (box->isFullyHidden())
                continue;
            box->truncateWithMarker(font, marker, false, (border.left + padding.left) - start);
            if (box->isFullyHidden()) {
                changed = true;
                LayoutUnit markerWidth = truncationWidthOf(font, marker, 0, marker->length());
                limit = max(limit, start + box->width() + markerWidth);
            }
        }
    }
}

} // namespace Quendril
