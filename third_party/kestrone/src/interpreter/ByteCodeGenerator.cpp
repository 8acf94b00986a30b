/*
 * Turns a syntax tree into a finished byte-code block. Emission fills the block through a shared
 * context, then the register total is fixed, the code is relocated and the block is attached to
 * its code block. The order matters, since the later steps use counts that emission produces.
 */
#include "interpreter/ByteCodeGenerator.h"

#include "interpreter/ByteCodeBlock.h"
#include "interpreter/ByteCodeGenerateContext.h"
#include "interpreter/NodeCodeGeneration.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"

namespace Kestrone {

ByteCodeBlock* ByteCodeGenerator::generate(
    Context* context, InterpretedCodeBlock* codeBlock, Node* root, bool insideWith, void* const* headerTable)
{
    ByteCodeBlock* block = new ByteCodeBlock(context->vmInstance(), codeBlock);
    ByteCodeGenerateContext generateContext(codeBlock, block, codeBlock->parent() == nullptr, false, insideWith);
    generateContext.realm = context;
    generateContext.lexicalBlockIndex = codeBlock->topBlockIndex();
    NodeCodeGeneration::emitStatement(root, generateContext);

    block->shrinkCodeToFit();
    block->setFlag(ByteCodeBlock::NeedsExtendedExecutionState,
        generateContext.hasFlag(ByteCodeGenerateContext::NeedsExtendedState));
    // Operands, variables and numeral literals share one register file: 10 + 3 + 2 needs 15. The
    // sum must stay below noRegister, which records use to mark an absent register.
    size_t total = block->requiredOperandRegisters() + codeBlock->variableSlotCount() + block->numeralLiteralValues().size();
    // The register file is addressed with 16 bits.
    if (total >= noRegister)
        throw "register limit exceed while generate byte code";
    block->setTotalRegisters(static_cast<uint16_t>(total));
    relocate(block, codeBlock->variableSlotCount(), headerTable);
    // Attached last, so a block over the limit never reaches the code block.
    codeBlock->setByteCodeBlock(block);
    return block;
}

} // namespace Kestrone
