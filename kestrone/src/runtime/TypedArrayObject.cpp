/*
 * Implements the behavior typed arrays share across element kinds: creation, validation and
 * property access. Operations that take a property name first ask classify whether it is a held
 * element, a numeric key without an element, or an ordinary key; only ordinary keys go straight on
 * to the plain object paths. Writes convert the value first and store it afterwards, because the
 * conversion can run script that resizes the buffer. A table built at startup maps the class tags
 * of the non-BigInt kinds to their kind codes.
 */
#include "runtime/TypedArrayObject.h"

#include "runtime/ArrayBufferObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <algorithm>
#include <cmath>

namespace Kestrone {

// The macro expands to one case per element kind, so a kind added to the list gets its case here
// without an edit. The array has no buffer attached by this call; allocateTypedArray does that.
TypedArrayObject* TypedArrayObject::create(ExecutionState& state, TypedArrayType type, Object* prototype)
{
    switch (type) {
#define KESTRONE_CREATE_KIND(kind, element, name) \
    case TypedArrayType::kind:                    \
        return new TypedArrayKindObject<TypedArrayType::kind>(state, prototype);
        KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_CREATE_KIND)
#undef KESTRONE_CREATE_KIND
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

// Reads the class tag of each non-BigInt kind, then looks for a shift at which five tag bits
// differ between all of them. Those bits become a slot number, and the slot holds both the full
// tag and the kind, so a tag can be matched to its kind without a search.
TypedArrayObject::NumberKindTags TypedArrayObject::readNumberKindTags()
{
    // The kind code is used as the index into the tags, so the number kinds must fill the codes
    // from 0 without a gap.
    static_assert(static_cast<int>(TypedArrayType::Float64) == numberKindCount - 1
            && static_cast<int>(TypedArrayType::BigInt64) == numberKindCount,
        "the number kinds are the codes below the BigInt kinds");
    NumberKindTags kinds {};
#define KESTRONE_READ_TAG(kind, element, name)                                                              \
    if constexpr (!ElementTraits<TypedArrayType::kind>::isBigInt)                                           \
        kinds.tags[static_cast<int>(TypedArrayType::kind)] = TypedArrayKindObject<TypedArrayType::kind>::readClassTag();
    KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_READ_TAG)
#undef KESTRONE_READ_TAG
    // The first shift whose five bits tell every kind apart.
    kinds.shift = -1;
    // Stops at the first shift that works. For two tags 0x1000 and 0x1100, shift 3 gives slot 0
    // for both, while shift 4 gives slots 0 and 16 and is taken. If none works, shift stays -1.
    for (int shift = 3; shift < 40 && kinds.shift < 0; shift++) {
        uint32_t taken = 0;
        bool distinct = true;
        for (uintptr_t tag : kinds.tags) {
            // Each slot is one bit of the 32-bit set; meeting a bit already taken means two kinds
            // share a slot.
            uint32_t bit = 1u << ((tag >> shift) & kindSlotMask);
            distinct = distinct && !(taken & bit);
            taken |= bit;
        }
        if (distinct)
            kinds.shift = shift;
    }
    // Without a usable shift the slot tables are not filled, so shift must be checked before they
    // are used.
    if (kinds.shift >= 0) {
        for (int kind = 0; kind < numberKindCount; kind++) {
            uintptr_t slot = (kinds.tags[kind] >> kinds.shift) & kindSlotMask;
            kinds.slotTags[slot] = kinds.tags[kind];
            kinds.slotKinds[slot] = static_cast<int8_t>(kind);
        }
    }
    return kinds;
}

// Filled once, during static initialization, and constant from then on.
const TypedArrayObject::NumberKindTags TypedArrayObject::s_numberKindTags = TypedArrayObject::readNumberKindTags();

// The prototype comes from newTarget when it supplies one, otherwise from the realm found on the
// way, or from the current realm if none was found. A length of noBuffer returns the array bare,
// leaving the buffer to the caller.
TypedArrayObject* TypedArrayObject::allocateTypedArray(
    ExecutionState& state, TypedArrayType type, Object* newTarget, size_t length)
{
    GlobalObject* realm = nullptr;
    Object* prototype = newTarget ? Builtins::prototypeOfNewTarget(state, newTarget, realm) : nullptr;
    if (!prototype) {
        if (!realm)
            realm = state.context()->globalObject();
        prototype = realm->typedArrayPrototype(state, type);
    }
    TypedArrayObject* array = create(state, type, prototype);
    if (length == noBuffer)
        return array;
    size_t size = elementSizeOf(type);
    // A length over the byte maximum is not multiplied but passed on as UINT64_MAX, so the product
    // cannot wrap round to a small size. Ten elements of 8 bytes give 80.
    uint64_t byteLength = length > ArrayBufferObject::maximumByteLength ? UINT64_MAX : uint64_t(length) * size;
    ArrayBufferObject* buffer = ArrayBufferObject::allocateArrayBuffer(
        state, state.context()->globalObject()->arrayBuffer(state), byteLength);
    array->setBuffer(buffer, 0, static_cast<size_t>(byteLength), false);
    return array;
}

void TypedArrayObject::throwDetachedError(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "TypedArray", true, "constructor", "%s: Detached buffer cannot be used here");
}

