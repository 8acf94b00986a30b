#include "interpreter/ByteCodeInterpreter.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerator.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"
#include "interpreter/DynamicImport.h"
#include "interpreter/InlineCallStack.h"
#include "interpreter/ObjectLiteralBuilderHead.h"
#include "interpreter/DoubleArithmetic.h"
#include "interpreter/PlainInstanceof.h"
#include "interpreter/PropertyInlineCaches.h"
#include "interpreter/StringEquality.h"
#include "parser/CodeBlockTree.h"
#include "runtime/ArgumentsObject.h"
#include "runtime/ArrayObject.h"
#include "runtime/BoundFunctionObject.h"
#include "runtime/ClassConstructorObject.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/Object.h"
#include "runtime/ObjectStructure.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/String.h"
#include "runtime/TypedArrayObject.h"
#include "runtime/builtins/BuiltinFunction.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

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

namespace {

// The block in which a plain call of `function` goes on in the loop's own
// frame; null when the call takes the native way (its code opens nested runs
// or needs the extended state).
__attribute__((always_inline)) inline ByteCodeBlock* loopFrameBlock(ScriptFunctionObject* function)
{
    ByteCodeBlock* block = function->codeBlock()->plainCallBlock;
    return block && !block->hasFlag(ByteCodeBlock::NeedsExtendedExecutionState) ? block : nullptr;
}

// The prototype of the object a construct of `function` as its own
// new.target makes, when the loop's code can read it: a constructor on its
// realm's settled structure keeps its "prototype" as a plain value in its
// slot, and an object there is the new object's prototype. Null otherwise.
__attribute__((always_inline)) inline Object* settledConstructPrototype(ScriptFunctionObject* function)
{
    if (function->structure() != function->codeBlock()->context->functionStructures().settledConstructor)
        return nullptr;
    Value prototype = function->values()[ScriptFunctionObject::prototypePropertySlot].toValue();
    return prototype.isPointerValue() && prototype.asPointerValue()->isObject()
        ? static_cast<Object*>(prototype.asPointerValue())
        : nullptr;
}

// The receiver of a construct of `function` as its own new.target
// (ScriptFunctionObject::createConstructReceiver), in the loop's code.
__attribute__((always_inline)) inline Object* ownConstructReceiver(
    ExecutionState& state, ScriptFunctionObject* function)
{
    if (Object* prototype = settledConstructPrototype(function))
        return Object::createWithInlineValues(state, prototype, function->codeBlock()->constructedPropertyCount);
    return function->createConstructReceiver(state, function);
}

// The answer of a construct the loop took (ScriptFunctionObject::finishConstruct),
// in the loop's code: the count of a receiver on a shared transition
// structure, the commonest, is read without the virtual call. The loop is
// past the compiler's limits for inlining: the object tests here are
// spelled out, as Value::isObject would be a call.
__attribute__((always_inline)) inline Value finishOwnConstruct(
    ScriptFunctionObject* function, Object* receiver, const Value& result)
{
    ObjectStructure* structure = receiver->structure();
    size_t count = &typeid(*structure) == &typeid(ObjectStructureWithTransition)
        ? static_cast<ObjectStructureWithTransition*>(structure)->propertyCount()
        : structure->propertyCount();
    CodeBlockInfo* code = function->codeBlock();
    if (count > code->constructedPropertyCount)
        code->constructedPropertyCount = static_cast<uint8_t>(std::min<size_t>(count, 32));
    return result.isPointerValue() && result.asPointerValue()->isObject() ? result : Value(receiver);
}

// Whether each store of code that stores parameters in fields (see
// ByteCodeBlock::noteFieldStoreCode), in turn, would add its field through
// its site's newest entry as SetNamedProperty's first test does, to a new
// plain object of `structure` (without properties) whose prototype is
// `prototype`: an addition stamped at this chain epoch from that prototype,
// whose head is the structure the store before leaves, filling the next
// slot. Answers the count of stores, their structures in `structures` (0
// when one would take another way, or a handler rewrote a record since).
size_t fieldStoresAddInTurn(const ByteCodeBlock* block, ObjectStructure* structure, const Object* prototype,
    ObjectStructure** structures)
{
    const uint8_t* record = block->code();
    size_t stores = 0;
    uint64_t epoch = ObjectStructure::chainEpoch();
    while (ByteCodeInterpreter::hasOpcode(record, Opcode::SetNamedProperty)) {
        const auto* cache = static_cast<const SetCache*>(reinterpret_cast<const Record::SetNamedProperty*>(record)->cache);
        if (!cache || !cache->count || stores == ByteCodeBlock::maximumFieldStores)
            return 0;
        const SetCacheEntry& newest = cache->entries[0];
        if (newest.head != structure || newest.slot >= 0 || newest.epoch != epoch || newest.links[0] != prototype
            || newest.addedIndex != stores)
            return 0;
        structure = structures[stores++] = newest.structures[newest.count - 1u];
        record += Record::SetNamedProperty::size;
    }
    return ByteCodeInterpreter::hasOpcode(record, Opcode::LoadLiteral) ? stores : 0;
}

// A construct of `function`, as its own new.target, whose code only stores
// parameters in fields of `this` (ByteCodeBlock::StoresParametersInFields),
// without a frame: when every store would add its field through its site's
// newest entry (see fieldStoresAddInTurn), the new object takes those
// structures and values in turn here, as the stores would give them, and
// the construct answers it as the code's return of undefined would. The
// call's step is spent as the frame's set-up spends it. Null, before
// anything is spent, when the code must run.
__attribute__((noinline)) Object* constructByFieldStores(
    ExecutionState& state, ScriptFunctionObject* function, ByteCodeBlock* block, size_t argc, const Value* argv)
{
    Object* prototype = settledConstructPrototype(function);
    ObjectStructure* structures[ByteCodeBlock::maximumFieldStores];
    size_t stores
        = prototype ? fieldStoresAddInTurn(block, state.context()->defaultStructureForObject(), prototype, structures) : 0;
    if (!stores)
        return nullptr;
    CodeBlockInfo* code = function->codeBlock();
    size_t capacity = code->constructedPropertyCount;
    uint64_t epoch = ObjectStructure::chainEpoch();
    Object* object = Object::createWithInlineValues(state, prototype, capacity);
    // Nothing the allocation ran may have changed a chain (the stores'
    // entries only change as their code runs).
    if (__builtin_expect(epoch != ObjectStructure::chainEpoch(), 0))
        return nullptr;
    block->noteCall();
    ExecutionBudget::spend();
    const uint8_t* record = block->code();
    Value values[ByteCodeBlock::maximumFieldStores];
    for (size_t index = 0; index < stores; index++, record += Record::SetNamedProperty::size) {
        size_t parameter = reinterpret_cast<const Record::SetNamedProperty*>(record)->value - block->firstParameterRegister();
        values[index] = parameter < argc ? argv[parameter] : Value();
    }
    // The allocation made room for `capacity` values inside the object, for
    // the fewest inline values at least (none at all for no capacity); the
    // first constructs may store more.
    if (capacity && stores <= std::max(capacity, Object::minimumInlineCapacity)) {
        object->addPropertiesInPlace(structures, values, stores);
        // The stores' last structure has one entry per store (each filled
        // the slot after the ones before), as finishOwnConstruct would count.
        if (stores > capacity)
            code->constructedPropertyCount = static_cast<uint8_t>(stores);
        return object;
    }
    for (size_t index = 0; index < stores; index++)
        object->addPropertyInPlace(structures[index], index, values[index]);
    finishOwnConstruct(function, object, Value());
    return object;
}

// The callee's state takes its strict bit from its block's flags as it is.
static_assert(ByteCodeBlock::StrictCode == ExecutionState::strictFlag, "one strict bit");

// Fills a pushed frame of the loop's stack for a plain call of `function`
// (see KESTRONE_ENTER_PLAIN_FRAME) and points the caller's program-counter
// slot at the frame's copy of its call record; answers the callee's state.
// A call that goes through a native function first (Function.prototype.call)
// names it as `through`: a native state of its own then stands between the
// caller's and the callee's, as the native call would have made it (stack
// traces show it), and it spends its step too. A construct names its
// new.target (the function itself, or the class whose code it is: see
// ClassConstructorObject::plainConstructorBody) and makes its receiver from
// it, unless it runs a derived class's constructor code (`derived`): that
// code starts without a this value, and `super(...)` binds one in the call's
// record. The construct of a `super(...)` names the record of the call that
// makes it (`superOf`), which the construct's answer becomes the this of.
__attribute__((always_inline)) inline ExecutionState* setUpPlainFrame(ExecutionState* state,
    const ByteCodeInterpreter::RunningCode& published, Value* registerFile, InlineCallStack::Frame* frame,
    ScriptFunctionObject* function, ByteCodeBlock* calleeBlock, Object* newTarget, bool derived,
    FunctionEnvironmentRecord* superOf, const Value& receiver, size_t argc, Value* argv, Value* resultRegister,
    uint8_t* next, Object* through, size_t throughArgc, Value* throughArgv, bool throughStrict)
{
    frame->block = calleeBlock;
    calleeBlock->noteCall();
    frame->constructed = nullptr;
    if (newTarget)
        frame->superOf = superOf;
    if (derived) {
        frame->constructed = InlineCallStack::derivedConstructMark();
    } else if (newTarget) {
        // A class's "prototype" is fixed: its instance's prototype needs no lookup.
        frame->constructed = newTarget == function
            ? ownConstructReceiver(*state, function)
            : Object::createWithInlineValues(*state, static_cast<ClassConstructorObject*>(newTarget)->prototypeObject(),
                function->codeBlock()->constructedPropertyCount);
    }
    ExecutionBudget::spend();
    ExecutionState* calleeParent = state;
    if (through) {
        ExecutionBudget::spend();
        ::new (&frame->throughState) ExecutionState(
            ExecutionState::forNativeCall(state->context(), through, state, throughArgc, throughArgv, throughStrict));
        calleeParent = &frame->throughState;
    }
    frame->callerState = state;
    frame->callerCode = published;
    frame->callerRegisters = registerFile;
    frame->result = resultRegister;
    frame->callerNext = next;
    LexicalEnvironment* environment = frame->call.setUp(*state, function, calleeBlock,
        newTarget && !derived ? Value(frame->constructed) : receiver, argc, argv, newTarget, frame->registers(),
        !derived);
    if (derived)
        frame->call.record()->setConstructReadsThis();
    // The callee runs in its own realm. Its strict bit is the block's own
    // (one mask of the flags, which the call set-up tested for other bits).
    ::new (&frame->state) ExecutionState(function->codeBlock()->context, environment, nullptr, calleeParent,
        (static_cast<uint64_t>(argc) << ExecutionState::argumentCountShift)
            | (calleeBlock->flagBits() & ByteCodeBlock::StrictCode),
        argv);
    state->setProgramCounterSlot(&frame->callerCode.record);
    return &frame->state;
}

// A call reaching a script function through another callable, on its way
// to its frame (see KESTRONE_ENTER_FORWARDED_FRAME).
struct ForwardedCall {
    InlineCallStack::Frame* frame;
    ScriptFunctionObject* function;
    ByteCodeBlock* block;
    Value receiver;
    size_t argc;
    Value* argv;
    Value* result;
    uint8_t* next;
    Object* through;
    size_t throughArgc;
    Value* throughArgv;
    bool throughStrict;
};

} // namespace

