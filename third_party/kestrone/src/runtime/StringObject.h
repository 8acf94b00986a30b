// The String exotic object: a wrapper around a primitive string whose code
// units appear as read-only, enumerable, non-configurable index properties
// (computed on access, never stored) and whose "length" is a read-only native
// accessor from the VM's string-object structure.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class StringObject : public Object {
public:
    // The realm's String.prototype as prototype.
    StringObject(ExecutionState& state, String* primitive);
    StringObject(ExecutionState& state, Object* prototype, String* primitive);

    String* primitiveValue() const { return m_primitive; }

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

} // namespace Kestrone
