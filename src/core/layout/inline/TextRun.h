// How the segments of a text frame become text boxes, the parts that need no
// line: a segment cut into sub-segments (each U+00A0 alone, or every
// character alone under word-break break-all), the width of each, the break
// opportunity after each, and a text box cut to fit the space left on a
// line.
#pragma once

#include "core/layout/inline/TextBreaker.h"
#include "platform/geometry/LayoutUnit.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class ComputedStyle;
class Font;
class String;

namespace TextRun {

    // word-break: 0 normal, 1 break-all, 2 keep-all, 3 break-word; normal
    // for a style without text data, or no style.
    enum WordBreak : uint32_t {
        WordBreakNormal = 0,
        WordBreakBreakAll = 1,
        WordBreakKeepAll = 2,
        WordBreakBreakWord = 3,
    };
    uint32_t wordBreak(const ComputedStyle*);

    // The segment's pieces in text order, with its kind and first-line flag:
    // a piece is one character when that character is U+00A0 or breakAll is
    // set, else it runs to the next U+00A0 or to the segment's end. Widths
    // are left for subSegmentWidth.
    void cutIntoSubSegments(const TextSegment&, const String& text, bool breakAll,
        std::vector<TextSegment>& pieces);

    // A piece's width in font: one space width for a collapsible space, the
    // length times the space width (in single precision) for preserved
    // spaces, 0 for a newline, the measured text for a word.
    LayoutUnit subSegmentWidth(Font*, const TextSegment&, String* text);

    // The width of a preserved tab that starts position from the line's
    // start: to the next tab stop, stops every eight space widths, and the
    // stop after it when the next is nearer than half a space.
    LayoutUnit tabWidth(Font*, LayoutUnit position);
    // Preserved white space [start, end) of text starting at position:
    // spaces one space width each, tabs to their stops.
    LayoutUnit preservedSpacesWidth(Font*, const String& text, uint64_t start, uint64_t end, LayoutUnit position);

    // What follows a piece that ends in last: a break opportunity (under
    // break-all; after a hyphen U+002D, U+2010 or U+00AD; after a character
    // of a script written without spaces, unless keep-all), and whether
    // that character is a hyphen and a soft one.
    struct BreakAfter {
        bool opportunity { false };
        bool hyphen { false };
        bool softHyphen { false };
    };
    BreakAfter breakAfter(char32_t last, uint32_t wordBreak);

    // The space left on a line: available - used - pendingEdges - indent,
    // each step saturating.
    LayoutUnit freeSpace(
        LayoutUnit available, LayoutUnit used, LayoutUnit pendingEdges, LayoutUnit indent);

    // A text box may be cut when its text is visible (not all spaces and
    // U+0009 to U+000D), words need not be kept whole (overflow-wrap
    // break-word) and it holds at least two characters.
    bool canSplit(const String& text, uint64_t start, uint64_t end, bool keepWordsWhole);

    // Where a text box [start, end) is cut to fit free: the head [start,
    // cut) is the longest prefix whose width is at most free (an exact fit
    // is taken whole), but never empty; the tail [cut, end) is measured
    // again. The search measures prefixes by running sums (or bisection for
    // shaped text), so its cost follows the head, not the word.
    struct Cut {
        uint64_t cut { 0 };
        LayoutUnit headWidth;
        LayoutUnit tailWidth;
    };
    Cut cutToFit(Font*, String* text, uint64_t start, uint64_t end, LayoutUnit free);
    // The same for a run whose whole width is known: the tail's width is
    // what the head leaves of it (exact for text measured by advances), so
    // that cutting a long word line after line costs its length once.
    Cut cutToFit(Font*, String* text, uint64_t start, uint64_t end, LayoutUnit free, LayoutUnit wholeWidth);

} // namespace TextRun

} // namespace Quendril
