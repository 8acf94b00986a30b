/*
 * Runs `new` for classes and the steps that define their fields. A base class makes the instance
 * from new.target's "prototype", defines the fields and then runs the constructor code; a derived
 * class runs its code without a this until superCall has constructed the parent and
 * finishSuperCall has bound the result. Each running construct keeps a frame on a per-thread list,
 * through which finishSuperCall hands that this back to it. defaultConstructorTarget and
 * superCallParts answer whether a construct can go without the native recursion, and give up on
 * cases that need the general way. The field tables must be sized by setFieldCounts before keys
 * and initializers are stored by index.
 */
#include "runtime/ClassConstructorObject.h"

#include "interpreter/ByteCodeInterpreterLiterals.h"
#include "parser/CodeBlockTree.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/PrivateMembers.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <typeinfo>

namespace Kestrone {

namespace {

// One `new` of a class whose constructor code runs now. The frames live on
// the native stack (which the collector scans); the list of the running ones
// is the thread's, innermost last, so that `super(...)` can hand the bound
// this to the `new` that returns it.
struct ConstructionFrame {
    ClassConstructorObject* constructor;
    Object* newTarget;
    Value thisValue;
    // False only while a derived constructor's code has not yet come back from `super(...)`;
    // finishSuperCall looks for frames in this state.
    bool thisBound;
};

thread_local std::vector<ConstructionFrame*> runningConstructions;

// Keeps the list in step with the native stack: the destructor takes the frame off also when
// constructor code leaves by an exception, so no pointer to a dead frame remains.
class ConstructionScope {
public:
    explicit ConstructionScope(ConstructionFrame* frame) { runningConstructions.push_back(frame); }
    ~ConstructionScope() { runningConstructions.pop_back(); }
};

String* displayName(String* name)
{
    return name ? name : String::emptyString();
}

} // namespace

ClassConstructorObject::ClassConstructorObject(ExecutionState& state, Object* parent, ScriptFunctionObject* body,
    bool isDerived, String* name, Object* prototypeObject)
    : Object(state, parent)
    , m_body(body)
    , m_prototypeObject(prototypeObject)
    , m_name(name)
    , m_isDerived(isDerived)
{
    StaticStrings& strings = state.context()->staticStrings();
    const uint32_t fixed = ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
        | ObjectPropertyDescriptor::ConfigurablePresent;
    Value length(0);
    // The class's "length" is copied from its constructor code; a default constructor has no code
    // and keeps 0.
    if (body)
        length = body->get(state, ObjectPropertyName(strings.length)).value(state, Value(body));
    directDefineOwnProperty(state, ObjectPropertyName(strings.length), ObjectPropertyDescriptor(length, fixed));
    // A static member called "name" supplies the name itself (the class then has none here).
    if (name)
        directDefineOwnProperty(state, ObjectPropertyName(strings.name), ObjectPropertyDescriptor(Value(name), fixed));
    directDefineOwnProperty(state, ObjectPropertyName(strings.prototype),
        ObjectPropertyDescriptor(Value(prototypeObject),
            ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::NonConfigurablePresent));
}

Value ClassConstructorObject::call(ExecutionState& state, const Value&, size_t, Value*)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, displayName(m_name), false, String::emptyString(),
        "Class constructor %s cannot be invoked without 'new'");
}

Value ClassConstructorObject::construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget)
{
    // A derived class without a constructor of its own calls its parent's
    // from here, not through a script body: long chains of them recurse here.
    checkStackLimit(state);
    // The object whose "prototype" the new instance gets. In `new B` with B extending A, A's
    // construct receives B here, so the instance is made with B.prototype although A creates it.
    Object* target = newTarget ? newTarget : this;
    ConstructionFrame frame { this, target, Value(), false };
    ConstructionScope scope(&frame);
    if (!m_isDerived) {
        // This read can run script (a getter or a proxy as new.target), and it comes before any
        // field initializer or constructor code.
        Value prototype
            = target->get(state, ObjectPropertyName(state.context()->staticStrings().prototype)).value(state, Value(target));
        // A "prototype" that is not an object is no error: the instance then gets the default
        // prototype.
        Object* instance = prototype.isObject() ? new Object(state, static_cast<Object*>(prototype.asPointerValue()))
                                                : new Object(state);
        frame.thisValue = Value(instance);
        // Marked as bound from the start, so that a `super(...)` finishing further in never takes
        // this frame for one that waits.
        frame.thisBound = true;
        initializeInstanceFields(state, instance);
        if (!m_body)
            return Value(instance);
        // Only an object result replaces the instance; a base constructor that returns 5 still
        // answers the instance.
        Value result = m_body->run(state, Value(instance), argc, argv, target);
        return result.isObject() ? result : Value(instance);
    }
    if (!m_body) {
        // A default derived constructor: the parent gets the same arguments and new.target, and
        // this class's fields are defined on whatever object it answers.
        Value result = constructParent(state, this, argc, argv, target);
        frame.thisValue = result;
        frame.thisBound = true;
        initializeInstanceFields(state, static_cast<Object*>(result.asPointerValue()));
        return result;
    }
    // The constructor code sees `this` once `super(...)` bound it.
    Value result = m_body->run(state, Value(), argc, argv, target);
    // The frame is read after the run because finishSuperCall fills it in while the constructor
    // code is running.
    return finishDerivedConstruct(state, result, frame.thisBound, frame.thisValue);
}

