// Read-only operations on strings (comparison without case, search, prefix
// and suffix tests, white space) and the operations that make new strings
// from old ones (trimming, collapsing, splitting, case mapping, editing).
// Every operation that would change nothing returns the receiver itself.
#include "platform/text/String.h"

#include "platform/text/StringBuilder.h"
#include "platform/text/StringUnicodeHooks.h"
#include "platform/text/StringUnitAccess.h"
#include "platform/text/StringUtilities.h"

#include <cstring>

namespace Quendril {

namespace {

// Space-or-newline for ASCII, bidi class WS above U+007F (so U+00A0 is not
// trim space while U+3000 and U+2028 are).
inline bool isTrimSpace(char32_t unit)
{
    if (unit <= 0x7F)
        return isSpaceOrNewline(unit);
    return stringUnicodeHooks().charDirection(unit) == bidiClassWhiteSpaceNeutral;
}

// Lets the comparison templates below serve exact matching with the same loop as folded matching.
struct Exact {
    char32_t operator()(char32_t unit) const { return unit; }
};
struct ASCIIFold {
    char32_t operator()(char32_t unit) const { return toASCIILower(unit); }
};

// Only a has an offset; b is read from its start. Nothing is checked against the two lengths, so
// callers must first make sure that aStart + length fits in a and length fits in b. A length of 0
// compares equal.
template<typename Fold>
bool rangeEquals(const StringBufferAccessData& a, size_t aStart, const StringBufferAccessData& b, size_t length, Fold fold)
{
    return visitUnits(a, [&](auto left, size_t) {
        return visitUnits(b, [&](auto right, size_t) {
            for (size_t i = 0; i < length; ++i) {
                if (fold(static_cast<char32_t>(left[aStart + i])) != fold(static_cast<char32_t>(right[i])))
                    return false;
            }
            return true;
        });
    });
}

// First index >= start where the needle occurs: compares the first unit,
// then the rest, at each candidate position.
template<typename Fold>
size_t searchForward(const StringBufferAccessData& haystack, const StringBufferAccessData& needle, size_t start, Fold fold)
{
    // An empty needle matches at start itself, including the position just past the last unit.
    if (!needle.length)
        return start <= haystack.length ? start : String::notFound;
    // The needle's length is tested first so that the subtraction cannot wrap.
    if (needle.length > haystack.length || start > haystack.length - needle.length)
        return String::notFound;
    // The last index where the whole needle still fits: 5 units and a needle of 2 give 3. It keeps
    // hay[i + j] within the haystack.
    size_t last = haystack.length - needle.length;
    return visitUnits(haystack, [&](auto hay, size_t) {
        return visitUnits(needle, [&](auto pin, size_t) {
            char32_t first = fold(static_cast<char32_t>(pin[0]));
            for (size_t i = start; i <= last; ++i) {
                if (fold(static_cast<char32_t>(hay[i])) != first)
                    continue;
                // Unit 0 has already matched, so a one-unit needle succeeds without entering the
                // loop.
                size_t j = 1;
                while (j < needle.length && fold(static_cast<char32_t>(hay[i + j])) == fold(static_cast<char32_t>(pin[j])))
                    ++j;
                if (j == needle.length)
                    return i;
            }
            return String::notFound;
        });
    });
}

StringBufferAccessData bytesAccess(const char* bytes, size_t length)
{
    // Borrows the caller's bytes without a copy. Only a length is known, so the buffer is not
    // marked as NUL-terminated.
    return { CharKind8, false, length, bytes };
}

// A copy of the receiver's units with the same width, each unit mapped.
template<typename Map>
String* mappedCopy(const StringBufferAccessData& data, Map map)
{
    switch (data.charKind) {
    case CharKind8: {
        LChar* units;
        String* string = StringDataASCII::createUninitialized(data.length, units);
        // The mapped value is cut to 8 bits, so the map must stay in that range. The callers here
        // use only the ASCII case maps for 8-bit strings.
        for (size_t i = 0; i < data.length; ++i)
            units[i] = static_cast<LChar>(map(data.bytes()[i]));
        return string;
    }
    case CharKind16: {
        char16_t* units;
        String* string = StringDataBMP::createUninitialized(data.length, units);
        for (size_t i = 0; i < data.length; ++i) {
            char32_t mapped = map(data.units16()[i]);
            // A mapping that leaves the BMP cannot be stored in 16 bits.
            units[i] = static_cast<char16_t>(mapped > 0xFFFF ? data.units16()[i] : mapped);
        }
        return string;
    }
    default: {
        char32_t* units;
        String* string = StringDataUTF32::createUninitialized(data.length, units);
        for (size_t i = 0; i < data.length; ++i)
            units[i] = map(data.units32()[i]);
        return string;
    }
    }
}

// Stops at the first unit that passes and gives false for an empty string, which is why the case
// mappings return an empty receiver unchanged.
template<typename Test>
bool anyUnit(const StringBufferAccessData& data, Test test)
{
    return visitUnits(data, [&](auto units, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            if (test(static_cast<char32_t>(units[i])))
                return true;
        }
        return false;
    });
}


} // namespace

