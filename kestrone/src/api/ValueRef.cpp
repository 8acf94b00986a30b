/*
 * Encodes JavaScript values as ValueRef handles, and tests, reads and converts them. A handle is a
 * word, not always an address: integers of 31 bits are stored in the word itself as odd numbers,
 * other numbers live in a NumberBox, and pointers and immediates keep the word that Value uses.
 * toValueRef and the create methods encode; toValue decodes before the engine's own operations are
 * used. Type tests work on the word first and touch memory when it can be a heap value. The rest
 * calls functions with decoded arguments and keeps vectors of handles.
 */
#include "api/HandleConversion.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/ArrayObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/PromiseObject.h"
#include "runtime/GCVector.h"
#include "runtime/Object.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"

#include <cmath>
#include <cstddef>
#include <gc.h>

namespace Kestrone {

namespace {

// The range is -1073741824 to 1073741823. Numbers outside it are boxed, even those that fit an
// int32.
constexpr int64_t smallMinimum = -(int64_t(1) << 30);
constexpr int64_t smallMaximum = (int64_t(1) << 30) - 1;

ValueRef* fromWord(uint64_t word)
{
    return valueRefFromWord(word);
}

ValueRef* smallInteger(int64_t value)
{
    // 5 becomes 11 and -1 stays -1, with its bits all set. The low bit is set in each case, which
    // keeps these words apart from aligned pointers. The arithmetic is done in 64 bits, so
    // doubling cannot overflow.
    return fromWord(static_cast<uint64_t>(value * 2 + 1));
}

ValueRef* boxed(const Value& number)
{
    return fromWord(reinterpret_cast<uint64_t>(NumberBox::create(number)));
}

// The heap value behind a plain word, or null for numbers and immediates
// (small integers are the odd words).
PointerValue* heapValueOf(ValueRef* value)
{
    uint64_t word = wordOf(value);
    // Each test removes words that must not be dereferenced: odd small integers, words with
    // non-pointer bits, the low immediates including null, and number boxes. Boxes are real
    // addresses but not PointerValues, so leaving out the last test would misread them.
    if ((word & 1) || (word & Value::notPointerMask) || word <= 14 || isNumberBoxWord(word))
        return nullptr;
    return reinterpret_cast<PointerValue*>(word);
}

} // namespace

ValueRef* toValueRef(const Value& value)
{
    uint64_t word = value.word();
    // Pointers and immediates look the same in both encodings and pass through unchanged.
    if (!(word & Value::notPointerMask))
        return fromWord(word);
    if (value.isInt32()) {
        int32_t integer = value.asInt32();
        if (integer >= smallMinimum && integer <= smallMaximum)
            return smallInteger(integer);
        return boxed(value);
    }
    if (!value.isNumber())
        return fromWord(word);
    double number = value.asDouble();
    // Whole doubles in the small range become small integers, so 3.0 gets the same word as the
    // integer 3, which is 7. 3.5 fails the truncation test, NaN fails the comparisons, and -0 is
    // kept out because an integer would lose its sign.
    if (number >= smallMinimum && number <= smallMaximum && std::trunc(number) == number
        && !(number == 0 && std::signbit(number)))
        return smallInteger(static_cast<int64_t>(number));
    return boxed(value);
}

ValueRef* ValueRef::createBoolean(bool value)
{
    return fromWord(value ? Value::valueTrue : Value::valueFalse);
}

ValueRef* ValueRef::createNull()
{
    return fromWord(Value::valueNull);
}

ValueRef* ValueRef::createUndefined()
{
    return fromWord(Value::valueUndefined);
}

ValueRef* ValueRef::createInt32(int32_t value)
{
    if (value >= smallMinimum && value <= smallMaximum)
        return smallInteger(value);
    return boxed(Value(value));
}

ValueRef* ValueRef::createUint32(uint32_t value)
{
    // 3000000000 is above INT32_MAX, so it is boxed as a double; a cast to int32_t would make it
    // negative.
    if (value <= INT32_MAX)
        return createInt32(static_cast<int32_t>(value));
    return boxed(Value::fromDoubleUnnarrowed(value));
}

ValueRef* ValueRef::createInt64(int64_t value)
{
    if (value >= INT32_MIN && value <= INT32_MAX)
        return createInt32(static_cast<int32_t>(value));
    // A double is exact for integers only up to 2^53, so larger ones may be rounded:
    // 9007199254740993 is stored as 9007199254740992.
    return boxed(Value::fromDoubleUnnarrowed(static_cast<double>(value)));
}

ValueRef* ValueRef::createUint64(uint64_t value)
{
    if (value <= INT32_MAX)
        return createInt32(static_cast<int32_t>(value));
    return boxed(Value::fromDoubleUnnarrowed(static_cast<double>(value)));
}

ValueRef* ValueRef::createDouble(double value)
{
    // The range test comes before the cast, which is undefined for doubles that do not fit an
    // int32_t. NaN fails it, and -0 stays a double to keep its sign.
    if (value >= INT32_MIN && value <= INT32_MAX && std::trunc(value) == value && !(value == 0 && std::signbit(value)))
        return createInt32(static_cast<int32_t>(value));
    // Value's double encoding makes the NaNs that would reach the int32
    // range canonical.
    return boxed(Value::fromDoubleUnnarrowed(value));
}

// False and true differ only in the bit of value 4, so setting it lets one comparison cover both.
bool ValueRef::isBoolean() { return (wordOf(this) | 4) == Value::valueTrue; }
bool ValueRef::isTrue() { return wordOf(this) == Value::valueTrue; }
bool ValueRef::isFalse() { return wordOf(this) == Value::valueFalse; }
bool ValueRef::isNull() { return wordOf(this) == Value::valueNull; }
bool ValueRef::isUndefined() { return wordOf(this) == Value::valueUndefined; }
// Undefined is null with the bit of value 4 added; clearing the bit folds the two into one
// comparison.
bool ValueRef::isUndefinedOrNull() { return (wordOf(this) & ~uint64_t(4)) == Value::valueNull; }

bool ValueRef::isNumber()
{
    // An odd word is a small integer, so the common case is settled without decoding.
    return (wordOf(this) & 1) || toValue(this).isNumber();
}

bool ValueRef::isInt32()
{
    return (wordOf(this) & 1) || toValue(this).isInt32();
}

bool ValueRef::isUInt32()
{
    // This asks for a non-negative int32, not the full unsigned range: 3000000000 answers false.
    return isInt32() && asInt32() >= 0;
}

bool ValueRef::isString()
{
    PointerValue* heapValue = heapValueOf(this);
    return heapValue && heapValue->isString();
}

bool ValueRef::isSymbol()
{
    PointerValue* heapValue = heapValueOf(this);
    return heapValue && heapValue->isSymbol();
}

bool ValueRef::isObject()
{
    PointerValue* heapValue = heapValueOf(this);
    return heapValue && heapValue->isObject();
}

void* ValueRef::objectExtraData()
{
    // Every host binding asks this of its receiver. A number box's second
    // word is its tag (6), which no object kind has, so the one read of the
    // kind word tells boxes and other heap values from objects.
    uint64_t word = wordOf(this);
    if ((word & 1) || (word & Value::notPointerMask) || word <= 14)
        return nullptr;
    static_assert(offsetof(NumberBox, kindTag) == sizeof(uintptr_t) && (NumberBox::tag & 7),
        "a number box reads as a heap value of no object kind");
    auto* heapValue = reinterpret_cast<PointerValue*>(word);
    // Null is the answer for a receiver that is not an object, so a binding can test the result
    // without checking the type first.
    return heapValue->isObject() ? static_cast<Object*>(heapValue)->extraData() : nullptr;
}

// Each generated test goes through heapValueOf first, so numbers, booleans, null and undefined
// answer false without being dereferenced.
#define KESTRONE_DEFINE_TYPE_TEST(name)                 \
    bool ValueRef::name()                               \
    {                                                   \
        PointerValue* heapValue = heapValueOf(this);    \
        return heapValue && heapValue->name();          \
    }
KESTRONE_DEFINE_TYPE_TEST(isFunctionObject)
KESTRONE_DEFINE_TYPE_TEST(isStringObject)
KESTRONE_DEFINE_TYPE_TEST(isNumberObject)
KESTRONE_DEFINE_TYPE_TEST(isBooleanObject)
KESTRONE_DEFINE_TYPE_TEST(isDateObject)
KESTRONE_DEFINE_TYPE_TEST(isRegExpObject)
KESTRONE_DEFINE_TYPE_TEST(isErrorObject)
KESTRONE_DEFINE_TYPE_TEST(isGlobalObject)
KESTRONE_DEFINE_TYPE_TEST(isPromiseObject)
KESTRONE_DEFINE_TYPE_TEST(isArrayBufferView)
KESTRONE_DEFINE_TYPE_TEST(isArrayBufferObject)
KESTRONE_DEFINE_TYPE_TEST(isTypedArrayPrototypeObject)
KESTRONE_DEFINE_TYPE_TEST(isMapObject)
KESTRONE_DEFINE_TYPE_TEST(isSetObject)
KESTRONE_DEFINE_TYPE_TEST(isSharedArrayBufferObject)
KESTRONE_DEFINE_TYPE_TEST(isCallable)
#undef KESTRONE_DEFINE_TYPE_TEST

bool ValueRef::isConstructor()
{
    return heapValueOf(this) && toValue(this).isConstructor();
}

bool ValueRef::isArrayObject()
{
    PointerValue* heapValue = heapValueOf(this);
    return heapValue && ArrayObject::isArrayObject(heapValue);
}

// Array.prototype is an array of its own class; of the arrays, only those
// that serve as prototypes answer true.
bool ValueRef::isArrayPrototypeObject()
{
    PointerValue* heapValue = heapValueOf(this);
    return heapValue && ArrayObject::isArrayObject(heapValue)
        && static_cast<ArrayObject*>(heapValue)->isEverSetAsPrototypeObject();
}

// This reads and does not convert: whatever is not the true word gives false, the number 1
// included. toBoolean applies the language's rules.
bool ValueRef::asBoolean() { return isTrue(); }
double ValueRef::asNumber() { return toValue(this).asNumber(); }
int32_t ValueRef::asInt32() { return toValue(this).asInt32(); }
// Check isUInt32() first: -1 would come out as 4294967295.
uint32_t ValueRef::asUInt32() { return static_cast<uint32_t>(toValue(this).asInt32()); }

// The generated casts check nothing, neither that the word is a pointer nor that the object is of
// the named kind. The caller must have made the matching test.
#define KESTRONE_DEFINE_AS(name, Ref, Impl)                                   \
    Ref* ValueRef::name() { return toRef<Ref>(static_cast<Impl*>(toValue(this).asPointerValue())); }
KESTRONE_DEFINE_AS(asObject, ObjectRef, Object)
KESTRONE_DEFINE_AS(asFunctionObject, FunctionObjectRef, Object)
KESTRONE_DEFINE_AS(asString, StringRef, String)
KESTRONE_DEFINE_AS(asArrayBufferObject, ArrayBufferObjectRef, Object)
KESTRONE_DEFINE_AS(asArrayBufferView, ArrayBufferViewRef, Object)
KESTRONE_DEFINE_AS(asBooleanObject, BooleanObjectRef, Object)
KESTRONE_DEFINE_AS(asDateObject, DateObjectRef, Object)
KESTRONE_DEFINE_AS(asGlobalObject, GlobalObjectRef, GlobalObject)
KESTRONE_DEFINE_AS(asMapObject, MapObjectRef, Object)
KESTRONE_DEFINE_AS(asNumberObject, NumberObjectRef, Object)
KESTRONE_DEFINE_AS(asPromiseObject, PromiseObjectRef, PromiseObject)
KESTRONE_DEFINE_AS(asSetObject, SetObjectRef, Object)
KESTRONE_DEFINE_AS(asStringObject, StringObjectRef, Object)
KESTRONE_DEFINE_AS(asUint8ArrayObject, Uint8ArrayObjectRef, Object)
KESTRONE_DEFINE_AS(asUint8ClampedArrayObject, Uint8ClampedArrayObjectRef, Object)
KESTRONE_DEFINE_AS(asFloat32ArrayObject, Float32ArrayObjectRef, Object)
KESTRONE_DEFINE_AS(asFloat64ArrayObject, Float64ArrayObjectRef, Object)
#undef KESTRONE_DEFINE_AS

bool ValueRef::toBoolean(ExecutionStateRef*)
{
    return toValue(this).toBoolean();
}

double ValueRef::toNumber(ExecutionStateRef* state)
{
    return toValue(this).toNumber(toState(state));
}

// Limits a number to a valid length: NaN, negatives and -0 give 0, 3.7 gives 3, and infinity gives
// 2^53 - 1.
static double clampLength(double number)
{
    constexpr double maximum = 9007199254740991.0; // 2^53 - 1
    if (std::isnan(number) || number <= 0)
        return 0;
    if (number >= maximum)
        return maximum;
    return std::trunc(number);
}

double ValueRef::toLength(ExecutionStateRef* state)
{
    return clampLength(toNumber(state));
}

// Converts to an index and returns UINT64_MAX for a number that cannot be one, leaving the caller
// to report it. Undefined counts as 0.
uint64_t ValueRef::toIndex(ExecutionStateRef* state)
{
    if (isUndefined())
        return 0;
    // A small integer that is not negative is already an index and skips the conversion, which for
    // an object could run script.
    if ((wordOf(this) & 1) && asInt32() >= 0)
        return static_cast<uint64_t>(asInt32());
    double number = toNumber(state);
    double integer = std::isnan(number) ? 0 : std::trunc(number);
    double clamped = clampLength(integer);
    // Clamping must leave a valid index unchanged. 2^53 is cut to 2^53 - 1 and so refused, and -1
    // is refused as negative. -0.5 truncates to -0, which equals 0 and is accepted as index 0.
    if (integer < 0 || clamped != integer)
        return UINT64_MAX;
    return static_cast<uint64_t>(clamped);
}

int32_t ValueRef::toInt32(ExecutionStateRef* state)
{
    return toValue(this).toInt32(toState(state));
}

uint32_t ValueRef::toUint32(ExecutionStateRef* state)
{
    return toValue(this).toUint32(toState(state));
}

StringRef* ValueRef::toString(ExecutionStateRef* state)
{
    return toRef<StringRef>(toValue(this).toString(toState(state)));
}

StringRef* ValueRef::toStringNoThrow(ContextRef* context)
{
    return toRef<StringRef>(toValue(this).toStringWithoutException(toImpl(context)));
}

ObjectRef* ValueRef::toObject(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(toValue(this).toObject(toState(state)));
}

uint32_t ValueRef::toArrayIndex(ExecutionStateRef* state)
{
    Value value = toValue(this);
    // A non-negative int32 is its own index; other values, such as strings, are left to the
    // engine.
    if (value.isInt32() && value.asInt32() >= 0)
        return static_cast<uint32_t>(value.asInt32());
    return value.tryToUseAsArrayIndex(toState(state));
}

uint32_t ValueRef::tryToUseAsArrayIndex(ExecutionStateRef* state)
{
    return toArrayIndex(state);
}

// Arguments up to this many bytes are decoded on the machine stack; longer
// lists go to a collected block.
static constexpr size_t stackArgumentBytes = 511;

ValueRef* ValueRef::call(ExecutionStateRef* stateRef, ValueRef* receiver, size_t argc, ValueRef** argv)
{
    ExecutionState& state = toState(stateRef);
    // Numbers and immediates are refused here with a TypeError. A heap value that cannot be called
    // gets past this test and is left to Object::call.
    if (!heapValueOf(this))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false,
            String::emptyString(), "Callee is not a function object");
    // With 8-byte Values, 63 arguments take 504 bytes and stay on the stack, while 64 take 512 and
    // go to the heap. Both places are scanned by the collector, so the decoded arguments stay
    // alive during the call. The alloca block lasts until this method returns.
    bool onStack = argc * sizeof(Value) <= stackArgumentBytes;
    Value* arguments = onStack ? static_cast<Value*>(alloca(argc * sizeof(Value)))
                               : static_cast<Value*>(GC_MALLOC(argc * sizeof(Value)));
    KESTRONE_RELEASE_ASSERT(arguments || !argc);
    // Handles cannot be passed on as they are, since small integers and boxes are encoded
    // differently in a Value.
    for (size_t i = 0; i < argc; i++)
        arguments[i] = toValue(argv[i]);
    Value result = Object::call(state, toValue(this), toValue(receiver), argc, arguments);
    return toValueRef(result);
}

