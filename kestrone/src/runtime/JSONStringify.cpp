// JSON.stringify: the serialisation record and its walk, writing into one
// growing buffer (8-bit units until a unit above Latin-1 comes).
#include "runtime/JSON.h"

#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/BigInt.h"
#include "runtime/BigIntObject.h"
#include "runtime/BooleanObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/NumberObject.h"
#include "runtime/ObjectStructure.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringObject.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Kestrone {
namespace JSON {

namespace {

[[noreturn]] void throwInvalidLength(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
}

// The text being written: 8-bit units while every unit fits in Latin-1 (most
// JSON text), 16-bit from the first unit that does not. One malloc'd buffer,
// grown by realloc (which moves large buffers by remapping their pages, not by
// copying them); the finished string is made from it with one copy.
class JSONText {
public:
    JSONText() = default;
    JSONText(const JSONText&) = delete;
    JSONText& operator=(const JSONText&) = delete;
    ~JSONText() { free(m_data); }

    size_t size() const { return m_size; }
    void push(char16_t unit)
    {
        if (__builtin_expect(!m_wide && unit <= 0xFF && m_size < m_capacity, 1))
            m_data[m_size++] = static_cast<LChar>(unit);
        else
            pushAnyWidth(unit);
    }
    void appendASCII(const char* text, size_t length) { appendLatin1(reinterpret_cast<const LChar*>(text), length); }
    void appendASCII(const char* text) { appendASCII(text, strlen(text)); }
    void appendLatin1(const LChar* characters, size_t length)
    {
        ensureRoom(length);
        if (m_wide)
            std::copy(characters, characters + length, units() + m_size);
        else
            memcpy(m_data + m_size, characters, length);
        m_size += length;
    }
    void appendUTF16(const char16_t* source, size_t length)
    {
        if (!m_wide && std::any_of(source, source + length, [](char16_t unit) { return unit > 0xFF; }))
            widen();
        ensureRoom(length);
        if (m_wide)
            memcpy(units() + m_size, source, length * sizeof(char16_t));
        else
            std::transform(source, source + length, m_data + m_size, [](char16_t unit) { return static_cast<LChar>(unit); });
        m_size += length;
    }
    void append(const std::u16string& text) { appendUTF16(text.data(), text.size()); }
    void reserveMore(size_t count) { ensureRoom(count); }
    // Drops the units written after the first `length`.
    void truncate(size_t length) { m_size = std::min(m_size, length); }
    String* toString() const
    {
        if (m_wide)
            return String::fromUTF16(units(), m_size);
        return String::fromLatin1(m_data, m_size);
    }

private:
    __attribute__((noinline)) void pushAnyWidth(char16_t unit)
    {
        if (!m_wide && unit > 0xFF)
            widen();
        ensureRoom(1);
        if (m_wide)
            units()[m_size++] = unit;
        else
            m_data[m_size++] = static_cast<LChar>(unit);
    }
    size_t unitSize() const { return m_wide ? sizeof(char16_t) : 1; }
    char16_t* units() const { return reinterpret_cast<char16_t*>(m_data); }
    void ensureRoom(size_t count)
    {
        if (count <= m_capacity - m_size)
            return;
        size_t wanted = std::max({ m_size + count, m_capacity * 2, static_cast<size_t>(256) });
        reallocate(wanted);
    }
    void reallocate(size_t capacity)
    {
        if (capacity > SIZE_MAX / 2 / unitSize())
            throw std::bad_alloc();
        auto* grown = static_cast<LChar*>(realloc(m_data, capacity * unitSize()));
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
        m_capacity = capacity;
    }
    // Moves the units written so far to 16-bit storage.
    void widen()
    {
        m_wide = true;
        reallocate(std::max<size_t>(m_capacity, 16));
        for (size_t index = m_size; index-- > 0;)
            units()[index] = m_data[index];
    }

    LChar* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_wide = false;
};

class Serializer {
public:
    explicit Serializer(ExecutionState& state)
        : m_state(state)
    {
    }

