// The String exotic object: a wrapper around a primitive string whose code
// units appear as read-only, enumerable, non-configurable index properties
// (computed on access, never stored) and whose "length" is a read-only native
// accessor from the VM's string-object structure.
#pragma once

#include "runtime/IteratorObject.h"
#include "runtime/Object.h"

namespace Kestrone {

class StringObject : public Object {
public:
    static void* operator new(size_t size) { return allocateWrapperObject(size); }
    static void* operator new(size_t, void* place) { return place; }
    // Paired with the allocation above (a failed constructor frees the block).
    static void operator delete(void* pointer) { Object::operator delete(pointer); }
    // The realm's String.prototype as prototype.
    StringObject(ExecutionState& state, String* primitive);
    StringObject(ExecutionState& state, Object* prototype, String* primitive);

    String* primitiveValue() const { return m_primitive; }
    void setPrimitiveValue(String* primitive) { m_primitive = primitive; }

    bool isStringObject() const override { return true; }
    bool needsEnumerationOperation() const override { return true; }
    ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    void enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys = false) override;
    ObjectHasPropertyResult hasProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    ObjectHasPropertyResult hasIndexedProperty(ExecutionState& state, const Value& key) override;
    ObjectGetResult getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver) override;
    Value getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver) override;

    // The one-unit string of `unit`: static up to 255, new above.
    static String* unitString(ExecutionState& state, char16_t unit);

    // The accessor record of "length" in the string-object structure.
    static NativeAccessorPropertyData* lengthAccessorData();

private:
    static constexpr uint32_t notAnIndex = UINT32_MAX;
    static uint32_t indexOf(const ObjectPropertyName& name);
    static uint32_t indexOf(ExecutionState& state, const Value& key);
    ObjectGetResult indexResult(ExecutionState& state, uint32_t index);

    String* m_primitive;
};

static_assert(sizeof(StringObject) == 5 * sizeof(void*), "the object words and the primitive");

// What String.prototype[Symbol.iterator] returns: the string's code points,
// one string each (a surrogate pair as one two-unit string, a lone surrogate
// as one unit). It drops the string once done.
class StringIteratorObject : public IteratorObject {
public:
    // The realm's String Iterator prototype as prototype.
    StringIteratorObject(ExecutionState& state, String* string);

    bool isStringIteratorObject() const override { return true; }
    std::pair<Value, bool> advance(ExecutionState& state) override;

    String* iteratedString() const { return m_string; }

private:
    String* m_string;
    size_t m_nextIndex;
};

} // namespace Kestrone
