// The namespace object of a module (`import * as ns`, import()): one property
// per export name, in code-unit order, each reading the exporting module's
// binding as it is now (a binding not yet initialised throws its
// ReferenceError). The object has a null prototype, cannot be extended, and
// refuses writes; its one symbol-keyed property is @@toStringTag "Module".
#pragma once

#include "kestrone/GCAllocator.h"
#include "runtime/Object.h"

#include <vector>

namespace Kestrone {

class Script;

class ModuleNamespaceObject : public Object {
public:
    struct Export {
        AtomicString name;
        // The binding in `module`'s record, or "*namespace*" for that
        // module's own namespace object.
        AtomicString bindingName;
        Script* module;
    };

    // `exports` in any order; kept sorted.
    ModuleNamespaceObject(ExecutionState& state, std::vector<Export, GCAllocator<Export>> exports);

    bool isOrdinary() const override { return false; }
    bool isExtensible(ExecutionState&) override { return false; }
    bool preventExtensions(ExecutionState&) override { return true; }
    Value getPrototype(ExecutionState&) override { return Value(Value::Null); }
    Object* getPrototypeObject(ExecutionState&) override { return nullptr; }
    bool setPrototype(ExecutionState& state, const Value& prototype) override;
    ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    void enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys = false) override;
    bool hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    ObjectHasPropertyResult hasProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    ObjectHasPropertyResult hasIndexedProperty(ExecutionState& state, const Value& key) override;
    ValueVector ownPropertyKeys(ExecutionState& state) override;
    bool canUseEnumerationForOwnProperties() const override { return false; }
    bool needsEnumerationOperation() const override { return true; }
    ObjectGetResult get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver) override;
    bool set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver) override;
    ObjectGetResult getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver) override;
    Value getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver) override;
    bool setIndexedProperty(ExecutionState& state, const Value& key, const Value& value, const Value& receiver) override;
    bool isInlineCacheable() override { return false; }
    bool allowsDirectStructureLookup() override { return false; }

private:
    // The export a string key names, or null (symbols and other keys).
    const Export* exportOf(ExecutionState& state, const ObjectPropertyName& name) const;
    Value valueOf(ExecutionState& state, const Export& entry) const;

    Export* m_exports;
    size_t m_exportCount;
};

} // namespace Kestrone
