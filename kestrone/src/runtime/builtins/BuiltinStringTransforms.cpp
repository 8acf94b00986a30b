// The String.prototype natives that build a new string from the receiver:
// concat, slice, substring, substr, repeat, padStart, padEnd, the trims, the
// case mappings, localeCompare, normalize, isWellFormed, toWellFormed and the
// Annex B HTML methods. Case mapping, normalization and collation go to ICU
// through the run-time binder; Latin-1 text is case-mapped by table and stays
// 8-bit.
#include "runtime/builtins/BuiltinString.h"

#include "runtime/ArrayLikeOperations.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/RopeString.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"
#include "runtime/StringObject.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlHooks.h"
#include "runtime/intl/IntlLocaleResolution.h"

#include "runtime_icu_binder/ICUSignatures.h"

#include <cmath>
#include <cstring>
#include <gc.h>
#include <string>
#include <vector>

namespace Kestrone {
namespace StringBuiltins {

namespace {

// Callers put nothing after this call, so it must never return: code below a length check relies
// on the length being within String::maximumLength.
[[noreturn]] void throwInvalidStringLength(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
}

// A relative position (negative counts from the end) clamped to [0, length].
size_t relativePosition(ExecutionState& state, const Value& value, size_t length)
{
    // With a length of 5, -2 gives 3, -9 gives 0 and 7 gives 5. The work is done in double, so
    // both infinities are clamped here too, before the cast to size_t could meet a value it cannot
    // hold.
    double position = Builtins::toIntegerOrInfinity(state, value);
    if (position < 0)
        position = std::max(position + static_cast<double>(length), 0.0);
    return position >= length ? length : static_cast<size_t>(position);
}

// Unlike relativePosition, a negative number does not count from the end but becomes 0: with a
// length of 5, -2 gives 0 and 7 gives 5.
size_t clampedStringPosition(ExecutionState& state, const Value& value, size_t length)
{
    double position = Builtins::toIntegerOrInfinity(state, value);
    if (position <= 0)
        return 0;
    return position >= length ? length : static_cast<size_t>(position);
}

// A new flat string from a collected buffer of `length` units plus room for
// the terminating zero.
template <typename Unit>
Unit* allocateUnits(size_t length)
{
    // Atomic memory is not scanned by the collector, which suits plain character data, and it is
    // not cleared either, so the terminating zero is written explicitly and the caller must fill
    // all `length` units before the buffer becomes a string.
    auto* buffer = static_cast<Unit*>(GC_MALLOC_ATOMIC((length + 1) * sizeof(Unit)));
    KESTRONE_RELEASE_ASSERT(buffer);
    buffer[length] = 0;
    return buffer;
}

// Takes over a buffer from allocateUnits: the caller must not read, write or free it afterwards.
// Up to 24 units the string is made through fromLatin1 and the buffer is freed at once; longer
// buffers become the string's own storage.
String* adoptLatin1(LChar* buffer, size_t length)
{
    if (length <= 24) {
        String* string = String::fromLatin1(buffer, length);
        GC_FREE(buffer);
        return string;
    }
    return Latin1String::adopt(buffer, length);
}

// Takes ownership of the buffer just as adoptLatin1 does. A zero length frees it and yields the
// shared empty string, so no empty UTF16String is made here. The units are not examined, so text
// that would fit in Latin-1 stays 16-bit on this path.
String* adoptUTF16(char16_t* buffer, size_t length)
{
    if (!length) {
        GC_FREE(buffer);
        return String::emptyString();
    }
    return UTF16String::adopt(buffer, length);
}

// Fills buffer[count, total) by copying its first `count` units over and
// over, doubling the copied run each time.
template <typename Unit>
void fillByDoubling(Unit* buffer, size_t count, size_t total)
{
    // With 3 units filled and a total of 10, the chunks are 3 and then 4, so the count goes 3, 6,
    // 10. A chunk is never longer than the filled part, so source and target cannot overlap, as
    // memcpy demands. `count` must start above zero: otherwise each chunk would be empty and the
    // loop would not end.
    while (count < total) {
        size_t chunk = std::min(count, total - count);
        memcpy(buffer + count, buffer, chunk * sizeof(Unit));
        count += chunk;
    }
}

// The first `total` units of `unit` repeated (total > 0, unit not empty):
// one buffer of the final size, built by doubling, 8-bit whenever every unit
// of `unit` allows it.
String* repeatToLength(String* unit, size_t total)
{
    StringBufferAccess access = unit->bufferAccess();
    // Only the units that reach the result matter. When `unit` is longer than `total` it is cut
    // here, and a 16-bit string whose wide units all lie behind the cut still gives an 8-bit
    // result.
    size_t first = std::min(access.length, total);
    String* result;
    if (access.has8BitContent || isAllLatin1Units(access.utf16(), first)) {
        auto* buffer = allocateUnits<LChar>(total);
        for (size_t i = 0; i < first; i++)
            buffer[i] = static_cast<LChar>(access.charAt(i));
        // For "abc" and a total of 7 the buffer grows from "abc" to "abcabc" to "abcabca". Each
        // copy starts at a whole multiple of the first run, so the pattern stays in phase and only
        // its last copy may be cut short.
        fillByDoubling(buffer, first, total);
        result = adoptLatin1(buffer, total);
    } else {
        auto* buffer = allocateUnits<char16_t>(total);
        memcpy(buffer, access.utf16(), first * sizeof(char16_t));
        fillByDoubling(buffer, first, total);
        result = adoptUTF16(buffer, total);
    }
    access.release();
    // The buffer read above may be an interior pointer (a view's range), which
    // the collector does not count: the string itself stays reachable until here.
    GC_reachable_here(unit);
    return result;
}

// Shared body of padStart and padEnd. "abc" padded to 8 with "xy" needs 5 more units, so the
// filler becomes "xyxyx", placed before or after the receiver. Whenever no padding is needed, the
// receiver's string itself is returned.
String* pad(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, bool atStart)
{
    String* string = thisString(state, thisValue, atStart ? "padStart" : "padEnd");
    if (!argc)
        return string;
    // The arguments are converted in an order scripts can observe: receiver, target length, then
    // filler. The filler is not converted at all if the string is already long enough.
    uint64_t maxLength = ArrayLike::toLength(state, argv[0]);
    size_t length = string->length();
    if (maxLength <= length)
        return string;
    // A missing or undefined filler means one space. An empty filler returns the receiver before
    // the limit is tested, so even a huge target length does not throw then; the same test also
    // keeps an empty unit away from repeatToLength.
    String* filler = argc < 2 || argv[1].isUndefined() ? StringObject::unitString(state, ' ') : argumentString(state, argv[1]);
    if (filler->isEmpty())
        return string;
    // Refused before anything is built.
    if (maxLength > String::maximumLength)
        throwInvalidStringLength(state);
    // The subtraction cannot wrap or give zero, because maxLength is known to exceed length here,
    // and the limit test above keeps the difference small enough for the cast.
    String* truncatedFiller = repeatToLength(filler, static_cast<size_t>(maxLength - length));
    StringBuilder builder;
    builder.appendString(atStart ? truncatedFiller : string);
    builder.appendString(atStart ? string : truncatedFiller);
    return builder.finalize(&state);
}

// Latin-1 case mapping. Upper case leaves three units alone: 0xDF (sharp s,
// which becomes "SS"), 0xB5 (micro sign) and 0xFF (y with diaeresis), whose
// upper-case forms lie outside Latin-1.
struct Latin1CaseTables {
    LChar lower[256];
    LChar upper[256];
};

// In Latin-1 the two cases of a letter lie 32 apart: 'A' is 65 and 'a' is 97, 0xC0 pairs with
// 0xE0. The multiplication sign 0xD7 and the division sign 0xF7 sit inside the letter ranges
// without being letters, so both are excluded and map to themselves.
constexpr Latin1CaseTables makeLatin1CaseTables()
{
    Latin1CaseTables tables {};
    for (unsigned c = 0; c < 256; c++) {
        bool upperLetter = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        bool lowerLetter = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
        tables.lower[c] = static_cast<LChar>(upperLetter ? c + 32 : c);
        tables.upper[c] = static_cast<LChar>(lowerLetter ? c - 32 : c);
    }
    return tables;
}

// Computed at compile time. With 256 entries per table, an 8-bit unit can be used as an index
// without a range check.
constexpr Latin1CaseTables latin1Case = makeLatin1CaseTables();

// The UTF-16 units of a string (8-bit units widened).
std::vector<char16_t> utf16Units(String* string)
{
    // The units are copied out and the access is released before returning, so the result depends
    // neither on the string's buffer nor on its staying reachable.
    StringBufferAccess access = string->bufferAccess();
    std::vector<char16_t> units(access.length);
    if (access.has8BitContent) {
        for (size_t i = 0; i < access.length; i++)
            units[i] = access.latin1()[i];
    } else if (access.length) {
        // Reached only for a length above zero, since an empty vector's data() may be null and
        // must not be handed to memcpy.
        memcpy(units.data(), access.utf16(), access.length * sizeof(char16_t));
    }
    access.release();
    return units;
}

// Full case mapping through ICU, in `locale` ("" for the root rules). The
// result is mapped into a buffer of the source's size first and again at
// the size ICU asks for when that is too small (expansions such as sharp s).
String* convertCaseWithICU(ExecutionState& state, String* string, const char* locale, bool upper)
{
    using namespace RuntimeICUBinder;
    // 16-bit text is read in place (the collector does not move it; the
    // string stays reachable from this frame); 8-bit text is widened first.
    StringBufferAccess access = string->bufferAccess();
    // Declared outside the branch because `units` may point into it, and both mapping passes read
    // through that pointer.
    std::vector<char16_t> widened;
    const char16_t* units = access.has8BitContent ? nullptr : access.utf16();
    if (!units) {
        widened = utf16Units(string);
        units = widened.data();
    }
    auto length = static_cast<int32_t>(access.length);
    // The status is reset on every call because ICU functions do nothing when they are given a
    // status that already holds a failure, as it does after the first pass overflows.
    auto map = [&](char16_t* target, int32_t capacity, UErrorCode& status) {
        status = U_ZERO_ERROR;
        return upper ? call<ICU::u_strToUpper>(target, capacity, units, length, locale, &status)
                     : call<ICU::u_strToLower>(target, capacity, units, length, locale, &status);
    };
    UErrorCode status;
    int32_t capacity = length;
    auto* buffer = allocateUnits<char16_t>(static_cast<size_t>(capacity));
    int32_t mapped = map(buffer, capacity, status);
    // On overflow ICU returns the length it needs. A 16-bit string of the euro sign and a sharp s
    // has 2 units, but its upper case has 3, so the first pass reports 3 and the second runs with
    // that capacity. The size is checked against the string limit before the larger buffer is
    // allocated.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        GC_FREE(buffer);
        if (mapped < 0 || static_cast<size_t>(mapped) > String::maximumLength) {
            // The access has to be released by hand on each way out, including this one, since the
            // throw leaves the function.
            access.release();
            throwInvalidStringLength(state);
        }
        capacity = mapped;
        buffer = allocateUnits<char16_t>(static_cast<size_t>(capacity));
        mapped = map(buffer, capacity, status);
    }
    access.release();
    GC_reachable_here(string);
    // This covers both a first pass that failed for a reason other than overflow and a failed
    // second pass. A result that exactly fills the capacity gives only a warning about the missing
    // terminator, which U_FAILURE does not count.
    if (U_FAILURE(status) || mapped < 0 || mapped > capacity) {
        GC_FREE(buffer);
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "case mapping fails");
    }
    // The result may be shorter than the capacity, so the zero is written again at its real end.
    // The index stays in bounds even when mapped equals capacity, because allocateUnits reserves
    // one extra unit.
    buffer[mapped] = 0;
    return adoptUTF16(buffer, static_cast<size_t>(mapped));
}

// Lower-casing Latin-1 maps one unit to one unit, so the length never changes. The scan finds the
// first unit that differs: "abC" stops at index 2, the two units before it are copied as they are,
// and the rest goes through the table. Text that is already lower case is returned without
// allocating.
String* latin1ToLowerCase(String* string)
{
    StringBufferAccess access = string->bufferAccess();
    const LChar* units = access.latin1();
    size_t length = access.length;
    size_t first = 0;
    while (first < length && latin1Case.lower[units[first]] == units[first])
        first++;
    if (first == length) {
        access.release();
        return string;
    }
    auto* buffer = allocateUnits<LChar>(length);
    memcpy(buffer, units, first);
    for (size_t i = first; i < length; i++)
        buffer[i] = latin1Case.lower[units[i]];
    access.release();
    GC_reachable_here(string);
    return adoptLatin1(buffer, length);
}

// Null when the string holds a unit whose upper-case form leaves Latin-1.
String* latin1ToUpperCase(ExecutionState& state, String* string)
{
    // The first pass decides everything before allocating: whether the table can handle the text,
    // whether anything changes, and how many sharp s units each add one unit to the result.
    StringBufferAccess access = string->bufferAccess();
    const LChar* units = access.latin1();
    size_t length = access.length;
    size_t sharpS = 0;
    bool changes = false;
    for (size_t i = 0; i < length; i++) {
        LChar unit = units[i];
        // The null result is not an error. It makes convertCase go on to ICU, which produces
        // 16-bit text.
        if (unit == 0xB5 || unit == 0xFF) {
            access.release();
            return nullptr;
        }
        if (unit == 0xDF)
            sharpS++;
        else if (latin1Case.upper[unit] != unit)
            changes = true;
    }
    if (!changes && !sharpS) {
        access.release();
        return string;
    }
    // "straße" has 6 units and one sharp s, so the result "STRASSE" takes 7. Because the string
    // can grow, the limit must be tested here, which lower-casing does not need.
    size_t resultLength = length + sharpS;
    if (resultLength > String::maximumLength) {
        access.release();
        throwInvalidStringLength(state);
    }
    auto* buffer = allocateUnits<LChar>(resultLength);
    // Source and target indices drift apart by one after every sharp s, hence the separate write
    // position. It ends exactly at resultLength, since the first pass counted the same units.
    size_t position = 0;
    for (size_t i = 0; i < length; i++) {
        LChar unit = units[i];
        if (unit == 0xDF) {
            buffer[position++] = 'S';
            buffer[position++] = 'S';
        } else {
            buffer[position++] = latin1Case.upper[unit];
        }
    }
    access.release();
    GC_reachable_here(string);
    return adoptLatin1(buffer, resultLength);
}

String* convertCase(ExecutionState& state, String* string, const char* locale, bool upper)
{
    if (string->has8BitContent() && !*locale) {
        if (!upper)
            return latin1ToLowerCase(string);
        if (String* result = latin1ToUpperCase(state, string))
            return result;
    }
    // Catches the empty strings that did not take the table route, so ICU and the widened buffer
    // never see a length of zero.
    if (string->isEmpty())
        return string;
    return convertCaseWithICU(state, string, locale, upper);
}

// The HTML methods' CreateHTML: <tag attribute="value">S</tag>, with every
// quotation mark of the value written as &quot;.
String* createHTML(ExecutionState& state, const Value& thisValue, const char* tag, const char* attribute,
    const Value& value, const char* functionName)
{
    // The receiver is converted before the attribute value, and the value is not converted at all
    // for methods without an attribute, so an argument passed to those has no effect.
    String* string = thisString(state, thisValue, functionName);
    StringBuilder builder;
    builder.appendChar('<');
    builder.appendBytes(tag);
    if (attribute) {
        String* text = argumentString(state, value);
        builder.appendChar(' ');
        builder.appendBytes(attribute);
        builder.appendBytes("=\"");
        size_t length = text->length();
        // The value is copied in runs between quotation marks. For a"b the mark at index 1 appends
        // units 0 to 1, then the entity, and moves runStart to 2; the call after the loop appends
        // the remaining unit. Without a mark, that last call copies the whole value.
        size_t runStart = 0;
        for (size_t i = 0; i < length; i++) {
            if (text->charAt(i) != '"')
                continue;
            builder.appendString(text, runStart, i);
            builder.appendBytes("&quot;");
            runStart = i + 1;
        }
        builder.appendString(text, runStart, length);
        builder.appendChar('"');
    }
    builder.appendChar('>');
    builder.appendString(string);
    builder.appendBytes("</");
    builder.appendBytes(tag);
    builder.appendChar('>');
    return builder.finalize(&state);
}

} // namespace