// ---- Equality without case ---------------------------------------------------

bool String::equalsWithoutCase(const char* bytes, size_t length) const
{
    StringBufferAccessData data = bufferAccessData();
    // rangeEquals does not check lengths, so this test must come first.
    if (data.length != length)
        return false;
    return rangeEquals(data, 0, bytesAccess(bytes, length), length, ASCIIFold());
}

bool String::equalsWithoutCase(const char* nulTerminated) const
{
    return equalsWithoutCase(nulTerminated, std::strlen(nulTerminated));
}

bool String::equalsWithoutCase(const String* other) const
{
    StringBufferAccessData a = bufferAccessData();
    StringBufferAccessData b = other->bufferAccessData();
    if (a.length != b.length)
        return false;
    // Two 8-bit strings need only ASCII folding, which avoids a call to the hooks for each unit.
    if (a.charKind == CharKind8 && b.charKind == CharKind8)
        return rangeEquals(a, 0, b, a.length, ASCIIFold());
    // Simple (one-to-one) lower-case mapping, independent of the host locale.
    auto toLower = stringUnicodeHooks().toLower;
    return rangeEquals(a, 0, b, a.length, [toLower](char32_t unit) { return unit < 0x80 ? toASCIILower(unit) : toLower(unit); });
}

// ---- Search --------------------------------------------------------------------

size_t String::find(char32_t codePoint) const
{
    // Compares single units, so a code point above U+FFFF can match only in 32-bit storage.
    return visitUnits(bufferAccessData(), [&](auto units, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            if (static_cast<char32_t>(units[i]) == codePoint)
                return i;
        }
        return notFound;
    });
}

size_t String::findLast(char32_t codePoint) const
{
    return visitUnits(bufferAccessData(), [&](auto units, size_t length) {
        // i stays one above the index being tested, so the unsigned counter can stop at 0 without
        // wrapping. An empty string falls straight through to notFound.
        for (size_t i = length; i > 0; --i) {
            if (static_cast<char32_t>(units[i - 1]) == codePoint)
                return i - 1;
        }
        return notFound;
    });
}

size_t String::find(char byte, size_t start) const
{
    // Without the LChar step a negative char such as 0xE9 would widen to 0xFFFFFFE9 and never
    // match.
    char32_t value = static_cast<LChar>(byte);
    return visitUnits(bufferAccessData(), [&](auto units, size_t length) {
        for (size_t i = start; i < length; ++i) {
            if (static_cast<char32_t>(units[i]) == value)
                return i;
        }
        return notFound;
    });
}

size_t String::find(const String* needle, size_t start) const
{
    return searchForward(bufferAccessData(), needle->bufferAccessData(), start, Exact());
}

size_t String::find(const String* needle, size_t start, bool caseSensitive) const
{
    if (caseSensitive)
        return searchForward(bufferAccessData(), needle->bufferAccessData(), start, Exact());
    // Ignoring case here means ASCII letters only, even in wide strings, unlike equalsWithoutCase
    // on two strings, which can use the Unicode hooks.
    return searchForward(bufferAccessData(), needle->bufferAccessData(), start, ASCIIFold());
}

