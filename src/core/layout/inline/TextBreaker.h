// Cuts the text of a text frame into segments for inline layout and for
// preferred widths: words, runs of white space and preserved newlines, each
// with its width in the frame's font. Segments end at the line-break
// opportunities of ICU's line-break iterator for "en-US" (from the engine's
// iterator pool); text positions count characters (code points), so the
// iterator's UTF-16 offsets are converted.
#pragma once

#include "platform/geometry/LayoutUnit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class Font;
class Frame;
class FrameText;
class LineBreakerIteratorPool;
class String;

enum TextSegmentKind : int {
    // A run of collapsible white space, shown as one space.
    CollapsibleSpace = 0,
    // Preserved white space, one character per space.
    PreservedSpaces = 1,
    // A preserved newline (width 0).
    PreservedNewline = 2,
    // Text up to the next white space or break opportunity.
    Word = 3,
};

struct TextSegment {
    Frame* frame { nullptr };
    // The characters [start, end) of the frame's text.
    uint64_t start { 0 };
    uint64_t end { 0 };
    LayoutUnit width;
    int kind { CollapsibleSpace };
    // Laid out while the block is on its first line with no break pending.
    bool isFirstLine { false };
};

// What the breaker hands its segments to (inline layout, preferred widths).
class TextSegmentReceiver {
public:
    virtual ~TextSegmentReceiver() = default;
    // Asked before each segment is measured, so that it can follow the line
    // state the earlier segments changed: whether the segment lies on the
    // first line, and the font to measure it with.
    virtual Font* measuringFont(bool& isFirstLine) = 0;
    virtual void receiveSegment(const TextSegment&) = 0;
};

namespace TextBreaker {

    // The white-space bits of a style (normal 5, nowrap 1, pre 2, pre-line
    // 4, pre-wrap 6).
    constexpr uint32_t kNewlinesCollapse = 1;
    constexpr uint32_t kSpacesPreserved = 2;
    constexpr uint32_t kWrapAllowed = 4;

    // One code point from UTF-16 units at p (before end): a lead surrogate
    // with a trail gives the pair's code point and 2; any other surrogate
    // U+FFFD and 1; any other unit itself and 1.
    size_t decodeUTF16(const char16_t* p, const char16_t* end, char32_t& out);

    // U+0020, U+0009 to U+000D, and above U+007F the characters of ICU's
    // white-space bidirectional class, except U+2000 to U+200A, U+205F and
    // U+3000 (word characters). U+00A0 is a word character.
    bool isWhiteSpace(char32_t);
    // White space that ICU's u_isblank rejects (line ends).
    bool isNewline(char32_t);

    // The character belongs to a script written without spaces (Thai, Lao,
    // Khmer, Hangul, Yi, the CJK and kana blocks): a line may break after it.
    bool breaksBetweenLetters(char32_t);

    // The line-break opportunities of text as increasing character
    // positions, ending with its length; position 0 is not in the list, and
    // an empty text has none. The iterator is the pool's for "en-US".
    // Texts of one character and texts of ASCII letters, digits, spaces and
    // line feeds only (most text nodes of a page) are cut without the
    // iterator, with the iterator's result.
    std::vector<uint32_t> breakPositions(LineBreakerIteratorPool&, const String& text);
    // The same, always from the iterator.
    std::vector<uint32_t> breakPositionsFromIterator(LineBreakerIteratorPool&, const String& text);

    // Cuts text (the text of frame, with the given white-space bits) and
    // hands each segment to the receiver in text order, right after making
    // it.
    void breakText(LineBreakerIteratorPool&, Frame* frame, String* text, uint32_t whiteSpace,
        TextSegmentReceiver&);

    // The same for a text frame: its current text and its style's
    // white-space (normal without a style).
    void breakText(LineBreakerIteratorPool&, FrameText&, TextSegmentReceiver&);

} // namespace TextBreaker

} // namespace Quendril