// Arguments are converted and joined one at a time from left to right, so an argument whose
// conversion throws stops the work before later ones are converted. Joining through ropes puts off
// copying the text. Without arguments the receiver's string is returned.
Value concat(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* result = thisString(state, thisValue, "concat");
    for (size_t i = 0; i < argc; i++)
        result = RopeString::createRopeString(result, argumentString(state, argv[i]), &state);
    return Value(result);
}

Value slice(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "slice");
    size_t length = string->length();
    // On a string of 8 units, slice(-3) gives the range 5 to 8. argc is not consulted here, so
    // argv must have two readable slots.
    size_t from = relativePosition(state, argv[0], length);
    size_t to = argv[1].isUndefined() ? length : relativePosition(state, argv[1], length);
    // Crossed bounds give the empty string; they are not swapped as in substring. The test also
    // guarantees that the subtraction below does not wrap.
    if (from >= to)
        return Value(String::emptyString());
    if (to - from == 1)
        return Value(StringObject::unitString(state, string->charAt(from)));
    return Value(string->substring(from, to));
}

Value substring(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "substring");
    if (!argc)
        return Value(string);
    size_t length = string->length();
    size_t a = clampedStringPosition(state, argv[0], length);
    size_t b = argc < 2 || argv[1].isUndefined() ? length : clampedStringPosition(state, argv[1], length);
    // Bounds in the wrong order are exchanged after clamping: substring(5, 2) reads the range 2 to
    // 5, and substring(3, -1) reads 0 to 3. So `from` never exceeds `to`, and the subtraction
    // below cannot wrap.
    size_t from = std::min(a, b);
    size_t to = std::max(a, b);
    if (to - from == 1)
        return Value(StringObject::unitString(state, string->charAt(from)));
    if (!from && to == length)
        return Value(string);
    return Value(string->substring(from, to));
}

