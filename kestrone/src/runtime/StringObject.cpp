/*
 * Presents the units of a wrapped string as own properties built on each access, and walks a
 * string code point by code point. Names and keys are first reduced to an array index; an index
 * below the string's length is answered from the text, and everything else, "length" included,
 * falls through to the ordinary object paths. Defining and deleting decide from the attributes
 * that getOwnProperty reports, so that lookup has to come first in both. The iterator shares only
 * unitString with the wrapper and keeps its own position.
 */
#include "runtime/StringObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/StaticStrings.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"
#include "runtime/VMInstance.h"

namespace Kestrone {

namespace {

// The cast is unchecked, so this accessor record may only serve objects that are StringObjects.
// Reading the primitive each time means setPrimitiveValue has no stored length to update.
Value lengthGetter(ExecutionState&, Object* holder, const Value&, const StoredValue&)
{
    return Value(static_cast<uint32_t>(static_cast<StringObject*>(holder)->primitiveValue()->length()));
}

bool lengthSetter(ExecutionState&, Object*, const Value&, StoredValue&, const Value&)
{
    return false;
}

NativeAccessorPropertyData s_lengthAccessorData = { 0, lengthGetter, lengthSetter };

// Whether defining `d` over a non-configurable, non-writable data property
// with `value` and `enumerable` is allowed; such a definition changes nothing.
bool isCompatibleWithFrozenData(ExecutionState& state, const ObjectPropertyDescriptor& d, const Value& value, bool enumerable)
{
    if (d.isConfigurablePresent() && d.isConfigurable())
        return false;
    // An absent field passes each test; only a field that is present and differs is a conflict.
    if (d.isEnumerablePresent() && d.isEnumerable() != enumerable)
        return false;
    if (d.isAccessorDescriptor())
        return false;
    if (d.isWritablePresent() && d.isWritable())
        return false;
    // SameValue compares strings by content, so redefining index 0 of "abc" as "a" passes although
    // unitString may have built another string, while "b" fails.
    if (d.isValuePresent() && !d.value().equalsToBySameValue(state, value))
        return false;
    return true;
}

} // namespace

NativeAccessorPropertyData* StringObject::lengthAccessorData()
{
    return &s_lengthAccessorData;
}

StringObject::StringObject(ExecutionState& state, String* primitive)
    : StringObject(state, state.context()->stringPrototype(state), primitive)
{
}

StringObject::StringObject(ExecutionState& state, Object* prototype, String* primitive)
    : Object(state, prototype, 1)
    , m_primitive(primitive)
{
    // Replaces the structure set up by the base constructor with the shared one that carries
    // "length". Slot 0 is a mere placeholder, since lengthGetter ignores the stored value.
    m_structure = state.context()->defaultStructureForStringObject();
    m_values[0] = StoredValue(Value());
}

String* StringObject::unitString(ExecutionState& state, char16_t unit)
{
    if (unit < 256)
        return state.context()->staticStrings().singleCharString(unit).string();
    return String::fromCodePoint(unit);
}

uint32_t StringObject::indexOf(const ObjectPropertyName& name)
{
    if (name.isIndex())
        return name.index();
    // A symbol has no text to parse, so it must be ruled out before string() is used below.
    if (name.isSymbol())
        return notAnIndex;
    return name.string()->tryToUseAsArrayIndex();
}

uint32_t StringObject::indexOf(ExecutionState& state, const Value& key)
{
    // Negative integers take the general conversion: cast directly, -2 would become 4294967294 and
    // pass for an index.
    if (key.isInt32() && key.asInt32() >= 0)
        return static_cast<uint32_t>(key.asInt32());
    return key.tryToUseAsArrayIndex(state);
}

ObjectGetResult StringObject::indexResult(ExecutionState& state, uint32_t index)
{
    // Not writable, enumerable, not configurable. Callers check the index against the length
    // first, because charAt does no range check in the flat string kinds.
    return ObjectGetResult::dataProperty(Value(unitString(state, m_primitive->charAt(index))), false, true, false);
}

ObjectGetResult StringObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    uint32_t index = indexOf(name);
    // An index past the end is not an error: for "abc", index 5 can still be an ordinary stored
    // property.
    if (index != notAnIndex && index < m_primitive->length())
        return indexResult(state, index);
    return Object::getOwnProperty(state, name);
}

