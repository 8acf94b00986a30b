// Typed arrays: integer-indexed views of an ArrayBuffer with one element
// kind. Canonical numeric keys never reach the ordinary property machinery:
// a valid index reads or writes the element, any other numeric key is
// absent (and stores are ignored, whatever the receiver). The eleven kinds
// are one class template over the kind table (TypedArrayType.h).
#pragma once

#include "runtime/ArrayBufferView.h"
#include "runtime/TypedArrayType.h"

#include <type_traits>

namespace Kestrone {

template <TypedArrayType T>
class TypedArrayKindObject;

class ArrayBufferObject;

class TypedArrayObject : public ArrayBufferView {
public:
    TypedArrayObject(ExecutionState& state, Object* prototype)
        : ArrayBufferView(state, prototype)
    {
    }

    // A typed array of `type` with `prototype` and no buffer yet.
    static TypedArrayObject* create(ExecutionState& state, TypedArrayType type, Object* prototype);
    // The prototype from `newTarget` (the realm's prototype of the kind by
    // default), then, unless `length` is `noBuffer`, a fresh zero-filled
    // buffer of `length` elements.
    static constexpr size_t noBuffer = SIZE_MAX;
    static TypedArrayObject* allocateTypedArray(
        ExecutionState& state, TypedArrayType type, Object* newTarget, size_t length);
    // ValidateTypedArray: the value's buffer; TypeError for a value that is
    // not a typed array, or whose buffer is detached or too short.
    static ArrayBufferObject* validateTypedArray(ExecutionState& state, const Value& value);
    [[noreturn]] static void throwDetachedError(ExecutionState& state);

    virtual TypedArrayType typedArrayType() const = 0;
    bool isBigIntKind() const { return isBigIntType(typedArrayType()); }

    // The element at `index`, undefined past the current length.
    virtual Value elementAt(size_t index) const = 0;
    // Stores a value converted for the kind (toElementNumeric) when `index`
    // is below the current length.
    virtual void setConvertedElement(size_t index, const Value& numeric) = 0;
    // Converts `value` (may run script), then stores it when `index` is
    // still below the length.
    void setElement(ExecutionState& state, size_t index, const Value& value);

    bool isTypedArrayObject() const override { return true; }

    // The interpreter's element paths, without a virtual call: the kind of
    // `value` when it is a typed array of a number kind (read from its class
    // tag, the first word), or -1; then a read of an element below the
    // length, or a store of a number into one. Both answer false for
    // anything they leave to the full path (an index past the length, a
    // value that needs a conversion).
    static int numberKindOf(const PointerValue* value);
    // The value as a typed array of number kind T (one comparison of its
    // class tag), or null.
    template <TypedArrayType T>
    static TypedArrayKindObject<T>* ofKind(const Value& value);
    // The same for a value that is never the empty value (a register only
    // names and values are written to), without the test for it.
    template <TypedArrayType T>
    static TypedArrayKindObject<T>* ofKindOfFilled(const Value& value);
    static bool readNumberElement(PointerValue* array, int kind, uint32_t index, Value& result);
    // Whether every element read of the kind gives an int32 value.
    static constexpr bool elementsAreInt32(TypedArrayType kind)
    {
        return kind == TypedArrayType::Int8 || kind == TypedArrayType::Int16 || kind == TypedArrayType::Int32
            || kind == TypedArrayType::Uint8 || kind == TypedArrayType::Uint16 || kind == TypedArrayType::Uint8Clamped;
    }
    static bool writeNumberElement(PointerValue* array, int kind, uint32_t index, const Value& value);

    bool needsEnumerationOperation() const override { return true; }
    bool hasNonStructureOwnKeys() const override { return true; }
    // Ordinary keys live in the structure as on any object, so the inline
    // caches describe them ("length" through the prototype's getter); the
    // caches never take a name that may be a numeric key.
    bool isInlineCacheable() override { return true; }

    ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    void enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys = false) override;
    bool hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    ObjectHasPropertyResult hasProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    ObjectHasPropertyResult hasIndexedProperty(ExecutionState& state, const Value& key) override;
    ObjectGetResult get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver) override;
    bool set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver) override;
    using Object::get;
    using Object::set;

