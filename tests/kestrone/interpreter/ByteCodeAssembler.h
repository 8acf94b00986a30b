// A small assembler for tests: builds a byte-code block from hand-written
// records, patches jump targets, finishes the block the way generation does
// (literal values, trimmed buffer, register counts, relocation) and runs it
// in a sandbox.
#pragma once

#include "../runtime/RuntimeTestSupport.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerator.h"
#include "interpreter/ByteCodeInterpreter.h"

#include <gc.h>
#include <vector>

namespace KestroneTest {

class ByteCodeAssembler {
public:
    // `operandRegisters` temporaries; `variableSlots` slots follow them (the
    // first holds this), then the numeral-literal slots.
    ByteCodeAssembler(Kestrone::VMInstance* vm, uint16_t operandRegisters, size_t variableSlots = 2)
        : m_block(new Kestrone::ByteCodeBlock(vm, nullptr))
        , m_variableSlots(variableSlots)
    {
        m_context.nextRegister = operandRegisters;
    }

    template<typename Record>
    size_t emit(const Record& record)
    {
        return m_block->appendRecord(record, &m_context, SIZE_MAX);
    }
    size_t emit(const Kestrone::Record::LoadLiteral& record)
    {
        if (record.value.isPointerValue())
            m_block->retainObject(record.value.asPointerValue());
        return m_block->appendRecord(record, &m_context, SIZE_MAX);
    }

    size_t here() const { return m_block->codeSize(); }
    // Points the target field of the record at `position` to `target`.
    template<typename Record>
    void setTarget(size_t position, size_t Record::*field, size_t target)
    {
        m_block->recordAt<Record>(position)->*field = target;
    }

    // The generator's number of numeral-literal slot k, whose value is `value`.
    uint16_t literalSlot(const Kestrone::Value& value)
    {
        m_block->numeralLiteralValues().append(value);
        return static_cast<uint16_t>(Kestrone::ByteCodeGenerator::firstLiteralSlot + m_block->numeralLiteralValues().size() - 1);
    }
    static uint16_t variableSlot(uint16_t index) { return Kestrone::ByteCodeGenerator::firstVariableSlot + index; }

    Kestrone::ByteCodeBlock* finish()
    {
        m_block->shrinkCodeToFit();
        m_block->setTotalRegisters(static_cast<uint16_t>(
            m_block->requiredOperandRegisters() + m_variableSlots + m_block->numeralLiteralValues().size()));
        Kestrone::ByteCodeGenerator::relocate(m_block, m_variableSlots);
        return m_block;
    }

    Kestrone::ByteCodeBlock* block() const { return m_block; }

private:
    Kestrone::ByteCodeBlock* m_block;
    size_t m_variableSlots;
    Kestrone::ByteCodeGenerateContext m_context;
};

// Runs a finished block as a call with `arguments` inside a new sandbox: the
// register file and the arguments live in collected memory the collector scans.
struct ByteCodeRun {
    Kestrone::ByteCodeBlock* block;
    std::vector<Kestrone::Value> arguments;
    Kestrone::Value thisValue;
    Kestrone::Value* registers = nullptr;
};

inline Kestrone::SandBoxResult runByteCode(Kestrone::Context& context, ByteCodeRun& run)
{
    using namespace Kestrone;
    Kestrone::ByteCodeBlock* block = run.block;
    run.registers = static_cast<Value*>(GC_MALLOC(sizeof(Value) * (block->totalRegisters() + 1)));
    for (size_t index = 0; index < block->totalRegisters(); index++)
        run.registers[index] = Value();
    size_t literalStart = block->totalRegisters() - block->numeralLiteralValues().size();
    for (size_t index = 0; index < block->numeralLiteralValues().size(); index++)
        run.registers[literalStart + index] = block->numeralLiteralValues()[index];
    run.registers[block->requiredOperandRegisters()] = run.thisValue;
    SandBox sandBox(&context);
    return sandBox.run(
        [](ExecutionState& parent, void* data, void*) -> Value {
            auto* run = static_cast<ByteCodeRun*>(data);
            size_t argc = run->arguments.size();
            auto* argv = static_cast<Value*>(GC_MALLOC(sizeof(Value) * (argc + 1)));
            for (size_t index = 0; index < argc; index++)
                argv[index] = run->arguments[index];
            ExecutionState state(parent.context(), nullptr, nullptr, &parent,
                static_cast<uint64_t>(argc) << ExecutionState::argumentCountShift, argv);
            return ByteCodeInterpreter::interpret(&state, run->block, run->block->code(), run->registers);
        },
        &run);
}

} // namespace KestroneTest
