// The memory of a plain call's function record and environment, and the
// set-up of such a call (see CodeBlockInfo::plainCallBlock) shared by the
// native call path and the interpreter's own frames: whichever owns the
// memory keeps it until the call returns, and nothing keeps the record or
// the environment past that.
#pragma once

#include "bytecode/ByteCodeBlock.h"
#include "parser/CodeBlockTree.h"
#include "runtime/Context.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/ScriptFunctionObject.h"

#include <cstdint>
#include <new>

namespace Kestrone {

class PlainCallFrame {
public:
    // Fills the register file of a call of `callee` whose byte code is
    // `block` (see ByteCodeBlock::fillPlainCallFrame), stores the receiver
    // and the callee in the first two variable slots (sloppy code sees the
    // global this for undefined or null, a wrapper object for another
    // primitive). Answers the call's environment: while this is bound (a
    // call or a construct) the frame's address with
    // ExecutionState::pendingEnvironmentBit set, the record and environment
    // being built here only when something first reads them (see
    // environment()). A derived class's constructor code starts without a
    // this value (`thisBound` false), which `super(...)` binds in its
    // record: that record is built at once.
    __attribute__((always_inline)) LexicalEnvironment* setUp(ExecutionState& state, ScriptFunctionObject* callee,
        ByteCodeBlock* block, const Value& thisValue, size_t argc, const Value* argv, Object* newTarget,
        Value* registers, bool thisBound = true)
    {
        block->fillPlainCallFrame(registers, argc, argv);
        Value* slots = registers + block->requiredOperandRegisters();
        Value receiver = thisValue;
        // (The object test written out: the interpreter's loop is too large
        // for the compiler to inline it there by itself.) The wrapper is made
        // from a copy, so the receiver's address is never taken: a receiver
        // the caller knows when compiled (a plain call's undefined) is then
        // tested as the constant it is. The object test comes first: a
        // method call's receiver passes it, and then the block's strictness
        // is not read.
        if (!(receiver.isPointerValue() && receiver.asPointerValue()->isObject())
            && !block->hasFlag(ByteCodeBlock::StrictCode)) {
            if (receiver.isUndefinedOrNull()) {
                receiver = Value(callee->codeBlock()->context->globalThisValue());
            } else {
                Value primitive = receiver;
                receiver = Value(primitive.toObject(state));
            }
        }
        slots[0] = receiver;
        slots[1] = Value(callee);
        if (thisBound) {
            // Most calls never read their record: the receiver and the
            // callee in their slots are all it needs (neither slot is
            // written again while such a call runs), and the new.target of
            // a construct.
            m_pendingSlots = reinterpret_cast<uintptr_t>(slots);
            // Only code that reads closure names reads the serial.
            if (block->hasFlag(ByteCodeBlock::ReadsClosureNames)) {
                LexicalEnvironment* outer = callee->outerEnvironment();
                m_outerSerial = outer ? outer->serial() : noSerial;
            }
            if (newTarget) {
                m_pendingSlots |= constructBit;
                m_pendingNewTarget = newTarget;
            }
            return reinterpret_cast<LexicalEnvironment*>(
                reinterpret_cast<uintptr_t>(this) | ExecutionState::pendingEnvironmentBit);
        }
        m_pendingSlots = 0;
        auto* record = ::new (m_record) FunctionEnvironmentRecord(callee, receiver, newTarget, thisBound);
        return ::new (m_environment) LexicalEnvironment(record, callee->outerEnvironment());
    }

    // The call's environment, built now if it is not yet.
    LexicalEnvironment* environment()
    {
        if (m_pendingSlots)
            build();
        return reinterpret_cast<LexicalEnvironment*>(m_environment);
    }
    // The call's record, built now if it is not yet.
    FunctionEnvironmentRecord* record()
    {
        environment();
        return reinterpret_cast<FunctionEnvironmentRecord*>(m_record);
    }
    // The function called, read without building the record.
    ScriptFunctionObject* callee()
    {
        if (m_pendingSlots)
            return static_cast<ScriptFunctionObject*>(pendingSlots()[1].asPointerValue());
        return record()->function();
    }

