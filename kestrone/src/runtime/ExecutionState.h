// The state every engine operation receives: the running realm, the lexical
// environment, the native function being run (for native frames), the
// caller's state, the flags with the argument count, and the arguments as
// passed. States of calls live in the native frame of the call.
#pragma once

#include "kestrone/ThreadLocal.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class Context;
class EnvironmentRecord;
class ExtendedExecutionState;
class LexicalEnvironment;
class Object;
class Script;
class Value;

class ExecutionState {
public:
    // Bits of the flags word; the argument count sits above `argumentCountShift`.
    static constexpr uint64_t hasExtendedPartFlag = 1;
    static constexpr uint64_t strictFlag = 2;
    static constexpr uint64_t nativeFrameFlag = 4;
    // Set on the states of a body that is pausing (a yield or an await is
    // leaving every nested run of it up to the pauser's start).
    static constexpr uint64_t pausingFlag = 8;
    static constexpr unsigned argumentCountShift = 4;

    // The empty state, used before any realm exists.
    ExecutionState() = default;

    // A state that only carries a realm.
    explicit ExecutionState(Context* context)
        : m_context(context)
    {
    }

    ExecutionState(Context* context, bool inStrictMode)
        : m_context(context)
        , m_flagsAndCount(inStrictMode ? strictFlag : 0)
    {
    }

    // A state under a caller, with no environment (sandboxes and builtins).
    ExecutionState(Context* context, ExecutionState* parent, bool inStrictMode = false)
        : m_context(context)
        , m_parent(parent)
        , m_flagsAndCount(inStrictMode ? strictFlag : 0)
    {
    }

    ExecutionState(Context* context, LexicalEnvironment* lexicalEnvironment, Object* nativeCallee,
        ExecutionState* parent, uint64_t flagsAndCount, Value* argv)
        : m_context(context)
        , m_lexicalEnvironment(lexicalEnvironment)
        , m_nativeCallee(nativeCallee)
        , m_parent(parent)
        , m_flagsAndCount(flagsAndCount)
        , m_argv(argv)
    {
    }

    // The state of a native function call.
    static ExecutionState forNativeCall(
        Context* context, Object* callee, ExecutionState* parent, size_t argc, Value* argv, bool isStrict)
    {
        return ExecutionState(context, nullptr, callee, parent,
            (static_cast<uint64_t>(argc) << argumentCountShift) | nativeFrameFlag | (isStrict ? strictFlag : 0), argv);
    }

    // The state of a script function call whose code opens no nested runs
    // (those need the extended part).
    static ExecutionState forScriptCall(
        Context* context, LexicalEnvironment* environment, ExecutionState* parent, size_t argc, Value* argv, bool isStrict)
    {
        return ExecutionState(context, environment, nullptr, parent,
            (static_cast<uint64_t>(argc) << argumentCountShift) | (isStrict ? strictFlag : 0), argv);
    }

