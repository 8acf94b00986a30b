// The constructor of a class: `new` runs the class's constructor code (a
// script function over the constructor's code block; none for a default
// constructor) with the instance fields defined first (base classes) or
// right after `super(...)` returns (derived classes). Calling it without
// `new` is a TypeError. Between its definition steps the class also keeps
// the table of its instance fields and, while the body is evaluated, the
// keys of its static fields.
#pragma once

#include "kestrone/GCAllocator.h"
#include "runtime/Object.h"

#include <vector>

namespace Kestrone {

class ClassConstructorObject;
class FunctionEnvironmentRecord;
class ScriptFunctionObject;

// The prototype object of a class: it knows its class, so that the methods
// whose home it is find the class's private names.
class ClassPrototypeObject : public Object {
public:
    ClassPrototypeObject(ExecutionState& state, Object* parent)
        : Object(state, parent)
    {
    }
    ClassConstructorObject* classConstructor() const { return m_class; }
    void setClassConstructor(ClassConstructorObject* constructor) { m_class = constructor; }

private:
    ClassConstructorObject* m_class = nullptr;
};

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

    // `super(...)` in the code that runs now (a derived constructor, or an
    // arrow or eval inside one): constructs the parent class with that
    // constructor call's new.target, binds the result as the call's this
    // (once) and defines the instance fields on it.
    static Value superCall(ExecutionState& state, size_t argc, Value* argv);
    // What `super(...)` in the code that runs now would construct, when the
    // interpreter may run that construct in its own frames: the call's
    // record (this not bound yet), the parent class or function, and the
    // new.target, a class (its "prototype" is fixed). False, with nothing
    // looked at that a script could see, when the call takes superCall.
    struct SuperCallParts {
        FunctionEnvironmentRecord* record;
        Object* parent;
        ClassConstructorObject* newTarget;
    };
    static bool superCallParts(ExecutionState& state, SuperCallParts& parts);
    // The rest of such a `super(...)` once the parent's construct answered
    // `result`: binds it as the record's this (a ReferenceError when bound
    // already) and defines the instance fields on it; answers it.
    static Value finishSuperCall(ExecutionState& state, FunctionEnvironmentRecord* record, const Value& result);

    Object* prototypeObject() const { return m_prototypeObject; }
    // The constructor code a `new` of this class may run as a construct of
    // that code with the class as new.target (the instance made from the
    // class's "prototype", the code's object result or else the instance
    // answered): that of a base class with no instance fields or private
    // methods to define first; null otherwise.
    ScriptFunctionObject* plainConstructorBody() const
    {
        return !m_isDerived && m_instanceFields.empty() ? m_body : nullptr;
    }
    // The constructor code of a derived class (null for a base class or a
    // default constructor): a `new` may run it as a construct that makes no
    // instance, with the class as new.target; `super(...)` binds the this
    // (and defines the instance fields), and the construct answers through
    // finishDerivedConstruct.
    ScriptFunctionObject* derivedConstructorBody() const { return m_isDerived ? m_body : nullptr; }
    // The constructor code a `new` of a derived class without constructor
    // code, instance fields or private methods comes to: its default
    // constructor hands the arguments and new.target to its parent
    // unchanged, and so on along a short chain of such classes. A plain
    // function's code or a base class's plain constructor code (see above),
    // or a derived class's constructor code (`derived` set); null for any
    // other class, or when the chain ends anywhere else.
    ScriptFunctionObject* defaultConstructorTarget(bool& derived) const;
    // What a `new` of a derived class answers once its constructor code
    // returned `result`: an object result itself, else the bound this
    // (`thisValue` when `thisBound`); a TypeError for a result that is
    // neither an object nor undefined, a ReferenceError when super(...)
    // was never called.
    static Value finishDerivedConstruct(ExecutionState& state, const Value& result, bool thisBound, const Value& thisValue);
    // The class's text from `class` through its closing brace (what
    // Function.prototype.toString shows), or null.
    String* sourceText() const { return m_sourceText; }
    void setSourceText(String* text) { m_sourceText = text; }
    // The class whose body holds this class's definition (its private names
    // are visible here too), or null.
    Object* outerClassKey() const { return m_outerClassKey; }
    void setOuterClassKey(Object* key) { m_outerClassKey = key; }
    // Whether the class body declares the private name (an inner class's
    // declaration hides the outer class's name of the same text).
    bool declaresPrivateName(String* name) const;

    // Private member kinds of field entries: 0 a public field.
    enum PrivateKind : uint8_t {
        PublicField = 0,
        PrivateField = 1,
        PrivateMethod = 2,
        PrivateGetter = 3,
        PrivateSetter = 4,
    };

    // The definition steps of the class body.
    void setFieldCounts(size_t instanceCount, size_t staticCount);
    void setInstanceFieldKey(size_t index, const Value& key, uint8_t privateKind = PublicField)
    {
        m_instanceFields[index].key = key;
        m_instanceFields[index].privateKind = privateKind;
    }
    void setInstanceFieldInitializer(size_t index, const Value& initializer)
    {
        m_instanceFields[index].initializer = initializer;
    }
    void setStaticFieldKey(size_t index, const Value& key) { m_staticFields[index].key = key; }
    void setInstancePrivateKind(size_t index, uint8_t kind) { m_instanceFields[index].privateKind = kind; }
    // A static private member, defined now: a field's initializer runs, a
    // method or accessor function is added as it is.
    void defineStaticPrivateMember(ExecutionState& state, size_t index, const Value& value, uint8_t kind);
    // Defines a static field now: the initializer's result (undefined when
    // there is none) under the remembered key.
    void defineStaticField(ExecutionState& state, size_t index, const Value& initializer);
    void discardStaticFields() { std::vector<FieldEntry, GCAllocator<FieldEntry>>().swap(m_staticFields); }

private:
    // Constructs the parent class of `constructor` for its `super(...)`.
    static Value constructParent(
        ExecutionState& state, ClassConstructorObject* constructor, size_t argc, Value* argv, Object* newTarget);
    struct FieldEntry {
        Value key;
        Value initializer;
        uint8_t privateKind;
    };

    void initializeInstanceFields(ExecutionState& state, Object* instance);
    // Runs a field's initializer; `key` (undefined for private fields) names
    // an anonymous function or class made under a computed key.
    Value fieldValue(ExecutionState& state, const Value& initializer, const Value& receiver, const Value& key);

    ScriptFunctionObject* m_body;
    Object* m_prototypeObject;
    String* m_name;
    String* m_sourceText = nullptr;
    Object* m_outerClassKey = nullptr;
    bool m_isDerived;
    std::vector<FieldEntry, GCAllocator<FieldEntry>> m_instanceFields;
    std::vector<FieldEntry, GCAllocator<FieldEntry>> m_staticFields;
    // The static private names (the static entries go once the class is defined).
    std::vector<String*, GCAllocator<String*>> m_staticPrivateNames;
};

} // namespace Kestrone
