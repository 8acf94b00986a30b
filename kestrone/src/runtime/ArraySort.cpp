// The comparator and the sort operations of objects: the generic forms over
// any object's own operations and the fast-array overrides that sort a copy
// of the element vector.
#include "runtime/ArraySort.h"
#include "runtime/Context.h"
#include "runtime/VMInstance.h"

#include "kestrone/GCAllocator.h"
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/String.h"

#include <vector>

namespace Kestrone {

bool SortLessThan::compare(const Value& x, const Value& y) const
{
    ExecutionState& state = *m_state;
    if (m_useDefault) {
        ExecutionBudget::spend();
        String* left = x.toString(state);
        String* right = y.toString(state);
        return stringCompare(left, right) < 0;
    }
    Value arguments[2] = { x, y };
    Value result = Object::call(state, *m_comparison, Value(), 2, arguments);
    if (result.isNumber())
        return result.asNumber() < 0;
    if (result.isUndefinedOrNull() || result.isBoolean())
        return false;
    return result.toNumber(state) < 0;
}

namespace {

template<typename T>
using CollectedVector = std::vector<T, GCAllocator<T>>;

struct KeyedValue {
    Value key;
    Value value;
};

// Room for `count` values while a sort runs: the room's own array for a
// short list (it lives on the stack, which the collector scans), else a
// collected block. Most sorts in libraries are of a few values (jQuery
// sorts the namespaces of every event type it binds, nearly always one),
// and three blocks made and freed for those cost more than the sort.
template<typename T>
class SortRoom {
public:
    explicit SortRoom(size_t count)
    {
        if (count > inlineCount) {
            m_collected.resize(count);
            m_data = m_collected.data();
        }
    }
    SortRoom(const SortRoom&) = delete;
    SortRoom& operator=(const SortRoom&) = delete;

