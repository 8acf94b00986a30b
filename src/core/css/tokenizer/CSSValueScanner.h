// The reading state of one value word, and the small readers the value
// parsers share: numbers, identifier runs, quoted strings and white space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quendril {

struct CSSValueScanner {
    CSSValueScanner(const char* text, size_t length)
        : begin(text)
        , end(text + length)
        , cursor(text)
    {
    }
    explicit CSSValueScanner(const std::string& text)
        : CSSValueScanner(text.data(), text.size())
    {
    }

    bool atEnd() const { return cursor >= end; }
    // The byte at the cursor, or 0 at the end.
    char peek() const { return cursor < end ? *cursor : 0; }

    // Flags of readIdentifier: the bytes a run may hold besides a-z and 0-9.
    enum IdentifierFlags : uint32_t {
        kIdentifierDash = 0x1,
        kIdentifierPercent = 0x2,
        kIdentifierDot = 0x20,
        kIdentifierUnderscore = 0x40,
        kIdentifierPlus = 0x80,
        kIdentifierHash = 0x100,
        // Capital letters, for names that keep their case.
        kIdentifierCapitals = 0x200,
    };
    // The longest run of a-z, 0-9 and the flagged bytes into word; the
    // cursor moves over it. False for an empty run. No white space skipped.
    bool readIdentifier(uint32_t flags);
    // Skips white space; at a quote reads up to the same quote (no escapes)
    // into word and steps over the closing quote. Otherwise the cursor stays
    // where it was and the result is false.
    bool readQuotedString();

    const char* begin;
    const char* end;
    const char* cursor;
    float number { 0 };
    std::string word;
    std::string word2;
};

// At the cursor: an optional sign, digits, an optional fraction and an
// optional exponent, stored as a 32-bit float in the scanner; the cursor
// moves over it. False (cursor unchanged) when no number starts there. A
// sign followed by something else reads as 0 and consumes only the sign.
bool parseNumber(CSSValueScanner& scanner, bool& hasFraction);
bool parseNumber(CSSValueScanner& scanner);

// With the cursor just after a "(": the text up to its matching ")" (nested
// parentheses counted) into text and the cursor past that ")". False when it
// is not closed (the cursor is then at the end).
bool readToMatchingParenthesis(CSSValueScanner&, std::string& text);

// Advances cursor over value white space up to end.
void skipCSSWhiteSpace(const char* end, const char*& cursor);
inline void skipCSSWhiteSpace(CSSValueScanner& scanner) { skipCSSWhiteSpace(scanner.end, scanner.cursor); }

// Whether a number read by parseNumber is usable as a value: a number text
// beyond the float range reads as an infinity, which no value accepts.
bool isFiniteCSSNumber(float number);

// A finite number filling the whole text, not negative unless allowed.
bool parseWholeNumber(const char* bytes, size_t length, bool allowNegative, float& number);

} // namespace Quendril
