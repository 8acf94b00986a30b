// The execution budget: loops and calls spend steps, a script that spends
// the last one ends with a termination no catch or finally sees, the budget
// stays exhausted until it is set again, and an unbounded budget never ends a
// script.
#include "ScriptExecutionTestSupport.h"

#include "runtime/ExecutionBudget.h"

#include <gtest/gtest.h>

using KestroneTest::ScriptExecution;

namespace {

class ExecutionBudgetTest : public ScriptExecution {
protected:
    ~ExecutionBudgetTest() override { Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited); }

    Kestrone::SandBoxResult runBounded(const char* source, uint64_t steps)
    {
        Kestrone::ExecutionBudget::set(steps);
        return sandBox.run(
            [](Kestrone::ExecutionState& state, void* data, void*) -> Kestrone::Value {
                Kestrone::String* text = Kestrone::String::fromUTF8(static_cast<const char*>(data),
                    strlen(static_cast<const char*>(data)));
                Kestrone::CompileRequest request
                    = Kestrone::CompileRequest::script(text, Kestrone::String::emptyString());
                return Kestrone::Compiler::compileOrThrow(state, request).script->execute(state);
            },
            const_cast<char*>(source));
    }
};

TEST_F(ExecutionBudgetTest, EndlessScriptsTerminate)
{
    const char* const sources[] = {
        "while (true) {}",
        "do {} while (1)",
        "for (;;) { try { continue } finally {} }",
        "L: for (;;) { for (;;) continue L }",
        // Loops whose `continue` lands on the jump back, and a jump back to
        // a jump forward out of a block.
        "var i = 0; while (true) { i = i + 1 | 0; if ((i | 0) != 3) continue; i = 0 }",
        "for (;;) { if (Math.PI) continue; break }",
        "do { if (Math.PI) { continue } } while (Math.PI)",
        "function f() { return f() } for (;;) try { f() } catch (e) {}",
        "var i = 0; try { while (true) i++ } catch (e) {} finally { globalThis.escaped = true }",
        "for (;;) { try { for (;;) {} } catch (e) { } }",
        "for (;;) [1].map(x => x)",
        // Natives that cut or assemble a huge number of pieces spend a step
        // per piece, per replaced match and per String.raw segment.
        "'a'.repeat(1 << 24).split('')",
        "'a'.repeat(1 << 24).split('a')",
        "'a'.repeat(1 << 24).replaceAll('a', 'b')",
        "String.raw({ raw: { length: 2 ** 53 - 1 } })",
        // Array walks over huge array-likes spend a step per element read,
        // store and delete.
        "Array.prototype.splice.call({ length: 2 ** 53 - 1 }, 0, 1)",
        "Array.prototype.toReversed.call({ length: 2 ** 32 - 1 })",
        "Array.prototype.toSpliced.call({ length: 2 ** 32 - 1 }, 1, 1)",
        "Array.prototype.toSorted.call({ length: 2 ** 32 - 1 })",
        // A match that backtracks without end spends the budget too.
        "/(a*)*b/.test('a'.repeat(40) + 'cb')",
    };
    for (const char* source : sources) {
        Kestrone::SandBoxResult result = runBounded(source, 10000);
        EXPECT_TRUE(result.terminated) << source;
        ASSERT_TRUE(result.error.isString()) << source;
        EXPECT_EQ(result.error.asString()->toUTF8StdString(), "Script terminated: execution budget exhausted");
    }
    // No catch or finally ran after the termination.
    EXPECT_EQ(run("typeof escaped"), "undefined");
}

TEST_F(ExecutionBudgetTest, StaysExhaustedUntilSetAgain)
{
    EXPECT_TRUE(runBounded("for (;;);", 100).terminated);
    // The next run still has no steps left: its first loop round ends it.
    Kestrone::SandBoxResult again = sandBox.run(
        [](Kestrone::ExecutionState& state, void*, void*) -> Kestrone::Value {
            Kestrone::CompileRequest request = Kestrone::CompileRequest::script(
                Kestrone::String::fromASCII("for (var i = 0; i < 2; i++);", 28),
                Kestrone::String::emptyString());
            return Kestrone::Compiler::compileOrThrow(state, request).script->execute(state);
        },
        nullptr);
    EXPECT_TRUE(again.terminated);
    Kestrone::SandBoxResult bounded = runBounded("var n = 0; for (var i = 0; i < 50; i++) n += i; n", 1000);
    EXPECT_FALSE(bounded.terminated);
    EXPECT_EQ(bounded.result.asNumber(), 1225);
}

// A builtin whose installation starts on the last steps is installed whole
// (its installer spends steps too): the error builtins stopped part way
// stayed half made.
TEST_F(ExecutionBudgetTest, ABuiltinIsInstalledWholeOnTheLastSteps)
{
    Kestrone::SandBoxResult result = runBounded("RangeError; for (;;);", 3);
    EXPECT_TRUE(result.terminated);
    Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited);
    EXPECT_EQ(run("[typeof EvalError, Object.getPrototypeOf(EvalError) === Error, new URIError('u').message,"
                  "Object.getPrototypeOf(AggregateError.prototype) === Error.prototype].join()"),
        "function,true,u,true");
}

TEST_F(ExecutionBudgetTest, UnlimitedBudgetAndScriptErrors)
{
    Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited);
    EXPECT_EQ(run("var n = 0; for (var i = 0; i < 100000; i++) n++; n"), "100000");
    // A throw within the budget is the script's error, not a termination.
    Kestrone::SandBoxResult thrown = runBounded("throw 5", Kestrone::ExecutionBudget::throwSteps + 10);
    EXPECT_FALSE(thrown.terminated);
    EXPECT_EQ(thrown.error.asNumber(), 5);
}

// Throws and native calls spend steps too: loops of caught throws or of
// builtin calls end where their rounds alone would not.
TEST_F(ExecutionBudgetTest, ThrowsAndNativeCallsSpendSteps)
{
    const struct {
        const char* source;
        uint64_t steps;
        bool terminated;
    } cases[] = {
        { "for (var i = 0; i < 100; i++) try { throw i } catch (e) {}", 1000, true },
        { "for (var i = 0; i < 100; i++) try { null.x } catch (e) {}", 1000, true },
        { "for (var i = 0; i < 100; i++) try { i } catch (e) {}", 1000, false },
        { "for (var i = 0; i < 100; i++) Math.abs(i)", 150, true },
        { "for (var i = 0; i < 100; i++) -i", 150, false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(runBounded(entry.source, entry.steps).terminated, entry.terminated) << entry.source;
}

} // namespace
