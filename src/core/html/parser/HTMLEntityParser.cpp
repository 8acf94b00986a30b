/*
 * Decodes the text after an ampersand into code points. Numeric references are accumulated digit
 * by digit; names first try a short list of common spellings against the raw 8-bit run, then
 * narrow a range of the sorted table one character at a time until no candidate is left, and the
 * longest full match wins. Characters are taken from the input as they are read, so a path that
 * decides against a reference unreads them first. Running out of input sets needMoreInput; only
 * numeric digits can stay consumed then, with their value carried in the caller's progress object.
 */
#include "core/html/parser/HTMLEntityParser.h"

#include "platform/logging/Assertions.h"

#include <cstring>

namespace Quendril {

const NamedCharacterReference* namedCharacterReferenceTableBegin()
{
    return namedCharacterReferenceTable;
}

// Inclusive: this is the last entry itself, which is why the searches add one to form their
// exclusive upper bound.
const NamedCharacterReference* namedCharacterReferenceTableLast()
{
    return namedCharacterReferenceTable + namedCharacterReferenceCount - 1;
}

const NamedCharacterReference* firstReferenceStartingWith(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return namedReferenceStartsUpper[c - 'A'];
    if (c >= 'a' && c <= 'z')
        return namedReferenceStartsLower[c - 'a'];
    return nullptr;
}

const NamedCharacterReference* lastReferenceStartingWith(char32_t c)
{
    // A letter's entries end just before the next letter's start, so 'Z' reads index 26: the start
    // arrays need one element past the last letter.
    if (c >= 'A' && c <= 'Z')
        return namedReferenceStartsUpper[c - 'A' + 1] - 1;
    if (c >= 'a' && c <= 'z')
        return namedReferenceStartsLower[c - 'a' + 1] - 1;
    return nullptr;
}

void DecodedCharacterReference::append(char32_t codePoint)
{
    // Numeric references append one code point and named ones at most two.
    if (count > 3)
        releaseAssertFailure("HTMLEntityParser", "append", 70, "RELEASE_ASSERT");
    codePoints[count++] = codePoint;
}

void DecodedCharacterReference::appendLegalCodePoint(uint32_t value)
{
    // The out-of-range mark 0xFFFFFFFF from the digit loop is above 0x10FFFF, so it ends up as
    // U+FFFD here too.
    if (!value || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = 0xFFFD;
    append(value);
}

NamedReferenceMatcher::NamedReferenceMatcher()
    : m_first(namedCharacterReferenceTableBegin())
    , m_last(namedCharacterReferenceTableLast())
{
}

// The entry's byte at position, with names no longer than position lying
// before every character.
static inline int64_t byteAt(const NamedCharacterReference* entry, uint32_t position)
{
    // The signed 64-bit result lets -1 compare below every character; an unsigned type would turn
    // it into the largest value and break the order the searches rely on.
    if (entry->length <= position)
        return -1;
    return static_cast<unsigned char>(entry->name[position]);
}

const NamedCharacterReference* NamedReferenceMatcher::findFirst(char32_t c) const
{
    // Every candidate shares the first m_matchedLength bytes, so the bytes at
    // that position rise through the range: halve towards the first one >= c.
    const NamedCharacterReference* low = m_first;
    const NamedCharacterReference* high = m_last + 1;
    while (low < high) {
        const NamedCharacterReference* probe = low + (high - low) / 2;
        if (byteAt(probe, m_matchedLength) < static_cast<int64_t>(c))
            low = probe + 1;
        else
            high = probe;
    }
    // The search stops at the first byte >= c, which may belong to a larger character or lie past
    // the range, so equality is checked after the bound.
    if (low > m_last || byteAt(low, m_matchedLength) != static_cast<int64_t>(c))
        return nullptr;
    return low;
}

const NamedCharacterReference* NamedReferenceMatcher::findLast(char32_t c) const
{
    const NamedCharacterReference* low = m_first;
    const NamedCharacterReference* high = m_last + 1;
    // Halves towards the first byte greater than c; the entry just before it is the last one equal
    // to c, if there is one.
    while (low < high) {
        const NamedCharacterReference* probe = low + (high - low) / 2;
        if (byteAt(probe, m_matchedLength) <= static_cast<int64_t>(c))
            low = probe + 1;
        else
            high = probe;
    }
    // When low never moved, no candidate has a byte <= c, and low - 1 would lie outside the range.
    if (low == m_first || byteAt(low - 1, m_matchedLength) != static_cast<int64_t>(c))
        return nullptr;
    return low - 1;
}

void NamedReferenceMatcher::advance(char32_t c)
{
    if (failed())
        return;
    // The first character is looked up directly by letter; a non-letter gives null and fails the
    // matcher at once.
    if (!m_matchedLength) {
        m_first = firstReferenceStartingWith(c);
        m_last = lastReferenceStartingWith(c);
    } else {
        const NamedCharacterReference* first = findFirst(c);
        const NamedCharacterReference* last = first ? findLast(c) : nullptr;
        m_first = first;
        m_last = last;
    }
    // Both ends are cleared together because failed() looks at m_first alone. The matched length
    // and the most recent match keep their values, so the caller can still use them after the
    // failure.
    if (!m_first || !m_last) {
        m_first = m_last = nullptr;
        return;
    }
    ++m_matchedLength;
    // Only the first candidate can end here: a name that is a prefix of others sorts before them.
    // With "not" read, the entry "not" comes ahead of "notin;".
    if (m_first->length == m_matchedLength)
        m_mostRecentMatch = m_first;
}

static inline bool isASCIIDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

static inline bool isASCIIAlpha(char32_t c)
{
    // Setting bit 0x20 folds upper case onto lower; the neighbours '@' and '[' become 0x60 and
    // 0x7B, still outside the range.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

static inline bool isASCIIHexDigit(char32_t c)
{
    return isASCIIDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

static inline uint32_t hexDigitValue(char32_t c)
{
    // Expects a hex digit: 'F' folds to 'f' and gives 5 + 10 = 15.
    return isASCIIDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

static inline void consume(SegmentedTextInput& input, UTF32String& consumed)
{
    consumed.append(input.currentChar());
    input.advance();
}

namespace {

    // The references pages write most, each spelled to its ';': no longer
    // name goes on past a ';', so each is the longest match wherever it
    // stands, attribute values included.
    struct CommonReference {
        char name[6];
        uint8_t length;
        char32_t codePoint;
    };
    constexpr CommonReference commonReferences[] = {
        { "amp;", 4, 0x26 },
        { "lt;", 3, 0x3C },
        { "gt;", 3, 0x3E },
        { "quot;", 5, 0x22 },
        { "nbsp;", 5, 0xA0 },
        { "apos;", 5, 0x27 },
    };

    // Decodes one of the common references at the input's current
    // character c (a letter) straight from its 8-bit run, without the
    // table's search; false, nothing consumed, for any other name or when
    // the name is not whole in the run.
    bool decodeCommonReference(SegmentedTextInput& input, DecodedCharacterReference& decoded, char32_t c)
    {
        size_t available;
        const LChar* bytes = input.eightBitRun(available);
        if (!bytes || *bytes != c)
            return false;
        for (const CommonReference& reference : commonReferences) {
            // The length test comes first so the comparison stays inside the run. A name split
            // across runs matches nothing here and goes to the table search.
            if (reference.length <= available && !std::memcmp(bytes, reference.name, reference.length)) {
                input.advance8BitRunWithoutLineFeeds(reference.length);
                decoded.append(reference.codePoint);
                return true;
            }
        }
        return false;
    }

} // namespace

bool decodeNamedCharacterReference(SegmentedTextInput& input, DecodedCharacterReference& decoded,
    bool& needMoreInput, char32_t additionalAllowed, char32_t& c)
{
    if (decodeCommonReference(input, decoded, c)) {
        c = input.currentChar();
        return true;
    }
    UTF32String consumed;
    NamedReferenceMatcher matcher;
    while (!input.isEmpty()) {
        // The character that fails the matcher is not consumed, so consumed holds exactly
        // matchedLength() characters.
        c = input.currentChar();
        matcher.advance(c);
        if (matcher.failed())
            break;
        consume(input, consumed);
    }
    // Input that ends while candidates remain is undecided even after a full match: "not" could
    // still grow into "notin;".
    if (input.isEmpty()) {
        needMoreInput = true;
        input.unread(consumed);
        return false;
    }
    const NamedCharacterReference* match = matcher.mostRecentMatch();
    if (!match) {
        input.unread(consumed);
        return false;
    }
    // For "notit" the matcher reads "noti" and fails on 't': four characters go back, the three of
    // "not" are read again, and c becomes 'i'.
    if (match->length != matcher.matchedLength()) {
        // Characters beyond the longest full match were read: give them all
        // back and read the match again.
        input.unread(consumed);
        consumed.resize(0);
        for (uint32_t i = 0; i < match->length; ++i)
            consume(input, consumed);
        c = input.currentChar();
    }
    // In an attribute value, a match without ';' followed by a letter, digit or '=' stays text, so
    // "?a=1&copy=2" keeps its "&copy".
    if (match->name[match->length - 1] != ';' && additionalAllowed
        && (isASCIIAlpha(c) || isASCIIDigit(c) || c == '=')) {
        input.unread(consumed);
        return false;
    }
    decoded.append(match->firstCodePoint);
    if (match->secondCodePoint)
        decoded.append(match->secondCodePoint);
    return true;
}

bool decodeCharacterReference(SegmentedTextInput& input, DecodedCharacterReference& decoded,
    bool& needMoreInput, char32_t additionalAllowed, NumericReferenceProgress* progress)
{
    constexpr uint32_t invalid = 0xFFFFFFFF;
    bool hexadecimal = false;
    uint32_t value = 0;
    char32_t c = 0;
    UTF32String consumed;
    // Gives back everything recorded so far, so a retry with more input starts again at the
    // character after the ampersand.
    auto ranOut = [&] {
        needMoreInput = true;
        input.unread(consumed);
        return false;
    };

    if (progress && progress->inDigits) {
        // The digits of a reference cut off earlier go on here.
        if (input.isEmpty()) {
            needMoreInput = true;
            return false;
        }
        hexadecimal = progress->hexadecimal;
        value = progress->value;
        // Cleared before the digits go on; the loop sets it again if the input runs out once more.
        progress->inDigits = false;
        c = input.currentChar();
    } else {
        if (input.isEmpty()) {
            needMoreInput = true;
            return false;
        }
        c = input.currentChar();
        if (c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&'
            || (additionalAllowed && c == additionalAllowed))
            return false;
        if (isASCIIAlpha(c))
            return decodeNamedCharacterReference(input, decoded, needMoreInput, additionalAllowed, c);
        if (c != '#')
            return false;

        consume(input, consumed);
        if (input.isEmpty())
            return ranOut();
        c = input.currentChar();
        if (c == 'x' || c == 'X') {
            consume(input, consumed);
            if (input.isEmpty())
                return ranOut();
            c = input.currentChar();
            if (!isASCIIHexDigit(c)) {
                input.unread(consumed);
                return false;
            }
            hexadecimal = true;
        } else if (!isASCIIDigit(c)) {
            input.unread(consumed);
            return false;
        }
    }

    for (;;) {
        bool digit = hexadecimal ? isASCIIHexDigit(c) : isASCIIDigit(c);
        if (!digit)
            break;
        input.advance();
        // Digits are recorded only when they may have to be given back, which never happens with
        // progress.
        if (!progress)
            consumed.append(c);
        // Once out of range, the value stays invalid while further digits are still consumed.
        // Checking after each digit also keeps the arithmetic within 32 bits: "110000" in
        // hexadecimal reaches 0x11000, then 0x110000, and is marked invalid.
        if (value != invalid) {
            value = hexadecimal ? value * 16 + hexDigitValue(c) : value * 10 + (c - '0');
            if (value > 0x10FFFF)
                value = invalid;
        }
        if (input.isEmpty()) {
            if (!progress)
                return ranOut();
            // At least one digit is in: this is a reference whatever
            // follows, so nothing needs to be given back.
            progress->inDigits = true;
            progress->hexadecimal = hexadecimal;
            progress->value = value;
            needMoreInput = true;
            return false;
        }
        c = input.currentChar();
    }
    // The semicolon is optional: "#65 " decodes to 'A' and leaves the space in the input.
    if (c == ';')
        input.advance();
    decoded.appendLegalCodePoint(value);
    return true;
}

} // namespace Quendril