    // Where the search for the binding place of a closure's name `depth`
    // records up starts, and its depth from there: for a name outside the
    // innermost record, the record above it, which stays the same from one call
    // of a function to the next while the innermost record (the call's own) is
    // new each call, so that the place kept for it still holds in the next
    // call. In a plain call whose record is not built yet (a record without
    // bindings, the innermost one: building another record builds it first)
    // that is its callee's outer environment, and the search does not build it.
    // The callee is in the second variable slot.
    __attribute__((always_inline)) static LexicalEnvironment* placeSearchStart(
        ExecutionState* state, ByteCodeBlock* block, Value* registerFile, uint16_t& depth)
    {
        if (!depth)
            return state->lexicalEnvironment();
        depth--;
        if (state->hasPendingEnvironment()) {
            const Value& callee = registerFile[block->requiredOperandRegisters() + 1];
            return static_cast<ScriptFunctionObject*>(callee.asPointerValue())->outerEnvironment();
        }
        LexicalEnvironment* environment = state->lexicalEnvironment();
        return environment ? environment->outer() : nullptr;
    }

    // The serial of the environment placeSearchStart answers for a name
    // `depth` records up: the environments' own for a built chain, the one
    // the call kept when set up for a pending record (its callee's outer
    // environment's), without loading the callee; noSerial (no record keeps
    // it) when there is no such environment.
    __attribute__((always_inline)) static uint64_t placeSearchSerial(ExecutionState* state, uint16_t depth)
    {
        if (__builtin_expect(depth && state->hasPendingEnvironment(), 1))
            return static_cast<PlainCallFrame*>(state->pendingFrame())->m_outerSerial;
        LexicalEnvironment* environment = state->lexicalEnvironment();
        if (depth && environment)
            environment = environment->outer();
        return environment ? environment->serial() : noSerial;
    }
    // The same, the pending call's answered without looking at the depth:
    // two instructions fewer for a read in a pending call, one more for a
    // read in a built chain. A place kept at depth 0 by the same code never
    // matches that answer, being kept with the serial of an environment that
    // a run of this code made (its call's record or one of its blocks),
    // while the callee's outer environment was made before the callee, by
    // the code around it; the search such a place then takes builds the
    // pending record first, as placeSearchSerial does.
    __attribute__((always_inline)) static uint64_t pendingFirstSearchSerial(ExecutionState* state, uint16_t depth)
    {
        if (__builtin_expect(state->hasPendingEnvironment(), 1))
            return static_cast<PlainCallFrame*>(state->pendingFrame())->m_outerSerial;
        LexicalEnvironment* environment = state->lexicalEnvironment();
        if (depth && environment)
            environment = environment->outer();
        return environment ? environment->serial() : noSerial;
    }

private:
    static constexpr uint64_t noSerial = ~uint64_t(0);

    __attribute__((noinline)) void build()
    {
        Value* slots = pendingSlots();
        Object* newTarget = (m_pendingSlots & constructBit) ? m_pendingNewTarget : nullptr;
        m_pendingSlots = 0;
        auto* callee = static_cast<ScriptFunctionObject*>(slots[1].asPointerValue());
        auto* record = ::new (m_record) FunctionEnvironmentRecord(callee, slots[0], newTarget, true);
        ::new (m_environment) LexicalEnvironment(record, callee->outerEnvironment());
    }

    Value* pendingSlots() const { return reinterpret_cast<Value*>(m_pendingSlots & ~constructBit); }

    // The address of the receiver's slot (the callee's follows) while the
    // record and the environment are not built yet, with constructBit set
    // for a construct, whose new.target m_pendingNewTarget then holds; 0
    // once they are built.
    static constexpr uintptr_t constructBit = 1;
    uintptr_t m_pendingSlots;
    Object* m_pendingNewTarget;
    // While the record is pending, the serial of the callee's outer
    // environment (see placeSearchSerial), when its code reads closure names
    // (ByteCodeBlock::ReadsClosureNames; unset otherwise).
    uint64_t m_outerSerial;
    alignas(FunctionEnvironmentRecord) unsigned char m_record[sizeof(FunctionEnvironmentRecord)];
    alignas(LexicalEnvironment) unsigned char m_environment[sizeof(LexicalEnvironment)];
};

} // namespace Kestrone
