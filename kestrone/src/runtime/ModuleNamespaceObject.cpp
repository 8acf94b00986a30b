/*
 * Presents a module's exports as an object whose string-keyed properties are computed on demand
 * rather than stored. The constructor sorts the exports into a fixed array; after that, string and
 * index keys are looked up there by exportOf, and valueOf fetches the current value from the
 * module that holds the binding. Symbol keys go to the base Object, which stores only the tag
 * defined at construction. Operations that need a value can therefore throw for an uninitialised
 * binding, while those that need only names cannot.
 */
#include "runtime/ModuleNamespaceObject.h"

#include "interpreter/ModuleRecord.h"
#include "interpreter/Script.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/ModuleEnvironmentRecord.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <algorithm>
#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

// Compares by UTF-16 code unit, not by locale: "B" (0x42) comes before "a" (0x61). When one name
// is a prefix of the other, the shorter is first, so "a" precedes "ab". Equal names give false, as
// the strict ordering of std::sort requires.
bool precedes(String* a, String* b)
{
    size_t length = std::min(a->length(), b->length());
    for (size_t index = 0; index < length; index++) {
        char16_t left = a->charAt(index);
        char16_t right = b->charAt(index);
        if (left != right)
            return left < right;
    }
    return a->length() < b->length();
}

} // namespace

ModuleNamespaceObject::ModuleNamespaceObject(ExecutionState& state, std::vector<Export, GCAllocator<Export>> exports)
    : Object(state, nullptr)
    , m_exports(nullptr)
    , m_exportCount(exports.size())
{
    // The array is never reordered afterwards, so this order is the one enumeration and
    // ownPropertyKeys report.
    std::sort(exports.begin(), exports.end(),
        [](const Export& a, const Export& b) { return precedes(a.name.string(), b.name.string()); });
    if (m_exportCount) {
        // GC_MALLOC memory is scanned by the collector, so the names and scripts in the array stay
        // reachable through this object. It is raw storage, hence the placement new below. With no
        // exports the pointer stays null and the loops over the count never touch it.
        m_exports = static_cast<Export*>(GC_MALLOC(sizeof(Export) * m_exportCount));
        if (!m_exports)
            throw std::bad_alloc();
        for (size_t index = 0; index < m_exportCount; index++)
            new (&m_exports[index]) Export(exports[index]);
    }
    VMInstance* vm = state.context()->vmInstance();
    // Defined directly because this class's own defineOwnProperty answers false for a symbol that
    // is not there yet.
    directDefineOwnProperty(state, ObjectPropertyName(vm->toStringTagSymbol()),
        ObjectPropertyDescriptor(Value(AtomicString(state, "Module").string()),
            ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::NonConfigurablePresent));
}

const ModuleNamespaceObject::Export* ModuleNamespaceObject::exportOf(ExecutionState& state, const ObjectPropertyName& name) const
{
    if (name.isSymbol())
        return nullptr;
    // An export can be named by a string that looks like an index, such as "0", so an index key is
    // turned into its string form before the comparison.
    String* key;
    if (name.isIndex())
        key = name.toPropertyKeyValue(state).asString();
    else
        key = name.string();
    for (size_t index = 0; index < m_exportCount; index++) {
        String* exported = m_exports[index].name.string();
        // The pointer test is a shortcut for the same string object; otherwise the contents
        // decide.
        if (exported == key || exported->equals(key))
            return &m_exports[index];
    }
    return nullptr;
}

Value ModuleNamespaceObject::valueOf(ExecutionState& state, const Export& entry) const
{
    ModuleRecord* module = entry.module->moduleRecord();
    // This test has to come before the record is used: the name stands for the module's namespace
    // object and is no binding that getBindingValue could find. It also lets the namespace be
    // returned when the module has no record yet.
    if (entry.bindingName == state.context()->staticStrings().starNamespace)
        return Value(module->namespaceObject(state));
    ModuleEnvironmentRecord* record = module->environmentRecord();
    if (!record) {
        // The module is not linked: the binding does not exist yet.
        ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, entry.bindingName.string(), false,
            String::emptyString(), "Cannot access '%s' before initialization");
    }
    return record->getBindingValue(state, entry.bindingName).value;
}

// The prototype is fixed at null, so setting it succeeds only when it asks for null again.
bool ModuleNamespaceObject::setPrototype(ExecutionState&, const Value& prototype)
{
    return prototype.isNull();
}

ObjectGetResult ModuleNamespaceObject::getOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (name.isSymbol())
        return Object::getOwnProperty(state, name);
    const Export* entry = exportOf(state, name);
    if (!entry)
        return ObjectGetResult();
    // Reported as writable and enumerable but not configurable, although set always refuses: the
    // value can still change from inside the exporting module.
    return ObjectGetResult::dataProperty(valueOf(state, *entry), true, true, false);
}

