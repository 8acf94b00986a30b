/*
 * Keeps the books while byte code is generated: which registers are in use, which lexical names
 * are initialised, and which jumps still lack a target. A nested construct copies its parent's
 * context, collects pending jumps by record position, and hands them up through mergeChild(). Once
 * a target is known, the consume functions write it into the matching records and drop them from
 * the lists. A jump that leaves nested statements is then turned into a JumpOutOfNested record,
 * using the depth stored for it in jumpDepths.
 */
#include "codegen/ByteCodeGenerateContext.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/CompileError.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/String.h"

#include <algorithm>

namespace Kestrone {

ByteCodeGenerateContext::ByteCodeGenerateContext(InterpretedCodeBlock* codeBlock, ByteCodeBlock* byteCodeBlock,
    bool globalScope, bool evalCode, bool insideWith)
    : codeBlock(codeBlock)
    , byteCodeBlock(byteCodeBlock)
{
    // Room for the registers most code holds at once, so that the stack
    // does not grow a step at a time for each function compiled.
    registerStack->reserve(32);
    // A plain assignment that drops all other flags, so it has to come before the setFlag() calls.
    flags = DirectRegisterAllowed;
    setFlag(GlobalScope, globalScope);
    setFlag(EvalCode, evalCode);
    setFlag(InsideWith, insideWith);
}

// The pending jumps and jumpDepths are left out on purpose and start empty: if copied,
// mergeChild() would add the parent's own jumps to it a second time. The register stack is shared
// but nextRegister is a copy, so registers the child takes should be released before the parent
// takes more.
ByteCodeGenerateContext::ByteCodeGenerateContext(const ByteCodeGenerateContext& parent)
    : nextRegister(parent.nextRegister)
    , locationRecords(parent.locationRecords)
    , realm(parent.realm)
    , codeBlock(parent.codeBlock)
    , byteCodeBlock(parent.byteCodeBlock)
    , flags(static_cast<uint16_t>(parent.flags & ~KeepCalleeObject))
    , registerStack(parent.registerStack)
    , initializedLexicalNames(parent.initializedLexicalNames)
    , labelledContinueTarget(parent.labelledContinueTarget)
    , labelledContinueDepth(parent.labelledContinueDepth)
    , recursiveStatementStack(parent.recursiveStatementStack)
    , lexicalBlockIndex(parent.lexicalBlockIndex)
    , numeralLiterals(parent.numeralLiterals)
    , numeralLiteralSlots(parent.numeralLiteralSlots)
    , optionalChainJumps(parent.optionalChainJumps)
    , forwardingApplyCalls(parent.forwardingApplyCalls)
    , argumentsObjectRecord(parent.argumentsObjectRecord)
    , argumentsAlias(parent.argumentsAlias)
    , closureNameRegisters(parent.closureNameRegisters)
    , nameLookups(parent.nameLookups)
{
    inWithBody = parent.inWithBody;
    inParameterInitializers = parent.inParameterInitializers;
    // Nested constructs each make a child, so deep nesting is caught here even where no register
    // is taken.
    checkNativeStack();
}

uint16_t ByteCodeGenerateContext::takeRegister()
{
    // Register 32766 is still handed out; with nextRegister at 32767 this throws, before anything
    // has changed.
    if (nextRegister > lastOperandRegister)
        throw CompileError::generatorLimit("register limit exceed while generate byte code");
    checkNativeStack();
    registerStack->push_back(static_cast<uint16_t>(nextRegister));
    return static_cast<uint16_t>(nextRegister++);
}

void ByteCodeGenerateContext::releaseRegister()
{
    uint16_t reg = registerStack->back();
    registerStack->pop_back();
    // Only the most recently numbered register lowers the counter. With nextRegister at 4,
    // releasing 3 makes 3 free again, while a variable slot 9 from pushRegister() is just popped.
    // The stack must not be empty.
    if (static_cast<size_t>(reg) + 1 == nextRegister)
        nextRegister = reg;
}

void ByteCodeGenerateContext::checkNativeStack() const
{
    if (ThreadLocal::isStackExhausted())
        throw CompileError::generatorLimit("native stack limit exceed while generate byte code");
}

bool ByteCodeGenerateContext::isLexicalNameInitialized(uint16_t blockIndex, AtomicString name) const
{
    // Block index and name must both match, so the same name in another block counts separately.
    // Names are compared by pointer, not by their characters.
    for (const auto& entry : *initializedLexicalNames) {
        if (entry.first == blockIndex && entry.second == name.string())
            return true;
    }
    return false;
}

void ByteCodeGenerateContext::markLexicalNameInitialized(uint16_t blockIndex, AtomicString name)
{
    if (!isLexicalNameInitialized(blockIndex, name))
        initializedLexicalNames->emplace_back(blockIndex, name.string());
}

// Pending jumps are added to the parent's, while the labelled continue target, block index and
// statement stack replace the parent's. Of the flags only NeedsExtendedState goes up; the others
// describe the child's own position. The child's lists are emptied, and its statement stack is
// moved away, so it should not generate more code afterwards.
void ByteCodeGenerateContext::mergeChild(ByteCodeGenerateContext& child)
{
    breakPositions.insert(breakPositions.end(), child.breakPositions.begin(), child.breakPositions.end());
    continuePositions.insert(continuePositions.end(), child.continuePositions.begin(), child.continuePositions.end());
    labelledBreakPositions.insert(
        labelledBreakPositions.end(), child.labelledBreakPositions.begin(), child.labelledBreakPositions.end());
    labelledContinuePositions.insert(labelledContinuePositions.end(), child.labelledContinuePositions.begin(),
        child.labelledContinuePositions.end());
    jumpDepths.insert(child.jumpDepths.begin(), child.jumpDepths.end());
    labelledContinueTarget = child.labelledContinueTarget;
    labelledContinueDepth = child.labelledContinueDepth;
    lexicalBlockIndex = child.lexicalBlockIndex;
    flags |= child.flags & NeedsExtendedState;
    recursiveStatementStack = std::move(child.recursiveStatementStack);
    child.breakPositions.clear();
    child.continuePositions.clear();
    child.labelledBreakPositions.clear();
    child.labelledContinuePositions.clear();
    child.jumpDepths.clear();
}

// The position must be that of a record laid out as Record::Jump, since the write goes through
// that type unchecked.
static void patchJump(ByteCodeBlock* block, size_t position, size_t target)
{
    block->recordAt<Record::Jump>(position)->target = target;
}

void ByteCodeGenerateContext::consumeBreakPositions(ByteCodeBlock* block, size_t target, size_t depth)
{
    for (size_t position : breakPositions) {
        // The target has to be written first: convertToJumpOutOfNested() reads it back from the
        // record.
        patchJump(block, position, target);
        convertToJumpOutOfNested(block, position, depth);
    }
    breakPositions.clear();
}

void ByteCodeGenerateContext::consumeContinuePositions(ByteCodeBlock* block, size_t target, size_t depth)
{
    for (size_t position : continuePositions) {
        patchJump(block, position, target);
        convertToJumpOutOfNested(block, position, depth);
    }
    continuePositions.clear();
}

static void consumeLabelled(ByteCodeGenerateContext& context, std::vector<std::pair<String*, size_t>>& list,
    ByteCodeBlock* block, size_t target, String* label, size_t depth)
{
    // Jumps to other labels stay pending, in their order, for the statement that carries their
    // label.
    std::vector<std::pair<String*, size_t>> kept;
    for (const auto& entry : list) {
        if (entry.first->equals(label)) {
            patchJump(block, entry.second, target);
            context.convertToJumpOutOfNested(block, entry.second, depth);
        } else {
            kept.push_back(entry);
        }
    }
    list = std::move(kept);
}

void ByteCodeGenerateContext::consumeLabelledBreakPositions(
    ByteCodeBlock* block, size_t target, String* label, size_t depth)
{
    consumeLabelled(*this, labelledBreakPositions, block, target, label, depth);
}

void ByteCodeGenerateContext::consumeLabelledContinuePositions(
    ByteCodeBlock* block, size_t target, String* label, size_t depth)
{
    consumeLabelled(*this, labelledContinuePositions, block, target, label, depth);
}

// The depth is the nesting at the target. A jump made at depth 3 to a target at depth 1 is
// converted; one made at depth 1 stays a plain jump, as does one with no entry in jumpDepths.
// Entries are erased once settled.
void ByteCodeGenerateContext::convertToJumpOutOfNested(ByteCodeBlock* block, size_t position, size_t depth)
{
    auto found = jumpDepths.find(position);
    if (found == jumpDepths.end())
        return;
    if (found->second <= depth) {
        jumpDepths.erase(found);
        return;
    }
    // Read before the record is overwritten in place below. The target then lives in the jump-out
    // table, and the record keeps only the index of the entry just appended.
    size_t target = block->recordAt<Record::Jump>(position)->target;
    block->jumpOutTable().append({ target, found->second, depth });
    *block->recordAt<Record::JumpOutOfNested>(position) = Record::JumpOutOfNested(block->jumpOutTable().size() - 1);
    jumpDepths.erase(found);
    // Set on this context only; mergeChild() carries it to the parents.
    flags |= NeedsExtendedState;
}

} // namespace Kestrone
