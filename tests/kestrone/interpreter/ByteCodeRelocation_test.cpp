#include "ByteCodeAssembler.h"

#include "bytecode/ByteCodeOpcodeExpectations.h"
#include "bytecode/ByteCodeRecordAccess.h"

#include <cstring>

using namespace Kestrone;
using KestroneTest::ByteCodeAssembler;
using KestroneTest::recordFormExpectations;
using RecordField::read;
using RecordField::write;

namespace {

class RelocationTest : public KestroneTest::RuntimeTest {
protected:
    // Appends raw record bytes to a fresh block with R = 4 operand registers.
    ByteCodeBlock* blockWith(const std::vector<uint8_t>& bytes)
    {
        ByteCodeBlock* block = new ByteCodeBlock(vm, nullptr);
        ByteCodeGenerateContext context;
        context.nextRegister = 4;
        block->appendBytes(bytes.data(), bytes.size(), &context, 0);
        return block;
    }
};

TEST_F(RelocationTest, RegisterNumbersMapOntoTheFinalRegisterFile)
{
    // R = 4 operand registers, V = 3 variable slots.
    struct Case {
        uint16_t generated;
        uint16_t final;
    } cases[] = {
        { 0, 0 },
        { 3, 3 },
        { 0x7FFE, 0x7FFE },
        { 0x7FFF, 4 },
        { 0x8001, 6 },
        { 0xBFFD, 4 + 0x3FFE },
        { 0xBFFE, 7 },
        { 0xC000, 9 },
        { 0xFFFF, 0xFFFF },
    };
    for (const Case& c : cases) {
        ByteCodeBlock* block = blockWith({});
        block->appendRecord(Record::Move(c.generated, 1), nullptr, 0);
        ByteCodeGenerator::relocate(block, 3);
        EXPECT_EQ(block->recordAt<Record::Move>(0)->source, c.final) << c.generated;
        EXPECT_EQ(block->recordAt<Record::Move>(0)->dst, 1);
    }
}

// Every record form of the opcode table: the pass renumbers exactly the
// register fields, makes exactly the target fields absolute, replaces the
// header by the handler and leaves every other byte alone; a tail is skipped
// and the record after it is relocated too.
TEST_F(RelocationTest, EveryRecordFormRelocatesItsOwnFields)
{
    for (const auto& form : recordFormExpectations) {
        std::vector<uint8_t> bytes(form.size);
        for (size_t index = 8; index < bytes.size(); index++)
            bytes[index] = static_cast<uint8_t>(0xA0 + index);
        write<uint64_t>(bytes.data(), form.opcode);
        if (form.selectorOffset >= 0) {
            for (unsigned index = 0; index < form.selectorWidth; index++)
                bytes[form.selectorOffset + index] = index ? 0 : static_cast<uint8_t>(form.selectorValue);
        }
        // Variable slot k at the k-th register field: final register R + k.
        uint16_t slot = 0;
        for (unsigned index = 0; index < form.registerCount; index++)
            write<uint16_t>(&bytes[form.registerOffsets[index]], 0x7FFF + slot++);
        if (form.listOffset >= 0) {
            bytes[form.countOffset] = static_cast<uint8_t>(form.listCapacity);
            for (unsigned index = 0; index < form.listCapacity; index++)
                write<uint16_t>(&bytes[form.listOffset + 2 * index], 0x7FFF + slot++);
        }
        for (unsigned index = 0; index < form.targetCount; index++)
            write<uint64_t>(&bytes[form.targetOffsets[index]], 8 * (index + 1));
        // No heap values: the block would have to retain them.
        for (unsigned index = 0; index < form.heapValueCount; index++)
            write<uint64_t>(&bytes[form.heapValueOffsets[index]], 0);
        std::vector<uint8_t> expected = bytes;
        size_t tail = 0;
        if (form.tailOffset >= 0) {
            // Two tail entries whose bytes would be taken for records if the
            // pass looked inside.
            tail = 32;
            write<uint64_t>(&bytes[form.tailOffset], tail);
            expected = bytes;
            bytes.resize(bytes.size() + tail, 0x09);
        }
        bytes.resize(bytes.size() + 16, 0);
        write<uint64_t>(&bytes[form.size + tail], static_cast<uint64_t>(Opcode::Return));
        write<uint16_t>(&bytes[form.size + tail + 8], 0x7FFF);

        ByteCodeBlock* block = blockWith(bytes);
        ByteCodeGenerator::relocate(block, 100);
        const uint8_t* code = block->code();
        SCOPED_TRACE(form.structName);
        EXPECT_EQ(read<void*>(code), opcodeHandlerTable[form.opcode]);
        slot = 0;
        for (unsigned index = 0; index < form.registerCount; index++)
            write<uint16_t>(&expected[form.registerOffsets[index]], 4 + slot++);
        if (form.listOffset >= 0) {
            for (unsigned index = 0; index < form.listCapacity; index++)
                write<uint16_t>(&expected[form.listOffset + 2 * index], 4 + slot++);
        }
        for (unsigned index = 0; index < form.targetCount; index++)
            write<uint64_t>(&expected[form.targetOffsets[index]], reinterpret_cast<uint64_t>(code) + 8 * (index + 1));
        EXPECT_EQ(memcmp(code + 8, expected.data() + 8, form.size - 8), 0);
        for (size_t index = 0; index < tail; index++)
            EXPECT_EQ(code[form.size + index], 0x09);
        EXPECT_EQ(read<void*>(code + form.size + tail), opcodeHandlerTable[static_cast<unsigned>(Opcode::Return)]);
        EXPECT_EQ(read<uint16_t>(code + form.size + tail + 8), 4);
    }
}

TEST_F(RelocationTest, TargetsBecomeAddressesAndPositionsStay)
{
    ByteCodeBlock* block = blockWith({});
    block->appendRecord(Record::Jump(40), nullptr, 0);
    block->appendRecord(Record::RunBlockScope(40, nullptr), nullptr, 0);
    block->appendRecord(Record::Return(0), nullptr, 0);
    block->shrinkCodeToFit();
    ByteCodeGenerator::relocate(block, 0);
    uint8_t* code = block->code();
    EXPECT_EQ(block->recordAt<Record::Jump>(0)->target, reinterpret_cast<size_t>(code) + 40);
    EXPECT_EQ(block->recordAt<Record::RunBlockScope>(16)->endPosition, 40u);
    // No header word is an opcode number any more.
    block->forEachRecord([&](size_t position, unsigned opcode) {
        EXPECT_EQ(read<void*>(code + position), opcodeHandlerTable[opcode]);
    });
}

TEST_F(RelocationTest, SelectorsPickTheRewrittenFields)
{
    ByteCodeBlock* block = blockWith({});
    // Iterator sub-operations 7 and above touch nothing but the header.
    Record::IteratorRethrow rethrow(7);
    memset(rethrow.padding0, 0xFF, sizeof(rethrow.padding0));
    block->appendRecord(rethrow, nullptr, 0);
    rethrow.operation = 200;
    block->appendRecord(rethrow, nullptr, 0);
    // A call through a name keeps its name and renumbers +24 and +26.
    String* name = AtomicString(state, "callee").string();
    block->appendRecord(Record::CallSpecialByName(3, 1, name, 0x7FFF, 0x8000), nullptr, 0);
    // The same bytes with another kind are receiver and callee registers.
    Record::CallSpecial call(0x14, 1, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF);
    block->appendRecord(call, nullptr, 0);
    ByteCodeGenerator::relocate(block, 2);

    for (size_t position : { 0, 24 }) {
        const uint8_t* record = block->code() + position;
        for (size_t offset = 12; offset < 24; offset++)
            EXPECT_EQ(record[offset], 0xFF) << position;
    }
    auto* byName = block->recordAt<Record::CallSpecialByName>(48);
    EXPECT_EQ(byName->name, name);
    EXPECT_EQ(byName->firstArgument, 4);
    EXPECT_EQ(byName->dst, 5);
    auto* generic = block->recordAt<Record::CallSpecial>(80);
    EXPECT_EQ(generic->receiver, 4);
    EXPECT_EQ(generic->callee, 4);
    EXPECT_EQ(generic->firstArgument, 4);
}

} // namespace
