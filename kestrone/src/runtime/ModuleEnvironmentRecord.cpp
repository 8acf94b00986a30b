/*
 * Resolves names at a module's top level by trying the import links first and the declarative
 * bindings second. Each of the four overridden operations asks findLink: a hit is handled here, a
 * miss goes to the base record. Reading a link forwards to the source module's record, so nothing
 * is cached in this one.
 */
#include "runtime/ModuleEnvironmentRecord.h"

#include "interpreter/ModuleRecord.h"
#include "runtime/ErrorObject.h"
#include "runtime/String.h"

namespace Kestrone {

const ModuleEnvironmentRecord::ImportLink* ModuleEnvironmentRecord::findLink(const AtomicString& name) const
{
    for (const ImportLink& link : m_links) {
        if (link.name == name)
            return &link;
    }
    return nullptr;
}

// Appends without looking for duplicates; findLink scans from the front, so the first link of a
// name wins.
void ModuleEnvironmentRecord::linkImportBinding(
    const AtomicString& name, ModuleRecord* source, const AtomicString& importName)
{
    m_links.append({ name, source, importName });
}

BindingLookupResult ModuleEnvironmentRecord::hasBinding(ExecutionState& state, const AtomicString& name)
{
    // A link has no slot in this record, so the result carries objectPropertyIndex in place of a
    // slot index.
    if (findLink(name))
        return { this, BindingLookupResult::objectPropertyIndex, false };
    return DeclarativeEnvironmentRecord::hasBinding(state, name);
}

void ModuleEnvironmentRecord::initializeBinding(ExecutionState& state, const AtomicString& name, const Value& value)
{
    // A linked name is initialised by the module that owns the binding, so the call is silently
    // ignored here.
    if (findLink(name))
        return;
    DeclarativeEnvironmentRecord::initializeBinding(state, name, value);
}

void ModuleEnvironmentRecord::setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value)
{
    if (findLink(name))
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, name.string(), false, String::emptyString(), "Assignment to constant variable '%s'");
    DeclarativeEnvironmentRecord::setMutableBinding(state, name, value);
}

BindingValueResult ModuleEnvironmentRecord::getBindingValue(ExecutionState& state, const AtomicString& name)
{
    if (const ImportLink* link = findLink(name)) {
        // Linking resolved re-exports to the module that holds the binding.
        ModuleEnvironmentRecord* source = link->source->environmentRecord();
        // In an import cycle the source's record may not be made yet, which reads like an
        // uninitialised binding.
        if (!source)
            ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, link->importName.string(), false,
                String::emptyString(), "Cannot access '%s' before initialization");
        BindingValueResult result = source->getBindingValue(state, link->importName);
        return { true, result.value };
    }
    return DeclarativeEnvironmentRecord::getBindingValue(state, name);
}

} // namespace Kestrone