// Never changes an export; it only answers whether the descriptor agrees with the property as it
// stands. For an export whose value is 1, { value: 1, writable: true } gives true, while { value:
// 2 } or { writable: false } gives false. Fields left out of the descriptor are not checked.
bool ModuleNamespaceObject::defineOwnProperty(
    ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor)
{
    if (name.isSymbol()) {
        ObjectGetResult current = Object::getOwnProperty(state, name);
        // The object is not extensible, so a new symbol key is refused; an existing one is left to
        // the ordinary rules.
        if (!current.hasValue())
            return false;
        return Object::defineOwnProperty(state, name, descriptor);
    }
    const Export* entry = exportOf(state, name);
    if (!entry)
        return false;
    // Read before the checks so that an uninitialised binding throws whatever the descriptor
    // holds.
    Value current = valueOf(state, *entry);
    if (descriptor.isConfigurablePresent() && descriptor.isConfigurable())
        return false;
    if (descriptor.isEnumerablePresent() && !descriptor.isEnumerable())
        return false;
    if (descriptor.isAccessorDescriptor())
        return false;
    if (descriptor.isWritablePresent() && !descriptor.isWritable())
        return false;
    if (descriptor.isValuePresent())
        return descriptor.value().equalsToBySameValue(state, current);
    return true;
}

// Follows the rule for non-configurable properties: deleting an export fails, deleting a name that
// is not exported succeeds.
bool ModuleNamespaceObject::deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (name.isSymbol())
        return Object::deleteOwnProperty(state, name);
    return !exportOf(state, name);
}

void ModuleNamespaceObject::enumeration(ExecutionState& state, EnumerationCallback callback, void* data, bool skipSymbolKeys)
{
    StructureAttributes attributes(StructureAttributes::isInline | StructureAttributes::writable | StructureAttributes::enumerable);
    for (size_t index = 0; index < m_exportCount; index++) {
        // A callback that answers false ends the whole walk, symbol keys included.
        if (!callback(state, this, ObjectPropertyName(m_exports[index].name), attributes, data))
            return;
    }
    if (!skipSymbolKeys)
        Object::enumeration(state, callback, data, false);
}

bool ModuleNamespaceObject::hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (name.isSymbol())
        return Object::hasOwnProperty(state, name);
    // Asking for the own property reads the binding (a binding in its dead
    // zone throws).
    return getOwnProperty(state, name).hasValue();
}

// Unlike hasOwnProperty, this does not read the binding, so an export still in its dead zone is
// reported as present without throwing.
ObjectHasPropertyResult ModuleNamespaceObject::hasProperty(ExecutionState& state, const ObjectPropertyName& name)
{
    if (name.isSymbol())
        return ObjectHasPropertyResult(Object::getOwnProperty(state, name));
    if (!exportOf(state, name))
        return ObjectHasPropertyResult();
    // Presence only: the value is read when it is asked for.
    return ObjectHasPropertyResult(ObjectGetResult::dataProperty(Value(), true, true, false));
}

ObjectHasPropertyResult ModuleNamespaceObject::hasIndexedProperty(ExecutionState& state, const Value& key)
{
    return hasProperty(state, ObjectPropertyName(state, key));
}

// Lists the sorted export names first and the symbols after them, reading no values. The callback
// passes on symbols alone and answers true to keep the base walk going.
ValueVector ModuleNamespaceObject::ownPropertyKeys(ExecutionState& state)
{
    ValueVector keys;
    for (size_t index = 0; index < m_exportCount; index++)
        keys.push_back(Value(m_exports[index].name.string()));
    Object::enumeration(
        state,
        [](ExecutionState&, Object*, const ObjectPropertyName& name, StructureAttributes, void* data) {
            if (name.isSymbol())
                static_cast<ValueVector*>(data)->push_back(Value(name.symbol()));
            return true;
        },
        &keys);
    return keys;
}

ObjectGetResult ModuleNamespaceObject::get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver)
{
    if (name.isSymbol())
        return Object::get(state, name, receiver);
    const Export* entry = exportOf(state, name);
    // With a null prototype there is no chain to follow, so a name that is not exported ends here
    // with an empty result.
    if (!entry)
        return ObjectGetResult();
    return ObjectGetResult::dataProperty(valueOf(state, *entry), true, true, false);
}

// Refuses every key, symbols included, without looking it up; the caller learns of it from the
// false result.
bool ModuleNamespaceObject::set(ExecutionState&, const ObjectPropertyName&, const Value&, const Value&)
{
    return false;
}

ObjectGetResult ModuleNamespaceObject::getIndexedProperty(ExecutionState& state, const Value& key, const Value& receiver)
{
    return get(state, ObjectPropertyName(state, key), receiver);
}

Value ModuleNamespaceObject::getIndexedPropertyValue(ExecutionState& state, const Value& key, const Value& receiver)
{
    return getIndexedProperty(state, key, receiver).value(state, receiver);
}

bool ModuleNamespaceObject::setIndexedProperty(ExecutionState&, const Value&, const Value&, const Value&)
{
    return false;
}

} // namespace Kestrone
