// The larger execution state that runs of generator and async bodies and of
// nested statement bodies get (flag bit 0 of the state): beside the six words
// of every state, the execution pauser's two words, the completion stack of
// the nested runs (created on first use) and the resume position (-1: none).
#pragma once

#include "runtime/CompletionStack.h"
#include "runtime/ExecutionState.h"

#include <cstdint>

namespace Kestrone {

class ExtendedExecutionState : public ExecutionState {
public:
    ExtendedExecutionState(Context* context, LexicalEnvironment* environment, ExecutionState* parent, size_t argc,
        Value* argv, bool inStrictMode)
        : ExecutionState(context, environment, nullptr, parent,
            (static_cast<uint64_t>(argc) << argumentCountShift) | hasExtendedPartFlag | (inStrictMode ? strictFlag : 0),
            argv)
    {
    }

    CompletionStack* completionStack() { return &m_completionStack; }

    // The extended part of a state that has one, else null.
    static ExtendedExecutionState* from(ExecutionState* state)
    {
        return state->hasExtendedPart() ? static_cast<ExtendedExecutionState*>(state) : nullptr;
    }

    void* pauser() const { return m_pauser; }
    void setPauser(void* pauser) { m_pauser = pauser; }
    intptr_t resumePosition() const { return m_resumePosition; }
    void setResumePosition(intptr_t position) { m_resumePosition = position; }

private:
    void* m_pauser = nullptr;
    [[maybe_unused]] void* m_pauserData = nullptr;
    CompletionStack m_completionStack;
    intptr_t m_resumePosition = -1;
};

static_assert(sizeof(ExtendedExecutionState) == 14 * sizeof(void*), "fourteen words");

} // namespace Kestrone
