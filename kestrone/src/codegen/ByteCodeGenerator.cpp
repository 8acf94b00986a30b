#include "codegen/ByteCodeGenerator.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/CompileError.h"
#include "codegen/NodeCodeGeneration.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "runtime/Context.h"

namespace Kestrone {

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
    NodeCodeGeneration::emitStatement(root, generateContext);
    block->numeralLiteralValues() = numeralLiterals;

    block->shrinkCodeToFit();
    block->setFlag(ByteCodeBlock::NeedsExtendedExecutionState,
        generateContext.hasFlag(ByteCodeGenerateContext::NeedsExtendedState));
    size_t total = block->requiredOperandRegisters() + codeBlock->variableSlotCount() + block->numeralLiteralValues().size();
    // The register file is addressed with 16 bits.
    if (total >= noRegister)
        throw CompileError::generatorLimit("register limit exceed while generate byte code");
    block->setTotalRegisters(static_cast<uint16_t>(total));
    relocate(block, codeBlock->variableSlotCount(), headerTable);
    codeBlock->setByteCodeBlock(block);
    block->countInVM();
    return block;
}

void ByteCodeGenerator::recordLocations(
    InterpretedCodeBlock* codeBlock, Node* root, ByteCodeLocationTable& table)
{
    ByteCodeBlock scratch;
    struct Release {
        ByteCodeBlock& block;
        ~Release() { block.finalize(); }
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
