// JSON.parse: RapidJSON's reader over the text's units (8-bit text is read
// in place as Latin-1, each unit the 16-bit unit of the same value), its
// events turned into JavaScript values on an explicit stack of open
// containers.
#include "runtime/JSON.h"

#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/builtins/BuiltinInstallation.h"

// The reader's own assertions are off: an escaped lone surrogate is written
// to the text as the unit it names, which its encoder asserts against.
#define RAPIDJSON_ASSERT(x) ((void)0)
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <double-conversion/double-conversion.h>

#include <limits>
#include <vector>

namespace Kestrone {
namespace JSON {

namespace {

typedef rapidjson::UTF16<char16_t> Encoding;

struct NumberOverride {
    size_t start;
    size_t end;
    double value;
};

// Escaped high surrogates that no escaped low surrogate follows. JSON text
// may escape any unit, but the reader takes such an escape for half a pair
// and refuses it: the stream serves the four hex digits of each as those of
// a marker unit that the text holds nowhere, and the builder puts each
// surrogate back in its string in text order.
struct LoneSurrogates {
    std::vector<size_t> digits; // text offsets of the first hex digit
    std::vector<char16_t> units; // the surrogates, in text order
    char16_t marker = 0;
};

// The reader's input: the units from begin to end, never read past end (the
// text need not end with a NUL), as 16-bit units whatever the width of the
// text's. Numbers listed as overrides are served as the single digit 0 and
// their value is handed to the next number event; lone surrogate escapes are
// served as the marker's escape.
template<typename Unit>
class UnitStream {
public:
    typedef char16_t Ch;

    UnitStream(const Unit* units, size_t length, const std::vector<NumberOverride>* overrides,
        const LoneSurrogates* surrogates)
        : m_begin(units)
        , m_cur(units)
        , m_end(units + length)
        , m_overrides(overrides)
        , m_surrogates(surrogates)
    {
        armOverride();
        armSurrogate();
    }

    Ch Peek() const
    {
        if (m_servingOverride)
            return '0';
        if (m_surrogateAt && m_cur >= m_surrogateAt)
            return markerDigit();
        return m_cur < m_end ? *m_cur : 0;
    }
    Ch Take()
    {
        if (m_servingOverride) {
            m_servingOverride = false;
            m_cur = m_begin + (*m_overrides)[m_nextOverride].end;
            m_pendingValue = (*m_overrides)[m_nextOverride].value;
            m_hasPendingValue = true;
            m_nextOverride++;
            armOverride();
            return '0';
        }
        if (m_surrogateAt && m_cur >= m_surrogateAt) {
            Ch digit = markerDigit();
            if (++m_cur == m_surrogateAt + 4) {
                m_nextSurrogate++;
                armSurrogate();
            }
            return digit;
        }
        if (m_cur >= m_end)
            return 0;
        Ch unit = *m_cur++;
        armOverride();
        return unit;
    }
    size_t Tell() const { return static_cast<size_t>(m_cur - m_begin); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) { }
    void Flush() { }
    size_t PutEnd(Ch*) { return 0; }

    // Whether the number just read was written with a minus sign (-0 reaches
    // the handler as the integer 0).
    bool numberHadMinus() const { return m_cur - m_begin >= 2 && m_cur[-2] == '-'; }
    bool atRealEnd() const { return m_cur >= m_end && !m_servingOverride; }
    // Skips JSON white space after the value.
    void skipWhiteSpace()
    {
        while (m_cur < m_end && (*m_cur == ' ' || *m_cur == '\t' || *m_cur == '\n' || *m_cur == '\r'))
            m_cur++;
    }
    bool takePendingValue(double& value)
    {
        if (!m_hasPendingValue)
            return false;
        m_hasPendingValue = false;
        value = m_pendingValue;
        return true;
    }

private:
    void armOverride()
    {
        m_servingOverride = m_overrides && m_nextOverride < m_overrides->size()
            && static_cast<size_t>(m_cur - m_begin) == (*m_overrides)[m_nextOverride].start;
    }
    void armSurrogate()
    {
        m_surrogateAt = m_surrogates && m_nextSurrogate < m_surrogates->digits.size()
            ? m_begin + m_surrogates->digits[m_nextSurrogate]
            : nullptr;
    }
    Ch markerDigit() const
    {
        unsigned nibble = (m_surrogates->marker >> (4 * (3 - (m_cur - m_surrogateAt)))) & 0xf;
        return static_cast<Ch>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }

    const Unit* m_begin;
    const Unit* m_cur;
    const Unit* m_end;
    const std::vector<NumberOverride>* m_overrides;
    const LoneSurrogates* m_surrogates;
    const Unit* m_surrogateAt = nullptr;
    size_t m_nextSurrogate = 0;
    size_t m_nextOverride = 0;
    bool m_servingOverride = false;
    bool m_hasPendingValue = false;
    double m_pendingValue = 0;
};

// Finds the number tokens of the text (outside strings) that have an
// exponent or more than 300 digits, with their correctly rounded values:
// what the reader refuses as too big reads as an infinity or a finite value
// near the largest double instead.
template<typename Unit>
std::vector<NumberOverride> findLargeNumbers(const Unit* units, size_t length)
{
    std::vector<NumberOverride> overrides;
    double_conversion::StringToDoubleConverter converter(
        double_conversion::StringToDoubleConverter::NO_FLAGS, 0.0, std::numeric_limits<double>::quiet_NaN(), nullptr, nullptr);
    auto isDigit = [&](size_t at) { return at < length && units[at] >= '0' && units[at] <= '9'; };
    size_t index = 0;
    while (index < length) {
        char16_t unit = units[index];
        if (unit == '"') {
            index++;
            while (index < length && units[index] != '"')
                index += units[index] == '\\' ? 2 : 1;
            index++;
            continue;
        }
        if (unit != '-' && !isDigit(index)) {
            index++;
            continue;
        }
        size_t start = index;
        if (unit == '-')
            index++;
        size_t digits = 0;
        while (isDigit(index)) {
            index++;
            digits++;
        }
        bool wellFormed = digits > 0;
        if (index < length && units[index] == '.') {
            index++;
            size_t fraction = 0;
            while (isDigit(index)) {
                index++;
                fraction++;
            }
            wellFormed = wellFormed && fraction;
        }
        bool hasExponent = false;
        if (index < length && (units[index] == 'e' || units[index] == 'E')) {
            hasExponent = true;
            index++;
            if (index < length && (units[index] == '+' || units[index] == '-'))
                index++;
            size_t exponent = 0;
            while (isDigit(index)) {
                index++;
                exponent++;
            }
            wellFormed = wellFormed && exponent;
        }
        if (!wellFormed || (!hasExponent && digits <= 300))
            continue;
        int processed = 0;
        double value;
        if constexpr (sizeof(Unit) == 1)
            value = converter.StringToDouble(
                reinterpret_cast<const char*>(units + start), static_cast<int>(index - start), &processed);
        else
            value = converter.StringToDouble(
                reinterpret_cast<const uint16_t*>(units + start), static_cast<int>(index - start), &processed);
        overrides.push_back({ start, index, value });
    }
    return overrides;
}

template<typename Unit>
int hexValue(const Unit* units, size_t length, size_t at)
{
    if (at + 4 > length)
        return -1;
    int value = 0;
    for (size_t index = at; index < at + 4; index++) {
        char16_t unit = units[index];
        int digit = unit >= '0' && unit <= '9' ? unit - '0'
            : unit >= 'a' && unit <= 'f'       ? unit - 'a' + 10
            : unit >= 'A' && unit <= 'F'       ? unit - 'A' + 10
                                               : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Finds the lone high surrogate escapes of the text's strings and a marker
// for them: the first noncharacter of the Basic Multilingual Plane that the
// text neither holds nor escapes. With no such escape, or no marker left
// (a text that holds all 34), the marker stays 0.
template<typename Unit>
LoneSurrogates findLoneSurrogates(const Unit* units, size_t length)
{
    LoneSurrogates found;
    // U+FDD0..U+FDEF, U+FFFE and U+FFFF.
    bool used[34] = {};
    auto note = [&](unsigned unit) {
        if (unit >= 0xFDD0 && unit <= 0xFDEF)
            used[unit - 0xFDD0] = true;
        else if (unit >= 0xFFFE && unit <= 0xFFFF)
            used[unit - 0xFFFE + 32] = true;
    };
    size_t index = 0;
    while (index < length) {
        note(units[index]);
        if (units[index] != '\\') {
            index++;
            continue;
        }
        if (index + 1 >= length || units[index + 1] != 'u') {
            index += 2;
            continue;
        }
        int value = hexValue(units, length, index + 2);
        if (value < 0) {
            index += 2;
            continue;
        }
        note(static_cast<unsigned>(value));
        if (value >= 0xD800 && value <= 0xDBFF) {
            bool paired = index + 7 < length && units[index + 6] == '\\' && units[index + 7] == 'u'
                && hexValue(units, length, index + 8) >= 0xDC00 && hexValue(units, length, index + 8) <= 0xDFFF;
            if (!paired) {
                found.digits.push_back(index + 2);
                found.units.push_back(static_cast<char16_t>(value));
            }
        }
        index += 6;
    }
    if (found.digits.empty())
        return found;
    for (unsigned candidate = 0; candidate < 34; candidate++) {
        if (!used[candidate]) {
            found.marker = static_cast<char16_t>(candidate < 32 ? 0xFDD0 + candidate : 0xFFFE + candidate - 32);
            break;
        }
    }
    return found;
}

// The reader's events as values. Open arrays gather their elements and
// become arrays when they close; open objects receive their members as they
// come (a repeated name keeps its first position and takes the last value).
template<typename Stream>
class ValueBuilder {
public:
    ValueBuilder(ExecutionState& state, Stream& stream, const LoneSurrogates* surrogates)
        : m_state(state)
        , m_stream(stream)
        , m_surrogates(surrogates)
    {
    }

    Value result() const { return m_result; }
    bool stackExhausted() const { return m_stackExhausted; }

    bool Null() { return add(Value(Value::Null)); }
    bool Bool(bool value) { return add(Value(value)); }
    bool Int(int value) { return number(!value && m_stream.numberHadMinus() ? -0.0 : static_cast<double>(value)); }
    bool Uint(unsigned value) { return number(static_cast<double>(value)); }
    bool Int64(int64_t value)
    {
        return number(!value && m_stream.numberHadMinus() ? -0.0 : static_cast<double>(value));
    }
    bool Uint64(uint64_t value) { return number(static_cast<double>(value)); }
    bool Double(double value) { return number(value); }
    bool RawNumber(const char16_t*, rapidjson::SizeType, bool) { return false; }
    bool String(const char16_t* units, rapidjson::SizeType length, bool)
    {
        if (m_surrogates) {
            std::u16string restored = restoreSurrogates(units, length);
            return add(Value(Kestrone::String::fromUTF16(restored.data(), restored.size())));
        }
        return add(Value(Kestrone::String::fromUTF16(units, length)));
    }
    bool Key(const char16_t* units, rapidjson::SizeType length, bool)
    {
        ExecutionBudget::spend();
        if (m_surrogates) {
            std::u16string restored = restoreSurrogates(units, length);
            m_frames.back().key = keyName(restored.data(), restored.size());
            return true;
        }
        m_frames.back().key = keyName(units, length);
        return true;
    }
    bool StartObject() { return open(false); }
    bool EndObject(rapidjson::SizeType)
    {
        Value object = m_frames.back().container;
        m_frames.pop_back();
        return add(object);
    }
    bool StartArray() { return open(true); }
    bool EndArray(rapidjson::SizeType)
    {
        Frame& frame = m_frames.back();
        Value array = Builtins::createArrayFromList(m_state, frame.elements.size(), frame.elements.data());
        m_frames.pop_back();
        return add(array);
    }

private:
    struct Frame {
        Value container;
        ObjectPropertyName key;
        ValueVector elements;
        bool isArray;
    };

    // The objects of a text mostly repeat a few keys: a small cache by the
    // key's text gives a repeated key its name again without a new string
    // and a lookup of its atom. Entries live on the native stack with the
    // builder (the collector sees them).
    struct KeyCacheEntry {
        Kestrone::String* text = nullptr;
        ObjectPropertyName name;
    };
    static constexpr size_t keyCacheSize = 64;
    static constexpr size_t longestCachedKey = 64;

    ObjectPropertyName keyName(const char16_t* units, size_t length)
    {
        if (length > longestCachedKey)
            return ObjectPropertyName(m_state, Value(Kestrone::String::fromUTF16(units, length)));
        size_t hash = length;
        for (size_t index = 0; index < length; index++)
            hash = hash * 31 + units[index];
        KeyCacheEntry& entry = m_keyCache[hash % keyCacheSize];
        if (entry.text && hasUnits(entry.text, units, length))
            return entry.name;
        entry.text = Kestrone::String::fromUTF16(units, length);
        entry.name = ObjectPropertyName(m_state, Value(entry.text));
        return entry.name;
    }

    static bool hasUnits(Kestrone::String* text, const char16_t* units, size_t length)
    {
        StringBufferAccess access = text->bufferAccess();
        bool same = access.length == length;
        for (size_t index = 0; same && index < length; index++)
            same = access.charAt(index) == units[index];
        access.release();
        return same;
    }

    std::u16string restoreSurrogates(const char16_t* units, size_t length)
    {
        std::u16string restored(units, length);
        for (char16_t& unit : restored) {
            if (unit == m_surrogates->marker && m_nextSurrogate < m_surrogates->units.size())
                unit = m_surrogates->units[m_nextSurrogate++];
        }
        return restored;
    }

    bool number(double value)
    {
        double overridden;
        if (m_stream.takePendingValue(overridden))
            value = overridden;
        return add(Value(value));
    }

    bool open(bool isArray)
    {
        // The reader recurses once per level: stop at the engine's limit.
        if (ThreadLocal::isStackExhausted()) {
            m_stackExhausted = true;
            return false;
        }
        ExecutionBudget::spend();
        m_frames.emplace_back();
        Frame& frame = m_frames.back();
        frame.isArray = isArray;
        if (!isArray)
            frame.container = Value(new Object(m_state));
        return true;
    }

    bool add(const Value& value)
    {
        ExecutionBudget::spend();
        if (m_frames.empty()) {
            m_result = value;
            return true;
        }
        Frame& frame = m_frames.back();
        if (frame.isArray) {
            frame.elements.push_back(value);
            return true;
        }
        auto* object = static_cast<Object*>(frame.container.asPointerValue());
        object->defineOwnProperty(m_state, frame.key, ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes));
        return true;
    }

    ExecutionState& m_state;
    Stream& m_stream;
    const LoneSurrogates* m_surrogates;
    size_t m_nextSurrogate = 0;
    Value m_result;
    bool m_stackExhausted = false;
    // Collected memory: the frames hold the values being built.
    std::vector<Frame, GCAllocator<Frame>> m_frames;
    KeyCacheEntry m_keyCache[keyCacheSize];
};

// The engine's texts of the reader's error codes.
const char* syntaxErrorText(rapidjson::ParseErrorCode code)
{
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
        return "The document is empty.";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "The document root must not follow by other values.";
    case rapidjson::kParseErrorValueInvalid:
        return "Invalid value.";
    case rapidjson::kParseErrorObjectMissName:
        return "Missing a name for object member.";
    case rapidjson::kParseErrorObjectMissColon:
        return "Missing a colon after a name of object member.";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "Missing a comma or '}' after an object member.";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "Missing a comma or ']' after an array element.";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return "Incorrect hex digit after \\u escape in string.";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        return "The surrogate pair in string is invalid.";
    case rapidjson::kParseErrorStringEscapeInvalid:
        return "Invalid escape character in string.";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "Missing a closing quotation mark in string.";
    case rapidjson::kParseErrorStringInvalidEncoding:
        return "Invalid encoding in string.";
    case rapidjson::kParseErrorNumberTooBig:
        return "Number too big to be stored in double.";
    case rapidjson::kParseErrorNumberMissFraction:
        return "Miss fraction part in number.";
    case rapidjson::kParseErrorNumberMissExponent:
        return "Miss exponent in number.";
    case rapidjson::kParseErrorTermination:
        return "Terminate parsing due to Handler error.";
    case rapidjson::kParseErrorUnspecificSyntaxError:
        return "Unspecific syntax error.";
    default:
        return "Unknown error.";
    }
}

[[noreturn]] void throwSyntaxError(ExecutionState& state, rapidjson::ParseErrorCode code)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::SyntaxError, "", false, "", syntaxErrorText(code));
}

enum class ParseOutcome { Done, RetryWithNumbers, RetryWithSurrogates };

template<typename Unit>
ParseOutcome parseWith(ExecutionState& state, const Unit* units, size_t length,
    const std::vector<NumberOverride>* overrides, const LoneSurrogates* surrogates, Value& result)
{
    UnitStream<Unit> stream(units, length, overrides, surrogates);
    ValueBuilder<UnitStream<Unit>> builder(state, stream, surrogates);
    rapidjson::GenericReader<Encoding, Encoding> reader;
    constexpr unsigned flags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseStopWhenDoneFlag;
    rapidjson::ParseResult parsed = reader.Parse<flags>(stream, builder);
    if (parsed.IsError()) {
        if (builder.stackExhausted())
            throwStackOverflowError(state);
        if (parsed.Code() == rapidjson::kParseErrorNumberTooBig && !overrides)
            return ParseOutcome::RetryWithNumbers;
        if (parsed.Code() == rapidjson::kParseErrorStringUnicodeSurrogateInvalid && !surrogates)
            return ParseOutcome::RetryWithSurrogates;
        throwSyntaxError(state, parsed.Code());
    }
    // Only the real end of the text ends it (a U+0000 unit does not).
    stream.skipWhiteSpace();
    if (!stream.atRealEnd())
        throwSyntaxError(state, rapidjson::kParseErrorDocumentRootNotSingular);
    result = builder.result();
    return ParseOutcome::Done;
}

// InternalizeJSONProperty: the reviver sees every property bottom-up.
Value internalize(ExecutionState& state, const Value& reviver, Object* holder, const Value& key)
{
    checkStackLimit(state);
    ObjectPropertyName name(state, key);
    Value value = holder->get(state, name).value(state, Value(holder));
    if (value.isObject()) {
        auto* object = static_cast<Object*>(value.asPointerValue());
        auto visit = [&](const Value& elementKey) {
            Value element = internalize(state, reviver, object, elementKey);
            ObjectPropertyName elementName(state, elementKey);
            if (element.isUndefined())
                object->deleteOwnProperty(state, elementName);
            else
                object->defineOwnProperty(
                    state, elementName, ObjectPropertyDescriptor(element, Builtins::dataPropertyAttributes));
        };
        if (ArrayLike::isArray(state, value)) {
            uint64_t length = ArrayLike::length(state, object);
            for (uint64_t index = 0; index < length; index++)
                visit(Value(Value(static_cast<double>(index)).toString(state)));
        } else {
            // EnumerableOwnProperties order: integer keys ascending first.
            ValueVector keys = object->ownPropertyKeys(state);
            ValueVector enumerable;
            for (const Value& ownKey : keys) {
                if (!ownKey.isString())
                    continue;
                ObjectGetResult own = object->getOwnProperty(state, ObjectPropertyName(state, ownKey));
                if (own.hasValue() && own.isEnumerable())
                    enumerable.push_back(ownKey);
            }
            for (const Value& ownKey : enumerable)
                visit(ownKey);
        }
    }
    Value arguments[2] = { key, value };
    return Object::call(state, reviver, Value(holder), 2, arguments);
}

template<typename Unit>
Value parseUnits(ExecutionState& state, const Unit* units, size_t length)
{
    Value result;
    std::vector<NumberOverride> numbers;
    LoneSurrogates surrogates;
    const std::vector<NumberOverride>* numberOverrides = nullptr;
    const LoneSurrogates* surrogateOverrides = nullptr;
    // Each kind of retry is taken at most once: the second parse of a kind
    // reports its errors.
    for (;;) {
        ParseOutcome outcome = parseWith(state, units, length, numberOverrides, surrogateOverrides, result);
        if (outcome == ParseOutcome::Done)
            return result;
        if (outcome == ParseOutcome::RetryWithNumbers) {
            numbers = findLargeNumbers(units, length);
            numberOverrides = &numbers;
            continue;
        }
        surrogates = findLoneSurrogates(units, length);
        if (!surrogates.marker)
            throwSyntaxError(state, rapidjson::kParseErrorStringUnicodeSurrogateInvalid);
        surrogateOverrides = &surrogates;
    }
}

} // namespace

Value parseJSONText(ExecutionState& state, const char16_t* units, size_t length)
{
    return parseUnits(state, units, length);
}

Value parse(ExecutionState& state, const Value& textValue, const Value& reviver)
{
    Kestrone::String* text = textValue.toString(state);
    Value result;
    {
        // The units are read in place, held until the parse ends (a wide
        // copy of 8-bit text took twice the text's size for the parse).
        StringBufferAccess access = text->bufferAccess();
        struct Hold {
            StringBufferAccess& access;
            ~Hold() { access.release(); }
        } hold { access };
        if (access.has8BitContent)
            result = parseUnits(state, access.latin1(), access.length);
        else
            result = parseUnits(state, access.utf16(), access.length);
    }
    if (!reviver.isPointerValue() || !reviver.asPointerValue()->isCallable())
        return result;
    auto* root = new Object(state);
    Value emptyKey(Kestrone::String::emptyString());
    root->defineOwnProperty(state, ObjectPropertyName(state, emptyKey),
        ObjectPropertyDescriptor(result, Builtins::dataPropertyAttributes));
    return internalize(state, reviver, root, emptyKey);
}

} // namespace JSON
} // namespace Kestrone
