// How a nested run (the body of a try, with or block statement run as its own
// interpreter call) tells its opener why it ended: a return, a jump out of it
// (break or continue), or a throw. The openers keep one slot per active
// nested run on the completion stack of the extended execution state; an empty
// slot means the body ended normally.
#pragma once

#include "runtime/ExtendedExecutionState.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

struct PendingCompletion {
    enum Kind : uint32_t {
        Return = 0,
        Jump = 1,
        Throw = 2,
    };

    Kind kind;
    // The returned or thrown Value's word, or the jump target's byte position.
    uint64_t valueOrTarget;
    // Return: the nested runs still to leave; jump: the depth it leaves,
    // decremented by each opener it passes.
    size_t remainingDepth;
    // Jump: the depth it goes to; SIZE_MAX otherwise.
    size_t targetDepth;

    // 32 collected bytes, scanned: a returned or thrown value may be a heap value.
    static PendingCompletion* create(Kind kind, uint64_t valueOrTarget, size_t remainingDepth, size_t targetDepth);
    Value value() const { return Value::fromWord(valueOrTarget); }
    // The slot of a return whose value waits in the completion stack
    // (CompletionStack::returnValue).
    static PendingCompletion* returnMarker();
};

static_assert(sizeof(PendingCompletion) == 32, "a pending completion is four words");

} // namespace Kestrone
