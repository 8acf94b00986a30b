// The byte-code generator: turns the syntax tree of one code block into a
// byte-code block (records appended through the generate context, then the
// literal values, trimmed buffer, register counts and relocation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kestrone {

class ByteCodeBlock;
class Context;
class InterpretedCodeBlock;
class Node;
struct ByteCodeGenerateContext;

class ByteCodeGenerator {
public:
    // Generator register numbers: operand registers from 0, variable slots
    // from 0x7FFF, numeral-literal slots from 0xBFFE, 0xFFFF for none.
    static constexpr uint16_t firstVariableSlot = 0x7FFF;
    static constexpr uint16_t firstLiteralSlot = 0xBFFE;
    static constexpr uint16_t noRegister = 0xFFFF;
    // The flag of a CallSpecial record's kind that marks a forwarding apply
    // call or an arguments read in code that makes its arguments object on
    // demand.
    static constexpr uint8_t callSpecialArgumentsOnDemand = 0x80;
    // With it, on an arguments read: no element is tied to a parameter (the
    // code has none, is strict or has a list that is not simple).
    static constexpr uint8_t callSpecialArgumentsUntied = 0x20;
    // The whole kind of a CallSpecial record for `super(...)` without spread
    // arguments.
    static constexpr uint8_t callSpecialSuperCall = 4;
    // The bits of a CallSpecial record's kind that say what it does, and the
    // kind of a record that reads `arguments.length` or `arguments[key]`.
    static constexpr uint8_t callSpecialKindMask = 0x07;
    static constexpr uint8_t callSpecialArgumentsRead = 7;

    // Generates the byte code of `root` (the code block's program node).
    // Throws a CompileError at a limit ("register limit exceed while generate
    // byte code", "native stack limit exceed while generate byte code"). The
    // collector must be paused. `headerTable` is handed to relocation
    // (benchmarks ask for opcode numbers).
    static ByteCodeBlock* generate(Context* context, InterpretedCodeBlock* codeBlock, Node* root, bool insideWith,
        void* const* headerTable = nullptr);

    // Runs the generator over `root` (the top-level code block's program,
    // parsed again) with location recording on: appends one (record position,
    // source index) pair per record to `table` and throws the byte code away.
    // A limit throws a CompileError, keeping the pairs recorded so far.
    static void recordLocations(
        InterpretedCodeBlock* codeBlock, Node* root, std::vector<std::pair<size_t, size_t>>& table);

    // Rewrites every record of the block in place, exactly once, after the
    // last append: the header word becomes the entry of `headerTable` for the
    // opcode (the handler addresses unless a test or a benchmark asks for
    // something else), register fields move onto the final register file
    // [operand registers | `variableSlotCount` variable slots | literal
    // slots], and jump targets become addresses.
    static void relocate(ByteCodeBlock* block, size_t variableSlotCount, void* const* headerTable = nullptr);

    // Whether no register field of the block's records (before relocation)
    // names `reg` but those at the given byte positions.
    static bool registerNamedOnlyAt(const ByteCodeBlock* block, uint16_t reg, const std::vector<size_t>& fields);

    // The final number of a generator register number.
    static uint16_t finalRegister(uint16_t reg, uint16_t operandRegisters, size_t variableSlotCount)
    {
        if (reg < firstVariableSlot || reg == noRegister)
            return reg;
        if (reg < firstLiteralSlot)
            return static_cast<uint16_t>(operandRegisters + (reg - firstVariableSlot));
        return static_cast<uint16_t>(operandRegisters + variableSlotCount + (reg - firstLiteralSlot));
    }
};

} // namespace Kestrone
