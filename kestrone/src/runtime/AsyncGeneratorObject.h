// The objects async generator functions return: the generator's state, the
// pauser of its body and the queue of next, return and throw requests, each
// with the promise its caller got. The queue is read from a head index, so
// taking the first request copies nothing.
#pragma once

#include "runtime/ExecutionPauser.h"
#include "runtime/Object.h"

namespace Kestrone {

class AsyncGeneratorObject : public Object {
public:
    enum class State : int32_t {
        Executing = 0,
        Completed = 1,
        AwaitingReturn = 2,
        SuspendedStart = 3,
        SuspendedYield = 4,
    };
    enum class CompletionType : int32_t {
        Normal = 0,
        Return = 1,
        Throw = 2,
    };

    AsyncGeneratorObject(ExecutionState& state, Object* prototype, ExtendedExecutionState* bodyState,
        Value* registerFile, ByteCodeBlock* block);

    bool isAsyncGeneratorObject() const override { return true; }

    State generatorState() const { return m_state; }
    void setGeneratorState(State state) { m_state = state; }
    ExecutionPauser* pauser() { return &m_pauser; }

    // next, return and throw: a promise for the request's outcome; a
    // receiver that is not an async generator gets a rejected one.
    static Value asyncGeneratorEnqueue(ExecutionState& state, const Value& thisValue, CompletionType type, const Value& value);
    // Serves the queued requests while the generator is not running: one
    // loop, so that a long queue does not nest native calls.
    static void asyncGeneratorResumeNext(ExecutionState& state, AsyncGeneratorObject* generator);
    // Settle the first request and go on with the next one.
    static void asyncGeneratorResolve(ExecutionState& state, AsyncGeneratorObject* generator, const Value& value, bool done);
    static void asyncGeneratorReject(ExecutionState& state, AsyncGeneratorObject* generator, const Value& exception);
    // Settle the first request only (the body's yields and completion, whose
    // caller goes on with the queue once the body has left the stack).
    static void settleFirstRequest(ExecutionState& state, AsyncGeneratorObject* generator, const Value& value, bool done);
    static void rejectFirstRequest(ExecutionState& state, AsyncGeneratorObject* generator, const Value& exception);

private:
    struct Request {
        uint64_t promiseWord;
        uint64_t resolveWord;
        uint64_t rejectWord;
        CompletionType type;
        uint64_t valueWord;
    };
    Request takeFirstRequest();

    State m_state = State::SuspendedStart;
    ExecutionPauser m_pauser;
    GCVector<Request, true> m_queue;
    size_t m_queueHead = 0;
};

} // namespace Kestrone
