// The record of a `with` statement: the object's properties are its
// bindings, except those its Symbol.unscopables object marks (a truthy
// value under the name hides it).
#pragma once

#include "runtime/EnvironmentRecord.h"

namespace Kestrone {

class Object;

class ObjectEnvironmentRecord : public EnvironmentRecord {
public:
    explicit ObjectEnvironmentRecord(Object* bindingObject)
        : m_bindingObject(bindingObject)
    {
    }

    BindingLookupResult hasBinding(ExecutionState& state, const AtomicString& name) override;
    void setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value) override;
    BindingValueResult getBindingValue(ExecutionState& state, const AtomicString& name) override;
    bool deleteBinding(ExecutionState& state, const AtomicString& name) override;
    bool isObjectEnvironmentRecord() override { return true; }

    Object* bindingObject() const { return m_bindingObject; }

private:
    Object* m_bindingObject;
};

} // namespace Kestrone
