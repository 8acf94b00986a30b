#include "codegen/ByteCodeGenerator.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/CompileError.h"
#include "codegen/NodeCodeGeneration.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "runtime/Context.h"

#include <cstddef>

namespace Kestrone {

namespace {

// A function without parameters (nothing maps onto its arguments object)
// that names `arguments` only as the list of `f.apply(thisArgument,
// arguments)` calls makes the object on demand: its calls bind none, and
// those apply calls, marked, pass the call's own arguments on while the
// object does not exist. Any other record that names the object's slot
// (a read, a write, a typeof) keeps the object made at every call.
void makeArgumentsOnDemand(InterpretedCodeBlock* codeBlock, ByteCodeBlock* block, const std::vector<size_t>& calls)
{
    const CodeBlockInfo* info = codeBlock->info();
    if (!codeBlock->isFunctionCode() || !info->parameterNames.empty() || info->isGenerator || info->isAsync
        || info->hasEval || !info->children.empty() || info->isArrowFunctionExpression)
        return;
    uint16_t slot = block->recordAt<Record::CallSpecialForwardingArguments>(calls.front())->argumentsSlot;
    std::vector<size_t> fields;
    for (size_t position : calls) {
        if (block->recordAt<Record::CallSpecialForwardingArguments>(position)->argumentsSlot != slot)
            return;
        fields.push_back(position + offsetof(Record::CallSpecialForwardingArguments, argumentsSlot));
    }
    if (!ByteCodeGenerator::registerNamedOnlyAt(block, slot, fields))
        return;
    for (size_t position : calls)
        block->recordAt<Record::CallSpecialForwardingArguments>(position)->kind |= ByteCodeGenerator::callSpecialArgumentsOnDemand;
    codeBlock->setArgumentsMadeOnDemand();
}

} // namespace

ByteCodeBlock* ByteCodeGenerator::generate(
    Context* context, InterpretedCodeBlock* codeBlock, Node* root, bool insideWith, void* const* headerTable)
{
    ByteCodeBlock* block = new ByteCodeBlock(context->vmInstance(), codeBlock);
    ByteCodeGenerateContext generateContext(codeBlock, block, !codeBlock->isFunctionCode(), false, insideWith);
    generateContext.realm = context;
    generateContext.lexicalBlockIndex = codeBlock->topBlockIndex();
    std::vector<Value> numeralLiterals;
    std::unordered_map<uint64_t, uint16_t> numeralLiteralSlots;
    generateContext.numeralLiterals = &numeralLiterals;
    generateContext.numeralLiteralSlots = &numeralLiteralSlots;
    generateContext.setFlag(ByteCodeGenerateContext::NumeralLiteralsInRegisters, true);
    std::vector<size_t> forwardingApplyCalls;
    generateContext.forwardingApplyCalls = &forwardingApplyCalls;
    // Until trimmed, the instruction buffer is malloc memory only this
    // frame would free.
    try {
        NodeCodeGeneration::emitStatement(root, generateContext);
        block->numeralLiteralValues().assign(numeralLiterals.data(), numeralLiterals.size());
        if (!forwardingApplyCalls.empty())
            makeArgumentsOnDemand(codeBlock, block, forwardingApplyCalls);
        block->shrinkCodeToFit();
    } catch (...) {
        block->releaseBuffers();
        throw;
    }
    block->setFlag(ByteCodeBlock::NeedsExtendedExecutionState,
        generateContext.hasFlag(ByteCodeGenerateContext::NeedsExtendedState));
    size_t total = block->requiredOperandRegisters() + codeBlock->variableSlotCount() + block->numeralLiteralValues().size();
    // The register file is addressed with 16 bits.
    if (total >= noRegister)
        throw CompileError::generatorLimit("register limit exceed while generate byte code");
    block->setTotalRegisters(static_cast<uint16_t>(total));
    relocate(block, codeBlock->variableSlotCount(), headerTable);
    codeBlock->setByteCodeBlock(block);
    block->countIn(context->vmInstance());
    return block;
}

void ByteCodeGenerator::recordLocations(
    InterpretedCodeBlock* codeBlock, Node* root, ByteCodeLocationTable& table)
{
    ByteCodeBlock scratch;
    struct Release {
        ByteCodeBlock& block;
        ~Release() { block.releaseBuffers(); }
    } release { scratch };
    ByteCodeGenerateContext context(
        codeBlock, &scratch, !codeBlock->isFunctionCode(), false, false);
    context.realm = codeBlock->realm();
    context.lexicalBlockIndex = codeBlock->topBlockIndex();
    context.locationRecords = &table;
    std::vector<Value> numeralLiterals;
    std::unordered_map<uint64_t, uint16_t> numeralLiteralSlots;
    context.numeralLiterals = &numeralLiterals;
    context.numeralLiteralSlots = &numeralLiteralSlots;
    context.setFlag(ByteCodeGenerateContext::NumeralLiteralsInRegisters, true);
    NodeCodeGeneration::emitStatement(root, context);
}

} // namespace Kestrone