// The second argument is a count of units and not an end position; only the start may be negative
// to count from the end.
Value substr(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "substr");
    if (!argc)
        return Value(string);
    size_t length = string->length();
    size_t start = relativePosition(state, argv[0], length);
    // A missing or undefined count stands for everything up to the end. The infinity is cut to a
    // finite number on the next line, before the cast to size_t.
    double count = argc < 2 || argv[1].isUndefined() ? INFINITY : Builtins::toIntegerOrInfinity(state, argv[1]);
    // With 8 units, a start of 6 and a count of 5, only 2 units remain, so the end becomes 8. The
    // start is already clamped to the length, so the subtraction cannot wrap.
    count = std::min(std::max(count, 0.0), static_cast<double>(length - start));
    if (count <= 0)
        return Value(String::emptyString());
    auto end = start + static_cast<size_t>(count);
    if (end - start == 1)
        return Value(StringObject::unitString(state, string->charAt(start)));
    return Value(string->substring(start, end));
}

Value repeat(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "repeat");
    double count = Builtins::toIntegerOrInfinity(state, argv[0]);
    // Kept as a double so that the product with a huge count cannot wrap around and slip under the
    // limit. Infinity needs its own test below: for an empty string, infinity times zero is NaN,
    // which compares as not greater than the limit.
    double length = string->length();
    // Tested before anything is built: ''.repeat(1e10) is allowed, a result
    // beyond the maximum string length is not.
    if (count < 0 || std::isinf(count) || count * length > String::maximumLength)
        ErrorObject::throwBuiltinError(
            state, ErrorCode::RangeError, "", false, "", "invalid count number of String repeat method");
    // Besides giving the right answer, this meets repeatToLength's demand for a non-empty unit and
    // a total above zero.
    if (!count || !length)
        return Value(String::emptyString());
    if (count == 1)
        return Value(string);
    // The total is passed in units, not in repetitions: "abc" repeated 4 times asks for 12.
    return Value(repeatToLength(string, static_cast<size_t>(count * length)));
}