// GCC compiles the loop without straight-line vectorisation, which joined
// pairs of neighbouring word stores (a call's receiver and callee slots, the
// first words of the callee's state) into vector moves that took twice the
// instructions of the two plain stores.
#if defined(__GNUC__) && !defined(__clang__)
#define KESTRONE_LOOP_CODE_GENERATION __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define KESTRONE_LOOP_CODE_GENERATION
#endif

KESTRONE_LOOP_CODE_GENERATION Value ByteCodeInterpreter::interpret(
    ExecutionState* state, ByteCodeBlock* block, uint8_t* startRecord, Value* registerFile)
{
    // The loop's own counter never has its address taken, so the compiler
    // keeps it in a register; the state sees a copy, beside the block it
    // runs, for stack traces and the frames of its calls. The copy is
    // written before a handler calls out of the loop (KESTRONE_PUBLISH), not
    // at each dispatch: no code outside the loop runs in between.
    uint8_t* programCounter = startRecord;
    RunningCode published { startRecord, block };
    ProgramCounterScope publisher(state, &published.record);
    // Frames of the plain calls this run goes on with itself; a return in
    // one goes back to its caller in this run, and an exception leaving the
    // run (or a throw a try part's DirectCatch takes) takes them off.
    InlineCallStack::RunScope inlineCalls;
    // A call reaching a script function through another callable, on its
    // way to its frame (see KESTRONE_ENTER_FORWARDED_FRAME).
    ForwardedCall forwarded;
    // The frame of a construct the run took itself, and its code's answer,
    // on their way to the construct's end (see LeaveConstruct).
    InlineCallStack::Frame* leaving;
    Value leavingValue;

#define KESTRONE_DEFINE_OPCODE(name) name##Handler:
#define KESTRONE_NEXT_INSTRUCTION() goto* reinterpret_cast<void*>(*reinterpret_cast<uint64_t*>(programCounter))
#define KESTRONE_PUBLISH() (published.record = programCounter)

    if (!*reinterpret_cast<uint64_t*>(programCounter))
        goto PopulateHandlerTableHandler;
    KESTRONE_NEXT_INSTRUCTION();

// A plain call whose code opens no nested runs (try, with, blocks with
// records, pauses: those return through the native frames that opened
// them) goes on here in a frame of the interpreter's stack; the caller's
// program-counter slot shows the call record from the frame meanwhile.
// The call spends a step of the budget as a native call does. A construct
// makes its receiver first (`newTarget` is not null: the function itself,
// or the class whose code it is) and its return answers through
// finishConstruct.
#define KESTRONE_FILL_PLAIN_FRAME(frame, function, calleeBlock, newTarget, derived, superOf, receiverValue, argc, argv, \
    resultRegister, next, through, throughArgc, throughArgv, throughStrict)                                           \
    {                                                                                                                 \
        state = setUpPlainFrame(state, published, registerFile, frame, function, calleeBlock, newTarget, derived,     \
            superOf, receiverValue, argc, argv, resultRegister, next, through, throughArgc, throughArgv,              \
            throughStrict);                                                                                           \
        KESTRONE_GO_ON_IN_FRAME(frame, calleeBlock)                                                                   \
    }
