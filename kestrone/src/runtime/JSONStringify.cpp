// JSON.stringify: the serialisation record and its walk, writing into one
// growing buffer of 16-bit units.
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
#include "runtime/NumberObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringObject.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Kestrone {
namespace JSON {

namespace {

[[noreturn]] void throwInvalidLength(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Invalid string length");
}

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
    Value finish();

private:
    void append(char16_t unit)
    {
        m_output.push_back(unit);
    }
    void append(const char* ascii)
    {
        while (*ascii)
            m_output.push_back(static_cast<unsigned char>(*ascii++));
    }
    void append(const std::u16string& units) { m_output.append(units); }
    void appendString(String* string);
    void appendNewLineAndIndent()
    {
        m_output.push_back('\n');
        m_output.append(m_indent);
    }
    void checkLength()
    {
        if (m_output.size() > String::maximumLength)
            throwInvalidLength(m_state);
    }
    void enter(Object* object, const char* cycleError);
    void leave() { stack.pop_back(); }
    void serializeArray(Object* array);
    void serializeObject(Object* object);

    ExecutionState& m_state;
    std::u16string m_output;
    std::u16string m_indent;
};

void appendHex4(std::u16string& output, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    output.push_back('\\');
    output.push_back('u');
    for (int shift = 12; shift >= 0; shift -= 4)
        output.push_back(static_cast<char16_t>(digits[(unit >> shift) & 0xF]));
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

template <typename Unit>
void quoteUnits(std::u16string& output, const Unit* units, size_t length)
{
    for (size_t index = 0; index < length; index++) {
        char16_t unit = units[index];
        if (unit >= 0x20 && unit != '"' && unit != '\\' && (unit < 0xD800 || unit > 0xDFFF)) {
            output.push_back(unit);
            continue;
        }
        if (const char* escape = shortEscape(unit)) {
            output.push_back(static_cast<unsigned char>(escape[0]));
            output.push_back(static_cast<unsigned char>(escape[1]));
        } else if (unit < 0x20) {
            appendHex4(output, unit);
        } else if (unit <= 0xDBFF && index + 1 < length && units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF) {
            output.push_back(unit);
            output.push_back(units[++index]);
        } else {
            // An unpaired surrogate: escaped, so that the text passes
            // through UTF-8 unchanged.
            appendHex4(output, unit);
        }
    }
}

// QuoteJSONString.
void Serializer::appendString(String* string)
{
    StringBufferAccess access = string->bufferAccess();
    m_output.reserve(m_output.size() + access.length + 2);
    m_output.push_back('"');
    if (access.has8BitContent)
        quoteUnits(m_output, access.latin1(), access.length);
    else
        quoteUnits(m_output, access.utf16(), access.length);
    access.release();
    m_output.push_back('"');
    checkLength();
}

void Serializer::enter(Object* object, const char* cycleError)
{
    if (std::find(stack.begin(), stack.end(), object) != stack.end())
        ErrorObject::throwBuiltinError(m_state, ErrorCode::TypeError, "JSON", false, "stringify", cycleError);
    stack.push_back(object);
}

bool Serializer::serializeProperty(const Value& key, Object* holder)
{
    checkStackLimit(m_state);
    StaticStrings& strings = m_state.context()->staticStrings();
    ObjectPropertyName name(m_state, key);
    Value value = holder->get(m_state, name).value(m_state, Value(holder));
    if (value.isObject() || value.isBigInt()) {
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
        double number = value.asNumber();
        if (value.isInt32()) {
            char digits[12];
            int count = snprintf(digits, sizeof(digits), "%d", value.asInt32());
            m_output.append(digits, digits + count);
        } else if (std::isfinite(number)) {
            StringBufferAccess access = value.toString(m_state)->bufferAccess();
            for (size_t index = 0; index < access.length; index++)
                m_output.push_back(access.charAt(index));
            access.release();
        } else {
            append("null");
        }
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
    if (length) {
        std::u16string separator(1, u',');
        if (!gap.empty()) {
            appendNewLineAndIndent();
            separator += u'\n';
            separator += m_indent;
        }
        for (uint32_t index = 0; index < length; index++) {
            ExecutionBudget::spend();
            if (!serializeProperty(Value(index), array))
                append("null");
            if (index + 1 < length)
                append(separator);
            checkLength();
        }
        if (!gap.empty()) {
            m_output.push_back('\n');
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
    append('{');
    bool first = true;
    std::u16string separator(1, u',');
    for (const Value& key : keys) {
        ExecutionBudget::spend();
        // The member is written after its key; a member that writes nothing
        // takes its key back out.
        size_t mark = m_output.size();
        if (first) {
            if (!gap.empty())
                appendNewLineAndIndent();
        } else {
            append(separator);
        }
        appendString(key.toString(m_state));
        append(':');
        if (!gap.empty())
            append(' ');
        if (!serializeProperty(key, object)) {
            m_output.resize(mark);
            continue;
        }
        if (first) {
            first = false;
            if (!gap.empty()) {
                separator += u'\n';
                separator += m_indent;
            }
        }
        checkLength();
    }
    if (!first && !gap.empty()) {
        m_output.push_back('\n');
        m_output.append(stepback);
    }
    append('}');
    leave();
    m_indent = stepback;
}

Value Serializer::finish()
{
    checkLength();
    return Value(String::fromUTF16(m_output.data(), m_output.size()));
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