bool StringObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    // Goes through the override so that computed index properties are seen too. For "abc", name 1
    // is found frozen, while a name 5 that was never stored has no value and goes on to the
    // ordinary definition.
    ObjectGetResult current = getOwnProperty(state, name);
    // The index properties and "length" can never change: a definition that
    // validates against them succeeds without effect, any other fails.
    if (current.hasValue() && !current.isConfigurable() && current.isDataProperty() && !current.isWritable())
        return isCompatibleWithFrozenData(state, descriptor, current.value(state, Value(this)), current.isEnumerable());
    return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
}

bool StringObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    // The base class stores no index properties of the text, so they have to be refused here,
    // before it is asked.
    ObjectGetResult current = getOwnProperty(state, name);
    if (current.hasValue() && !current.isConfigurable())
        return false;
    return Object::deleteOwnProperty(state, name);
}

void StringObject::enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    StructureAttributes indexAttributes(StructureAttributes::isInline | StructureAttributes::enumerable);
    size_t length = m_primitive->length();
    for (size_t i = 0; i < length; i++) {
        ObjectPropertyName name = i <= ObjectPropertyName::maximumCompactIndex
            ? ObjectPropertyName::fromIndex(static_cast<uint32_t>(i))
            : ObjectPropertyName(state, Value(static_cast<double>(i)));
        // A false from the callback ends the whole enumeration, including the stored properties
        // that would follow the indices.
        if (!callback(state, this, name, indexAttributes, data))
            return;
    }
    Object::enumeration(state, callback, data, skipSymbolKeys);
}

ObjectHasPropertyResult StringObject::hasProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    uint32_t index = indexOf(name);
    if (index != notAnIndex && index < m_primitive->length())
        return ObjectHasPropertyResult(indexResult(state, index));
    return Object::hasProperty(state, name);
}

ObjectHasPropertyResult StringObject::hasIndexedProperty(ExecutionState& state, const Value& key)
{
    uint32_t index = indexOf(state, key);
    if (index != notAnIndex && index < m_primitive->length())
        return ObjectHasPropertyResult(indexResult(state, index));
    return hasProperty(state, ObjectPropertyName::fromKeyValue(state, key));
}

ObjectGetResult StringObject::getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver)
{
    uint32_t index = indexOf(state, key);
    if (index != notAnIndex && index < m_primitive->length())
        return indexResult(state, index);
    return get(state, ObjectPropertyName::fromKeyValue(state, key), receiver);
}

Value StringObject::getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver)
{
    return getIndexedProperty(state, key, receiver).value(state, receiver);
}

StringIteratorObject::StringIteratorObject(ExecutionState& state, String* string)
    : IteratorObject(state, state.context()->stringIteratorPrototype(state))
    , m_string(string)
    , m_nextIndex(0)
{
}

std::pair<Value, bool> StringIteratorObject::advance(ExecutionState& state)
{
    // Once finished, the iterator stays finished: the dropped string makes every later call report
    // done.
    if (!m_string)
        return { Value(), true };
    size_t length = m_string->length();
    if (m_nextIndex >= length) {
        m_string = nullptr;
        return { Value(), true };
    }
    char16_t unit = m_string->charAt(m_nextIndex);
    // The end test comes before the second charAt, so a high surrogate in last place is never
    // paired with a unit past the end. D83D followed by "a" yields D83D alone, then "a".
    if (!isHighSurrogate(unit) || m_nextIndex + 1 == length || !isLowSurrogate(m_string->charAt(m_nextIndex + 1))) {
        m_nextIndex++;
        return { Value(StringObject::unitString(state, unit)), false };
    }
    char16_t pair[2] = { unit, m_string->charAt(m_nextIndex + 1) };
    m_nextIndex += 2;
    return { Value(UTF16String::create(pair, 2)), false };
}

} // namespace Kestrone
