// The base of every value the engine keeps in the collected heap and can hold
// in a Value: objects, strings, symbols, BigInts and the engine's records.
// Word 0 is the virtual table, word 1 the kind tag: odd for a string, 2 for a
// symbol, 4 for a BigInt, 6 for a number box, and an 8-aligned structure
// pointer for an object.
#pragma once

#include "kestrone/PointerValueTypeTests.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;
class Object;
class PointerValue;
class Value;

typedef void (*FinalizerFunction)(PointerValue* self, void* data);

class PointerValue {
public:
    virtual ~PointerValue() = default;

#define KESTRONE_DECLARE_TYPE_TEST(name) \
    virtual bool name() const { return false; }
    KESTRONE_FOR_EACH_POINTER_VALUE_TYPE_TEST(KESTRONE_DECLARE_TYPE_TEST)
#undef KESTRONE_DECLARE_TYPE_TEST

    // Heap values that support finalizers override these; the base is fatal.
    virtual void addFinalizer(FinalizerFunction function, void* data);
    virtual bool removeFinalizer(FinalizerFunction function, void* data);
    // The base refuses: TypeError "Callee is not a function object" and
    // "Callee is not a constructor".
    virtual Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv);
    virtual Value construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget);
    virtual void constructWithReceiver(ExecutionState& state, size_t argc, Value* argv, Object* newTarget, Object* receiver);

    uintptr_t kindTag() const { return reinterpret_cast<const uintptr_t*>(this)[1]; }
    bool isString() const { return kindTag() & 1; }
    bool isSymbol() const { return kindTag() == 2; }
    bool isBigInt() const { return kindTag() == 4; }
    bool isObject() const { return kindTag() && !(kindTag() & 7); }

    // The number of type tests above.
    static constexpr unsigned typeTestCount = 66;
};

} // namespace Kestrone
