/*
 * Implements proxies by passing object operations to traps found on a handler object. A trapped
 * operation checks the stack, takes the handler, looks up the trap and, if there is none, performs
 * the same operation on the target. Otherwise it calls the trap with the handler as `this` and the
 * target as first argument, then compares the answer with the real state of the target and throws
 * a TypeError when the two cannot both hold. Handler and target are copied to locals before the
 * lookup, since lookup and trap can run script. A null handler marks a revoked proxy, which
 * liveHandler() refuses.
 */
#include "runtime/ProxyObject.h"

#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/IteratorObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

// The invariant errors: the get and set checks use the text with a full stop.
const char* const invariantText = "%s: Proxy Type Error";
const char* const accessInvariantText = "%s: Proxy Type Error.";

[[noreturn]] void throwProxyError(ExecutionState& state, const char* templateString)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Proxy", false, "", templateString);
}

[[noreturn]] void throwDescriptorError(ExecutionState& state)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Proxy::getOwnPropertyDescriptor error");
}

// The handler's trap: undefined when absent or null.
Value trapOf(ExecutionState& state, Object* handler, const AtomicString& name)
{
    return IteratorObject::getMethod(state, Value(handler), ObjectPropertyName(name));
}

Value callTrap(ExecutionState& state, const Value& trap, Object* handler, size_t argc, Value* argv)
{
    return Object::call(state, trap, Value(handler), argc, argv);
}

// A missing half of an accessor pair is stored as an empty value. Mapping it to undefined lets it
// compare equal to a getter or setter given as undefined.
Value valueOrUndefined(const Value& value)
{
    return value.isEmpty() ? Value() : value;
}

// IsCompatiblePropertyDescriptor: whether `descriptor` could be applied to
// the current property (absent: whether the object may grow), values and
// accessors compared with SameValue.
bool isCompatiblePropertyDescriptor(ExecutionState& state, bool extensible,
    const ObjectPropertyDescriptor& descriptor, const ObjectGetResult& current, Object* holder)
{
    if (!current.hasValue())
        return extensible;
    // A configurable property may be changed in every respect. The tests below therefore deal only
    // with a non-configurable one.
    if (current.isConfigurable())
        return true;
    if (descriptor.isConfigurablePresent() && descriptor.isConfigurable())
        return false;
    if (descriptor.isEnumerablePresent() && descriptor.isEnumerable() != current.isEnumerable())
        return false;
    // A generic descriptor names neither value, writable, getter nor setter, so nothing is left to
    // compare.
    if (descriptor.isGenericDescriptor())
        return true;
    if (descriptor.isAccessorDescriptor() != current.isAccessorProperty())
        return false;
    if (current.isAccessorProperty()) {
        ObjectAccessorPair* pair = current.accessorPair();
        if (descriptor.hasGetter()
            && !descriptor.getter().equalsToBySameValue(state, valueOrUndefined(pair->getterValue())))
            return false;
        if (descriptor.hasSetter()
            && !descriptor.setter().equalsToBySameValue(state, valueOrUndefined(pair->setterValue())))
            return false;
        return true;
    }
    // While writable, a non-configurable data property may still take another value or become
    // read-only. Once read-only it is fixed: with a current value of 1, a descriptor with value 2
    // is refused and one with value 1 passes.
    if (!current.isWritable()) {
        if (descriptor.isWritablePresent() && descriptor.isWritable())
            return false;
        if (descriptor.isValuePresent()
            && !descriptor.value().equalsToBySameValue(state, current.value(state, Value(holder))))
            return false;
    }
    return true;
}

// The deferred value of a present property: read later through the proxy's
// own get, with the receiver of the read.
struct DeferredRead {
    ProxyObject* proxy;
    uintptr_t nameWord;
};

// Answers "present" without reading the value, so that a `has` check does not set off the `get`
// trap. The trap runs only if the producer is called. The record lies in scanned collected memory,
// which keeps the proxy alive through it.
ObjectHasPropertyResult deferredRead(ProxyObject* proxy, const ObjectPropertyName& name)
{
    auto* record = static_cast<DeferredRead*>(GC_MALLOC(sizeof(DeferredRead)));
    if (!record)
        throw std::bad_alloc();
    *record = DeferredRead { proxy, name.word() };
    ObjectHasPropertyResult result;
    result.tag = 0;
    result.producerData = reinterpret_cast<uint64_t>(record);
    // The lambda captures nothing; what it needs comes back through the data word.
    result.producer = [](ExecutionState& state, const Value& receiver, uint64_t data) {
        auto* read = reinterpret_cast<DeferredRead*>(data);
        return read->proxy->get(state, ObjectPropertyName::fromWord(read->nameWord), receiver).value(state, receiver);
    };
    return result;
}