    Value replacerFunction;
    bool hasPropertyList = false;
    // Collected memory: the keys and the objects being written.
    ValueVector propertyList;
    std::vector<Object*, GCAllocator<Object*>> stack;
    std::u16string gap;

    // Appends the text of holder[key]; false (nothing appended) when the
    // value serialises to undefined.
    bool serializeProperty(const Value& key, Object* holder);
    // The same for the value already read from holder[key].
    bool serializeValue(const Value& key, Object* holder, Value value);
    Value finish();

private:
    void append(char16_t unit) { m_output.push(unit); }
    void append(const char* ascii) { m_output.appendASCII(ascii); }
    void append(const std::u16string& units) { m_output.append(units); }
    void appendString(String* string);
    void appendNumber(const Value& number);
    void appendNewLineAndIndent()
    {
        m_output.push('\n');
        m_output.append(m_indent);
    }
    void checkLength()
    {
        if (m_output.size() > String::maximumLength)
            throwInvalidLength(m_state);
    }
    bool lacksToJSON(Object* object);
    void enter(Object* object, const char* cycleError);
    void leave() { stack.pop_back(); }
    void serializeArray(Object* array);
    void serializeObject(Object* object);

    ExecutionState& m_state;
    JSONText m_output;
    std::u16string m_indent;

