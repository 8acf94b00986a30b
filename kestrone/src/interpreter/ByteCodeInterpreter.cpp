#include "interpreter/ByteCodeInterpreter.h"

#include "bytecode/ByteCodeBlock.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"
#include "interpreter/DynamicImport.h"
#include "interpreter/InlineCallStack.h"
#include "interpreter/DoubleArithmetic.h"
#include "interpreter/PropertyInlineCaches.h"
#include "parser/CodeBlockTree.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/Object.h"
#include "runtime/ObjectStructure.h"
#include "runtime/ScriptFunctionObject.h"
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
    // Frames of the plain calls this run goes on with itself; a return in
    // one goes back to its caller in this run, and an exception leaving the
    // run takes them off.
    InlineCallStack::RunScope inlineCalls;

#define KESTRONE_DEFINE_OPCODE(name) name##Handler:
#define KESTRONE_NEXT_INSTRUCTION()           \
    do {                                      \
        published.record = programCounter;    \
        goto* reinterpret_cast<void*>(*reinterpret_cast<uint64_t*>(programCounter)); \
    } while (0)

    if (!*reinterpret_cast<uint64_t*>(programCounter))
        goto PopulateHandlerTableHandler;
    KESTRONE_NEXT_INSTRUCTION();

// A plain call whose code opens no nested runs (try, with, blocks with
// records, pauses: those return through the native frames that opened
// them) goes on here in a frame of the interpreter's stack; the caller's
// program-counter slot shows the call record from the frame meanwhile.
// The call spends a step of the budget as a native call does. A construct
// makes its receiver first (`construct` is true: the function is its own
// new.target) and its return answers through finishConstruct.
#define KESTRONE_ENTER_PLAIN_FRAME(function, calleeBlock, construct, receiverValue, argc, argv, resultRegister, next)  \
    InlineCallStack::Frame* frame = InlineCallStack::push(calleeBlock->totalRegisters() + 1);                         \
    if (__builtin_expect(frame != nullptr, 1)) {                                                                      \
        frame->block = calleeBlock;                                                                                   \
        calleeBlock->enterFrame();                                                                                    \
        frame->constructed = construct ? function->createConstructReceiver(*state, function) : nullptr;             \
        ExecutionBudget::spend();                                                                                     \
        frame->callerState = state;                                                                                   \
        frame->callerCode = published;                                                                                \
        frame->callerRegisters = registerFile;                                                                        \
        frame->result = (resultRegister);                                                                             \
        frame->callerNext = (next);                                                                                   \
        size_t calleeArgc = (argc);                                                                                   \
        Value* calleeArgv = (argv);                                                                                   \
        Value* calleeRegisters = frame->registers();                                                                  \
        LexicalEnvironment* environment = frame->call.setUp(*state, function, calleeBlock,                            \
            construct ? Value(frame->constructed) : (receiverValue), calleeArgc, calleeArgv,                          \
            construct ? function : nullptr, calleeRegisters);                                                         \
        ::new (&frame->state) ExecutionState(ExecutionState::forScriptCall(state->context(), environment, state,      \
            calleeArgc, calleeArgv, calleeBlock->hasFlag(ByteCodeBlock::StrictCode)));                                \
        state->setProgramCounterSlot(&frame->callerCode.record);                                                      \
        state = &frame->state;                                                                                        \
        state->setProgramCounterSlot(&published.record);                                                              \
        block = calleeBlock;                                                                                          \
        published.block = calleeBlock;                                                                                \
        registerFile = calleeRegisters;                                                                               \
        programCounter = calleeBlock->code();                                                                         \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }                                                                                                                 \
    InlineCallStack::makeReady();

#define KESTRONE_ENTER_SCRIPT_CALL(target, receiverValue, argc, argv, resultRegister, next)                           \
    if (target->isScriptFunctionObject()) {                                                                           \
        auto* function = static_cast<ScriptFunctionObject*>(target);                                                  \
        ByteCodeBlock* calleeBlock = function->codeBlock()->plainCallBlock;                                           \
        if (calleeBlock && !calleeBlock->hasFlag(ByteCodeBlock::NeedsExtendedExecutionState)) {                       \
            KESTRONE_ENTER_PLAIN_FRAME(function, calleeBlock, false, receiverValue, argc, argv, resultRegister, next)  \
        }                                                                                                             \
    }
#define KESTRONE_ENTER_SCRIPT_CONSTRUCT(callee, argc, argv, resultRegister, next)                                     \
    if (callee.isPointerValue() && callee.asPointerValue()->isScriptFunctionObject()) {                               \
        auto* function = static_cast<ScriptFunctionObject*>(callee.asPointerValue());                                 \
        ByteCodeBlock* calleeBlock = function->codeBlock()->plainCallBlock;                                           \
        if (calleeBlock && !calleeBlock->hasFlag(ByteCodeBlock::NeedsExtendedExecutionState)                          \
            && function->ScriptFunctionObject::isConstructor()) {                                                     \
            KESTRONE_ENTER_PLAIN_FRAME(function, calleeBlock, true, Value(), argc, argv, resultRegister, next)        \
        }                                                                                                             \
    }
// The return of a call the run took itself: the value goes to the caller's
// result register and the caller goes on after its call record.
#define KESTRONE_LEAVE_SCRIPT_CALL(value)                                                                             \
    if (InlineCallStack::current() != inlineCalls.base()) {                                                          \
        InlineCallStack::Frame* frame = InlineCallStack::current();                                                   \
        Value returned = (value);                                                                                     \
        block->leaveFrame();                                                                                          \
        state = frame->callerState;                                                                                   \
        state->setProgramCounterSlot(&published.record);                                                              \
        block = frame->callerCode.block;                                                                              \
        published.block = block;                                                                                      \
        registerFile = frame->callerRegisters;                                                                        \
        if (__builtin_expect(frame->constructed != nullptr, 0)) {                                                     \
            returned = frame->call.record()->function()->finishConstruct(frame->constructed, returned);              \
        }                                                                                                             \
        *frame->result = returned;                                                                                    \
        programCounter = frame->callerNext;                                                                           \
        InlineCallStack::pop(frame);                                                                                  \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }

#include "interpreter/ByteCodeInterpreterHandlers.h"

#undef KESTRONE_LEAVE_SCRIPT_CALL
#undef KESTRONE_ENTER_SCRIPT_CONSTRUCT
#undef KESTRONE_ENTER_SCRIPT_CALL
#undef KESTRONE_ENTER_PLAIN_FRAME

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
