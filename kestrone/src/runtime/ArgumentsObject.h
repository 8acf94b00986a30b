// The arguments object of a script function call. Its indexed elements live
// outside the structure, one value per argument in the object's own block;
// an element tied to a parameter (sloppy functions with simple parameter
// lists) reads and writes the parameter's binding instead, through the
// names a small record beside the object keeps (made only for an object
// that ties an element), so that the element and the parameter follow each
// other. An element moves into the ordinary property storage
// ("materialised") when a definition needs attributes the entry cannot
// express; a deleted element leaves the entries (its value becomes the
// empty value, which no argument is). "length", Symbol.iterator and
// "callee" are ordinary properties of the prebuilt mapped or unmapped
// structure.
//
// Libraries make one of these per call of their wrappers (`f.apply(null,
// merge([this], arguments))`), so the block stays small: one word per
// argument, three fields, the three values.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/Object.h"

namespace Kestrone {

class EnvironmentRecord;

class ArgumentsObject : public Object {
public:
    // `environment` holds the parameters' bindings of the call; a mapped
    // object ties each index below `argc` to the last parameter of that
    // position's name (an earlier parameter of a repeated name stays a copy).
    // The argument entries sit in the object's own block, after its fields.
    static ArgumentsObject* create(ExecutionState& state, Object* prototype, Object* sourceFunction,
        const AtomicString* parameterNames, size_t parameterCount, size_t argc, const Value* argv,
        EnvironmentRecord* environment, bool mapped);

    bool isArgumentsObject() const override { return true; }
    bool isOrdinary() const override { return false; }
    bool hasNonStructureOwnKeys() const override { return true; }
    bool needsEnumerationOperation() const override { return true; }
    bool isInlineCacheable() override { return false; }

    ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    void enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys = false) override;
    ObjectHasPropertyResult hasProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    ObjectHasPropertyResult hasIndexedProperty(ExecutionState& state, const Value& key) override;
    using Object::set;
    bool set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver) override;
    bool setIndexedProperty(ExecutionState& state, const Value& key, const Value& value, const Value& receiver) override;

    size_t argumentCount() const { return m_argumentCount; }
    // Whether index `index` is still in the argument entries, and whether it
    // is tied to a parameter.
    bool isIndexedArgumentStored(uint32_t index) const;
    bool isIndexedArgumentMapped(uint32_t index) const;
    Value getIndexedArgumentValue(ExecutionState& state, uint32_t index);
    // The value at index while it is a plain argument entry (stored, never
    // redefined); the empty value otherwise, for the ordinary lookup.
    Value plainArgumentAt(ExecutionState& state, uint32_t index)
    {
        return isIndexedArgumentStored(index) && !isMaterialized(index) ? getIndexedArgumentValue(state, index)
                                                                        : Value(Value::EmptyValue);
    }
    void setIndexedArgumentValue(ExecutionState& state, uint32_t index, const Value& value);
    // Whether the values of the ordinary properties are still the ones in
    // the object's own block, after the entries (more properties move them
    // to an array of their own).
    bool hasValuesInBlock() const { return values() == blockValues(); }

    // The value of "length" while it is still the data property the object
    // was made with (the object keeps its first structure); the empty value
    // otherwise, for the ordinary lookup.
    Value plainLength(ExecutionState& state) const;


private:
    // The call's record and, per argument, the name of the parameter the
    // element is tied to (the empty name for an untied one).
    struct Ties {
        EnvironmentRecord* environment;
        AtomicString names[1];
    };

    ArgumentsObject(ExecutionState& state, Object* prototype, Object* sourceFunction,
        const AtomicString* parameterNames, size_t parameterCount, size_t argc, const Value* argv,
        EnvironmentRecord* environment, bool mapped);
    // The entries, one value per argument, right after the object's fields
    // (the empty value once the element is gone); the values of the
    // properties the object starts with follow them.
    Value* entries() const { return reinterpret_cast<Value*>(const_cast<ArgumentsObject*>(this) + 1); }
    bool isIndexedArgumentTied(uint32_t index) const
    {
        return m_ties && m_ties->names[index] != AtomicString();
    }
    void tie(uint32_t index, const AtomicString& name, EnvironmentRecord* environment);

    StoredValue* blockValues() const { return reinterpret_cast<StoredValue*>(entries() + m_argumentCount); }
    static uint32_t indexOf(const ObjectPropertyName& name);
    bool isMaterialized(uint32_t index) const;
    void setMaterialized(uint32_t index);
    void removeEntry(uint32_t index) { entries()[index] = Value(Value::EmptyValue); }

    // Null while no element is tied to a parameter.
    Ties* m_ties;
    size_t m_argumentCount;
    // Null until the first index is materialised; then one byte per argument.
    uint8_t* m_materialized;
};

} // namespace Kestrone