protected:
    explicit TypedArrayObject(ClassTagOnlyTag tag)
        : ArrayBufferView(tag)
    {
    }

    // What a property name denotes: a valid element index, a numeric key
    // that is not one (-0, 1.5, beyond the length), or an ordinary key.
    enum class KeyKind { Element, InvalidNumeric, Ordinary };
    KeyKind classify(ExecutionState& state, const ObjectPropertyName& name, size_t& index) const;

private:
    // The class tags of the number kinds (codes 0 to 8), placed in a table
    // of 32 slots by bits of the tag chosen when the library loads so that
    // no two kinds share a slot: a lookup is one load and one comparison.
    // Slots no kind takes hold tag 0, which no object has. Should no bits
    // separate the kinds, `shift` is -1 and the kinds are searched in turn.
    static constexpr int numberKindCount = 9;
    static constexpr uintptr_t kindSlotMask = 31;
    struct NumberKindTags {
        uintptr_t tags[numberKindCount];
        int shift;
        uintptr_t slotTags[kindSlotMask + 1];
        int8_t slotKinds[kindSlotMask + 1];
    };
    static NumberKindTags readNumberKindTags();
    // Hidden, so that the element paths read it straight from its address
    // rather than through the global offset table, which position-
    // independent code goes through for a declaration of default visibility
    // (the library's hidden preset covers only its definitions).
    __attribute__((visibility("hidden"))) static const NumberKindTags s_numberKindTags;
};

// One element kind. The element fast paths handle int32 keys inline.
template<TypedArrayType T>
class TypedArrayKindObject final : public TypedArrayObject {
public:
    typedef typename ElementTraits<T>::Element Element;

    TypedArrayKindObject(ExecutionState& state, Object* prototype)
        : TypedArrayObject(state, prototype)
    {
    }

    size_t elementSize() const override { return sizeof(Element); }
    TypedArrayType typedArrayType() const override { return T; }

    Element* elements() const { return reinterpret_cast<Element*>(m_rawAddress); }

    // This class's virtual table, from a probe that touches nothing.
    static uintptr_t readClassTag()
    {
        TypedArrayKindObject probe(ClassTagOnly);
        probe.m_structure = nullptr;
        probe.m_prototypeOrRareData = nullptr;
        probe.m_values = nullptr;
        return *reinterpret_cast<const uintptr_t*>(&probe);
    }

    bool readNumberElement(uint32_t index, Value& result) const
    {
        if constexpr (ElementTraits<T>::isBigInt) {
            return false;
        } else {
            if (index >= m_arrayLength)
                return false;
            result = readAt(index);
            return true;
        }
    }

    bool writeNumberElement(uint32_t index, const Value& value)
    {
        if constexpr (ElementTraits<T>::isBigInt) {
            return false;
        } else {
            if (index >= m_arrayLength)
                return false;
            // An int32 goes to an integer kind by its low bits (ToInt8 and
            // the like are modular), without a trip through a double, and
            // without the test for other numbers first.
            if constexpr (std::is_integral<Element>::value && T != TypedArrayType::Uint8Clamped) {
                if (value.isInt32()) {
                    elements()[index] = static_cast<Element>(static_cast<uint32_t>(value.asInt32()));
                    return true;
                }
            }
            if (!value.isNumber())
                return false;
            elements()[index] = ElementTraits<T>::fromNumber(value.asNumber());
            return true;
        }
    }

    Value elementAt(size_t index) const override
    {
        if (index >= m_arrayLength)
            return Value();
        return readElement(T, m_rawAddress + index * sizeof(Element));
    }

    void setConvertedElement(size_t index, const Value& numeric) override
    {
        if (index < m_arrayLength)
            writeElement(T, m_rawAddress + index * sizeof(Element), numeric);
    }

