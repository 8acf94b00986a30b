// Array objects. An array starts in fast mode: its elements sit in one
// collected vector indexed directly (holes are empty values, and so is every
// index past the vector's end below the length) and "length" is a field.
// Anything the vector cannot express — an accessor or a
// non-default attribute on an element, or an index far past the end — moves
// the elements into ordinary properties once (slow mode), and the array never
// goes back. "length" stays a field in both modes: it is always above the
// largest index, growing with every index stored and deleting the elements
// at or above a smaller length that is assigned.
//
// A vector that holds no collected value (numbers, booleans, null,
// undefined, holes) is allocated pointer-free, so the collector marks it
// without reading it; the first store of a string, symbol, big integer or
// object copies the elements into an ordinary vector that is scanned.
//
// A short array literal keeps its vector inside the array's own block, right
// after the array's fields: one block instead of two. The collector's
// marking procedure for objects knows such vectors (see ObjectMarking) and
// reads them only when they may hold collected values; a store of one
// into a pointer-free vector there only clears the flag.
#pragma once

#include "runtime/Object.h"

#include <cstdint>

namespace Kestrone {

class ArrayObject : public Object {
public:
    // A store this far past the end of the fast elements (or past this size)
    // switches to slow mode instead of growing the vector.
    static constexpr uint32_t maximumFastGap = 1024;
    static constexpr uint32_t maximumFastLength = 1u << 26;

    // An empty array with room reserved for `length` elements (array
    // literals know their size); "length" is 0 until elements are defined.
    // Its prototype is the realm's Array.prototype (Array is installed
    // first when needed).
    ArrayObject(ExecutionState& state, uint64_t reservedLength = 0);
    // The same with a given prototype (null for none).
    ArrayObject(ExecutionState& state, Object* prototype, uint64_t reservedLength);
    // An array of `length` holes with the realm's Array.prototype or a given
    // one: RangeError "Invalid array length" above 2^32 - 1.
    static ArrayObject* createWithLength(ExecutionState& state, uint64_t length, Object* prototype = nullptr);
    // An array literal's array: empty, with room reserved for `length`
    // elements, inside its own block when there are at most
    // maximumInlineLength of them.
    static constexpr uint32_t maximumInlineLength = 32;
    static ArrayObject* createForLiteral(ExecutionState& state, uint64_t length);
    // An array with room for exactly `length` elements (1 to
    // maximumInlineLength) and, after them in the same block, for
    // `valueCount` property values: values() points there, for
    // adoptLiteralProperties to give them their structure (a RegExp match's
    // index, input and groups). The elements are read by the marking from
    // the start, so that the values after them are read too.
    static ArrayObject* createWithValuesInBlock(ExecutionState& state, uint32_t length, size_t valueCount);
    // Whether the property values sit in the array's own block (see above).
    bool hasValuesInBlock() const;

    // An array literal's elements [firstIndex, firstIndex + count): empty
    // values are holes (the length still covers them).
    void defineLiteralElements(ExecutionState& state, uint32_t firstIndex, size_t count, const Value* values);
    // The same, each value given by `valueAt(offset)`, when they all go into
    // the vector (a literal reserves room for its elements): a pointer-free
    // vector becomes scanned once if any is collected, then each is one
    // store. False, with nothing stored, for an array in slow mode or a
    // vector without room: defineLiteralElements takes them then.
    template <typename ValueAt>
    __attribute__((always_inline)) bool tryDefineLiteralElementsInVector(uint32_t firstIndex, size_t count, ValueAt valueAt)
    {
        if (m_isSlow || firstIndex + count > m_fastCapacity)
            return false;
        if (m_valuesPointerFree) {
            bool collected = false;
            for (size_t offset = 0; offset < count; offset++)
                collected |= valueAt(offset).isPointerValue();
            if (collected)
                makeVectorScanned();
        }
        Value* slots = m_fastValues + firstIndex;
        for (size_t offset = 0; offset < count; offset++) {
            Value value = valueAt(offset);
            if (!value.isEmpty())
                slots[offset] = value;
        }
        if (count && firstIndex + count > m_length)
            m_length = firstIndex + static_cast<uint32_t>(count);
        return true;
    }

