// Values as the embedder sees them. A ValueRef* is one word: a small integer
// v (-2^30 <= v < 2^30) as 2v + 1, any other number as the address of a
// two-word number box, and everything else as the engine's value word (a heap
// value's address, or false 2, true 6, null 10, undefined 14; 0 is the empty
// value, which results use for "no error"). The other handle types are the
// engine objects' addresses, which only the engine converts; object, string
// and symbol handles are values too (their address is their value word).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ArrayBufferObjectRef;
class ArrayBufferViewRef;
class ArrayObjectRef;
class AtomicStringRef;
class BackingStoreRef;
class BigInt64ArrayObjectRef;
class BigUint64ArrayObjectRef;
class BooleanObjectRef;
class ContextRef;
class DateObjectRef;
class ErrorObjectRef;
class ExecutionStateRef;
class ExposableObjectRef;
class Float32ArrayObjectRef;
class Float64ArrayObjectRef;
class FunctionObjectRef;
class GenericIteratorObjectRef;
class GlobalObjectProxyObjectRef;
class GlobalObjectRef;
class Int16ArrayObjectRef;
class Int32ArrayObjectRef;
class Int8ArrayObjectRef;
class MapObjectRef;
class NumberObjectRef;
class ObjectRef;
class PromiseObjectRef;
class ScriptParserRef;
class ScriptRef;
class SetObjectRef;
class StringObjectRef;
class StringRef;
class SymbolRef;
class TypedArrayObjectRef;
class Uint16ArrayObjectRef;
class Uint32ArrayObjectRef;
class Uint8ArrayObjectRef;
class Uint8ClampedArrayObjectRef;
class VMInstanceRef;

// The element kind of a typed array.
enum class TypedArrayKind : uint8_t {
    Int8 = 0,
    Int16 = 1,
    Int32 = 2,
    Uint8 = 3,
    Uint16 = 4,
    Uint32 = 5,
    Uint8Clamped = 6,
    Float32 = 7,
    Float64 = 8,
    BigInt64 = 9,
    BigUint64 = 10,
};

class ValueRef {
public:
    // Creation: no state needed; numbers outside the small range get a new box.
    static ValueRef* createBoolean(bool value);
    static ValueRef* createNull();
    static ValueRef* createUndefined();
    static ValueRef* createInt32(int32_t value);
    static ValueRef* createUint32(uint32_t value);
    static ValueRef* createInt64(int64_t value);
    static ValueRef* createUint64(uint64_t value);
    static ValueRef* createDouble(double value);

    // Type tests: never throw; numbers answer false to every object test.
    bool isBoolean();
    bool isTrue();
    bool isFalse();
    bool isNull();
    bool isUndefined();
    bool isUndefinedOrNull();
    bool isNumber();
    bool isInt32();
    bool isUInt32();
    bool isString();
    bool isSymbol();
    bool isObject();
    bool isFunctionObject();
    bool isStringObject();
    bool isNumberObject();
    bool isBooleanObject();
    bool isDateObject();
    bool isRegExpObject();
    bool isErrorObject();
    // The embedder's word behind an object (ObjectRef::extraData) in one
    // call; null for other values and for objects without one.
    void* objectExtraData();
    bool isGlobalObject();
    bool isPromiseObject();
    bool isArrayBufferView();
    bool isArrayBufferObject();
    bool isTypedArrayPrototypeObject();
    bool isMapObject();
    bool isSetObject();
    bool isSharedArrayBufferObject();
    bool isCallable();
    bool isConstructor();
    bool isArrayObject();
    bool isArrayPrototypeObject();
    bool isInt8ArrayObject();
    bool isInt16ArrayObject();
    bool isInt32ArrayObject();
    bool isUint8ArrayObject();
    bool isUint16ArrayObject();
    bool isUint32ArrayObject();
    bool isUint8ClampedArrayObject();
    bool isFloat32ArrayObject();
    bool isFloat64ArrayObject();
    bool isBigInt64ArrayObject();
    bool isBigUint64ArrayObject();

    // Unchecked conversions: the caller has asked the matching test.
    bool asBoolean();
    double asNumber();
    int32_t asInt32();
    uint32_t asUInt32();
    ObjectRef* asObject();
    FunctionObjectRef* asFunctionObject();
    StringRef* asString();
    ArrayBufferObjectRef* asArrayBufferObject();
    ArrayBufferViewRef* asArrayBufferView();
    BooleanObjectRef* asBooleanObject();
    DateObjectRef* asDateObject();
    GlobalObjectRef* asGlobalObject();
    MapObjectRef* asMapObject();
    NumberObjectRef* asNumberObject();
    PromiseObjectRef* asPromiseObject();
    SetObjectRef* asSetObject();
    StringObjectRef* asStringObject();
    Uint8ArrayObjectRef* asUint8ArrayObject();
    Uint8ClampedArrayObjectRef* asUint8ClampedArrayObject();
    Float32ArrayObjectRef* asFloat32ArrayObject();
    Float64ArrayObjectRef* asFloat64ArrayObject();

    // ECMAScript conversions: may throw through the caller's sandbox.
    bool toBoolean(ExecutionStateRef* state);
    double toNumber(ExecutionStateRef* state);
    double toLength(ExecutionStateRef* state);
    // ToIndex; a value out of range gives all ones instead of a RangeError.
    uint64_t toIndex(ExecutionStateRef* state);
    int32_t toInt32(ExecutionStateRef* state);
    uint32_t toUint32(ExecutionStateRef* state);
    StringRef* toString(ExecutionStateRef* state);
    // Opens a sandbox of its own; a conversion that throws gives the text
    // "Error while converting to string, but do not throw an exception".
    StringRef* toStringNoThrow(ContextRef* context);
    ObjectRef* toObject(ExecutionStateRef* state);
    // 0xFFFFFFFF when the value does not name an array index.
    uint32_t toArrayIndex(ExecutionStateRef* state);
    uint32_t tryToUseAsArrayIndex(ExecutionStateRef* state);

    // Calls this value; a number or an immediate throws TypeError "Callee is
    // not a function object", another value that is not callable throws as
    // a call from script does.
    ValueRef* call(ExecutionStateRef* state, ValueRef* receiver, size_t argc, ValueRef** argv);
};

// A collected vector of values.
class ValueVectorRef {
public:
    static ValueVectorRef* create(size_t size = 0);
    size_t size();
    ValueRef* at(size_t index);
    void set(size_t index, ValueRef* value);
};

} // namespace Kestrone
