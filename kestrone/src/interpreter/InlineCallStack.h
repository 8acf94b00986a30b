// The interpreter's own stack of script-to-script calls: a plain call (see
// CodeBlockInfo::plainCallBlock) whose code opens no nested runs goes on in
// the caller's loop instead of a native call. Its frame here holds the
// callee's state, function record, environment and register file, and where
// the caller goes on when the callee returns. The collector scans the used
// part as a root. When the stack is full, calls take the native way (whose
// depth check then ends a runaway recursion as before).
#pragma once

#include "interpreter/ByteCodeInterpreter.h"
#include "runtime/ExecutionState.h"
#include "runtime/PlainCallFrame.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class InlineCallStack {
public:
    struct Frame {
        // The frame below (null for the first).
        Frame* previous;
        // The callee's byte code, for its active-frame count.
        ByteCodeBlock* block;
        // The caller: its state, its call record and block (what its
        // program-counter slot shows while the callee runs), its register
        // file, the register that takes the result and the record it goes
        // on at.
        ExecutionState* callerState;
        ByteCodeInterpreter::RunningCode callerCode;
        Value* callerRegisters;
        Value* result;
        uint8_t* callerNext;
        // The receiver of a construct (null for a call;
        // derivedConstructMark() for a derived class's construct, whose this
        // value is in the call's record).
        Object* constructed;
        // For a construct (only then set): the record of the derived
        // constructor call whose `super(...)` it is, or null.
        FunctionEnvironmentRecord* superOf;
        ExecutionState state;
        // The state of a native function the call went through (see
        // KESTRONE_ENTER_PLAIN_FRAME), when it did.
        ExecutionState throughState;
        PlainCallFrame call;
        // The callee's register file follows.
        Value* registers() { return reinterpret_cast<Value*>(this + 1); }
    };
    static_assert(sizeof(Frame) % alignof(Value) == 0, "the register file follows the frame");

    // What a derived class's construct keeps as its receiver: no object,
    // only a mark (aligned like one, so a scan of the stack passes it by).
    static Object* derivedConstructMark() { return reinterpret_cast<Object*>(alignof(void*)); }

    // A frame with room for `registerCount` registers on top of the stack,
    // or null when the stack has no room for it (or is not made yet). The
    // caller fills it before anything can collect (its block first).
    static Frame* push(size_t registerCount)
    {
        size_t bytes = sizeof(Frame) + registerCount * sizeof(Value);
        uintptr_t top = reinterpret_cast<uintptr_t>(s_top);
        if (__builtin_expect(bytes > reinterpret_cast<uintptr_t>(s_limit) - top, 0))
            return nullptr;
        auto* frame = reinterpret_cast<Frame*>(s_top);
        frame->previous = s_current;
        s_current = frame;
        s_top += bytes;
        return frame;
    }
    // Takes the top frame off.
    static void pop(Frame* frame)
    {
        s_current = frame->previous;
        s_top = reinterpret_cast<uint8_t*>(frame);
    }
    // The top frame (null when empty) and the end of the used part.
    static Frame* current() { return s_current; }
    static uint8_t* topOfStack() { return s_top; }
    // Takes off every frame above `frame` (a run of the loop left by an
    // exception).
    static void unwindTo(Frame* frame);
    // Adds every frame to its block's active-frame count (`running` true),
    // or takes them out again: the frames count only while the VM looks
    // for code to release.
    static void countFrames(bool running);
    // Makes the stack and has the collector scan it (once, before a run
    // first pushes; push answers null until then).
    static void makeReady();

    // Pops whatever frames a run of the loop left on the stack when it
    // ends, by an exception or otherwise.
    class RunScope {
    public:
        RunScope()
            : m_base(s_current)
        {
        }
        ~RunScope()
        {
            if (__builtin_expect(s_current != m_base, 0))
                unwindTo(m_base);
        }
        Frame* base() const { return m_base; }
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        Frame* m_base;
    };

private:
    static uint8_t* s_top;
    static uint8_t* s_limit;
    static Frame* s_current;
};

} // namespace Kestrone
