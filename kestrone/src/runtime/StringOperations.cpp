/*
 * Compares, searches, slices, trims and repairs strings whatever their storage, and expands
 * replacement templates. Methods that acquire a StringBufferAccess work on its flat 8-bit or
 * 16-bit units and release it before they return. Searches start as a plain scan and hand over to
 * an automaton when partial matches cost too much. Positions and lengths count UTF-16 units, and
 * the code point methods pair surrogates on top of that. A few helpers at the end work on
 * std::string instead.
 */
#include "runtime/StringOperations.h"

#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringConversions.h"
#include "runtime/StringView.h"
#include "kestrone/Value.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kestrone {

bool isWhiteSpaceOrLineTerminator(char16_t unit)
{
    // The range 0x09 to 0x0D covers tab, line feed, vertical tab, form feed and carriage return.
    if (unit < 128)
        return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
    switch (unit) {
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // U+200A is the last space of this block; the zero-width space U+200B does not count as
        // white space.
        return unit >= 0x2000 && unit <= 0x200A;
    }
}

// The caller must have compared the lengths already: only this string's length is read, and a
// shorter `other` would be read past its end.
bool String::equalsSameLength(String* other)
{
    size_t count = length();
    StringBufferAccess a = bufferAccess();
    StringBufferAccess b = other->bufferAccess();
    bool result;
    if (a.has8BitContent == b.has8BitContent) {
        // memcmp counts bytes, so 16-bit content needs twice the unit count.
        result = !memcmp(a.buffer, b.buffer, a.has8BitContent ? count : count * sizeof(char16_t));
    } else {
        // Strings of different widths can still be equal, when the 16-bit one holds only units
        // below 256, so they are compared by value.
        result = true;
        for (size_t i = 0; result && i < count; i++)
            result = a.charAt(i) == b.charAt(i);
    }
    a.release();
    b.release();
    return result;
}

bool String::equalsASCII(const char* text, size_t count)
{
    if (count != length())
        return false;
    StringBufferAccess access = bufferAccess();
    bool result = true;
    // Where char is signed, a byte such as E9 would widen to -23 and never equal the unit 233; the
    // cast prevents that.
    for (size_t i = 0; result && i < count; i++)
        result = access.charAt(i) == static_cast<unsigned char>(text[i]);
    access.release();
    return result;
}

