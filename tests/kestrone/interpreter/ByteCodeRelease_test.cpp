// Byte code above the VM's limit is dropped at collections and made again on
// the next call: functions keep giving their results, running functions and
// the template objects of tagged templates keep theirs.
#include "ScriptExecutionTestSupport.h"

#include "bytecode/ByteCodeBlock.h"
#include "kestrone/HeapStress.h"
#include "parser/CodeBlockTree.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/VMInstance.h"

#include <gc.h>

namespace {

using KestroneTest::Case;

class ByteCodeRelease : public KestroneTest::ScriptExecution {
protected:
    ByteCodeRelease() { vm->setMaxCompiledByteCodeSize(0); }
    ~ByteCodeRelease() override { vm->setMaxCompiledByteCodeSize(0x40000); }
};

// `var v0 = { a: 0, b: [1, 2] };` and so on: code of some size that calls nothing.
std::string varStatements(int count)
{
    std::string statements;
    for (int index = 0; index < count; index++)
        statements += "var v" + std::to_string(index) + " = { a: " + std::to_string(index) + ", b: [1, 2] };";
    return statements;
}

// Every compile past the limit asks for a collection before the next one
// (each new Function below compiles code), so the calls run between
// collections that drop every block neither running nor called since the
// previous one.
TEST_F(ByteCodeRelease, FunctionsRunAgainAfterTheirByteCodeWent)
{
    static const Case cases[] = {
        { "function add(a, b) { return a + b }"
          "function outer() { var s = 0; for (var i = 0; i < 40; i++) s = add(s, new Function('return ' + i)()); return s }"
          "[outer(), outer(), add(2, 3)].join()",
            "780,780,5" },
        // A recursion deep in calls that compile keeps every frame's code.
        { "function deep(n) { return n ? new Function('return 1')() + deep(n - 1) : 0 } deep(30) + deep(30)", "60" },
        // A template object stays the same object for its site.
        { "function tag(s) { return s } function site() { return tag`x${1}y` }"
          "var first = site(); for (var i = 0; i < 20; i++) new Function('return 1')(); first === site()",
            "true" },
        // A suspended generator resumes in the code it started with.
        { "function* g() { var a = yield 1; new Function('return 1')(); yield a + 1 }"
          "var it = g(); it.next(); for (var i = 0; i < 10; i++) new Function('return 1')(); it.next(41).value",
            "42" },
        { "class K { m() { return 'm' } } var k = new K(); for (var i = 0; i < 10; i++) new Function('return 1')();"
          "k.m() + new K().m()",
            "mm" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(ByteCodeRelease, ACollectionDropsTheBlocksOfIdleFunctions)
{
    std::string functions;
    for (int index = 0; index < 200; index++)
        functions += "function f" + std::to_string(index) + "() { return " + std::to_string(index) + " }";
    vm->setMaxCompiledByteCodeSize(SIZE_MAX);
    EXPECT_EQ(run(functions + "var s = 0; for (var k = 0; k < 200; k++) s += this['f' + k](); s"), "19900");
    size_t held = vm->byteCodeBlocks().size();
    EXPECT_GE(held, 200u);
    vm->setMaxCompiledByteCodeSize(0);
    // Every function ran since the last look: the first collection keeps
    // their code, the next ones drop it (none ran in between).
    GC_gcollect();
    GC_invoke_finalizers();
    EXPECT_GE(vm->byteCodeBlocks().size(), 200u);
    for (int round = 0; round < 2; round++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    EXPECT_LT(vm->byteCodeBlocks().size(), held - 150);
    EXPECT_LT(vm->compiledByteCodeSize(), 200 * 144u);
    EXPECT_EQ(run("var s = 0; for (var k = 0; k < 200; k++) s += this['f' + k](); s"), "19900");
}

// A function whose code went once and that was called again is in use over
// more than one pass of the limit: its new code stays through idle
// collections (a program moving through phases of a working set larger
// than the limit compiled the same functions again at every pass), until
// memory is given back. Functions that ran once still lose theirs.
TEST_F(ByteCodeRelease, CodeCompiledAgainAfterAReleaseStaysUntilMemoryIsGivenBack)
{
    std::string functions;
    for (int index = 0; index < 200; index++)
        functions += "function f" + std::to_string(index) + "() { return " + std::to_string(index) + " }"
            + "function g" + std::to_string(index) + "() { return -" + std::to_string(index) + " }";
    const std::string callF = "var s = 0; for (var k = 0; k < 200; k++) s += this['f' + k](); s";
    const std::string callG = "var s = 0; for (var k = 0; k < 200; k++) s += this['g' + k](); s";
    auto collect = [](int rounds) {
        for (int round = 0; round < rounds; round++) {
            GC_gcollect();
            GC_invoke_finalizers();
        }
    };
    vm->setMaxCompiledByteCodeSize(SIZE_MAX);
    EXPECT_EQ(run(functions + callF), "19900");
    EXPECT_EQ(run(callG), "-19900");
    vm->setMaxCompiledByteCodeSize(0);
    collect(3);
    EXPECT_LT(vm->byteCodeBlocks().size(), 100u);
    // The f functions run again (compiled a second time), the g ones not.
    EXPECT_EQ(run(callF), "19900");
    collect(3);
    EXPECT_GE(vm->byteCodeBlocks().size(), 200u);
    EXPECT_LT(vm->byteCodeBlocks().size(), 300u);
    EXPECT_EQ(run(callF), "19900");
    EXPECT_EQ(run(callG), "-19900");
    // The g functions went once too: both sets stay now.
    collect(3);
    EXPECT_GE(vm->byteCodeBlocks().size(), 400u);
    // Giving memory back drops them all (its collections run once the
    // program allocated since the last one: none forced in between).
    size_t interval = Kestrone::HeapStress::interval();
    Kestrone::HeapStress::setInterval(0);
    EXPECT_EQ(run("[1, 2, 3].map(String).join()"), "1,2,3");
    void* allocated = GC_MALLOC(8192);
    EXPECT_NE(allocated, nullptr);
    vm->releaseMemory();
    Kestrone::HeapStress::setInterval(interval);
    EXPECT_LT(vm->byteCodeBlocks().size(), 100u);
    EXPECT_EQ(run(callF), "19900");
    EXPECT_EQ(run(callG), "-19900");
}

// `giveMemoryBack(name...)`: the VM gives memory back, which drops the code
// of every function that is not running whether it ran lately or not; the
// answer lists the named global functions that still have code.
Kestrone::VMInstance* memoryGiver;

Kestrone::Value giveMemoryBack(Kestrone::ExecutionState& state, const Kestrone::Value&, size_t argc,
    Kestrone::Value* argv, Kestrone::Object*)
{
    using namespace Kestrone;
    size_t interval = HeapStress::interval();
    HeapStress::setInterval(0);
    void* allocated = GC_MALLOC(8192);
    EXPECT_NE(allocated, nullptr);
    memoryGiver->releaseMemory();
    HeapStress::setInterval(interval);
    GlobalObject* global = state.context()->globalObject();
    std::string kept;
    for (size_t index = 0; index < argc; index++) {
        String* name = argv[index].toString(state);
        Value function = global->get(state, ObjectPropertyName(AtomicString(state, name))).value(state, Value(global));
        if (static_cast<ScriptFunctionObject*>(function.asPointerValue())->codeBlock()->compiled)
            kept += (kept.empty() ? "" : " ") + name->toUTF8StdString();
    }
    return Value(String::fromUTF8(kept.data(), kept.size()));
}

// The code of a function stays while a call of it runs, in the
// interpreter's own frames as in native ones, however long ago the call
// began; the code of functions that are not running goes.
TEST_F(ByteCodeRelease, RunningFunctionsKeepTheirCodeWhenMemoryIsGivenBack)
{
    using namespace Kestrone;
    memoryGiver = vm;
    auto* function = new NativeFunctionObject(state,
        NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(state, "giveMemoryBack"), giveMemoryBack, 0 });
    GlobalObject* global = context.globalObject();
    global->set(state, ObjectPropertyName(AtomicString(state, "giveMemoryBack")), Value(function), Value(global));
    // Each function runs once first: a first call compiles it and takes
    // the native way, later ones go on in the interpreter's frames.
    static const Case cases[] = {
        { "function idle() { return 0 } function leaf(go) { return go ? giveMemoryBack('leaf', 'idle') : '' }"
          "idle(); leaf(false); leaf(true)",
            "leaf" },
        // Frames below the native call, a recursion among them.
        { "function idle() { return 0 }"
          "function down(n, go) { return n ? down(n - 1, go) : go ? giveMemoryBack('down', 'idle') : '' }"
          "function outer(go) { return go ? down(3, go) + '|' + giveMemoryBack('outer', 'down') : '' }"
          "idle(); down(0, false); outer(false); outer(true)",
            "down|outer" },
        // A frame left by a throw no longer holds its code.
        { "function thrower() { throw 1 } function catcher() { try { thrower() } catch (e) {}"
          " return giveMemoryBack('thrower', 'catcher') } try { thrower() } catch (e) {} catcher()",
            "catcher" },
    };
    expectAll(cases, std::size(cases));
}

// A classic script's top level runs once: when its run ends, normally or by
// a throw, its code no longer counts toward the limit, so scripts loaded one
// after another ask for no collection for code that cannot run again. The
// limit sits just above what the VM holds before each script: the script's
// own code passes it and asks for a collection while it runs, and the end of
// the run takes the request back with the code.
TEST_F(ByteCodeRelease, AScriptsTopLevelStopsCountingWhenItsRunEnds)
{
    std::string statements = varStatements(300);
    static const struct {
        const char* before;
        const char* after;
        const char* expected;
    } cases[] = {
        { "", "v299.a", "299" },
        { "", "throw new Error('end')", "Error: end" },
        { "(0, eval)('", "v7.b.length')", "2" },
    };
    for (const auto& entry : cases) {
        run("0");
        vm->setMaxCompiledByteCodeSize(0);
        GC_gcollect();
        size_t before = vm->compiledByteCodeSize();
        vm->setMaxCompiledByteCodeSize(before + 1024);
        EXPECT_EQ(run(entry.before + statements + entry.after), entry.expected);
        EXPECT_LE(vm->compiledByteCodeSize(), before) << entry.expected;
        EXPECT_FALSE(vm->wantsByteCodeCollection()) << entry.expected;
    }
    EXPECT_EQ(run(statements + "v299.a"), "299");
    vm->setMaxCompiledByteCodeSize(0);
}

// A function expression called where it is made runs once in most
// programs: when that call ends, normally or by a throw, its code leaves the
// VM's total with the script's. A function that goes on being used (called
// again through its own name, or holding a template object) keeps working.
TEST_F(ByteCodeRelease, AFunctionCalledWhereItIsMadeLetsItsCodeGoAfterThatCall)
{
    vm->setMaxCompiledByteCodeSize(SIZE_MAX);
    std::string body = varStatements(100);
    static const struct {
        const char* source;
        const char* expected;
        // Whether no code stays counted once the script ran: only the
        // function expression compiles.
        bool codeGoes;
    } cases[] = {
        { "(function (n) { BODY return v99.a + n })(1)", "100", true },
        { "!function () { BODY }(), typeof v0", "undefined", true },
        { "(() => { BODY return v5.b.length })()", "2", true },
        { "(function () { BODY throw new Error(v3.a) })()", "Error: 3", true },
        // Recursion through its own name: inner calls run the same code.
        { "(function f(n) { BODY return n ? n + f(n - 1) : 0 })(40)", "820", false },
        // Called again after its first call: compiled again, same answers.
        { "var g = (function h(n) { BODY return n ? v99.a + n : h })(0); g(1) + g(2)", "201", false },
        // Closures made inside outlive the call's code.
        { "var k = (function () { BODY var x = v41.a; return function () { return ++x } })(); k() + k()", "85", false },
        // The template object of a site stays the same object in a later call.
        { "var t = (function s() { BODY return [s, ((x) => x)`a${1}b`] })(); t[0]()[1] === t[1]", "true", false },
    };
    for (const auto& entry : cases) {
        std::string source = entry.source;
        source.replace(source.find("BODY"), 4, body);
        run("0");
        size_t before = vm->compiledByteCodeSize();
        EXPECT_EQ(run(source), entry.expected) << entry.source;
        if (entry.codeGoes) {
            EXPECT_LE(vm->compiledByteCodeSize(), before) << entry.source;
        }
    }
    vm->setMaxCompiledByteCodeSize(0);
}

// The new code that asks for the next collection: a quarter of the limit,
// half the code held when the last one began, and on a large heap a 32nd of
// the heap up to eight times the limit, whichever is most.
TEST(ByteCodeCollectionStep, GrowsWithTheCodeHeldAndTheHeapUpToEightTimesTheLimit)
{
    constexpr size_t KiB = 1024;
    constexpr size_t MiB = 1024 * KiB;
    static const struct {
        size_t limit;
        size_t compiled;
        size_t heap;
        size_t step;
    } cases[] = {
        // A small heap: the limit and the code held decide.
        { 256 * KiB, 300 * KiB, 4 * MiB, 150 * KiB },
        { 256 * KiB, 20 * KiB, 1 * MiB, 64 * KiB },
        // An 8 MiB heap: a quarter megabyte of new code.
        { 256 * KiB, 300 * KiB, 8 * MiB, 256 * KiB },
        { 256 * KiB, 300 * KiB, 16 * MiB, 512 * KiB },
        // Past 32 times eight limits the heap's share stops at eight limits.
        { 256 * KiB, 300 * KiB, 64 * MiB, 2 * MiB },
        { 256 * KiB, 300 * KiB, 4096 * MiB, 2 * MiB },
        // Running code larger than all of that still waits for half its size.
        { 256 * KiB, 8 * MiB, 64 * MiB, 4 * MiB },
        // A limit of 0 (drop all idle code) collects after every compile.
        { 0, 0, 64 * MiB, 0 },
        // No limit: no overflow in the heap's share.
        { SIZE_MAX, 0, 64 * MiB, SIZE_MAX / 4 },
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Kestrone::VMInstance::byteCodeCollectionStep(entry.limit, entry.compiled, entry.heap), entry.step)
            << entry.limit << " " << entry.compiled << " " << entry.heap;
    }
}

} // namespace