// The loop's own variables follow the callee whose frame is set up.
#define KESTRONE_GO_ON_IN_FRAME(frame, calleeBlock)                                                                   \
    state->setProgramCounterSlot(&published.record);                                                                  \
    block = calleeBlock;                                                                                              \
    published.block = calleeBlock;                                                                                    \
    registerFile = frame->registers();                                                                                \
    programCounter = calleeBlock->code();                                                                             \
    KESTRONE_NEXT_INSTRUCTION();
// The frame goes on the interpreter's stack when it has room (the first
// call makes the stack); else the call takes the native way after this.
#define KESTRONE_ENTER_PLAIN_FRAME(function, calleeBlock, newTarget, derived, superOf, receiverValue, argc, argv,       \
    resultRegister, next)                                                                                             \
    InlineCallStack::Frame* frame = InlineCallStack::push(calleeBlock->totalRegisters() + 1);                         \
    if (__builtin_expect(frame != nullptr, 1))                                                                        \
        KESTRONE_FILL_PLAIN_FRAME(frame, function, calleeBlock, newTarget, derived, superOf, receiverValue, argc,      \
            argv, resultRegister, next, static_cast<Object*>(nullptr), 0, nullptr, false)                             \
    InlineCallStack::makeReady();

#define KESTRONE_ENTER_SCRIPT_CALL(target, receiverValue, argc, argv, resultRegister, next)                           \
    if (ScriptFunctionObject::isScriptFunction(target)) {                                                             \
        auto* function = static_cast<ScriptFunctionObject*>(target);                                                  \
        ByteCodeBlock* calleeBlock = loopFrameBlock(function);                                                        \
        if (calleeBlock) {                                                                                            \
            KESTRONE_ENTER_PLAIN_FRAME(function, calleeBlock, static_cast<Object*>(nullptr), false, nullptr,           \
                receiverValue, argc, argv, resultRegister, next)                                                      \
        }                                                                                                             \
    }
