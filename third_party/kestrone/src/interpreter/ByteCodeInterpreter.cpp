#include "interpreter/ByteCodeInterpreter.h"

#include "interpreter/ByteCodeBlock.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"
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

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestrone {

void* opcodeHandlerTable[opcodeCount];

namespace {

enum class DoubleOperation { Add, Subtract, Multiply };

// Two double operands combined in the vector unit: the value goes from the
// register file through the operation back to the register file without a
// trip through the integer registers (the loop's arithmetic is latency
// bound). A NaN result takes the ordinary encoding, which makes it canonical.
template<DoubleOperation operation>
inline void combineDoubles(const Value& left, const Value& right, Value& destination)
{
#if defined(__SSE2__)
    const __m128i offset = _mm_set1_epi64x(static_cast<long long>(Value::doubleOffset));
    __m128d a = _mm_castsi128_pd(_mm_sub_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&left)), offset));
    __m128d b = _mm_castsi128_pd(_mm_sub_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&right)), offset));
    __m128d result;
    if constexpr (operation == DoubleOperation::Add)
        result = _mm_add_sd(a, b);
    else if constexpr (operation == DoubleOperation::Subtract)
        result = _mm_sub_sd(a, b);
    else
        result = _mm_mul_sd(a, b);
    double number = _mm_cvtsd_f64(result);
    if (__builtin_expect(number != number, 0)) {
        destination = Value::fromDoubleUnnarrowed(number);
        return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&destination), _mm_add_epi64(_mm_castpd_si128(result), offset));
#else
    double a = left.asDouble();
    double b = right.asDouble();
    if constexpr (operation == DoubleOperation::Add)
        destination = Value::fromDoubleUnnarrowed(a + b);
    else if constexpr (operation == DoubleOperation::Subtract)
        destination = Value::fromDoubleUnnarrowed(a - b);
    else
        destination = Value::fromDoubleUnnarrowed(a * b);
#endif
}

} // namespace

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

Value ByteCodeInterpreter::interpret(ExecutionState* state, ByteCodeBlock* block, uint8_t* startRecord, Value* registerFile)
{
    // The loop's own counter never has its address taken, so the compiler
    // keeps it in a register; the state sees a copy written at each dispatch
    // (a store the handlers never read back).
    uint8_t* programCounter = startRecord;
    uint8_t* publishedCounter = startRecord;
    ProgramCounterScope publisher(state, &publishedCounter);

#define KESTRONE_DEFINE_OPCODE(name) name##Handler:
#define KESTRONE_NEXT_INSTRUCTION()           \
    do {                                      \
        publishedCounter = programCounter;    \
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
#include "interpreter/ByteCodeHandlerTable.inc"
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
