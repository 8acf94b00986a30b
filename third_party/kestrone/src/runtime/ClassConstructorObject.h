// The constructor of a class: `new` runs the class's constructor code (a
// script function over the constructor's code block; none for a default
// constructor) with the instance fields defined first (base classes) or
// right after `super(...)` returns (derived classes). Calling it without
// `new` is a TypeError. Between its definition steps the class also keeps
// the table of its instance fields and, while the body is evaluated, the
// keys of its static fields.
#pragma once

#include "runtime/GCAllocator.h"
#include "runtime/Object.h"

#include <vector>

namespace Kestrone {

class ScriptFunctionObject;

class ClassConstructorObject : public Object {
public:
    // `parent` is the constructor's prototype (the heritage, or the realm's
    // default); `body` runs the constructor's code (null: default constructor).
    ClassConstructorObject(ExecutionState& state, Object* parent, ScriptFunctionObject* body, bool isDerived,
        String* name, Object* prototypeObject);

    bool isFunctionObject() const override { return true; }
    bool isCallable() const override { return true; }
    bool isConstructor() const override { return true; }

    // Refused: TypeError "Class constructor %s cannot be invoked without 'new'".
    Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv) override;
    Value construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget) override;

    // `super(...)` in the constructor code that runs now: constructs the
    // parent class with the running `new`'s new.target, binds the result as
    // this (once) and defines the instance fields on it.
    static Value superCall(ExecutionState& state, size_t argc, Value* argv);

    Object* prototypeObject() const { return m_prototypeObject; }

    // The definition steps of the class body.
    void setFieldCounts(size_t instanceCount, size_t staticCount);
    void setInstanceFieldKey(size_t index, const Value& key) { m_instanceFields[index].key = key; }
    void setInstanceFieldInitializer(size_t index, const Value& initializer)
    {
        m_instanceFields[index].initializer = initializer;
    }
    void setStaticFieldKey(size_t index, const Value& key) { m_staticFields[index].key = key; }
    // Defines a static field now: the initializer's result (undefined when
    // there is none) under the remembered key.
    void defineStaticField(ExecutionState& state, size_t index, const Value& initializer);
    void discardStaticFields() { std::vector<FieldEntry, GCAllocator<FieldEntry>>().swap(m_staticFields); }

private:
    struct FieldEntry {
        Value key;
        Value initializer;
    };

    void initializeInstanceFields(ExecutionState& state, Object* instance);
    Value fieldValue(ExecutionState& state, const Value& initializer, const Value& receiver);

    ScriptFunctionObject* m_body;
    Object* m_prototypeObject;
    String* m_name;
    bool m_isDerived;
    std::vector<FieldEntry, GCAllocator<FieldEntry>> m_instanceFields;
    std::vector<FieldEntry, GCAllocator<FieldEntry>> m_staticFields;
};

} // namespace Kestrone
