// A readable listing of a byte-code block, one record per line:
// "<position> <Opcode> <field>=<value> ...", registers as r<n>, jump targets
// and positions as @<position>, literals as values, names quoted. Works before
// and after relocation (targets are shown as positions either way).
#pragma once

#include <string>

namespace Kestrone {

class ByteCodeBlock;

std::string disassembleByteCode(const ByteCodeBlock* block);

} // namespace Kestrone
