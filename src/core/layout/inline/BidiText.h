// Character and run questions of bidirectional ordering, and the runs of
// one text: ICU's analysis of a text cut into runs that each read in one
// direction, with leading and trailing neutral characters split off into
// runs of their own so that they can take their direction from their
// neighbours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class String;

// The direction of a run: ICU's base-direction values.
enum BidiDirection : int {
    BidiLeftToRight = 0,
    BidiRightToLeft = 1,
    BidiMixed = 2,
    BidiNeutral = 3,
};

// A stretch [start, end) of a text (positions in characters of the
// engine's string) and its direction.
struct BidiRun {
    String* text { nullptr };
    uint64_t start { 0 };
    uint64_t end { 0 };
    int direction { BidiLeftToRight };
};

using BidiRunList = std::vector<BidiRun>;

namespace BidiText {

    // 0 for the bidirectional classes R, AL, RLE and RLO, 1 for L, LRE and
    // LRO, 2 for every other class.
    int strongDirectionOf(char32_t);
    // 0-9, U+0660 to U+0669 and U+06F0 to U+06F9.
    bool isDigit(char32_t);
    // Every character of [start, end) is a digit; an empty range is.
    bool isAllDigits(const String&, uint64_t start, uint64_t end);
    // The character at index is white space that ends a line: line feed,
    // vertical tab, form feed, carriage return and the other non-blank
    // white-space characters.
    bool isLineSeparatorSpace(const String&, uint64_t index);
    // The text may hold right-to-left text: a character of class R, AL, RLE
    // or RLO. Pure ASCII answers at once.
    bool mayHoldRightToLeft(const String&);
    // Stores ICU's base direction of the UTF-16 text (0 ltr, 1 rtl, 3
    // neutral) into the int that out points to and answers 0; the form
    // String::withUTF16CString and the run analysis call back with.
    int baseDirectionCallback(const char16_t* text, size_t length, void* out);

    // The runs of text analysed with the paragraph direction rtl (the first
    // strong character decides; rtl is the fallback), cleaned: an all-digit
    // run is neutral, and every other run loses its leading and trailing
    // neutral characters to one-character runs. A failed analysis gives one
    // run of the base direction.
    void computeTextRuns(String* text, bool rtl, BidiRunList& runs);
    // Splits run index [s, e) into [s, position + 1) and [position + 1, e),
    // each with the direction of its own text.
    void splitRun(BidiRunList& runs, uint64_t index, uint64_t position);

} // namespace BidiText

} // namespace Quendril