    bool isFastMode() const { return !m_isSlow; }
    // Whether the element vector is allocated pointer-free (see above).
    bool hasPointerFreeElements() const { return m_valuesPointerFree; }
    uint32_t length() const { return m_length; }
    // The element of a fast-mode array when its slot is filled; the empty
    // value for a hole, an index at or past the length or the vector, or an
    // array in slow mode. Always within the current storage.
    // One bound test: a slow-mode array has no vector (capacity 0), and a
    // slot at or past the length is always a hole (see m_fastValues).
    Value fastElementAt(uint64_t index) const
    {
        if (index >= m_fastCapacity)
            return Value(Value::EmptyValue);
        return m_fastValues[index];
    }
    // Overwrites a filled slot of a fast-mode array (an own writable data
    // element, so no setter or prototype is involved); false for a hole, an
    // index at or past the length, an array in slow mode, or a collected
    // value bound for a pointer-free vector (the general store moves it).
    bool trySetFastElement(uint64_t index, const Value& value)
    {
        if (index >= m_fastCapacity || m_fastValues[index].isEmpty())
            return false;
        if (m_valuesPointerFree && value.isPointerValue())
            return false;
        m_fastValues[index] = value;
        return true;
    }
    // The store one past the end (`list[list.length] = value`, `a[n++] = v`,
    // push) of the common array, checked inline for the fast paths: an
    // array without rare data (a writable length, extensible, never a
    // prototype) whose prototype is an empty fast-mode array with no index
    // keys (Array.prototype) and then `objectPrototype`, the realm's
    // Object.prototype, with none either and no prototype of its own. The
    // value is appended as tryStoreFast appends it when the vector has room
    // and takes it as it is (no allocation, so nothing here can throw);
    // false, with nothing changed, for any other case, which the general
    // store takes (it grows the vector). The caller has checked the class
    // (isArrayObject).
    bool tryAppendInPlace(const Object* objectPrototype, uint32_t index, const Value& value)
    {
        // Slow mode has capacity 0, so the room test excludes it.
        if (index != m_length || index >= m_fastCapacity || (m_valuesPointerFree && value.isPointerValue())
            || hasRareData())
            return false;
        auto* prototype = static_cast<const Object*>(m_prototypeOrRareData);
        if (!prototype || !isArrayObject(prototype))
            return false;
        auto* arrayPrototype = static_cast<const ArrayObject*>(prototype);
        if (arrayPrototype->m_isSlow || arrayPrototype->m_length || arrayPrototype->structure()->hasIndexLikeKey()
            || arrayPrototype->rawPrototype() != objectPrototype || !objectPrototype
            || objectPrototype->structure()->hasIndexLikeKey() || objectPrototype->rawPrototype())
            return false;
        m_fastValues[index] = value;
        m_length = index + 1;
        return true;
    }
    // Whether no prototype of `object` has a say in a store of an index on
    // it: every prototype is an ordinary object (a plain one, one used as a
    // prototype, or the realm's Object.prototype) without index keys, or an
    // array in fast mode with no elements, so no setter, read-only element
    // or exotic store is met on the way and [[Set]] defines the index on
    // `object` itself.
    static bool prototypesLeaveIndexStoresAlone(ExecutionState& state, const Object* object);
    // Stores `value` as a new element at the length of a fast-mode array
    // and grows the length by one, as an ordinary store there would, when
    // nothing else can take part: the array is extensible with a writable
    // length and every prototype is an ordinary object (or an array in fast
    // mode) without index keys, so no setter, read-only element or exotic
    // store is met on the way. False, with nothing changed, otherwise.
    bool tryAppendFast(ExecutionState& state, const Value& value);
    // The same for a store at any index the vector can take (a hole below
    // the length, or a short way past it); the length grows past the index.
    bool tryStoreFast(ExecutionState& state, uint64_t index, const Value& value);
    // CreateDataProperty of an element (writable, enumerable, configurable
    // data, as every element of a fast-mode array is) straight into the
    // vector: a definition meets no prototype, so only the array's own
    // conditions count (extensible, a writable length, not a prototype).
    // False, with nothing changed, otherwise.
    bool tryDefineFast(ExecutionState& state, uint64_t index, const Value& value);
    // pop's read, deletion and shrink of the length by one in one step, when
    // the last slot of a fast-mode array is filled (an own data element, so
    // no prototype is read) and the array's own conditions of tryDefineFast
    // hold (a writable length): `element` is the value taken. False, with
    // nothing changed, otherwise.
    bool tryPopFast(ExecutionState& state, Value& element);
    // concat's and slice's copy of `count` elements of `source` from index
    // `from` on (a fast-mode array whose slots there are all filled, so that
    // each read is the own data element) to the indices from `at` on, in one
    // step, as the stores one by one would make them when nothing else can
    // take part (the conditions of tryAppendFast). False, with nothing
    // changed, otherwise.
    bool tryAppendFastElementsOf(
        ExecutionState& state, const ArrayObject* source, uint64_t at, uint64_t count, uint64_t from = 0);
    // splice's moves, deletions, insertions and new length in one step on
    // a fast-mode array of length `length`: the `removed` elements from
    // `start` give way to `inserted` values and the later elements shift,
    // as the ordinary element stores and deletions would do when nothing
    // else can take part (the conditions of tryAppendFast). False, with
    // nothing changed, otherwise.
    bool trySpliceFast(ExecutionState& state, uint64_t length, uint64_t start, uint64_t removed, size_t inserted,
        const Value* values);
    // The array index a keyed access's key value denotes without converting
    // it: an int32 or an integral double in [0, 2^32 - 2]; -1 otherwise
    // (strings and the rest take the ordinary key conversion).
    static int64_t indexOfKeyValue(const Value& key)
    {
        if (key.isInt32())
            return key.asInt32();
        if (!key.isDouble())
            return -1;
        double number = key.asDouble();
        if (!(number >= 0 && number < 4294967295.0))
            return -1;
        uint32_t index = static_cast<uint32_t>(number);
        return static_cast<double>(index) == number ? index : -1;
    }
    // The first filled slot in [from, end) of a fast-mode array, or `end`.
    uint64_t nextFilledIndex(uint64_t from, uint64_t end) const;
    // The last filled slot below `below` of a fast-mode array, or -1.
    int64_t previousFilledIndex(int64_t below) const;
    // A script value as a length: RangeError "Invalid array length" unless
    // it is an integer in [0, 2^32 - 1].
    static uint32_t lengthFromValue(ExecutionState& state, const Value& value);
    // Sets the length from a script value. False when a non-configurable
    // element stopped the shrinking (the length then ends just above it).
    bool setLengthFromValue(ExecutionState& state, const Value& value);

