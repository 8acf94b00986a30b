// The engine's symbol value: {operations, tag word 2, description or null,
// finalizer record}. Identity is the address. SymbolObject is the wrapper
// object that ToObject makes of a symbol.
#pragma once

#include "runtime/Object.h"
#include "kestrone/PointerValue.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;
class String;
class VMInstance;

class Symbol : public PointerValue {
public:
    struct FinalizerRecord {
        size_t removedCount;
        ObjectFinalizerEntry* entries; // pointer-free array
        size_t size;
    };

    // `description` may be null (Symbol() with undefined).
    static Symbol* create(String* description);

    String* description() const { return m_description; }
    // "Symbol(" + description + ")".
    String* symbolDescriptiveString() const;
    // The description, or the empty string.
    String* descriptionString() const;
    // The description, or undefined.
    Value descriptionValue() const;

    // Symbol.for and Symbol.keyFor over the VM's registry.
    static Symbol* fromGlobalSymbolRegistry(VMInstance* vm, String* key);
    static Value keyFor(VMInstance* vm, Symbol* symbol);

    void addFinalizer(FinalizerFunction function, void* data) override;
    bool removeFinalizer(FinalizerFunction function, void* data) override;
    const FinalizerRecord* finalizerRecord() const { return m_finalizerRecord; }

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

private:
    explicit Symbol(String* description)
        : m_tag(2)
        , m_description(description)
        , m_finalizerRecord(nullptr)
    {
    }

    [[maybe_unused]] uintptr_t m_tag;
    String* m_description;
    FinalizerRecord* m_finalizerRecord;
};

struct GlobalSymbolRegistryEntry {
    String* key;
    Symbol* symbol;
};

// The VM's Symbol.for registry, in registration order; never shrinks.
struct GlobalSymbolRegistry {
    GlobalSymbolRegistryEntry* entries = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

class SymbolObject : public Object {
public:
    static void* operator new(size_t size) { return allocateWrapperObject(size); }
    static void* operator new(size_t, void* place) { return place; }
    // Paired with the allocation above (a failed constructor frees the block).
    static void operator delete(void* pointer) { Object::operator delete(pointer); }
    // The realm's Symbol.prototype as prototype.
    SymbolObject(ExecutionState& state, Symbol* symbol);

    bool isSymbolObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }
    Symbol* primitiveValue() const { return m_symbol; }

private:
    Symbol* m_symbol;
};

static_assert(sizeof(SymbolObject) == 5 * sizeof(void*), "the object words and the symbol");

} // namespace Kestrone