// A class whose `new` is a construct of its constructor code (see
// ClassConstructorObject::plainConstructorBody), and a derived class with
// constructor code of its own, go on in that code's frame the same way, with
// the class as new.target; so does a derived class with a default
// constructor, in the frame of the code its chain of parents comes to.
#define KESTRONE_ENTER_SCRIPT_CONSTRUCT(callee, argc, argv, resultRegister, next)                                     \
    if (callee.isPointerValue()) {                                                                                    \
        PointerValue* constructed = callee.asPointerValue();                                                          \
        if (ScriptFunctionObject::isScriptFunction(constructed)) {                                                    \
            auto* function = static_cast<ScriptFunctionObject*>(constructed);                                         \
            ByteCodeBlock* calleeBlock = loopFrameBlock(function);                                                    \
            if (calleeBlock && calleeBlock->hasFlag(ByteCodeBlock::ConstructorCode)) {                                \
                if (calleeBlock->hasFlag(ByteCodeBlock::StoresParametersInFields)) {                                  \
                    if (Object* filled = constructByFieldStores(*state, function, calleeBlock, argc, argv)) {          \
                        *(resultRegister) = Value(filled);                                                            \
                        programCounter = (next);                                                                      \
                        KESTRONE_NEXT_INSTRUCTION();                                                                  \
                    }                                                                                                 \
                }                                                                                                     \
                KESTRONE_ENTER_PLAIN_FRAME(function, calleeBlock, static_cast<Object*>(function), false, nullptr,      \
                    Value(), argc, argv, resultRegister, next)                                                        \
            }                                                                                                         \
        } else if (typeid(*constructed) == typeid(ClassConstructorObject)) {                                          \
            auto* constructor = static_cast<ClassConstructorObject*>(constructed);                                    \
            ScriptFunctionObject* body = constructor->plainConstructorBody();                                         \
            ByteCodeBlock* calleeBlock = body ? loopFrameBlock(body) : nullptr;                                       \
            if (calleeBlock) {                                                                                        \
                KESTRONE_ENTER_PLAIN_FRAME(body, calleeBlock, static_cast<Object*>(constructor), false, nullptr,       \
                    Value(), argc, argv, resultRegister, next)                                                        \
            } else if ((body = constructor->derivedConstructorBody()) && (calleeBlock = loopFrameBlock(body))) {      \
                KESTRONE_ENTER_PLAIN_FRAME(body, calleeBlock, static_cast<Object*>(constructor), true, nullptr,        \
                    Value(), argc, argv, resultRegister, next)                                                        \
            } else {                                                                                                  \
                bool derived = false;                                                                                 \
                body = constructor->defaultConstructorTarget(derived);                                                \
                calleeBlock = body ? loopFrameBlock(body) : nullptr;                                                  \
                if (calleeBlock) {                                                                                    \
                    KESTRONE_ENTER_PLAIN_FRAME(body, calleeBlock, static_cast<Object*>(constructor), derived,         \
                        nullptr, Value(), argc, argv, resultRegister, next)                                           \
                }                                                                                                     \
            }                                                                                                         \
        }                                                                                                             \
    }
