/*
 * Manages the lifetime of VM instances and contexts and connects the embedder's hooks to the
 * engine. PersistentHolder keeps a collected object alive from outside the collected heap until it
 * is released. Hooks are stored as a trampoline plus the embedder's function pointer as data; the
 * trampoline converts engine objects to handles, calls the function and converts its answer back.
 * Pending jobs are held by the VM instance, which its contexts share. ExecutionStateRef answers
 * which realm is running and which one called it.
 */
#include "api/HandleConversion.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/Global.h"
#include "runtime/GlobalObject.h"
#include "runtime/PromiseObject.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <new>

namespace Kestrone {

// The holder owns one uncollectable cell containing the pointer. The collector scans such a cell
// but never frees it by itself, so the object it points to stays alive until release().
template<typename T>
PersistentHolder<T>::PersistentHolder(T* value)
    : m_holder(static_cast<T**>(GC_MALLOC_UNCOLLECTABLE(sizeof(T*))))
{
    KESTRONE_RELEASE_ASSERT(m_holder);
    *m_holder = value;
}

template<typename T>
void PersistentHolder<T>::release()
{
    if (m_holder)
        GC_FREE(m_holder);
    // Clearing the field makes a second release() harmless to the cell, which must be freed just
    // once.
    m_holder = nullptr;
}

// The template's members are defined in this source file, so the types used elsewhere are
// instantiated here. A holder for a further type needs its own line, or its constructor and
// release() will not link.
template class PersistentHolder<VMInstanceRef>;
template class PersistentHolder<ContextRef>;
template class PersistentHolder<ScriptRef>;

PersistentHolder<VMInstanceRef> VMInstanceRef::create(const char* locale, const char* timezone)
{
    return PersistentHolder<VMInstanceRef>(toRef<VMInstanceRef>(VMInstance::create(locale, timezone)));
}

void VMInstanceRef::setMaxCompiledByteCodeSize(size_t size)
{
    toImpl(this)->setMaxCompiledByteCodeSize(size);
}

// The engine keeps no code cache. An embedder written for one keeps running:
// the call is reported, not fatal.
void VMInstanceRef::setCodeCacheMinimumSourceLength(size_t)
{
    logError("If you want to use this function, you should enable code cache\n");
}

typedef VMInstanceRef::PromiseHook EmbedderPromiseHook;
typedef ContextRef::IdentifierHook EmbedderIdentifierHook;
typedef ContextRef::DynamicCodeCheck EmbedderDynamicCodeCheck;

// The engine's promise hook: hands the embedder's hook handles.
static void promiseHookTrampoline(ExecutionState& state, int event, PromiseObject* promise, const Value& parent, void* data)
{
    // The data pointer is the hook itself, as stored by registerPromiseHook, so it must be cast
    // back to exactly the type it had there.
    reinterpret_cast<EmbedderPromiseHook>(data)(
        toRef<ExecutionStateRef>(&state), event, toRef<PromiseObjectRef>(promise), toValueRef(parent));
}

void VMInstanceRef::registerPromiseHook(PromiseHook hook)
{
    toImpl(this)->registerPromiseHook(promiseHookTrampoline, reinterpret_cast<void*>(hook));
}

void VMInstanceRef::unregisterPromiseHook()
{
    // Both the trampoline and its data are cleared: the trampoline calls data without testing it
    // for null.
    toImpl(this)->registerPromiseHook(nullptr, nullptr);
}

void VMInstanceRef::releaseMemory()
{
    toImpl(this)->releaseMemory();
}

void VMInstanceRef::clearCaches()
{
    toImpl(this)->clearCaches();
}

SymbolRef* VMInstanceRef::iteratorSymbol()
{
    return toRef<SymbolRef>(toImpl(this)->iteratorSymbol());
}

SymbolRef* VMInstanceRef::toStringTagSymbol()
{
    return toRef<SymbolRef>(toImpl(this)->toStringTagSymbol());
}

SymbolRef* VMInstanceRef::unscopablesSymbol()
{
    return toRef<SymbolRef>(toImpl(this)->unscopablesSymbol());
}

bool VMInstanceRef::hasPendingJob()
{
    return toImpl(this)->hasPendingJob();
}

size_t VMInstanceRef::pendingJobCount()
{
    return toImpl(this)->pendingJobCount();
}

Evaluator::EvaluatorResult VMInstanceRef::executePendingJob()
{
    SandBoxResult result = toImpl(this)->executePendingJob();
    return evaluatorResultOf(result);
}

PersistentHolder<ContextRef> ContextRef::create(VMInstanceRef* vm)
{
    // GC_MALLOC returns cleared memory, so a collection during construction finds zeros, not stale
    // pointers, in the fields that are not yet set.
    void* memory = GC_MALLOC(sizeof(Context));
    KESTRONE_RELEASE_ASSERT(memory);
    PersistentHolder<ContextRef> holder(toRef<ContextRef>(static_cast<Context*>(memory)));
    // The holder keeps the memory reachable while the realm is built.
    new (memory) Context(toImpl(vm));
    return holder;
}

VMInstanceRef* ContextRef::vmInstance()
{
    return toRef<VMInstanceRef>(toImpl(this)->vmInstance());
}

GlobalObjectRef* ContextRef::globalObject()
{
    return toRef<GlobalObjectRef>(toImpl(this)->globalObject());
}

ObjectRef* ContextRef::globalThisValue()
{
    return toRef<ObjectRef>(toImpl(this)->globalThisValue());
}

void ContextRef::setGlobalThisValue(ObjectRef* object)
{
    toImpl(this)->setGlobalThisValue(toImpl(object));
}

ScriptParserRef* ContextRef::scriptParser()
{
    // The parser has no object of its own: its handle is the context under another type, and
    // initializeScript passes it to the compiler as the context.
    return toRef<ScriptParserRef>(toImpl(this));
}

void ContextRef::throwException(ValueRef* value)
{
    // The caller has no execution state to offer, so a temporary one is made for this context just
    // to throw from.
    ExecutionState state(toImpl(this));
    state.throwException(toValue(value));
}

void ContextRef::dropQueuedJobs()
{
    Context* context = toImpl(this);
    // The queue belongs to the VM instance, so the context is named to pick out its own jobs among
    // those of other contexts.
    context->vmInstance()->removeJobsOfContext(context);
}

static Value identifierHookTrampoline(ExecutionState& state, Context*, String* name, void* data)
{
    if (!data)
        return Value(Value::EmptyValue);
    ValueRef* result = reinterpret_cast<EmbedderIdentifierHook>(data)(
        toRef<ExecutionStateRef>(&state), toValueRef(Value(name)));
    // A null handle from the hook means it has no value for the name. It becomes the empty value,
    // the same answer as with no hook, and must be caught before toValue decodes it.
    return result ? toValue(result) : Value(Value::EmptyValue);
}

void ContextRef::setIdentifierHook(IdentifierHook hook)
{
    // A null hook clears the trampoline as well, so the engine sees no hook at all.
    toImpl(this)->setIdentifierHook(hook ? identifierHookTrampoline : nullptr, reinterpret_cast<void*>(hook));
}

static String* dynamicCodeCheckTrampoline(ExecutionState& state, Context*, bool isEval, void* data)
{
    if (!data)
        return nullptr;
    // The embedder's string goes back to the engine as the answer; with no check stored, the
    // answer is null.
    return toImpl(reinterpret_cast<EmbedderDynamicCodeCheck>(data)(toRef<ExecutionStateRef>(&state), isEval));
}

void ContextRef::setDynamicCodeCheck(DynamicCodeCheck check)
{
    toImpl(this)->setDynamicCodeCheck(check ? dynamicCodeCheckTrampoline : nullptr, reinterpret_cast<void*>(check));
}

ContextRef* ExecutionStateRef::context()
{
    return toRef<ContextRef>(toImpl(this)->context());
}

FunctionObjectRef* ExecutionStateRef::resolveCallee()
{
    return toRef<FunctionObjectRef>(toImpl(this)->resolveCallee());
}

GlobalObjectRef* ExecutionStateRef::callerGlobalObject()
{
    ExecutionState* state = toImpl(this);
    // A page's scripts ask this on every read of its window or document: with
    // one realm in the process the walk would meet no other.
    if (Context::madeCount() == 1)
        return toRef<GlobalObjectRef>(state->context()->globalObject());
    // Walks outward past frames of the current realm to the nearest frame of another. If B called
    // A and A called itself, the walk from the innermost A skips the outer A and returns B's
    // global object. When no frame differs, the current realm's own global object is the answer.
    for (ExecutionState* parent = state->parent(); parent; parent = parent->parent()) {
        if (parent->context() != state->context())
            return toRef<GlobalObjectRef>(parent->context()->globalObject());
    }
    return toRef<GlobalObjectRef>(state->context()->globalObject());
}

void ExecutionStateRef::throwException(ValueRef* value)
{
    toImpl(this)->throwException(toValue(value));
}

} // namespace Kestrone