size_t String::find(const char* bytes, size_t length, size_t start) const
{
    return searchForward(bufferAccessData(), bytesAccess(bytes, length), start, Exact());
}

size_t String::findLast(const char* bytes, size_t length, size_t start) const
{
    StringBufferAccessData haystack = bufferAccessData();
    // An empty needle matches at start, or at the end of the string if start lies beyond it.
    if (!length)
        return start < haystack.length ? start : haystack.length;
    if (length > haystack.length)
        return notFound;
    // start is the highest index at which a match may begin, lowered to the last place where the
    // needle fits. In "abcabc" the needle "bc" has candidate 4; with start 3 the search tests 3, 2
    // and 1 and returns 1.
    size_t candidate = haystack.length - length;
    if (start < candidate)
        candidate = start;
    StringBufferAccessData needle = bytesAccess(bytes, length);
    for (size_t i = candidate + 1; i > 0; --i) {
        if (rangeEquals(haystack, i - 1, needle, length, Exact()))
            return i - 1;
    }
    return notFound;
}

bool String::startsWith(const String* prefix, bool caseSensitive) const
{
    StringBufferAccessData data = bufferAccessData();
    StringBufferAccessData needle = prefix->bufferAccessData();
    // Rejects a longer prefix before rangeEquals could read past the receiver. An empty prefix
    // matches every string.
    if (needle.length > data.length)
        return false;
    if (caseSensitive)
        return rangeEquals(data, 0, needle, needle.length, Exact());
    return rangeEquals(data, 0, needle, needle.length, ASCIIFold());
}

bool String::endsWith(const String* suffix, bool caseSensitive) const
{
    StringBufferAccessData data = bufferAccessData();
    StringBufferAccessData needle = suffix->bufferAccessData();
    if (needle.length > data.length)
        return false;
    // Cannot wrap after the length test. For "report.txt" and ".txt" it is 10 - 4 = 6.
    size_t start = data.length - needle.length;
    if (caseSensitive)
        return rangeEquals(data, start, needle, needle.length, Exact());
    return rangeEquals(data, start, needle, needle.length, ASCIIFold());
}

bool String::contains(const String* needle, bool caseSensitive) const
{
    // Answers from the lengths alone, before any units are compared.
    if (needle->length() > length())
        return false;
    return find(needle, 0, caseSensitive) != notFound;
}

bool String::startsWith(const char* bytes, size_t length, bool caseSensitive) const
{
    // Dresses the bytes as a string on the stack so that the String overload does the comparing.
    // The key ends with this call.
    StringDataOnStackASCII key(reinterpret_cast<const LChar*>(bytes), length, false);
    return startsWith(&key, caseSensitive);
}

bool String::endsWith(const char* bytes, size_t length, bool caseSensitive) const
{
    StringDataOnStackASCII key(reinterpret_cast<const LChar*>(bytes), length, false);
    return endsWith(&key, caseSensitive);
}

bool String::contains(const char* bytes, size_t length, bool caseSensitive) const
{
    StringDataOnStackASCII key(reinterpret_cast<const LChar*>(bytes), length, false);
    return contains(&key, caseSensitive);
}

// ---- White space -----------------------------------------------------------------

bool String::hasSpaceOrNewlineIn(size_t start, size_t end) const
{
    return visitUnits(bufferAccessData(), [&](auto units, size_t length) {
        // notFound as end means the end of the string. Any other end is used as given, so it must
        // not exceed the length.
        size_t stop = end == notFound ? length : end;
        for (size_t i = start; i < stop; ++i) {
            if (isSpaceOrNewline(units[i]))
                return true;
        }
        return false;
    });
}

bool String::isAllSpaceOrNewline(size_t start, size_t end) const
{
    return visitUnits(bufferAccessData(), [&](auto units, size_t length) {
        // An end of notFound is resolved as in hasSpaceOrNewlineIn. An empty range gives true
        // here, where that method gives false.
        size_t stop = end == notFound ? length : end;
        for (size_t i = start; i < stop; ++i) {
            if (!isSpaceOrNewline(units[i]))
                return false;
        }
        return true;
    });
}

