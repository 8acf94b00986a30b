// A switch-dispatch build of the interpreter's handlers, for benchmarks that
// compare it with the library's direct-threaded loop. Blocks run by it are
// relocated with opcode numbers as header words (switchDispatchHeaderTable).
#pragma once

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerator.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"
#include "interpreter/DynamicImport.h"
#include "interpreter/DoubleArithmetic.h"
#include "interpreter/StringEquality.h"
#include "interpreter/ObjectLiteralBuilderHead.h"
#include "interpreter/PlainInstanceof.h"
#include "interpreter/PropertyInlineCaches.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/Object.h"
#include "runtime/ObjectStructure.h"
#include "runtime/PlainCallFrame.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/String.h"
#include "runtime/TypedArrayObject.h"
#include "runtime/builtins/BuiltinFunction.h"

#include <cmath>

namespace Kestrone {

// The loop's handlers again, dispatched through a switch over opcode numbers.
// (Most of the handlers' labels go unused here.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-label"
__attribute__((noinline)) inline Value interpretWithSwitch(
    ExecutionState* state, ByteCodeBlock* block, uint8_t* startRecord, Value* registerFile)
{
    uint8_t* programCounter = startRecord;
    ByteCodeInterpreter::ProgramCounterScope publisher(state, &programCounter);
// Each case keeps its handler's label too, as a handler may go on in
// another one's code (a fused read falling back to the single read).
#define KESTRONE_DEFINE_OPCODE(name)                                                                                   \
    case static_cast<uint64_t>(Opcode::name):                                                                          \
    name##Handler:
#define KESTRONE_NEXT_INSTRUCTION() goto dispatch
dispatch:
    switch (*reinterpret_cast<uint64_t*>(programCounter)) {
#include "interpreter/ByteCodeInterpreterHandlers.h"
    default:
        return Value();
    }
#undef KESTRONE_NEXT_INSTRUCTION
#undef KESTRONE_DEFINE_OPCODE
}
#pragma GCC diagnostic pop

} // namespace Kestrone

namespace VexaBench {

// Opcode numbers by opcode: the header table of blocks that the switch build runs.
inline void* const* switchDispatchHeaderTable()
{
    static void* opcodeNumbers[Kestrone::opcodeCount];
    for (size_t opcode = 0; opcode < Kestrone::opcodeCount; opcode++)
        opcodeNumbers[opcode] = reinterpret_cast<void*>(opcode);
    return opcodeNumbers;
}

} // namespace VexaBench