Value padStart(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return Value(pad(state, thisValue, argc, argv, true));
}

Value padEnd(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return Value(pad(state, thisValue, argc, argv, false));
}

Value trim(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisString(state, thisValue, "trim")->trim(TrimMode::Both));
}

Value trimStart(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisString(state, thisValue, "trimStart")->trim(TrimMode::Start));
}

Value trimEnd(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisString(state, thisValue, "trimEnd")->trim(TrimMode::End));
}

Value toLowerCase(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // Passing no locale lets convertCase use the Latin-1 tables for 8-bit text.
    return Value(convertCase(state, thisString(state, thisValue, "toLowerCase"), "", false));
}

Value toUpperCase(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(convertCase(state, thisString(state, thisValue, "toUpperCase"), "", true));
}

Value toLocaleLowerCase(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // The receiver is converted first, so a failure there comes before any error about the locales
    // argument.
    String* string = thisString(state, thisValue, "toLocaleLowerCase");
    // The std::string has to outlive the conversion, because c_str() points into it. If the
    // resolved locale is empty, convertCase takes the same route as toLowerCase.
    std::string locale = Intl::caseMappingLocale(state, Builtins::argument(argc, argv, 0));
    return Value(convertCase(state, string, locale.c_str(), false));
}

Value toLocaleUpperCase(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    String* string = thisString(state, thisValue, "toLocaleUpperCase");
    std::string locale = Intl::caseMappingLocale(state, Builtins::argument(argc, argv, 0));
    return Value(convertCase(state, string, locale.c_str(), true));
}

