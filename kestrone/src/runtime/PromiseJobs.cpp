/*
 * Runs the two kinds of promise job, each inside a sandbox opened on the job's own realm. A job's
 * run method packs pointers to its fields into a small stack structure, which the sandbox hands to
 * a callback. The callbacks turn a thrown script value into a call of the reject function where
 * there is one to settle, and otherwise let it travel out to the sandbox.
 */
#include "runtime/PromiseJobs.h"

#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/SandBox.h"

#include <gc.h>

namespace Kestrone {

static void* allocateJob(size_t size)
{
    HeapStress::countAllocation();
    // The memory comes from the collector and is scanned, so the values a job holds stay alive
    // while the job is reachable.
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

void* PromiseReactionJob::operator new(size_t size)
{
    return allocateJob(size);
}

void* PromiseResolveThenableJob::operator new(size_t size)
{
    return allocateJob(size);
}

namespace {

struct ReactionRun {
    const PromiseReaction* reaction;
    const Value* argument;
};

// A capability without a promise means nothing waits for the outcome: results are just returned
// and exceptions pass through. With a promise, a handler returning 5 leads to resolve(5), and one
// throwing 7 leads to reject(7).
Value runReaction(ExecutionState& state, const PromiseReaction& reaction, const Value& argument)
{
    const PromiseCapability& capability = reaction.capability;
    Value value = argument;
    switch (reaction.kind) {
    case PromiseReaction::Identity:
        return capability.promise ? Object::call(state, capability.resolve, Value(), 1, &value) : Value();
    case PromiseReaction::Thrower:
        if (!capability.promise)
            state.context()->throwException(state, argument);
        return Object::call(state, capability.reject, Value(), 1, &value);
    case PromiseReaction::Handler:
        break;
    }
    Value result;
    try {
        result = Object::call(state, reaction.handler, Value(), 1, &value);
        // Inside the try as well, so an exception thrown by resolve also ends in reject.
        if (capability.promise)
            Object::call(state, capability.resolve, Value(), 1, &result);
    } catch (const Value& thrown) {
        if (!capability.promise)
            throw;
        Value error = thrown;
        return Object::call(state, capability.reject, Value(), 1, &error);
    }
    return result;
}

Value runReactionWithHook(ExecutionState& state, void* data, void*)
{
    auto* run = static_cast<ReactionRun*>(data);
    Object* capabilityPromise = run->reaction->capability.promise;
    // The hook gets null when there is no promise or when it is not a built-in promise object.
    PromiseObject* hookPromise = capabilityPromise && capabilityPromise->isPromiseObject()
        ? static_cast<PromiseObject*>(capabilityPromise)
        : nullptr;
    PromiseObject::callPromiseHook(state, PromiseObject::HookBefore, hookPromise, Value());
    Value result;
    try {
        result = runReaction(state, *run->reaction, *run->argument);
    } catch (const Value&) {
        // The after hook runs on this path too, so a before hook stays paired when the reaction
        // throws a script value.
        PromiseObject::callPromiseHook(state, PromiseObject::HookAfter, hookPromise, Value());
        throw;
    }
    PromiseObject::callPromiseHook(state, PromiseObject::HookAfter, hookPromise, Value());
    return result;
}

struct ThenableRun {
    PromiseObject* promise;
    const Value* thenable;
    const Value* then;
};

Value runThenable(ExecutionState& state, void* data, void*)
{
    auto* run = static_cast<ThenableRun*>(data);
    // The job makes its own pair of resolving functions, so whatever `then` does with them settles
    // this promise.
    PromiseCapability functions = PromiseObject::createResolvingFunctions(state, run->promise);
    Value arguments[2] = { functions.resolve, functions.reject };
    try {
        return Object::call(state, *run->then, *run->thenable, 2, arguments);
    } catch (const Value& thrown) {
        Value error = thrown;
        // If `then` already called one of the pair before throwing, this reject has no effect, as
        // promise resolving functions act only once.
        return Object::call(state, functions.reject, Value(), 1, &error);
    }
}

} // namespace

SandBoxResult PromiseReactionJob::run()
{
    ReactionRun run { &m_reaction, &m_argument };
    SandBox sandBox(realm());
    return sandBox.run(runReactionWithHook, &run);
}

SandBoxResult PromiseResolveThenableJob::run()
{
    ThenableRun run { m_promise, &m_thenable, &m_then };
    SandBox sandBox(realm());
    return sandBox.run(runThenable, &run);
}

} // namespace Kestrone