// Walks up the parents without running script. With C and B having neither constructor nor fields
// and A being a base class with constructor code and no fields, the first step moves from C to B,
// the second reaches A, and A's code is answered with `derived` false.
ScriptFunctionObject* ClassConstructorObject::defaultConstructorTarget(bool& derived) const
{
    // Longer chains take the native way, which checks the stack at each step.
    constexpr size_t maximumChain = 16;
    const ClassConstructorObject* forwarding = this;
    for (size_t step = 0; step < maximumChain; step++) {
        // Instance fields must be defined after the parent's construct, so a class that has them
        // cannot be skipped. From the second step on, this also ends the walk at a base class that
        // has fields or no constructor code.
        if (!forwarding->m_isDerived || forwarding->m_body || !forwarding->m_instanceFields.empty())
            return nullptr;
        // An ordinary object's prototype, as getPrototypeObject answers it.
        Object* parent = forwarding->rawPrototype();
        if (!parent)
            return nullptr;
        if (parent->isScriptFunctionObject()) {
            auto* function = static_cast<ScriptFunctionObject*>(parent);
            derived = false;
            return function->ScriptFunctionObject::isConstructor() ? function : nullptr;
        }
        // The exact type is asked for, so a proxy, a bound function or a subclass with behaviour
        // of its own is not mistaken for a plain class.
        if (typeid(*parent) != typeid(ClassConstructorObject))
            return nullptr;
        forwarding = static_cast<const ClassConstructorObject*>(parent);
        if (ScriptFunctionObject* body = forwarding->plainConstructorBody()) {
            derived = false;
            return body;
        }
        if (ScriptFunctionObject* body = forwarding->derivedConstructorBody()) {
            derived = true;
            return body;
        }
    }
    return nullptr;
}

Value ClassConstructorObject::finishDerivedConstruct(
    ExecutionState& state, const Value& result, bool thisBound, const Value& thisValue)
{
    // The order of the checks decides the outcome: a returned object is accepted even when
    // `super(...)` never ran, while `return 1` is a TypeError even when it did.
    if (result.isObject())
        return result;
    if (!result.isUndefined())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false, String::emptyString(),
            "Derived constructors may only return object or undefined");
    if (!thisBound)
        ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, String::emptyString(), false,
            String::emptyString(),
            "Must call super constructor in derived class before accessing 'this' or returning from derived constructor");
    return thisValue;
}

Value ClassConstructorObject::constructParent(
    ExecutionState& state, ClassConstructorObject* constructor, size_t argc, Value* argv, Object* newTarget)
{
    // The parent is looked up at the time of the call, so a prototype changed after the class was
    // defined takes effect, and may turn out to be null or no constructor.
    Object* parent = constructor->getPrototypeObject(state);
    if (!parent || !parent->isConstructor())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false,
            String::emptyString(), "Super constructor is not a constructor");
    return parent->construct(state, argc, argv, newTarget);
}

