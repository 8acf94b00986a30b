// Decoding of character references (decimal, hexadecimal and named) straight
// from the tokenizer's input, starting at the character after '&'. Every
// character consumed without decoding a reference is given back to the input.
#pragma once

#include "core/html/parser/HTMLEntityTable.h"
#include "core/util/SegmentedTextInput.h"

#include <cstdint>

namespace Quendril {

// The code points of one decoded reference (numeric ones give one, named ones
// at most two).
struct DecodedCharacterReference {
    uint32_t count { 0 };
    char32_t codePoints[4] {};

    // Appends value, or U+FFFD for 0, a surrogate or anything above U+10FFFF.
    void appendLegalCodePoint(uint32_t value);
    void append(char32_t codePoint);
};

// The state of one named-reference search: a range of candidate entries of
// the sorted table, narrowed one character at a time.
class NamedReferenceMatcher {
public:
    NamedReferenceMatcher();

    void advance(char32_t c);
    bool failed() const { return !m_first; }
    uint32_t matchedLength() const { return m_matchedLength; }
    const NamedCharacterReference* mostRecentMatch() const { return m_mostRecentMatch; }
    const NamedCharacterReference* first() const { return m_first; }
    const NamedCharacterReference* last() const { return m_last; }

    // The first and the last candidate whose byte at the matched length is
    // c; null when no candidate has it.
    const NamedCharacterReference* findFirst(char32_t c) const;
    const NamedCharacterReference* findLast(char32_t c) const;

private:
    uint32_t m_matchedLength { 0 };
    const NamedCharacterReference* m_mostRecentMatch { nullptr };
    const NamedCharacterReference* m_first;
    const NamedCharacterReference* m_last;
};

// A numeric reference whose digits ran past the end of the input so far: the
// digits read are consumed and their value kept, so a long reference fed in
// pieces is read once, not from its "&#" again at every piece.
struct NumericReferenceProgress {
    bool inDigits { false };
    bool hexadecimal { false };
    uint32_t value { 0 };
};

// Decodes the reference at the input's current character. additionalAllowed
// is 0 outside attribute values, else the value's delimiter (U+0022, U+0027,
// or '>' for unquoted values). Returns true when a reference was decoded into
// decoded (its characters consumed); false otherwise, with the input where it
// was. needMoreInput is set when the input ran out before the reference could
// be decided.
// With progress, a numeric reference cut off in its digits leaves them
// consumed and its state in progress; the next call goes on from there.
bool decodeCharacterReference(SegmentedTextInput& input, DecodedCharacterReference& decoded,
    bool& needMoreInput, char32_t additionalAllowed, NumericReferenceProgress* progress = nullptr);

// The named branch; c is the current character on entry and the character
// after the match on return.
bool decodeNamedCharacterReference(SegmentedTextInput& input, DecodedCharacterReference& decoded,
    bool& needMoreInput, char32_t additionalAllowed, char32_t& c);

} // namespace Quendril