Value argumentsArray(ExecutionState& state, size_t argc, Value* argv)
{
    auto* array = new ArrayObject(state, argc);
    if (argc)
        array->defineLiteralElements(state, 0, argc, argv);
    return Value(array);
}

} // namespace

// Callability and constructability are taken from the target once and kept, so they do not depend
// on the handler later. The base object gets a null prototype because getPrototype() asks the trap
// or the target instead.
ProxyObject::ProxyObject(ExecutionState& state, Object* target, Object* handler)
    : Object(state, nullptr)
    , m_target(target)
    , m_handler(handler)
    , m_isCallable(target->isCallable())
    , m_isConstructor(Value(target).isConstructor())
{
}

ProxyObject* ProxyObject::create(ExecutionState& state, const Value& target, const Value& handler)
{
    // The target is checked first, so its error is the one reported when both arguments are wrong.
    if (!target.isObject())
        throwProxyError(state, "%s: 'target' argument of Proxy must be an object");
    if (!handler.isObject())
        throwProxyError(state, "%s: 'handler' argument of Proxy must be an object");
    return new ProxyObject(state, asObject(target), asObject(handler));
}

Object* ProxyObject::liveHandler(ExecutionState& state)
{
    if (!m_handler)
        throwProxyError(state, "%s: Proxy handler should not be null.");
    return m_handler;
}

Value ProxyObject::getPrototype(ExecutionState& state)
{
    // The target may itself be a proxy, and so on down a chain. Forwarding nests one native call
    // per link, which is why the operations check the stack before going on.
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).getPrototypeOf);
    if (trap.isUndefined())
        return target->getPrototype(state);
    Value argument(target);
    Value result = callTrap(state, trap, handler, 1, &argument);
    if (!result.isObject() && !result.isNull())
        throwProxyError(state, invariantText);
    // An extensible target could be given another prototype at any time, so the trap may report
    // whatever object or null it likes. For a non-extensible one the answer must match the real
    // prototype.
    if (target->isExtensible(state))
        return result;
    if (!(result == target->getPrototype(state)))
        throwProxyError(state, invariantText);
    return result;
}

Object* ProxyObject::getPrototypeObject(ExecutionState& state)
{
    checkStackLimit(state);
    // Must come before getPrototype(), which throws on a null handler. A proxy without a target
    // simply reports no prototype here.
    if (!m_target)
        return nullptr;
    Value prototype = getPrototype(state);
    return prototype.isObject() ? asObject(prototype) : nullptr;
}

bool ProxyObject::setPrototype(ExecutionState& state, const Value& prototype)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).setPrototypeOf);
    if (trap.isUndefined())
        return target->setPrototype(state, prototype);
    Value arguments[2] = { Value(target), prototype };
    // A falsy answer means refusal and is passed on unchecked; only a claim of success is compared
    // with the target.
    if (!callTrap(state, trap, handler, 2, arguments).toBoolean())
        return false;
    if (target->isExtensible(state))
        return true;
    // The prototype of a non-extensible target cannot change, so success is believable only if the
    // requested prototype is already in place.
    if (!(target->getPrototype(state) == prototype))
        throwProxyError(state, invariantText);
    return true;
}

bool ProxyObject::isExtensible(ExecutionState& state)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).isExtensible);
    if (trap.isUndefined())
        return target->isExtensible(state);
    Value argument(target);
    bool result = callTrap(state, trap, handler, 1, &argument).toBoolean();
    // The trap has no freedom here: it can watch the question, but its answer must equal the
    // target's.
    if (result != target->isExtensible(state))
        throwProxyError(state, invariantText);
    return result;
}

bool ProxyObject::preventExtensions(ExecutionState& state)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).preventExtensions);
    if (trap.isUndefined())
        return target->preventExtensions(state);
    Value argument(target);
    bool result = callTrap(state, trap, handler, 1, &argument).toBoolean();
    // Only a claim of success is checked. A trap may answer false even when the target is already
    // non-extensible.
    if (result && target->isExtensible(state))
        throwProxyError(state, invariantText);
    return result;
}