// Orders by UTF-16 units, not code points: U+1F600 sorts before U+FF5E because its first unit is
// D83D. `lengthA` and `lengthB` must be the lengths of `a` and `b`, as they bound the reads.
int stringCompare(size_t lengthA, size_t lengthB, String* a, String* b)
{
    // Through the buffers, not charAt: indexing two ropes in turn never
    // flattens either, and each character would walk a rope from its root.
    size_t shorter = lengthA < lengthB ? lengthA : lengthB;
    StringBufferAccess first = a->bufferAccess();
    StringBufferAccess second = b->bufferAccess();
    int order = 0;
    for (size_t i = 0; !order && i < shorter; i++) {
        char16_t x = first.charAt(i);
        char16_t y = second.charAt(i);
        if (x != y)
            order = x > y ? 1 : -1;
    }
    first.release();
    second.release();
    if (order)
        return order;
    // One string is a prefix of the other, and the shorter sorts first: "ab" against "abc" gives
    // -1.
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

namespace {

// Substring search in time linear in the haystack and needle. The search
// compares at each candidate position as a plain scan does, which is fastest
// on ordinary text, and counts the units it compares; once that work exceeds
// a few times the text left, the needle is repetitive enough to make the scan
// quadratic ('a…a' against 'a…ab'), and the rest is searched with the
// Knuth-Morris-Pratt automaton instead.
constexpr size_t scanWorkFactor = 4;

// Tells the automaton how much of a partial match survives a mismatch. For "aabaa" the table is 0,
// 0, 1, 0, 1, 2: after all five units match, the last two can already begin the next match.
// Entries are 32-bit, so needle lengths must fit in that.
template <typename NeedleUnit>
std::vector<uint32_t> prefixTable(const NeedleUnit* needle, size_t length)
{
    // table[i]: the length of the longest proper border of needle[0, i].
    std::vector<uint32_t> table(length + 1);
    table[0] = 0;
    if (length)
        table[1] = 0;
    size_t border = 0;
    for (size_t i = 1; i < length; i++) {
        // Falls back to ever shorter borders until one can be extended by this unit or none is
        // left.
        while (border && needle[i] != needle[border])
            border = table[border];
        if (needle[i] == needle[border])
            border++;
        table[i + 1] = static_cast<uint32_t>(border);
    }
    return table;
}

// Reads each haystack unit once and never steps back; a mismatch only shortens `matched`. Since
// reaching `length` returns at once, needle[matched] stays in range.
template <typename HayUnit, typename NeedleUnit>
size_t automatonFind(const HayUnit* hay, size_t hayLength, const NeedleUnit* needle, size_t length, size_t from)
{
    std::vector<uint32_t> table = prefixTable(needle, length);
    size_t matched = 0;
    for (size_t i = from; i < hayLength; i++) {
        while (matched && hay[i] != needle[matched])
            matched = table[matched];
        if (hay[i] == needle[matched])
            matched++;
        // `i` is the last unit of the match: a needle of length 3 completed at 5 starts at 5 + 1 -
        // 3 = 3.
        if (matched == length)
            return i + 1 - length;
    }
    return String::notFound;
}

// The first position >= from (from <= hayLength - length, length >= 1).
template <typename HayUnit, typename NeedleUnit>
size_t findUnits(const HayUnit* hay, size_t hayLength, const NeedleUnit* needle, size_t length, size_t from)
{
    size_t last = hayLength - length;
    // For 1000 units left this allows 4064 compared units; the constant part keeps short texts on
    // the plain scan.
    size_t allowance = scanWorkFactor * (hayLength - from) + 64;
    size_t work = 0;
    NeedleUnit first = needle[0];
    for (size_t p = from; p <= last; p++) {
        if (sizeof(HayUnit) == 1 && sizeof(NeedleUnit) == 1) {
            // memchr jumps to the next place the first unit occurs. Its range ends at `last`, so
            // any hit leaves room for the whole needle.
            const void* next = memchr(hay + p, static_cast<int>(first), last + 1 - p);
            if (!next)
                return String::notFound;
            p = static_cast<const HayUnit*>(next) - hay;
        } else if (hay[p] != first) {
            continue;
        }
        // Unit 0 is already known to match here.
        size_t i = 1;
        while (i < length && hay[p + i] == needle[i])
            i++;
        if (i == length)
            return p;
        work += i;
        // Every position up to `p` has been ruled out, so the automaton can start just after it
        // without losing a match.
        if (work > allowance)
            return automatonFind(hay, hayLength, needle, length, p + 1);
    }
    return String::notFound;
}

template <typename HayUnit, typename NeedleUnit>
size_t automatonFindLast(const HayUnit* hay, const NeedleUnit* needle, size_t length, size_t start)
{
    // The same automaton over the reversed needle, walking down from the
    // last unit a match starting at `start` could end on.
    std::vector<NeedleUnit> reversed(needle, needle + length);
    std::reverse(reversed.begin(), reversed.end());
    std::vector<uint32_t> table = prefixTable(reversed.data(), length);
    size_t matched = 0;
    // The first unit read is start + length - 1, and the test before the decrement lets the loop
    // reach 0 without wrapping.
    for (size_t i = start + length; i-- > 0;) {
        while (matched && hay[i] != reversed[matched])
            matched = table[matched];
        if (hay[i] == reversed[matched])
            matched++;
        // Walking down, the unit that completes the reversed needle is the first unit of the
        // match, so `i` needs no adjustment.
        if (matched == length)
            return i;
    }
    return String::notFound;
}

// The last position <= start (start <= hayLength - length, length >= 1).
template <typename HayUnit, typename NeedleUnit>
size_t findLastUnits(const HayUnit* hay, const NeedleUnit* needle, size_t length, size_t start)
{
    size_t allowance = scanWorkFactor * (start + 1) + 64;
    size_t work = 0;
    for (size_t p = start + 1; p-- > 0;) {
        size_t i = 0;
        while (i < length && hay[p + i] == needle[i])
            i++;
        if (i == length)
            return p;
        work += i;
        // At position 0 nothing lower is left to search, and p - 1 would wrap around.
        if (work > allowance && p)
            return automatonFindLast(hay, needle, length, p - 1);
    }
    return String::notFound;
}

// Turns the run-time width of both buffers into typed pointers, so `function` is instantiated for
// all four width pairs and its inner loops carry no width test.
template <typename Function>
size_t withUnits(const StringBufferAccess& hay, const StringBufferAccess& pin, Function function)
{
    if (hay.has8BitContent)
        return pin.has8BitContent ? function(hay.latin1(), pin.latin1()) : function(hay.latin1(), pin.utf16());
    return pin.has8BitContent ? function(hay.utf16(), pin.latin1()) : function(hay.utf16(), pin.utf16());
}

} // namespace

size_t String::find(String* needle, size_t position)
{
    size_t count = length();
    size_t needleLength = needle->length();
    // An empty needle matches at any position up to the end. It is settled here because findUnits
    // reads needle[0].
    if (!needleLength)
        return position <= count ? position : notFound;
    // The first test keeps count - needleLength from wrapping. With 6 units and a needle of 2,
    // position 5 is past the last possible start, 4.
    if (needleLength > count || position > count - needleLength)
        return notFound;
    StringBufferAccess hay = bufferAccess();
    StringBufferAccess pin = needle->bufferAccess();
    size_t result = withUnits(hay, pin, [&](const auto* hayUnits, const auto* needleUnits) {
        return findUnits(hayUnits, count, needleUnits, needleLength, position);
    });
    hay.release();
    pin.release();
    return result;
}

// Each needle byte stands for one unit from 0 to 255; the bytes are not decoded as UTF-8.
size_t String::find(const char* needle, size_t needleLength, size_t position)
{
    size_t count = length();
    if (!needleLength)
        return position <= count ? position : notFound;
    if (needleLength > count || position > count - needleLength)
        return notFound;
    StringBufferAccess hay = bufferAccess();
    const auto* needleUnits = reinterpret_cast<const LChar*>(needle);
    size_t result = hay.has8BitContent ? findUnits(hay.latin1(), count, needleUnits, needleLength, position)
                                       : findUnits(hay.utf16(), count, needleUnits, needleLength, position);
    hay.release();
    return result;
}

size_t String::rfind(String* needle, size_t position)
{
    size_t count = length();
    size_t needleLength = needle->length();
    if (!needleLength)
        return position <= count ? position : notFound;
    if (needleLength > count)
        return notFound;
    // Clamps to the last place the needle fits: with 6 units, a needle of 2 and position 10, the
    // search starts at 4.
    size_t start = position < count - needleLength ? position : count - needleLength;
    StringBufferAccess hay = bufferAccess();
    StringBufferAccess pin = needle->bufferAccess();
    size_t result = withUnits(hay, pin, [&](const auto* hayUnits, const auto* needleUnits) {
        return findLastUnits(hayUnits, needleUnits, needleLength, start);
    });
    hay.release();
    pin.release();
    return result;
}

// Expects start <= end <= length(); neither bound is checked, and a larger start would wrap
// `count`.
String* String::substring(size_t start, size_t end)
{
    size_t count = end - start;
    // The whole text is this string itself (a match of a whole subject).
    if (count == length())
        return this;
    // Longer pieces become a view onto this string instead of a copy.
    if (count > longestCopiedSubstring)
        return StringView::create(this, start, end);
    if (!count)
        return emptyString();
    // A short piece is copied straight into a flat string (16-bit text whose
    // units all fit in 8 bits is narrowed), without a builder's pieces.
    StringBufferAccess access = bufferAccess();
    String* result = access.has8BitContent ? fromLatin1(access.latin1() + start, count)
                                           : fromUTF16(access.utf16() + start, count);
    access.release();
    return result;
}

String* String::trim(TrimMode mode)
{
    size_t count = length();
    if (!count)
        return this;
    StringBufferAccess access = bufferAccess();
    size_t start = 0;
    size_t end = count;
    if (mode == TrimMode::Start || mode == TrimMode::Both) {
        while (start < count && isWhiteSpaceOrLineTerminator(access.charAt(start)))
            start++;
    }
    if (mode == TrimMode::End || mode == TrimMode::Both) {
        // The bound is `start`, not 0, so text that is all white space ends as an empty range
        // instead of crossing over. For "  a " the result is the range 2 to 3.
        while (end > start && isWhiteSpaceOrLineTerminator(access.charAt(end - 1)))
            end--;
    }
    access.release();
    // Nothing was trimmed, so no new string is needed.
    if (!start && end == count)
        return this;
    return StringView::create(this, start, end);
}

bool String::isWellFormed()
{
    // 8-bit units stop at 255 and so can't be surrogates.
    if (has8BitContent())
        return true;
    StringBufferAccess access = bufferAccess();
    const char16_t* cursor = access.utf16();
    const char16_t* end = cursor + access.length;
    bool result = true;
    while (result && cursor < end)
        result = skipCodePoint(cursor, end);
    access.release();
    return result;
}

String* String::toWellFormed()
{
    if (isWellFormed())
        return this;
    // Only 16-bit content gets this far, since isWellFormed accepts all 8-bit text, so utf16() is
    // valid. The units are copied and the repair is made on the copy.
    StringBufferAccess access = bufferAccess();
    size_t count = access.length;
    std::u16string units(access.utf16(), count);
    access.release();
    for (size_t i = 0; i < count; i++) {
        char16_t unit = units[i];
        if (isHighSurrogate(unit)) {
            // Skipping the low half keeps it from being taken for a lone one on the next turn.
            // D83D D83D DE00 becomes FFFD D83D DE00; the length never changes.
            if (i + 1 < count && isLowSurrogate(units[i + 1]))
                i++;
            else
                units[i] = 0xFFFD;
        } else if (isLowSurrogate(unit)) {
            units[i] = 0xFFFD;
        }
    }
    return String::createUTF16(units.data(), count);
}

// Returns the code point, the units it spans and whether it is an unpaired surrogate. `position`
// must be below the length.
CodePointAtResult String::codePointAt(size_t position)
{
    char16_t unit = charAt(position);
    if (has8BitContent() || unit < 0xD800 || unit > 0xDFFF)
        return { unit, 1, false };
    if (isLowSurrogate(unit) || position + 1 >= length())
        return { unit, 1, true };
    char16_t next = charAt(position + 1);
    if (!isLowSurrogate(next))
        return { unit, 1, true };
    // For D83D DE00 this is 61 * 1024 + 512 + 65536 = 128512, which is U+1F600.
    return { static_cast<char32_t>((unit - 0xD800) * 1024 + (next - 0xDC00) + 65536), 2, false };
}

size_t String::advanceStringIndex(size_t index, bool unicode)
{
    // Without a following unit there is no pair to look for. This also covers an index at or past
    // the end, which codePointAt could not read, and the result still moves forward.
    if (!unicode || index + 1 >= length())
        return index + 1;
    return index + codePointAt(index).unitCount;
}

bool String::allASCIIUnitsMatch(bool (*predicate)(char))
{
    StringBufferAccess access = bufferAccess();
    bool result = true;
    for (size_t i = 0; result && i < access.length; i++) {
        char16_t unit = access.charAt(i);
        // The range test comes first, so the predicate only ever sees ASCII and the cast loses
        // nothing. An empty string gives true.
        result = unit < 128 && predicate(static_cast<char>(unit));
    }
    access.release();
    return result;
}

// Plain ranges make the answer independent of the C locale, and a negative char is simply no
// letter.
bool isAlphaChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

bool isAlnumChar(char c)
{
    return isAlphaChar(c) || isDigitChar(c);
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and empty text gives one empty piece.
std::vector<std::string> stringSplit(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

// Unlike stringSplit this drops empty pieces: "a::::b::" split at "::" gives "a" and "b". The
// separator must not be empty, as its size is what moves the search on.
std::vector<std::string> stringSplitBySeparator(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t found = text.find(separator, start);
        size_t stop = found == std::string::npos ? text.size() : found;
        if (stop > start)
            pieces.push_back(text.substr(start, stop - start));
        if (found == std::string::npos)
            break;
        start = found + separator.size();
    }
    return pieces;
}

bool stringAllOf(const std::string& text, bool (*predicate)(char))
{
    for (char c : text) {
        if (!predicate(c))
            return false;
    }
    return true;
}

// Expands the "$" forms of a replacement template. At each "$" the literal run before it is
// flushed, the expansion is appended, and `i` is left on the last unit consumed so that the next
// run starts right behind it.
String* getSubstitution(ExecutionState& state, String* matched, String* string, size_t position,
    const GCStringVector& captures, const Value& namedCaptures, String* replacement)
{
    // namedCaptures is undefined or an object (the caller's ToObject).
    KESTRONE_RELEASE_ASSERT(namedCaptures.isUndefined() || namedCaptures.isObject());

    size_t stringLength = string->length();
    size_t tailPosition = position + matched->length();
    size_t m = captures.size();
    size_t count = replacement->length();
    StringBuilder builder;
    // Literal text goes in as runs of the template, not unit by unit.
    size_t runStart = 0;
    for (size_t i = 0; i < count; i++) {
        char16_t unit = replacement->charAt(i);
        // A "$" in last place has nothing to select and stays part of the literal run.
        if (unit != '$' || i + 1 == count)
            continue;
        builder.appendString(replacement, runStart, i);
        char16_t next = replacement->charAt(i + 1);
        if (next == '$') {
            builder.appendChar('$');
            i++;
        } else if (next == '&') {
            builder.appendString(matched);
            i++;
        } else if (next == '`') {
            builder.appendString(string, 0, position < stringLength ? position : stringLength);
            i++;
        } else if (next == '\'') {
            // The match may reach the end of the subject or beyond it; then there is no tail to
            // add.
            if (tailPosition < stringLength)
                builder.appendString(string, tailPosition, stringLength);
            i++;
        } else if (isASCIIDigit(next)) {
            size_t first = next - '0';
            // m + 1 means "no usable two-digit number", because it fails the range test below.
            size_t two = m + 1;
            if (i + 2 < count && isASCIIDigit(replacement->charAt(i + 2)))
                two = first * 10 + (replacement->charAt(i + 2) - '0');
            // Two digits win if such a capture exists. With 3 captures, "$12" is capture 1
            // followed by a literal "2"; with 12 captures it is capture 12. "$01" means capture 1,
            // and "$0" stays literal.
            if (two >= 1 && two <= m) {
                builder.appendString(captures[two - 1]);
                i += 2;
            } else if (first >= 1 && first <= m) {
                builder.appendString(captures[first - 1]);
                i++;
            } else {
                builder.appendChar('$');
                builder.appendChar(next);
                i++;
            }
        } else if (next == '<' && !namedCaptures.isUndefined()) {
            // "$<name>": the group's value read from the groups object; a
            // "$<" without a closing ">" stays literal.
            size_t close = i + 2;
            while (close < count && replacement->charAt(close) != '>')
                close++;
            if (close == count) {
                builder.appendChar('$');
                builder.appendChar('<');
                i++;
            } else {
                // The assertion at the top makes this cast valid: the value is not undefined here,
                // so it is an object.
                auto* groups = static_cast<Object*>(namedCaptures.asPointerValue());
                Value name(replacement->substring(i + 2, close));
                Value capture = groups->get(state, ObjectPropertyName(state, name)).value(state, namedCaptures);
                // A group that took no part in the match reads as undefined and adds nothing,
                // rather than the text "undefined".
                if (!capture.isUndefined())
                    builder.appendString(capture.toString(state));
                i = close;
            }
        } else {
            // "$<" with no named groups, and any other unit: both literally.
            builder.appendChar('$');
            builder.appendChar(next);
            i++;
        }
        runStart = i + 1;
    }
    // Flushes the text after the last expansion, or the whole template if it had none.
    builder.appendString(replacement, runStart, count);
    return builder.finalize(&state);
}

} // namespace Kestrone