Value localeCompare(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // Both strings are converted before the locales and options arguments are handed on, which
    // fixes the order in which errors and side effects appear.
    String* string = thisString(state, thisValue, "localeCompare");
    String* that = argumentString(state, argv[0]);
    return Value(Intl::localeCompare(state, string, that, Builtins::argument(argc, argv, 1), Builtins::argument(argc, argv, 2)));
}

Value normalize(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    using namespace RuntimeICUBinder;
    String* string = thisString(state, thisValue, "normalize");
    // A missing or undefined argument leaves NFC in place. The name is checked before the ASCII
    // shortcut below, so an unknown form throws a RangeError even when the text would come back
    // unchanged.
    enum { NFC, NFD, NFKC, NFKD } form = NFC;
    if (argc && !argv[0].isUndefined()) {
        String* name = argumentString(state, argv[0]);
        if (name->equalsASCII("NFC", 3))
            form = NFC;
        else if (name->equalsASCII("NFD", 3))
            form = NFD;
        else if (name->equalsASCII("NFKC", 4))
            form = NFKC;
        else if (name->equalsASCII("NFKD", 4))
            form = NFKD;
        else
            ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "invalid normalization form");
    }
    // ASCII text is the same in every form.
    if (string->isEmpty() || (string->has8BitContent() && string->allASCIIUnitsMatch([](char) { return true; })))
        return Value(string);

    auto fail = [&state]() {
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "normalization fails");
    };
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = form == NFC ? call<ICU::unorm2_getNFCInstance>(&status)
        : form == NFD                            ? call<ICU::unorm2_getNFDInstance>(&status)
        : form == NFKC                           ? call<ICU::unorm2_getNFKCInstance>(&status)
                                                 : call<ICU::unorm2_getNFKDInstance>(&status);
    if (!normalizer || U_FAILURE(status))
        fail();
    std::vector<char16_t> source = utf16Units(string);
    auto length = static_cast<int32_t>(source.size());
    // A sizing pass: with no target and a capacity of 0, ICU only reports the length it needs, so
    // the overflow status is the expected outcome and not a failure. A single é (0xE9) asks for 2
    // units in NFD, the letter e and a combining accent.
    int32_t size = call<ICU::unorm2_normalize>(normalizer, source.data(), length, nullptr, 0, &status);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
        fail();
    if (size < 0 || static_cast<size_t>(size) > String::maximumLength)
        throwInvalidStringLength(state);
    auto* buffer = allocateUnits<char16_t>(static_cast<size_t>(size));
    // The sizing pass normally leaves the overflow status behind, and ICU would refuse to work
    // with it, so it is cleared before the real pass.
    status = U_ZERO_ERROR;
    int32_t written = call<ICU::unorm2_normalize>(normalizer, source.data(), length, buffer, size, &status);
    // Both passes read the same private copy of the text, so they must agree on the length. A
    // mismatch is treated as a failure, so that a partly filled buffer never becomes a string.
    if (U_FAILURE(status) || written != size) {
        GC_FREE(buffer);
        fail();
    }
    buffer[size] = 0;
    return Value(adoptUTF16(buffer, static_cast<size_t>(size)));
}