    Context* context() const { return m_context; }
    // A plain script call builds its record and environment only when
    // something reads them: until then the environment word is the address
    // of its PlainCallFrame with this bit set, and the first read builds
    // them there.
    static constexpr uintptr_t pendingEnvironmentBit = 1;
    LexicalEnvironment* lexicalEnvironment() const
    {
        if (__builtin_expect(reinterpret_cast<uintptr_t>(m_lexicalEnvironment) & pendingEnvironmentBit, 0))
            return buildPendingEnvironment();
        return m_lexicalEnvironment;
    }
    bool hasPendingEnvironment() const
    {
        return reinterpret_cast<uintptr_t>(m_lexicalEnvironment) & pendingEnvironmentBit;
    }
    // The PlainCallFrame of the pending record, while hasPendingEnvironment().
    void* pendingFrame() const
    {
        return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(m_lexicalEnvironment) - pendingEnvironmentBit);
    }
    void setLexicalEnvironment(LexicalEnvironment* environment) { m_lexicalEnvironment = environment; }
    Object* nativeCallee() const { return m_nativeCallee; }
    // Script frames keep in the same word the address of the running
    // interpreter loop's program counter (null before the loop starts), so
    // that slow paths and stack traces can find the current record.
    uint8_t** programCounterSlot() const
    {
        return isNativeFrame() ? nullptr : reinterpret_cast<uint8_t**>(m_nativeCallee);
    }
    void setProgramCounterSlot(uint8_t** slot) { m_nativeCallee = reinterpret_cast<Object*>(slot); }
    ExecutionState* parent() const { return m_parent; }
    // A paused body's state hangs under whoever resumes it.
    void setParent(ExecutionState* parent) { m_parent = parent; }
    bool isPausing() const { return m_flagsAndCount & pausingFlag; }
    void setPausing(bool on) { m_flagsAndCount = on ? (m_flagsAndCount | pausingFlag) : (m_flagsAndCount & ~pausingFlag); }
    bool inStrictMode() const { return m_flagsAndCount & strictFlag; }
    bool isNativeFrame() const { return m_flagsAndCount & nativeFrameFlag; }
    bool hasExtendedPart() const { return m_flagsAndCount & hasExtendedPartFlag; }
    size_t argc() const { return static_cast<size_t>((m_flagsAndCount >> argumentCountShift) & ((uint64_t(1) << 56) - 1)); }
    Value* argv() const { return m_argv; }

    // Hands the value to the realm's current sandbox; without one the
    // process stops.
    [[noreturn]] void throwException(const Value& value);

    // Questions about the running code, answered by walking the states and
    // their environments. A state's blocks and with statements run under
    // records of their own on the same state, so the walks over states look
    // through those to the record of the state's code: the function record
    // of a call, the global record of a script (or its module record).

    // The running function: a script function (its call's record) or, for a
    // native frame, the native function; null when there is none.
    Object* resolveCallee();
    // The function this state itself runs: the function of its code's
    // function record, or its native callee; null for the states of
    // scripts, modules and sandboxes.
    Object* activeFunction();
    // The script of the innermost calling code, skipping this state (the
    // native function that asks); null when none is found.
    Script* mostNearestScript();
    // The environment of the nearest function record (the caller makes sure
    // there is one).
    LexicalEnvironment* mostNearestFunctionLexicalEnvironment();
    // The first environment of this state's chain whose record is heap
    // allocated; null when none.
    LexicalEnvironment* mostNearestHeapAllocatedLexicalEnvironment();
    // The home object of the innermost function of this state's chain that
    // has one; null when none.
    Object* mostNearestHomeObject();
    // The object that names the class of the running code for private
    // names (the class key of the innermost function written in a class
    // body); throws TypeError "Cannot read/write private member here"
    // outside any class body.
    Object* findPrivateMemberContextObject();
    // The nearest record with a this binding (the global record at the
    // latest).
    EnvironmentRecord* getThisEnvironment();
    // The new.target of the this environment; null for a call and outside
    // functions.
    Object* getNewTarget();
    // The object super property lookups start from: ReferenceError "Invalid
    // super binding" where there is no super binding, TypeError when the home
    // object's prototype is null.
    Object* getSuperBase();
    // What `super(...)` calls: the prototype of the active function, or
    // TypeError "Invalid super binding" when that is not a constructor.
    Object* getSuperConstructor();
    // The pauser of the innermost suspendable body and the state that holds
    // it (the caller makes sure there is one).
    struct PauserLookup {
        void* pauser;
        ExtendedExecutionState* state;
    };
    PauserLookup resolveExecutionPauser();
    // Whether the running code may pause: it is a generator or async
    // function's body, or top-level code run by a pauser.
    bool inPauserScope();

private:
    LexicalEnvironment* buildPendingEnvironment() const;

    Context* m_context = nullptr;
    mutable LexicalEnvironment* m_lexicalEnvironment = nullptr;
    Object* m_nativeCallee = nullptr;
    ExecutionState* m_parent = nullptr;
    uint64_t m_flagsAndCount = 0;
    Value* m_argv = nullptr;
};

static_assert(sizeof(ExecutionState) == 6 * sizeof(void*), "six words");

// The native stack guard: throws RangeError "Maximum call stack size
// exceeded" in `state` once the machine stack has grown below the thread's
// limit (the lowest address of the stack plus 256 KiB). Call it from every
// call slot and recursive walk before the new activation exists.
void throwStackOverflowError(ExecutionState& state);
inline void checkStackLimit(ExecutionState& state)
{
    if (__builtin_expect(ThreadLocal::isStackExhausted(), 0))
        throwStackOverflowError(state);
}

} // namespace Kestrone