bool String::isASCIIString() const
{
    StringBufferAccessData data = bufferAccessData();
    // 8-bit storage is taken as ASCII without a scan. Wider storage may still hold nothing but
    // ASCII, so its units are tested.
    if (data.charKind == CharKind8)
        return true;
    return !anyUnit(data, [](char32_t unit) { return unit >= 0x80; });
}

String* String::trim()
{
    StringBufferAccessData data = bufferAccessData();
    size_t begin = 0;
    while (begin < data.length && isTrimSpace(data.charAt(begin)))
        ++begin;
    // Reaching the end means that the string was empty or held only trim space. Past this point
    // the unit at begin is not trim space, so the backward scan stops above it.
    if (begin == data.length)
        return data.length ? emptyString : this;
    size_t end = data.length;
    while (end > begin && isTrimSpace(data.charAt(end - 1)))
        --end;
    if (!begin && end == data.length)
        return this;
    // The result is a view of the receiver's range, not a copy. For "  ab " begin is 2 and end is
    // 4.
    return new StringView(this, begin, end);
}

String* String::collapseWhiteSpace()
{
    StringBufferAccessData data = bufferAccessData();
    if (!data.length)
        return emptyString;
    StringBuilder builder;
    size_t runStart = 0;
    size_t i = 0;
    // The empty case has already returned, so this cannot wrap. For "a  b" last is 3: the loop
    // files "a" and one space, and the final step adds "b", giving "a b".
    size_t last = data.length - 1;
    // Characters 0..length-2: runs of non-space are appended as ranges, each
    // run of space-or-newline as one U+0020.
    while (i < last) {
        if (isSpaceOrNewline(data.charAt(i))) {
            // When the string begins with space this range is empty, and appendSubString drops it.
            builder.appendSubString(this, runStart, i);
            while (i < last && isSpaceOrNewline(data.charAt(i)))
                ++i;
            builder.appendChar(' ');
            runStart = i;
        } else {
            ++i;
        }
    }
    builder.appendSubString(this, runStart, last);
    // The last character only when it is not space-or-newline.
    if (!isSpaceOrNewline(data.charAt(last)))
        builder.appendSubString(this, last, data.length);
    // Comparing the finished text keeps the promise of returning the receiver when nothing
    // changed, at the cost of having built a copy.
    String* result = builder.finalize();
    return result->equals(this) ? this : result;
}

void String::split(const char* separators, size_t count, StringVector& out)
{
    StringBufferAccessData data = bufferAccessData();
    // An empty string adds no piece at all. out is appended to and not cleared.
    if (!data.length)
        return;
    auto isSeparator = [&](char32_t unit) {
        for (size_t s = 0; s < count; ++s) {
            // The separators are bytes, widened without a sign so that they compare correctly with
            // wider units.
            if (unit == static_cast<LChar>(separators[s]))
                return true;
        }
        return false;
    };
    size_t pieceStart = 0;
    for (size_t i = 0; i < data.length; ++i) {
        if (isSeparator(data.charAt(i))) {
            // Neighbouring separators give an empty view here, so "a,,b" split at commas yields
            // "a", "" and "b".
            out.push_back(new StringView(this, pieceStart, i));
            pieceStart = i + 1;
        }
    }
    // Always adds the text after the last separator, so n separators give n + 1 pieces. For "a,"
    // that last piece is empty.
    out.push_back(new StringView(this, pieceStart, data.length));
}

void String::splitBySpace(StringVector& out)
{
    StringBufferAccessData data = bufferAccessData();
    size_t i = 0;
    while (i < data.length) {
        // Skipping the whole run of trim space means that, unlike split, no empty pieces are
        // produced.
        while (i < data.length && isTrimSpace(data.charAt(i)))
            ++i;
        // Trailing trim space ends here; going on would add an empty piece.
        if (i == data.length)
            break;
        size_t start = i;
        while (i < data.length && !isTrimSpace(data.charAt(i)))
            ++i;
        out.push_back(new StringView(this, start, i));
    }
}

// ---- Case mapping ----------------------------------------------------------------