ArrayBufferObject* TypedArrayObject::validateTypedArray(ExecutionState& state, const Value& value)
{
    if (!value.isObject() || !value.asPointerValue()->isTypedArrayObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "", false, "", "%s: this value is not a Typed Array object");
    auto* array = static_cast<TypedArrayObject*>(value.asPointerValue());
    // An array that no longer fits its buffer is reported with the same error as a detached one.
    if (array->isOutOfBounds())
        throwDetachedError(state);
    return array->buffer();
}

void TypedArrayObject::setElement(ExecutionState& state, size_t index, const Value& value)
{
    // The conversion has to finish before the store, since it can change which indexes are valid.
    Value numeric = toElementNumeric(state, typedArrayType(), value);
    setConvertedElement(index, numeric);
}

// Sorts a key and sets index for the caller. With length 4, key 2 is Element; key 7 is
// InvalidNumeric with index 7; "1.5" is InvalidNumeric with index SIZE_MAX; "01" is Ordinary
// because 1 prints as "1". For a symbol index is left unset, so callers must not read it for an
// Ordinary key.
TypedArrayObject::KeyKind TypedArrayObject::classify(
    ExecutionState& state, const ObjectPropertyName& name, size_t& index) const
{
    if (name.isIndex()) {
        index = name.index();
        return index < m_arrayLength ? KeyKind::Element : KeyKind::InvalidNumeric;
    }
    if (name.isSymbol())
        return KeyKind::Ordinary;
    String* key = name.string();
    index = SIZE_MAX;
    // Needs its own test: "-0" converts to negative zero, which prints as "0", so the comparison
    // below would call it ordinary.
    if (key->equalsASCII("-0", 2))
        return KeyKind::InvalidNumeric;
    // CanonicalNumericIndexString: the key is numeric when the number it
    // converts to prints as the key itself.
    size_t length = key->length();
    // No number prints as an empty string or as more than 400 characters, so such keys cannot
    // match. The empty case must also leave before charAt(0).
    if (!length || length > 400)
        return KeyKind::Ordinary;
    // A cheap filter that spares most names the conversion. The letters admit Infinity and NaN; a
    // key such as ".5" passes here but fails below, because it prints as "0.5".
    char16_t first = key->charAt(0);
    if (!((first >= '0' && first <= '9') || first == '-' || first == 'I' || first == 'N' || first == '.'))
        return KeyKind::Ordinary;
    double number = Value(key).toNumber(state);
    String* printed = Value(number).toString(state);
    if (!printed->equals(key))
        return KeyKind::Ordinary;
    // Whole numbers below 2 to the power 32 can be element indexes. NaN, negatives, fractions and
    // larger values fall through to SIZE_MAX.
    if (number >= 0 && number < 4294967296.0 && number == std::trunc(number)) {
        index = static_cast<size_t>(number);
        return index < m_arrayLength ? KeyKind::Element : KeyKind::InvalidNumeric;
    }
    index = SIZE_MAX;
    return KeyKind::InvalidNumeric;
}

ObjectGetResult TypedArrayObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    size_t index;
    switch (classify(state, name, index)) {
    case KeyKind::Element:
        return ObjectGetResult::dataProperty(elementAt(index), true, true, true);
    // The answer is an empty result, with no look at the ordinary properties, so a numeric key
    // cannot be found there.
    case KeyKind::InvalidNumeric:
        return ObjectGetResult();
    case KeyKind::Ordinary:
        break;
    }
    return Object::getOwnProperty(state, name);
}

bool TypedArrayObject::hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    return getOwnProperty(state, name).hasValue();
}

