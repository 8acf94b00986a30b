/*
 * Converts strings to and from percent-escaped text for six global script functions. Each native
 * callback turns its first argument into a string and hands it to one of the string operations
 * below. The two encoding operations read UTF-16 units through HeldCharacters and write ASCII
 * through ByteOutput, whose buffer becomes the result in finish(). The two decoding operations
 * collect 16-bit units instead, because an escape can stand for a character outside ASCII. Errors
 * leave as thrown exceptions, so the hold on the source characters is released by a destructor.
 * installURIFunctions binds the callbacks to the global object.
 */
#include "runtime/builtins/BuiltinURIFunctions.h"

#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"

#include <cstring>
#include <gc.h>
#include <string>

namespace Kestrone {

namespace {

const char upperHexDigits[] = "0123456789ABCDEF";

bool isASCIIAlphanumeric(char16_t unit)
{
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9');
}

// strchr also matches the terminating zero of the set, so unit 0 has to be excluded first or
// U+0000 would count as a member. The bound of 128 keeps the narrowing to char from mapping a wide
// unit such as U+0141 onto an ASCII character.
bool isInSet(char16_t unit, const char* set) { return unit < 128 && unit && strchr(set, static_cast<char>(unit)); }

bool isURIUnreserved(char16_t unit) { return isASCIIAlphanumeric(unit) || isInSet(unit, "-_.!~*'()"); }
// '#' belongs to the set, so encodeURI leaves it bare and decodeURI leaves "%23" as written.
bool isURIReserved(char16_t unit) { return isInSet(unit, ";/?:@&=+$,#"); }
bool isKeptByEscape(char16_t unit) { return isASCIIAlphanumeric(unit) || isInSet(unit, "@*_+-./"); }

// Accepts both letter cases and gives 0 to 15. Callers rely on -1 for anything else, since 0 is a
// valid digit.
int hexValue(char16_t unit)
{
    if (unit >= '0' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'f')
        return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'F')
        return unit - 'A' + 10;
    return -1;
}

// Holds a string's characters for reading and lets them go on every way out,
// a thrown error included.
class HeldCharacters {
public:
    explicit HeldCharacters(String* string)
        : m_access(string->bufferAccess())
    {
    }
    ~HeldCharacters() { m_access.release(); }
    // A copy would release the same access a second time.
    HeldCharacters(const HeldCharacters&) = delete;
    HeldCharacters& operator=(const HeldCharacters&) = delete;

    size_t length() const { return m_access.length; }
    bool is8Bit() const { return m_access.has8BitContent; }
    char16_t operator[](size_t index) const { return m_access.charAt(index); }

private:
    StringBufferAccess m_access;
};

// ASCII output written straight into one collected, pointer-free buffer
// that becomes the result string's buffer.
class ByteOutput {
public:
    ByteOutput(ExecutionState& state, size_t expectedLength)
        : m_state(state)
    {
        // Leaves room for moderate escaping without growth. For 100 units this is 100 + 25 + 16 =
        // 141 bytes, enough when 20 of them become "%XX" (80 + 60 characters) plus the terminator.
        m_capacity = expectedLength + expectedLength / 4 + 16;
        m_bytes = static_cast<char*>(GC_MALLOC_ATOMIC(m_capacity));
    }

    void append(char byte)
    {
        reserve(1);
        m_bytes[m_length++] = byte;
    }
    // `byte` must be below 256, because its high part indexes the digit table directly. 0xE9 gives
    // digits 14 and 9, hence "%E9".
    void appendHexByte(unsigned byte)
    {
        reserve(3);
        m_bytes[m_length++] = '%';
        m_bytes[m_length++] = upperHexDigits[byte >> 4];
        m_bytes[m_length++] = upperHexDigits[byte & 15];
    }
    void appendHex4(char16_t unit)
    {
        reserve(6);
        m_bytes[m_length++] = '%';
        m_bytes[m_length++] = 'u';
        // Takes the four digits from the highest down, zeros included: 0x20AC yields 2, 0, A, C
        // and so "%u20AC".
        for (int shift = 12; shift >= 0; shift -= 4)
            m_bytes[m_length++] = upperHexDigits[(unit >> shift) & 15];
    }

