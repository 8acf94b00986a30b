// Proxy, Proxy.revocable and the revoke functions.
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ProxyObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

Value builtinProxyConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    // Proxy has no meaning as a plain function, so a call without new throws before the target and
    // handler are looked at.
    if (!newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Proxy", false, "",
            "%s: calling a builtin Proxy constructor without new is forbidden");
    return Value(ProxyObject::create(state, argv[0], argv[1]));
}

// The revoke function keeps its proxy in its internal slot until the first call.
Value builtinProxyRevoke(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    ObjectRareData* rare = state.nativeCallee()->rareData();
    // Missing rare data and an empty slot are treated alike: there is nothing to revoke and the
    // call returns undefined. This makes a second call harmless.
    auto* proxy = rare ? static_cast<ProxyObject*>(rare->internalSlot()) : nullptr;
    if (!proxy)
        return Value();
    // Cleared before revoking, so later calls find null and this function no longer refers to the
    // proxy.
    rare->setInternalSlot(nullptr);
    proxy->revoke();
    return Value();
}

Value builtinProxyRevocable(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    ProxyObject* proxy = ProxyObject::create(state, argv[0], argv[1]);
    NativeFunctionObject* revoke = Builtins::createFunction(state, AtomicString(), builtinProxyRevoke, 0);
    // The slot links the function to its proxy. builtinProxyRevoke casts the pointer back to
    // ProxyObject without a check, so nothing else may be stored here.
    revoke->ensureRareData()->setInternalSlot(proxy);
    StaticStrings& strings = state.context()->staticStrings();
    auto* result = new Object(state);
    result->defineOwnPropertyThrowsException(
        state, ObjectPropertyName(strings.proxy), ObjectPropertyDescriptor(Value(proxy), Builtins::methodAttributes));
    result->defineOwnPropertyThrowsException(
        state, ObjectPropertyName(strings.revoke), ObjectPropertyDescriptor(Value(revoke), Builtins::methodAttributes));
    return Value(result);
}

} // namespace

void GlobalObject::installProxy(ExecutionState& state)
{
    // Makes repeated installation a no-op, so the constructor identity stays the same within a
    // global object.
    if (m_proxy)
        return;
    StaticStrings& strings = m_context->staticStrings();
    // A constructor without a "prototype" property.
    auto* constructor = new NativeFunctionObject(state,
        NativeFunctionInfo { NativeFunctionInfo::Strict | NativeFunctionInfo::Constructor, strings.Proxy,
            builtinProxyConstructor, 2 });
    constructor->convertToNonTransitionStructure(state);
    // newTarget is accepted because of the Constructor flag above. No prototype object is created
    // or linked, unlike in installPromise.
    m_proxy = constructor;
    Builtins::defineMethod(state, constructor, strings.revocable, builtinProxyRevocable, 2);
    Builtins::publishGlobal(state, this, strings.Proxy, Value(constructor));
}

} // namespace Kestrone