// `super(...)` without spread arguments in a derived constructor's code
// whose new.target is a class: a parent whose construct the loop would run
// itself (a script function, a base class as above, a derived class with
// constructor code) goes on in a frame of its own the same way, with that
// new.target; its answer becomes the caller's this as it returns.
#define KESTRONE_ENTER_SUPER_CALL(recordBytes, argc, argv, resultRegister, next)                                      \
    if (reinterpret_cast<Record::CallSpecial*>(recordBytes)->kind == ByteCodeGenerator::callSpecialSuperCall) {       \
        ClassConstructorObject::SuperCallParts parts;                                                                 \
        if (ClassConstructorObject::superCallParts(*state, parts)) {                                                  \
            ScriptFunctionObject* body = nullptr;                                                                     \
            bool derived = false;                                                                                     \
            if (parts.parent->isScriptFunctionObject()) {                                                             \
                auto* function = static_cast<ScriptFunctionObject*>(parts.parent);                                    \
                body = function->ScriptFunctionObject::isConstructor() ? function : nullptr;                          \
            } else if (typeid(*parts.parent) == typeid(ClassConstructorObject)) {                                     \
                auto* parent = static_cast<ClassConstructorObject*>(parts.parent);                                    \
                body = parent->plainConstructorBody();                                                                \
                if (!body && (body = parent->derivedConstructorBody()))                                               \
                    derived = true;                                                                                   \
            }                                                                                                         \
            ByteCodeBlock* calleeBlock = body ? loopFrameBlock(body) : nullptr;                                       \
            if (calleeBlock) {                                                                                        \
                KESTRONE_ENTER_PLAIN_FRAME(body, calleeBlock, static_cast<Object*>(parts.newTarget), derived,          \
                    parts.record, Value(), argc, argv, resultRegister, next)                                          \
            }                                                                                                         \
        }                                                                                                             \
    }

