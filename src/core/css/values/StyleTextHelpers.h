// Small text operations the style code shares: the text of a clip
// rectangle, a length-like value pair as a Length, and the byte-string
// helpers of the CSS value parsers.
#pragma once

#include "core/style/Length.h"

#include <string>
#include <vector>

namespace Quendril {

class String;
struct CSSStyleValuePair;

// The four lengths of clip: rect(...), in the order top, right, bottom, left.
struct ClipRectValue {
    Length top;
    Length right;
    Length bottom;
    Length left;

    // "rect(10.0px, auto, 30.0px, 5.0px)".
    String* toString() const;
};

// A length (kLength), a percentage (kPercentage, the fraction) or otherwise
// a calc expression: for values the parser already restricted to these.
Length lengthFromValuePair(const CSSStyleValuePair&);

// Background and mask positions: the keywords top and left give 0%, right
// and bottom 100%, center 50%; lengths, percentages and calc as themselves;
// a (keyword, offset) pair as the offset from that edge (right 10px: 100%
// less 10px).
bool positionValueToLength(const CSSStyleValuePair&, Length& out);
// Background and mask sizes: a value list of a width and an optional height
// (a missing or unusable item stays auto).
bool sizeValueToLengthSize(const CSSStyleValuePair&, LengthSize& out);

// Same length and the same bytes.
bool equalsASCII(const std::string& text, const char* nulTerminated);
// The text begins with the bytes of prefix.
bool startsWithASCII(const std::string& text, const char* nulTerminatedPrefix);
// The pieces between separators, empty ones included; a text without the
// separator is one piece.
std::vector<std::string> splitString(const std::string& text, char separator);
// A copy without leading and trailing white space: space and U+0009 to
// U+000D (no byte from 0x80 is white space).
std::string stripWhitespace(const std::string& text);

// Appends text in double quotes, with '"' and '\\' escaped by a backslash and
// line breaks (LF, CR, FF) as hexadecimal escapes, so that the CSS reader
// gets the same text back.
void appendQuotedCSSString(std::string& out, const std::string& text);
// Appends a name (UTF-8) so that the CSS reader reads it back as one
// identifier with the same text: a leading digit (or "-" and a digit), a lone
// "-", control characters and U+0080 to U+00A0 are written as escapes, other
// ASCII characters that cannot stand in a name are preceded by a backslash,
// NUL becomes U+FFFD. With escapeLatin1Controls false, U+0080 to U+00A0
// stay as they are (the script-visible CSS.escape).
void appendCSSIdentifier(std::string& out, const std::string& text, bool escapeLatin1Controls = true);

} // namespace Quendril