bool TypedArrayObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    size_t index;
    switch (classify(state, name, index)) {
    case KeyKind::InvalidNumeric:
        return false;
    case KeyKind::Ordinary:
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    case KeyKind::Element:
        break;
    }
    // An element is a plain data property with fixed attributes. Accessors and descriptors that
    // turn an attribute off are refused, while attributes left out are accepted.
    if (descriptor.isAccessorDescriptor())
        return false;
    uint32_t flags = descriptor.flags();
    if ((flags & ObjectPropertyDescriptor::NonConfigurablePresent) || (flags & ObjectPropertyDescriptor::NonEnumerablePresent)
        || (flags & ObjectPropertyDescriptor::NonWritablePresent))
        return false;
    // Nothing to store, and the attributes already agree, so the definition succeeds unchanged.
    if (!descriptor.isValuePresent())
        return true;
    Value numeric = toElementNumeric(state, typedArrayType(), descriptor.value());
    setConvertedElement(index, numeric);
    return true;
}

bool TypedArrayObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    size_t index;
    switch (classify(state, name, index)) {
    // An element cannot be deleted, whereas a numeric key with no element counts as deleted
    // already.
    case KeyKind::Element:
        return false;
    case KeyKind::InvalidNumeric:
        return true;
    case KeyKind::Ordinary:
        break;
    }
    return Object::deleteOwnProperty(state, name);
}

void TypedArrayObject::enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    StructureAttributes indexAttributes(StructureAttributes::isInline | StructureAttributes::enumerable
        | StructureAttributes::writable);
    // Read once, so a callback that changes the length does not alter how many indexes are
    // visited. Elements come first, in ascending order; a callback returning false also skips the
    // ordinary keys.
    size_t length = m_arrayLength;
    for (size_t i = 0; i < length; i++) {
        if (!callback(state, this, ObjectPropertyName::fromIndex(static_cast<uint32_t>(i)), indexAttributes, data))
            return;
    }
    Object::enumeration(state, callback, data, skipSymbolKeys);
}

ObjectHasPropertyResult TypedArrayObject::hasProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    size_t index;
    switch (classify(state, name, index)) {
    case KeyKind::Element:
        return ObjectHasPropertyResult(ObjectGetResult::dataProperty(elementAt(index), true, true, true));
    // The search ends here, so an index past the end is not looked up on the prototype chain.
    case KeyKind::InvalidNumeric:
        return ObjectHasPropertyResult(ObjectGetResult());
    case KeyKind::Ordinary:
        break;
    }
    return Object::hasProperty(state, name);
}

ObjectHasPropertyResult TypedArrayObject::hasIndexedProperty(ExecutionState& state, const Value& key)
{
    return hasProperty(state, ObjectPropertyName::fromKeyValue(state, key));
}

ObjectGetResult TypedArrayObject::get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver)
{
    size_t index;
    switch (classify(state, name, index)) {
    case KeyKind::Element:
        return ObjectGetResult::dataProperty(elementAt(index), true, true, true);
    // Like hasProperty, a miss on a numeric key is final and does not reach the prototypes.
    case KeyKind::InvalidNumeric:
        return ObjectGetResult();
    case KeyKind::Ordinary:
        break;
    }
    return Object::get(state, name, receiver);
}

bool TypedArrayObject::set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    size_t index = 0;
    KeyKind kind = classify(state, name, index);
    switch (kind) {
    case KeyKind::Element:
    case KeyKind::InvalidNumeric: {
        if (receiver.isObject() && receiver.asPointerValue() == this) {
            // The value is converted and stored when the index is valid
            // after the conversion (which may have resized the buffer).
            Value numeric = toElementNumeric(state, typedArrayType(), value);
            // SIZE_MAX marks keys such as "1.5" that can never be an index: their value is still
            // converted, for its side effects and errors, but not stored. An index past the end is
            // passed on, because the conversion may have grown the buffer.
            if (index != SIZE_MAX)
                setConvertedElement(index, numeric);
            // Success is reported even when nothing was stored.
            return true;
        }
        // Reached for another receiver (through a prototype chain or
        // Reflect.set): a numeric key this array does not hold is accepted
        // and ignored; an element is written the ordinary way, as a data
        // property of the receiver.
        if (kind == KeyKind::InvalidNumeric)
            return true;
        break;
    }
    case KeyKind::Ordinary:
        break;
    }
    return Object::set(state, name, value, receiver);
}

} // namespace Kestrone
