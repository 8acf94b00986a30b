/*
 * Each object operation here runs a check overload with Read or Write first, and then the same
 * operation on m_target, so the proxy's own property storage plays no part. isOwnRealmAccess
 * decides whether the embedder's function is called at all. getOwnProperty, hasProperty and get
 * also ask indexedProperty between the check and the target. directReadTarget tells a caller when
 * a string name needs neither step.
 */
#include "runtime/GlobalObjectProxyObject.h"

#include "runtime/AtomicString.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"

namespace Kestrone {

// No indexed handler is set yet: until setIndexedPropertyHandler is called, index keys go to the
// target like other names.
GlobalObjectProxyObject::GlobalObjectProxyObject(
    ExecutionState& state, GlobalObject* target, SecurityCheck check, void* checkData)
    : Object(state, nullptr)
    , m_target(target)
    , m_check(check)
    , m_checkData(checkData)
{
}

// Compares by identity with the current target, so after setTarget code of the former target's
// realm is checked like any foreign code.
bool GlobalObjectProxyObject::isOwnRealmAccess(ExecutionState& state) const
{
    return state.context()->globalObject() == m_target;
}

// A normal return means the access may go on, so callers must run this before they touch m_target.
void GlobalObjectProxyObject::check(ExecutionState& state, AccessKind kind)
{
    if (isOwnRealmAccess(state))
        return;
    m_check(state, this, m_target, kind, nullptr, m_checkData);
}

void GlobalObjectProxyObject::check(ExecutionState& state, AccessKind kind, const ObjectPropertyName& name)
{
    if (isOwnRealmAccess(state))
        return;
    String* propertyName = nullptr;
    if (name.isAtom())
        propertyName = name.string();
    else if (name.isPlainString())
        // A string key that is not interned yet ("docu" + "ment" may arrive
        // so) is interned, so that the check sees every string name.
        propertyName = AtomicString(state, name.string()).string();
    m_check(state, this, m_target, kind, propertyName, m_checkData);
}

// Null is no refusal: it means the read has to go through get. The first-character test is rough:
// with a handler set, "7up" gets null though it is no index, which costs only speed, while "Event"
// goes straight to the target. An empty name is caught before charAt(0) is asked.
Object* GlobalObjectProxyObject::directReadTarget(ExecutionState& state, String* name) const
{
    if (!isOwnRealmAccess(state))
        return nullptr;
    // An array index starts with a digit.
    if (m_indexedProperty && (!name->length() || (name->charAt(0) >= '0' && name->charAt(0) <= '9')))
        return nullptr;
    return m_target;
}

// Callers run the check first. result is written only when the answer is true; on false they ask
// the target.
bool GlobalObjectProxyObject::indexedProperty(
    ExecutionState& state, const ObjectPropertyName& name, ObjectGetResult& result)
{
    if (!m_indexedProperty || name.isSymbol())
        return false;
    // Most names (`window.Event`) are words: no index starts otherwise.
    if (!name.isIndex()) {
        // A string key may still spell an index: "12" passes this test and is converted below,
        // while "Event" leaves here.
        String* string = name.string();
        if (!string->length() || string->charAt(0) < '0' || string->charAt(0) > '9')
            return false;
    }
    uint32_t index = name.tryToUseAsArrayIndex();
    if (index == ObjectPropertyName::notAnIndex)
        return false;
    Value value;
    // The handler may decline an index, say 5 when it serves 0 to 2; the target then answers for
    // it.
    if (!m_indexedProperty(state, this, index, value, m_indexedPropertyData))
        return false;
    result = ObjectGetResult::dataProperty(value, false, true, true);
    return true;
}

bool GlobalObjectProxyObject::isExtensible(ExecutionState& state)
{
    check(state, AccessKind::Read);
    return m_target->isExtensible(state);
}

bool GlobalObjectProxyObject::preventExtensions(ExecutionState& state)
{
    check(state, AccessKind::Write);
    return m_target->preventExtensions(state);
}

Value GlobalObjectProxyObject::getPrototype(ExecutionState& state)
{
    check(state, AccessKind::Read);
    return m_target->getPrototype(state);
}

Object* GlobalObjectProxyObject::getPrototypeObject(ExecutionState& state)
{
    check(state, AccessKind::Read);
    return m_target->getPrototypeObject(state);
}

// Changes the target's prototype, not the proxy's, so the effect stays with that global object
// after a later setTarget.
bool GlobalObjectProxyObject::setPrototype(ExecutionState& state, const Value& prototype)
{
    check(state, AccessKind::Write);
    return m_target->setPrototype(state, prototype);
}

ObjectGetResult GlobalObjectProxyObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    check(state, AccessKind::Read, name);
    ObjectGetResult indexed;
    if (indexedProperty(state, name, indexed))
        return indexed;
    return m_target->getOwnProperty(state, name);
}

bool GlobalObjectProxyObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    check(state, AccessKind::Write, name);
    return m_target->defineOwnProperty(state, name, descriptor);
}

bool GlobalObjectProxyObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    check(state, AccessKind::Write, name);
    return m_target->deleteOwnProperty(state, name);
}

// One check without a name covers the whole listing; this method does not ask again for each key.
void GlobalObjectProxyObject::enumeration(
    ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    check(state, AccessKind::Read);
    m_target->enumeration(state, callback, data, skipSymbolKeys);
}

ObjectHasPropertyResult GlobalObjectProxyObject::hasProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    check(state, AccessKind::Read, name);
    ObjectGetResult indexed;
    if (indexedProperty(state, name, indexed))
        return ObjectHasPropertyResult(indexed);
    return m_target->hasProperty(state, name);
}

ValueVector GlobalObjectProxyObject::ownPropertyKeys(ExecutionState& state)
{
    check(state, AccessKind::Read);
    return m_target->ownPropertyKeys(state);
}

// receiver is passed on, not replaced by m_target; a value served by the indexed handler does not
// involve it.
ObjectGetResult GlobalObjectProxyObject::get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver)
{
    check(state, AccessKind::Read, name);
    ObjectGetResult indexed;
    if (indexedProperty(state, name, indexed))
        return indexed;
    return m_target->get(state, name, receiver);
}

bool GlobalObjectProxyObject::set(
    ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    check(state, AccessKind::Write, name);
    return m_target->set(state, name, value, receiver);
}

} // namespace Kestrone
