// The interpreter's dispatch: the library's direct-threaded loop (each handler
// jumps through the next record's header word) against a switch-dispatch
// build of the same handlers (each handler goes back to one switch over the
// opcode number), on a tight arithmetic loop of a million iterations:
//   for (i = 0; i < 1000000; i++) { sum = (sum + i) & 0xFFFFFF; sum = sum ^ (i * 3); }
// Compare the two times of one run; the ratio is what counts.
#include "KestroneBenchSupport.h"
#include "KestroneSwitchInterpreter.h"
#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerator.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/Object.h"
#include "runtime/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>


namespace {

using namespace Kestrone;

constexpr int32_t iterations = 1000000;

// Registers: r0 temporary; variable slots sum (r3) and i (r4) after this and
// the function; literal slots for the limit and the mask.
ByteCodeBlock* arithmeticLoop(void* const* headerTable)
{
    // The engine (and the collector) start before the block is allocated.
    VMInstance* vm = VexaBench::kestroneEngine().vm;
    ByteCodeBlock* block = new ByteCodeBlock(vm, nullptr);
    ByteCodeGenerateContext context;
    context.nextRegister = 1;
    uint16_t sum = ByteCodeGenerator::firstVariableSlot + 2;
    uint16_t i = ByteCodeGenerator::firstVariableSlot + 3;
    uint16_t limit = ByteCodeGenerator::firstLiteralSlot;
    uint16_t mask = ByteCodeGenerator::firstLiteralSlot + 1;
    uint16_t three = ByteCodeGenerator::firstLiteralSlot + 2;
    for (Value literal : { Value(iterations), Value(0xFFFFFF), Value(3) })
        block->numeralLiteralValues().append(literal);
    block->appendRecord(Record::LoadLiteral(sum, Value(0)), &context, 0);
    block->appendRecord(Record::LoadLiteral(i, Value(0)), &context, 0);
    size_t loop = block->codeSize();
    size_t exit = block->appendRecord(Record::JumpIfNotRelation(0, i, limit, 0, 0), &context, 0);
    block->appendRecord(Record::Add(sum, i, sum), &context, 0);
    block->appendRecord(Record::BitwiseAnd(sum, mask, sum), &context, 0);
    block->appendRecord(Record::Multiply(i, three, 0), &context, 0);
    block->appendRecord(Record::BitwiseXor(sum, 0, sum), &context, 0);
    block->appendRecord(Record::Increment(i, i), &context, 0);
    block->appendRecord(Record::Jump(loop), &context, 0);
    block->recordAt<Record::JumpIfNotRelation>(exit)->target = block->codeSize();
    block->appendRecord(Record::Return(sum), &context, 0);
    block->shrinkCodeToFit();
    block->setTotalRegisters(static_cast<uint16_t>(block->requiredOperandRegisters() + 4 + 3));
    ByteCodeGenerator::relocate(block, 4, headerTable);
    return block;
}

// The collector scans no static data: the two blocks are kept in a root.
ByteCodeBlock* keptBlock(ByteCodeBlock* block)
{
    static ByteCodeBlock* kept[2];
    static size_t count;
    if (!count)
        GC_add_roots(kept, kept + 2);
    kept[count++] = block;
    return block;
}

template<Value (*Interpret)(ExecutionState*, ByteCodeBlock*, uint8_t*, Value*)>
void runLoop(benchmark::State& benchmarkState, ByteCodeBlock* block)
{
    ExecutionState state(VexaBench::kestroneEngine().context);
    auto* registers = static_cast<Value*>(GC_MALLOC(sizeof(Value) * (block->totalRegisters() + 1)));
    size_t literals = block->totalRegisters() - block->numeralLiteralValues().size();
    for (size_t index = 0; index < block->numeralLiteralValues().size(); index++)
        registers[literals + index] = block->numeralLiteralValues()[index];
    Value expected;
    for (auto _ : benchmarkState) {
        Value result = Interpret(&state, block, block->code(), registers);
        benchmark::DoNotOptimize(result);
        expected = result;
    }
    if (!expected.isInt32())
        benchmarkState.SkipWithError("the loop did not give an int32");
    benchmarkState.SetItemsProcessed(benchmarkState.iterations() * iterations);
}

void BM_DirectThreadedLoop(benchmark::State& state)
{
    static ByteCodeBlock* block = keptBlock(arithmeticLoop(nullptr));
    runLoop<ByteCodeInterpreter::interpret>(state, block);
}
BENCHMARK(BM_DirectThreadedLoop)->Unit(benchmark::kMillisecond);

void BM_SwitchDispatchLoop(benchmark::State& state)
{
    static ByteCodeBlock* block = keptBlock(arithmeticLoop(VexaBench::switchDispatchHeaderTable()));
    runLoop<interpretWithSwitch>(state, block);
}
BENCHMARK(BM_SwitchDispatchLoop)->Unit(benchmark::kMillisecond);

} // namespace