ObjectGetResult ProxyObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).getOwnPropertyDescriptor);
    if (trap.isUndefined())
        return target->getOwnProperty(state, name);
    Value arguments[2] = { Value(target), name.toPropertyKeyValue(state) };
    Value resultObject = callTrap(state, trap, handler, 2, arguments);
    if (!resultObject.isObject() && !resultObject.isUndefined())
        throwProxyError(state, invariantText);
    // Read after the trap has run, so the checks see changes that the trap made to the target.
    ObjectGetResult targetProperty = target->getOwnProperty(state, name);
    if (resultObject.isUndefined()) {
        if (!targetProperty.hasValue())
            return ObjectGetResult();
        // A property may be hidden only if it could really disappear: it must be configurable, and
        // the target must be extensible.
        if (!targetProperty.isConfigurable() || !target->isExtensible(state))
            throwProxyError(state, invariantText);
        return ObjectGetResult();
    }
    bool extensible = target->isExtensible(state);
    ObjectPropertyDescriptor descriptor(state, asObject(resultObject));
    // Fills absent fields with their defaults, so a trap result of { value: 1 } counts as
    // non-configurable. If the target's property is an ordinary configurable one, the
    // compatibility test passes but the next check throws.
    descriptor.completePropertyDescriptor();
    if (!isCompatiblePropertyDescriptor(state, extensible, descriptor, targetProperty, target))
        throwDescriptorError(state);
    if (!descriptor.isConfigurable()) {
        // Reporting a property as non-configurable is a lasting promise, so the target must really
        // have it in that state.
        if (!targetProperty.hasValue() || targetProperty.isConfigurable())
            throwDescriptorError(state);
        // The compatibility test lets a writable property be described as read-only. For a
        // non-configurable report that would be untrue, since the target's value can still change.
        if (descriptor.isWritablePresent() && !descriptor.isWritable() && targetProperty.isDataProperty()
            && targetProperty.isWritable())
            throwDescriptorError(state);
    }
    if (descriptor.isDataDescriptor())
        return ObjectGetResult::dataProperty(
            descriptor.value(), descriptor.isWritable(), descriptor.isEnumerable(), descriptor.isConfigurable());
    return ObjectGetResult::scriptAccessor(ObjectAccessorPair::create(descriptor.getterWord(), descriptor.setterWord()),
        descriptor.isEnumerable(), descriptor.isConfigurable());
}

bool ProxyObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).defineProperty);
    if (trap.isUndefined())
        return target->defineOwnProperty(state, name, descriptor);
    Value arguments[3] = { Value(target), name.toPropertyKeyValue(state),
        ObjectPropertyDescriptor::fromObjectPropertyDescriptor(state, descriptor) };
    if (!callTrap(state, trap, handler, 3, arguments).toBoolean())
        return false;
    ObjectGetResult targetProperty = target->getOwnProperty(state, name);
    bool extensible = target->isExtensible(state);
    // Only an explicit false counts; a descriptor that leaves configurable out does not set this.
    bool settingConfigurableFalse = descriptor.isConfigurablePresent() && !descriptor.isConfigurable();
    if (!targetProperty.hasValue()) {
        // The trap may claim success without defining anything, but not if the target could not
        // have gained the property or if the caller asked for a non-configurable one.
        if (!extensible || settingConfigurableFalse)
            throwProxyError(state, invariantText);
        return true;
    }
    if (!isCompatiblePropertyDescriptor(state, extensible, descriptor, targetProperty, target))
        throwProxyError(state, invariantText);
    if (settingConfigurableFalse && targetProperty.isConfigurable())
        throwProxyError(state, invariantText);
    // Needs its own test because isCompatiblePropertyDescriptor accepts it: for a writable,
    // non-configurable property, { writable: false } is a permitted change. Here it means that the
    // trap reported a change which the target does not show.
    if (targetProperty.isDataProperty() && !targetProperty.isConfigurable() && targetProperty.isWritable()
        && descriptor.isWritablePresent() && !descriptor.isWritable())
        throwProxyError(state, invariantText);
    return true;
}

bool ProxyObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).deleteProperty);
    if (trap.isUndefined())
        return target->deleteOwnProperty(state, name);
    Value arguments[2] = { Value(target), name.toPropertyKeyValue(state) };
    if (!callTrap(state, trap, handler, 2, arguments).toBoolean())
        return false;
    ObjectGetResult targetProperty = target->getOwnProperty(state, name);
    if (!targetProperty.hasValue())
        return true;
    // The property is still there although the trap claimed to have deleted it. That is tolerated
    // only while it is configurable and the target extensible.
    if (!targetProperty.isConfigurable() || !target->isExtensible(state))
        throwProxyError(state, invariantText);
    return true;
}