    // A prototype chain in which reading "toJSON" found nothing: its objects'
    // structures and prototypes, from the value itself to the end of the
    // chain. A structure is never changed in place (a property added,
    // removed or redefined gives its object a new one), so while every object
    // of a chain still has the structure and prototype recorded, the read
    // would find nothing again. The frame holds the serializer, which keeps
    // the recorded structures alive: none of their addresses is reused.
    struct ChainWithoutToJSON {
        static constexpr size_t maximumLength = 4;
        ObjectStructure* structures[maximumLength];
        Object* prototypes[maximumLength];
        size_t length = 0;
        bool matches(Object* object) const;
    };
    // Plain objects and arrays take one each.
    ChainWithoutToJSON m_chainsWithoutToJSON[2];
    size_t m_nextChain = 0;
};

bool Serializer::ChainWithoutToJSON::matches(Object* object) const
{
    if (!length)
        return false;
    for (size_t index = 0; index < length; index++) {
        if (object->structure() != structures[index] || object->rawPrototype() != prototypes[index]
            || !object->allowsDirectStructureLookup())
            return false;
        object = prototypes[index];
    }
    return true;
}

// Whether reading "toJSON" from the object is known to find nothing and run
// no code: each object of its chain is looked up in its structure alone (no
// proxy, no exotic lookup) and none has the key.
bool Serializer::lacksToJSON(Object* object)
{
    for (const ChainWithoutToJSON& chain : m_chainsWithoutToJSON) {
        if (chain.matches(object))
            return true;
    }
    ChainWithoutToJSON chain;
    StructureKey key = ObjectPropertyName(m_state.context()->staticStrings().toJSON).toStructureKey(m_state);
    for (Object* current = object; current; current = current->rawPrototype()) {
        if (chain.length == ChainWithoutToJSON::maximumLength || !current->allowsDirectStructureLookup()
            || current->structure()->findProperty(key).found())
            return false;
        chain.structures[chain.length] = current->structure();
        chain.prototypes[chain.length] = current->rawPrototype();
        chain.length++;
    }
    m_chainsWithoutToJSON[m_nextChain] = chain;
    m_nextChain = (m_nextChain + 1) % 2;
    return true;
}

void appendHex4(JSONText& output, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    char escape[6] = { '\\', 'u', digits[(unit >> 12) & 0xF], digits[(unit >> 8) & 0xF], digits[(unit >> 4) & 0xF],
        digits[unit & 0xF] };
    output.appendASCII(escape, sizeof(escape));
}

// The escape of a unit that JSON text cannot hold as it is (controls, the
// quote and the backslash), or null.
const char* shortEscape(char16_t unit)
{
    switch (unit) {
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    default:
        return nullptr;
    }
}

// Units written as they are: not a control, the quote, the backslash or a
// surrogate.
template <typename Unit>
inline bool isPlainUnit(Unit unit)
{
    return unit >= 0x20 && unit != '"' && unit != '\\' && (unit < 0xD800 || unit > 0xDFFF);
}

void appendRun(JSONText& output, const LChar* units, size_t length) { output.appendLatin1(units, length); }
void appendRun(JSONText& output, const char16_t* units, size_t length) { output.appendUTF16(units, length); }

template <typename Unit>
void quoteUnits(JSONText& output, const Unit* units, size_t length)
{
    size_t index = 0;
    while (index < length) {
        // The run of plain units up to the next that needs care, in one step.
        size_t runStart = index;
        while (index < length && isPlainUnit(units[index]))
            index++;
        if (index > runStart)
            appendRun(output, units + runStart, index - runStart);
        if (index == length)
            break;
        char16_t unit = units[index];
        if (const char* escape = shortEscape(unit)) {
            output.appendASCII(escape, 2);
        } else if (unit < 0x20) {
            appendHex4(output, unit);
        } else if (unit <= 0xDBFF && index + 1 < length && units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF) {
            output.push(unit);
            output.push(units[++index]);
        } else {
            // An unpaired surrogate: escaped, so that the text passes
            // through UTF-8 unchanged.
            appendHex4(output, unit);
        }
        index++;
    }
}

// QuoteJSONString.
void Serializer::appendString(String* string)
{
    StringBufferAccess access = string->bufferAccess();
    m_output.reserveMore(access.length + 2);
    m_output.push('"');
    if (access.has8BitContent)
        quoteUnits(m_output, access.latin1(), access.length);
    else
        quoteUnits(m_output, access.utf16(), access.length);
    access.release();
    m_output.push('"');
    checkLength();
}

// A finite number as its shortest round-trip text; NaN and the infinities
// as null.
void Serializer::appendNumber(const Value& value)
{
    if (value.isInt32()) {
        char digits[12];
        char* end = digits + sizeof(digits);
        char* start = end;
        int32_t number = value.asInt32();
        uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
        do {
            *--start = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (number < 0)
            *--start = '-';
        m_output.appendASCII(start, static_cast<size_t>(end - start));
        return;
    }
    if (!std::isfinite(value.asNumber())) {
        append("null");
        return;
    }
    // The text ToString gives, without a string made for it.
    std::string text = doubleToECMAScriptString(value.asNumber());
    m_output.appendASCII(text.data(), text.size());
}

void Serializer::enter(Object* object, const char* cycleError)
{
    if (std::find(stack.begin(), stack.end(), object) != stack.end())
        ErrorObject::throwBuiltinError(m_state, ErrorCode::TypeError, "JSON", false, "stringify", cycleError);
    stack.push_back(object);
}

bool Serializer::serializeProperty(const Value& key, Object* holder)
{
    ObjectPropertyName name(m_state, key);
    return serializeValue(key, holder, holder->get(m_state, name).value(m_state, Value(holder)));
}

bool Serializer::serializeValue(const Value& key, Object* holder, Value value)
{
    checkStackLimit(m_state);
    StaticStrings& strings = m_state.context()->staticStrings();
    if ((value.isObject() && !lacksToJSON(asObject(value))) || value.isBigInt()) {
        Object* target = value.toObject(m_state);
        Value toJSON = target->get(m_state, ObjectPropertyName(strings.toJSON)).value(m_state, value);
        if (isCallable(toJSON)) {
            Value keyText(key.toString(m_state));
            value = Object::call(m_state, toJSON, value, 1, &keyText);
        }
    }
    if (!replacerFunction.isUndefined()) {
        Value arguments[2] = { Value(key.toString(m_state)), value };
        value = Object::call(m_state, replacerFunction, Value(holder), 2, arguments);
    }
    if (value.isObject()) {
        PointerValue* pointer = value.asPointerValue();
        if (pointer->isNumberObject())
            value = Value(value.toNumber(m_state));
        else if (pointer->isStringObject())
            value = Value(value.toString(m_state));
        else if (pointer->isBooleanObject())
            value = Value(static_cast<BooleanObject*>(pointer)->primitiveValue());
        else if (pointer->isBigIntObject())
            value = Value(static_cast<BigIntObject*>(pointer)->primitiveValue());
    }
    if (value.isNull()) {
        append("null");
        return true;
    }
    if (value.isBoolean()) {
        append(value.isTrue() ? "true" : "false");
        return true;
    }
    if (value.isString()) {
        appendString(value.toString(m_state));
        return true;
    }
    if (value.isNumber()) {
        appendNumber(value);
        return true;
    }
    if (value.isBigInt())
        ErrorObject::throwBuiltinError(m_state, ErrorCode::TypeError, "", false, "", "Could not serialize a BigInt");
    if (value.isObject() && !isCallable(value)) {
        if (ArrayLike::isArray(m_state, value))
            serializeArray(asObject(value));
        else
            serializeObject(asObject(value));
        return true;
    }
    return false;
}

void Serializer::serializeArray(Object* array)
{
    enter(array, "%s: cannot serialize a cyclic structure");
    std::u16string stepback = m_indent;
    m_indent += gap;
    uint32_t length = static_cast<uint32_t>(ArrayLike::length(m_state, array));
    if (length > 1073741825u)
        ErrorObject::throwBuiltinError(m_state, ErrorCode::RangeError, "JSON", false, "stringify", "%s: array too long to serialize");
    // The least text of the array: one unit per element, the commas and the
    // brackets. What cannot fit is refused before the walk.
    if (m_output.size() + 2 * static_cast<uint64_t>(length) + 1 > String::maximumLength)
        throwInvalidLength(m_state);
    append('[');
    ArrayObject* fastArray = ArrayObject::isArrayObject(array) ? static_cast<ArrayObject*>(array) : nullptr;
    if (length) {
        std::u16string separator(1, u',');
        if (!gap.empty()) {
            appendNewLineAndIndent();
            separator += u'\n';
            separator += m_indent;
        }
        for (uint32_t index = 0; index < length; index++) {
            ExecutionBudget::spend();
            // A filled element of a fast-mode array is an own data element:
            // read directly, as the general read would find it.
            Value element = fastArray ? fastArray->fastElementAt(index) : Value(Value::EmptyValue);
            bool written = element.isEmpty() ? serializeProperty(Value(index), array)
                                             : serializeValue(Value(index), array, element);
            if (!written)
                append("null");
            if (index + 1 < length) {
                if (gap.empty())
                    append(u',');
                else
                    append(separator);
            }
            checkLength();
        }
        if (!gap.empty()) {
            m_output.push('\n');
            m_output.append(stepback);
        }
    }
    append(']');
    leave();
    m_indent = stepback;
}

void Serializer::serializeObject(Object* object)
{
    enter(object, "%s: cannot serialize a cyclic structure");
    std::u16string stepback = m_indent;
    m_indent += gap;
    append('{');
    bool first = true;
    std::u16string separator(1, u',');
    // Writes one member; a member that writes nothing takes its key back
    // out.
    auto writeMember = [&](String* key, const Value* slotValue) {
        ExecutionBudget::spend();
        size_t mark = m_output.size();
        if (first) {
            if (!gap.empty())
                appendNewLineAndIndent();
        } else if (gap.empty()) {
            append(u',');
        } else {
            append(separator);
        }
        appendString(key);
        append(':');
        if (!gap.empty())
            append(' ');
        bool written = slotValue ? serializeValue(Value(key), object, *slotValue) : serializeProperty(Value(key), object);
        if (!written) {
            m_output.truncate(mark);
            return;
        }
        if (first) {
            first = false;
            if (!gap.empty()) {
                separator += u'\n';
                separator += m_indent;
            }
        }
        checkLength();
    };
    // A plain object with a shared (immutable) structure and no index-like
    // key lists its enumerable string keys in its structure, in the order
    // the general walk gives them: the walk reads them from the structure,
    // which this frame keeps alive, with no list made. The value of a data
    // property is read from its slot while the object keeps that structure
    // (a toJSON or replacer run between members may change it: then the
    // general read).
    if (!hasPropertyList && *reinterpret_cast<const void* const*>(object) == Global::classTags().object
        && object->structure()->isTransitionStructure() && !object->structure()->hasIndexLikeKey()) {
        ObjectStructure* plainStructure = object->structure();
        size_t count = plainStructure->propertyCount();
        constexpr uintptr_t accessorBits
            = StructureAttributes::hasGetter | StructureAttributes::hasSetter | StructureAttributes::accessorPair;
        for (size_t index = 0; index < count; index++) {
            const StructureEntry& entry = plainStructure->propertyAt(index);
            if (entry.key.isSymbol() || !entry.attributes.isEnumerable())
                continue;
            bool plainData = entry.attributes.isInlineWord() && !(entry.attributes.word() & accessorBits);
            Value slotValue;
            bool fromSlot = plainData && object->structure() == plainStructure;
            if (fromSlot)
                slotValue = object->valueAt(index);
            writeMember(entry.key.string(), fromSlot ? &slotValue : nullptr);
        }
    } else {
        ValueVector keys;
        if (hasPropertyList) {
            keys = propertyList;
        } else {
            ValueVector ownKeys = object->ownPropertyKeys(m_state);
            for (const Value& key : ownKeys) {
                if (!key.isString())
                    continue;
                ObjectGetResult own = object->getOwnProperty(m_state, ObjectPropertyName(m_state, key));
                if (own.hasValue() && own.isEnumerable())
                    keys.push_back(key);
            }
        }
        for (const Value& key : keys)
            writeMember(key.toString(m_state), nullptr);
    }
    if (!first && !gap.empty()) {
        m_output.push('\n');
        m_output.append(stepback);
    }
    append('}');
    leave();
    m_indent = stepback;
}

Value Serializer::finish()
{
    checkLength();
    return Value(m_output.toString());
}

void addPropertyListItem(ExecutionState& state, ValueVector& list, const Value& element)
{
    Value item;
    if (element.isString()) {
        item = element;
    } else if (element.isNumber()) {
        item = Value(element.toString(state));
    } else if (element.isObject()
        && (element.asPointerValue()->isStringObject() || element.asPointerValue()->isNumberObject())) {
        item = Value(element.toString(state));
    } else {
        return;
    }
    String* text = item.toString(state);
    for (const Value& existing : list) {
        if (existing.toString(state)->equals(text))
            return;
    }
    list.push_back(item);
}

} // namespace

Value stringify(ExecutionState& state, const Value& value, const Value& replacer, const Value& spaceValue)
{
    Serializer serializer(state);
    if (replacer.isObject()) {
        if (isCallable(replacer)) {
            serializer.replacerFunction = replacer;
        } else if (ArrayLike::isArray(state, replacer)) {
            Object* list = asObject(replacer);
            uint64_t length = ArrayLike::length(state, list);
            ArrayLike::ElementWalk walk(list);
            for (uint64_t index = 0; index < length; index++) {
                ExecutionBudget::spend();
                addPropertyListItem(state, serializer.propertyList, walk.get(state, index));
            }
            serializer.hasPropertyList = true;
        }
    }
    Value space = spaceValue;
    if (space.isObject()) {
        if (space.asPointerValue()->isNumberObject())
            space = Value(space.toNumber(state));
        else if (space.asPointerValue()->isStringObject())
            space = Value(space.toString(state));
    }
    if (space.isNumber()) {
        double count = std::min(10.0, Builtins::toIntegerOrInfinity(state, space));
        if (count >= 1)
            serializer.gap.assign(static_cast<size_t>(count), u' ');
    } else if (space.isString()) {
        StringBufferAccess access = space.toString(state)->bufferAccess();
        size_t length = std::min<size_t>(10, access.length);
        for (size_t index = 0; index < length; index++)
            serializer.gap.push_back(access.charAt(index));
        access.release();
    }
    auto* wrapper = new Object(state);
    Value emptyKey(String::emptyString());
    wrapper->defineOwnProperty(
        state, ObjectPropertyName(state, emptyKey), ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes));
    if (!serializer.serializeProperty(emptyKey, wrapper))
        return Value();
    return serializer.finish();
}

} // namespace JSON
} // namespace Kestrone
