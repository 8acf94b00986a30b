// What a body that can pause in the middle (a generator, an async function,
// an async generator) keeps between its runs: its execution state, register
// file and byte code, where to go on, and the tail code that opens the try,
// with and block runs around the pause point again when the body resumes
// (those runs are nested interpreter calls whose native frames are gone once
// the body paused).
//
// `start` runs the body for the first time or resumes it and settles what the
// run gives its caller; `pause` is called by the interpreter's suspension
// record, after which every nested run of the body returns up to `start`.
#pragma once

#include "runtime/GCVector.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ByteCodeBlock;
class ExecutionState;
class ExtendedExecutionState;
class LexicalEnvironment;
class Object;
struct PendingCompletion;

class ExecutionPauser {
public:
    enum class PauseReason : int32_t {
        Yield = 0,
        Await = 1,
        GeneratorsInitialize = 2,
    };
    enum class StartFrom : int32_t {
        Generator = 0,
        Async = 1,
        AsyncGenerator = 2,
    };
    static constexpr uint16_t noRegister = 0xFFFF;

    // Collected, scanned memory (a pauser also lives inside generator objects).
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*) { }

    ExecutionPauser(Object* source, ExtendedExecutionState* bodyState, Value* registerFile, ByteCodeBlock* block);

    // Runs or resumes the body of `pauser` for `caller`: answers the
    // generator's iterator result, the async function's promise or the
    // async generator's step result. An exception out of a generator body
    // (or out of an async generator that has not started) propagates.
    static Value start(ExecutionState& caller, ExecutionPauser* pauser, Object* source, const Value& resumeValue,
        bool isAbruptReturn, bool isAbruptThrow, StartFrom from);

    // Records a pause of the body running in `state`; the interpreter then
    // leaves every nested run up to start. `tail` lists the {kind, position}
    // pairs of the runs around the pause point, outermost first.
    static void pause(ExecutionState* state, const Value& value, const uint8_t* tail, size_t tailLength,
        size_t nextPosition, uint16_t resumeValueRegister, uint16_t resumeKindRegister, PauseReason reason);

    // The pauser of the body running in `state`.
    static ExecutionPauser* of(ExecutionState* state);

    Object* sourceObject() const { return m_sourceObject; }
    ExtendedExecutionState* executionState() const { return m_executionState; }
    bool hasStarted() const { return m_resumeByteCodePosition != SIZE_MAX; }
    bool isCompleted() const { return !m_byteCodeBlock; }
    const Value& resumeValue() const { return m_resumeValue; }
    size_t resumePosition() const { return m_resumeByteCodePosition; }
    // Whether the code reads the resume kind from a register (else a throw
    // or return resumption happens at the resume point itself).
    bool resumeKindInRegister() const { return m_resumeStateIndex != noRegister; }

    // The promise of an async body and its resolving functions.
    void setPromiseCapability(const Value& promise, const Value& resolve, const Value& reject)
    {
        m_promise = promise;
        m_resolveFunction = resolve;
        m_rejectFunction = reject;
    }
    const Value& promise() const { return m_promise; }

    // While the tail code runs: the environment a with or block run opens
    // again (the next one outwards-in).
    LexicalEnvironment* nextReplayEnvironment();

    // A try statement that paused in its finally part keeps what was
    // pending when the part began; the resumed statement takes it back.
    struct PendingFinally {
        size_t depth;
        PendingCompletion* pending;
        uint64_t threw;
        uint64_t thrownWord;
    };
    void saveFinallyState(const PendingFinally& saved) { m_pendingFinally.append(saved); }
    bool takeFinallyState(size_t depth, PendingFinally& out);

private:
    void reset(bool keepRejection);
    void buildTailCode(const uint8_t* tail, size_t tailLength);

    ExtendedExecutionState* m_executionState;
    Object* m_sourceObject;
    Value* m_registerFile;
    ByteCodeBlock* m_byteCodeBlock;
    uint8_t* m_tailCode = nullptr;
    // The tail code a resumed run is still leaving when the body pauses
    // again: kept until the next start (records are reached only through
    // interior pointers meanwhile).
    uint8_t* m_retiredTailCode = nullptr;
    size_t m_tailCodeSize = 0;
    size_t m_tailCodeCapacity = 0;
    size_t m_resumeByteCodePosition = SIZE_MAX;
    size_t m_resumeProcessPosition = SIZE_MAX;
    bool m_hasPauseRecord = false;
    PauseReason m_pauseReason = PauseReason::Yield;
    Value m_pauseValue;
    Value m_resumeValue;
    uint16_t m_resumeValueIndex = noRegister;
    uint16_t m_resumeStateIndex = noRegister;
    Value m_promise = Value(Value::EmptyValue);
    Value m_resolveFunction = Value(Value::EmptyValue);
    Value m_rejectFunction = Value(Value::EmptyValue);
    // The innermost environment at the pause and how many with and block
    // runs lie around the pause point; the replay counts the ones opened.
    LexicalEnvironment* m_pausedEnvironment = nullptr;
    size_t m_environmentLevels = 0;
    size_t m_replayedLevels = 0;
    GCVector<PendingFinally, true> m_pendingFinally;
};

} // namespace Kestrone
