/*
 * Turns one text segment into pieces with widths, and cuts a run too wide for the space it is
 * given. The caller, layoutTextSegment, cuts the segment first, then for each piece in turn sets
 * the width, places the box and asks breakAfter about the last character, so a tab is measured
 * from where the earlier pieces left the pen. Both cutToFit overloads find the head through
 * cutHead and differ only in how the tail gets its width. No state is kept between calls, and
 * without a font widths come out as zero.
 */
#include "core/layout/inline/TextRun.h"

#include "core/style/ComputedStyle.h"
#include "platform/canvas/font/Font.h"
#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

namespace TextRun {

namespace {

    constexpr char32_t kNoBreakSpace = 0xa0;
    constexpr char32_t kTab = 0x09;

    LayoutUnit measure(Font* font, String* text, uint64_t start, uint64_t end)
    {
        if (!font || start >= end)
            return LayoutUnit();
        StringView view(text, start, end);
        return font->textWidth(view);
    }

} // namespace

static Cut cutHead(Font*, String* text, uint64_t start, uint64_t end, LayoutUnit free);

uint32_t wordBreak(const ComputedStyle* style)
{
    // Bits 8-10 of the shared block's flags.
    const ComputedStyleSharedData* shared = style ? style->sharedData() : nullptr;
    return shared ? (shared->m_flags >> 8) & 7 : WordBreakNormal;
}

void cutIntoSubSegments(
    const TextSegment& segment, const String& text, bool breakAll, std::vector<TextSegment>& pieces)
{
    pieces.clear();
    uint64_t p = segment.start;
    while (p < segment.end) {
        // Starting one past p makes every round advance. With "ab", U+00A0, "cd" in a word the
        // pieces are [0,2), [2,3) and [3,5).
        uint64_t e = p + 1;
        // A preserved tab is a piece of its own: its width depends on
        // where it starts on the line.
        bool tabs = segment.kind == PreservedSpaces;
        auto alone = [&](char32_t c) { return c == kNoBreakSpace || (tabs && c == kTab); };
        if (!breakAll && !alone(text.charAt(p))) {
            while (e < segment.end && !alone(text.charAt(e)))
                ++e;
        }
        TextSegment piece = segment;
        piece.start = p;
        piece.end = e;
        piece.width = LayoutUnit();
        pieces.push_back(piece);
        p = e;
    }
}

LayoutUnit subSegmentWidth(Font* font, const TextSegment& piece, String* text)
{
    float space = font ? font->spaceWidth : 0.0f;
    switch (piece.kind) {
    case CollapsibleSpace:
        return LayoutUnit::fromFloat(space);
    // Counts a tab as one space; layoutTextSegment sends a piece that starts with a tab to
    // tabWidth instead.
    case PreservedSpaces:
        return LayoutUnit::fromFloat(static_cast<float>(piece.end - piece.start) * space);
    case PreservedNewline:
        return LayoutUnit();
    default:
        return measure(font, text, piece.start, piece.end);
    }
}

LayoutUnit tabWidth(Font* font, LayoutUnit position)
{
    float space = font ? font->spaceWidth : 0.0f;
    float interval = 8 * space;
    // Written as a negation so that NaN is refused along with zero, before the division below.
    if (!(interval > 0))
        return LayoutUnit();
    float pen = position.toFloat();
    // The +1 moves a pen already on a stop to the next one. With a space of 4 the stops are 32
    // apart: pen 30 gives width 2, pen 31 is only 1 away and gives 33, pen 32 gives 32.
    float next = (std::floor(pen / interval) + 1) * interval;
    if (next - pen < space / 2)
        next += interval;
    return LayoutUnit::fromFloat(next - pen);
}

LayoutUnit preservedSpacesWidth(Font* font, const String& text, uint64_t start, uint64_t end, LayoutUnit position)
{
    float space = font ? font->spaceWidth : 0.0f;
    LayoutUnit width;
    uint64_t spaces = 0;
    for (uint64_t i = start; i < end; ++i) {
        if (text.charAt(i) != kTab) {
            ++spaces;
            continue;
        }
        // The spaces counted so far must be added before the tab is measured, since its width
        // depends on where it starts.
        width += LayoutUnit::fromFloat(static_cast<float>(spaces) * space);
        spaces = 0;
        width += tabWidth(font, position + width);
    }
    return width + LayoutUnit::fromFloat(static_cast<float>(spaces) * space);
}

BreakAfter breakAfter(char32_t last, uint32_t wordBreak)
{
    BreakAfter after;
    after.hyphen = last == 0xad || last == 0x2d || last == 0x2010;
    after.softHyphen = last == 0xad;
    // The hyphen test comes first, so a hyphen gives an opportunity even under keep-all; the ICU
    // block lookup runs last and only from U+007F up.
    after.opportunity = wordBreak == WordBreakBreakAll || after.hyphen
        || (last >= 0x7f && wordBreak != WordBreakKeepAll
            && TextBreaker::breaksBetweenLetters(last));
    return after;
}

LayoutUnit freeSpace(
    LayoutUnit available, LayoutUnit used, LayoutUnit pendingEdges, LayoutUnit indent)
{
    return available - used - pendingEdges - indent;
}

bool canSplit(const String& text, uint64_t start, uint64_t end, bool keepWordsWhole)
{
    // Adding to start, not subtracting from end, keeps the unsigned arithmetic from wrapping when
    // end is below start.
    return !keepWordsWhole && end >= start + 2 && !text.isAllSpaceOrNewline(start, end);
}

Cut cutToFit(Font* font, String* text, uint64_t start, uint64_t end, LayoutUnit free, LayoutUnit wholeWidth)
{
    Cut cut = cutHead(font, text, start, end, free);
    // The clamp keeps the tail from going negative if the head measures wider than the whole.
    cut.tailWidth = cut.cut < end ? max(LayoutUnit(), wholeWidth - cut.headWidth) : LayoutUnit();
    return cut;
}

Cut cutToFit(Font* font, String* text, uint64_t start, uint64_t end, LayoutUnit free)
{
    Cut cut = cutHead(font, text, start, end, free);
    if (cut.cut < end)
        cut.tailWidth = measure(font, text, cut.cut, end);
    return cut;
}

// Leaves tailWidth for the callers to fill.
static Cut cutHead(Font* font, String* text, uint64_t start, uint64_t end, LayoutUnit free)
{
    Cut cut;
    cut.cut = start + 1;
    // One character or none cannot be divided, so it is all head, whatever the free space.
    if (end <= start + 1) {
        cut.cut = end;
        cut.headWidth = measure(font, text, start, end);
        return cut;
    }
    if (font) {
        StringView word(text, start, end);
        LayoutUnit width;
        size_t length = font->fittingPrefixLength(word, free, width);
        // The head keeps at least one character, even when it does not fit.
        cut.cut = start + (length ? length : 1);
        cut.headWidth = width;
    }
    return cut;
}

} // namespace TextRun

} // namespace Quendril