// The calls that reach a script function through another callable fill
// `forwarded` and enter their frames in one place (EnterForwardedFrame), so
// the loop holds one more copy of the frame set-up, not one per such call.
// The frame is pushed first: a full stack leaves the call to the native way
// at its own handler.
#define KESTRONE_ENTER_FORWARDED_FRAME(calleeFunction, calleeBlock, receiverValue, argc, argv, resultRegister, next,    \
    through, throughArgc, throughArgv, throughStrict)                                                                 \
    {                                                                                                                 \
        InlineCallStack::Frame* frame = InlineCallStack::push(calleeBlock->totalRegisters() + 1);                     \
        if (__builtin_expect(frame != nullptr, 1)) {                                                                  \
            forwarded = ForwardedCall { frame, calleeFunction, calleeBlock, receiverValue, argc, argv, resultRegister,  \
                next, through, throughArgc, throughArgv, throughStrict };                                             \
            goto EnterForwardedFrame;                                                                                 \
        }                                                                                                             \
        InlineCallStack::makeReady();                                                                                 \
    }
// A bound function with bound arguments joins them and the given ones in
// its frame, after the callee's register file and the room the file's
// set-up may write past it (undefined here): the callee's state shows them
// as its arguments while the call runs, as the native way's joined copy.
#define KESTRONE_ENTER_BOUND_FRAME(bound, calleeFunction, calleeBlock, argc, argv, resultRegister, next)               \
    {                                                                                                                 \
        size_t boundCount = bound->boundArgumentCount();                                                              \
        size_t givenCount = (argc);                                                                                   \
        size_t registerCount = calleeBlock->totalRegisters() + 1 + ByteCodeBlock::plainFrameOverrun;                  \
        InlineCallStack::Frame* frame = InlineCallStack::push(registerCount + boundCount + givenCount);               \
        if (__builtin_expect(frame != nullptr, 1)) {                                                                  \
            for (size_t index = registerCount - ByteCodeBlock::plainFrameOverrun; index < registerCount; index++)     \
                new (&frame->registers()[index]) Value();                                                             \
            Value* joined = frame->registers() + registerCount;                                                       \
            for (size_t index = 0; index < boundCount; index++)                                                       \
                joined[index] = bound->boundArgument(index);                                                          \
            Value* given = (argv);                                                                                    \
            for (size_t index = 0; index < givenCount; index++)                                                       \
                joined[boundCount + index] = given[index];                                                            \
            forwarded = ForwardedCall { frame, calleeFunction, calleeBlock, bound->boundThis(), boundCount + givenCount, \
                joined, resultRegister, next, nullptr, 0, nullptr, false };                                           \
            goto EnterForwardedFrame;                                                                                 \
        }                                                                                                             \
        InlineCallStack::makeReady();                                                                                 \
    }
