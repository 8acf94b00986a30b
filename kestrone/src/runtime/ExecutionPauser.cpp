/*
 * Runs bodies that can stop in the middle and carries what they need from one run to the next.
 * `start` stores the resume value, enters the interpreter at the body's own code or at the tail
 * code, and then either hands on the pause record or settles the completion or exception for its
 * kind of caller. `pause`, called from inside that run, saves the innermost environment and has
 * `buildTailCode` copy the opening records of the runs around the pause point, closed by a
 * ResumeExecution record. The next `start` writes the kind of resumption into that record before
 * running it. After a completion or a script exception `reset` empties the pauser, which cannot be
 * started again.
 */
#include "runtime/ExecutionPauser.h"

#include "bytecode/ByteCodeBlock.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "runtime/AsyncGeneratorObject.h"
#include "runtime/Context.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ExecutionState.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/GeneratorObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/KestroneAssert.h"
#include "kestrone/HeapStress.h"

#include <cstring>
#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

// The kinds of the {kind, position} pairs behind a suspension record.
enum TailKind : uint64_t {
    // The three parts of a try must keep the values 0 to 2: `buildTailCode` tests `kind <=
    // TailFinally` and shifts 4 by the kind, which gives the flag bits 4, 8 and 16.
    TailTry = 0,
    TailCatch = 1,
    TailFinally = 2,
    TailWith = 3,
    TailBlock = 4,
};

// Puts the body's state back under its previous parent however the run ends.
class ParentScope {
public:
    ParentScope(ExecutionState* body, ExecutionState* caller)
        : m_body(body)
        , m_saved(body->parent())
    {
        // Each resumption may come from a different caller, so walks along `parent()` must lead
        // from the body to the present one.
        body->setParent(caller);
    }
    ~ParentScope() { m_body->setParent(m_saved); }

private:
    ExecutionState* m_body;
    ExecutionState* m_saved;
};

} // namespace

