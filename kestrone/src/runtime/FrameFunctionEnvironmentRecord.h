// The record of a call whose code makes closures on some paths only (a
// helper that wraps its callback in a function for one case of its
// arguments): the record and its environment start in the call's native
// frame, as those of a call that makes no closure, and move to collected
// memory when the call makes its first closure. The moved record holds the
// same bindings in the same room (the frame's record reads and writes them
// there from then on), so whichever of the two environments the running
// code next sees, it sees the same names.
//
// Only code whose record nothing else keeps past the call takes this way:
// no direct eval or with anywhere inside it, no pause, no arguments object,
// no function declaration (made as the call starts), no parameter list with
// defaults and no derived constructor's this (bound later in the record).
#pragma once

#include "runtime/FunctionEnvironmentRecord.h"

namespace Kestrone {

class FrameFunctionEnvironmentRecord final : public FunctionEnvironmentRecord {
public:
    FrameFunctionEnvironmentRecord(ScriptFunctionObject* function, const Value& thisValue, Object* newTarget)
        : FunctionEnvironmentRecord(function, thisValue, newTarget, true)
    {
        m_callState |= movesOnClosureBit;
    }

    // The environment a closure made under `innermost` (the running one)
    // closes over: `innermost` itself, unless the nearest call's record on
    // its chain is one of these. That record then moves to collected memory
    // (on the first ask only) and the environment below it on the chain (a
    // block's, a class's) goes on to the moved one; with none below, the
    // moved environment is the answer.
    static LexicalEnvironment* environmentForClosure(LexicalEnvironment* innermost)
    {
        LexicalEnvironment* below = nullptr;
        for (LexicalEnvironment* environment = innermost; environment; environment = environment->outer()) {
            EnvironmentRecord* record = environment->record();
            if (record->isDeclarativeRecord()) {
                uint8_t callState = static_cast<DeclarativeEnvironmentRecord*>(record)->callState();
                if (callState & movesOnClosureBit) {
                    auto* frameRecord = static_cast<FrameFunctionEnvironmentRecord*>(record);
                    // Every closure after the first of a call with no block
                    // between: the moved environment, with no call.
                    if (frameRecord->m_moved && !below)
                        return frameRecord->m_moved;
                    return frameRecord->moveOut(environment, below, innermost);
                }
                if (callState & callRecordBit)
                    return innermost;
            }
            below = environment;
        }
        return innermost;
    }

    // Whether the record moved out (a closure was made while it lived).
    bool moved() const { return m_moved; }

private:
    LexicalEnvironment* moveOut(LexicalEnvironment* frameEnvironment, LexicalEnvironment* below, LexicalEnvironment* innermost);

    // The moved environment, once made.
    LexicalEnvironment* m_moved = nullptr;
};

} // namespace Kestrone