ValueVectorRef* ValueVectorRef::create(size_t size)
{
    auto* record = static_cast<ValueVectorRecord*>(GC_MALLOC(sizeof(ValueVectorRecord)));
    KESTRONE_RELEASE_ASSERT(record);
    // A quarter is added as spare room and the fraction dropped: size 10 gives capacity 12, size 3
    // gives 3. The test below keeps capacity from falling under size.
    size_t capacity = static_cast<size_t>(static_cast<float>(size) * 1.25f);
    if (capacity < size)
        capacity = size;
    record->data = capacity ? static_cast<ValueRef**>(GC_MALLOC(capacity * sizeof(ValueRef*))) : nullptr;
    KESTRONE_RELEASE_ASSERT(record->data || !capacity);
    // The block arrives zeroed, and a zero word is not undefined, so the slots in use are filled.
    // Spare slots beyond size stay zero.
    for (size_t i = 0; i < size; i++)
        record->data[i] = ValueRef::createUndefined();
    record->size = size;
    record->capacity = capacity;
    return toRef<ValueVectorRef>(record);
}

size_t ValueVectorRef::size()
{
    return toImpl(this)->size;
}

ValueRef* ValueVectorRef::at(size_t index)
{
    // The index is not checked and must be below size().
    return toImpl(this)->data[index];
}

void ValueVectorRef::set(size_t index, ValueRef* value)
{
    // Replaces an existing slot and never grows the vector; index must be below size() here too.
    toImpl(this)->data[index] = value;
}

} // namespace Kestrone
