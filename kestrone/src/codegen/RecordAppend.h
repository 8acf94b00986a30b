// Appends one byte-code record to the block being generated, with the source
// position of the node it came from (none without a node). The generator's
// files share it, with the generator's name for "no register".
#pragma once

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/ByteCodeGenerator.h"
#include "parser/ast/Node.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

constexpr uint16_t noRegister = ByteCodeGenerator::noRegister;

template<typename Record>
size_t append(ByteCodeGenerateContext& context, const Record& record, Node* node)
{
    return context.byteCodeBlock->appendRecord(record, &context, node ? node->sourceIndex : SIZE_MAX);
}

} // namespace Kestrone