    ObjectGetResult getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver) override
    {
        if (key.isInt32() && static_cast<uint32_t>(key.asInt32()) < m_arrayLength)
            return ObjectGetResult::dataProperty(readFast(key.asInt32()), true, true, true);
        return get(state, ObjectPropertyName::fromKeyValue(state, key), receiver);
    }

    Value getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver) override
    {
        if (key.isInt32() && static_cast<uint32_t>(key.asInt32()) < m_arrayLength)
            return readFast(key.asInt32());
        return get(state, ObjectPropertyName::fromKeyValue(state, key), receiver).value(state, receiver);
    }

    bool setIndexedProperty(ExecutionState& state, const Value& key, const Value& value, const Value& receiver) override
    {
        if (key.isInt32() && key.asInt32() >= 0) {
            uint32_t index = static_cast<uint32_t>(key.asInt32());
            if constexpr (!ElementTraits<T>::isBigInt) {
                double number;
                if (numberWithoutConversion(value, number)) {
                    if (index < m_arrayLength)
                        elements()[index] = ElementTraits<T>::fromNumber(number);
                    return true;
                }
            }
            // The conversion may run script that detaches or shrinks the
            // buffer: the length is read again after it.
            Value numeric = toElementNumeric(state, T, value);
            setConvertedElement(index, numeric);
            return true;
        }
        return set(state, ObjectPropertyName::fromKeyValue(state, key), value, receiver);
    }

private:
    explicit TypedArrayKindObject(ClassTagOnlyTag tag)
        : TypedArrayObject(tag)
    {
    }

    Value readFast(int32_t index) const { return readAt(static_cast<uint32_t>(index)); }
    // The element at an index below the length (a size_t index needs no
    // sign extension before the load).
    Value readAt(size_t index) const
    {
        Element element = elements()[index];
        if constexpr (ElementTraits<T>::isBigInt)
            return readElement(T, reinterpret_cast<const uint8_t*>(&element));
        else if constexpr (std::is_integral<Element>::value && sizeof(Element) < 4)
            return Value(static_cast<int32_t>(element));
        else if constexpr (std::is_same<Element, float>::value)
            return Value(static_cast<double>(element));
        else
            return Value(element);
    }
};

template <TypedArrayType T>
inline TypedArrayKindObject<T>* TypedArrayObject::ofKind(const Value& value)
{
    return value.isEmpty() ? nullptr : ofKindOfFilled<T>(value);
}

template <TypedArrayType T>
inline TypedArrayKindObject<T>* TypedArrayObject::ofKindOfFilled(const Value& value)
{
    static_assert(!ElementTraits<T>::isBigInt, "a number kind");
    if (value.word() & Value::notPointerMask)
        return nullptr;
    PointerValue* pointer = value.asPointerValue();
    uintptr_t tag = *reinterpret_cast<const uintptr_t*>(pointer);
    return tag == s_numberKindTags.tags[static_cast<size_t>(T)] ? static_cast<TypedArrayKindObject<T>*>(pointer) : nullptr;
}

inline int TypedArrayObject::numberKindOf(const PointerValue* value)
{
    uintptr_t tag = *reinterpret_cast<const uintptr_t*>(value);
    const NumberKindTags& kinds = s_numberKindTags;
    if (__builtin_expect(kinds.shift >= 0, 1)) {
        uintptr_t slot = (tag >> kinds.shift) & kindSlotMask;
        return kinds.slotTags[slot] == tag ? kinds.slotKinds[slot] : -1;
    }
    for (int kind = 0; kind < numberKindCount; kind++) {
        if (kinds.tags[kind] == tag)
            return kind;
    }
    return -1;
}

__attribute__((always_inline)) inline bool TypedArrayObject::readNumberElement(PointerValue* array, int kind, uint32_t index, Value& result)
{
    switch (static_cast<TypedArrayType>(kind)) {
#define KESTRONE_READ_KIND(kind, element, name) \
    case TypedArrayType::kind:                  \
        return static_cast<TypedArrayKindObject<TypedArrayType::kind>*>(array)->readNumberElement(index, result);
        KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_READ_KIND)
#undef KESTRONE_READ_KIND
    }
    return false;
}

__attribute__((always_inline)) inline bool TypedArrayObject::writeNumberElement(PointerValue* array, int kind, uint32_t index, const Value& value)
{
    switch (static_cast<TypedArrayType>(kind)) {
#define KESTRONE_WRITE_KIND(kind, element, name) \
    case TypedArrayType::kind:                   \
        return static_cast<TypedArrayKindObject<TypedArrayType::kind>*>(array)->writeNumberElement(index, value);
        KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_WRITE_KIND)
#undef KESTRONE_WRITE_KIND
    }
    return false;
}

} // namespace Kestrone
