#include "ByteCodeAssembler.h"

#include "interpreter/PendingCompletion.h"
#include "runtime/ExtendedExecutionState.h"

using namespace Kestrone;
using KestroneTest::ByteCodeAssembler;

namespace {

// The records that end a nested body leave the run with the empty value and
// tell the opener why through the innermost completion slot, which the test
// pushes as a nested-run routine would.
class NestedRunEndTest : public KestroneTest::RuntimeTest {
protected:
    NestedRunEndTest()
        : nested(&context, nullptr, &state, 0, nullptr, false)
    {
        // The fixture lives in memory the collector does not scan, and the
        // state's completion stack may hold collected records.
        GC_add_roots(&nested, &nested + 1);
    }
    ~NestedRunEndTest() override { GC_remove_roots(&nested, &nested + 1); }

    Value run(ByteCodeBlock* block, ExecutionState* runState)
    {
        auto* registers = static_cast<Value*>(GC_MALLOC(sizeof(Value) * (block->totalRegisters() + 1)));
        return ByteCodeInterpreter::interpret(runState, block, block->code(), registers);
    }
    CompletionStack& slots() { return *nested.completionStack(); }

    ExtendedExecutionState nested;
};

TEST_F(NestedRunEndTest, LeaveNestedBodyEmptiesTheInnermostSlot)
{
    PendingCompletion* outer = PendingCompletion::create(PendingCompletion::Throw, Value(1).word(), 0, SIZE_MAX);
    slots().append(outer);
    slots().append(PendingCompletion::create(PendingCompletion::Throw, Value(2).word(), 0, SIZE_MAX));
    ByteCodeAssembler assembler(vm, 1);
    assembler.emit(Record::LeaveNestedBody());
    assembler.emit(Record::Return(0));
    EXPECT_TRUE(run(assembler.finish(), &nested).isEmpty());
    ASSERT_EQ(slots().size(), 2u);
    EXPECT_EQ(slots()[0], outer);
    EXPECT_EQ(slots()[1], nullptr);
}

TEST_F(NestedRunEndTest, ReturnOutOfNestedLeavesAPendingReturn)
{
    ByteCodeAssembler assembler(vm, 1);
    assembler.emit(Record::LoadLiteral(0, Value(ascii("returned"))));
    assembler.emit(Record::ReturnOutOfNested(0));
    assembler.emit(Record::Return(0));
    ByteCodeBlock* block = assembler.finish();

    // Without a slot (a state without the extended part, or no nested run)
    // the record only leaves the run.
    EXPECT_TRUE(run(block, &state).isEmpty());
    EXPECT_TRUE(run(block, &nested).isEmpty());
    EXPECT_TRUE(slots().empty());

    slots().append(nullptr);
    slots().append(nullptr);
    EXPECT_TRUE(run(block, &nested).isEmpty());
    EXPECT_EQ(slots()[0], nullptr);
    // The innermost slot holds the return marker; the value waits in the stack.
    EXPECT_EQ(slots()[1], PendingCompletion::returnMarker());
    EXPECT_EQ(slots()[1]->kind, PendingCompletion::Return);
    EXPECT_EQ(Value::fromWord(slots().returnValue()).asString()->toUTF8StdString(), "returned");
}

TEST_F(NestedRunEndTest, JumpOutOfNestedLeavesItsJumpOutRecord)
{
    ByteCodeAssembler assembler(vm, 1);
    assembler.block()->jumpOutTable().append({ 8, 1, 0 });
    assembler.block()->jumpOutTable().append({ 48, 3, 1 });
    assembler.emit(Record::JumpOutOfNested(1));
    assembler.emit(Record::Return(0));
    slots().append(nullptr);
    EXPECT_TRUE(run(assembler.finish(), &nested).isEmpty());
    PendingCompletion* pending = slots()[0];
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->kind, PendingCompletion::Jump);
    EXPECT_EQ(pending->valueOrTarget, 48u);
    EXPECT_EQ(pending->remainingDepth, 3u);
    EXPECT_EQ(pending->targetDepth, 1u);
}

} // namespace
