/*
 * Turns next, return and throw requests on an async generator into promises and serves them in
 * order of arrival. A request is queued with its promise's resolve and reject functions, and the
 * resume loop then either answers it directly, when the generator has completed, or runs the body
 * with it. The request stays at the head of the queue until it is settled, so a settle call always
 * answers the oldest one. The generator's state decides who may drain the queue: while it is
 * Executing or AwaitingReturn, new requests only wait.
 */
#include "runtime/AsyncGeneratorObject.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/NativeFunctionObjectWithSlots.h"
#include "runtime/PromiseObject.h"

namespace Kestrone {

AsyncGeneratorObject::AsyncGeneratorObject(
    ExecutionState& state, Object* prototype, ExtendedExecutionState* bodyState, Value* registerFile, ByteCodeBlock* block)
    : Object(state, prototype)
    , m_pauser(this, bodyState, registerFile, block)
{
}

// The queue must not be empty. With two requests, the first take moves the head to 1; the second
// moves it to 2, the queue's size, and both go back to zero.
AsyncGeneratorObject::Request AsyncGeneratorObject::takeFirstRequest()
{
    Request request = m_queue[m_queueHead++];
    // Blanks the used slot, which stays in the buffer until the queue empties, so it does not hold
    // on to the request's values.
    m_queue[m_queueHead - 1] = Request {};
    // An emptied queue starts over at the front of its buffer.
    if (m_queueHead == m_queue.size()) {
        m_queue.clear();
        m_queueHead = 0;
    }
    return request;
}

Value AsyncGeneratorObject::asyncGeneratorEnqueue(
    ExecutionState& state, const Value& thisValue, CompletionType type, const Value& value)
{
    GlobalObject* global = state.context()->globalObject();
    // Made before the receiver check, so that a wrong receiver is reported through the promise and
    // not by a throw.
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, global->promise(state));
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isAsyncGeneratorObject()) {
        Value error = Value(ErrorObject::createError(state, ErrorCode::TypeError,
            String::fromASCII("This value is not Async Generator Object.", 41), true));
        Object::call(state, capability.reject, Value(), 1, &error);
        return Value(capability.promise);
    }
    auto* generator = static_cast<AsyncGeneratorObject*>(thisValue.asPointerValue());
    generator->m_queue.append(Request { Value(capability.promise).word(), capability.resolve.word(),
        capability.reject.word(), type, value.word() });
    // While the body runs, the request just waits in the queue; resuming here would enter the
    // running body again.
    if (generator->m_state != State::Executing)
        asyncGeneratorResumeNext(state, generator);
    return Value(capability.promise);
}

namespace {

Value awaitReturnFulfilled(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    auto* generator = static_cast<AsyncGeneratorObject*>(
        NativeFunctionObjectWithSlots::callee(state)->slot(0).asPointerValue());
    // Must come before the resolve: its resume loop stops at once in AwaitingReturn and would
    // leave later requests unanswered.
    generator->setGeneratorState(AsyncGeneratorObject::State::Completed);
    AsyncGeneratorObject::asyncGeneratorResolve(state, generator, argv[0], true);
    return Value();
}

Value awaitReturnRejected(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    auto* generator = static_cast<AsyncGeneratorObject*>(
        NativeFunctionObjectWithSlots::callee(state)->slot(0).asPointerValue());
    generator->setGeneratorState(AsyncGeneratorObject::State::Completed);
    AsyncGeneratorObject::asyncGeneratorReject(state, generator, argv[0]);
    return Value();
}

} // namespace

// For example, return(5) on a generator that never started goes from SuspendedStart to Completed
// to AwaitingReturn without running the body; once 5 is awaited, the request resolves with value 5
// and done true.
void AsyncGeneratorObject::asyncGeneratorResumeNext(ExecutionState& state, AsyncGeneratorObject* generator)
{
    while (generator->m_state != State::AwaitingReturn && generator->m_state != State::Executing
        && generator->m_queueHead < generator->m_queue.size()) {
        const Request& request = generator->m_queue[generator->m_queueHead];
        // Type and value are copied out because settling or running the body can change the queue
        // under the reference.
        CompletionType type = request.type;
        Value value = Value::fromWord(request.valueWord);
        if (type != CompletionType::Normal) {
            if (generator->m_state == State::SuspendedStart)
                generator->m_state = State::Completed;
            if (generator->m_state == State::Completed) {
                if (type == CompletionType::Throw) {
                    rejectFirstRequest(state, generator, value);
                    continue;
                }
                generator->m_state = State::AwaitingReturn;
                GlobalObject* global = state.context()->globalObject();
                // A value whose promise resolution throws (a broken
                // "constructor") rejects this request instead of throwing
                // out of return().
                Value promise;
                try {
                    promise = PromiseObject::promiseResolve(state, global->promise(state), value);
                } catch (const Value& thrown) {
                    // Leaves AwaitingReturn again, since no reaction will come to do it and the
                    // loop would otherwise end here.
                    generator->m_state = State::Completed;
                    rejectFirstRequest(state, generator, thrown);
                    continue;
                }
                auto* onFulfilled = new NativeFunctionObjectWithSlots(state, awaitReturnFulfilled, 1, 1);
                auto* onRejected = new NativeFunctionObjectWithSlots(state, awaitReturnRejected, 1, 1);
                onFulfilled->setSlot(0, Value(generator));
                onRejected->setSlot(0, Value(generator));
                static_cast<PromiseObject*>(promise.asPointerValue())->then(state, Value(onFulfilled), Value(onRejected));
                // The request stays queued; one of the two reactions settles it and restarts the
                // loop.
                return;
            }
        } else if (generator->m_state == State::Completed) {
            settleFirstRequest(state, generator, Value(), true);
            continue;
        }
        // Set before the body starts, so that requests it makes on its own generator are only
        // queued.
        generator->m_state = State::Executing;
        ExecutionPauser::start(state, &generator->m_pauser, generator, value, type == CompletionType::Return,
            type == CompletionType::Throw, ExecutionPauser::StartFrom::AsyncGenerator);
    }
}

void AsyncGeneratorObject::settleFirstRequest(
    ExecutionState& state, AsyncGeneratorObject* generator, const Value& value, bool done)
{
    // Taken off before the call, because resolving looks up `then` on the result and may run
    // script that enters this queue again.
    Request request = generator->takeFirstRequest();
    Value result(IteratorObject::createIterResultObject(state, value, done));
    Object::call(state, Value::fromWord(request.resolveWord), Value(), 1, &result);
}

void AsyncGeneratorObject::rejectFirstRequest(ExecutionState& state, AsyncGeneratorObject* generator, const Value& exception)
{
    Request request = generator->takeFirstRequest();
    Value reason = exception;
    Object::call(state, Value::fromWord(request.rejectWord), Value(), 1, &reason);
}

void AsyncGeneratorObject::asyncGeneratorResolve(
    ExecutionState& state, AsyncGeneratorObject* generator, const Value& value, bool done)
{
    // Settling removes the request, so the loop that follows starts with the next one.
    settleFirstRequest(state, generator, value, done);
    asyncGeneratorResumeNext(state, generator);
}

void AsyncGeneratorObject::asyncGeneratorReject(ExecutionState& state, AsyncGeneratorObject* generator, const Value& exception)
{
    rejectFirstRequest(state, generator, exception);
    asyncGeneratorResumeNext(state, generator);
}

} // namespace Kestrone
