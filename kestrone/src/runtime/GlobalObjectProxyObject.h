// An object in front of a realm's global object (the web engine's window
// proxy): each operation first asks the embedder's security check, with the
// access kind and the property name when the key is a string, then forwards
// to the current target. The check refuses by throwing, before the target
// is touched. Code running in the target's own realm is not checked: the
// check guards a realm's global object from other realms' code, and a page
// reads its own window through the proxy all the time (`window.Event`).
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class GlobalObject;

class GlobalObjectProxyObject : public Object {
public:
    enum class AccessKind : uint8_t {
        Read = 0,
        Write = 1,
    };
    // `name` is the interned name of a string key, null for index and
    // symbol keys and for operations without a key.
    typedef void (*SecurityCheck)(ExecutionState& state, GlobalObjectProxyObject* proxy, GlobalObject* target,
        AccessKind kind, String* name, void* data);

    GlobalObjectProxyObject(ExecutionState& state, GlobalObject* target, SecurityCheck check, void* checkData);

    GlobalObject* target() const { return m_target; }
    void setTarget(GlobalObject* target) { m_target = target; }

    // Asked, after the check, for a key that is an array index before the
    // target is: true with the value of an indexed property the embedder
    // serves in front of the global object (a window's child frames), false
    // for none. Such properties read as data properties, not writable,
    // enumerable and configurable.
    typedef bool (*IndexedProperty)(
        ExecutionState& state, GlobalObjectProxyObject* proxy, uint32_t index, Value& value, void* data);
    void setIndexedPropertyHandler(IndexedProperty property, void* data)
    {
        m_indexedProperty = property;
        m_indexedPropertyData = data;
    }

    // Where a read of the string key `name` may go straight to: the target,
    // when the running code is of the target's own realm and the name is no
    // array index (neither the check nor the indexed properties then stand in
    // front of the target); null otherwise. The receiver stays the proxy.
    Object* directReadTarget(ExecutionState& state, String* name) const;

    bool isGlobalObjectProxyObject() const override { return true; }
    bool isExtensible(ExecutionState& state) override;
    bool hasNonStructureOwnKeys() const override { return true; }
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
    bool needsEnumerationOperation() const override { return true; }

private:
    bool isOwnRealmAccess(ExecutionState& state) const;
    void check(ExecutionState& state, AccessKind kind);
    void check(ExecutionState& state, AccessKind kind, const ObjectPropertyName& name);
    bool indexedProperty(ExecutionState& state, const ObjectPropertyName& name, ObjectGetResult& result);

    GlobalObject* m_target;
    SecurityCheck m_check;
    void* m_checkData;
    IndexedProperty m_indexedProperty { nullptr };
    void* m_indexedPropertyData { nullptr };
};

} // namespace Kestrone
