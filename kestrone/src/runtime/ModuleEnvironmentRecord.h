// The record of a module's top level: its vars, functions and lexical names
// (held as in any declarative record) and its imports. An imported name is
// no copy: it is linked to a binding of the exporting module's record, and
// every read goes through to that record, so the importer always sees the
// exporter's current value. Imports are read-only.
#pragma once

#include "runtime/DeclarativeEnvironmentRecord.h"

namespace Kestrone {

class ModuleRecord;

class ModuleEnvironmentRecord : public DeclarativeEnvironmentRecord {
public:
    BindingLookupResult hasBinding(ExecutionState& state, const AtomicString& name) override;
    void initializeBinding(ExecutionState& state, const AtomicString& name, const Value& value) override;
    void setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value) override;
    BindingValueResult getBindingValue(ExecutionState& state, const AtomicString& name) override;
    bool deleteBinding(ExecutionState&, const AtomicString&) override { return false; }
    bool isModuleEnvironmentRecord() override { return true; }
    bool hasThisBinding() override { return true; }
    Value getThisBinding(ExecutionState&) override { return Value(); }

    // Makes `name` read `importName` of the module `source` from now on
    // (through its record, which a module of the same cycle may make only
    // after this one). Imports stay out of the declarative bindings, so the
    // interpreter's place caches never read a stale slot for them.
    void linkImportBinding(const AtomicString& name, ModuleRecord* source, const AtomicString& importName);

private:
    struct ImportLink {
        AtomicString name;
        ModuleRecord* source;
        AtomicString importName;
    };
    const ImportLink* findLink(const AtomicString& name) const;

    GCVector<ImportLink, true> m_links;
};

} // namespace Kestrone
