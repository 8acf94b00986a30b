// The proxy exotic object: every internal operation looks its trap up on the
// handler and calls it, checking the result against the target's invariants,
// or forwards to the target when the handler has no trap. Revocation clears
// the target and the handler; a revoked proxy refuses every operation with
// TypeError "Proxy: Proxy handler should not be null." (a property write:
// "Proxy: Proxy Type Error."). Each operation checks the native stack first,
// so a chain of proxies ends in a RangeError instead of a crash.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class ProxyObject : public Object {
public:
    // ProxyCreate: TypeErrors when the target or the handler is not an object.
    static ProxyObject* create(ExecutionState& state, const Value& target, const Value& handler);

    Object* target() const { return m_target; }
    Object* handler() const { return m_handler; }
    void revoke()
    {
        m_target = nullptr;
        m_handler = nullptr;
    }

    bool isProxyObject() const override { return true; }
    bool isCallable() const override { return m_isCallable; }
    bool isConstructor() const override { return m_isConstructor; }
    Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv) override;
    Value construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget) override;

    bool isOrdinary() const override { return false; }
    bool isExtensible(ExecutionState& state) override;
    bool preventExtensions(ExecutionState& state) override;
    Value getPrototype(ExecutionState& state) override;
    Object* getPrototypeObject(ExecutionState& state) override;
    bool setPrototype(ExecutionState& state, const Value& prototype) override;
    ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    void enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys) override;
    ObjectHasPropertyResult hasProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    ValueVector ownPropertyKeys(ExecutionState& state) override;
    bool canUseEnumerationForOwnProperties() const override { return false; }
    ObjectGetResult get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver) override;
    bool set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver) override;
    using Object::get;
    using Object::set;
    bool isInlineCacheable() override { return false; }
    bool allowsDirectStructureLookup() override { return false; }
    Context* getFunctionRealm(ExecutionState& state) override;
    bool needsEnumerationOperation() const override { return true; }

private:
    ProxyObject(ExecutionState& state, Object* target, Object* handler);

    // The handler, or the revoked-proxy TypeError.
    Object* liveHandler(ExecutionState& state);

    Object* m_target;
    Object* m_handler;
    bool m_isCallable;
    bool m_isConstructor;
};

} // namespace Kestrone
