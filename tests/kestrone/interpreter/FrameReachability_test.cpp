// What the frames of the interpreter's own call stack keep alive: a frame
// pushed where a returned call's frame was must not hold that call's
// temporaries for the collector, which scans the used part of the stack
// word by word.

#include "ScriptExecutionTestSupport.h"

#include "kestrone/HeapStress.h"
#include "runtime/FinalizationRegistryObject.h"
#include "support/CollectFromHere.h"

namespace KestroneTest {

class FrameReachability : public ScriptExecution {
protected:
    FrameReachability()
    {
        AtomicString atom(state, "collect");
        NativeFunctionInfo info { 0, atom, collect, 0 };
        context.globalObject()->defineOwnProperty(state, ObjectPropertyName(atom),
            ObjectPropertyDescriptor(Value(new NativeFunctionObject(state, info)),
                ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::ConfigurablePresent));
    }

    // A full collection while the script's frames are on the stack; the
    // registry's clean-ups run as jobs afterwards. The machine stack counts
    // only from here down: what the interpreter's own frames keep is the
    // question, and words its native frames above kept from earlier calls (a
    // sanitizer build keeps many) must not answer it.
    static Value collect(ExecutionState&, const Value&, size_t, Value*, Object*)
    {
        VexaTest::collectFromHere([] { FinalizationRegistryObject::collectAndScheduleCleanups(); });
        return Value();
    }

    // The count answers only in a process of its own (ctest runs each test
    // so): after the rest of the test program in the same process, what the
    // earlier tests left behind (words in native frames below the collecting
    // call, the collector's own state) keeps some of the construct's objects,
    // 28-34 of 41 in whole-program runs. The collector stress entry runs the
    // whole program in one process.
    static bool countIsMeaningful() { return !HeapStress::interval(); }

    // Runs the script, then its jobs; answers the value of `collected`.
    int collectedAfter(const std::string& source)
    {
        EXPECT_EQ(run(source + "; ''"), "");
        while (vm->hasPendingJob())
            vm->executePendingJob();
        return std::stoi(run("collected"));
    }
};

// The first descent leaves in every frame an object its code dropped at once
// (the last argument of a call, in an operand register); the second descent
// takes the same places with frames of the same function that never write
// that register, and collects at the bottom. The native stack is scanned
// conservatively, so one or two objects may stay for a reason of their own;
// frames that kept their predecessors' registers kept all of them.
TEST_F(FrameReachability, APushedFrameDoesNotKeepTheTemporariesOfTheFrameBeforeIt)
{
    if (!countIsMeaningful())
        GTEST_SKIP() << "the stress entry runs the whole program in one process, where what earlier tests left answers too";
    const char* source = "var collected = 0, registry = new FinalizationRegistry(() => { collected++ });"
                         "function track() { var o = {}; registry.register(o, 0); return o }"
                         "function consume() { return 0 }"
                         "function descend(n, drop) {"
                         "    if (n > 0) descend(n - 1, drop); else if (!drop) collect();"
                         "    if (drop) consume(1, 2, 3, 4, 5, 6, track());"
                         "    return 0"
                         "}"
                         "descend(40, true); descend(40, false)";
    EXPECT_GE(collectedAfter(source), 38);
}

// The same through a construct, whose frame is filled by the same path with
// the receiver made first.
TEST_F(FrameReachability, AConstructFrameDoesNotKeepTheTemporariesOfTheFrameBeforeIt)
{
    if (!countIsMeaningful())
        GTEST_SKIP() << "the stress entry runs the whole program in one process, where what earlier tests left answers too";
    const char* source = "var collected = 0, registry = new FinalizationRegistry(() => { collected++ });"
                         "function track() { var o = {}; registry.register(o, 0); return o }"
                         "function consume() { return 0 }"
                         "function Descend(n, drop) {"
                         "    if (n > 0) new Descend(n - 1, drop); else if (!drop) collect();"
                         "    if (drop) consume(1, 2, 3, 4, 5, 6, track());"
                         "}"
                         "new Descend(40, true); new Descend(40, false)";
    EXPECT_GE(collectedAfter(source), 38);
}

} // namespace KestroneTest
