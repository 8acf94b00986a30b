// Virtual machines, their realms (contexts) and the execution states that
// every operation receives, as the embedder holds them.
#pragma once

#include "kestrone/Evaluator.h"
#include "kestrone/ValueRef.h"

#include <cstddef>

namespace Kestrone {

// Keeps a new VM or context reachable: one uncollectable word holding its
// address. The embedder stores the address in its own collected memory and
// then releases the holder.
template<typename T>
class PersistentHolder {
public:
    explicit PersistentHolder(T* value);
    PersistentHolder(PersistentHolder&& other)
        : m_holder(other.m_holder)
    {
        other.m_holder = nullptr;
    }
    PersistentHolder(const PersistentHolder&) = delete;
    PersistentHolder& operator=(const PersistentHolder&) = delete;
    ~PersistentHolder() { release(); }

    T* get() const { return m_holder ? *m_holder : nullptr; }
    T* operator->() const { return get(); }
    void release();

private:
    T** m_holder;
};

class VMInstanceRef {
public:
    // Either text may be null (then TZ, LOCALE or the system decide).
    static PersistentHolder<VMInstanceRef> create(const char* locale = nullptr, const char* timezone = nullptr);

    void setMaxCompiledByteCodeSize(size_t size);
    // Told of promise creation (0), resolution (1) and reaction jobs (2, 3).
    typedef void (*PromiseHook)(ExecutionStateRef* state, int kind, PromiseObjectRef* promise, ValueRef* parent);
    void registerPromiseHook(PromiseHook hook);
    void unregisterPromiseHook();
    // Gives memory back at once (collections, idle strings compressed).
    void releaseMemory();
    void clearCaches();
    SymbolRef* iteratorSymbol();
    SymbolRef* toStringTagSymbol();
    SymbolRef* unscopablesSymbol();
    bool hasPendingJob();
    size_t pendingJobCount();
    // Runs the oldest job; call only when hasPendingJob.
    Evaluator::EvaluatorResult executePendingJob();
    // There is no code cache.
    bool isCodeCacheEnabled() { return false; }
    // Has nothing to apply to: the setting is ignored with a notice through
    // the error logger.
    void setCodeCacheMinimumSourceLength(size_t length);
};

class ContextRef {
public:
    static PersistentHolder<ContextRef> create(VMInstanceRef* vm);

    VMInstanceRef* vmInstance();
    GlobalObjectRef* globalObject();
    ObjectRef* globalThisValue();
    void setGlobalThisValue(ObjectRef* object);
    ScriptParserRef* scriptParser();
    // Throws the value in a new execution state of this context.
    [[noreturn]] void throwException(ValueRef* value);
    // Removes this context's jobs from its VM's queue.
    void dropQueuedJobs();

    // Asked for a global name no object of the global chain has; a null
    // answer means "not found".
    typedef ValueRef* (*IdentifierHook)(ExecutionStateRef* state, ValueRef* name);
    void setIdentifierHook(IdentifierHook hook);
    // Asked before eval (true) and the Function constructors (false); a
    // message refuses with an EvalError, null allows.
    typedef StringRef* (*DynamicCodeCheck)(ExecutionStateRef* state, bool isEval);
    void setDynamicCodeCheck(DynamicCodeCheck check);
};

class ExecutionStateRef {
public:
    ContextRef* context();
    // The running function; null when there is none.
    FunctionObjectRef* resolveCallee();
    // The global object of the nearest caller in another realm, else this
    // state's own.
    GlobalObjectRef* callerGlobalObject();
    [[noreturn]] void throwException(ValueRef* value);
};

} // namespace Kestrone