    ObjectGetResult getOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    bool deleteOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    bool hasOwnProperty(ExecutionState& state, const ObjectPropertyName& name) override;
    // The indices in ascending order, "length", then the other keys in the
    // order the object keeps them.
    ValueVector ownPropertyKeys(ExecutionState& state) override;
    ObjectGetResult get(ExecutionState& state, const ObjectPropertyName& name, const Value& receiver) override;
    bool set(ExecutionState& state, const ObjectPropertyName& name, const Value& value, const Value& receiver) override;
    using Object::get;
    using Object::set;
    bool isInlineCacheable() override { return false; }
    // Fast mode sorts a copy of the element vector and writes it back
    // directly; slow mode takes the generic operations.
    void sort(ExecutionState& state, uint64_t length, const SortLessThan& lessThan) override;
    void toSorted(ExecutionState& state, Object* result, uint64_t length, const SortLessThan& lessThan) override;
    // Whether a hole may read an element of a prototype (some prototype
    // object of the VM has had an indexed property defined).
    bool holesMayInherit(ExecutionState& state) const;
    // Whether a read of the element at `index` gives undefined without
    // running anything: a fast-mode array without that element whose
    // prototypes are its realm's Array.prototype and Object.prototype, while
    // no prototype has had an indexed property.
    bool readsNothingAt(ExecutionState& state, uint32_t index) const;