// `f.apply(thisArgument, list)` of a script function f the loop would call
// itself, with a list apply reads without a lookup (see directApplyLength):
// the list's elements are copied into the frame, after the callee's
// register file and the room past it, as the native way's copy. A list with
// an element that is not plain leaves the call to the native way.
#define KESTRONE_ENTER_APPLY_FRAME(calleeFunction, calleeBlock, listCount, argc, argv, resultRegister, next, through)  \
    {                                                                                                                 \
        size_t registerCount = calleeBlock->totalRegisters() + 1 + ByteCodeBlock::plainFrameOverrun;                  \
        InlineCallStack::Frame* frame = InlineCallStack::push(registerCount + listCount);                             \
        if (__builtin_expect(frame != nullptr, 1)) {                                                                  \
            /* The copy may collect: the frame names its block first. */                                             \
            frame->block = calleeBlock;                                                                               \
            for (size_t index = registerCount - ByteCodeBlock::plainFrameOverrun; index < registerCount; index++)     \
                new (&frame->registers()[index]) Value();                                                             \
            Value* listed = frame->registers() + registerCount;                                                       \
            if (copyDirectApplyArguments(*state, argc > 1 ? argv[1] : Value(), listCount, listed)) {                  \
                forwarded = ForwardedCall { frame, calleeFunction, calleeBlock, argc ? argv[0] : Value(), listCount,    \
                    listed, resultRegister, next, through, argc, argv,                                                \
                    static_cast<NativeFunctionObject*>(through)->info().isStrict() };                                 \
                goto EnterForwardedFrame;                                                                             \
            }                                                                                                         \
            InlineCallStack::pop(frame);                                                                              \
        } else {                                                                                                      \
            InlineCallStack::makeReady();                                                                             \
        }                                                                                                             \
    }
// A call of a bound function whose target is a script function the loop
// would call itself, and `f.call(thisArgument, ...)` and
// `f.apply(thisArgument, list)` of such a function f.
#define KESTRONE_ENTER_FORWARDED_CALL(target, receiverValue, argc, argv, resultRegister, next)                        \
    if (target->isBoundFunctionObject()) {                                                                            \
        auto* bound = static_cast<BoundFunctionObject*>(target);                                                      \
        Object* boundTarget = bound->target();                                                                        \
        if (ScriptFunctionObject::isScriptFunction(boundTarget)) {                                                    \
            auto* function = static_cast<ScriptFunctionObject*>(boundTarget);                                         \
            ByteCodeBlock* calleeBlock = loopFrameBlock(function);                                                    \
            if (calleeBlock && !bound->boundArgumentCount()) {                                                        \
                KESTRONE_ENTER_FORWARDED_FRAME(function, calleeBlock, bound->boundThis(), argc, argv, resultRegister,  \
                    next, nullptr, 0, nullptr, false)                                                                 \
            } else if (calleeBlock) {                                                                                 \
                KESTRONE_ENTER_BOUND_FRAME(bound, function, calleeBlock, argc, argv, resultRegister, next)             \
            }                                                                                                         \
        }                                                                                                             \
    } else if (receiverValue.isPointerValue() && receiverValue.asPointerValue()->isScriptFunctionObject()) {          \
        auto* function = static_cast<ScriptFunctionObject*>(receiverValue.asPointerValue());                          \
        ByteCodeBlock* calleeBlock = loopFrameBlock(function);                                                        \
        size_t throughArgc = (argc);                                                                                  \
        Value* throughArgv = (argv);                                                                                  \
        size_t listCount;                                                                                             \
        if (!calleeBlock) {                                                                                           \
        } else if (isBuiltinFunctionCall(target)) {                                                                   \
            KESTRONE_ENTER_FORWARDED_FRAME(function, calleeBlock, throughArgc ? throughArgv[0] : Value(),             \
                throughArgc ? throughArgc - 1 : 0, throughArgv + 1, resultRegister, next, static_cast<Object*>(target), \
                throughArgc, throughArgv, static_cast<NativeFunctionObject*>(target)->info().isStrict())              \
        } else if (isBuiltinFunctionApply(target)                                                                     \
            && directApplyLength(*state, throughArgc > 1 ? throughArgv[1] : Value(), listCount)) {                    \
            KESTRONE_ENTER_APPLY_FRAME(function, calleeBlock, listCount, throughArgc, throughArgv, resultRegister,     \
                next, static_cast<Object*>(target))                                                                   \
        }                                                                                                             \
    }
// `target.apply(thisArgument, arguments)` passing the running call's own
// arguments on (see ByteCodeInterpreter::forwardedApplyTarget) to a script
// function the loop would call itself.
#define KESTRONE_ENTER_FORWARDING_APPLY(recordBytes, thisArgument, resultRegister, next)                              \
    if (ScriptFunctionObject* function = ByteCodeInterpreter::forwardedApplyTarget(*state, recordBytes, registerFile)) { \
        ByteCodeBlock* calleeBlock = loopFrameBlock(function);                                                        \
        if (calleeBlock) {                                                                                            \
            KESTRONE_ENTER_FORWARDED_FRAME(function, calleeBlock, thisArgument, state->argc(), state->argv(),          \
                resultRegister, next, nullptr, 0, nullptr, false)                                                     \
        }                                                                                                             \
    }
