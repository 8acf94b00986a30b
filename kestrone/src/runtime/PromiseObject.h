// The engine's promise: an ordinary object with a settlement state, a result
// and the reactions waiting for it, and the operations that the Promise
// builtins, the embedder and the jobs share: capabilities, resolving
// functions, settling, `then` and PromiseResolve.
//
// A promise settles only through `fulfill` or `reject`, which assume it is
// pending; the resolving functions of a pair share one already-resolved
// record, so that the pair settles at most once. Reactions become jobs on the
// VM's queue (VMInstance::enqueueJob); nothing here runs a handler.
#pragma once

#include "runtime/Object.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class PromiseObject;

// {promise, resolve, reject}. Without a capability all three are empty
// (a null promise and undefined functions).
struct PromiseCapability {
    Object* promise = nullptr;
    Value resolve;
    Value reject;
};

// One waiting reaction. The handler is a callable value, unless the kind
// says the reaction passes the argument on (identity) or throws it on
// (thrower): what a handler that is not callable becomes.
struct PromiseReaction {
    enum Kind : uint8_t {
        Handler,
        Identity,
        Thrower,
    };

    PromiseCapability capability;
    Value handler;
    Kind kind;
};

class PromiseObject : public Object {
public:
    enum PromiseState : uint8_t {
        Pending = 0,
        Fulfilled = 1,
        Rejected = 2,
    };

    // Events of the VM's promise hook.
    enum HookEvent : int {
        HookInit = 0,
        HookResolve = 1,
        HookBefore = 2,
        HookAfter = 3,
    };
    // Operations of the VM's rejection tracker.
    enum RejectionOperation : int {
        RejectedWithoutHandler = 0,
        HandlerAddedAfterReject = 1,
    };

    // A pending promise with the realm's Promise.prototype (installing the
    // Promise builtins first when needed).
    explicit PromiseObject(ExecutionState& state);
    PromiseObject(ExecutionState& state, Object* prototype);

    bool isPromiseObject() const override { return true; }

    PromiseState promiseState() const { return m_state; }
    Value promiseResult() const { return m_result; }
    size_t pendingReactionCount() const { return m_fulfillReactions.count; }

    // A new pair of resolving functions for `promise` with their shared
    // already-resolved record.
    static PromiseCapability createResolvingFunctions(ExecutionState& state, PromiseObject* promise);
    // NewPromiseCapability. The realm's own Promise takes a fast path; any
    // other constructor is constructed with a capability executor. `parent`
    // goes to the promise hook (and, while one is registered, to a
    // constructor other than the realm's own).
    static PromiseCapability newPromiseCapability(
        ExecutionState& state, Object* constructor, const Value& parent = Value());
    // PromiseResolve: `value` itself when it is a promise whose
    // "constructor" is `constructor`, else a new promise resolved with it.
    static Value promiseResolve(ExecutionState& state, Object* constructor, const Value& value);

    void fulfill(ExecutionState& state, const Value& value);
    void reject(ExecutionState& state, const Value& reason);

    // PerformPromiseThen: records the reactions while pending, else queues
    // one reaction job at once. Answers the capability's promise (null
    // without a capability).
    Object* then(ExecutionState& state, const Value& onFulfilled, const Value& onRejected,
        const PromiseCapability& capability = PromiseCapability());

    // Calls the VM's promise hook when one is registered.
    static void callPromiseHook(ExecutionState& state, HookEvent event, PromiseObject* promise, const Value& parent);

private:
    struct ReactionList {
        PromiseReaction* data = nullptr;
        size_t count = 0;
        size_t capacity = 0;

        void append(const PromiseReaction& reaction);
        void release();
    };

    void triggerPromiseReactions(ExecutionState& state, ReactionList& reactions);
    void releaseReactions();

    PromiseState m_state = Pending;
    Value m_result;
    // Collected buffers, reachable from the promise.
    ReactionList m_fulfillReactions;
    ReactionList m_rejectReactions;
};

} // namespace Kestrone
