#include "codegen/ByteCodeGenerator.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/NodeCodeGeneration.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ASTAllocator.h"
#include "parser/ASTBuilder.h"
#include "parser/ast/Node.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/esprima.h"
#include "runtime/Context.h"
#include "kestrone/ThreadLocal.h"

#include <gc.h>

namespace Kestrone {

ByteCodeBlock* ByteCodeGenerator::generate(
    Context* context, InterpretedCodeBlock* codeBlock, Node* root, bool insideWith, void* const* headerTable)
{
    ByteCodeBlock* block = new ByteCodeBlock(context->vmInstance(), codeBlock);
    ByteCodeGenerateContext generateContext(codeBlock, block, !codeBlock->isFunctionCode(), false, insideWith);
    generateContext.realm = context;
    generateContext.lexicalBlockIndex = codeBlock->topBlockIndex();
    std::vector<Value> numeralLiterals;
    generateContext.numeralLiterals = &numeralLiterals;
    generateContext.setFlag(ByteCodeGenerateContext::NumeralLiteralsInRegisters, true);
    NodeCodeGeneration::emitStatement(root, generateContext);
    block->numeralLiteralValues() = numeralLiterals;

    block->shrinkCodeToFit();
    block->setFlag(ByteCodeBlock::NeedsExtendedExecutionState,
        generateContext.hasFlag(ByteCodeGenerateContext::NeedsExtendedState));
    size_t total = block->requiredOperandRegisters() + codeBlock->variableSlotCount() + block->numeralLiteralValues().size();
    // The register file is addressed with 16 bits.
    if (total >= noRegister)
        throw "register limit exceed while generate byte code";
    block->setTotalRegisters(static_cast<uint16_t>(total));
    relocate(block, codeBlock->variableSlotCount(), headerTable);
    codeBlock->setByteCodeBlock(block);
    return block;
}

void ByteCodeGenerator::collectLocations(InterpretedCodeBlock* codeBlock, ByteCodeLocationTable& table)
{
    // Function code would need the function's own text parsed again.
    if (!codeBlock->realm() || !codeBlock->source() || codeBlock->isFunctionCode())
        return;
    GC_disable();
    ByteCodeBlock scratch;
    try {
        esprima::Parser parser(codeBlock->realm(), codeBlock->source(), false);
        NodeGenerator builder(parser.allocator);
        Node* root = parser.parseProgram(builder);
        ByteCodeGenerateContext context(codeBlock, &scratch, codeBlock->parent() == nullptr, false, false);
        context.realm = codeBlock->realm();
        context.lexicalBlockIndex = codeBlock->topBlockIndex();
        context.locationRecords = &table;
        std::vector<Value> numeralLiterals;
        context.numeralLiterals = &numeralLiterals;
        context.setFlag(ByteCodeGenerateContext::NumeralLiteralsInRegisters, true);
        NodeCodeGeneration::emitStatement(root, context);
    } catch (esprima::Error* error) {
        esprima::Error::release(error);
    } catch (const char*) {
    }
    ThreadLocal::astAllocator().reset();
    scratch.finalize();
    GC_enable();
}

} // namespace Kestrone
