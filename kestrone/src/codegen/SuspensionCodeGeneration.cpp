/*
 * Emits the byte code that suspends and resumes generators and async functions: the suspension at
 * a generator's start, yield, yield* and await. Each suspension is a record followed directly by a
 * tail of raw bytes listing the statement runs open around it, taken from the context's
 * recursiveStatementStack. The code after it reads the resume value from a register and, where a
 * kind register was given, branches on how execution was resumed: 0 for next, 1 for throw, 2 for
 * return. Forward jumps are appended without a target and patched once their destination is
 * reached.
 */
#include "codegen/SuspensionCodeGeneration.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/ByteCodeGenerator.h"
#include "codegen/NodeCodeGeneration.h"
#include "codegen/RecordAppend.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "kestrone/ErrorCode.h"

namespace Kestrone {

namespace {

// Bytes that appendTail will write: two 64-bit numbers per open run, so three open runs give 48.
// The length is stored in the record before the tail exists, so both functions must see the same
// stack and change together.
uint64_t tailLength(ByteCodeGenerateContext& context)
{
    return 16 * context.recursiveStatementStack.size();
}

// The runs around the suspension, outermost first.
void appendTail(ByteCodeGenerateContext& context)
{
    for (const auto& entry : context.recursiveStatementStack) {
        uint64_t pair[2] = { static_cast<uint64_t>(entry.first), static_cast<uint64_t>(entry.second) };
        context.byteCodeBlock->appendBytes(pair, sizeof(pair), &context, SIZE_MAX);
    }
}

// A code block without info counts as not being an async generator. Plain async functions and
// plain generators also answer false, since both flags are needed.
bool isAsyncGenerator(ByteCodeGenerateContext& context)
{
    const CodeBlockInfo* info = context.codeBlock->info();
    return info && info->isGenerator && info->isAsync;
}

// The tail must follow its record at once; a record appended between them would sit where the
// tail's bytes are expected. Passing noRegister as resumeKind leaves the emitted code no kind to
// test.
void appendAwait(ByteCodeGenerateContext& context, Node* node, uint16_t value, uint16_t resumeValue, uint16_t resumeKind)
{
    append(context, Record::SuspendExecutionAwait(1, value, resumeValue, resumeKind, tailLength(context)), node);
    appendTail(context);
}

void appendYield(ByteCodeGenerateContext& context, Node* node, bool wrap, uint16_t value, uint16_t resumeValue,
    uint16_t resumeKind)
{
    append(context, Record::SuspendExecutionYield(0, wrap, value, resumeValue, resumeKind, tailLength(context)), node);
    appendTail(context);
}

// Equality jumps compare two registers, so a constant to test against has to be loaded into one
// first.
void appendLoadInt(ByteCodeGenerateContext& context, Node* node, uint16_t reg, int32_t value)
{
    append(context, Record::LoadLiteral(reg, Value(value)), node);
}

// Jumps to a target patched later when the two registers are (`whenEqual`)
// or are not strictly equal.
size_t appendJumpOnEquality(ByteCodeGenerateContext& context, Node* node, uint16_t left, uint16_t right, bool whenEqual)
{
    return append(context, Record::JumpOnEquality(SIZE_MAX, left, right, 1, whenEqual ? 0 : 1), node);
}

// Makes the jump land on whatever is appended next. The jump is kept as a position and looked up
// here, and only JumpOnEquality records may be passed.
void patch(ByteCodeGenerateContext& context, size_t jump)
{
    context.byteCodeBlock->recordAt<Record::JumpOnEquality>(jump)->target = context.byteCodeBlock->codeSize();
}

// With statement runs still open, the return has to leave them too, so it takes another record and
// marks the context with NeedsExtendedState. With an empty stack a plain Return is enough.
void appendReturn(ByteCodeGenerateContext& context, Node* node, uint16_t value)
{
    if (context.recursiveStatementStack.empty()) {
        append(context, Record::Return(value), node);
    } else {
        append(context, Record::ReturnOutOfNested(value), node);
        context.flags |= ByteCodeGenerateContext::NeedsExtendedState;
    }
}

// An async generator acts on how it was resumed at a yield: next goes on
// with the sent value, throw throws it, return awaits it and returns it.
void emitAsyncYieldResumption(ByteCodeGenerateContext& context, Node* node, uint16_t resumeValue, uint16_t kind)
{
    uint16_t scratch = context.takeRegister();
    appendLoadInt(context, node, scratch, 0);
    size_t toEnd = appendJumpOnEquality(context, node, scratch, kind, true);
    appendLoadInt(context, node, scratch, 1);
    // Kind 0 has already jumped to the end, so kind 1 falls through to the throw and kind 2 jumps
    // over it.
    size_t toReturn = appendJumpOnEquality(context, node, scratch, kind, false);
    append(context, Record::Throw(resumeValue), node);
    patch(context, toReturn);
    // The await overwrites both registers, so from here kind tells how the await ended, no longer
    // how the yield was resumed. A 1 now means rejection and throws the reason; otherwise the
    // awaited value is returned.
    appendAwait(context, node, resumeValue, resumeValue, kind);
    appendLoadInt(context, node, scratch, 1);
    size_t toDone = appendJumpOnEquality(context, node, scratch, kind, false);
    append(context, Record::Throw(resumeValue), node);
    patch(context, toDone);
    appendReturn(context, node, resumeValue);
    patch(context, toEnd);
    context.releaseRegister();
}

// Drives the inner iterator in a loop: call it with the last received value and kind, inspect the
// result, yield, and go round with what the resumption brought. The loop is left when the inner
// iterator is done, when it finishes after a return, or when it has no return method.
void emitDelegation(YieldExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    bool asyncGenerator = isAsyncGenerator(context);
    uint16_t flags = asyncGenerator ? 1 : 0;
    uint16_t argument = NodeCodeGeneration::resultRegister(node->argument, context);
    NodeCodeGeneration::emitExpression(node->argument, context, argument);
    uint16_t iterator = context.takeRegister();
    uint16_t received = context.takeRegister();
    uint16_t kind = context.takeRegister();
    uint16_t scratch = context.takeRegister();
    append(context, Record::IteratorDelegate(7, flags, argument, iterator, noRegister), node);
    // The first pass has no resumption behind it, so it is set up as a next with undefined.
    append(context, Record::LoadLiteral(received, Value()), node);
    appendLoadInt(context, node, kind, 0);
    // The loop starts after the set-up above, so later passes keep the received value and kind.
    // Its position is known before the backward jump is appended, which therefore needs no
    // patching.
    size_t loop = context.byteCodeBlock->codeSize();
    // Call next, throw or return of the inner iterator with what was
    // received; kind 3 afterwards: it has no return method.
    append(context, Record::IteratorDelegate(8, flags, iterator, received, kind), node);
    appendLoadInt(context, node, scratch, 3);
    size_t noReturnMethod = appendJumpOnEquality(context, node, scratch, kind, true);
    if (asyncGenerator)
        appendAwait(context, node, received, received, noRegister);
    // The inner result: kind 1 done, 2 done after a return, else 0.
    append(context, Record::IteratorDelegate(9, flags, iterator, received, kind), node);
    appendLoadInt(context, node, scratch, 1);
    size_t done = appendJumpOnEquality(context, node, scratch, kind, true);
    appendLoadInt(context, node, scratch, 2);
    size_t returned = appendJumpOnEquality(context, node, scratch, kind, true);
    if (asyncGenerator) {
        appendAwait(context, node, received, received, noRegister);
        appendYield(context, node, false, received, received, kind);
        // A return resumption awaits its value; a rejection turns into a
        // throw resumption with the reason.
        appendLoadInt(context, node, scratch, 2);
        // Next and throw resumptions skip the await and go back to the loop with their kind
        // unchanged.
        size_t notReturn = appendJumpOnEquality(context, node, scratch, kind, false);
        appendAwait(context, node, received, received, kind);
        appendLoadInt(context, node, scratch, 1);
        size_t rejected = appendJumpOnEquality(context, node, scratch, kind, true);
        // The await replaced the 2 in kind, so it is put back for the next pass to call the inner
        // return. The rejected path jumps past this load and keeps its 1, which makes the next
        // pass call throw.
        appendLoadInt(context, node, kind, 2);
        patch(context, rejected);
        patch(context, notReturn);
    } else {
        // The inner result object goes to the caller as it is.
        appendYield(context, node, false, received, received, kind);
    }
    append(context, Record::Jump(loop), node);
    // Both exits return from the outer generator with the value in received, whereas the done exit
    // below makes that value the result of the yield* expression.
    patch(context, noReturnMethod);
    patch(context, returned);
    appendReturn(context, node, received);
    patch(context, done);
    if (dst != received)
        append(context, Record::Move(received, dst), node);
    // Five releases match the argument's result register and the four taken after it.
    context.releaseRegister();
    context.releaseRegister();
    context.releaseRegister();
    context.releaseRegister();
    context.releaseRegister();
}

} // namespace

namespace SuspensionCodeGeneration {

void emitGeneratorStart(ByteCodeGenerateContext& context, Node* node)
{
    append(context, Record::SuspendExecutionStart(2, tailLength(context)), node);
    appendTail(context);
}

// The sent value ends up in dst. A plain generator yields with wrap set and no kind register; an
// async one awaits the operand into dst, yields that, and then branches on the kind.
void emitYield(Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    auto* yield = static_cast<YieldExpressionNode*>(node);
    if (yield->delegate)
        return emitDelegation(yield, context, dst);
    uint16_t value;
    if (yield->argument) {
        value = NodeCodeGeneration::resultRegister(yield->argument, context);
        NodeCodeGeneration::emitExpression(yield->argument, context, value);
    } else {
        // A yield without an operand yields undefined. Both branches leave one register in use,
        // which the last release of the function gives back.
        value = context.takeRegister();
        append(context, Record::LoadLiteral(value, Value()), node);
    }
    if (!isAsyncGenerator(context)) {
        appendYield(context, node, true, value, dst, noRegister);
    } else {
        // The awaited value is what is yielded.
        appendAwait(context, node, value, dst, noRegister);
        uint16_t kind = context.takeRegister();
        appendYield(context, node, false, dst, dst, kind);
        emitAsyncYieldResumption(context, node, dst, kind);
        context.releaseRegister();
    }
    context.releaseRegister();
}

void emitAwait(Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    Node* argument = static_cast<AwaitExpressionNode*>(node)->argument;
    uint16_t value = NodeCodeGeneration::resultRegister(argument, context);
    NodeCodeGeneration::emitExpression(argument, context, value);
    appendAwait(context, node, value, dst, noRegister);
    context.releaseRegister();
}

// Awaits a value already held in a register and writes the outcome over it, so the caller loses
// the original value but needs no further register.
void emitAwaitRegister(ByteCodeGenerateContext& context, Node* node, uint16_t reg)
{
    appendAwait(context, node, reg, reg, noRegister);
}

} // namespace SuspensionCodeGeneration

} // namespace Kestrone
