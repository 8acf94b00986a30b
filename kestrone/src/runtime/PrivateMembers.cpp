/*
 * Keeps private members as a linked list of collected records on each object, searched linearly.
 * Adding looks for an exact class key and name, while reading, writing and the presence test share
 * one search that walks from the code's class outwards. That search answers null for a missing
 * member, which the presence test reports as false and the other two turn into a TypeError.
 */
#include "runtime/PrivateMembers.h"

#include "kestrone/HeapStress.h"
#include "runtime/ClassConstructorObject.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"
#include "runtime/String.h"

#include <gc.h>

namespace Kestrone {

namespace {

// One private member of one object, in a list off the object's extended record.
struct PrivateMemberRecord {
    Object* classKey;
    String* name;
    PrivateMembers::Kind kind;
    Value value;
    // A getter or setter that is missing holds the empty value, which differs from undefined; a
    // field or method leaves both empty.
    Value getter;
    Value setter;
    PrivateMemberRecord* next;
};

// Null when the object has no extended record yet: a lookup does not create one, only adding a
// member does.
PrivateMemberRecord* firstRecord(Object* object)
{
    ObjectExtendedExtraData* extended = object->extendedExtraData();
    return extended ? static_cast<PrivateMemberRecord*>(extended->privateMembers) : nullptr;
}

PrivateMemberRecord* findRecord(Object* object, Object* classKey, String* name)
{
    for (PrivateMemberRecord* record = firstRecord(object); record; record = record->next) {
        // The key is compared by identity and the name by text, so two classes that both declare
        // #x can each keep their own record on one object.
        if (record->classKey == classKey && record->name->equals(name))
            return record;
    }
    return nullptr;
}

// The member of `value` named `name` for code of `classKey`: the name is the
// one declared by the nearest class outwards that declares it.
PrivateMemberRecord* findThroughClasses(const Value& value, Object* classKey, String* name)
{
    if (!value.isObject())
        return nullptr;
    auto* object = static_cast<Object*>(value.asPointerValue());
    // For example, take class B nested in A, both declaring #x, and an object carrying only A's
    // #x. Code of B finds no record under B, sees that B declares #x and stops with null. Had B
    // not declared it, the walk would go on to A and find the record.
    for (Object* key = classKey; key; key = PrivateMembers::outerClassKey(key)) {
        if (PrivateMemberRecord* record = findRecord(object, key, name))
            return record;
        // The name belongs to the nearest class that declares it: an object
        // carrying only an outer class's member of that text has none.
        auto* constructor = dynamic_cast<ClassConstructorObject*>(key);
        if (constructor && constructor->declaresPrivateName(name))
            return nullptr;
    }
    return nullptr;
}

// The name fills the %s of the message. Since this does not return, callers use the record after
// their null check without an else branch.
[[noreturn]] void throwPrivateError(ExecutionState& state, String* name, const char* message)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, name, false, String::emptyString(), message);
}

} // namespace

Object* PrivateMembers::outerClassKey(Object* classKey)
{
    // A key that is not a class constructor has no outer class, which ends the walk outwards.
    auto* constructor = dynamic_cast<ClassConstructorObject*>(classKey);
    return constructor ? constructor->outerClassKey() : nullptr;
}

void PrivateMembers::add(ExecutionState& state, Object* object, Object* classKey, String* name, Kind kind, const Value& value)
{
    if (PrivateMemberRecord* existing = findRecord(object, classKey, name)) {
        // The record keeps the kind of whichever half came first: a getter followed by a setter
        // stays Getter with both slots filled. Readers must therefore treat the two kinds alike
        // and test the slots. A second getter finds its slot filled and throws.
        bool joinsAccessor = (kind == Kind::Getter && existing->kind == Kind::Setter && existing->getter.isEmpty())
            || (kind == Kind::Setter && existing->kind == Kind::Getter && existing->setter.isEmpty());
        if (!joinsAccessor)
            throwPrivateError(state, name, "Cannot add private field %s with same name twice");
        (kind == Kind::Getter ? existing->getter : existing->setter) = value;
        // A joining half makes no new record, so it does not reach the extensibility test below.
        return;
    }
    // A non-extensible object takes no new private member either.
    if (!object->isExtensible(state))
        throwPrivateError(state, name, "Cannot add private field %s to a non-extensible object");
    HeapStress::countAllocation();
    // Collector memory is scanned for pointers, so the key, name and values stay alive as long as
    // the record is reachable.
    auto* record = static_cast<PrivateMemberRecord*>(GC_MALLOC(sizeof(PrivateMemberRecord)));
    KESTRONE_RELEASE_ASSERT(record);
    *record = PrivateMemberRecord { classKey, name, kind, Value(), Value(Value::EmptyValue), Value(Value::EmptyValue), nullptr };
    if (kind == Kind::Getter)
        record->getter = value;
    else if (kind == Kind::Setter)
        record->setter = value;
    else
        record->value = value;
    ObjectExtendedExtraData* extended = object->ensureRareData()->ensureExtendedExtraData();
    // Appended at the end: records keep the order they were added in.
    auto** link = reinterpret_cast<PrivateMemberRecord**>(&extended->privateMembers);
    // The walk moves the address of the link rather than a record, so an empty list and the end of
    // a longer one are filled by the same store.
    while (*link)
        link = &(*link)->next;
    *link = record;
}

bool PrivateMembers::has(const Value& object, Object* classKey, String* name)
{
    return findThroughClasses(object, classKey, name);
}

Value PrivateMembers::read(ExecutionState& state, const Value& object, Object* classKey, String* name)
{
    PrivateMemberRecord* record = findThroughClasses(object, classKey, name);
    if (!record)
        throwPrivateError(state, name, "Cannot read private member %s from an object whose class did not declare it");
    // Either kind may stand for a full pair, so the getter slot decides. The getter runs with the
    // object itself as its receiver and no arguments.
    if (record->kind == Kind::Getter || record->kind == Kind::Setter) {
        if (record->getter.isEmpty())
            throwPrivateError(state, name, "'%s' was defined without a getter");
        return Object::call(state, record->getter, object, 0, nullptr);
    }
    return record->value;
}

void PrivateMembers::write(ExecutionState& state, const Value& object, Object* classKey, String* name, const Value& value)
{
    PrivateMemberRecord* record = findThroughClasses(object, classKey, name);
    if (!record)
        throwPrivateError(state, name, "Cannot write private member %s from an object whose class did not declare it");
    switch (record->kind) {
    case Kind::Getter:
    case Kind::Setter: {
        if (record->setter.isEmpty())
            throwPrivateError(state, name, "'%s' was defined without a setter");
        // The call takes a pointer to its arguments, so the setter gets a local copy instead of
        // the caller's const value.
        Value argument = value;
        Object::call(state, record->setter, object, 1, &argument);
        return;
    }
    case Kind::Method:
        // Throwing leaves the function, so a method does not fall through to the field's store.
        throwPrivateError(state, name, "'%s' is non writable private property");
    case Kind::Field:
        record->value = value;
        return;
    }
}

} // namespace Kestrone