Value isWellFormed(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisString(state, thisValue, "isWellFormed")->isWellFormed());
}

Value toWellFormed(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisString(state, thisValue, "toWellFormed")->toWellFormed());
}

// Defines one native per HTML method. The stringized name is what createHTML passes on for the
// receiver check, so the macro's first argument must match the script-visible name. A null
// attribute gives a bare element, and the first argument is then ignored.
#define KESTRONE_HTML_METHOD(name, tag, attribute)                                                  \
    Value name(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)    \
    {                                                                                               \
        return Value(createHTML(state, thisValue, tag, attribute, Builtins::argument(argc, argv, 0), #name)); \
    }

// Called on "x" with the argument a"b, this yields an a element around x whose name attribute
// holds a, the quotation-mark entity and b.
KESTRONE_HTML_METHOD(anchor, "a", "name")
KESTRONE_HTML_METHOD(big, "big", nullptr)
KESTRONE_HTML_METHOD(blink, "blink", nullptr)
KESTRONE_HTML_METHOD(bold, "b", nullptr)
KESTRONE_HTML_METHOD(fixed, "tt", nullptr)
KESTRONE_HTML_METHOD(fontcolor, "font", "color")
KESTRONE_HTML_METHOD(fontsize, "font", "size")
KESTRONE_HTML_METHOD(italics, "i", nullptr)
KESTRONE_HTML_METHOD(link, "a", "href")
KESTRONE_HTML_METHOD(small, "small", nullptr)
KESTRONE_HTML_METHOD(strike, "strike", nullptr)
KESTRONE_HTML_METHOD(sub, "sub", nullptr)
KESTRONE_HTML_METHOD(sup, "sup", nullptr)

#undef KESTRONE_HTML_METHOD

} // namespace StringBuiltins
} // namespace Kestrone