// No trap: the engine's own walks see the target's properties. A revoked
// proxy refuses, as every other operation does.
void ProxyObject::enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    checkStackLimit(state);
    // Called only for its throw on a revoked proxy; the handler itself is not needed.
    liveHandler(state);
    m_target->enumeration(state, callback, data, skipSymbolKeys);
}

ObjectHasPropertyResult ProxyObject::hasProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).has);
    if (trap.isUndefined()) {
        // The target is asked about the property, but the value will be read through this proxy,
        // so a `get` trap still takes part.
        if (target->hasProperty(state, name).hasProperty())
            return deferredRead(this, name);
        return ObjectHasPropertyResult();
    }
    Value arguments[2] = { Value(target), name.toPropertyKeyValue(state) };
    if (callTrap(state, trap, handler, 2, arguments).toBoolean())
        return deferredRead(this, name);
    // Only a denial is checked against the target; a trap may claim that a property exists when
    // the target has none.
    ObjectGetResult targetProperty = target->getOwnProperty(state, name);
    if (!targetProperty.hasValue())
        return ObjectHasPropertyResult();
    if (!targetProperty.isConfigurable() || !target->isExtensible(state))
        throwProxyError(state, invariantText);
    return ObjectHasPropertyResult();
}

ValueVector ProxyObject::ownPropertyKeys(ExecutionState& state)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).ownKeys);
    if (trap.isUndefined())
        return target->ownPropertyKeys(state);
    Value argument(target);
    Value trapResult = callTrap(state, trap, handler, 1, &argument);
    ValueVector keys = ArrayLike::listFromArrayLike(state, trapResult, true, "Proxy", "ownKeys");
    // Besides refusing repeated keys, this pairwise pass lets the crossing-off below remove at
    // most one entry per key. Its cost grows with the square of the key count.
    for (size_t i = 0; i < keys.size(); i++) {
        for (size_t j = i + 1; j < keys.size(); j++) {
            if (keys[i].strictEqualsTo(state, keys[j]))
                throwProxyError(state, "%s Contains duplicated entries.");
        }
    }
    bool extensible = target->isExtensible(state);
    ValueVector targetKeys = target->ownPropertyKeys(state);
    ValueVector configurableKeys, nonConfigurableKeys;
    // A key whose property is no longer found when looked up is put with the configurable ones.
    for (const Value& key : targetKeys) {
        ObjectGetResult property = target->getOwnProperty(state, ObjectPropertyName(state, key));
        (property.hasValue() && !property.isConfigurable() ? nonConfigurableKeys : configurableKeys).push_back(key);
    }
    // With an extensible target and no fixed keys, the trap may add and leave out keys freely.
    if (extensible && nonConfigurableKeys.empty())
        return keys;
    // Works on a copy from which the target's keys are crossed off, while `keys` keeps the trap's
    // order for the result. For a non-extensible target with keys a and b, the result [a] fails
    // because b is missing, [a, b, c] fails because c is left over, and [b, a] passes.
    ValueVector unchecked = keys;
    auto removeFromUnchecked = [&](const Value& key) {
        bool found = false;
        // The index stays put after an erase, since the next entry has moved into its place.
        for (size_t index = 0; index < unchecked.size();) {
            if (unchecked[index].strictEqualsTo(state, key)) {
                unchecked.erase(unchecked.begin() + index);
                found = true;
            } else {
                index++;
            }
        }
        return found;
    };
    for (const Value& key : nonConfigurableKeys) {
        if (!removeFromUnchecked(key))
            throwProxyError(state, "%s: the key of targetNonconfigurableKeys is not an element of uncheckedResultKeys.");
    }
    // An extensible target may have configurable keys left out and new ones added, so only its
    // non-configurable keys had to be present.
    if (extensible)
        return keys;
    for (const Value& key : configurableKeys) {
        if (!removeFromUnchecked(key))
            throwProxyError(state, "%s: the key of targetConfigurableKeys is not an element of uncheckedResultKeys.");
    }
    if (!unchecked.empty())
        throwProxyError(state, "%s: uncheckedResultKeys is not empty");
    return keys;
}