    // Whether the object is an array (its virtual table is this class's).
    // Inline: keyed accesses ask it for every element read and write.
    // Takes any collected value (strings and symbols answer false), so that
    // a fast path may ask before knowing the value is an object.
    static bool isArrayObject(const PointerValue* value)
    {
        return *reinterpret_cast<const void* const*>(value) == s_classTag;
    }

protected:
    // Moves the elements into ordinary properties for good.
    void convertToSlowMode(ExecutionState& state);

private:
    // Used only to read the class tag.
    explicit ArrayObject(ClassTagOnlyTag tag)
        : Object(tag)
        , m_fastCapacity(0)
        , m_valuesPointerFree(0)
        , m_isSlow(0)
    {
    }

    enum InlineElementsTag { InlineElements };
    // The array of createForLiteral in a block with room for `capacity`
    // elements after the fields.
    ArrayObject(ExecutionState& state, InlineElementsTag, uint32_t capacity);
    Value* inlineElements() const { return reinterpret_cast<Value*>(const_cast<ArrayObject*>(this) + 1); }
    bool hasInlineElements() const { return m_fastValues == inlineElements(); }
    // Clears the vector inside the block once the elements live elsewhere:
    // the marking reads the whole block, and stale values there would keep
    // what they refer to alive.
    void clearInlineElements(uint32_t capacity);

    // This class's virtual table, read from a probe when the library loads.
    static const void* const s_classTag;
    static const void* readClassTag();

    bool isLengthName(ExecutionState& state, const ObjectPropertyName& name) const;
    // Whether element stores and deletions, even past the length, meet
    // nothing but the vector (see tryAppendFast).
    bool elementStoresStayInVector(ExecutionState& state);
    // The array's own part of that: fast mode, extensible, a writable
    // length, not a prototype (what a definition of an element checks).
    bool ownStoresStayInVector(ExecutionState& state);
    // The store of tryStoreFast and tryDefineFast once their conditions hold.
    bool storeInVector(uint64_t index, const Value& value);
    bool isLengthWritable() const { return !hasRareData() || rareData()->hasFlag(ObjectRareData::IsArrayLengthWritable); }
    // Whether index can be stored in the vector (growing it if needed).
    // `incoming` is the value about to be stored: a first vector is made
    // pointer-free unless it is a collected value.
    bool reserveFast(uint32_t index, const Value& incoming);
    // Replaces the vector by one of `capacity` slots (more than it has). A
    // first vector is pointer-free when `pointerFree` is set; a larger one
    // keeps the kind of the one it replaces.
    void growFast(size_t capacity, bool pointerFree);
    // Stores into a slot within the vector, first moving a pointer-free
    // vector to a scanned one when the value is collected.
    void storeFast(uint32_t index, const Value& value)
    {
        if (m_valuesPointerFree && value.isPointerValue())
            makeVectorScanned();
        m_fastValues[index] = value;
    }
    void makeVectorScanned();
    // Gives a replaced vector back to the collector (not one inside the
    // array's own block).
    static void releaseVector(Value* vector, bool wasInline);
    bool setLength(ExecutionState& state, uint32_t newLength);

    // Fast mode's elements: every slot at or past the length is a hole (a
    // shrinking length clears the slots it drops, a new vector comes
    // cleared), so that a read needs only the capacity as its bound. Slow
    // mode has no vector and capacity 0.
    Value* m_fastValues = nullptr;
    // The capacity (at most twice maximumFastLength) shares its word with
    // the vector's kind and the mode, so that an array is six words, not
    // seven: a collector block of 48 bytes instead of 64.
    uint32_t m_fastCapacity : 30;
    uint32_t m_valuesPointerFree : 1;
    uint32_t m_isSlow : 1;
    uint32_t m_length = 0;
};

static_assert(sizeof(ArrayObject) == 48, "an array is six words");

} // namespace Kestrone