    // Ends the use of this object: the buffer passes to the string and the pointer is cleared, so
    // nothing may be appended afterwards. The terminator is written behind the text but not
    // counted in the length.
    String* finish()
    {
        reserve(1);
        m_bytes[m_length] = '\0';
        String* result = ASCIIString::adopt(m_bytes, m_length);
        m_bytes = nullptr;
        return result;
    }

private:
    // Every write goes through here before it touches the buffer. It may replace m_bytes, so no
    // pointer into the buffer may be kept across a call.
    void reserve(size_t count)
    {
        // The extra one in the limit is the terminator's place. Text of exactly maximumLength
        // still passes the reserve in finish(), while one character more is refused there at the
        // latest.
        size_t needed = m_length + count;
        // A string longer than the engine's maximum length is refused before
        // the buffer grows towards it.
        if (needed > String::maximumLength + 1)
            ErrorObject::throwBuiltinError(m_state, ErrorCode::RangeError, "", false, "", "Invalid string length");
        if (needed <= m_capacity)
            return;
        // Doubles until the capacity exceeds the need, which keeps the total copying proportional
        // to the output. A source of 8 units starts with 8 + 2 + 16 = 26 bytes, and the append
        // that needs 27 moves to 32.
        size_t capacity = 1;
        while (capacity <= needed)
            capacity <<= 1;
        HeapStress::countAllocation();
        auto* grown = static_cast<char*>(GC_MALLOC_ATOMIC(capacity));
        memcpy(grown, m_bytes, m_length);
        // The old block can be freed at once, as no string has been given it before finish().
        GC_FREE(m_bytes);
        m_bytes = grown;
        m_capacity = capacity;
    }

    ExecutionState& m_state;
    char* m_bytes;
    size_t m_length = 0;
    size_t m_capacity;
};

// Being noreturn lets decodeURIString leave `count` unset on the branch that rejects a lead byte.
[[noreturn]] void throwMalformedURI(ExecutionState& state, const char* functionName)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::URIError, "GlobalObject", false, functionName, "%s: malformed URI");
}

// The value of the escape "%XY" at `index`, or -1 when there is none.
int escapedByteAt(const HeldCharacters& source, size_t index)
{
    // The length test comes first, so an index at or past the end reads nothing. "%4" fails it
    // because 0 + 2 is not below 2, while "%41" passes and gives 4 << 4 | 1 = 65.
    if (index + 2 >= source.length() || source[index] != '%')
        return -1;
    int high = hexValue(source[index + 1]);
    int low = hexValue(source[index + 2]);
    if (high < 0 || low < 0)
        return -1;
    return high << 4 | low;
}

// Does not touch argv when argc is 0. escape and unescape then work on the string form of
// undefined, the text "undefined".
Value argumentOrUndefined(size_t argc, Value* argv) { return argc ? argv[0] : Value(); }

Value builtinEncodeURI(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    if (!argc)
        return Value();
    return Value(encodeURIString(state, argv[0].toString(state), true, "encodeURI"));
}

Value builtinEncodeURIComponent(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    if (!argc)
        return Value();
    return Value(encodeURIString(state, argv[0].toString(state), false, "encodeURIComponent"));
}

Value builtinDecodeURI(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    if (!argc)
        return Value();
    return Value(decodeURIString(state, argv[0].toString(state), true, "decodeURI"));
}

Value builtinDecodeURIComponent(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    if (!argc)
        return Value();
    return Value(decodeURIString(state, argv[0].toString(state), false, "decodeURIComponent"));
}

Value builtinEscape(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    return Value(escapeString(state, argumentOrUndefined(argc, argv).toString(state)));
}

Value builtinUnescape(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    return Value(unescapeString(argumentOrUndefined(argc, argv).toString(state)));
}

} // namespace

