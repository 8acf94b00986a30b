// The embedder's bound on the work of scripts. Every backward jump of the
// interpreter and every call of a function (script or native) spends one
// step, every throw `throwSteps` (a throw, with its stack trace and the
// unwinding, costs about as much as that many loop rounds); when the last
// step is spent the running script ends with ExecutionTerminated, which no
// script code can catch (catch clauses and finally blocks do not see it) and
// which SandBox::run reports as a terminated run. Once exhausted the budget
// stays exhausted, so that code still running under an outer sandbox ends
// too, until the embedder sets a new budget. The engine runs on one thread:
// the budget is one process-wide counter.
#pragma once

#include <cstdint>

namespace Kestrone {

// What is thrown when the budget runs out: not a Value, so that no handler
// of script exceptions takes it.
struct ExecutionTerminated {
};

class ExecutionBudget {
public:
    static constexpr uint64_t unlimited = UINT64_MAX;
    static constexpr uint64_t throwSteps = 256;

    // Allows `steps` more steps (at least 1); `unlimited` lifts the bound.
    static void set(uint64_t steps) { s_remaining = steps ? steps : 1; }
    static uint64_t remaining() { return s_remaining; }

    static void spend()
    {
        if (__builtin_expect(!--s_remaining, 0))
            exhausted();
    }
    static void spend(uint64_t steps)
    {
        if (__builtin_expect(s_remaining <= steps, 0))
            exhausted();
        s_remaining -= steps;
    }

private:
    [[noreturn]] static void exhausted();

    // Hidden, as TypedArrayObject's kind tags: every backward jump reads
    // it, straight from its address.
    __attribute__((visibility("hidden"))) static uint64_t s_remaining;
};

} // namespace Kestrone
