#include "api/ExtendedNativeFunctionObject.h"
#include "api/HandleConversion.h"
#include "parser/CodeBlockTree.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"

#include <alloca.h>
#include <gc.h>

namespace Kestrone {

namespace {

typedef FunctionObjectRef::NativeFunctionPointer EmbedderCallback;
typedef FunctionObjectRef::NativeFunctionWithNewTargetPointer EmbedderCallbackWithNewTarget;

// Arguments up to this many bytes cross the bridge on the machine stack;
// longer lists go through a collected block.
constexpr size_t stackHandleBytes = 511;

// The bridges run in the native frame of their own function, which names it.
void* embedderCallbackOf(ExecutionState& state)
{
    Object* callee = state.isNativeFrame() ? state.nativeCallee() : state.resolveCallee();
    return static_cast<ExtendedNativeFunctionObject*>(callee)->embedderCallback();
}

// A heap value's handle is its own word: receivers and string or object
// arguments convert without the call; numbers may need a box.
ValueRef* handleOf(const Value& value)
{
    return value.word() & Value::notPointerMask ? toValueRef(value) : valueRefFromWord(value.word());
}

ValueRef** handlesOf(size_t argc, Value* argv, ValueRef** stackBlock)
{
    ValueRef** handles = stackBlock;
    if (!handles) {
        handles = static_cast<ValueRef**>(GC_MALLOC(argc * sizeof(ValueRef*)));
        KESTRONE_RELEASE_ASSERT(handles);
    }
    for (size_t i = 0; i < argc; i++)
        handles[i] = handleOf(argv[i]);
    return handles;
}

// A callback that answers null gives undefined: the empty value would break
// the engine wherever the result is used.
Value callbackResultOf(ValueRef* result)
{
    return result ? toValue(result) : Value();
}

// Up to this many arguments (every getter's, nearly every method's) the
// handles sit in a fixed block of the bridge's own frame.
constexpr size_t fixedHandleCount = 4;

__attribute__((noinline)) Value callBridgeWithManyArguments(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget)
{
    auto callback = reinterpret_cast<EmbedderCallback>(embedderCallbackOf(state));
    bool onStack = argc * sizeof(ValueRef*) <= stackHandleBytes;
    ValueRef** arguments = handlesOf(argc, argv, onStack ? static_cast<ValueRef**>(alloca(argc * sizeof(ValueRef*) + 1)) : nullptr);
    return callbackResultOf(callback(toRef<ExecutionStateRef>(&state), handleOf(thisValue), argc, arguments, newTarget));
}

// Out of line, so that the call without arguments keeps a frame of its own
// size.
__attribute__((noinline)) Value callBridgeWithFewArguments(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget)
{
    auto callback = reinterpret_cast<EmbedderCallback>(embedderCallbackOf(state));
    ValueRef* handles[fixedHandleCount];
    for (size_t i = 0; i < argc; i++)
        handles[i] = handleOf(argv[i]);
    return callbackResultOf(callback(toRef<ExecutionStateRef>(&state), handleOf(thisValue), argc, handles, newTarget));
}

// A call without arguments (every getter's) needs no handle block: the
// callback gets one empty slot.
Value callBridge(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget)
{
    if (argc > fixedHandleCount)
        return callBridgeWithManyArguments(state, thisValue, argc, argv, newTarget);
    if (argc)
        return callBridgeWithFewArguments(state, thisValue, argc, argv, newTarget);
    auto callback = reinterpret_cast<EmbedderCallback>(embedderCallbackOf(state));
    ValueRef* noArgument = nullptr;
    return callbackResultOf(callback(toRef<ExecutionStateRef>(&state), handleOf(thisValue), 0, &noArgument, newTarget));
}

// A getter read through a property cache: the callback is called with the
// receiver in the frame the cache built, as callBridge calls it without
// arguments.
Value getterBridge(ExecutionState& frame, NativeFunctionObject* getter, const Value& receiver)
{
    auto callback = reinterpret_cast<EmbedderCallback>(static_cast<ExtendedNativeFunctionObject*>(getter)->embedderCallback());
    ValueRef* noArgument = nullptr;
    return callbackResultOf(callback(toRef<ExecutionStateRef>(&frame), handleOf(receiver), 0, &noArgument, false));
}

Value callBridgeWithNewTarget(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget)
{
    auto callback = reinterpret_cast<EmbedderCallbackWithNewTarget>(embedderCallbackOf(state));
    bool onStack = argc * sizeof(ValueRef*) <= stackHandleBytes;
    ValueRef** arguments = handlesOf(argc, argv, onStack ? static_cast<ValueRef**>(alloca(argc * sizeof(ValueRef*) + 1)) : nullptr);
    ObjectRef* target = toRef<ObjectRef>(newTarget);
    return callbackResultOf(callback(toRef<ExecutionStateRef>(&state), toValueRef(thisValue), argc, arguments, &target));
}

FunctionObjectRef* createFunction(ExecutionStateRef* stateRef, const FunctionObjectRef::NativeFunctionInfo& info, bool builtin)
{
    ExecutionState& state = toState(stateRef);
    NativeFunctionInfo engineInfo {
        static_cast<uint8_t>((info.isStrict ? NativeFunctionInfo::Strict : 0) | (info.isConstructor ? NativeFunctionInfo::Constructor : 0)),
        info.name ? AtomicString(state, toImpl(info.name)) : AtomicString(),
        info.hasNewTargetCallback ? callBridgeWithNewTarget : callBridge,
        info.argumentCount,
    };
    void* callback = info.hasNewTargetCallback ? reinterpret_cast<void*>(info.nativeFunctionWithNewTarget)
                                               : reinterpret_cast<void*>(info.nativeFunction);
    auto* function = builtin
        ? new ExtendedNativeFunctionObject(state, engineInfo, NativeFunctionObject::BuiltinConstructor, callback)
        : new ExtendedNativeFunctionObject(state, engineInfo, callback);
    // A function that takes arguments gets them filled with undefined
    // when called as a getter, which the plain call does.
    if (!info.hasNewTargetCallback && !info.argumentCount)
        function->setGetterBridge(getterBridge);
    return toRef<FunctionObjectRef>(function);
}

} // namespace

FunctionObjectRef* FunctionObjectRef::create(ExecutionStateRef* state, const NativeFunctionInfo& info)
{
    return createFunction(state, info, false);
}

FunctionObjectRef* FunctionObjectRef::createBuiltinFunction(ExecutionStateRef* state, const NativeFunctionInfo& info)
{
    return createFunction(state, info, true);
}

ValueRef* FunctionObjectRef::getFunctionPrototype(ExecutionStateRef* stateRef)
{
    ExecutionState& state = toState(stateRef);
    Object* function = toImpl(this);
    if (!function->isConstructor())
        return ValueRef::createUndefined();
    StaticStrings& strings = state.context()->staticStrings();
    ObjectGetResult result = function->getOwnProperty(state, ObjectPropertyName(strings.prototype));
    if (result.hasValue())
        return toValueRef(result.value(state, Value(function)));
    // An embedder constructor gets its prototype object on first request:
    // a plain object whose "constructor" is the function.
    auto* prototype = new Object(state);
    prototype->defineOwnProperty(state, ObjectPropertyName(strings.constructor),
        ObjectPropertyDescriptor(Value(function),
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::ConfigurablePresent));
    function->defineOwnProperty(state, ObjectPropertyName(strings.prototype),
        ObjectPropertyDescriptor(Value(prototype),
            ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::NonConfigurablePresent));
    return toValueRef(Value(prototype));
}

void FunctionObjectRef::reanalyseCodeBlocks()
{
    Object* function = toImpl(this);
    if (function->isScriptFunctionObject())
        static_cast<ScriptFunctionObject*>(function)->codeBlock()->reanalyseForRunTimeScopes();
}

ObjectRef* GlobalObjectRef::objectPrototype(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(toImpl(this)->objectPrototypeSlot(toState(state)));
}

FunctionObjectRef* GlobalObjectRef::function(ExecutionStateRef* state)
{
    return toRef<FunctionObjectRef>(toImpl(this)->function(toState(state)));
}

ObjectRef* GlobalObjectRef::errorPrototype(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(toImpl(this)->errorPrototype(toState(state), ErrorCode::None));
}

ObjectRef* GlobalObjectRef::arrayPrototype(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(toImpl(this)->arrayPrototype(toState(state)));
}

ObjectRef* GlobalObjectRef::json(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(toImpl(this)->json(toState(state)));
}

FunctionObjectRef* GlobalObjectRef::jsonParse(ExecutionStateRef* state)
{
    return toRef<FunctionObjectRef>(toImpl(this)->jsonParse(toState(state)));
}

} // namespace Kestrone
