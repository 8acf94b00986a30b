// An object whose string- and index-keyed properties the embedder serves
// through four callbacks (get, define, enumerate, delete own property);
// what the callbacks do not expose falls back to the ordinary object.
// Symbol keys never reach the callbacks.
#pragma once

#include "kestrone/ObjectRef.h"
#include "runtime/Object.h"

namespace Kestrone {

class ExposableObject : public Object {
public:
    ExposableObject(ExecutionState& state, ExposableObjectGetOwnPropertyCallback getOwnProperty,
        ExposableObjectDefineOwnPropertyCallback defineOwnProperty, ExposableObjectEnumerationCallback enumeration,
        ExposableObjectDeleteOwnPropertyCallback deleteOwnProperty);

    bool hasNonStructureOwnKeys() const override { return true; }
    ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    void enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys) override;
    bool canUseEnumerationForOwnProperties() const override { return false; }
    bool isInlineCacheable() override { return false; }
    // Whether `object` is one of these (its class tag, without a virtual call).
    static bool isExposableObject(const Object* object)
    {
        const void* tag = *reinterpret_cast<const void* const*>(object);
        return tag && (tag == s_classTag || tag == s_inheritedNamesFirstClassTag);
    }
    // Whether `object` is an exposable object whose get callback leaves
    // every name that an object on its prototype chain has as an own
    // property to the ordinary lookup: a read of such a name depends only on
    // the structures of the object and its prototypes, as a plain object's
    // does, and a cache may describe it so.
    static bool leavesInheritedNames(const Object* object)
    {
        return s_inheritedNamesFirstClassTag
            && *reinterpret_cast<const void* const*>(object) == s_inheritedNamesFirstClassTag;
    }
    bool allowsDirectStructureLookup() override { return false; }
    bool needsEnumerationOperation() const override { return true; }
    // The embedder's entries carry their own enumerable flags, which
    // Object.keys follows (its lookups may answer other flags).
    bool enumerationDecidesEnumerableKeys() const override { return true; }

protected:
    static const void* s_inheritedNamesFirstClassTag;

private:
    static const void* s_classTag;

    ExposableObjectGetOwnPropertyCallback m_getOwnProperty;
    ExposableObjectDefineOwnPropertyCallback m_defineOwnProperty;
    ExposableObjectEnumerationCallback m_enumeration;
    ExposableObjectDeleteOwnPropertyCallback m_deleteOwnProperty;
};

// An exposable object whose get callback answers nothing for a name that an
// object on its prototype chain has as an own property (its class tag is
// its own, which the read caches check).
class InheritedNamesFirstExposableObject final : public ExposableObject {
public:
    InheritedNamesFirstExposableObject(ExecutionState& state, ExposableObjectGetOwnPropertyCallback getOwnProperty,
        ExposableObjectDefineOwnPropertyCallback defineOwnProperty, ExposableObjectEnumerationCallback enumeration,
        ExposableObjectDeleteOwnPropertyCallback deleteOwnProperty);
};

} // namespace Kestrone