// The return of a call the run took itself: the value goes to the caller's
// result register and the caller goes on after its call record. A derived
// class's construct answers from its record and may throw, as the native
// way does: with its frame off and the caller's Construct record showing.
#define KESTRONE_LEAVE_SCRIPT_CALL(value)                                                                             \
    if (InlineCallStack::current() != inlineCalls.base()) {                                                          \
        InlineCallStack::Frame* frame = InlineCallStack::current();                                                   \
        Value returned = (value);                                                                                     \
        state = frame->callerState;                                                                                   \
        state->setProgramCounterSlot(&published.record);                                                              \
        block = frame->callerCode.block;                                                                              \
        published.block = block;                                                                                      \
        registerFile = frame->callerRegisters;                                                                        \
        if (__builtin_expect(frame->constructed != nullptr, 0)) {                                                     \
            leaving = frame;                                                                                          \
            leavingValue = returned;                                                                                  \
            goto LeaveConstruct;                                                                                      \
        }                                                                                                             \
        *frame->result = returned;                                                                                    \
        programCounter = frame->callerNext;                                                                           \
        InlineCallStack::pop(frame);                                                                                  \
        KESTRONE_NEXT_INSTRUCTION();                                                                                  \
    }

#include "interpreter/ByteCodeInterpreterHandlers.h"

EnterForwardedFrame:
    state = setUpPlainFrame(state, published, registerFile, forwarded.frame, forwarded.function, forwarded.block, nullptr,
        false, nullptr, forwarded.receiver, forwarded.argc, forwarded.argv, forwarded.result, forwarded.next, forwarded.through,
        forwarded.throughArgc, forwarded.throughArgv, forwarded.throughStrict);
    KESTRONE_GO_ON_IN_FRAME(forwarded.frame, forwarded.block)

LeaveConstruct : {
    // The caller's state, block and registers are back; the frame is still
    // on the stack.
    FunctionEnvironmentRecord* superOf = leaving->superOf;
    Value* result = leaving->result;
    Value returned = leavingValue;
    published.record = leaving->callerCode.record;
    programCounter = leaving->callerNext;
    if (leaving->constructed == InlineCallStack::derivedConstructMark()) {
        FunctionEnvironmentRecord* record = leaving->call.record();
        bool thisBound = record->isThisBound();
        Value thisValue = record->thisValue();
        InlineCallStack::pop(leaving);
        returned = ClassConstructorObject::finishDerivedConstruct(*state, returned, thisBound, thisValue);
    } else {
        returned = finishOwnConstruct(leaving->call.callee(), leaving->constructed, returned);
        InlineCallStack::pop(leaving);
    }
    if (superOf) {
        returned = ClassConstructorObject::finishSuperCall(*state, superOf, returned);
        registerFile[block->requiredOperandRegisters()] = returned;
    }
    *result = returned;
    KESTRONE_NEXT_INSTRUCTION();
}

#undef KESTRONE_LEAVE_SCRIPT_CALL
#undef KESTRONE_ENTER_FORWARDED_CALL
#undef KESTRONE_ENTER_FORWARDING_APPLY
#undef KESTRONE_ENTER_FORWARDED_FRAME
#undef KESTRONE_ENTER_BOUND_FRAME
#undef KESTRONE_ENTER_APPLY_FRAME
#undef KESTRONE_FILL_PLAIN_FRAME
#undef KESTRONE_GO_ON_IN_FRAME
#undef KESTRONE_ENTER_SCRIPT_CONSTRUCT
#undef KESTRONE_ENTER_SUPER_CALL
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

#undef KESTRONE_PUBLISH
#undef KESTRONE_NEXT_INSTRUCTION
#undef KESTRONE_DEFINE_OPCODE
}

#undef KESTRONE_LOOP_CODE_GENERATION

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