String* encodeURIString(ExecutionState& state, String* source, bool keepReserved, const char* functionName)
{
    HeldCharacters units(source);
    size_t length = units.length();
    ByteOutput output(state, length);
    for (size_t index = 0; index < length; index++) {
        // Units below 128 outside the kept sets also reach the UTF-8 step: a space becomes the
        // single byte 0x20 and is written "%20".
        char16_t unit = units[index];
        if (isURIUnreserved(unit) || (keepReserved && isURIReserved(unit))) {
            output.append(static_cast<char>(unit));
            continue;
        }
        char32_t codePoint = unit;
        // A low surrogate met here has no high one before it, since a proper pair is consumed
        // whole further down.
        if (isLowSurrogate(unit))
            throwMalformedURI(state, functionName);
        if (isHighSurrogate(unit)) {
            if (units.is8Bit() || index + 1 >= length || !isLowSurrogate(units[index + 1]))
                throwMalformedURI(state, functionName);
            // Joins the pair and steps over its second half. For D83D DE00 this is 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600, written as "%F0%9F%98%80".
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (units[++index] - 0xDC00);
        }
        char bytes[8];
        unsigned count = codePointToUTF8(codePoint, bytes);
        for (unsigned byte = 0; byte < count; byte++)
            output.appendHexByte(static_cast<unsigned char>(bytes[byte]));
    }
    return output.finish();
}

String* decodeURIString(ExecutionState& state, String* source, bool keepReserved, const char* functionName)
{
    size_t length = source->length();
    if (!length)
        return String::emptyString();
    StringBuilder builder;
    {
        HeldCharacters units(source);
        // Start of the literal text not yet copied. Literal characters are only counted and then
        // copied as one run when an escape or the end is reached.
        size_t runStart = 0;
        size_t index = 0;
        while (index < length) {
            if (units[index] != '%') {
                index++;
                continue;
            }
            if (runStart < index)
                builder.appendString(source, runStart, index);
            int lead = escapedByteAt(units, index);
            // Unlike unescapeString, a '%' without two hex digits is an error here and not literal
            // text.
            if (lead < 0)
                throwMalformedURI(state, functionName);
            size_t escapeStart = index;
            index += 3;
            if (lead < 0x80) {
                // With keepReserved the escape is copied from the source, so its letter case
                // survives: "%2f" stays "%2f" in decodeURI, while decodeURIComponent turns it into
                // "/".
                if (keepReserved && isURIReserved(static_cast<char16_t>(lead)))
                    builder.appendString(source, escapeStart, index);
                else
                    builder.appendChar(static_cast<char16_t>(lead));
                runStart = index;
                continue;
            }
            // The high bits of the lead byte give the sequence length: 0xC3 starts two bytes, 0xE2
            // three, 0xF0 four. A stray continuation byte (0x80 to 0xBF) and 0xF8 or above start
            // none.
            unsigned count;
            if ((lead & 0xE0) == 0xC0)
                count = 2;
            else if ((lead & 0xF0) == 0xE0)
                count = 3;
            else if ((lead & 0xF8) == 0xF0)
                count = 4;
            else
                throwMalformedURI(state, functionName);
            unsigned bytes[4] = { static_cast<unsigned>(lead), 0, 0, 0 };
            for (unsigned position = 1; position < count; position++) {
                int byte = escapedByteAt(units, index);
                // Each further byte must be an escape of its own with the bit pattern 10xxxxxx. A
                // value of -1 covers both the end of the string and a character that starts no
                // escape.
                if (byte < 0 || (byte & 0xC0) != 0x80)
                    throwMalformedURI(state, functionName);
                bytes[position] = static_cast<unsigned>(byte);
                index += 3;
            }
            char32_t codePoint;
            if (count == 2) {
                // 0xC0 and 0xC1 could only encode values below 0x80, which have a one-byte form.
                // For "%C3%A9" the result is 3 << 6 | 0x29 = 0xE9.
                if (lead < 0xC2)
                    throwMalformedURI(state, functionName);
                codePoint = (bytes[0] & 0x1F) << 6 | (bytes[1] & 0x3F);
            } else if (count == 3) {
                codePoint = (bytes[0] & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F);
                // After 0xE0 a second byte below 0xA0 would give a value under 0x800, which fits
                // in two bytes.
                if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || (lead == 0xE0 && bytes[1] < 0xA0))
                    throwMalformedURI(state, functionName);
            } else {
                // After 0xF0 a second byte below 0x90 would give a value under 0x10000, which fits
                // in three bytes.
                if (lead == 0xF0 && bytes[1] < 0x90)
                    throwMalformedURI(state, functionName);
                codePoint = (bytes[0] & 0x07) << 18 | (bytes[1] & 0x3F) << 12 | (bytes[2] & 0x3F) << 6 | (bytes[3] & 0x3F);
                // Lead bytes from 0xF4 can pass the Unicode limit: F4 90 80 80 would be 0x110000.
                if (codePoint > 0x10FFFF)
                    throwMalformedURI(state, functionName);
            }
            if (codePoint >= 0x10000) {
                // Splits the value into a surrogate pair. 0x1F600 gives 0xD800 | 0x3D and 0xDC00 |
                // 0x200; the low ten bits need no subtraction because 0x10000 does not touch them.
                builder.appendChar(static_cast<char16_t>(0xD800 | ((codePoint - 0x10000) >> 10)));
                builder.appendChar(static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF)));
            } else {
                builder.appendChar(static_cast<char16_t>(codePoint));
            }
            // The next run starts behind the whole sequence, otherwise its escapes would be copied
            // as text too.
            runStart = index;
        }
        // Copies what follows the last escape, or the whole source when it has none.
        if (runStart < length)
            builder.appendString(source, runStart, length);
    }
    return builder.finalize(&state);
}