ObjectGetResult ProxyObject::get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).get);
    // The original receiver is kept, so a getter on the target runs with the proxy, or an object
    // inheriting from it, as `this`.
    if (trap.isUndefined())
        return target->get(state, name, receiver);
    Value arguments[3] = { Value(target), name.toPropertyKeyValue(state), receiver };
    Value result = callTrap(state, trap, handler, 3, arguments);
    ObjectGetResult targetProperty = target->getOwnProperty(state, name);
    // Fixed properties cannot be misreported. For a read-only, non-configurable x of 1 the trap
    // must return 1, and for a non-configurable accessor without a getter it must return
    // undefined.
    if (targetProperty.hasValue() && !targetProperty.isConfigurable()) {
        if (targetProperty.isDataProperty() && !targetProperty.isWritable()
            && !result.equalsToBySameValue(state, targetProperty.value(state, Value(target))))
            throwProxyError(state, accessInvariantText);
        if (targetProperty.isAccessorProperty()
            && valueOrUndefined(targetProperty.accessorPair()->getterValue()).isUndefined() && !result.isUndefined())
            throwProxyError(state, accessInvariantText);
    }
    // The trap yields a bare value. It is wrapped as a plain data property whose flags say nothing
    // about the target's own property.
    return ObjectGetResult::dataProperty(result, true, true, true);
}

bool ProxyObject::set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver)
{
    checkStackLimit(state);
    // Tests the handler itself instead of calling liveHandler(), because this operation reports
    // the other error text.
    if (!m_handler)
        throwProxyError(state, accessInvariantText);
    Object* handler = m_handler;
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).set);
    if (trap.isUndefined())
        return target->set(state, name, value, receiver);
    Value arguments[4] = { Value(target), name.toPropertyKeyValue(state), value, receiver };
    if (!callTrap(state, trap, handler, 4, arguments).toBoolean())
        return false;
    ObjectGetResult targetProperty = target->getOwnProperty(state, name);
    // Success may not be claimed for a write that could not happen: a different value for a
    // read-only, non-configurable property, or an accessor without a setter. SameValue is used, so
    // writing NaN over NaN passes.
    if (targetProperty.hasValue() && !targetProperty.isConfigurable()) {
        if (targetProperty.isDataProperty() && !targetProperty.isWritable()
            && !value.equalsToBySameValue(state, targetProperty.value(state, Value(target))))
            throwProxyError(state, accessInvariantText);
        if (targetProperty.isAccessorProperty()
            && valueOrUndefined(targetProperty.accessorPair()->setterValue()).isUndefined())
            throwProxyError(state, accessInvariantText);
    }
    return true;
}

Value ProxyObject::call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv)
{
    checkStackLimit(state);
    // Tested before the handler, so a proxy of a non-callable target takes the default path even
    // when revoked.
    if (!m_isCallable)
        return callDefault(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    Value trap = trapOf(state, handler, stringsOf(state).apply);
    if (trap.isUndefined())
        return Object::call(state, Value(target), thisValue, argc, argv);
    Value arguments[3] = { Value(target), thisValue, argumentsArray(state, argc, argv) };
    return callTrap(state, trap, handler, 3, arguments);
}

Value ProxyObject::construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget)
{
    checkStackLimit(state);
    Object* handler = liveHandler(state);
    Object* target = m_target;
    // Without an explicit new target the proxy stands in for itself, so the target's constructor
    // sees the proxy and not the target.
    if (!newTarget)
        newTarget = this;
    Value trap = trapOf(state, handler, stringsOf(state).construct);
    if (trap.isUndefined()) {
        Value result = target->construct(state, argc, argv, newTarget);
        // A non-object from the target is converted to an object, whereas a non-object from the
        // trap below is an error.
        return result.isObject() ? result : Value(result.toObject(state));
    }
    // The argument list comes second here and third in call(), where the `this` value precedes it.
    Value arguments[3] = { Value(target), argumentsArray(state, argc, argv), Value(newTarget) };
    Value result = callTrap(state, trap, handler, 3, arguments);
    if (!result.isObject())
        throwProxyError(state, "%s: The result of [[Construct]] must be an Object.");
    return result;
}

Context* ProxyObject::getFunctionRealm(ExecutionState& state)
{
    checkStackLimit(state);
    liveHandler(state);
    // Recurses through a chain of proxies until a target that is not a proxy answers; a revoked
    // link on the way throws.
    return m_target->getFunctionRealm(state);
}

} // namespace Kestrone
