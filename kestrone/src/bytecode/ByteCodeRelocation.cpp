/*
 * Rewrites finished byte code in place for execution: opcode numbers become handler table entries,
 * registers get their final numbers and jump targets become addresses. A second, read-only walk
 * answers whether a register is named outside a given set of fields. Both walks include the same
 * per-opcode cases and define lambdas of the same names for them, so what a case does depends on
 * the function around it. Both need opcode numbers in the records, so the read-only walk has to
 * come before relocate().
 */
#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerator.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "bytecode/ByteCodeRecordAccess.h"
#include "runtime/KestroneAssert.h"

#include <algorithm>

namespace Kestrone {

using RecordField::read;
using RecordField::write;

// Run once per block: a second run would read handler addresses where it expects opcode numbers.
// The code buffer must not move afterwards, as the targets are then addresses inside it.
void ByteCodeGenerator::relocate(ByteCodeBlock* block, size_t variableSlotCount, void* const* headerTable)
{
    if (!headerTable)
        headerTable = opcodeHandlerTable;
    // Every heap value a record points to must be kept by the block: the
    // collector does not scan the instruction buffer.
    KESTRONE_ASSERT(block->findUnretainedPointer() == ByteCodeBlock::notFound);

    uint16_t operandRegisters = block->requiredOperandRegisters();
    uint8_t* base = block->code();
    uint8_t* end = base + block->codeSize();
    uint8_t* record = base;

    auto relocateRegister = [&](uint8_t* field) {
        write<uint16_t>(field, finalRegister(read<uint16_t>(field), operandRegisters, variableSlotCount));
    };
    auto relocateRegisterList = [&](uint8_t* field, size_t count) {
        for (size_t index = 0; index < count; index++)
            relocateRegister(field + 2 * index);
    };
    auto makeAbsolute = [&](uint8_t* field) {
        // A target of 40 with the code at 4096 becomes 4136.
        write<uint64_t>(field, read<uint64_t>(field) + reinterpret_cast<uint64_t>(base));
    };
    size_t tail = 0;
    // Called for records with a variable part after their fixed size: 24 fixed bytes and a tail of
    // 6 move the walk on by 30. The tail is reset for each record, or the next one would be
    // stepped over by the old length too.
    auto skipTail = [&](uint64_t length) { tail = length; };
    bool nestedRuns = false;

    while (record < end) {
        uint64_t opcode = read<uint64_t>(record);
        // Checked before the number is used as an index into the handler and size tables.
        KESTRONE_RELEASE_ASSERT(opcode < opcodeCount);
        nestedRuns |= ByteCodeBlock::opensNestedRun(static_cast<unsigned>(opcode));
        // Overwrites the opcode in the record; the switch and the size lookup below go on with the
        // local copy.
        write<uint64_t>(record, reinterpret_cast<uint64_t>(headerTable[opcode]));
        tail = 0;
        switch (opcode) {
#include "bytecode/ByteCodeRelocationCases.inc"
        default:
            break;
        }
        record += opcodeRecordSizes[opcode] + tail;
    }
    block->setFlag(ByteCodeBlock::HasNestedRunRecords, nestedRuns);
}

// The fields are byte offsets from the start of the code. With reg 5 and fields { 18 }, a 5 at
// offset 18 is accepted, while a 5 at offset 42 gives false. A register named nowhere gives true.
bool ByteCodeGenerator::registerNamedOnlyAt(const ByteCodeBlock* block, uint16_t reg, const std::vector<size_t>& fields)
{
    // The same walk over the records as relocate(), before it: every
    // register field is compared instead of renumbered.
    const uint8_t* base = block->code();
    const uint8_t* end = base + block->codeSize();
    const uint8_t* record = base;
    bool elsewhere = false;
    auto relocateRegister = [&](const uint8_t* field) {
        if (read<uint16_t>(field) == reg
            && std::find(fields.begin(), fields.end(), static_cast<size_t>(field - base)) == fields.end())
            elsewhere = true;
    };
    auto relocateRegisterList = [&](const uint8_t* field, size_t count) {
        for (size_t index = 0; index < count; index++)
            relocateRegister(field + 2 * index);
    };
    // Targets name no register, so there is nothing to compare; the lambda is there for the shared
    // cases.
    auto makeAbsolute = [](const uint8_t*) {};
    size_t tail = 0;
    auto skipTail = [&](uint64_t length) { tail = length; };

    while (record < end && !elsewhere) {
        uint64_t opcode = read<uint64_t>(record);
        KESTRONE_RELEASE_ASSERT(opcode < opcodeCount);
        tail = 0;
        switch (opcode) {
#include "bytecode/ByteCodeRelocationCases.inc"
        default:
            break;
        }
        record += opcodeRecordSizes[opcode] + tail;
    }
    return !elsewhere;
}

} // namespace Kestrone