String* escapeString(ExecutionState& state, String* source)
{
    HeldCharacters units(source);
    size_t length = units.length();
    ByteOutput output(state, length);
    // Works on single units, not code points, so the halves of a surrogate pair become two
    // "%uXXXX" escapes and an unpaired one raises no error. U+00E9 becomes "%E9", not its UTF-8
    // form.
    for (size_t index = 0; index < length; index++) {
        char16_t unit = units[index];
        if (isKeptByEscape(unit))
            output.append(static_cast<char>(unit));
        else if (unit < 256)
            output.appendHexByte(unit);
        else
            output.appendHex4(unit);
    }
    return output.finish();
}

String* unescapeString(String* source)
{
    HeldCharacters units(source);
    size_t length = units.length();
    std::u16string result;
    // The result is never longer than the source, as each step consumes at least one unit and
    // produces one.
    result.reserve(length);
    size_t index = 0;
    while (index < length) {
        char16_t unit = units[index];
        size_t consumed = 1;
        // The length test guards the reads of the four digits after "%u". One bad digit sets the
        // value to -1, which ends the loop and leaves `consumed` at 1.
        if (unit == '%' && index + 6 <= length && units[index + 1] == 'u') {
            int value = 0;
            for (size_t digit = 2; digit < 6 && value >= 0; digit++) {
                int digitValue = hexValue(units[index + digit]);
                value = digitValue < 0 ? -1 : value << 4 | digitValue;
            }
            if (value >= 0) {
                unit = static_cast<char16_t>(value);
                consumed = 6;
            }
        }
        // A failed "%u" escape arrives here too, but 'u' is no hex digit, so its '%' is copied
        // alone and the rest follows as plain text.
        if (consumed == 1 && unit == '%' && index + 3 <= length) {
            int high = hexValue(units[index + 1]);
            int low = hexValue(units[index + 2]);
            if (high >= 0 && low >= 0) {
                unit = static_cast<char16_t>(high << 4 | low);
                consumed = 3;
            }
        }
        result.push_back(unit);
        // Output is not scanned again: "%2541" gives '%' from its first three units and then "41",
        // so the result is "%41".
        index += consumed;
    }
    // Narrowed to 8 bits when every unit allows it.
    return String::fromUTF16(result.data(), result.size());
}

void installURIFunctions(ExecutionState& state, GlobalObject* globalObject)
{
    StaticStrings& strings = state.context()->staticStrings();
    struct Entry {
        AtomicString name;
        NativeFunctionPointer callback;
    } entries[] = {
        { strings.encodeURI, builtinEncodeURI },
        { strings.encodeURIComponent, builtinEncodeURIComponent },
        { strings.decodeURI, builtinDecodeURI },
        { strings.decodeURIComponent, builtinDecodeURIComponent },
        { strings.escape, builtinEscape },
        { strings.unescape, builtinUnescape },
    };
    for (const Entry& entry : entries) {
        NativeFunctionInfo info { NativeFunctionInfo::Strict, entry.name, entry.callback, 1 };
        auto* function = new NativeFunctionObject(state, info);
        // Scripts may replace or delete these functions, but do not meet them when enumerating the
        // global object.
        globalObject->defineOwnProperty(state, ObjectPropertyName(entry.name),
            ObjectPropertyDescriptor(Value(function),
                ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                    | ObjectPropertyDescriptor::ConfigurablePresent));
    }
}

} // namespace Kestrone
