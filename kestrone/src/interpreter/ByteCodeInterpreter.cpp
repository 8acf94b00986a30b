#include "interpreter/ByteCodeInterpreter.h"

#include "bytecode/ByteCodeBlock.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"
#include "interpreter/DynamicImport.h"
#include "interpreter/DoubleArithmetic.h"
#include "interpreter/PropertyInlineCaches.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/Object.h"
#include "runtime/ObjectStructure.h"
#include "runtime/String.h"
#include "runtime/TypedArrayObject.h"

#include <cmath>
#include <cstring>

namespace Kestrone {

void* opcodeHandlerTable[opcodeCount];

ByteCodeInterpreter::DirectCatch* ByteCodeInterpreter::s_directCatch = nullptr;
ExecutionState* ByteCodeInterpreter::s_throwTaker = nullptr;
ExecutionState* ByteCodeInterpreter::s_throwGiver = nullptr;

ByteCodeInterpreter::ProgramCounterScope::ProgramCounterScope(ExecutionState* state, uint8_t** slot)
    : m_state(state)
    , m_previous(state->programCounterSlot())
{
    state->setProgramCounterSlot(slot);
}

ByteCodeInterpreter::ProgramCounterScope::~ProgramCounterScope()
{
    m_state->setProgramCounterSlot(m_previous);
}

const ByteCodeInterpreter::RunningCode* ByteCodeInterpreter::runningCode(const ExecutionState& state)
{
    return reinterpret_cast<const RunningCode*>(state.programCounterSlot());
}

Value ByteCodeInterpreter::interpret(ExecutionState* state, ByteCodeBlock* block, uint8_t* startRecord, Value* registerFile)
{
    // The loop's own counter never has its address taken, so the compiler
    // keeps it in a register; the state sees a copy written at each dispatch
    // (a store the handlers never read back), beside the block it runs, for
    // stack traces.
    uint8_t* programCounter = startRecord;
    RunningCode published { startRecord, block };
    ProgramCounterScope publisher(state, &published.record);

#define KESTRONE_DEFINE_OPCODE(name) name##Handler:
#define KESTRONE_NEXT_INSTRUCTION()           \
    do {                                      \
        published.record = programCounter;    \
        goto* reinterpret_cast<void*>(*reinterpret_cast<uint64_t*>(programCounter)); \
    } while (0)

    if (!*reinterpret_cast<uint64_t*>(programCounter))
        goto PopulateHandlerTableHandler;
    KESTRONE_NEXT_INSTRUCTION();

#include "interpreter/ByteCodeInterpreterHandlers.h"

    KESTRONE_DEFINE_OPCODE(PopulateHandlerTable)
    {
#define KESTRONE_HANDLER_ADDRESS(name) &&name##Handler
        static void* const handlers[opcodeCount] = {
#include "bytecode/ByteCodeHandlerTable.inc"
        };
#undef KESTRONE_HANDLER_ADDRESS
        memcpy(opcodeHandlerTable, handlers, sizeof(handlers));
        return Value();
    }

#undef KESTRONE_NEXT_INSTRUCTION
#undef KESTRONE_DEFINE_OPCODE
}

namespace {

// Fills the handler table while the library loads, before any script runs:
// a run whose first header word is 0 does only that.
struct HandlerTableInitializer {
    HandlerTableInitializer()
    {
        ExecutionState state;
        uint64_t zeroRecord = 0;
        ByteCodeInterpreter::interpret(&state, nullptr, reinterpret_cast<uint8_t*>(&zeroRecord), nullptr);
    }
};

HandlerTableInitializer handlerTableInitializer;

} // namespace

} // namespace Kestrone