Value ClassConstructorObject::superCall(ExecutionState& state, size_t argc, Value* argv)
{
    // The constructor call is the one whose record holds the this binding of
    // the running code: an arrow may call super(...) after that `new` ended.
    EnvironmentRecord* thisRecord = state.getThisEnvironment();
    // Null when the this binding belongs to something other than a function, such as top-level
    // code; the check below then refuses the call.
    FunctionEnvironmentRecord* record = thisRecord && thisRecord->isFunctionEnvironmentRecord()
        ? static_cast<FunctionEnvironmentRecord*>(thisRecord)
        : nullptr;
    auto* constructor = record ? dynamic_cast<ClassConstructorObject*>(record->function()->classKey()) : nullptr;
    // Having the class as its key is not enough: the function must be the class's own constructor
    // code, which keeps out other functions that carry the same key.
    if (!constructor || !constructor->m_isDerived || constructor->m_body != record->function())
        ErrorObject::throwBuiltinError(state, ErrorCode::SyntaxError, String::emptyString(), false,
            String::emptyString(), "'super' keyword unexpected here");
    // The record's new.target is handed up, not the class itself, so the base class at the end of
    // the chain still sees the class that `new` was applied to.
    Value result = constructParent(state, constructor, argc, argv, record->newTarget());
    return finishSuperCall(state, record, result);
}

bool ClassConstructorObject::superCallParts(ExecutionState& state, SuperCallParts& parts)
{
    EnvironmentRecord* thisRecord = state.getThisEnvironment();
    if (!thisRecord || !thisRecord->isFunctionEnvironmentRecord())
        return false;
    auto* record = static_cast<FunctionEnvironmentRecord*>(thisRecord);
    Object* key = record->function()->classKey();
    // A this that is bound already is left to superCall: the parent is still constructed there,
    // and the binding fails only afterwards.
    if (!key || typeid(*key) != typeid(ClassConstructorObject) || record->isThisBound())
        return false;
    auto* constructor = static_cast<ClassConstructorObject*>(key);
    Object* newTarget = record->newTarget();
    // Only an exact class will do as new.target: its "prototype" was defined non-writable and
    // non-configurable, so reading it later runs no script and cannot change.
    if (!constructor->m_isDerived || constructor->m_body != record->function() || !newTarget
        || typeid(*newTarget) != typeid(ClassConstructorObject))
        return false;
    // An ordinary object's prototype, as getPrototypeObject answers it.
    Object* parent = constructor->rawPrototype();
    if (!parent)
        return false;
    parts = SuperCallParts { record, parent, static_cast<ClassConstructorObject*>(newTarget) };
    return true;
}

Value ClassConstructorObject::finishSuperCall(ExecutionState& state, FunctionEnvironmentRecord* record, const Value& result)
{
    // Unchecked, because callers come here with a record that superCall or superCallParts has
    // already accepted.
    auto* constructor = static_cast<ClassConstructorObject*>(record->function()->classKey());
    // Binding goes first: when it throws for a second `super(...)`, no frame is changed and the
    // fields are not defined twice.
    record->bindThisValue(state, result);
    // The innermost `new` of this class still waiting for its this returns
    // it, unless that `new` reads it from the record itself.
    if (!record->constructReadsThis()) {
        for (auto frame = runningConstructions.rbegin(); frame != runningConstructions.rend(); ++frame) {
            // With C extending B extending A, `new C` has frames for C and B, both with new.target
            // C, so the class tells them apart: B's `super(...)` fills B's frame, and C's fills
            // C's once B's is gone. The thisBound test passes over frames that already have their
            // value.
            if ((*frame)->constructor == constructor && !(*frame)->thisBound
                && (*frame)->newTarget == record->newTarget()) {
                (*frame)->thisValue = result;
                (*frame)->thisBound = true;
                break;
            }
        }
    }
    if (!constructor->m_instanceFields.empty())
        constructor->initializeInstanceFields(state, static_cast<Object*>(result.asPointerValue()));
    return result;
}

void ClassConstructorObject::setFieldCounts(size_t instanceCount, size_t staticCount)
{
    // Entries start as public fields with undefined key and initializer. The index setters do not
    // grow the tables, so this must run before them.
    m_instanceFields.assign(instanceCount, FieldEntry { Value(), Value(), PublicField });
    m_staticFields.assign(staticCount, FieldEntry { Value(), Value(), PublicField });
}

