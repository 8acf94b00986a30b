// The two jobs of promises, queued on the VM (VMInstance::enqueueJob) and run
// by whoever drains the queue, oldest first:
// - PromiseReactionJob: calls one reaction's handler with the settled
//   promise's value or reason and settles the reaction's capability with the
//   outcome; the promise hook sees it before and after.
// - PromiseResolveThenableJob: calls a thenable's "then" with new resolving
//   functions of the promise being resolved with it.
// Both live in collected memory and run inside a sandbox of their realm.
#pragma once

#include "runtime/PromiseObject.h"
#include "runtime/VMInstance.h"

namespace Kestrone {

class PromiseReactionJob : public Job {
public:
    PromiseReactionJob(Context* realm, const PromiseReaction& reaction, const Value& argument)
        : Job(realm)
        , m_reaction(reaction)
        , m_argument(argument)
    {
    }
    static void* operator new(size_t size);
    static void operator delete(void*) {}

    SandBoxResult run() override;

private:
    PromiseReaction m_reaction;
    Value m_argument;
};

class PromiseResolveThenableJob : public Job {
public:
    PromiseResolveThenableJob(Context* realm, PromiseObject* promise, const Value& thenable, const Value& then)
        : Job(realm)
        , m_promise(promise)
        , m_thenable(thenable)
        , m_then(then)
    {
    }
    static void* operator new(size_t size);
    static void operator delete(void*) {}

    SandBoxResult run() override;

private:
    PromiseObject* m_promise;
    Value m_thenable;
    Value m_then;
};

} // namespace Kestrone
