// The one place where engine pointers and embedder handles meet. Every handle
// type has one pair of conversions here: toImpl(handle) gives the engine
// object, toRef<Handle>(object) the handle; a pair that is not listed does
// not compile, and debug builds check the object's kind both ways. Values
// convert through toValue and toValueRef (the handle word encoding).
#pragma once

#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/PromiseObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "kestrone/Value.h"
#include "runtime/KestroneAssert.h"

namespace Kestrone {

class BackingStore;
class Context;
class ExecutionState;
class GlobalObject;
class Object;
class PromiseObject;
class Script;
class String;
class Symbol;
class VMInstance;
struct SandBoxResult;

// The record behind a ValueVectorRef.
struct ValueVectorRecord {
    ValueRef** data;
    size_t size;
    size_t capacity;
};

template<typename Ref>
struct HandleTraits;

#define KESTRONE_HANDLE_PAIR(RefType, ImplType, check)                    \
    template<>                                                            \
    struct HandleTraits<RefType> {                                        \
        typedef ImplType Impl;                                            \
        static bool matches(const void* impl) { return !impl || (check); } \
    };

#define KESTRONE_POINTER_VALUE(test) reinterpret_cast<const PointerValue*>(impl)->test()

KESTRONE_HANDLE_PAIR(ObjectRef, Object, KESTRONE_POINTER_VALUE(isObject))
KESTRONE_HANDLE_PAIR(ExposableObjectRef, Object, KESTRONE_POINTER_VALUE(isObject))
KESTRONE_HANDLE_PAIR(FunctionObjectRef, Object, KESTRONE_POINTER_VALUE(isFunctionObject))
KESTRONE_HANDLE_PAIR(GlobalObjectRef, GlobalObject, KESTRONE_POINTER_VALUE(isGlobalObject))
KESTRONE_HANDLE_PAIR(GlobalObjectProxyObjectRef, Object, KESTRONE_POINTER_VALUE(isGlobalObjectProxyObject))
KESTRONE_HANDLE_PAIR(GenericIteratorObjectRef, Object, KESTRONE_POINTER_VALUE(isGenericIteratorObject))
KESTRONE_HANDLE_PAIR(ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isObject))
KESTRONE_HANDLE_PAIR(MapObjectRef, Object, KESTRONE_POINTER_VALUE(isMapObject))
KESTRONE_HANDLE_PAIR(SetObjectRef, Object, KESTRONE_POINTER_VALUE(isSetObject))
KESTRONE_HANDLE_PAIR(StringObjectRef, Object, KESTRONE_POINTER_VALUE(isStringObject))
KESTRONE_HANDLE_PAIR(NumberObjectRef, Object, KESTRONE_POINTER_VALUE(isNumberObject))
KESTRONE_HANDLE_PAIR(BooleanObjectRef, Object, KESTRONE_POINTER_VALUE(isBooleanObject))
KESTRONE_HANDLE_PAIR(PromiseObjectRef, PromiseObject, KESTRONE_POINTER_VALUE(isPromiseObject))
KESTRONE_HANDLE_PAIR(ErrorObjectRef, Object, KESTRONE_POINTER_VALUE(isErrorObject))
KESTRONE_HANDLE_PAIR(TypeErrorObjectRef, Object, KESTRONE_POINTER_VALUE(isErrorObject))
KESTRONE_HANDLE_PAIR(DateObjectRef, Object, KESTRONE_POINTER_VALUE(isDateObject))
KESTRONE_HANDLE_PAIR(ArrayBufferObjectRef, Object, KESTRONE_POINTER_VALUE(isArrayBufferObject))
KESTRONE_HANDLE_PAIR(ArrayBufferViewRef, Object, KESTRONE_POINTER_VALUE(isArrayBufferView))
KESTRONE_HANDLE_PAIR(TypedArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Int8ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Int16ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Int32ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Uint8ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Uint16ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Uint32ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Uint8ClampedArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Float32ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(Float64ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(BigInt64ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(BigUint64ArrayObjectRef, Object, KESTRONE_POINTER_VALUE(isTypedArrayObject))
KESTRONE_HANDLE_PAIR(DataViewObjectRef, Object, KESTRONE_POINTER_VALUE(isDataViewObject))
KESTRONE_HANDLE_PAIR(BackingStoreRef, BackingStore, true)
KESTRONE_HANDLE_PAIR(StringRef, String, KESTRONE_POINTER_VALUE(isString))
KESTRONE_HANDLE_PAIR(AtomicStringRef, String, KESTRONE_POINTER_VALUE(isString))
KESTRONE_HANDLE_PAIR(SymbolRef, Symbol, KESTRONE_POINTER_VALUE(isSymbol))
KESTRONE_HANDLE_PAIR(ScriptRef, Script, true)
KESTRONE_HANDLE_PAIR(ScriptParserRef, Context, true)
KESTRONE_HANDLE_PAIR(ContextRef, Context, true)
KESTRONE_HANDLE_PAIR(VMInstanceRef, VMInstance, true)
KESTRONE_HANDLE_PAIR(ExecutionStateRef, ExecutionState, true)
KESTRONE_HANDLE_PAIR(ValueVectorRef, ValueVectorRecord, true)

#undef KESTRONE_POINTER_VALUE
#undef KESTRONE_HANDLE_PAIR

template<typename Ref>
inline typename HandleTraits<Ref>::Impl* toImpl(Ref* ref)
{
    KESTRONE_ASSERT(HandleTraits<Ref>::matches(ref));
    return reinterpret_cast<typename HandleTraits<Ref>::Impl*>(ref);
}

template<typename Ref>
inline Ref* toRef(typename HandleTraits<Ref>::Impl* impl)
{
    KESTRONE_ASSERT(HandleTraits<Ref>::matches(impl));
    return reinterpret_cast<Ref*>(impl);
}

// The execution state every operation receives.
inline ExecutionState& toState(ExecutionStateRef* state)
{
    return *toImpl(state);
}

// A ValueRef as its word, and back.
inline uint64_t wordOf(ValueRef* value)
{
    return reinterpret_cast<uint64_t>(value);
}

inline ValueRef* valueRefFromWord(uint64_t word)
{
    return reinterpret_cast<ValueRef*>(word);
}

// Whether a handle word is a number box: an even word past the immediates
// whose block carries the box tag in its second word.
inline bool isNumberBoxWord(uint64_t word)
{
    return !(word & 1) && word > 14 && (reinterpret_cast<NumberBox*>(word)->kindTag & 0xFF) == NumberBox::tag;
}

// ValueRef word <-> engine value; neither throws. Numbers outside the small
// range get a new box. toValue is inline: every host call's result and
// every getter's passes through it.
inline Value toValue(ValueRef* value)
{
    uint64_t word = wordOf(value);
    if (word & 1)
        return Value(static_cast<int32_t>(static_cast<int64_t>(word) >> 1));
    if (isNumberBoxWord(word))
        return Value::fromWord(reinterpret_cast<NumberBox*>(word)->valueWord);
    return Value::fromWord(word);
}
ValueRef* toValueRef(const Value& value);

// The embedder's copy of a sandbox's result (frees the sandbox's trace).
Evaluator::EvaluatorResult evaluatorResultOf(SandBoxResult& result);

} // namespace Kestrone
