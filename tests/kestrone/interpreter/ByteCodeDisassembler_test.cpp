/*
 * Checks the text that disassembleByteCode gives for byte code that is laid out in a block but not
 * run. One test walks a table of record forms, builds each from raw bytes and compares the opcode
 * and field names; the other builds real records and compares the whole text, values included.
 * Each block's buffers are released by hand at the end.
 */
#include "ByteCodeAssembler.h"

#include "bytecode/ByteCodeDisassembler.h"
#include "bytecode/ByteCodeOpcodeExpectations.h"
#include "bytecode/ByteCodeRecordAccess.h"

#include <sstream>

using namespace Kestrone;
using KestroneTest::recordFormExpectations;

namespace {

class DisassemblerTest : public KestroneTest::RuntimeTest { };

// Every record form is listed with its opcode name and its own fields, in
// offset order, whichever form its selector picks.
TEST_F(DisassemblerTest, EveryRecordFormShowsItsFields)
{
    for (const auto& form : recordFormExpectations) {
        // Zero bytes are enough because the values are dropped below; the opcode and the selector
        // decide which fields are listed.
        std::vector<uint8_t> bytes(form.size, 0);
        RecordField::write<uint64_t>(bytes.data(), form.opcode);
        // A negative offset marks a form that has no selector byte.
        if (form.selectorOffset >= 0)
            bytes[form.selectorOffset] = static_cast<uint8_t>(form.selectorValue);
        ByteCodeBlock block;
        block.appendBytes(bytes.data(), bytes.size(), nullptr, 0);
        std::istringstream line(disassembleByteCode(&block));
        std::string position, name, field, names;
        line >> position >> name;
        EXPECT_EQ(position, "0000");
        EXPECT_EQ(name, form.name);
        while (line >> field) {
            if (field.find('=') == std::string::npos)
                continue; // the rest of a quoted or bracketed value
            names += (names.empty() ? "" : " ") + field.substr(0, field.find('='));
        }
        EXPECT_EQ(names, form.fieldNames) << form.structName;
        block.releaseBuffers();
    }
}

// Positions add up the record sizes: three literals of 24 bytes put the array record at 72, and
// its 32 bytes put the last one at 104. The element 0xFFFF stands for a hole.
TEST_F(DisassemblerTest, ValuesNamesAndRegisterLists)
{
    ByteCodeBlock block;
    block.appendRecord(Record::LoadLiteral(0, Value::fromDoubleUnnarrowed(-0.0)), nullptr, 0);
    block.appendRecord(Record::LoadLiteral(1, Value(ascii("text"))), nullptr, 0);
    block.appendRecord(Record::LoadLiteral(2, Value(Value::Null)), nullptr, 0);
    Record::DefineArrayElements elements(3, 3, 5);
    elements.elements[0] = 4;
    elements.elements[1] = 0xFFFF;
    elements.elements[2] = 6;
    block.appendRecord(elements, nullptr, 0);
    block.appendRecord(Record::ThrowError(1, "%s is not defined", AtomicString(state, "x").string()), nullptr, 0);
    EXPECT_EQ(disassembleByteCode(&block),
        "0000 LoadLiteral dst=r0 value=-0(double)\n"
        "0024 LoadLiteral dst=r1 value=\"text\"\n"
        "0048 LoadLiteral dst=r2 value=null\n"
        "0072 DefineArrayElements array=r3 count=3 firstIndex=5 elements=[r4 hole r6]\n"
        "0104 ThrowError errorCode=1 message=\"%s is not defined\" argument=\"x\"\n");
    block.releaseBuffers();
}

} // namespace