String* String::toLowerCaseASCII()
{
    StringBufferAccessData data = bufferAccessData();
    // Scans first so that a string without upper-case ASCII letters costs no allocation and keeps
    // its identity.
    if (!anyUnit(data, [](char32_t unit) { return unit >= 'A' && unit <= 'Z'; }))
        return this;
    return mappedCopy(data, [](char32_t unit) { return toASCIILower(unit); });
}

String* String::toUpperCaseASCII()
{
    StringBufferAccessData data = bufferAccessData();
    if (!anyUnit(data, [](char32_t unit) { return unit >= 'a' && unit <= 'z'; }))
        return this;
    return mappedCopy(data, [](char32_t unit) { return toASCIIUpper(unit); });
}

String* String::toLowerCase()
{
    StringBufferAccessData data = bufferAccessData();
    // 8-bit strings take the ASCII path, which also keeps mapped values within the 8 bits that
    // mappedCopy can store.
    if (data.charKind == CharKind8)
        return toLowerCaseASCII();
    const StringUnicodeHooks& hooks = stringUnicodeHooks();
    // Surrogates are kept away from the hooks both in this scan and in the mapping below, and are
    // copied through unchanged.
    if (!anyUnit(data, [&](char32_t unit) { return !isSurrogate(unit) && hooks.isUpper(unit); }))
        return this;
    auto toLower = hooks.toLower;
    return mappedCopy(data, [toLower](char32_t unit) { return isSurrogate(unit) ? unit : toLower(unit); });
}

String* String::toUpperCase()
{
    StringBufferAccessData data = bufferAccessData();
    if (data.charKind == CharKind8)
        return toUpperCaseASCII();
    const StringUnicodeHooks& hooks = stringUnicodeHooks();
    if (!anyUnit(data, [&](char32_t unit) { return !isSurrogate(unit) && hooks.isLower(unit); }))
        return this;
    auto toUpper = hooks.toUpper;
    // Each unit maps to one unit, so the length never changes and an expansion such as sharp s to
    // SS cannot happen.
    return mappedCopy(data, [toUpper](char32_t unit) { return isSurrogate(unit) ? unit : toUpper(unit); });
}

// ---- Editing -------------------------------------------------------------------

String* String::concat(char byte)
{
    if (isEmpty())
        return fromASCIIChar(byte);
    StringBuilder builder;
    builder.appendString(this);
    // The cast avoids sign extension. A byte of 0x80 or more makes appendChar raise the result to
    // 16 bits.
    builder.appendChar(static_cast<LChar>(byte));
    return builder.finalize();
}

String* String::concat(const char* bytes, size_t length)
{
    if (isEmpty())
        return fromASCII(bytes, length);
    if (!length)
        return this;
    StringBuilder builder;
    builder.appendString(this);
    // The builder only points at bytes, so they must stay valid until finalize has copied them.
    builder.appendString(bytes, length);
    return builder.finalize();
}

String* String::concat(String* other)
{
    // With one side empty the other string is returned as it is, so the result may be the very
    // object passed in.
    if (isEmpty())
        return other;
    if (other->isEmpty())
        return this;
    StringBuilder builder;
    builder.appendString(this);
    builder.appendString(other);
    return builder.finalize();
}

String* String::remove(size_t start, size_t length)
{
    size_t total = this->length();
    StringBuilder builder;
    // Keeps what lies before start, which must not exceed the string's length. Removing 2 units at
    // 1 from "abcdef" joins [0, 1) and [3, 6) into "adef". When the removed range reaches the end
    // or beyond, only this first part remains.
    builder.appendSubString(this, 0, start);
    if (start + length < total)
        builder.appendSubString(this, start + length, total);
    return builder.finalize();
}

String* String::insert(String* other, size_t position)
{
    StringBuilder builder;
    // position must not exceed length(). At either end of the string one of the two receiver
    // ranges is empty and is dropped. Inserting "bc" into "ad" at 1 gives "abcd".
    builder.appendSubString(this, 0, position);
    builder.appendString(other);
    builder.appendSubString(this, position, length());
    return builder.finalize();
}

} // namespace Quendril
