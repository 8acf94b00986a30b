/*
 * Creates symbols on the collected heap and gives them their text, their place in the Symbol.for
 * registry and their finalizers. Registry lookups are linear scans: fromGlobalSymbolRegistry
 * compares keys by content and adds a missing one, while keyFor compares symbols by address.
 * Finalizers live in a record made by the first addFinalizer call. removeFinalizer leaves holes in
 * that record, which addFinalizer refills and runSymbolFinalizers skips.
 */
#include "runtime/Symbol.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

// GC_MALLOC memory is scanned by the collector, so a live symbol keeps its description and
// finalizer record alive.
void* Symbol::operator new(size_t size)
{
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

void Symbol::operator delete(void* pointer)
{
    GC_FREE(pointer);
}

Symbol* Symbol::create(String* description)
{
    return new Symbol(description);
}

String* Symbol::symbolDescriptiveString() const
{
    StringBuilder builder;
    builder.appendBytes("Symbol(");
    if (m_description)
        builder.appendString(m_description);
    builder.appendBytes(")");
    return builder.finalize(nullptr);
}

String* Symbol::descriptionString() const
{
    return m_description ? m_description : String::emptyString();
}

Value Symbol::descriptionValue() const
{
    return m_description ? Value(m_description) : Value();
}

Symbol* Symbol::fromGlobalSymbolRegistry(VMInstance* vm, String* key)
{
    GlobalSymbolRegistry& registry = vm->globalSymbolRegistry();
    for (size_t i = 0; i < registry.count; i++) {
        if (registry.entries[i].key->equals(key))
            return registry.entries[i].symbol;
    }
    // The key doubles as the description, so the symbol for key "a" prints as "Symbol(a)".
    Symbol* symbol = Symbol::create(key);
    if (registry.count == registry.capacity) {
        // One more than the count, plus a quarter, rounded down: a full array of 0, 1, 2, 3 or 5
        // entries grows to 1, 2, 3, 5 or 7. The new array is scanned memory because it holds
        // pointers to the keys and symbols.
        size_t capacity = static_cast<size_t>(static_cast<float>(registry.count + 1) * 1.25f);
        auto* grown = static_cast<GlobalSymbolRegistryEntry*>(GC_MALLOC(capacity * sizeof(GlobalSymbolRegistryEntry)));
        KESTRONE_RELEASE_ASSERT(grown);
        if (registry.count)
            memcpy(static_cast<void*>(grown), registry.entries, registry.count * sizeof(GlobalSymbolRegistryEntry));
        GC_FREE(registry.entries);
        registry.entries = grown;
        registry.capacity = capacity;
    }
    registry.entries[registry.count++] = { key, symbol };
    return symbol;
}

Value Symbol::keyFor(VMInstance* vm, Symbol* symbol)
{
    GlobalSymbolRegistry& registry = vm->globalSymbolRegistry();
    for (size_t i = 0; i < registry.count; i++) {
        if (registry.entries[i].symbol == symbol)
            return Value(registry.entries[i].key);
    }
    // A symbol made by create alone is not found, even when its description equals a registered
    // key.
    return Value();
}

namespace {

void runSymbolFinalizers(void* object, void*)
{
    auto* symbol = static_cast<Symbol*>(object);
    auto* record = const_cast<Symbol::FinalizerRecord*>(symbol->finalizerRecord());
    for (size_t i = 0; i < record->size; i++) {
        ObjectFinalizerEntry entry = record->entries[i];
        if (entry.callback)
            entry.callback(symbol, entry.data);
    }
    GC_FREE(record->entries);
    record->entries = nullptr;
    record->size = 0;
}

} // namespace

void Symbol::addFinalizer(FinalizerFunction function, void* data)
{
    if (!m_finalizerRecord) {
        m_finalizerRecord = static_cast<FinalizerRecord*>(GC_MALLOC(sizeof(FinalizerRecord)));
        KESTRONE_RELEASE_ASSERT(m_finalizerRecord);
        memset(m_finalizerRecord, 0, sizeof(FinalizerRecord));
        // Registered once, together with the record, however many finalizers follow. The no-order
        // form lets a symbol be finalized even when it is part of a reference cycle.
        GC_register_finalizer_no_order(this, runSymbolFinalizers, nullptr, nullptr, nullptr);
    }
    FinalizerRecord* record = m_finalizerRecord;
    if (record->removedCount) {
        // A null callback marks a hole. Reusing one needs no allocation, but can put the new
        // finalizer ahead of older ones.
        for (size_t i = 0; i < record->size; i++) {
            if (!record->entries[i].callback) {
                record->entries[i] = { function, data };
                record->removedCount--;
                return;
            }
        }
    }
    // Without a hole the array grows by exactly one entry. Atomic memory is not scanned, so an
    // entry does not keep its data alive.
    auto* grown = static_cast<ObjectFinalizerEntry*>(GC_MALLOC_ATOMIC((record->size + 1) * sizeof(ObjectFinalizerEntry)));
    KESTRONE_RELEASE_ASSERT(grown);
    if (record->size)
        memcpy(grown, record->entries, record->size * sizeof(ObjectFinalizerEntry));
    grown[record->size] = { function, data };
    GC_FREE(record->entries);
    record->entries = grown;
    record->size++;
}

// Both function and data must match, and one call clears one entry: a pair added twice has to be
// removed twice.
bool Symbol::removeFinalizer(FinalizerFunction function, void* data)
{
    FinalizerRecord* record = m_finalizerRecord;
    if (!record)
        return false;
    size_t i = 0;
    for (; i < record->size; i++) {
        if (record->entries[i].callback == function && record->entries[i].data == data)
            break;
    }
    if (i == record->size)
        return false;
    record->entries[i] = { nullptr, nullptr };
    record->removedCount++;
    // Holes are squeezed out once they exceed half the size plus one. With 8 entries the limit is
    // 5, so the sixth hole compacts the array to 2; an array of one or two entries never gets
    // there.
    if (record->removedCount > record->size / 2 + 1) {
        size_t remaining = record->size - record->removedCount;
        ObjectFinalizerEntry* compacted = nullptr;
        if (remaining) {
            compacted = static_cast<ObjectFinalizerEntry*>(GC_MALLOC_ATOMIC(remaining * sizeof(ObjectFinalizerEntry)));
            KESTRONE_RELEASE_ASSERT(compacted);
            size_t out = 0;
            for (size_t j = 0; j < record->size; j++) {
                if (record->entries[j].callback)
                    compacted[out++] = record->entries[j];
            }
        }
        GC_FREE(record->entries);
        record->entries = compacted;
        record->size = remaining;
        record->removedCount = 0;
    }
    return true;
}

// Symbol.prototype with its members: a symbol's properties may be read
// before the script has named Symbol (which installs them).
static Object* installedSymbolPrototype(ExecutionState& state)
{
    // Called only for its installing effect, so it has to come before the prototype is read.
    state.context()->globalObject()->symbol(state);
    return state.context()->symbolPrototype(state);
}

SymbolObject::SymbolObject(ExecutionState& state, Symbol* symbol)
    : Object(state, installedSymbolPrototype(state))
    , m_symbol(symbol)
{
}

} // namespace Kestrone
