// The ellipsis of a line clamp: the last visible line of a clamped item
// gets one "…" after the last text run that keeps text; the runs after it
// are emptied, and the run itself keeps the longest prefix that leaves room
// for the marker (found by bisection over the font's widths). Nothing
// changes when the clamp cuts nothing off; the document's text keeps its
// characters (only the line's text runs change).
#include "core/layout/flex/FrameFlexibleBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/font/Font.h"
#include "platform/text/String.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Quendril {

// Unity builds join several files: the helpers keep a namespace of their own.
namespace LineClampHelpers {

    constexpr char32_t kEllipsis = 0x2026;

    void collectTextRuns(InlineBoxLayoutParentBox* parent, std::vector<InlineTextBox*>& runs)
    {
        for (uint64_t i = 0; i < parent->itemCount(); ++i) {
            FrameBox* item = parent->itemAt(i);
            if (InlineTextBox* run = parent->textBoxAt(i))
                runs.push_back(run);
            else if (item->isInlineNonReplacedBox())
                collectTextRuns(static_cast<InlineBoxLayoutParentBox*>(item), runs);
        }
    }

    String* runText(const InlineTextItem* run, uint64_t length)
    {
        std::u32string characters;
        characters.reserve(length + 1);
        for (uint64_t i = 0; i < length; ++i)
            characters.push_back(run->text()->charAt(run->textStart() + i));
        return String::fromUTF32Units(characters);
    }

    void emptyRun(InlineTextBox* run)
    {
        run->setText(String::emptyString, 0, 0);
        run->setWidth(LayoutUnit());
    }

    void applyEllipsis(LineBox* line)
    {
        std::vector<InlineTextBox*> runs;
        collectTextRuns(line, runs);
        LayoutUnit available = line->width();
        String* marker = String::fromCodePoint(kEllipsis);
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            InlineTextBox* box = *run;
            Font* font = box->style() ? box->style()->font() : nullptr;
            bool last = std::next(run) == runs.rend();
            if (!font || (!box->hasVisibleText() && !last)) {
                emptyRun(box);
                continue;
            }
            LayoutUnit markerWidth = font->textWidth(*marker);
            LayoutUnit room = available - sumXUpTo(box, line) - markerWidth;
            String* text = runText(box, box->textLength());
            uint64_t kept = 0;
            LayoutUnit keptWidth;
            if (room.raw() >= 0 && text->length()) {
                keptWidth = font->textWidth(*text);
                kept = text->length();
                if (keptWidth > room) {
                    kept = font->fittingPrefixLength(*text, room, keptWidth);
                    // At least one character comes back, fitting or not.
                    if (keptWidth > room)
                        kept = 0;
                }
            }
            if (!kept && !last) {
                emptyRun(box);
                continue;
            }
            // The first run keeps the marker even when no text fits.
            String* shown = runText(box, kept)->concat(marker);
            box->setText(shown, 0, shown->length());
            box->setWidth((kept ? keptWidth : LayoutUnit()) + markerWidth);
            return;
        }
    }

} // namespace LineClampHelpers

using namespace LineClampHelpers;

void FrameFlexibleBox::visitLines(FrameBox* item, const std::function<bool(FrameBlockBox*, LineBox*)>& visit)
{
    std::vector<FrameBox*> stack { item };
    while (!stack.empty()) {
        FrameBox* box = stack.back();
        stack.pop_back();
        if (!box->isFrameBlockBox() || box->isAbsolutelyPositioned())
            continue;
        auto* block = static_cast<FrameBlockBox*>(box);
        if (block->lineBoxCount() || !block->childrenAreBlockLevel()) {
            for (uint64_t i = 0; i < block->lineBoxCount(); ++i) {
                if (!visit(block, block->lineBoxAt(i)))
                    return;
            }
            continue;
        }
        // The first child on top.
        size_t mark = stack.size();
        for (Frame* child = block->firstChild(); child; child = child->nextSibling()) {
            if (child->isFrameBox())
                stack.push_back(static_cast<FrameBox*>(child));
        }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

void FrameFlexibleBox::applyLineClampEllipsis(LayoutContext&, FrameBox* item)
{
    int32_t count = lineClamp();
    LineBox* target = nullptr;
    bool rightToLeft = false;
    bool cut = false;
    visitLines(item, [&](FrameBlockBox* block, LineBox* line) {
        if (target) {
            // A line below the clamp: something was cut off.
            cut = true;
            return false;
        }
        if (!--count) {
            target = line;
            rightToLeft = block->style() && block->style()->direction() == 1;
        }
        return true;
    });
    if (cut && !rightToLeft)
        applyEllipsis(target);
}

} // namespace Quendril