void* ExecutionPauser::operator new(size_t size)
{
    HeapStress::countAllocation();
    void* memory = GC_MALLOC(size);
    // GC_MALLOC reports exhaustion with null. The bad_alloc is not a `Value`, so the catch clause
    // in `start` does not take it.
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

ExecutionPauser::ExecutionPauser(Object* source, ExtendedExecutionState* bodyState, Value* registerFile, ByteCodeBlock* block)
    : m_executionState(bodyState)
    , m_sourceObject(source)
    , m_registerFile(registerFile)
    , m_byteCodeBlock(block)
{
}

// Requires that `state` or one of its parents holds a pauser; the nearest one is answered.
ExecutionPauser* ExecutionPauser::of(ExecutionState* state)
{
    ExecutionState::PauserLookup lookup = state->resolveExecutionPauser();
    KESTRONE_RELEASE_ASSERT(lookup.pauser);
    return static_cast<ExecutionPauser*>(lookup.pauser);
}

// Answers the environments from the outermost to the innermost, one per call. With three levels
// the first call goes 3 - 1 - 0 = 2 steps out from the paused environment, the second 1 step, and
// the third answers the paused environment itself. More calls than levels fail the assertion.
LexicalEnvironment* ExecutionPauser::nextReplayEnvironment()
{
    KESTRONE_RELEASE_ASSERT(m_replayedLevels < m_environmentLevels);
    size_t outwards = m_environmentLevels - 1 - m_replayedLevels++;
    LexicalEnvironment* environment = m_pausedEnvironment;
    while (outwards--)
        environment = environment->outer();
    return environment;
}

// Searches from the newest entry, so of two entries with the same depth the later one is taken.
// The entry is removed and cannot be restored twice; when none matches, `out` stays untouched.
bool ExecutionPauser::takeFinallyState(size_t depth, PendingFinally& out)
{
    for (size_t index = m_pendingFinally.size(); index-- > 0;) {
        if (m_pendingFinally[index].depth == depth) {
            out = m_pendingFinally[index];
            m_pendingFinally.removeAt(index);
            return true;
        }
    }
    return false;
}

// Drops the references so that the pauser no longer keeps the body's memory alive. The null byte
// code block is what `isCompleted` tests, and the null state makes a further `start` fail its
// assertion. The resume position stays, so `hasStarted` remains true. Callers must copy the
// promise functions they still need before calling this with false.
void ExecutionPauser::reset(bool keepRejection)
{
    m_executionState = nullptr;
    m_registerFile = nullptr;
    m_byteCodeBlock = nullptr;
    m_tailCode = nullptr;
    m_retiredTailCode = nullptr;
    m_tailCodeSize = m_tailCodeCapacity = 0;
    m_resumeProcessPosition = SIZE_MAX;
    m_hasPauseRecord = false;
    m_pauseValue = Value();
    m_resumeValue = Value();
    m_pausedEnvironment = nullptr;
    m_pendingFinally.clear();
    if (!keepRejection) {
        m_promise = m_resolveFunction = m_rejectFunction = Value(Value::EmptyValue);
    }
}

Value ExecutionPauser::start(ExecutionState& caller, ExecutionPauser* pauser, Object* source, const Value& resumeValue,
    bool isAbruptReturn, bool isAbruptThrow, StartFrom from)
{
    ExtendedExecutionState* body = pauser->m_executionState;
    KESTRONE_RELEASE_ASSERT(body);
    Value* registers = pauser->m_registerFile;
    ByteCodeBlock* block = pauser->m_byteCodeBlock;
    // Before the first pause both register indexes are `noRegister`, so a first run leaves the
    // register file as it was set up.
    if (pauser->m_resumeValueIndex != noRegister)
        registers[pauser->m_resumeValueIndex] = resumeValue;
    // The kind is 1 for a throw, 2 for a return and 0 for a normal resumption; a throw wins if
    // both flags are set.
    if (pauser->m_resumeStateIndex != noRegister)
        registers[pauser->m_resumeStateIndex] = Value(static_cast<int32_t>(isAbruptThrow ? 1 : isAbruptReturn ? 2 : 0));
    pauser->m_resumeValue = resumeValue;
    // The run that was leaving this code has returned by now, so nothing executes it any more.
    pauser->m_retiredTailCode = nullptr;
    if (pauser->m_resumeProcessPosition != SIZE_MAX) {
        auto* resume = reinterpret_cast<Record::ResumeExecution*>(pauser->m_tailCode + pauser->m_resumeProcessPosition);
        // The record was built at the pause, before the kind of resumption was known, so the flags
        // are filled in here.
        resume->resumeWithReturn = isAbruptReturn;
        resume->resumeWithThrow = isAbruptThrow;
    }

    Value completion;
    bool threw = false;
    Value thrown;
    {
        // The inner block ends before anything is settled, so the body has its former parent back
        // when resolve or reject functions are called.
        ParentScope parent(body, &caller);
        try {
            if (!pauser->hasStarted()) {
                completion = ByteCodeInterpreter::interpret(body, block, block->code(), registers);
            } else {
                // The tail code opens the runs around the pause point again,
                // outermost first, each at the environment it had.
                LexicalEnvironment* base = pauser->m_pausedEnvironment;
                // Steps out past the with and block runs to the environment that surrounds them.
                // With two such runs the base is two steps out, and the replayed runs then enter
                // the inner ones through `nextReplayEnvironment`.
                for (size_t level = 0; level < pauser->m_environmentLevels; level++)
                    base = base->outer();
                body->setLexicalEnvironment(base);
                pauser->m_replayedLevels = 0;
                completion = ByteCodeInterpreter::interpret(body, block, pauser->m_tailCode, registers);
            }
        } catch (const Value& value) {
            // Exceptions of other types, such as ExecutionTerminated, are not caught here and
            // leave `start` unsettled.
            threw = true;
            thrown = value;
        }
        // `pause` marks the states up to the one that holds the pauser; the body's mark must not
        // last into its next run.
        body->setPausing(false);
    }

    // A paused run also returns normally from the interpreter, so the record tells a pause from a
    // completion. It is cleared here, or the end of the next run would be taken for another pause.
    if (!threw && pauser->m_hasPauseRecord) {
        pauser->m_hasPauseRecord = false;
        Value value = pauser->m_pauseValue;
        pauser->m_pauseValue = Value();
        if (pauser->m_pauseReason == PauseReason::GeneratorsInitialize)
            return value;
        switch (from) {
        case StartFrom::Generator:
            return value;
        case StartFrom::Async:
            // The caller gets the promise of the whole function, not the value being awaited.
            return pauser->m_promise;
        case StartFrom::AsyncGenerator:
            return value;
        }
        return value;
    }

    if (!threw) {
        switch (from) {
        case StartFrom::Generator: {
            // A yielded value is handed back as `pause` received it, while the final completion is
            // wrapped here as a finished iterator result.
            static_cast<GeneratorObject*>(source)->setGeneratorState(GeneratorObject::State::CompletedReturn);
            pauser->reset(false);
            return Value(IteratorObject::createIterResultObject(caller, completion, true));
        }
        case StartFrom::Async: {
            // Both values are copied first because `reset` empties them. Resetting before the call
            // means that whatever the call runs finds the body completed.
            Value promise = pauser->m_promise;
            Value resolve = pauser->m_resolveFunction;
            pauser->reset(false);
            Value argument = completion;
            Object::call(caller, resolve, Value(), 1, &argument);
            return promise;
        }
        case StartFrom::AsyncGenerator: {
            auto* generator = static_cast<AsyncGeneratorObject*>(source);
            // The state changes before the request is settled, so code reached from there sees a
            // completed generator.
            generator->setGeneratorState(AsyncGeneratorObject::State::Completed);
            pauser->reset(false);
            AsyncGeneratorObject::settleFirstRequest(caller, generator, completion, true);
            return Value();
        }
        }
    }

    switch (from) {
    case StartFrom::Generator:
        static_cast<GeneratorObject*>(source)->setGeneratorState(GeneratorObject::State::CompletedThrow);
        pauser->reset(false);
        // The sandbox keeps the frames of the throw in the body.
        throw Value(thrown);
    // The exception becomes a rejection: the caller receives the promise and no exception.
    case StartFrom::Async: {
        Value promise = pauser->m_promise;
        Value reject = pauser->m_rejectFunction;
        pauser->reset(false);
        Object::call(caller, reject, Value(), 1, &thrown);
        return promise;
    }
    case StartFrom::AsyncGenerator: {
        auto* generator = static_cast<AsyncGeneratorObject*>(source);
        pauser->reset(false);
        // While the generator is still in SuspendedStart the exception goes to the caller; later
        // ones reject the first request instead.
        if (generator->generatorState() == AsyncGeneratorObject::State::SuspendedStart)
            throw Value(thrown);
        generator->setGeneratorState(AsyncGeneratorObject::State::Completed);
        AsyncGeneratorObject::rejectFirstRequest(caller, generator, thrown);
        return Value();
    }
    }
    return Value();
}

void ExecutionPauser::pause(ExecutionState* state, const Value& value, const uint8_t* tail, size_t tailLength,
    size_t nextPosition, uint16_t resumeValueRegister, uint16_t resumeKindRegister, PauseReason reason)
{
    ExecutionState::PauserLookup lookup = state->resolveExecutionPauser();
    KESTRONE_RELEASE_ASSERT(lookup.pauser);
    // The mark is set before the test, so the state holding the pauser is marked too. The walk
    // ends because the lookup found that state along the same parents.
    for (ExecutionState* walk = state;; walk = walk->parent()) {
        walk->setPausing(true);
        if (walk == lookup.state)
            break;
    }
    auto* pauser = static_cast<ExecutionPauser*>(lookup.pauser);
    pauser->m_resumeValueIndex = resumeValueRegister;
    pauser->m_resumeStateIndex = resumeKindRegister;
    // Storing a position makes `hasStarted` true, which sends the next `start` to the tail code.
    pauser->m_resumeByteCodePosition = nextPosition;
    pauser->m_pausedEnvironment = state->lexicalEnvironment();

    Value handed = value;
    // An await leaves the generator's state alone; a yield changes it.
    if (reason == PauseReason::Yield) {
        Object* source = pauser->m_sourceObject;
        if (source->isGeneratorObject()) {
            static_cast<GeneratorObject*>(source)->setGeneratorState(GeneratorObject::State::SuspendedYield);
        } else if (source->isAsyncGeneratorObject()) {
            auto* generator = static_cast<AsyncGeneratorObject*>(source);
            generator->setGeneratorState(AsyncGeneratorObject::State::SuspendedYield);
            // The yielded value reaches its receiver through the request, marked as not done, so
            // the caller of `start` is handed an empty default value.
            AsyncGeneratorObject::settleFirstRequest(*state, generator, value, false);
            handed = Value();
        }
    }

    pauser->m_retiredTailCode = pauser->m_tailCode;
    pauser->m_tailCode = nullptr;
    pauser->m_tailCodeSize = 0;
    // With no capacity left `buildTailCode` must allocate, and cannot write over the code that the
    // current run is still leaving.
    pauser->m_tailCodeCapacity = 0;
    pauser->m_resumeProcessPosition = SIZE_MAX;
    if (pauser->m_byteCodeBlock)
        pauser->buildTailCode(tail, tailLength);
    // Set after the allocation, so a bad_alloc there leaves no pause record behind.
    pauser->m_hasPauseRecord = true;
    pauser->m_pauseReason = reason;
    pauser->m_pauseValue = handed;
}

void ExecutionPauser::buildTailCode(const uint8_t* tail, size_t tailLength)
{
    // Each pair is two 64-bit words, so a tail of 48 bytes describes three runs.
    size_t count = tailLength / 16;
    uint8_t* code = m_byteCodeBlock->code();
    size_t needed = Record::ResumeExecution::size;
    for (size_t index = 0; index < count; index++) {
        uint64_t kind;
        memcpy(&kind, tail + index * 16, sizeof(kind));
        needed += kind <= TailFinally ? Record::RunTry::size
            : kind == TailWith        ? Record::RunWithStatement::size
                                      : Record::RunBlockScope::size;
    }
    if (needed > m_tailCodeCapacity) {
        size_t capacity = needed + needed / 4;
        HeapStress::countAllocation();
        // The collector does not scan atomic memory, so the pointer to this pauser in the closing
        // record does not keep the pauser alive.
        m_tailCode = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(capacity));
        if (!m_tailCode)
            throw std::bad_alloc();
        m_tailCodeCapacity = capacity;
    }
    // Each run is a copy of its opening record (handler word included), so
    // that the opener finds its parts where the body has them; a try also
    // says in which part it paused.
    size_t size = 0;
    // Counts the with and block runs but no try: block, try, with gives two levels. `start` and
    // `nextReplayEnvironment` rely on this number.
    m_environmentLevels = 0;
    for (size_t index = 0; index < count; index++) {
        uint64_t kind;
        uint64_t position;
        memcpy(&kind, tail + index * 16, sizeof(kind));
        memcpy(&position, tail + index * 16 + 8, sizeof(position));
        if (kind <= TailFinally) {
            memcpy(m_tailCode + size, code + position, Record::RunTry::size);
            // Changes the copy and not the body's code. A pause in the catch part (kind 1) sets 4
            // << 1 = 8.
            reinterpret_cast<Record::RunTry*>(m_tailCode + size)->flags |= static_cast<uint8_t>(4u << kind);
            size += Record::RunTry::size;
        } else if (kind == TailWith) {
            memcpy(m_tailCode + size, code + position, Record::RunWithStatement::size);
            size += Record::RunWithStatement::size;
            m_environmentLevels++;
        } else {
            memcpy(m_tailCode + size, code + position, Record::RunBlockScope::size);
            size += Record::RunBlockScope::size;
            m_environmentLevels++;
        }
    }
    Record::ResumeExecution resume(0, 0, this);
    // The copied records brought their handler word along; this one is built here and needs it
    // filled in.
    resume.header = reinterpret_cast<uint64_t>(opcodeHandlerTable[static_cast<size_t>(Opcode::ResumeExecution)]);
    memcpy(m_tailCode + size, &resume, sizeof(resume));
    m_resumeProcessPosition = size;
    m_tailCodeSize = size + Record::ResumeExecution::size;
}

} // namespace Kestrone
