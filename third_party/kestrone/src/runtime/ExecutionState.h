// The state every engine operation receives: the running realm, the lexical
// environment, the native function being run (for native frames), the
// caller's state, the flags with the argument count, and the arguments as
// passed. States of calls live in the native frame of the call.
#pragma once

#include "runtime/ThreadLocal.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class Context;
class LexicalEnvironment;
class Object;
class Value;

class ExecutionState {
public:
    // Bits of the flags word; the argument count sits above `argumentCountShift`.
    static constexpr uint64_t hasExtendedPartFlag = 1;
    static constexpr uint64_t strictFlag = 2;
    static constexpr uint64_t nativeFrameFlag = 4;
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

    Context* context() const { return m_context; }
    LexicalEnvironment* lexicalEnvironment() const { return m_lexicalEnvironment; }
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
    bool inStrictMode() const { return m_flagsAndCount & strictFlag; }
    bool isNativeFrame() const { return m_flagsAndCount & nativeFrameFlag; }
    bool hasExtendedPart() const { return m_flagsAndCount & hasExtendedPartFlag; }
    size_t argc() const { return static_cast<size_t>((m_flagsAndCount >> argumentCountShift) & ((uint64_t(1) << 56) - 1)); }
    Value* argv() const { return m_argv; }

    // Hands the value to the realm's current sandbox; without one the
    // process stops.
    [[noreturn]] void throwException(const Value& value);

private:
    Context* m_context = nullptr;
    LexicalEnvironment* m_lexicalEnvironment = nullptr;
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
