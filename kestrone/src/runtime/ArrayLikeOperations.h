// The operations that walk array-likes: any object with a "length", arrays
// in either mode, string wrappers, and (through their internal methods)
// exotic objects such as proxies. Lengths and indices are unsigned 64-bit
// counts up to 2^53 - 1; nothing here narrows them to 32 bits.
//
// The element walk is written once here: `readElement` is the presence test
// and the value read of one index (one lookup for both), and
// `nextIndexForward` / `nextIndexBackward` jump over runs of absent indices.
// A fast-mode array answers a filled slot straight from its vector; holes,
// slow arrays and every other object take the ordinary lookup along the
// prototype chain. Every read re-checks the array's current length and
// vector, so a callback that shrinks or reshapes the array between two reads
// never makes a walk read past the storage.
//
// Every element read, store and delete spends a step of the embedder's
// execution budget (ExecutionBudget.h), so that a builtin's walk over a huge
// length ends with the script like a loop in script code.
#pragma once

#include "kestrone/GCAllocator.h"
#include "kestrone/Value.h"

#include <cstdint>
#include <vector>

namespace Kestrone {

class ArrayObject;
class ExecutionState;
class Object;
class ObjectPropertyName;

namespace ArrayLike {

// 2^53 - 1, the largest length of an array-like.
constexpr uint64_t maximumLength = 9007199254740991ull;

// The index as a key value: an int32 below 2^31, else a double.
inline Value indexValue(uint64_t index)
{
    return index <= INT32_MAX ? Value(static_cast<int32_t>(index)) : Value(static_cast<double>(index));
}

// LengthOfArrayLike: an array's own length, else ToLength of "length".
uint64_t length(ExecutionState& state, Object* object);
// ToLength of a value.
uint64_t toLength(ExecutionState& state, const Value& value);
// ToIntegerOrInfinity (NaN and both zeros give 0).
double toIntegerOrInfinity(ExecutionState& state, const Value& value);
// A relative index or bound resolved against a length: negative values count
// from the end, the result clamped to [0, length].
uint64_t resolveRelative(double relative, uint64_t length);

// IsArray: arrays, and proxies whose target is one (TypeError "Proxy: Proxy
// handler should not null." for a revoked proxy on the way).
bool isArray(ExecutionState& state, const Value& value);

// CreateListFromArrayLike: TypeError "<object>.<function>: first argument is
// not an object" for a non-object; with `keysOnly` an element that is neither
// a string nor a symbol raises TypeError "object: Type(next) is not an
// element of elementTypes". Reads "length" and the elements through the
// object's own operations (proxy traps included), a budget step each.
std::vector<Value, GCAllocator<Value>> listFromArrayLike(
    ExecutionState& state, const Value& value, bool keysOnly, const char* objectName, const char* functionName);

// The element walk over one object: the presence test and value read of an
// index in one lookup, and the jumps over absent indices. A fast-mode array
// answers filled slots from its vector (checked against its current length
// and storage on every read); everything else takes the object's own
// operations.
class ElementWalk {
public:
    explicit ElementWalk(Object* object);

    Object* object() const { return m_object; }
    // HasProperty then Get: false when the index is absent on the object and
    // its prototype chain, else true with the value (getters run with the
    // object as receiver).
    bool read(ExecutionState& state, uint64_t index, Value& value);
    // Get: holes read through the prototype chain.
    Value get(ExecutionState& state, uint64_t index);
    // The next index above `index` that may exist on the object or its
    // prototype chain, or `end` when there is none below it. Never passes an
    // existing index; an object it cannot enumerate (a proxy) makes it step
    // by one, so that object sees a presence test for every index.
    uint64_t nextForward(ExecutionState& state, uint64_t index, uint64_t end);
    // The same downwards: the largest index below `index` that may exist, or -1.
    int64_t nextBackward(ExecutionState& state, int64_t index);
    // Makes nextForward collect the index keys of the objects it has to
    // enumerate once, on its first need, and answer later calls from that
    // sorted list (fast arrays are still asked live). For walks that store
    // nothing themselves (join): a key that a getter adds later is missed.
    void collectKeysOnce() { m_collectKeysOnce = true; }

    // Calls visit(index, value) for every present index in [from, end),
    // ascending, jumping over absent runs; visit answers false to stop.
    // Answers whether the walk ran to the end.
    template <typename Visit>
    bool forward(ExecutionState& state, uint64_t from, uint64_t end, Visit visit)
    {
        uint64_t index = from;
        while (index < end) {
            Value value;
            if (read(state, index, value)) {
                if (!visit(index, value))
                    return false;
                index++;
            } else {
                index = nextForward(state, index, end);
            }
        }
        return true;
    }
    // The same from `from` down to 0.
    template <typename Visit>
    bool backward(ExecutionState& state, int64_t from, Visit visit)
    {
        int64_t index = from;
        while (index >= 0) {
            Value value;
            if (read(state, static_cast<uint64_t>(index), value)) {
                if (!visit(static_cast<uint64_t>(index), value))
                    return false;
                index--;
            } else {
                index = nextBackward(state, index);
            }
        }
        return true;
    }

private:
    void collectKeys(ExecutionState& state, Object* object);

    Object* m_object;
    ArrayObject* m_array;
    bool m_collectKeysOnce = false;
    bool m_keysCollected = false;
    std::vector<uint64_t> m_collectedKeys;
};

// Stores that report refusal with the standard texts: the element store
// (TypeError "Cannot redefine non-configurable property '%s'"), the throwing
// store (TypeError "Cannot modify non-writable property '%s'"), the delete
// (the redefinition text) and CreateDataPropertyOrThrow.
void setElementOrThrow(ExecutionState& state, Object* object, uint64_t index, const Value& value);
void setThrowing(ExecutionState& state, Object* object, uint64_t index, const Value& value);
void deleteElementOrThrow(ExecutionState& state, Object* object, uint64_t index);
void createDataPropertyOrThrow(ExecutionState& state, Object* object, uint64_t index, const Value& value);
// Set(object, "length", length, true).
void setLength(ExecutionState& state, Object* object, uint64_t length);

} // namespace ArrayLike
} // namespace Kestrone