    T* data() { return m_data; }
    T& operator[](size_t index) { return m_data[index]; }

private:
    static constexpr size_t inlineCount = 8;
    T m_inline[inlineCount];
    CollectedVector<T> m_collected;
    T* m_data = m_inline;
};

// Values whose string form no script code can observe being made.
bool hasSilentStringForm(const Value& value)
{
    return value.isNumber() || value.isString() || value.isBoolean() || value.isNull();
}

// Sorts values[0, count): the ordered values first, then every undefined,
// then every hole (the comparator's order; the comparison function sees
// neither). In the default order, values that are all numbers, strings,
// booleans or null are converted to strings once instead of at every
// comparison: nothing observes the difference.
void sortValues(const SortLessThan& lessThan, Value* values, size_t count)
{
    size_t ordered = 0, undefinedCount = 0;
    bool silent = true;
    for (size_t index = 0; index < count; index++) {
        Value value = values[index];
        if (value.isEmpty())
            continue;
        if (value.isUndefined()) {
            undefinedCount++;
            continue;
        }
        silent = silent && hasSilentStringForm(value);
        values[ordered++] = value;
    }
    for (size_t index = ordered; index < count; index++)
        values[index] = index < ordered + undefinedCount ? Value() : Value(Value::EmptyValue);

    ExecutionState& state = lessThan.state();
    if (lessThan.usesDefaultOrder() && silent) {
        ExecutionBudget::spend(ordered);
        // One value is in order already, and its string form is unobservable.
        if (ordered < 2)
            return;
        SortRoom<KeyedValue> keyed(ordered);
        for (size_t index = 0; index < ordered; index++)
            keyed[index] = { values[index].isString() ? values[index] : Value(values[index].toString(state)), values[index] };
        SortRoom<KeyedValue> auxiliary(ordered);
        mergeSort(keyed.data(), ordered, auxiliary.data(), [](const KeyedValue& x, const KeyedValue& y) {
            return stringCompare(x.key.asString(), y.key.asString()) < 0;
        });
        for (size_t index = 0; index < ordered; index++)
            values[index] = keyed[index].value;
        return;
    }
    // The comparison function is never asked about fewer than two values.
    if (ordered < 2)
        return;
    SortRoom<Value> auxiliary(ordered);
    mergeSort(values, ordered, auxiliary.data(), lessThan);
}

} // namespace

void Object::sort(ExecutionState& state, uint64_t length, const SortLessThan& lessThan)
{
    CollectedVector<Value> values;
    values.reserve(64);
    ArrayLike::ElementWalk walk(this);
    walk.forward(state, 0, length, [&](uint64_t, const Value& value) {
        values.push_back(value);
        return true;
    });
    sortValues(lessThan, values.data(), values.size());
    uint64_t count = values.size();
    for (uint64_t index = 0; index < count; index++)
        ArrayLike::setElementOrThrow(state, this, index, values[index]);
    for (uint64_t index = count; index < length; index = walk.nextForward(state, index, length)) {
        ExecutionBudget::spend();
        if (hasOwnProperty(state, ObjectPropertyName::fromKeyValue(state, ArrayLike::indexValue(index))))
            ArrayLike::deleteElementOrThrow(state, this, index);
    }
}

void Object::toSorted(ExecutionState& state, Object* result, uint64_t length, const SortLessThan& lessThan)
{
    // Grown as the reads go (each spends a step), so that a huge length ends
    // with the budget rather than with one huge allocation.
    CollectedVector<Value> values;
    values.reserve(length < 64 ? length : 64);
    ArrayLike::ElementWalk walk(this);
    for (uint64_t index = 0; index < length; index++)
        values.push_back(walk.get(state, index));
    sortValues(lessThan, values.data(), length);
    for (uint64_t index = 0; index < length; index++)
        ArrayLike::setElementOrThrow(state, result, index, values[index]);
}

bool ArrayObject::holesMayInherit(ExecutionState& state) const
{
    return state.context()->vmInstance()->didSomePrototypeObjectDefineIndexedProperty();
}

void ArrayObject::sort(ExecutionState& state, uint64_t length, const SortLessThan& lessThan)
{
    if (!length)
        return;
    // Past the vector there are only holes: the generic form skips them.
    // Holes read through the prototype chain once a prototype has an
    // element: the generic form does that too.
    if (m_isSlow || length > m_length || length > m_fastCapacity || holesMayInherit(state)) {
        Object::sort(state, length, lessThan);
        return;
    }
    ExecutionBudget::spend(length);
    SortRoom<Value> values(length);
    for (uint64_t index = 0; index < length; index++)
        values[index] = m_fastValues[index];
    sortValues(lessThan, values.data(), length);
    // The comparison function may have changed the array meanwhile.
    if (m_length != length)
        setLength(state, static_cast<uint32_t>(length));
    if (!m_isSlow && m_fastCapacity >= length && m_length == length) {
        for (uint64_t index = 0; index < length; index++)
            storeFast(static_cast<uint32_t>(index), values[index]);
        return;
    }
    for (uint64_t index = 0; index < length; index++) {
        if (values[index].isEmpty()) {
            if (hasOwnProperty(state, ObjectPropertyName::fromKeyValue(state, ArrayLike::indexValue(index))))
                ArrayLike::deleteElementOrThrow(state, this, index);
        } else {
            ArrayLike::setElementOrThrow(state, this, index, values[index]);
        }
    }
}

void ArrayObject::toSorted(ExecutionState& state, Object* result, uint64_t length, const SortLessThan& lessThan)
{
    if (m_isSlow || length > m_length || length > m_fastCapacity || holesMayInherit(state)) {
        Object::toSorted(state, result, length, lessThan);
        return;
    }
    ExecutionBudget::spend(length);
    SortRoom<Value> values(length);
    for (uint64_t index = 0; index < length; index++) {
        Value element = m_fastValues[index];
        values[index] = element.isEmpty() ? Value() : element;
    }
    sortValues(lessThan, values.data(), length);
    for (uint64_t index = 0; index < length; index++)
        ArrayLike::setElementOrThrow(state, result, index, values[index]);
}

} // namespace Kestrone