Value ClassConstructorObject::fieldValue(
    ExecutionState& state, const Value& initializer, const Value& receiver, const Value& key)
{
    // A field without an initializer, such as `x;`, is still defined, with the value undefined.
    if (initializer.isUndefined())
        return Value();
    // The initializer is a function called with the instance or the class as this and no
    // arguments.
    Value value = Object::call(state, initializer, receiver, 0, nullptr);
    // A computed key names the anonymous function or class its initializer
    // made (the initializer's code says so once compiled).
    auto* function = dynamic_cast<ScriptFunctionObject*>(static_cast<Object*>(initializer.asPointerValue()));
    if (function && function->codeBlock()->namesValueByKey && !key.isUndefined())
        ByteCodeLiteralRoutines::setFunctionName(state, value, ByteCodeLiteralRoutines::buildFunctionName(state, key, ""));
    return value;
}

static PrivateMembers::Kind privateMemberKind(uint8_t kind)
{
    switch (kind) {
    case ClassConstructorObject::PrivateMethod:
        return PrivateMembers::Kind::Method;
    case ClassConstructorObject::PrivateGetter:
        return PrivateMembers::Kind::Getter;
    case ClassConstructorObject::PrivateSetter:
        return PrivateMembers::Kind::Setter;
    // Takes PrivateField; callers pass PublicField nowhere.
    default:
        return PrivateMembers::Kind::Field;
    }
}

// Private methods and accessors come first, then the fields in order.
void ClassConstructorObject::initializeInstanceFields(ExecutionState& state, Object* instance)
{
    // Methods and accessors go in before any initializer runs, so in `#a = this.#m(); #m() {}` the
    // call finds #m although it is written later.
    for (size_t index = 0; index < m_instanceFields.size(); index++) {
        FieldEntry entry = m_instanceFields[index];
        if (entry.privateKind >= PrivateMethod)
            PrivateMembers::add(state, instance, this, entry.key.asString(), privateMemberKind(entry.privateKind), entry.initializer);
    }
    for (size_t index = 0; index < m_instanceFields.size(); index++) {
        // The entry is copied, so key and initializer stay at hand while the initializer runs
        // script.
        FieldEntry entry = m_instanceFields[index];
        if (entry.privateKind >= PrivateMethod)
            continue;
        Value value = fieldValue(state, entry.initializer, Value(instance), entry.key);
        if (entry.privateKind == PrivateField) {
            PrivateMembers::add(state, instance, this, entry.key.asString(), PrivateMembers::Kind::Field, value);
            continue;
        }
        // A definition, not an assignment: a setter of the same name on the prototype chain is not
        // called, and a refused definition throws.
        instance->defineOwnPropertyThrowsException(state, ObjectPropertyName::fromKeyValue(state, entry.key),
            ObjectPropertyDescriptor(value, ObjectPropertyDescriptor::AllPresent));
    }
}

void ClassConstructorObject::defineStaticPrivateMember(ExecutionState& state, size_t index, const Value& value, uint8_t kind)
{
    String* name = m_staticFields[index].key.asString();
    // Only a field has an initializer to run, with the class as this. A method or accessor arrives
    // as the finished function.
    Value member = kind == PrivateField ? fieldValue(state, value, Value(this), Value()) : value;
    PrivateMembers::add(state, this, this, name, privateMemberKind(kind), member);
    // Kept apart from m_staticFields because discardStaticFields empties that table, while
    // declaresPrivateName still has to find the name.
    m_staticPrivateNames.push_back(name);
}

bool ClassConstructorObject::declaresPrivateName(String* name) const
{
    for (const FieldEntry& entry : m_instanceFields) {
        // A public field `x` does not declare `#x`, so public entries are passed over even when
        // the text is equal.
        if (entry.privateKind != PublicField && entry.key.isString() && entry.key.asString()->equals(name))
            return true;
    }
    for (String* staticName : m_staticPrivateNames) {
        if (staticName->equals(name))
            return true;
    }
    return false;
}

void ClassConstructorObject::defineStaticField(ExecutionState& state, size_t index, const Value& initializer)
{
    Value key = m_staticFields[index].key;
    // The initializer runs before the property is defined, with the class itself as this, so it
    // can read static fields defined earlier but not its own.
    Value value = fieldValue(state, initializer, Value(this), key);
    ObjectPropertyName name = ObjectPropertyName::fromKeyValue(state, key);
    // The definition can be refused, for instance for "prototype", which the constructor made
    // non-configurable.
    if (!defineOwnProperty(state, name, ObjectPropertyDescriptor(value, ObjectPropertyDescriptor::AllPresent)))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, name.toMessageString(state), false,
            String::emptyString(), "Cannot redefine non-configurable property '%s'");
}

} // namespace Kestrone
