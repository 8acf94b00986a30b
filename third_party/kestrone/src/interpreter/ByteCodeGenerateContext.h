// The state that code generation hands to every append. Only what the byte-code
// block reads of it lives here so far: the next free operand register (the
// block's operand-register count follows it) and, during line-info
// regeneration, the table that receives one (position, source index) pair per
// record. The generator adds its register allocator, statement stack and
// pending jumps beside them.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Kestrone {

typedef std::vector<std::pair<size_t, size_t>> ByteCodeLocationTable;

struct ByteCodeGenerateContext {
    size_t nextRegister = 0;
    ByteCodeLocationTable* locationRecords = nullptr;
};

} // namespace Kestrone
